#pragma once
// gsdeploy: copies the files of the "GNUGS" folder beside the program into
// Program Files\GNUGS and records that folder for the PDF printer.
#include <windows.h>
#include <string>

#include "platform/framework.h"

namespace gsdeploy {

// True when the path exists and is a folder.
bool FolderExists(const char* path);

// True when the listing entry is not a folder.
bool IsFileEntry(const WIN32_FIND_DATAA& entry);

// Replaces every attribute by FILE_ATTRIBUTE_NORMAL when the file is read-only.
// False when the attributes cannot be read.
bool ClearReadOnly(const char* path);

// The Program Files folder, with a trailing backslash, from the shell's answer
// or, when the shell failed, from the registry's ProgramFilesDir text.
std::string ChooseProgramFiles(bool shellOk, const std::string& shellAnswer,
                               bool registryOk, const std::string& registryText);

// Takes registry data as text only when it is a string value with its
// terminating zero inside the data.
bool RegistryText(DWORD type, const BYTE* data, DWORD size, std::string& text);

using StartFn = bool (*)(HINSTANCE, HINSTANCE, LPSTR, int);

// The program: exit code 1 when the framework cannot start, else 0.
int InstallGhostscriptFolder(StartFn start = platform::StartFramework);

} // namespace gsdeploy
