// Runs the real gsdeploy.exe in this test's own Wine prefix and checks what
// it leaves in Program Files and in the registry.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// The program stores the destination folder as this key's default value. SetUp and TearDown delete
// the key, so each test sees only what its own run wrote.
const char kKey[] = "SOFTWARE\\Belmora\\Quillpress Writer";
// The exact standard-output text expected from a run. Most tests check it even when the run
// reports errors.
const char kLine[] = "Installing GNU Ghostscript 7.06 Lite ... ...\r\n";

// The whole file is read in binary mode, and a file that cannot be opened yields an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Attributes are cleared first so that a file left read-only or hidden can still be rewritten.
void WriteFile(const std::string& path, const std::string& text) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  std::ofstream(path, std::ios::binary) << text;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Attributes are cleared before deleting so that read-only entries go too. The recursion skips "."
// and "..", and a missing path returns at once.
void RemoveTree(const std::string& path) {
  DWORD attrs = GetFileAttributesA(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES)
    return;
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileA(path.c_str());
    return;
  }
  WIN32_FIND_DATAA e;
  HANDLE h = FindFirstFileA((path + "\\*").c_str(), &e);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = e.cFileName;
      if (name != "." && name != "..")
        RemoveTree(path + "\\" + name);
    } while (FindNextFileA(h, &e));
    FindClose(h);
  }
  RemoveDirectoryA(path.c_str());
}

struct RunResult {
  // All ones by default, so a process that never started is not mistaken for exit code 0.
  DWORD exitCode = 0xFFFFFFFF;
  std::string out, err;
};

