#pragma once
// Test helper of the runs on a small disk (tests/tablelib/run_full_disk.sh
// mounts one): fills the disk up to a given room.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Writes the file (anew) in the folder until the disk has room bytes free;
// false when the free space cannot be read or the file cannot be made.
inline bool FillDisk(const std::string& folder, const std::string& file, uint64_t room) {
  ULARGE_INTEGER free;
  if (!GetDiskFreeSpaceExA(folder.c_str(), &free, nullptr, nullptr))
    return false;
  HANDLE f = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE)
    return false;
  std::vector<char> chunk(65536, 'f');
  for (uint64_t left = free.QuadPart > room ? free.QuadPart - room : 0; left > 0;) {
    const DWORD n = static_cast<DWORD>(std::min<uint64_t>(left, chunk.size()));
    DWORD put = 0;
    if (!WriteFile(f, chunk.data(), n, &put, nullptr) || put == 0)
      break;
    left -= put;
  }
  CloseHandle(f);
  return true;
}
