#pragma once
// Helpers of the robustness runs: workbooks of one sheet each, a watchdog
// that bounds each input's time, and the fields the import hands out.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "main.h"
#include "record_builder.h"

namespace xlstest {

// One workbook per worksheet of a workbook: the globals with only that
// sheet's BOUNDSHEET, then the sheet's substream.
inline std::vector<Bytes> SingleSheetBooks(const Bytes& stream) {
  const std::vector<RawRecord> recs = RecordsOf(stream);
  size_t g = 0;
  while (g < recs.size() && recs[g].id != 0x000A)
    ++g;
  std::vector<Bytes> books;
  int sheet = 0;
  for (size_t b = g + 1; b < recs.size(); ++sheet) {
    size_t e = b + 1;
    for (int depth = 1; e < recs.size(); ++e) {
      depth += (recs[e].id & 0xFF) == 9 && recs[e].id != 0x0009 ? 1 : 0;
      if (recs[e].id == 0x000A && --depth == 0)
        break;
    }
    std::vector<RawRecord> one;
    int name = 0;
    for (size_t i = 0; i <= g; ++i)
      if (recs[i].id != 0x0085 || name++ == sheet)
        one.push_back(recs[i]);
    one.insert(one.end(), recs.begin() + static_cast<long>(b), recs.begin() + static_cast<long>(std::min(e + 1, recs.size())));
    books.push_back(StreamOf(one));
    b = e + 1;
  }
  return books;
}

// Ends the process when one input takes longer than the limit.
class Watchdog {
public:
  explicit Watchdog(int64_t limitMs) : thread_([this, limitMs] { Run(limitMs); }) {}
  ~Watchdog() {
    stop_ = true;
    thread_.join();
  }
  void Start(int input) {
    started_ = NowMs();
    input_ = input;
  }
  // The input's time in seconds.
  double Stop() {
    input_ = -1;
    return static_cast<double>(NowMs() - started_) / 1000.0;
  }

private:
  static int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void Run(int64_t limitMs) {
    while (!stop_) {
      if (input_ >= 0 && NowMs() - started_ > limitMs) {
        fprintf(stderr, "input %d takes more than %lld ms\n", input_.load(), static_cast<long long>(limitMs));
        fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
      }
      Sleep(50);
    }
  }
  std::atomic<int> input_{-1};
  std::atomic<int64_t> started_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Every field of every row the import gives, with its number.
inline std::vector<std::string> ImportedRows() {
  std::vector<std::string> rows;
  double v;
  while (ImpReadRecord() == 0 && rows.size() < 70000) {
    std::string row;
    for (int c = 0; c < 12; ++c) {
      row += ImpGetField(c, nullptr, &v, 1);
      row += "=" + std::to_string(v) + "|";
    }
    rows.push_back(row);
  }
  return rows;
}

} // namespace xlstest
