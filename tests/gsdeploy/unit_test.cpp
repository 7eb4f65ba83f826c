/*
 * Tests for the deploy helpers. They cover choosing the Program Files folder from a shell answer,
 * a registry answer or a fixed fallback, and reading text out of a raw registry value. They also
 * cover folder and attribute helpers on real temp files, and the startup path, whose
 * framework-failure message is caught by pointing the C runtime's descriptor 2 at a temp file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "installer.h"

using gsdeploy::ChooseProgramFiles;
using gsdeploy::RegistryText;

TEST(ProgramFiles, ChoosesShellThenRegistryThenFallback) {
  struct Case {
    bool shellOk;
    const char* shell;
    bool registryOk;
    const char* registry;
    const char* expected;
  } cases[] = {
      {true, "D:\\Programs", false, "", "D:\\Programs\\"},
      {true, "D:\\Programs\\", false, "", "D:\\Programs\\"},
      {true, "", true, "E:\\Reg", "C:\\Program Files\\"},
      {false, "", true, "E:\\Reg", "E:\\Reg\\"},
      {false, "", true, "E:\\", "E:\\"},
      {false, "", true, "", "C:\\Program Files\\"},
      {false, "", false, "E:\\Ignored", "C:\\Program Files\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseProgramFiles(c.shellOk, c.shell, c.registryOk, c.registry), c.expected)
        << c.shell << " / " << c.registry;
  }
}

TEST(ProgramFiles, RegistryTextNeedsATerminatedString) {
  const BYTE terminated[] = "D:\\P";
  const BYTE unterminated[] = {'D', ':', '\\', 'P'};
  // The zero in the middle ends the text, so "D:" is returned and the bytes after it are ignored.
  // The unterminated array has no zero within its size and is refused.
  const BYTE early[] = {'D', ':', 0, 'x', 'y'};
  struct Case {
    DWORD type;
    const BYTE* data;
    DWORD size;
    bool ok;
    const char* text;
  } cases[] = {
      {REG_SZ, terminated, sizeof terminated, true, "D:\\P"},
      {REG_EXPAND_SZ, terminated, sizeof terminated, true, "D:\\P"},
      {REG_SZ, early, sizeof early, true, "D:"},
      {REG_SZ, unterminated, sizeof unterminated, false, ""},
      {REG_BINARY, terminated, sizeof terminated, false, ""},
      {REG_DWORD, terminated, 4, false, ""},
      {REG_SZ, terminated, 0, false, ""},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(RegistryText(c.type, c.data, c.size, text), c.ok) << c.type << " " << c.size;
    EXPECT_EQ(text, c.text);
  }
}

TEST(Helpers, FolderAndFileTests) {
  char temp[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, temp), 0u);
  std::string dir = std::string(temp) + "gsd_unit_dir";
  std::string file = std::string(temp) + "gsd_unit_file.txt";
  CreateDirectoryA(dir.c_str(), nullptr);
  std::ofstream(file) << "x";

  EXPECT_TRUE(gsdeploy::FolderExists(dir.c_str()));
  EXPECT_FALSE(gsdeploy::FolderExists(file.c_str()));
  EXPECT_FALSE(gsdeploy::FolderExists((dir + "_missing").c_str()));

  WIN32_FIND_DATAA entry{};
  entry.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY;
  EXPECT_FALSE(gsdeploy::IsFileEntry(entry));
  entry.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN;
  EXPECT_TRUE(gsdeploy::IsFileEntry(entry));

  // Both read-only and hidden are set here, and the check below expects ClearReadOnly to have
  // removed both; a missing file makes it return false.
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(gsdeploy::ClearReadOnly(file.c_str()));
  DWORD attrs = GetFileAttributesA(file.c_str());
  EXPECT_EQ(attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
  EXPECT_FALSE(gsdeploy::ClearReadOnly((file + ".missing").c_str()));

  DeleteFileA(file.c_str());
  RemoveDirectoryA(dir.c_str());
}

namespace {
bool FailingStart(HINSTANCE, HINSTANCE, LPSTR, int) { return false; }
} // namespace

TEST(Startup, FrameworkFailureWritesOneLineAndExitsWithOne) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  std::string path = std::string(temp) + "gsd_unit_stderr.txt";
  // stderr is flushed before descriptor 2 is swapped, so earlier buffered text stays out of the
  // capture file. It is flushed again after the call, so the message is in the file before the
  // original descriptor is restored.
  std::fflush(stderr);
  int saved = _dup(2);
  int fd = _open(path.c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_TEXT, 0600);
  ASSERT_GE(fd, 0);
  _dup2(fd, 2);
  int rc = gsdeploy::InstallGhostscriptFolder(FailingStart);
  std::fflush(stderr);
  _dup2(saved, 2);
  _close(fd);
  _close(saved);

  // Read in binary so the line ending is compared exactly as it was stored through the text-mode
  // descriptor above.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  in.close();
  DeleteFileA(path.c_str());
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(text.str(), "Fatal Error: MFC initialization failed\r\n");
}
