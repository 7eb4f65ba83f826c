// Record cipher: the keystream against published RC4 vectors, records kept
// enciphered on disk and plain in the record buffer through every path that
// reads or writes them, passwords refused, writes that fail; CloseBase
// releasing the cipher state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "bench_util.h"
#include "test_util.h"

namespace {

// Assembles a little-endian 16-bit value, low byte first; for example, the bytes 0x41 0x01 give
// 0x0141, which is 321. The uint8_t casts keep a byte of 0x80 or more from sign-extending into the
// high bits.
uint16_t U16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// Bytes of physical record r as stored in the file.
std::string RawRecord(const std::string& path, int r) {
  // Reads the whole file on every call, so each result shows what is on disk at that moment, not
  // what the handle holds in memory.
  const std::string file = tt::ReadFileBytes(path);
  // The header length sits at offset 8 and the record length at offset 10, and record r starts
  // right after the header. For example, a 97-byte header with 11-byte records puts record 2 at 97
  // + 2 * 11 = 119.
  const size_t length = U16(file, 10), at = U16(file, 8) + size_t(r) * length;
  // A record that would run past the end of the file yields a marker string instead of a substr
  // exception, so the comparison fails and shows which record was missing.
  return at + length <= file.size() ? file.substr(at, length) : "<missing>";
}

// The record buffer, record-length bytes.
std::string Buffer(TableHandle* h) {
  // memcpy reads the record length from the handle's in-memory header without assuming the field
  // is aligned.
  uint16_t length;
  memcpy(&length, h->header + kHdrRecordLength, 2);
  // Includes byte 0, the deletion flag, so callers compare whole records exactly as RawRecord
  // returns them.
  return std::string(reinterpret_cast<char*>(h->recordBuffer), length);
}

// The result is only as long as the shorter input, so comparing the XOR of two equal-length
// records against one keystream checks every byte.
std::string Xor(const std::string& a, const std::string& b) {
  std::string out(a.size() < b.size() ? a.size() : b.size(), '\0');
  for (size_t i = 0; i < out.size(); ++i) out[i] = char(a[i] ^ b[i]);
  return out;
}

// An open table of one C field of the given length holding one blank
// record.
struct OneRecordTable {
  // dir is declared before path, so it is constructed first and path can be built from it in its
  // initializer.
  tt::ScratchDir dir;
  const std::string path = dir.Path("one.dbf");
  TableHandle* h = nullptr;
  // Uses EXPECT rather than ASSERT, so a failed create or open leaves h as OpenBase returned it;
  // the tests then stop on their own ASSERT_NE check.
  explicit OneRecordTable(int length) {
    FieldEntry e[1] = {};
    CreateField(&e[0], "TEXT", 'C', length);
    EXPECT_EQ(CreateDatabase(path.c_str(), e, 1, 0, 0, 0), 1);
    h = OpenBase(path.c_str());
    // The table holds exactly one record, so physical record 0 always exists for RawRecord.
    EXPECT_TRUE(h && AppendBlank(h, 1) == 1);
  }
  ~OneRecordTable() { CloseBase(h); }
};

// PreparePassword installs the cipher state and the hooks; RemovePassword and every refused
// password must leave all seven of these pointers null.
bool NoHooks(const TableHandle* h) {
  return !h->cipherState && !h->afterReadHook && !h->beforeWriteHook && !h->fieldReadHook && !h->fieldWriteHook &&
         !h->afterFlagReadHook && !h->beforeFlagWriteHook;
}

// RFC 6229: the keystream of each key at offsets 0, 16, 240, 256, ...,
// 4080, 4096, sixteen bytes at each.
const int kOffsets[18] = {0,    16,   240,  256,  496,  512,  752,  768,  1008,
                          1024, 1520, 1536, 2032, 2048, 3056, 3072, 4080, 4096};
// stream holds 18 blocks of 16 bytes in hex; block k is the keystream at offset kOffsets[k].
struct Rfc6229 {
  const char* key;
  const char* stream;
};
const Rfc6229 kRfc6229[] = {
    {"0102030405",
     "b2396305f03dc027ccc3524a0a1118a8" "6982944f18fc82d589c403a47a0d0919"
     "28cb1132c96ce286421dcaadb8b69eae" "1cfcf62b03eddb641d77dfcf7f8d8c93"
     "42b7d0cdd918a8a33dd51781c81f4041" "6459844432a7da923cfb3eb4980661f6"
     "ec10327bde2beefd18f9277680457e22" "eb62638d4f0ba1fe9fca20e05bf8ff2b"
     "45129048e6a0ed0b56b490338f078da5" "30abbcc7c20b01609f23ee2d5f6bb7df"
     "3294f744d8f9790507e70f62e5bbceea" "d8729db41882259bee4f825325f5a130"
     "1eb14a0c13b3bf47fa2a0ba93ad45b8b" "cc582f8ba9f265e2b1be9112e975d2d7"
     "f2e30f9bd102ecbf75aaade9bc35c43c" "ec0e11c479dc329dc8da7968fe965681"
     "068326a2118416d21f9d04b2cd1ca050" "ff25b58995996707e51fbdf08b34d875"},
    {"833222772a",
     "80ad97bdc973df8a2e879e92a497efda" "20f060c2f2e5126501d3d4fea10d5fc0"
     "faa148e99046181fec6b2085f3b20ed9" "f0daf5bab3d596839857846f73fbfe5a"
     "1c7e2fc4639232fe297584b296996bc8" "3db9b249406cc8edffac55ccd322ba12"
     "e4f9f7e0066154bbd125b745569bc897" "75d5ef262b44c41a9cf63ae14568e1b9"
     "6da453dbf81e82334a3d8866cb50a1e3" "7828d074119cab5c22b294d7a9bfa0bb"
     "adb89cea9a15fbe617295bd04b8ca05c" "6251d87fd4aaae9a7e4ad5c217d3f300"
     "e7119bd6dd9b22afe8f89585432881e2" "785b60fd7ec4e9fcb6545f350d660fab"
     "afecc037fdb7b0838eb3d70bcd268382" "dbc1a7b49d57358cc9fa6d61d73b7cf0"
     "6349d126a37afcba89794f9804914fdc" "bf42c3018c2f7c66bfde524975768115"},
    {"01020304050607",
     "293f02d47f37c9b633f2af5285feb46b" "e620f1390d19bd84e2e0fd752031afc1"
     "914f02531c9218810df60f67e338154c" "d0fdb583073ce85ab83917740ec011d5"
     "75f81411e871cffa70b90c74c592e454" "0bb87202938dad609e87a5a1b079e5e4"
     "c2911246b612e7e7b903dfeda1dad866" "32828f91502b6291368de8081de36fc2"
     "f3b9a7e3b297bf9ad804512f9063eff1" "8ecb67a9ba1f55a5a067e2b026a3676f"
     "d2aa902bd42d0d7cfd340cd45810529f" "78b272c96e42eab4c60bd914e39d06e3"
     "f4332fd31a079396ee3cee3f2a4ff049" "05459781d41fda7f30c1be7e1246c623"
     "adfd3868b8e51485d5e610017e3dd609" "ad26581c0c5be45f4cea01db2f3805d5"
     "f3172ceffc3b3d997c85ccd5af1a950c" "e74b0b9731227fd37c0ec08a47ddd8b8"},
    {"1910833222772a",
     "bc9222dbd3274d8fc66d14ccbda6690b" "7ae627410c9a2be693df5bb7485a63e3"
     "3f0931aa03defb300f060103826f2a64" "beaa9ec8d59bb68129f3027c96361181"
     "74e04db46d28648d7dee8a0064b06cfe" "9b5e81c62fe023c55be42f87bbf932b8"
     "ce178fc1826efecbc182f57999a46140" "8bdf55cd55061c06dba6be11de4a578a"
     "626f5f4dce652501f3087d39c92cc349" "42daac6a8f9ab9a7fd137c6037825682"
     "cc03fdb79192a207312f53f5d4dc33d9" "f70f14122a1c98a3155d28b8a0a8a41d"
     "2a3a307ab2708a9c00fe0b42f9c2d6a1" "862617627d2261eab0b1246597ca0ae9"
     "55f877ce4f2e1ddbbf8e13e2cde0fdc8" "1b1556cb935f173337705fbb5d501fc1"
     "ecd0e96602be7f8d5092816cccf2c2e9" "027881fab4993a1c262024a94fff3f61"},
    {"0102030405060708",
     "97ab8a1bf0afb96132f2f67258da15a8" "8263efdb45c4a18684ef87e6b19e5b09"
     "9636ebc9841926f4f7d1f362bddf6e18" "d0a990ff2c05fef5b90373c9ff4b870a"
     "73239f1db7f41d80b643c0c52518ec63" "163b319923a6bdb4527c626126703c0f"
     "49d6c8af0f97144a87df21d91472f966" "44173a103b6616c5d5ad1cee40c863d0"
     "273c9c4b27f322e4e716ef53a47de7a4" "c6d0e7b226259fa9023490b26167ad1d"
     "1fe8986713f07c3d9ae1c163ff8cf9d3" "8369e1a965610be887fbd0c79162aafb"
     "0a0127abb44484b9fbef5abcae1b579f" "c2cdadc6402e8ee866e1f37bdb47e42c"
     "26b51ea37df8e1d6f76fc3b66a7429b3" "bc7683205d4f443dc1f29dda3315c87b"
     "d5fa5a3469d29aaaf83d23589db8c85b" "3fb46e2c8f0f068edce8cdcd7dfc5862"},
    {"641910833222772a",
     "bbf609de9413172d07660cb680716926" "46101a6dab43115d6c522b4fe93604a9"
     "cbe1fff21c96f3eef61e8fe0542cbdf0" "347938bffa4009c512cfb4034b0dd1a7"
     "7867a786d00a7147904d76ddf1e520e3" "8d3e9e1caefcccb3fbf8d18f64120b32"
     "942337f8fd76f0fae8c52d7954810672" "b8548c10f51667f6e60e182fa19b30f7"
     "0211c7c6190c9efd1237c34c8f2e06c4" "bda64f65276d2aacb8f90212203a808e"
     "bd3820f732ffb53ec193e79d33e27c73" "d0168616861907d482e36cdac8cf5749"
     "97b0f0f224b2d2317114808fb03af7a0" "e59616e469787939a063ceea9af956d1"
     "c47e0dc1660919c11101208f9e69aa1f" "5ae4f12896b8379a2aad89b5b553d6b0"
     "6b6b098d0c293bc2993d80bf0518b6d9" "8170cc3ccd92a698621b939dd38fe7b9"},
    {"0102030405060708090a",
     "ede3b04643e586cc907dc21851709902" "03516ba78f413beb223aa5d4d2df6711"
     "3cfd6cb58ee0fdde640176ad0000044d" "48532b21fb6079c9114c0ffd9c04a1ad"
     "3e8cea98017109979084b1ef92f99d86" "e20fb49bdb337ee48b8d8dc0f4afeffe"
     "5c2521eacd7966f15e056544bea0d315" "e067a7031931a246a6c3875d2f678acb"
     "a64f70af88ae56b6f87581c0e23e6b08" "f449031de312814ec6f319291f4a0516"
     "bdae85924b3cb1d0a2e33a30c6d79599" "8a0feddbac865a09bcd127fb562ed60a"
     "b55a0a5b51a12a8be34899c3e047511a" "d9a09cea3ce75fe39698070317a71339"
     "552225ed1177f44584ac8cfa6c4eb5fc" "7e82cbabfc95381b080998442129c2f8"
     "1f135ed14ce60a91369d2322bef25e3c" "08b6be45124a43e2eb77953f84dc8553"},
    {"8b37641910833222772a",
     "ab65c26eddb287600db2fda10d1e605c" "bb759010c29658f2c72d93a2d16d2930"
     "b901e8036ed1c383cd3c4c4dd0a6ab05" "3d25ce4922924c55f064943353d78a6c"
     "12c1aa44bbf87e75e611f69b2c38f49b" "28f2b3434b65c09877470044c6ea170d"
     "bd9ef822de5288196134cf8af7839304" "67559c23f052158470a296f725735a32"
     "8bab26fbc2c12b0f13e2ab185eabf241" "31185a6d696f0cfa9b42808b38e132a2"
     "564d3dae183c5234c8af1e51061c44b5" "3c0778a7b5f72d3c23a3135c7d67b9f4"
     "f34369890fcf16fb517dcaae4463b2dd" "02f31c81e8200731b899b028e791bfa7"
     "72da646283228c14300853701795616f" "4e0a8c6f7934a788e2265e81d6d0c8f4"
     "438dd5eafea0111b6f36b4b938da2a68" "5f6bfc73815874d97100f086979357d8"},
    {"0102030405060708090a0b0c0d0e0f10",
     "9ac7cc9a609d1ef7b2932899cde41b97" "5248c4959014126a6e8a84f11d1a9e1c"
     "065902e4b620f6cc36c8589f66432f2b" "d39d566bc6bce3010768151549f3873f"
     "b6d1e6c4a5e4771cad79538df295fb11" "c68c1d5c559a974123df1dbc52a43b89"
     "c5ecf88de897fd57fed301701b82a259" "eccbe13de1fcc91c11a0b26c0bc8fa4d"
     "e7a72574f8782ae26aabcf9ebcd66065" "bdf0324e6083dcc6d3cedd3ca8c53c16"
     "b40110c4190b5622a96116b0017ed297" "ffa0b514647ec04f6306b892ae661181"
     "d03d1bc03cd33d70dff9fa5d71963ebd" "8a44126411eaa78bd51e8d87a8879bf5"
     "fabeb76028ade2d0e48722e46c4615a3" "c05d88abd50357f935a63c59ee537623"
     "ff38265c1642c1abe8d3c2fe5e572bf8" "a36a4c301ae8ac13610ccbc12256cacc"},
    {"ebb46227c6cc8b37641910833222772a",
     "720c94b63edf44e131d950ca211a5a30" "c366fdeacf9ca80436be7c358424d20b"
     "b3394a40aabf75cba42282ef25a0059f" "4847d81da4942dbc249defc48c922b9f"
     "08128c469f275342adda202b2b58da95" "970dacef40ad98723bac5d6955b81761"
     "3cb89993b07b0ced93de13d2a11013ac" "ef2d676f1545c2c13dc680a02f4adbfe"
     "b60595514f24bc9fe522a6cad7393644" "b515a8c5011754f59003058bdb81514e"
     "3c70047e8cbc038e3b9820db601da495" "1175da6ee756de46a53e2b075660b770"
     "00a542bba02111cc2c65b38ebdba587e" "5865fdbb5b48064104e830b380f2aede"
     "34b21ad2ad44e999db2d7f0863f0d9b6" "84a9218fc36e8a5f2ccfbeae53a27d25"
     "a2221a11b833ccb498a59540f0545f4a" "5bbeb4787d59e5373fdbea6c6f75c29b"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718",
     "0595e57fe5f0bb3c706edac8a4b2db11" "dfde31344a1af769c74f070aee9e2326"
     "b06b9b1e195d13d8f4a7995c4553ac05" "6bd2378ec341c9a42f37ba79f88a32ff"
     "e70bce1df7645adb5d2c4130215c3522" "9a5730c7fcb4c9af51ffda89c7f1ad22"
     "0485055fd4f6f0d963ef5ab9a5476982" "591fc66bcda10e452b03d4551f6b62ac"
     "2753cc83988afa3e1688a1d3b42c9a02" "93610d523d1d3f0062b3c2a3bbc7c7f0"
     "96c248610aadedfeaf8978c03de8205a" "0e317b3d1c73b9e9a4688f296d133a19"
     "bdf0e6c3cca5b5b9d533b69c56ada120" "88a218b6e2ece1e6246d44c759d19b10"
     "6866397e95c140534f94263421006e40" "32cb0a1e9542c6b3b8b398abc3b0f1d5"
     "29a0b8aed54a132324c62e423f54b4c8" "3cb0f3b5020a98b82af9fe154484a168"},
    {"c109163908ebe51debb46227c6cc8b37641910833222772a",
     "54b64e6b5a20b5e2ec84593dc7989da7" "c135eee237a85465ff97dc03924f45ce"
     "cfcc922fb4a14ab45d6175aabbf2d201" "837b87e2a446ad0ef798acd02b94124f"
     "17a6dbd664926a0636b3f4c37a4f4694" "4a5f9f26aeeed4d4a25f632d305233d9"
     "80a3d01ef00c8e9a4209c17f4eeb358c" "d15e7d5ffaaabc0207bf200a117793a2"
     "349682bf588eaa52d0aa1560346aeafa" "f5854cdb76c889e3ad63354e5f7275e3"
     "532c7ceccb39df3236318405a4b1279c" "baefe6d9ceb651842260e0d1e05e3b90"
     "e82d8c6db54e3c633f581c952ba04207" "4b16e50abd381bd70900a9cd9a62cb23"
     "3682ee33bd148bd9f58656cd8f30d9fb" "1e5a0b8475045d9b20b2628624edfd9e"
     "63edd684fb826282fe528f9c0e9237bc" "e4dd2e98d6960fae0b43545456743391"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20",
     "eaa6bd25880bf93d3f5d1e4ca2611d91" "cfa45c9f7e714b54bdfa80027cb14380"
     "114ae344ded71b35f2e60febad727fd8" "02e1e7056b0f623900496422943e97b6"
     "91cb93c787964e10d9527d999c6f936b" "49b18b42f8e8367cbeb5ef104ba1c7cd"
     "87084b3ba700bade955610672745b374" "e7a7b9e9ec540d5ff43bdb12792d1b35"
     "c799b596738f6b018c76c74b1759bd90" "7fec5bfd9f9b89ce6548309092d7e958"
     "40f250b26d1f096a4afd4c340a588815" "3e34135c79db010200767651cf263073"
     "f656abccf88dd827027b2ce917d464ec" "18b62503bfbc077fbabb98f20d98ab34"
     "8aed95ee5b0dcbfbef4eb21d3a3f52f9" "625a1ab00ee39a5327346bddb01a9c18"
     "a13a7c79c7e119b5ab0296ab28c300b9" "f3e4c0a2e02d1d01f7f0a74618af2b48"},
    {"1ada31d5cf688221c109163908ebe51debb46227c6cc8b37641910833222772a",
     "dd5bcb0018e922d494759d7c395d02d3" "c8446f8f77abf737685353eb89a1c9eb"
     "af3e30f9c095045938151575c3fb9098" "f8cb6274db99b80b1d2012a98ed48f0e"
     "25c3005a1cb85de076259839ab7198ab" "9dcbc183e8cb994b727b75be3180769c"
     "a1d3078dfa9169503ed9d4491dee4eb2" "8514a5495858096f596e4bcd66b10665"
     "5f40d59ec1b03b33738efa60b2255d31" "3477c7f764a41baceff90bf14f92b7cc"
     "ac4e95368d99b9eb78b8da8f81ffa795" "8c3c13f8c2388bb73f38576e65b7c446"
     "13c4b9c1dfb66579eddd8a280b9f7316" "ddd27820550126698efaadc64b64f66e"
     "f08f2e66d28ed143f3a237cf9de73559" "9ea36c525531b880ba124334f57b0b70"
     "d5a39e3dfcc50280bac4a6b5aa0dca7d" "370b1c1fe655916d97fd0d47ca1d72b8"},
};

}  // namespace