class GsdeployRun : public ::testing::Test {
protected:
  // Leftovers from earlier runs are removed first. The program is copied into its own work folder,
  // and GNUGS is made beside it, which is where the program looks.
  void SetUp() override {
    char buf[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, buf, CSIDL_PROGRAM_FILES, FALSE));
    dest_ = std::string(buf) + "\\GNUGS";
    RemoveTree(dest_);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);

    GetTempPathA(MAX_PATH, buf);
    work_ = std::string(buf) + "gsd_run";
    RemoveTree(work_);
    ASSERT_TRUE(CreateDirectoryA(work_.c_str(), nullptr));
    exe_ = work_ + "\\gsdeploy.exe";
    ASSERT_TRUE(CopyFileA(GSDEPLOY_EXE, exe_.c_str(), FALSE)) << GSDEPLOY_EXE;
    source_ = work_ + "\\GNUGS";
  }

  void TearDown() override {
    RemoveTree(work_);
    RemoveTree(dest_);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
  }

  // A source folder with an ordinary, a read-only and a hidden file and a
  // subfolder holding a file.
  void MakeSource() {
    ASSERT_TRUE(CreateDirectoryA(source_.c_str(), nullptr));
    WriteFile(source_ + "\\gs.exe", "program bytes\x01\x02");
    WriteFile(source_ + "\\readonly.txt", "read only");
    WriteFile(source_ + "\\hidden.txt", "hidden");
    ASSERT_TRUE(SetFileAttributesA((source_ + "\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesA((source_ + "\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(CreateDirectoryA((source_ + "\\lib").c_str(), nullptr));
    WriteFile(source_ + "\\lib\\inner.ps", "inner");
  }

  RunResult Run() {
    RunResult r;
    std::string outPath = work_ + "\\out.txt", errPath = work_ + "\\err.txt";
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    // The handles are inheritable and CreateProcessA passes TRUE, so the child writes into these
    // files. The parent closes its copies right after the start so the files can be read back
    // later.
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = CreateFileA(errPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    std::string cmd = "\"" + exe_ + "\"";
    // Started from another folder: the program finds GNUGS beside itself.
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The working folder is the temp folder, not the work folder, so the program must find its
    // source beside its own path.
    BOOL ok = CreateProcessA(exe_.c_str(), &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, temp, &si, &pi);
    CloseHandle(out);
    CloseHandle(err);
    EXPECT_TRUE(ok);
    if (!ok)
      return r;
    // The wait is capped at 60 seconds, and the files are read only after it ends.
    WaitForSingleObject(pi.hProcess, 60000);
    GetExitCodeProcess(pi.hProcess, &r.exitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
  }

  // The default value of the printer key: its text and its byte count.
  bool ReadValue(std::string& text, DWORD& size, DWORD& type) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
      return false;
    char data[1024];
    size = sizeof data;
    // On return, size holds the byte count of the stored data including its terminator. The text
    // is cut at the first zero within those bytes.
    LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
      return false;
    text.assign(data, strnlen(data, size));
    return true;
  }

  bool HasValue() {
    std::string t;
    DWORD s, ty;
    return ReadValue(t, s, ty);
  }

  std::string work_, exe_, source_, dest_;
};

TEST_F(GsdeployRun, CopiesFilesNotSubfoldersAndRecordsTheFolder) {
  MakeSource();
  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_EQ(r.out, kLine);
  EXPECT_EQ(r.err, "");

  EXPECT_EQ(ReadFile(dest_ + "\\gs.exe"), "program bytes\x01\x02");
  EXPECT_EQ(ReadFile(dest_ + "\\readonly.txt"), "read only");
  EXPECT_EQ(ReadFile(dest_ + "\\hidden.txt"), "hidden");
  DWORD ro = GetFileAttributesA((dest_ + "\\readonly.txt").c_str());
  // The copy of a read-only file must lose its read-only, hidden and system marks.
  EXPECT_EQ(ro & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
  DWORD hidden = GetFileAttributesA((dest_ + "\\hidden.txt").c_str());
  EXPECT_NE(hidden & FILE_ATTRIBUTE_HIDDEN, 0u) << "a hidden file that is not read-only keeps its marks";
  // A subfolder and its file must appear neither as a folder nor flattened into the destination.
  EXPECT_FALSE(Exists(dest_ + "\\lib"));
  EXPECT_FALSE(Exists(dest_ + "\\inner.ps"));

  std::string text;
  DWORD size = 0, type = 0;
  ASSERT_TRUE(ReadValue(text, size, type));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(text, dest_);
  EXPECT_EQ(size, dest_.size() + 1) << "the value is stored with its terminating zero";
}

TEST_F(GsdeployRun, SecondRunOverwritesAndRewrites) {
  MakeSource();
  ASSERT_EQ(Run().exitCode, 0u);
  WriteFile(source_ + "\\gs.exe", "new version");
  WriteFile(dest_ + "\\gs.exe", "stale");
  // Deleting the key between runs proves that the second run writes the value again.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);

  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_EQ(r.out, kLine);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(dest_ + "\\gs.exe"), "new version");
  EXPECT_TRUE(HasValue());
}

TEST_F(GsdeployRun, EmptySourceStillRecordsTheFolder) {
  ASSERT_TRUE(CreateDirectoryA(source_.c_str(), nullptr));
  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_EQ(r.err, "");
  DWORD attrs = GetFileAttributesA(dest_.c_str());
  // Even with no files to copy, the destination folder is created and the value written.
  EXPECT_TRUE(attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_TRUE(HasValue());
}

TEST_F(GsdeployRun, MissingSourceCreatesNothing) {
  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_EQ(r.out, kLine);
  EXPECT_NE(r.err.find("cannot list the folder"), std::string::npos) << r.err;
  // Without a source, the run still exits 0 and prints the usual line. It creates neither the
  // folder nor the value.
  EXPECT_FALSE(Exists(dest_));
  EXPECT_FALSE(HasValue());
}

TEST_F(GsdeployRun, FileInPlaceOfTheDestinationFolderWritesNoValue) {
  MakeSource();
  WriteFile(dest_, "not a folder");
  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_EQ(r.out, kLine);
  EXPECT_NE(r.err.find("cannot create the folder"), std::string::npos) << r.err;
  // A plain file in place of the folder must be left untouched, and no value is written.
  EXPECT_EQ(ReadFile(dest_), "not a folder");
  EXPECT_FALSE(HasValue());
}

TEST_F(GsdeployRun, FailedCopyStillCopiesTheOthersButWritesNoValue) {
  MakeSource();
  // A folder where one file should go cannot be overwritten by a copy.
  ASSERT_TRUE(CreateDirectoryA(dest_.c_str(), nullptr));
  // A folder named like the file blocks that one copy. The checks below show the other files still
  // arrive, while the value is withheld.
  ASSERT_TRUE(CreateDirectoryA((dest_ + "\\gs.exe").c_str(), nullptr));
  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_NE(r.err.find("cannot copy"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("gs.exe"), std::string::npos) << r.err;
  EXPECT_TRUE(GetFileAttributesA((dest_ + "\\gs.exe").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(ReadFile(dest_ + "\\readonly.txt"), "read only");
  EXPECT_EQ(ReadFile(dest_ + "\\hidden.txt"), "hidden");
  EXPECT_FALSE(HasValue());
}

TEST_F(GsdeployRun, FileWhoseDestinationPathIsTooLongIsNotCopied) {
  MakeSource();
  // Fits the file system, not the 259 characters of the ANSI file functions.
  std::wstring wsource(source_.begin(), source_.end());
  std::wstring longName(230, L'n');
  std::wstring longPath = L"\\\\?\\" + wsource + L"\\" + longName;
  HANDLE h = CreateFileW(longPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  RunResult r = Run();
  EXPECT_EQ(r.exitCode, 0u);
  EXPECT_NE(r.err.find("path too long"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(dest_ + "\\gs.exe"), "program bytes\x01\x02");
  EXPECT_FALSE(HasValue());
  // The same prefixed path is needed to delete the long file.
  DeleteFileW(longPath.c_str());
}

} // namespace
