// Reads every field of every record of a table through the library
// (OpenBase, then ReadRecord and GetStr of each field), and the same file
// with plain sequential reads; prints the rates and the peak memory.
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_util.h"
#include "veskapi.h"

// Times the full library pass from OpenBase on, then times the record reads and GetStr apart, then
// a raw read of the same file for comparison.
int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: tablebench TABLE.DBF\n");
    return 2;
  }
  const char* path = argv[1];

  auto t0 = std::chrono::steady_clock::now();
  TableHandle* h = OpenBase(path);
  if (!h) {
    fprintf(stderr, "cannot open %s\n", path);
    return 1;
  }
  const int records = reccount(h), fields = fieldcount(h);
  unsigned long long checksum = 0;
  for (int r = 0; r < records; ++r) {
    if (!ReadRecord(h, r)) {
      fprintf(stderr, "read failed at %d\n", r);
      return 1;
    }
    for (int f = 0; f < fields; ++f) {
      const char* s = GetStr(h, f);
      // Adding the first byte of each text keeps the calls from being dropped as unused work and
      // ties the runs to one checksum.
      checksum += static_cast<unsigned char>(s[0]);
    }
  }
  auto tLib = std::chrono::steady_clock::now();
  // The breakdown starts where the full pass ended.
  auto t1 = tLib;
  // Breakdown: the record reads alone, then the display texts alone.
  for (int r = 0; r < records; ++r) ReadRecord(h, r);
  auto tr = std::chrono::steady_clock::now();
  for (int f = 0; f < fields; ++f) {
    auto a = std::chrono::steady_clock::now();
    // GetStr is called up to 200000 times per field on the last record read, so each field's cost
    // is measured without new reads.
    const int n = records < 200000 ? records : 200000;
    for (int r = 0; r < n; ++r) checksum += static_cast<unsigned char>(GetStr(h, f)[0]);
    auto b = std::chrono::steady_clock::now();
    printf("  GetStr of %-6s (%c): %.3f us\n", GetFieldName(h, f), GetFieldType(h, f), Seconds(a, b) * 1e6 / n);
  }
  printf("  ReadRecord alone: %.3f us\n", Seconds(t1, tr) * 1e6 / records);
  CloseBase(h);
  // t1 is reused as the start of the sequential read, after the table is closed.
  t1 = std::chrono::steady_clock::now();

  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  static char buf[1 << 16];
  unsigned long long bytes = 0;
  DWORD got = 0;
  // The loop ends at end of file, where ReadFile succeeds with zero bytes, or on any read error.
  while (ReadFile(file, buf, sizeof buf, &got, nullptr) && got > 0) {
    bytes += got;
    checksum += static_cast<unsigned char>(buf[0]);
  }
  CloseHandle(file);
  auto t2 = std::chrono::steady_clock::now();

  PROCESS_MEMORY_COUNTERS pmc{};
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  const double lib = Seconds(t0, tLib), seq = Seconds(t1, t2);
  printf("library: %d records x %d fields in %.3f s = %.0f records/s\n", records, fields, lib, records / lib);
  printf("sequential read: %llu bytes in %.3f s = %.0f records/s (%.1f MB/s)\n", bytes, seq, records / seq,
         bytes / seq / 1e6);
  // The peak covers the whole run, both the library pass and the sequential read.
  printf("peak working set: %.1f MB (checksum %llu)\n", pmc.PeakWorkingSetSize / 1e6, checksum);
  return 0;
}
