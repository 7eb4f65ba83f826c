#pragma once
// Test helper: a private temporary folder for the picture files.
#include <windows.h>

#include <string>
#include <vector>

namespace xlstest {

// A private temporary folder for the process (TMP and TEMP name it) while
// the object lives; what the plug-in writes there can be listed (the
// workbooks the tests write there, named "xlst_...", are not listed).
class PrivateTempFolder {
public:
  explicit PrivateTempFolder(const std::string& name) {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    old_ = base;
    path_ = std::string(base) + "xlst_" + std::to_string(GetCurrentProcessId()) + "_" + name + "\\";
    CreateDirectoryA(path_.c_str(), nullptr);
    Empty();
    SetEnvironmentVariableA("TMP", path_.c_str());
    SetEnvironmentVariableA("TEMP", path_.c_str());
  }
  ~PrivateTempFolder() {
    SetEnvironmentVariableA("TMP", old_.c_str());
    SetEnvironmentVariableA("TEMP", old_.c_str());
    Empty();
    RemoveDirectoryA(path_.c_str());
  }
  void Empty() const {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((path_ + "*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE)
      return;
    do {
      if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        DeleteFileA((path_ + d.cFileName).c_str());
    } while (FindNextFileA(h, &d));
    FindClose(h);
  }
  // With its backslash.
  const std::string& Path() const { return path_; }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((path_ + "*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE)
      return names;
    do {
      if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::string(d.cFileName).rfind("xlst_", 0) != 0)
        names.push_back(d.cFileName);
    } while (FindNextFileA(h, &d));
    FindClose(h);
    return names;
  }

private:
  std::string path_, old_;
};

} // namespace xlstest
