#pragma once
// Print jobs in tests under Wine. Wine's spooler numbers the jobs of each
// process from 1 and keeps a job in the spool file named by that number
// (system32\spool\printers\00001.SPL); a job whose file already exists cannot
// start. Two processes printing at once therefore collide, and an aborted
// job leaves its file behind, held open until its process ends. Tests that
// print hold this lock from the job's start to its end; taking it removes
// the files left by earlier jobs, waiting (up to 60 s) for the processes
// that still hold one to end.
#include <windows.h>

#include <string>

class PrintJobLock {
public:
  PrintJobLock() : mutex_(CreateMutexA(nullptr, FALSE, "pagenook-tests-print-job")) {
    if (mutex_)
      WaitForSingleObject(mutex_, 120000);
    RemoveStaleSpoolFiles();
  }
  ~PrintJobLock() {
    if (mutex_) {
      ReleaseMutex(mutex_);
      CloseHandle(mutex_);
    }
  }
  PrintJobLock(const PrintJobLock&) = delete;
  PrintJobLock& operator=(const PrintJobLock&) = delete;

private:
  static void RemoveStaleSpoolFiles() {
    char system[MAX_PATH];
    UINT n = GetSystemDirectoryA(system, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
      return;
    const std::string folder = std::string(system) + "\\spool\\printers\\";
    for (int attempt = 0; attempt < 600; ++attempt) {
      bool left = false;
      WIN32_FIND_DATAA data;
      HANDLE find = FindFirstFileA((folder + "*.SPL").c_str(), &data);
      if (find == INVALID_HANDLE_VALUE)
        return;
      do
        left |= !DeleteFileA((folder + data.cFileName).c_str());
      while (FindNextFileA(find, &data));
      FindClose(find);
      if (!left)
        return;
      Sleep(100);
    }
  }

  HANDLE mutex_;
};
