// Robustness of the report file reader: a few thousand damaged report images
// (fixed seed) must each end in an exception of the family, quickly and
// without large allocations; none may crash or hang.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/metafile.h"
#include "rppagelist.h"
#include "rptestutil.h"

using namespace platform;
using namespace rptest;

namespace {

Bytes Produced(bool compression, int pages) {
  TRpPageList list;
  list.SetCompression(compression);
  list.SetStream(new TRpStream(1 << 24));
  for (int i = 1; i <= pages; ++i) {
    TMetafile page;
    page.SetHandle(DrawPage(i, 3));
    list.AddPage(page);
  }
  list.Finish();
  TMemoryStream image;
  list.Stream()->SaveToStream(image);
  const uint8_t* p = static_cast<const uint8_t*>(image.Memory());
  return Bytes(p, p + image.Size());
}

size_t PeakMemory() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakPagefileUsage;
}

// Opens the image in memory and asks for pages in a mixed order. Returns the
// number of failures; anything that is not of the family escapes.
int Exercise(const Bytes& image) {
  TRpPageList list;
  TRpStream* stream = new TRpStream(1 << 24);
  list.SetStream(stream);
  if (!image.empty())
    stream->WriteBuffer(image.data(), static_cast<int>(image.size()));
  try {
    list.ReadFileHeader();
  } catch (const Exception&) {
    return 1;
  }
  int failures = 0;
  int count = list.PageCount();
  for (int n : {1, 3, 2, count, 2, count - 1, 4, 1}) {
    try {
      std::unique_ptr<TMetafile> page(list.GetPage(n));
    } catch (const Exception& e) {
      if (getenv("RP_DEBUG"))
        printf("page %d: %s\n", n, e.what());
      ++failures;
    }
  }
  return failures;
}

const int32_t kNasty[] = {0, -1, 1, 2, 3, 4, 8, 12, 124, 128, 0x7FFFFFFF, static_cast<int32_t>(0x80000000),
                          0x10000, 88, 176};

} // namespace

TEST(RpRobust, MutatedReportFilesFailCleanly) {
  std::vector<Bytes> seeds = {Produced(false, 4), Produced(true, 4)};
  {
    // The same pages behind an old 124-byte header.
    Bytes old(seeds[0].begin(), seeds[0].begin() + 12);
    old.resize(124, 0);
    old.insert(old.end(), seeds[0].begin() + 128, seeds[0].end());
    size_t pos = 124;
    while (pos + 12 <= old.size()) {
      int32_t next = IntAt(old, pos + 4) - 4;
      SetIntAt(old, pos + 4, next);
      SetIntAt(old, next - 4, static_cast<int32_t>(pos));
      pos = next;
    }
    seeds.push_back(old);
  }
  for (size_t i = 0; i < seeds.size(); ++i)
    ASSERT_EQ(Exercise(seeds[i]), 0) << i;

  std::mt19937 random(20261214);
  size_t peakBefore = PeakMemory();
  double slowest = 0;
  int failed = 0;
  const int kCases = 3000;
  for (int i = 0; i < kCases; ++i) {
    Bytes image = seeds[i % seeds.size()];
    switch (random() % 5) {
    case 0: // flip a few bytes anywhere
      for (int k = 1 + random() % 6; k > 0; --k)
        image[random() % image.size()] ^= static_cast<uint8_t>(1 + random() % 255);
      break;
    case 1: { // a nasty value in a header, link, number or size word
      size_t at = random() % 2 ? random() % 40 : image.size() - 4 - random() % 200;
      if (random() % 2) {
        // On a record field of the chain instead.
        size_t pos = IntAt(image, 124) == 1 ? 124 : 128;
        for (int hop = random() % 4; hop > 0 && pos + 12 < image.size(); --hop) {
          int32_t next = IntAt(image, pos + 4);
          if (next <= static_cast<int32_t>(pos) || next + 12 > static_cast<int32_t>(image.size()))
            break;
          pos = next;
        }
        at = pos + 4 * (random() % 3);
      }
      if (at + 4 <= image.size())
        SetIntAt(image, at, kNasty[random() % (sizeof kNasty / sizeof kNasty[0])]);
      break;
    }
    case 2: // truncated
      image.resize(random() % image.size());
      break;
    case 3: { // a slice removed or doubled
      size_t from = random() % image.size();
      size_t length = 1 + random() % 64;
      if (from + length > image.size())
        length = image.size() - from;
      if (random() % 2)
        image.erase(image.begin() + from, image.begin() + from + length);
      else
        image.insert(image.begin() + from, image.begin() + from, image.begin() + from + length);
      break;
    }
    default: // page count word
      SetIntAt(image, 8, kNasty[random() % (sizeof kNasty / sizeof kNasty[0])]);
      break;
    }
    auto start = std::chrono::steady_clock::now();
    if (Exercise(image) > 0)
      ++failed;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > slowest)
      slowest = seconds;
  }
  // Most mutations must be caught; all ended in the family or in a page.
  EXPECT_GT(failed, kCases / 3);
  EXPECT_LT(slowest, 2.0);
  EXPECT_LT(PeakMemory() - peakBefore, static_cast<size_t>(64) << 20);
}
