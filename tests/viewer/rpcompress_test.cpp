// The splay-tree page coder: known codes, round trips of real pages, and
// exact consumption of the coded bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/streams.h"
#include "rpcompress.h"
#include "rptestutil.h"

using platform::TMemoryStream;
using rptest::Bytes;

namespace {

Bytes Coded(const Bytes& plain) {
  TMemoryStream out;
  {
    TRpCompress coder(&out, true);
    for (uint8_t b : plain)
      coder.Compress(b);
  }
  const uint8_t* p = static_cast<const uint8_t*>(out.Memory());
  return Bytes(p, p + out.Size());
}

// Decodes count symbols from coded followed by a trailer; returns the bytes
// and the position where the decoder stopped.
Bytes Decoded(const Bytes& coded, size_t count, int* stoppedAt) {
  TMemoryStream in;
  Bytes withTrailer = coded;
  withTrailer.insert(withTrailer.end(), {0xDE, 0xAD, 0xBE, 0xEF});
  in.WriteBuffer(withTrailer.data(), static_cast<int>(withTrailer.size()));
  in.SetPosition(0);
  Bytes plain(count);
  {
    TRpCompress coder(&in, false);
    for (size_t i = 0; i < count; ++i)
      coder.Expand(plain[i]);
  }
  *stoppedAt = in.Position();
  return plain;
}

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Vector {
  const char* name;
  Bytes plain;
  Bytes coded;
};

} // namespace

TEST(RpCompress, KnownCodesAndExactConsumption) {
  const std::vector<Vector> vectors = {
      {"nothing", {}, {}},
      {"byte 0", {0}, {0x80}},
      {"abc", FromText("abc"), {0x46, 0x3D, 0x01}},
      {"aaaa", FromText("aaaa"), {0x46, 0x45}},
      // after four a's the symbol sits next to the root: one-bit codes
      {"twelve a", FromText("aaaaaaaaaaaa"), {0x46, 0xC5, 0x7F}},
      {"abab...", FromText("abababababab"), {0x46, 0xFD, 0x6D, 0xDB, 0xB6, 0x0D}},
      // symbol 255 starts at depth 9, one bit past a whole byte
      {"byte 255", {0xFF}, {0x00, 0x00}},
      {"two 255", {0xFF, 0xFF}, {0x00, 0x3C}},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(Coded(v.plain), v.coded);
    int stopped = -1;
    EXPECT_EQ(Decoded(v.coded, v.plain.size(), &stopped), v.plain);
    EXPECT_EQ(stopped, static_cast<int>(v.coded.size()));
  }
}

TEST(RpCompress, RoundTripsEveryByteValueAndRealPages) {
  std::vector<Bytes> inputs;
  Bytes all;
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b)
      all.push_back(static_cast<uint8_t>(b));
  inputs.push_back(all);
  inputs.push_back(Bytes(5000, 0x00));
  inputs.push_back(rptest::PageBits(1));
  inputs.push_back(rptest::PageBits(2, 60));
  for (size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    Bytes coded = Coded(inputs[i]);
    int stopped = -1;
    EXPECT_EQ(Decoded(coded, inputs[i].size(), &stopped), inputs[i]);
    EXPECT_EQ(stopped, static_cast<int>(coded.size()));
  }
  // A GDI page is mostly small integers: the coder must shrink it.
  Bytes page = rptest::PageBits(3, 60);
  EXPECT_LT(Coded(page).size(), page.size() / 2);
}

TEST(RpCompress, DecodingPastTheEndReadsZeros) {
  // A decoder that runs out of bytes gets zero bits, as if the input were
  // zeros: the same symbols as decoding 0x00 bytes.
  TMemoryStream empty, zeros;
  zeros.WriteBuffer(Bytes(16, 0).data(), 16);
  zeros.SetPosition(0);
  TRpCompress fromEmpty(&empty, false), fromZeros(&zeros, false);
  for (int i = 0; i < 20; ++i) {
    uint8_t a = 1, b = 2;
    fromEmpty.Expand(a);
    fromZeros.Expand(b);
    EXPECT_EQ(a, b);
    if (i == 0) {
      EXPECT_EQ(a, 255); // the left edge of the first tree ends at symbol 255
    }
  }
  EXPECT_EQ(fromEmpty.GetByte(), 0);
}