// A one-record table of a 4112-byte field holds, enciphered, the blank
// record XOR the keystream from byte 1 to 4112. Keys of odd length go in
// twice: the key schedule repeats the key, and an even length is not padded.
TEST(RecordCipher, KeystreamMatchesPublishedVectors) {
  // A 4112-byte field plus the flag byte gives a 4113-byte record, long enough to reach keystream
  // offset 4096 + 15 = 4111, the last byte checked.
  OneRecordTable one(4112);
  ASSERT_NE(one.h, nullptr);
  TableHandle* h = one.h;
  const std::string& path = one.path;
  // ClearRecord blanks the whole record, flag byte included, so the plain record is 4113 spaces.
  const std::string blank(4113, ' ');
  for (const Rfc6229& v : kRfc6229) {
    SCOPED_TRACE(v.key);
    std::string key = tt::Unhex(v.key);
    // A 5-byte key becomes 10 bytes. Because the schedule cycles through the key, the doubled key
    // gives the same schedule as the original, and the '0' padding of odd passwords never comes
    // into play.
    if (key.size() % 2) key += key;
    // Each pass replaces the previous key; the pass before it ended with RemovePassword, so this
    // call starts from a handle with no hooks.
    ASSERT_EQ(PreparePassword(h, key.c_str()), 1);
    ClearRecord(h);
    // The write goes through beforeWriteHook, so the file receives enciphered bytes.
    ASSERT_EQ(WriteRecord(h, 0), 1);
    // After the write, the record buffer must still hold the plain record; a second write or
    // further edits depend on that.
    EXPECT_EQ(Buffer(h), blank);
    // Stored XOR plain recovers the keystream for the whole record.
    const std::string stream = Xor(RawRecord(path, 0), blank);
    ASSERT_EQ(stream.size(), 4113u);
    // Stored and plain flag bytes are equal, so their XOR is zero; the flag is not enciphered, and
    // the keystream byte at offset 0 is never applied.
    EXPECT_EQ(stream[0], '\0');  // the flag byte stays plain
    const std::string want = tt::Unhex(v.stream);
    for (int k = 0; k < 18; ++k) {
      // Offset 0 starts at byte 1 because byte 0 is the plain flag. So block 0 compares bytes 1 to
      // 15, block 1 compares bytes 16 to 31, and block 2 compares stream bytes 240 to 255 with
      // bytes 32 to 47 of the vector.
      const int from = kOffsets[k] == 0 ? 1 : kOffsets[k];
      EXPECT_EQ(stream.substr(size_t(from), size_t(kOffsets[k] + 16 - from)),
                want.substr(size_t(16 * k + from - kOffsets[k]), size_t(kOffsets[k] + 16 - from)))
          << "offset " << kOffsets[k];
    }
    // Read back plain through the hooks, enciphered without them.
    ASSERT_EQ(ReadRecord(h, 0), 1);
    // With the hooks installed, ReadRecord deciphers back to the blank record.
    EXPECT_EQ(Buffer(h), blank);
    RemovePassword(h);
    EXPECT_TRUE(NoHooks(h));
    // Without hooks, the buffer receives the stored bytes unchanged, which shows the hooks are the
    // only path that deciphers.
    ASSERT_EQ(ReadRecord(h, 0), 1);
    EXPECT_EQ(Buffer(h), RawRecord(path, 0));
  }
}

