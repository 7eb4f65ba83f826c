// Imports workbooks through the plug-in as a host does, one after another,
// for tests that must bound each input's time even when the import hangs
// inside the system's code: the test starts this program, reads its report
// and ends it when an input takes too long.
//   open_worker <list file> <first index>
// The list holds one workbook path a line. For each input from the first
// index on it writes "open <i>" before and "done <i> <rc> <ms>" after the
// import (open, every row's first fields, close); "mem <bytes>" at the end
// gives the process's peak address space.
//   open_worker --label <workbook>
// shows the sheet dialog of a workbook of several sheets and reports the
// place and text extent of its label (see ShowLabel).
#include <windows.h>
#include <winternl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "dialog_answer.h"
#include "plugin.h"

namespace {

uint64_t PeakAddressSpace() {
  using QueryFn = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  auto query = reinterpret_cast<QueryFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
  VM_COUNTERS c = {};
  if (!query || query(GetCurrentProcess(), 3 /* ProcessVmCounters */, &c, sizeof c, nullptr) != 0)
    return 0;
  return c.PeakVirtualSize;
}

} // namespace

// --label <workbook of several sheets>: shows the sheet dialog, writes
// "label <text width> <text height> <label width> <label height> <label
// bottom> <list top> <dialog client width>" and cancels.
int ShowLabel(xlstest::Plugin& p, const char* file) {
  xlstest::DialogAction cancel;
  cancel.kind = xlstest::DialogAction::Cancel;
  xlstest::DialogDriver driver(GetCurrentThreadId(), cancel);
  p.OpenFile(nullptr, file);
  p.CloseFile();
  const xlstest::DialogDriver::Seen& s = driver.Stop();
  if (!s.shown)
    return 1;
  printf("label %ld %ld %ld %ld %ld %ld %ld\n", s.labelText.cx, s.labelText.cy, s.labelClient.right,
         s.labelClient.bottom, s.labelRect.bottom, s.comboRect.top, s.client.right);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3)
    return 2;
  if (strcmp(argv[1], "--label") == 0) {
    xlstest::Plugin p(SHEETFEED_DLL);
    return p.Ok() ? ShowLabel(p, argv[2]) : 2;
  }
  std::vector<std::string> files;
  std::ifstream list(argv[1]);
  for (std::string line; std::getline(list, line);)
    files.push_back(line);
  xlstest::Plugin p(SHEETFEED_DLL);
  if (!p.Ok()) {
    printf("error plug-in not loaded\n");
    return 2;
  }
  printf("mem0 %llu\n", static_cast<unsigned long long>(PeakAddressSpace()));
  xlstest::SheetDialogAnswerer answer(GetCurrentThreadId());
  for (size_t i = static_cast<size_t>(atoi(argv[2])); i < files.size(); ++i) {
    printf("open %zu\n", i);
    fflush(stdout);
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t rc = p.OpenFile(nullptr, files[i].c_str());
    if (rc == 0) {
      for (int rows = 0; rows < 70000 && p.ReadRecord() == 0; ++rows)
        for (int c = 0; c < 4; ++c)
          p.Field(c, rows & 1);
    }
    p.CloseFile();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    printf("done %zu %d %.0f\n", i, rc, ms);
    fflush(stdout);
  }
  printf("mem %llu\n", static_cast<unsigned long long>(PeakAddressSpace()));
  fflush(stdout);
  return 0;
}