TEST(RpCompress, WholeBuffersMatchOneSymbolACall) {
  // Runs that deepen the tree (every value ascending, one byte for long
  // before rare ones), a skewed random mix and a real page.
  std::vector<Bytes> inputs;
  Bytes ascending;
  for (int round = 0; round < 40; ++round)
    for (int b = 0; b < 256; ++b)
      ascending.push_back(static_cast<uint8_t>(b));
  inputs.push_back(ascending);
  Bytes skewed(20000, 0x41);
  for (int b = 0; b < 256; b += 7)
    skewed.push_back(static_cast<uint8_t>(b));
  inputs.push_back(skewed);
  Bytes mixed;
  uint32_t seed = 12345;
  for (int i = 0; i < 30000; ++i) {
    seed = seed * 1103515245u + 12345u;
    int r = static_cast<int>((seed >> 16) % 100);
    mixed.push_back(static_cast<uint8_t>(r < 80 ? (seed >> 8) % 4 : (seed >> 8) & 0xFF));
  }
  inputs.push_back(mixed);
  inputs.push_back(rptest::PageBits(4, 60));
  for (size_t k = 0; k < inputs.size(); ++k) {
    SCOPED_TRACE(k);
    const Bytes& plain = inputs[k];
    Bytes coded = Coded(plain);
    // Coding in pieces of varied length, joined with single calls.
    TMemoryStream whole;
    {
      TRpCompress coder(&whole, true);
      size_t i = 0, piece = 1;
      while (i < plain.size()) {
        size_t n = std::min(piece, plain.size() - i);
        coder.CompressBuffer(plain.data() + i, static_cast<int>(n));
        i += n;
        if (i < plain.size())
          coder.Compress(plain[i++]);
        piece = piece * 3 + 1;
      }
    }
    const uint8_t* w = static_cast<const uint8_t*>(whole.Memory());
    EXPECT_EQ(Bytes(w, w + whole.Size()), coded);
    // Decoding the same way stops exactly behind the coded bytes, before a
    // trailer the read-ahead has seen.
    TMemoryStream in;
    in.WriteBuffer(coded.data(), static_cast<int>(coded.size()));
    in.WriteBuffer("\xDE\xAD\xBE\xEF", 4);
    in.SetPosition(0);
    Bytes decoded(plain.size());
    {
      TRpCompress coder(&in, false);
      size_t i = 0, piece = 2;
      while (i < decoded.size()) {
        size_t n = std::min(piece, decoded.size() - i);
        coder.ExpandBuffer(decoded.data() + i, static_cast<int>(n));
        i += n;
        if (i < decoded.size())
          coder.Expand(decoded[i++]);
        piece = piece * 5 + 3;
      }
      EXPECT_EQ(in.Position(), static_cast<int>(coded.size()));
    }
    EXPECT_EQ(decoded, plain);
  }
}

TEST(RpCompress, WholeBufferDecodingPastTheEndReadsZeros) {
  const Bytes coded = {0x46, 0x3D, 0x01}; // "abc", then nothing
  TMemoryStream a, b;
  a.WriteBuffer(coded.data(), 3);
  a.SetPosition(0);
  b.WriteBuffer(coded.data(), 3);
  b.SetPosition(0);
  TRpCompress bulk(&a, false), single(&b, false);
  Bytes x(5000), y(5000);
  bulk.ExpandBuffer(x.data(), 5000);
  for (uint8_t& c : y)
    single.Expand(c);
  EXPECT_EQ(x, y);
  EXPECT_EQ(Bytes(x.begin(), x.begin() + 3), FromText("abc"));
  EXPECT_EQ(a.Position(), 3);
}

TEST(RpCompress, SplayCalledBetweenDecodesKeepsBothSidesInStep) {
  // Extra splays between symbols, made alike on both sides, must leave the
  // decoder on the encoder's tree, whichever way it decoded before.
  const Bytes plain = rptest::PageBits(5, 20);
  const size_t half = plain.size() / 2;
  const CodeType extra[] = {7, 200, 'a', 0, 255};
  TMemoryStream coded;
  {
    TRpCompress coder(&coded, true);
    coder.CompressBuffer(plain.data(), static_cast<int>(half));
    for (CodeType c : extra)
      coder.Splay(c);
    coder.CompressBuffer(plain.data() + half, static_cast<int>(plain.size() - half));
  }
  for (bool whole : {true, false}) {
    SCOPED_TRACE(whole);
    coded.SetPosition(0);
    Bytes decoded(plain.size());
    TRpCompress coder(&coded, false);
    if (whole)
      coder.ExpandBuffer(decoded.data(), static_cast<int>(half));
    else
      for (size_t i = 0; i < half; ++i)
        coder.Expand(decoded[i]);
    for (CodeType c : extra)
      coder.Splay(c);
    coder.ExpandBuffer(decoded.data() + half, static_cast<int>(plain.size() - half));
    EXPECT_EQ(decoded, plain);
    EXPECT_EQ(coded.Position(), coded.Size());
  }
}

namespace {
// A stream that hands out at most a few bytes a read, as pipes and some
// file systems do.
class TTrickleStream : public TMemoryStream {
public:
  int Read(void* buffer, int count) override {
    return TMemoryStream::Read(buffer, count < 3 ? count : 3);
  }
};
} // namespace

TEST(RpCompress, WholeBufferDecodingTakesShortReads) {
  const Bytes plain = rptest::PageBits(6);
  const Bytes coded = Coded(plain);
  TTrickleStream in;
  in.WriteBuffer(coded.data(), static_cast<int>(coded.size()));
  in.WriteBuffer("\xDE\xAD", 2);
  in.SetPosition(0);
  Bytes decoded(plain.size());
  TRpCompress coder(&in, false);
  coder.ExpandBuffer(decoded.data(), static_cast<int>(decoded.size()));
  EXPECT_EQ(decoded, plain);
  EXPECT_EQ(in.Position(), static_cast<int>(coded.size()));
}
