#pragma once
// Helpers of the robustness runs: workbooks of one sheet each, a watchdog
// that bounds each input's time, and the fields the import hands out.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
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

// The fields the import of the file hands out, or nothing when its open
// answers 1 (rc).
inline std::vector<std::string> ImportFields(const std::string& path, int32_t& rc) {
  rc = ImpOpenFile(nullptr, path.c_str());
  std::vector<std::string> rows;
  if (rc == 0)
    rows = ImportedRows();
  ImpCloseFile();
  return rows;
}

// Imports the stream as a workbook (written anew to path), as input number
// input of the watchdog; rc and the fields as ImportFields gives them.
inline std::vector<std::string> ImportWatched(const std::string& path, const Bytes& stream, Watchdog& watchdog,
                                              int input, int32_t& rc) {
  DeleteFileA(path.c_str());
  WriteCompound(path, {{L"Workbook", stream}});
  watchdog.Start(input);
  std::vector<std::string> fields = ImportFields(path, rc);
  watchdog.Stop();
  return fields;
}

// A workbook of a robustness run and the fields its import gives.
struct RobustSource {
  Bytes stream;
  std::vector<std::string> fields;
};

// Adds each worksheet of the workbook file as a workbook of its own (written
// to path to be imported); false when the file has no workbook stream or one
// of them does not open.
inline bool AddSources(const std::string& file, const std::string& path, std::vector<RobustSource>& sources) {
  const Bytes whole = ReadStream(file, L"Workbook");
  if (whole.empty())
    return false;
  for (const Bytes& one : SingleSheetBooks(whole)) {
    WriteCompound(path, {{L"Workbook", one}});
    int32_t rc = -1;
    RobustSource s{one, ImportFields(path, rc)};
    if (rc != 0)
      return false;
    sources.push_back(s);
  }
  return true;
}

// The stream with the record at i dropped (kind 0) or doubled (1), given a
// length that no longer frames its body (2), or ending inside it (3).
inline Bytes ReframeRecord(std::vector<RawRecord> recs, size_t i, size_t kind, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
  auto offset = [&] {
    size_t p = 0;
    for (size_t k = 0; k < i; ++k)
      p += 4 + recs[k].body.size();
    return p;
  };
  switch (kind) {
  case 0: recs.erase(recs.begin() + static_cast<long>(i)); break;
  case 1: recs.insert(recs.begin() + static_cast<long>(i), recs[i]); break;
  case 2: {
    Bytes s = StreamOf(recs);
    const size_t p = offset();
    const uint16_t len = static_cast<uint16_t>(pick(2) ? pick(64) : 0xFFFF - pick(16));
    s[p + 2] = static_cast<uint8_t>(len);
    s[p + 3] = static_cast<uint8_t>(len >> 8);
    return s;
  }
  default: {
    Bytes s = StreamOf(recs);
    s.resize(std::min(s.size(), offset() + 1 + pick(4 + recs[i].body.size())));
    return s;
  }
  }
  return StreamOf(recs);
}

} // namespace xlstest
