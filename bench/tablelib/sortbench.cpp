// SortBase by a text and a negative-capable numeric field (NAME;CNT) over
// each table given, and SeekValue on the sorted view: times (best of
// three), the comparisons, a checksum of the order for the Python run to
// match, and the memory the sort commits beside the table.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench_util.h"
#include "veskapi.h"

static const char kKeys[] = "NAME;CNT";

static long long g_comparisons = 0;
static double g_peakKB = 0;
// Abort callback of the counting run: never stops; samples the memory.
static int VESKAPI Count() {
  if (++g_comparisons % 1000000 == 0) g_peakKB = std::max(g_peakKB, CommittedKB());
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: sortbench TABLE.DBF...\n");
    return 2;
  }
  printf("keys: %s\n", kKeys);
  for (int a = 1; a < argc; ++a) {
    TableHandle* h = OpenBase(argv[a]);
    if (!h) {
      fprintf(stderr, "cannot open %s\n", argv[a]);
      return 1;
    }
    const int records = reccount(h);
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
      ClearSort(h);
      const auto t0 = std::chrono::steady_clock::now();
      const int32_t ok = SortBase(h, kKeys, nullptr);
      const auto t1 = std::chrono::steady_clock::now();
      if (!ok || !h->orderRecs) {
        fprintf(stderr, "SortBase failed\n");
        return 1;
      }
      best = std::min(best, Seconds(t0, t1));
    }
    // The order as physical record numbers, in a checksum.
    unsigned long long sum = 0;
    for (int i = 0; i < records; ++i) sum += (unsigned long long)(i + 1) * unsigned(recno(h, GetOrder(h, i)));
    printf("library: %d records in %.3f s = %.3f us/record; order checksum %llu\n", records, best,
           best * 1e6 / records, sum);

    // SeekValue of 1000 names (every one present) on the sorted view.
    const int seeks = 1000;
    char key[32];
    int found = 0;
    const auto s0 = std::chrono::steady_clock::now();
    for (int i = 0; i < seeks; ++i) {
      snprintf(key, sizeof key, "item %d ", int((long long)i * 7919 % records));
      const int32_t at = SeekValue(h, 0, key, 1);
      if (at >= 0) ++found;
    }
    const auto s1 = std::chrono::steady_clock::now();
    printf("  SeekValue: %.2f us per search, %d of %d found\n", Seconds(s0, s1) * 1e6 / seeks, found, seeks);

    // Memory and comparisons: committed before, sampled during, kept after.
    ClearSort(h);
    const double before = CommittedKB();
    g_comparisons = 0;
    g_peakKB = before;
    SortBase(h, kKeys, Count);
    const double after = CommittedKB();
    printf("  %lld comparisons (%.2f n log2 n); memory: order %.1f KB; kept %.1f KB, peak during the sort %.1f KB "
           "above the start\n",
           g_comparisons, g_comparisons / (records * (records > 1 ? __builtin_log2(records) : 1.0)),
           records * 4.0 / 1024, after - before, g_peakKB - before);
    CloseBase(h);
  }
  return 0;
}
