/*
 * Copies the files of the GNUGS folder beside the framework module into the Program Files folder
 * and, only when every copy succeeded, writes that destination as the default value of a key under
 * HKLM. The Program Files folder comes from the shell, else from the registry's ProgramFilesDir
 * text, else from a fixed fallback, and always ends in a backslash. InstallGhostscriptFolder
 * starts the framework first, then checks each path against the ANSI length limit before it lists,
 * creates or copies anything. CopyFiles carries on the listing that FindFirstFileA opened, so it
 * starts with the entry already read.
 */
#include "installer.h"

#include <shlobj.h>
#include <cstdio>

namespace gsdeploy {

namespace {

// Used only when both the shell and the registry give no text.
const char kFallbackProgramFiles[] = "C:\\Program Files";
const char kFolderName[] = "GNUGS";
const char kPrinterKey[] = "SOFTWARE\\Belmora\\Quillpress Writer";

// Longest path the ANSI file functions take, without the terminating zero.
const size_t kMaxAnsiPath = MAX_PATH - 1;

void Complain(const char* what, const std::string& path) {
  std::fprintf(stderr, "gsdeploy: %s: %s\n", what, path.c_str());
  std::fflush(stderr);
}

// Reads the ProgramFilesDir value; false when the key cannot be opened, the query fails, or
// RegistryText rejects the data.
bool ReadProgramFilesDir(std::string& text) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  BYTE data[MAX_PATH];
  DWORD size = sizeof data;
  DWORD type = REG_NONE;
  // On success size holds the byte count actually written, terminator included, which RegistryText
  // then scans.
  LONG rc = RegQueryValueExA(key, "ProgramFilesDir", nullptr, &type, data, &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && RegistryText(type, data, size, text);
}

// The shell's answer wins whenever the call succeeds, even if it is empty; the registry is read
// only after the shell call fails.
std::string ProgramFilesFolder() {
  char shell[MAX_PATH] = "";
  if (SHGetSpecialFolderPathA(nullptr, shell, CSIDL_PROGRAM_FILES, FALSE))
    return ChooseProgramFiles(true, shell, false, std::string());
  std::string registry;
  bool registryOk = ReadProgramFilesDir(registry);
  return ChooseProgramFiles(false, std::string(), registryOk, registry);
}

void RecordFolder(const std::string& folder) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPrinterKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    Complain("cannot open the registry key", std::string("HKLM\\") + kPrinterKey);
    return;
  }
  // The length counts the terminating zero, as REG_SZ data must include it; a null value name sets
  // the key's default value.
  LONG rc = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                           static_cast<DWORD>(folder.size() + 1));
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS)
    Complain("cannot write the registry value", std::string("HKLM\\") + kPrinterKey);
}

// Copies every file entry of the listing; false when any copy failed.
bool CopyFiles(HANDLE listing, WIN32_FIND_DATAA& entry, const std::string& source,
               const std::string& destination) {
  bool allCopied = true;
  do {
    // Folder entries, "." and ".." among them, are passed over.
    if (!IsFileEntry(entry))
      continue;
    std::string from = source + "\\" + entry.cFileName;
    std::string to = destination + "\\" + entry.cFileName;
    // A path that is too long is not copied and counts as a failure, so the folder is not
    // recorded.
    if (from.size() > kMaxAnsiPath || to.size() > kMaxAnsiPath) {
      Complain("path too long, not copied", from);
      allCopied = false;
    } else if (CopyFileA(from.c_str(), to.c_str(), FALSE)) {
      // The copy keeps the source's read-only attribute; clearing it leaves the installed files
      // writable.
      ClearReadOnly(to.c_str());
    } else {
      Complain("cannot copy", from);
      allCopied = false;
    }
  } while (FindNextFileA(listing, &entry));
  return allCopied;
}

} // namespace