namespace {

// The stored bytes of record 0 ("hello") written under a password.
std::string StoredUnder(TableHandle* h, const std::string& path, const char* password) {
  // Called repeatedly on the same handle: each PreparePassword replaces the password already in
  // force and still returns 1.
  EXPECT_EQ(PreparePassword(h, password), 1);
  ClearRecord(h);
  // "hello" is padded with blanks to the field length, so the stored record depends only on the
  // password.
  SetString(h, 0, "hello");
  EXPECT_EQ(WriteRecord(h, 0), 1);
  return RawRecord(path, 0);
}

}  // namespace

// An odd password is padded with '0'; 254 characters is the longest; an
// empty, missing or longer password is refused and changes nothing.
TEST(RecordCipher, PasswordsPaddedBoundedAndRefused) {
  OneRecordTable one(300);
  ASSERT_NE(one.h, nullptr);
  TableHandle* h = one.h;
  const std::string& path = one.path;

  const std::string p253(253, 'p'), p254(254, 'q');
  // "abc" is odd and is padded to "abc0", so both give the same stored bytes; "abc" against "abd"
  // shows the comparison reacts to one changed character.
  EXPECT_EQ(StoredUnder(h, path, "abc"), StoredUnder(h, path, "abc0"));
  EXPECT_NE(StoredUnder(h, path, "abc"), StoredUnder(h, path, "abd"));
  // 253 characters are padded to 254; the two passwords, 254 'p' characters each, store alike.
  EXPECT_EQ(StoredUnder(h, path, p253.c_str()), StoredUnder(h, path, (p253 + "0").c_str()));
  // The passwords differ only in their 254th character, so the stored records differ only if all
  // 254 characters are used.
  EXPECT_NE(StoredUnder(h, path, p254.c_str()), StoredUnder(h, path, (p254.substr(0, 252) + "qr").c_str()));

  const std::string p255(255, 'x'), huge(100000, 'y');
  // Empty, null, one character over the limit and far over the limit all must return 0.
  const char* refused[] = {"", nullptr, p255.c_str(), huge.c_str()};
  for (const char* pw : refused) {
    SCOPED_TRACE(pw ? std::to_string(strlen(pw)) + " characters" : "no password");
    // Starts each case with no password so the refusal can be seen to install nothing.
    RemovePassword(h);
    EXPECT_EQ(PreparePassword(h, pw), 0);
    EXPECT_TRUE(NoHooks(h));
    ClearRecord(h);
    SetString(h, 0, "hello");
    ASSERT_EQ(WriteRecord(h, 0), 1);
    // With no hooks, the record reaches the disk exactly as it sits in the buffer.
    EXPECT_EQ(RawRecord(path, 0), Buffer(h));  // written as it is
    // A refusal leaves an earlier password in force.
    const std::string before = StoredUnder(h, path, "key1");
    EXPECT_EQ(PreparePassword(h, pw), 0);
    ClearRecord(h);
    SetString(h, 0, "hello");
    ASSERT_EQ(WriteRecord(h, 0), 1);
    // The write still uses "key1": the stored bytes match those written before the refused call.
    EXPECT_EQ(RawRecord(path, 0), before);
    ASSERT_EQ(ReadRecord(h, 0), 1);
    // The field is 300 characters, so "hello" reads back followed by 295 blanks.
    EXPECT_EQ(std::string(GetString(h, 0)), "hello" + std::string(295, ' '));
  }
  // A null handle is refused with 0.
  EXPECT_EQ(PreparePassword(nullptr, "key"), 0);
  RemovePassword(nullptr);
  RemovePassword(h);
  // A second RemovePassword on a handle that has none must still leave no hooks.
  RemovePassword(h);
  EXPECT_TRUE(NoHooks(h));
}

