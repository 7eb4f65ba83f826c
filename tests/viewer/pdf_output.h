#pragma once
// Where the CUPS PDF printer puts a printed job: a PDF named after the job's
// title in the PDF folder of the Unix home, which Wine shows as a Z: path.
#include <windows.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>

namespace pdfoutput {

// The Unix home folder as a Windows path, from Wine's WINEHOMEDIR; empty
// when it is not set.
inline std::string HomeFolder() {
  char buffer[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("WINEHOMEDIR", buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer)
    return std::string();
  std::string home(buffer, n);
  if (home.rfind("\\??\\", 0) == 0)
    home.erase(0, 4);
  return home;
}

inline std::string PdfFolder() { return HomeFolder() + "\\PDF"; }

// The first PDF whose name starts with the title, or empty.
inline std::string FindPdf(const std::string& title) {
  WIN32_FIND_DATAA data;
  const std::string folder = PdfFolder();
  HANDLE find = FindFirstFileA((folder + "\\" + title + "*.pdf").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE)
    return std::string();
  FindClose(find);
  return folder + "\\" + data.cFileName;
}

// Waits up to 60 s for `find` to name a PDF and up to 10 s more for that
// file to end like a PDF; empty when none came. `idle` runs between looks
// (a message pump).
inline std::string WaitForFile(const std::function<std::string()>& find,
                               const std::function<void()>& idle) {
  std::string file;
  for (int i = 0; i < 600 && file.empty(); ++i) {
    file = find();
    if (file.empty()) {
      if (idle)
        idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  for (int i = 0; !file.empty() && i < 100; ++i) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find("%%EOF") != std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return file;
}

// The job's PDF, waited for as WaitForFile does.
inline std::string WaitForPdf(const std::string& title, const std::function<void()>& idle = {}) {
  return WaitForFile([&] { return FindPdf(title); }, idle);
}

// The PDFs of untitled jobs in the PDF folder: the printer names them after
// the job's number ("..job_<n>.pdf").
inline std::set<std::string> UntitledPdfs() {
  std::set<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((PdfFolder() + "\\*job_*.pdf").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE)
    return names;
  do
    names.insert(data.cFileName);
  while (FindNextFileA(find, &data));
  FindClose(find);
  return names;
}

// The PDF of an untitled job that is not among `before`, waited for as
// WaitForFile does.
inline std::string WaitForUntitledPdf(const std::set<std::string>& before,
                                      const std::function<void()>& idle = {}) {
  return WaitForFile(
      [&] {
        for (const std::string& name : UntitledPdfs())
          if (!before.count(name))
            return PdfFolder() + "\\" + name;
        return std::string();
      },
      idle);
}

} // namespace pdfoutput
