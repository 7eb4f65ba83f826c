#pragma once
// Runs the open worker (open_worker.cpp) over a list of workbooks with a
// time limit per input: a worker that takes longer on one input is ended and
// started again after it, so a hang is reported as such and the run goes on.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "record_builder.h"

namespace xlstest {

struct InputResult {
  int rc = -1;
  double ms = 0;
  bool hung = false;
  DWORD crash = 0; // the worker's exit code when it ended during this input
};

struct WorkerRun {
  std::vector<InputResult> inputs;
  uint64_t addressSpaceGrowth = 0; // largest peak address space above the start
  std::string error;
};

// Starts the worker with the arguments, its standard output on a pipe whose
// reading end comes back in readEnd.
inline bool StartWorker(const std::string& arguments, PROCESS_INFORMATION& pi, HANDLE& readEnd) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0))
    return false;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = writeEnd;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  std::string command = "\"" XLS_OPEN_WORKER "\" " + arguments;
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(writeEnd);
  if (!started)
    CloseHandle(readEnd);
  return started != FALSE;
}

// Runs the worker with the arguments to its end (a minute at most) and
// returns what it wrote.
inline std::string WorkerOutput(const std::string& arguments) {
  PROCESS_INFORMATION pi = {};
  HANDLE readEnd = nullptr;
  std::string out;
  if (!StartWorker(arguments, pi, readEnd))
    return out;
  if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0)
    TerminateProcess(pi.hProcess, 9);
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got > 0)
    out.append(buf, got);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(readEnd);
  return out;
}

inline WorkerRun RunInWorker(const std::vector<std::string>& files, double limitSeconds) {
  WorkerRun run;
  run.inputs.resize(files.size());
  const std::string listPath = TempPath("inputs.txt");
  {
    std::string text;
    for (const std::string& f : files)
      text += f + "\n";
    WriteFile(listPath, Bytes(text.begin(), text.end()));
  }
  size_t first = 0;
  while (first < files.size() && run.error.empty()) {
    PROCESS_INFORMATION pi = {};
    HANDLE readEnd = nullptr;
    if (!StartWorker("\"" + listPath + "\" " + std::to_string(first), pi, readEnd)) {
      run.error = "the worker does not start";
      break;
    }
    std::string pending;
    long current = -1;
    auto started = std::chrono::steady_clock::now();
    uint64_t mem0 = 0;
    bool ended = false;
    for (;;) {
      DWORD avail = 0;
      char buf[4096];
      DWORD got = 0;
      const bool data = PeekNamedPipe(readEnd, nullptr, 0, nullptr, &avail, nullptr) && avail > 0;
      if (data && ReadFile(readEnd, buf, std::min<DWORD>(avail, sizeof buf), &got, nullptr) && got > 0) {
        pending.append(buf, got);
        size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
          const std::string text = pending.substr(0, nl);
          std::istringstream line(text);
          pending.erase(0, nl + 1);
          std::string kind;
          line >> kind;
          if (kind == "open") {
            line >> current;
            started = std::chrono::steady_clock::now();
          } else if (kind == "done") {
            long i;
            line >> i;
            if (i >= 0 && static_cast<size_t>(i) < files.size())
              line >> run.inputs[i].rc >> run.inputs[i].ms;
            current = -1;
            first = static_cast<size_t>(i) + 1;
          } else if (kind == "mem0") {
            line >> mem0;
          } else if (kind == "mem") {
            uint64_t peak = 0;
            line >> peak;
            if (peak > mem0 && peak - mem0 > run.addressSpaceGrowth)
              run.addressSpaceGrowth = peak - mem0;
          } else if (kind == "error") {
            run.error = text;
          }
        }
        continue;
      }
      if (ended)
        break;
      if (WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
        ended = true; // read what it wrote last, then stop
        continue;
      }
      if (current >= 0 &&
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() > limitSeconds) {
        TerminateProcess(pi.hProcess, 9);
        WaitForSingleObject(pi.hProcess, INFINITE);
        run.inputs[current].hung = true;
        first = static_cast<size_t>(current) + 1;
        current = -1;
        break;
      }
      Sleep(2);
    }
    if (ended && current >= 0) {
      DWORD code = 0;
      GetExitCodeProcess(pi.hProcess, &code);
      run.inputs[current].crash = code ? code : 1;
      first = static_cast<size_t>(current) + 1;
    } else if (ended && first < files.size() && run.error.empty()) {
      run.error = "the worker ended before its inputs";
    }
    CloseHandle(readEnd);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  DeleteFileA(listPath.c_str());
  return run;
}

} // namespace xlstest
