// Writing path of the table library: creates a dBase III table with a memo
// file, appends N records (AppendBlank, setters, WriteRecord; a memo in
// every tenth record), marks every third record deleted and packs the
// table (records and memo file). Prints the rates.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_util.h"
#include "veskapi.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: writebench TABLE.DBF RECORDS\n");
    return 2;
  }
  const char* path = argv[1];
  // A count that is not a number gives 0, so no record is appended.
  const int n = atoi(argv[2]);
  FieldEntry e[10] = {};
  CreateField(&e[0], "NAME", 'C', 20);
  CreateField(&e[1], "QTY", 'N', 8);
  CreateField(&e[2], "PRICE", 'N', 0x020A);
  CreateField(&e[3], "RATE", 'F', 0x040C);
  CreateField(&e[4], "BORN", 'D', 8);
  CreateField(&e[5], "OK", 'L', 1);
  CreateField(&e[6], "CNT", 'N', 10);
  CreateField(&e[7], "CODE", 'C', 8);
  CreateField(&e[8], "AMOUNT", 'N', 0x020C);
  CreateField(&e[9], "NOTE", 'M', 10);
  if (!CreateDatabase(path, e, 10, 0, 512, 1)) {
    fprintf(stderr, "cannot create %s\n", path);
    return 1;
  }
  TableHandle* h = OpenBase(path);
  if (!h) return 1;
  char text[64];
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    // Each pass appends one blank record; the setters fill that record and WriteRecord stores it
    // under index i before the next append.
    if (!AppendBlank(h, 1)) {
      fprintf(stderr, "append failed at %d\n", i);
      return 1;
    }
    snprintf(text, sizeof text, "name %d", i);
    SetString(h, 0, text);
    SetNumeric(h, 1, i % 1000);
    SetFloat(h, 2, i * 0.25);
    SetFloat(h, 3, i / 7.0);
    SetDate(h, 4, 1990 + i % 30, 1 + i % 12, 1 + i % 28);
    SetBool(h, 5, i & 1);
    // CNT gets its value as a number through SetValue, with an empty text.
    SetValue(h, 6, "", i);
    SetString(h, 7, "CODE");
    SetFloat(h, 8, -i * 1.5);
    // Records 0, 10, 20 and so on get a memo, so the memo file has content for the pack to
    // rewrite.
    if (i % 10 == 0) {
      snprintf(text, sizeof text, "memo of record %d", i);
      SetMemo(h, 9, text);
    }
    if (!WriteRecord(h, i)) {
      fprintf(stderr, "write failed at %d\n", i);
      return 1;
    }
  }
  auto t1 = std::chrono::steady_clock::now();
  // Marks records 0, 3, 6 and so on; with n = 10 that is records 0, 3, 6 and 9, four of ten.
  for (int i = 0; i < n; i += 3) DeleteRecord(h, i);
  auto t2 = std::chrono::steady_clock::now();
  // The time of the pack alone, reported apart from deleting.
  const int packed = Pack(h, 0);
  auto t3 = std::chrono::steady_clock::now();
  const int left = reccount(h);
  CloseBase(h);
  printf("append: %d records in %.2f s = %.0f records/s\n", n, Seconds(t0, t1), n / Seconds(t0, t1));
  printf("delete every third: %.2f s\n", Seconds(t1, t2));
  printf("pack (records and memo file): %.2f s, result %d, %d records left\n", Seconds(t2, t3), packed, left);
  return 0;
}
