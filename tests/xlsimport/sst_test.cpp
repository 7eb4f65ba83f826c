// The shared-string table read from SST and CONTINUE records, as a table of
// cases; each stream ends with a sentinel record that the read must leave
// next in line.
#include <gtest/gtest.h>

#include "SST.h"
#include "XLSStream.h"
#include "XLSUtils.h"
#include "platform/exceptions.h"
#include "record_builder.h"

using namespace xls;
using namespace xlstest;

namespace {

// Record ids for the shared-string table and its continuation; the sentinel id is appended after
// each case's records with a two-byte body, so the test can check where ReadSST leaves the stream.
const uint16_t kSST = 0x00FC, kContinue = 0x003C, kSentinel = 0x00FF;

// One string the table must hold after a read, checked through GetSSTString, bit 0 of the entry's
// option and its runCount.
struct Expect {
  std::string text; // as GetSSTString gives it
  // Whether bit 0 of the entry's option is set, marking UTF-16 text.
  bool wide;
  uint16_t runs;
};

// One stream to read: its records are written in order between a leading BOF and the sentinel.
struct Case {
  const char* name;
  std::vector<std::pair<uint16_t, Body>> records; // the SST, its CONTINUEs, maybe others
  std::vector<Expect> strings;                    // when no error
  // Compared with the exception's what(); null means ReadSST must return normally.
  const char* error;                              // expected message, or null
};

// A string header and text: character count, option byte 0, then the 8-bit characters.
Body Str8(const std::string& s) { return Body().u16(static_cast<unsigned>(s.size())).u8(0).str(s); }
// Same as Str8 but with option byte 1 and the characters as UTF-16 units.
Body Str16(const std::wstring& s) { return Body().u16(static_cast<unsigned>(s.size())).u8(1).wide(s); }
Body Cat(std::initializer_list<Body> parts) {
  Body out;
  for (const Body& p : parts)
    out.b.insert(out.b.end(), p.b.begin(), p.b.end());
  return out;
}
// The table header: total, then count. The count is signed so a case can pass -1, written as the
// bits 0xFFFFFFFF.
Body Head(uint32_t total, int32_t n) { return Body().u32(total).u32(static_cast<uint32_t>(n)); }

// The cases use option bit 1 for UTF-16, 4 for extended data and 8 for rich-text runs. A string
// cut by a record end goes on in the CONTINUE after a fresh option byte that sets only the width
// of the rest, and one wide part makes the whole entry wide. Runs and extended data go on with no
// such byte.
std::vector<Case> Cases() {
  // Worked example, "rich text": two runs take 8 bytes, 6 of them in the SST after "hi" and the
  // u16(5) in the CONTINUE, so "next" starts right after. The damaged cases all expect the
  // missing-CONTINUE error, because their counts run past the data and the next record is the
  // sentinel.
  return {
      {"no strings", {{kSST, Head(5, 0)}}, {}, nullptr},
      {"negative count, rest of record skipped", {{kSST, Cat({Head(5, -1), Str8("zz")})}}, {}, nullptr},
      {"8-bit and UTF-16", {{kSST, Cat({Head(3, 3), Str8("abc"), Str16(L"ab"), Str16(L"\u00e9\u4e2d")})}},
       {{"abc", false, 0}, {"ab", true, 0}, {"\xe9?", true, 0}}, nullptr},
      {"empty string", {{kSST, Cat({Head(1, 2), Str8(""), Str8("x")})}}, {{"", false, 0}, {"x", false, 0}}, nullptr},
      {"stops after N strings, record consumed",
       {{kSST, Cat({Head(2, 1), Str8("one"), Str8("two")})}, {kContinue, Str8("three")}}, {{"one", false, 0}},
       nullptr},
      {"string after a CONTINUE boundary",
       {{kSST, Cat({Head(2, 2), Str8("one")})}, {kContinue, Str8("two")}}, {{"one", false, 0}, {"two", false, 0}},
       nullptr},
      {"8-bit split, 8-bit part",
       {{kSST, Cat({Head(1, 1), Body().u16(6).u8(0).str("abc")})}, {kContinue, Body().u8(0).str("def")}},
       {{"abcdef", false, 0}}, nullptr},
      {"8-bit split, UTF-16 part widens the first",
       {{kSST, Cat({Head(1, 1), Body().u16(4).u8(0).str("ab")})}, {kContinue, Body().u8(1).wide(L"c\u20ac")}},
       {{"abc\x80", true, 0}}, nullptr},
      {"UTF-16 split, 8-bit part is widened",
       {{kSST, Cat({Head(1, 1), Body().u16(4).u8(1).wide(L"\u00e9b")})}, {kContinue, Body().u8(0).str("cd")}},
       {{"\xe9" "bcd", true, 0}}, nullptr},
      {"three parts", {{kSST, Cat({Head(1, 1), Body().u16(5).u8(0).str("a")})},
                       {kContinue, Body().u8(1).wide(L"bc")}, {kContinue, Body().u8(0).str("de")}},
       {{"abcde", true, 0}}, nullptr},
      {"text begins at the record boundary",
       {{kSST, Cat({Head(1, 1), Body().u16(3).u8(0)})}, {kContinue, Body().u8(0).str("xyz")}},
       {{"xyz", false, 0}}, nullptr},
      {"rich text, runs across CONTINUE without flag byte",
       {{kSST, Cat({Head(2, 2), Body().u16(2).u8(8).u16(2).str("hi").u16(0).u16(1).u16(1)})},
        {kContinue, Cat({Body().u16(5), Str8("next")})}},
       {{"hi", false, 2}, {"next", false, 0}}, nullptr},
      {"extended data across CONTINUE",
       {{kSST, Cat({Head(2, 2), Body().u16(2).u8(4).u32(6).str("ok").u8(1).u8(2)})},
        {kContinue, Cat({Body().u32(0x01020304), Str8("after")})}},
       {{"ok", false, 0}, {"after", false, 0}}, nullptr},
      {"runs and extended data, text split",
       {{kSST, Cat({Head(1, 1), Body().u16(3).u8(13).u16(1).u32(2).wide(L"a")})},
        {kContinue, Body().u8(0).str("bc").u32(0x00050000).u8(7).u8(7)}},
       {{"abc", true, 1}}, nullptr},
      {"CONTINUE missing inside a string",
       {{kSST, Cat({Head(1, 1), Body().u16(6).u8(0).str("abc")})}, {0x00FD, Body().u8(0).str("def")}}, {},
       "CONTINUE record is missing in SST"},
      {"CONTINUE missing before a string",
       {{kSST, Cat({Head(2, 2), Str8("a")})}, {0x0203, Str8("b")}}, {}, "CONTINUE record is missing in SST"},
      {"unhandled option byte", {{kSST, Cat({Head(1, 1), Body().u16(1).u8(2).str("a")})}}, {},
       "STT: Unhandled string type in Read (02) # 1"},
      {"unhandled option byte of the third string",
       {{kSST, Cat({Head(3, 3), Str8("a"), Str8("b"), Body().u16(1).u8(0x11).str("c")})}}, {},
       "STT: Unhandled string type in Read (11) # 3"},
      {"odd flag byte in an 8-bit string",
       {{kSST, Cat({Head(1, 1), Body().u16(4).u8(0).str("ab")})}, {kContinue, Body().u8(3).str("cd")}}, {},
       "SST split error: unicode part in compressed string."},
      // Damaged tables: every count is bounded by the bytes there are.
      {"extended data size beyond the data",
       {{kSST, Cat({Head(1, 1), Body().u16(1).u8(4).u32(0xFFFFFFF0u).str("a")})}}, {},
       "CONTINUE record is missing in SST"},
      {"run count beyond the data",
       {{kSST, Cat({Head(1, 1), Body().u16(1).u8(8).u16(0xFFFF).str("a")})}}, {},
       "CONTINUE record is missing in SST"},
      {"character count beyond the data", {{kSST, Cat({Head(1, 1), Body().u16(0xFFFF).u8(0).str("abc")})}}, {},
       "CONTINUE record is missing in SST"},
      {"record ends inside a string's header", {{kSST, Cat({Head(2, 2), Str8("a"), Body().u8(1)})}}, {},
       "CONTINUE record is missing in SST"},
      {"record ends inside the counts", {{kSST, Body().u32(1).u16(0)}}, {}, "CONTINUE record is missing in SST"},
      {"UTF-16 unit cut by the record end",
       {{kSST, Cat({Head(1, 1), Body().u16(2).u8(1).u8('a')})}, {kContinue, Body().u8(0).u8(0).str("b")}}, {},
       "CONTINUE record is missing in SST"},
  };
}

} // namespace

