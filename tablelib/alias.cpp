// Field alias files: the long display headers of a table's fields.
#include <cstdlib>

#include "internal.h"

namespace {

const char kAliasHeader[] = "Header file VESK";
const size_t kAliasPathCap = 272;

}  // namespace

extern "C" {

void VESKAPI SetAliasName(TableHandle* h, const char* name) {
  if (!h || !h->tablePath) return;
  char path[kAliasPathCap];
  // A path that does not fit, or that names the table itself, keeps the
  // previous alias path.
  if (!vesk::BuildPath(path, sizeof path, h->tablePath, ".hdr", name)) return;
  if (vesk::SameFile(path, h->tablePath)) return;
  char* copy = _strdup(path);
  if (!copy) return;
  free(h->aliasPath);
  h->aliasPath = copy;
}

int32_t VESKAPI ReadAlias(TableHandle* h) {
  if (!h || !h->aliasPath) return 0;
  HANDLE f = Open_File(h->aliasPath);
  if (!f) return 0;
  char header[32];
  DWORD got = 0;
  if (ReadFile(f, header, 32, &got, nullptr) && got == 32 && memcmp(header, kAliasHeader, 17) == 0) {
    uint8_t* dst = reinterpret_cast<uint8_t*>(h->aliases);
    DWORD total = 0;
    while (total < sizeof h->aliases) {
      DWORD n = 0;
      if (!ReadFile(f, dst + total, DWORD(sizeof h->aliases) - total, &n, nullptr) || n == 0) break;
      total += n;
    }
  }
  CloseHandle(f);
  return 1;
}

int32_t VESKAPI WriteAlias(TableHandle* h) {
  if (!h || !h->aliasPath) return -1;
  if (h->tablePath && vesk::SameFile(h->aliasPath, h->tablePath)) return -1;
  HANDLE f = vesk::CreateFileToWrite(h->aliasPath, FILE_SHARE_READ);
  if (!f) return -1;
  char header[32] = {0};
  memcpy(header, kAliasHeader, 16);
  const bool ok = vesk::WriteBytes(f, header, 32) && vesk::WriteBytes(f, h->aliases, DWORD(h->numFields) * 32);
  CloseHandle(f);
  return ok ? 1 : -1;
}

}  // extern "C"
