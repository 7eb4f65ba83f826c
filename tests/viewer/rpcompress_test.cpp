// The splay-tree page coder: known codes, round trips of real pages, and
// exact consumption of the coded bytes.
#include <gtest/gtest.h>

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