TEST(XlsSST, ReadsTableOfCases) {
  for (const Case& c : Cases()) {
    // Tags every failure below with the case's name, since all cases run in one test.
    SCOPED_TRACE(c.name);
    Records r;
    // The BOF's 4-byte header and 4-byte body make up the 8 bytes skipped below.
    r.add(0x0009, Body().u16(2).u16(0x10)); // makes the file a plain BIFF2 file
    for (const auto& rec : c.records)
      r.add(rec.first, rec.second);
    r.add(kSentinel, Body().u16(8));
    std::string path = TempPath("sst.bin");
    WriteFile(path, r.bytes);
    TXLSStream s;
    s.OpenRead(path);
    // Puts the stream on the SST record's header, the position ReadSST expects.
    s.Seek(8, 0);
    TSST2 sst;
    sst.AddSSTString("old"); // reading appends to what is there
    try {
      sst.ReadSST(s);
      // Reached only when ReadSST did not throw, so a case that expects an error fails here.
      EXPECT_EQ(c.error, nullptr) << "no error raised";
      // The +1 is the "old" entry added above, which also shifts every read string to index i + 1.
      ASSERT_EQ(sst.Count(), static_cast<int>(c.strings.size()) + 1);
      for (size_t i = 0; i < c.strings.size(); ++i) {
        const int index = static_cast<int>(i) + 1;
        const TSST2::Entry& e = sst.GetEntry(index);
        EXPECT_EQ(sst.GetSSTString(index), c.strings[i].text) << i;
        EXPECT_EQ((e.option & 1) != 0, c.strings[i].wide) << i;
        EXPECT_EQ(e.runCount, c.strings[i].runs) << i;
        // Strings read from the file start unreferenced, unlike AddSSTString, which counts each
        // add.
        EXPECT_EQ(e.refCount, 0);
        // The stored hash must match the one computed over the entry's own text bytes, narrow or
        // wide.
        EXPECT_EQ(e.hash, StringHash16(sst.GetTextPointer(index), e.TextBytes()));
      }
      // The stream stands after the last record the table touched.
      TBIFFHeader h;
      bool sawSentinel = false;
      // ReadRecordHeader answers fewer than 4 at the end of the file, which ends the walk without
      // the sentinel.
      while (s.ReadRecordHeader(h) == 4) {
        if (h.id == kSentinel) {
          sawSentinel = true;
          break;
        }
        EXPECT_EQ(h.id, kContinue); // only unread whole records may come first
        // Origin 1 seeks from the current position, here over the record's body.
        s.Seek(h.length, 1);
      }
      EXPECT_TRUE(sawSentinel);
    } catch (const platform::Exception& e) {
      // An unexpected exception is compared with "(none)", so the failure shows its message.
      EXPECT_STREQ(e.what(), c.error ? c.error : "(none)");
    }
    s.Close();
    // Deleted only after Close, since the stream holds the file without sharing.
    DeleteFileA(path.c_str());
  }
}

