// set_filter with two numeric conditions and one text condition over each
// table given: time (best of three runs), records per second, the selection,
// and the committed memory the scan needs and keeps beside its map.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench_util.h"
#include "veskapi.h"

static const char kCondition[] = "QTY>50000&PRICE<100000&NAME='item 1'";

static int g_reads = 0;
static double g_peakKB = 0;

// After-read hook of the memory run: samples the committed memory.
static int VESKAPI Sample(TableHandle*) {
  if (++g_reads % 50000 == 0) g_peakKB = std::max(g_peakKB, CommittedKB());
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: filterbench TABLE.DBF...\n");
    return 2;
  }
  printf("condition: %s\n", kCondition);
  for (int a = 1; a < argc; ++a) {
    TableHandle* h = OpenBase(argv[a]);
    if (!h) {
      fprintf(stderr, "cannot open %s\n", argv[a]);
      return 1;
    }
    const int records = reccount(h);
    double best = 1e30;
    int selected = 0;
    unsigned long long sum = 0;
    for (int run = 0; run < 3; ++run) {
      ClearAllFilter(h);
      const auto t0 = std::chrono::steady_clock::now();
      const int32_t* map = set_filter(h, kCondition, nullptr);
      const auto t1 = std::chrono::steady_clock::now();
      if (!map) {
        fprintf(stderr, "set_filter failed\n");
        return 1;
      }
      best = std::min(best, Seconds(t0, t1));
      selected = reccount(h);
      sum = 0;
      for (int i = 0; i < selected; ++i) sum += unsigned(map[i]);
    }
    printf("library: %d records in %.3f s = %.0f records/s, %.3f us/record; selected %d (sum %llu)\n", records,
           best, records / best, best * 1e6 / records, selected, sum);

    // Memory: committed before, sampled during the scan, kept after.
    ClearAllFilter(h);
    const double before = CommittedKB();
    g_reads = 0;
    g_peakKB = before;
    h->afterReadHook = Sample;
    set_filter(h, kCondition, nullptr);
    h->afterReadHook = nullptr;
    const double after = CommittedKB();
    printf("  memory: map %.1f KB; kept %.1f KB, peak during the scan %.1f KB above the start\n",
           records * 4.0 / 1024, after - before, g_peakKB - before);

    // Breakdown: the record reads by ReadRecord alone, the condition alone.
    ClearAllFilter(h);
    const auto r0 = std::chrono::steady_clock::now();
    for (int r = 0; r < records; ++r) ReadRecord(h, r);
    const auto r1 = std::chrono::steady_clock::now();
    ReadRecord(h, 1);
    const int tests = std::min(records, 200000);
    for (int i = 0; i < tests; ++i) ValidRecord(h, kCondition);
    const auto r2 = std::chrono::steady_clock::now();
    printf("  ReadRecord alone %.3f us/record, ValidRecord alone %.3f us/record\n", Seconds(r0, r1) * 1e6 / records,
           Seconds(r1, r2) * 1e6 / tests);
    CloseBase(h);
  }
  return 0;
}