namespace {

// Twin tables NAME C(10), QTY N(8,2), DAY D, OK L, NOTE M of the given
// type, the same records written through the setters, one under a
// password: records 3 and 7 are equal and have no memo, every fourth
// record is marked deleted.
struct Twins {
  tt::ScratchDir dir;
  // Filled by MakeTwins; the files live in dir and go away with it.
  std::string plain, enciphered, plainMemo, encipheredMemo;
};

// The same password must be given to write the enciphered twin and to read it in ExpectTwins and
// in the tests.
const char* kPassword = "S3cret pass";

// n must stay at or below 12: the month is 1 + i, so i = 11 gives 2011-12-12 and a larger i would
// give month 13.
void Fill(TableHandle* h, int n) {
  for (int i = 0; i < n; ++i) {
    ClearRecord(h);
    // Records 3 and 7 get identical values and no memo, so their plain bytes match and their
    // stored bytes can be compared.
    const bool same = i == 3 || i == 7;
    SetString(h, 0, same ? "same" : ("name " + std::to_string(i)).c_str());
    SetNumeric(h, 1, same ? -1.5 : i * 10.25);
    SetDate(h, 2, same ? 1999 : 2000 + i, same ? 12 : 1 + i, same ? 31 : 1 + i);
    SetLogical(h, 3, same || i % 2 ? 'T' : 'F');
    if (!same) {
      // The memo grows by 50 characters per record; record 11 carries 550 'm' characters after its
      // prefix, so later memos span more than one block.
      ASSERT_EQ(SetMemo(h, 4, ("memo of " + std::to_string(i) + std::string(size_t(i * 50), 'm')).c_str()), 1);
    }
    // Appends the buffer just filled by the setters as a new record.
    ASSERT_EQ(AppendBlank(h, 0), 1);
    // Flags records 1, 5 and 9. Record i has just been appended as the i-th record, so i is its
    // index.
    if (i % 4 == 1) {
      ASSERT_EQ(DeleteRecord(h, i), 1);
    }
  }
}

void MakeTwins(Twins& t, int type, int n) {
  FieldEntry e[5] = {};
  CreateField(&e[0], "NAME", 'C', 10);
  // The low byte carries the width 8 and the next byte the 2 decimals, giving 8 | 512 = 520.
  CreateField(&e[1], "QTY", 'N', 8 | 2 << 8);
  CreateField(&e[2], "DAY", 'D', 8);
  CreateField(&e[3], "OK", 'L', 1);
  CreateField(&e[4], "NOTE", 'M', 10);
  // Type 0 takes a .dbt memo file; any other type, here 3, takes a .fpt file.
  const char* ext = type == 0 ? ".dbt" : ".fpt";
  t.plain = t.dir.Path("plain.dbf");
  t.enciphered = t.dir.Path("secret.dbf");
  t.plainMemo = t.dir.Path(std::string("plain") + ext);
  t.encipheredMemo = t.dir.Path(std::string("secret") + ext);
  // Both tables get the same create call and the same Fill, so they differ only by the password.
  for (const std::string* path : {&t.plain, &t.enciphered}) {
    ASSERT_EQ(CreateDatabase(path->c_str(), e, 5, type, 64, 1), 1);
    tt::Table table(*path);
    ASSERT_NE(table.h, nullptr);
    if (path == &t.enciphered) {
      ASSERT_EQ(PreparePassword(table.h, kPassword), 1);
    }
    Fill(table.h, n);
    // Removed before the Table closes, so the next open of this file starts without hooks.
    RemovePassword(table.h);
  }
}

std::string Memo(TableHandle* h, int f) {
  int32_t len = 0;
  // The returned buffer is the caller's to release, which the next lines do with free.
  void* p = GetMemoBuf(h, f, &len);
  if (!p) return "<none>";
  std::string s(static_cast<char*>(p), size_t(len));
  free(p);
  return s;
}

// The enciphered twin holds the plain twin's records, each XOR one and the
// same keystream with a zero first byte; header and memo file are equal;
// under the password it reads as the plain twin, without it as stored.
void ExpectTwins(const Twins& t) {
  const std::string plainFile = tt::ReadFileBytes(t.plain), secretFile = tt::ReadFileBytes(t.enciphered);
  ASSERT_EQ(plainFile.size(), secretFile.size());
  // Header bytes must match exactly: the cipher touches only record bytes, and record counts and
  // lengths agree.
  const size_t headerLength = U16(plainFile, 8);
  EXPECT_EQ(plainFile.substr(0, headerLength), secretFile.substr(0, headerLength));
  // Both files must still end with the 0x1A end-of-file byte after every write path.
  EXPECT_EQ(plainFile.back(), '\x1A');
  EXPECT_EQ(secretFile.back(), '\x1A');
  // Memo files are stored plain and must match byte for byte.
  EXPECT_EQ(tt::ReadFileBytes(t.plainMemo), tt::ReadFileBytes(t.encipheredMemo));
  tt::Table plain(t.plain), secret(t.enciphered);
  ASSERT_NE(plain.h, nullptr);
  ASSERT_NE(secret.h, nullptr);
  ASSERT_EQ(reccount(plain.h), reccount(secret.h));
  // The keystream is taken from record 0 and must fit every other record.
  const std::string stream = Xor(RawRecord(t.enciphered, 0), RawRecord(t.plain, 0));
  EXPECT_EQ(stream[0], '\0');
  // At least one nonzero byte, so a file written unenciphered cannot pass as a match.
  EXPECT_NE(stream.find_first_not_of('\0'), std::string::npos);
  for (int r = 0; r < reccount(plain.h); ++r) {
    SCOPED_TRACE("record " + std::to_string(r));
    const std::string stored = RawRecord(t.enciphered, r);
    // Every record carries the same keystream, so enciphering restarts at the start of each
    // record.
    EXPECT_EQ(Xor(stored, RawRecord(t.plain, r)), stream);
    ASSERT_EQ(ReadRecord(secret.h, r), 1);
    // Without a password, ReadRecord delivers the stored bytes.
    EXPECT_EQ(Buffer(secret.h), stored);
  }
  ASSERT_EQ(PreparePassword(secret.h, kPassword), 1);
  for (int r = 0; r < reccount(plain.h); ++r) {
    SCOPED_TRACE("record " + std::to_string(r));
    ASSERT_EQ(ReadRecord(plain.h, r), 1);
    ASSERT_EQ(ReadRecord(secret.h, r), 1);
    EXPECT_EQ(Buffer(secret.h), Buffer(plain.h));
    // The memo reference is deciphered before the memo is fetched, so both tables find the same
    // memo.
    EXPECT_EQ(Memo(secret.h, 4), Memo(plain.h, 4));
    // ReadByte reads only the flag, and the flag is stored plain; deletedFlag must equal byte 0 of
    // the plain record.
    ASSERT_EQ(ReadByte(secret.h, r), 1);
    EXPECT_EQ(secret.h->deletedFlag, Buffer(plain.h)[0]);
  }
  RemovePassword(secret.h);
}

// Host edits: a record set and written twice, the same buffer appended
// twice, flags changed, a record inserted and one removed, then Pack.
void Edit(TableHandle* h, int packMode) {
  ASSERT_EQ(ReadRecord(h, 2), 1);
  // ClearField blanks NAME first, so "twice" is padded to 10 characters.
  ClearField(h, 0);
  SetString(h, 0, "twice");
  SetNumeric(h, 1, -77.5);
  ASSERT_EQ(WriteRecord(h, 2), 1);
  // The second write proves the first left the buffer plain; an enciphered buffer would be
  // enciphered a second time.
  ASSERT_EQ(WriteRecord(h, 2), 1);
  EXPECT_STREQ(GetString(h, 0), "twice     ");
  // Both appends store the edited record 2, which is why two records named "twice" end the table.
  ASSERT_EQ(AppendBlank(h, 0), 1);
  ASSERT_EQ(AppendBlank(h, 0), 1);
  ASSERT_EQ(ReadRecord(h, 0), 1);
  ASSERT_EQ(SetMemo(h, 4, "replaced memo"), 1);
  ASSERT_EQ(WriteRecord(h, 0), 1);
  // Record 0 was not deleted, so inverting its flag deletes it.
  ASSERT_EQ(InverseRecord(h, 0), 1);
  // Record 5 was deleted by Fill, so this recalls it.
  ASSERT_EQ(RecallRecord(h, 5), 1);
  ASSERT_EQ(DeleteRecord(h, 6), 1);
  ASSERT_EQ(ReadRecord(h, 4), 1);
  // Inserts record 4's buffer at index 1: the order becomes name 0, name 4, name 1, twice, same,
  // name 4, and so on.
  ASSERT_EQ(Insert(h, 1, 0), 1);
  // Physically removes the first "same", now at index 4, leaving 14 records.
  ASSERT_EQ(Delete(h, 4), 1);
  // The flagged records are name 0, name 1, name 6 and name 9.
  ASSERT_EQ(Pack(h, packMode), 1);
}

// The names of the records in order, trailing blanks cut.
std::string Names(TableHandle* h) {
  std::string out;
  for (int r = 0; r < reccount(h); ++r) {
    // A failed read ends the list with a marker, so a mismatch shows where it occurred.
    if (!ReadRecord(h, r)) return out + "<unreadable>";
    // An all-blank name gives npos from find_last_not_of; npos + 1 wraps to 0, and the whole name
    // is erased.
    std::string name = GetString(h, 0);
    name.erase(name.find_last_not_of(' ') + 1);
    out += (r ? "," : "") + name;
  }
  return out;
}

}  // namespace