// Total starts from the header's first field, 7, not from the one string present.
TEST(XlsSST, TotalFromRecordAndAddedStrings) {
  Records r;
  r.add(kSST, Cat({Head(7, 1), Str8("abc")}));
  std::string path = TempPath("total.bin");
  WriteFile(path, r.bytes);
  TXLSStream s;
  s.OpenRead(path);
  TSST2 sst;
  // No BOF comes first here, so the stream already stands on the SST header at offset 0.
  sst.ReadSST(s);
  EXPECT_EQ(sst.Total(), 7);
  // An added 8-bit text equal to a read one reuses it.
  EXPECT_EQ(sst.AddSSTString("abc"), 0);
  // The string read from the file started at 0 references.
  EXPECT_EQ(sst.GetEntry(0).refCount, 1);
  // Total rises with each add, even one that reuses an entry.
  EXPECT_EQ(sst.Total(), 8);
  sst.Clear();
  EXPECT_EQ(sst.Count(), 0);
  EXPECT_EQ(sst.Total(), 0);
  s.Close();
  DeleteFileA(path.c_str());
}

// Equal texts share one index and count references; the empty string still gets its own entry, so
// four adds give three entries and a Total of 4.
TEST(XlsSST, AddFindAndIndexErrors) {
  TSST2 sst;
  EXPECT_EQ(sst.AddSSTString("abc"), 0);
  EXPECT_EQ(sst.AddSSTString("abc"), 0);
  EXPECT_EQ(sst.GetEntry(0).refCount, 2);
  EXPECT_EQ(sst.AddSSTString("ab"), 1);
  EXPECT_EQ(sst.AddSSTString(""), 2);
  EXPECT_EQ(sst.Total(), 4);
  EXPECT_EQ(sst.FindEntry(0x8822, reinterpret_cast<const uint8_t*>("abc"), 3), 0);
  // Same hash, different bytes: no match, so the bytes are compared as well as the hash.
  EXPECT_EQ(sst.FindEntry(0x8822, reinterpret_cast<const uint8_t*>("abd"), 3), -1);
  // Out-of-range indexes give an empty string here, while AddReference below throws.
  EXPECT_EQ(sst.GetSSTString(-1), "");
  EXPECT_EQ(sst.GetSSTString(3), "");
  // AddReference returns the entry; "ab" had one reference from its add.
  EXPECT_EQ(sst.AddReference(1)->refCount, 2);
  for (int bad : {-1, 3}) {
    try {
      sst.AddReference(bad);
      ADD_FAILURE();
    } catch (const platform::Exception& e) {
      // The message carries the bad index and the entry count, 3.
      EXPECT_EQ(e.Message(), "SST index out of range (" + std::to_string(bad) + ":3)");
    }
  }
}