bool FolderExists(const char* path) {
  char found[MAX_PATH];
  char* filePart = nullptr;
  // A name the search cannot find in the current folder returns false before the attributes are
  // read.
  if (SearchPathA(".", path, nullptr, MAX_PATH, found, &filePart) == 0)
    return false;
  DWORD attrs = GetFileAttributesA(path);
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFileEntry(const WIN32_FIND_DATAA& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool ClearReadOnly(const char* path) {
  DWORD attrs = GetFileAttributesA(path);
  if (attrs == INVALID_FILE_ATTRIBUTES)
    return false;
  if (attrs & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  return true;
}

std::string ChooseProgramFiles(bool shellOk, const std::string& shellAnswer, bool registryOk,
                               const std::string& registryText) {
  std::string path;
  if (shellOk)
    path = shellAnswer;
  else if (registryOk)
    path = registryText;
  // An empty answer from either source also falls back; the result never ends without a backslash,
  // so the folder name can be appended at once.
  if (path.empty())
    path = kFallbackProgramFiles;
  if (path.back() != '\\')
    path += '\\';
  return path;
}

bool RegistryText(DWORD type, const BYTE* data, DWORD size, std::string& text) {
  if (type != REG_SZ && type != REG_EXPAND_SZ)
    return false;
  // Only a zero inside the first size bytes ends the text: data "ab\0" with size 3 gives "ab",
  // while "ab" with size 2 returns false.
  for (DWORD i = 0; i < size; ++i) {
    if (data[i] == 0) {
      text.assign(reinterpret_cast<const char*>(data), i);
      return true;
    }
  }
  return false;
}

int InstallGhostscriptFolder(StartFn start) {
  // The exit code is 1 only here; every later failure is reported on stderr and still returns 0.
  if (!start(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), 0)) {
    std::fputs("Fatal Error: MFC initialization failed\n", stderr);
    std::fflush(stderr);
    return 1;
  }

  const std::string programFiles = ProgramFilesFolder();

  std::fputs("Installing GNU Ghostscript 7.06 Lite ... ...\n", stdout);
  std::fflush(stdout);

  char module[MAX_PATH];
  // The folder is taken from the framework module's path, not from the current directory.
  DWORD length = GetModuleFileNameA(platform::FrameworkInstance(), module, MAX_PATH);
  // A length of MAX_PATH means the path was cut off, so no folder can be trusted from it.
  if (length >= MAX_PATH) {
    Complain("path too long", std::string(module, MAX_PATH - 1));
    return 0;
  }
  std::string programDir(module, length);
  size_t slash = programDir.rfind('\\');
  // The folder keeps its trailing backslash; with no backslash at all the program folder is empty
  // and the source becomes the relative name GNUGS.
  programDir.erase(slash == std::string::npos ? 0 : slash + 1);

  const std::string source = programDir + kFolderName;
  const std::string destination = programFiles + kFolderName;
  const std::string pattern = source + "\\*.*";
  if (pattern.size() > kMaxAnsiPath) {
    Complain("path too long", source);
    return 0;
  }
  // The limit is one character less than for other paths, leaving room for one more character
  // after the destination.
  if (destination.size() + 1 > kMaxAnsiPath) {
    Complain("path too long", destination);
    return 0;
  }

  WIN32_FIND_DATAA entry;
  HANDLE listing = FindFirstFileA(pattern.c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) {
    Complain("cannot list the folder", source);
    return 0;
  }

  bool allCopied = false;
  // An existing destination folder is reused; copies overwrite files already there.
  if (FolderExists(destination.c_str()) || CreateDirectoryA(destination.c_str(), nullptr))
    allCopied = CopyFiles(listing, entry, source, destination);
  else
    Complain("cannot create the folder", destination);
  FindClose(listing);

  // The registry records the folder only after a full copy, so a partial install is never
  // recorded.
  if (allCopied)
    RecordFolder(destination);
  return 0;
}

} // namespace gsdeploy
