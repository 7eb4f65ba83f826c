// Imports the first sheet of a workbook through sheetfeed.dll as a host does
// (ImpOpenFile, then every ImpReadRecord and ImpGetField of 10 columns) and
// prints the time and the peak memory.   sheetbench SHEETFEED.DLL BOOK.XLS
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

using GetFieldFn = char*(__stdcall*)(int32_t, void*, double*, int32_t);
using NoArgFn = int32_t(__stdcall*)();
using OpenFn = int32_t(__stdcall*)(HWND, const char*);

// Looks up an export and casts it to the given function type; a missing export gives a null
// pointer.
template <class F>
static F Proc(HMODULE m, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: sheetbench SHEETFEED.DLL BOOK.XLS\n");
    return 2;
  }
  HMODULE m = LoadLibraryA(argv[1]);
  if (!m) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  auto open = Proc<OpenFn>(m, "ImpOpenFile");
  auto read = Proc<NoArgFn>(m, "ImpReadRecord");
  auto field = Proc<GetFieldFn>(m, "ImpGetField");
  auto close = Proc<NoArgFn>(m, "ImpCloseFile");
  PROCESS_MEMORY_COUNTERS before = {};
  before.cb = sizeof before;
  // The memory before the import is the baseline printed beside the peak.
  K32GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);

  auto t0 = std::chrono::steady_clock::now();
  // Zero means the workbook opened; the open is timed apart from the rows.
  if (open(nullptr, argv[2]) != 0) {
    fprintf(stderr, "cannot import %s\n", argv[2]);
    return 1;
  }
  auto t1 = std::chrono::steady_clock::now();
  long long cells = 0, bytes = 0;
  double sum = 0;
  // Rows are read while ImpReadRecord returns zero; each row is read as 10 columns.
  while (read() == 0) {
    for (int c = 0; c < 10; ++c) {
      double v = 0;
      // Each field gives its text, whose length is added to the byte count, and stores a number in
      // v, added to the sum.
      bytes += static_cast<long long>(strlen(field(c, nullptr, &v, 1)));
      sum += v;
      ++cells;
    }
  }
  auto t2 = std::chrono::steady_clock::now();
  PROCESS_MEMORY_COUNTERS after = {};
  after.cb = sizeof after;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
  close();
  const double openS = std::chrono::duration<double>(t1 - t0).count();
  const double rowsS = std::chrono::duration<double>(t2 - t1).count();
  printf("sheetfeed: %lld cells (%lld text bytes, sum %.6g) in %.3f s (open %.3f s, rows %.3f s)\n", cells, bytes, sum,
         openS + rowsS, openS, rowsS);
  // Peak pagefile usage is the peak committed private memory of the process, shown beside the
  // value at start.
  printf("sheetfeed: peak memory %.1f MB (%.1f MB at start), peak working set %.1f MB\n",
         after.PeakPagefileUsage / 1048576.0, before.PagefileUsage / 1048576.0, after.PeakWorkingSetSize / 1048576.0);
  return 0;
}