// Records written under a password are stored enciphered (flags plain) and
// read back plain through the hooks; appending, setting fields, writing
// twice, the flag operations, insert, delete and Pack in each mode keep
// every record and memo intact.
TEST(RecordCipher, TablesReadBackPlainThroughEveryWrite) {
  // Types 0 and 3 select the two memo formats; each pack mode gets a fresh pair of twins.
  for (int type : {0, 3}) {
    for (int packMode : {0, 1, 2}) {
      SCOPED_TRACE("type " + std::to_string(type) + " pack mode " + std::to_string(packMode));
      Twins t;
      MakeTwins(t, type, 12);
      {
        SCOPED_TRACE("as written");
        ExpectTwins(t);
      }
      // Records 3 and 7 are equal in plain form, and the keystream starts over per record, so they
      // are stored alike.
      EXPECT_EQ(RawRecord(t.enciphered, 3), RawRecord(t.enciphered, 7));  // the keystream restarts
      for (const std::string* path : {&t.plain, &t.enciphered}) {
        tt::Table table(*path);
        ASSERT_NE(table.h, nullptr);
        if (path == &t.enciphered) {
          ASSERT_EQ(PreparePassword(table.h, kPassword), 1);
        }
        // The same edits run on both tables; only the enciphered one has the hooks installed.
        Edit(table.h, packMode);
        RemovePassword(table.h);
      }
      SCOPED_TRACE("after the edits");
      ExpectTwins(t);
      tt::Table secret(t.enciphered);
      ASSERT_EQ(PreparePassword(secret.h, kPassword), 1);
      // Mode 2 keeps all 14 records in order; modes 0 and 1 drop the 4 flagged ones, leaving 10.
      EXPECT_EQ(Names(secret.h), packMode == 2 ? "name 0,name 4,name 1,twice,name 4,name 5,name 6,same,name 8,name 9,"
                                                 "name 10,name 11,twice,twice"
                                               : "name 4,twice,name 4,name 5,same,name 8,name 10,name 11,twice,twice");
      RemovePassword(secret.h);
    }
  }
}