// A workbook written by an independent tool (xlwt): its SST spans CONTINUE
// records and the record after it is read normally.
TEST(XlsSST, RealWorkbookFromXlwt) {
  TXLSStream s;
  // A compound file whose Workbook stream is found opens as BIFF8.
  ASSERT_EQ(s.OpenRead(XLS_FIXTURES "/xlwt_strings.xls"), xvExcel97);
  TBIFFHeader h;
  bool found = false;
  while (s.ReadRecordHeader(h) == 4) {
    if (h.id == kSST) {
      found = true;
      break;
    }
    s.Seek(h.length, 1);
  }
  ASSERT_TRUE(found);
  // Steps back over the header just read, because ReadSST reads the SST header itself.
  s.Seek(-4, 1);
  TSST2 sst;
  sst.ReadSST(s);
  // After the table and its CONTINUEs, the stream stands on the next record's header.
  ASSERT_EQ(s.ReadRecordHeader(h), 4);
  EXPECT_EQ(h.id, 0x000A); // the globals' EOF follows the table in this file
  EXPECT_EQ(h.length, 0);
  // 3 fixed strings plus the 300 generated ones.
  ASSERT_EQ(sst.Count(), 303);
  EXPECT_EQ(sst.GetSSTString(0), "Name");
  // é comes back as the single byte 0xE9.
  EXPECT_EQ(sst.GetSSTString(1), "caf\xe9");
  EXPECT_EQ(sst.GetSSTString(2), "\x80 5");
  // The x padding runs from 0 to 39 characters, so the strings vary in length.
  for (int i = 0; i < 300; ++i)
    ASSERT_EQ(sst.GetSSTString(3 + i), "row text number " + std::to_string(i) + " " + std::string(i % 40, 'x')) << i;
}