// The field hooks, which the library never calls, let a host move one field
// of an enciphered table with ReadField and WriteField.
TEST(RecordCipher, FieldHooksServeSingleFieldTransfers) {
  Twins t;
  MakeTwins(t, 0, 4);
  tt::Table plain(t.plain), secret(t.enciphered);
  ASSERT_NE(plain.h, nullptr);
  ASSERT_NE(secret.h, nullptr);
  TableHandle* h = secret.h;
  // Record 2 is read under the password, so the buffer starts as the plain record 2.
  ASSERT_EQ(PreparePassword(h, kPassword), 1);
  ASSERT_EQ(ReadRecord(plain.h, 2), 1);
  const std::string record2 = Buffer(plain.h);
  ASSERT_EQ(ReadRecord(plain.h, 1), 1);
  const std::string record1 = Buffer(plain.h);
  ASSERT_EQ(ReadRecord(h, 2), 1);
  ASSERT_EQ(Buffer(h), record2);
  // Fields 0 (offset 1) and 4 (the memo reference, offset 28) of record 1.
  for (int f : {0, 4}) {
    // The fields run NAME 10 bytes at 1, QTY 8 at 11, DAY 8 at 19, OK 1 at 27 and NOTE 10 at 28.
    const size_t at = h->fields[f].offset, len = h->fields[f].length;
    // ReadField loads only field f of record 1, still enciphered, into the buffer.
    ASSERT_EQ(ReadField(h, 1, f), 1);
    EXPECT_EQ(Buffer(h).substr(at, len), RawRecord(t.enciphered, 1).substr(at, len));
    // The hook deciphers just that field in place, using the keystream at the field's offset
    // within the record.
    EXPECT_EQ(h->fieldReadHook(h, f), 1);
    EXPECT_EQ(Buffer(h).substr(at, len), record1.substr(at, len));
  }
  std::string want = record2;
  want.replace(1, 10, record1.substr(1, 10));
  want.replace(28, 10, record1.substr(28, 10));
  // Only the two transferred fields changed; the rest of the buffer still holds record 2.
  EXPECT_EQ(Buffer(h), want);
  // -1 and 5 lie outside the five fields, so the hook refuses them and leaves the buffer
  // unchanged.
  EXPECT_EQ(h->fieldReadHook(h, -1), 0);
  EXPECT_EQ(h->fieldReadHook(h, 5), 0);
  EXPECT_EQ(Buffer(h), want);
  SetString(h, 0, "by field");
  // The field must be enciphered before WriteField, which stores the buffer's bytes as they are.
  EXPECT_EQ(h->fieldWriteHook(h, 0), 1);
  ASSERT_EQ(WriteField(h, 1, 0), 1);
  ASSERT_EQ(ReadRecord(h, 1), 1);
  // "by field" is padded to 10 characters, and the rest of record 1 is unchanged.
  EXPECT_EQ(Buffer(h), record1.substr(0, 1) + "by field  " + record1.substr(11));
  RemovePassword(h);
}

// Writes to a table that another program lets us only read fail under a
// password as they do without one: nothing on disk changes and the record
// buffer keeps the plain record.
TEST(RecordCipher, FailedWritesLoseNothing) {
  Twins t;
  MakeTwins(t, 0, 6);
  const std::string table = tt::ReadFileBytes(t.enciphered), memo = tt::ReadFileBytes(t.encipheredMemo);
  {
    // Opened for reading with only read sharing, so the library cannot open the file for writing
    // and every write fails.
    HANDLE holder =
        CreateFileA(t.enciphered.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    tt::Table secret(t.enciphered);
    TableHandle* h = secret.h;
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(PreparePassword(h, kPassword), 1);
    ASSERT_EQ(ReadRecord(h, 2), 1);
    SetString(h, 0, "changed");
    const std::string changed = Buffer(h);
    // A failed write must still leave the plain, changed record in the buffer.
    EXPECT_EQ(WriteRecord(h, 2), 0);
    EXPECT_EQ(Buffer(h), changed);
    EXPECT_EQ(AppendBlank(h, 0), 0);
    EXPECT_EQ(Buffer(h), changed);
    EXPECT_EQ(Insert(h, 0, 0), 0);
    EXPECT_EQ(Buffer(h), changed);
    EXPECT_EQ(DeleteRecord(h, 0), 0);
    EXPECT_EQ(Pack(h, 1), 0);
    EXPECT_EQ(Pack(h, 0), 0);
    RemovePassword(h);
    // Released before the Table closes at the end of the block.
    CloseHandle(holder);
  }
  // Byte-equal files show that no failed call wrote anything, enciphered or plain.
  EXPECT_EQ(tt::ReadFileBytes(t.enciphered), table);
  EXPECT_EQ(tt::ReadFileBytes(t.encipheredMemo), memo);
  ExpectTwins(t);
}

// CloseBase releases the calculated fields of a SELECT's AS columns and the
// cipher state with the handle, whether or not the host released them
// first: a table opened, queried, enciphered and closed over and over keeps
// the process's committed memory flat.
TEST(RecordCipher, CloseBaseReleasesWhatTheHandleOwns) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("people.dbf");
  // Each record is an 8-character NAME followed by a 3-digit AGE.
  tt::WriteFileBytes(path, tt::BuildTable({{"NAME", 'C', 8, 0}, {"AGE", 'N', 3, 0}},
                                          {"SMITH    35", "JONES    25", "BROWN    45"}));
  for (bool hostReleases : {false, true}) {
    SCOPED_TRACE(hostReleases ? "released by the host first" : "left to CloseBase");
    auto cycle = [&] {
      TableHandle* h = OpenBase(path.c_str());
      ASSERT_NE(h, nullptr);
      char statement[] = "SELECT NAME, AGE*2 AS TWICE FROM people ORDER BY NAME";
      EXPECT_EQ(ExecSQL(h, statement, nullptr), 0);
      // The AS column must have created calculated fields for CloseBase to release.
      ASSERT_NE(h->calcFields, nullptr);
      ASSERT_EQ(PreparePassword(h, kPassword), 1);
      // In one pass the host releases the calculated fields and the cipher state itself; in the
      // other pass CloseBase does it.
      if (hostReleases) {
        FreeMemCalcField(h);
        RemovePassword(h);
      }
      CloseBase(h);
    };
    // Twenty warm-up cycles come before the baseline, so one-time allocations are not counted as
    // growth.
    for (int i = 0; i < 20; ++i) cycle();
    const double before = CommittedKB();
    // 12 MB over 300 cycles is about 40 KB per cycle, so leaking those tables would far exceed the
    // 1 MB limit below.
    const int kCycles = 300;  // 300 calculated-field tables alone are 12 MB
    for (int i = 0; i < kCycles; ++i) cycle();
    EXPECT_LT(CommittedKB() - before, 1024.0);
  }
}
