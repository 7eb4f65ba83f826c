// Record access: position mapping, record, flag and field transfers, the
// backup copy.
#include <cstdlib>

#include "internal.h"

namespace {

// Maps a record position through reverse order, sort order and filter map
// to a physical record number.
bool MapPosition(TableHandle* h, int32_t r, int64_t* physical) {
  int64_t p = r;
  if (h->reverseOrder) p = int64_t(reccount(h)) - 1 - r;
  if (h->orderRecs) {
    if (p < 0 || p >= reccount(h)) return false;
    p = h->orderRecs[p];
  }
  if (h->useFilterMap && h->filterRecs) {
    if (p < 0 || p >= h->filterRecCount) return false;
    p = h->filterRecs[p];
  }
  *physical = p;
  return true;
}

// File offset of position r (plus extra bytes into the record).
bool OffsetOf(TableHandle* h, int32_t r, int64_t extra, int64_t* offset) {
  int64_t p;
  if (!vesk::IsOpen(h) || !MapPosition(h, r, &p) || p < 0) return false;
  *offset = int64_t(vesk::HeaderLength(h)) + p * vesk::RecordLength(h) + extra;
  return true;
}

bool SeekPosition(TableHandle* h, int32_t r, int64_t extra) {
  int64_t offset;
  return OffsetOf(h, r, extra, &offset) && vesk::SeekTo(h->tableFile, offset);
}

// Reads n bytes of position r (plus extra bytes into the record): one
// positioning call, one read. Nothing is read at or past the last record.
bool ReadAt(TableHandle* h, int32_t r, int64_t extra, void* buf, DWORD n) {
  int64_t offset;
  if (!OffsetOf(h, r, extra, &offset)) return false;
  const int64_t end = int64_t(vesk::HeaderLength(h)) + int64_t(vesk::RecordCount(h)) * vesk::RecordLength(h);
  if (offset + n > end || !vesk::SeekTo(h->tableFile, offset)) return false;
  DWORD got = 0;
  return ReadFile(h->tableFile, buf, n, &got, nullptr) && got == n;
}

bool WriteExact(HANDLE f, const void* buf, DWORD n) { return vesk::WriteBytes(f, buf, n); }

// The test seam: counting is armed only by the tests.
struct ChangeFault {
  bool armed = false;
  int failAt = 0;
  int counted = 0;
};
ChangeFault g_fault;

// Counts one file change; false when it is to fail.
bool ChangeAllowed() {
  if (!g_fault.armed) return true;
  ++g_fault.counted;
  return g_fault.counted != g_fault.failAt;
}

// Full path of a file name, for comparing two names of one file.
bool FullPath(const char* path, char* out, DWORD cap) {
  DWORD n = GetFullPathNameA(path, cap, out, nullptr);
  return n > 0 && n < cap;
}

bool SameFile(const char* a, const char* b) {
  char fa[MAX_PATH * 2], fb[MAX_PATH * 2];
  if (!FullPath(a, fa, sizeof fa) || !FullPath(b, fb, sizeof fb)) return _stricmp(a, b) == 0;
  return _stricmp(fa, fb) == 0;
}

bool FieldRange(TableHandle* h, int32_t f, int32_t* offset, int32_t* length) {
  if (!vesk::IsField(h, f)) return false;
  const FieldEntry& e = h->fields[f];
  *offset = e.offset;
  *length = vesk::FieldLength(e);
  return *offset + *length <= kRecordBufferSize;
}

}  // namespace

namespace vesk {

bool SeekTo(HANDLE file, int64_t offset) {
  if (offset < 0) return false;
  LARGE_INTEGER li;
  li.QuadPart = offset;
  return SetFilePointerEx(file, li, nullptr, FILE_BEGIN) != 0;
}

HANDLE CreateFileToWrite(const char* path, DWORD share) {
  if (!path || !ChangeAllowed()) return nullptr;
  HANDLE f = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, share, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  return f == INVALID_HANDLE_VALUE ? nullptr : f;
}

bool WriteBytes(HANDLE file, const void* buf, DWORD n) {
  if (!ChangeAllowed()) return false;
  DWORD put = 0;
  return WriteFile(file, buf, n, &put, nullptr) && put == n;
}

bool EndFileHere(HANDLE file) { return ChangeAllowed() && SetEndOfFile(file); }

bool RenameFile(const char* from, const char* to, bool replace) {
  return ChangeAllowed() && MoveFileExA(from, to, replace ? MOVEFILE_REPLACE_EXISTING : 0);
}

bool RemoveFile(const char* path) { return ChangeAllowed() && DeleteFileA(path); }

bool MakeTempFile(const char* folder, char* out) {
  out[0] = 0;
  return ChangeAllowed() && GetTempFileNameA(folder, "vsk", 0, out) != 0;
}

void ArmChangeFault(int failAt) {
  g_fault.armed = true;
  g_fault.failAt = failAt;
  g_fault.counted = 0;
}

void DisarmChangeFault() { g_fault = ChangeFault(); }

int ChangesCounted() { return g_fault.counted; }

bool TableWritable(TableHandle* h) {
  if (!IsOpen(h)) return false;
  // A table of records has its header on disk; only an empty one is asked.
  if (RecordCount(h) != 0) return true;
  LARGE_INTEGER size;
  return GetFileSizeEx(h->tableFile, &size) && size.QuadPart >= HeaderLength(h);
}

void BackupBeforeWrite(TableHandle* h) {
  if (h->makeBackup) MakeBakFile(h, 0);
}

bool WriteRecordBuffer(TableHandle* h) {
  const DWORD len = RecordLength(h);
  if (!h->beforeWriteHook) return WriteExact(h->tableFile, h->recordBuffer, len);
  // The hook works on a copy, so the record buffer keeps the plain record
  // and the same buffer can be written again.
  uint8_t* copy = static_cast<uint8_t*>(malloc(kRecordBufferSize));
  if (!copy) return false;
  memcpy(copy, h->recordBuffer, len);
  uint8_t* own = h->recordBuffer;
  h->recordBuffer = copy;
  h->beforeWriteHook(h);
  h->recordBuffer = own;
  const bool ok = WriteExact(h->tableFile, copy, len);
  free(copy);
  return ok;
}

}  // namespace vesk

extern "C" {

int32_t VESKAPI SeekRecord(TableHandle* h, int32_t r) { return SeekPosition(h, r, 0) ? 1 : 0; }

int32_t VESKAPI ReadRecord(TableHandle* h, int32_t r) {
  // A position at or past the end reads nothing: failure, and no hook.
  if (!vesk::IsOpen(h) || !ReadAt(h, r, 0, h->recordBuffer, vesk::RecordLength(h))) return 0;
  if (h->afterReadHook) h->afterReadHook(h);
  return 1;
}

int32_t VESKAPI WriteRecord(TableHandle* h, int32_t r) {
  if (!vesk::TableWritable(h)) return 0;
  vesk::BackupBeforeWrite(h);
  if (!SeekPosition(h, r, 0)) return 0;
  return vesk::WriteRecordBuffer(h) ? 1 : 0;
}

int32_t VESKAPI ReadByte(TableHandle* h, int32_t r) {
  if (!vesk::IsOpen(h) || !ReadAt(h, r, 0, &h->deletedFlag, 1)) return 0;
  if (h->afterFlagReadHook) h->afterFlagReadHook(h);
  return 1;
}

int32_t VESKAPI WriteByte(TableHandle* h, int32_t r) {
  if (!vesk::TableWritable(h)) return 0;
  vesk::BackupBeforeWrite(h);
  if (!SeekPosition(h, r, 0)) return 0;
  if (h->beforeFlagWriteHook) h->beforeFlagWriteHook(h);
  return WriteExact(h->tableFile, &h->deletedFlag, 1) ? 1 : 0;
}

int32_t VESKAPI SeekField(TableHandle* h, int32_t r, int32_t f) {
  int32_t off, len;
  if (!FieldRange(h, f, &off, &len)) return 0;
  return SeekPosition(h, r, off) ? 1 : 0;
}

int32_t VESKAPI ReadField(TableHandle* h, int32_t r, int32_t f) {
  int32_t off, len;
  if (!FieldRange(h, f, &off, &len)) return 0;
  return ReadAt(h, r, off, h->recordBuffer + off, DWORD(len)) ? 1 : 0;
}

int32_t VESKAPI WriteField(TableHandle* h, int32_t r, int32_t f) {
  int32_t off, len;
  if (!FieldRange(h, f, &off, &len) || !vesk::TableWritable(h)) return 0;
  vesk::BackupBeforeWrite(h);
  if (!SeekPosition(h, r, off)) return 0;
  return WriteExact(h->tableFile, h->recordBuffer + off, DWORD(len)) ? 1 : 0;
}

int32_t VESKAPI reccount(TableHandle* h) {
  if (!h) return 0;
  if (h->filterRecs) return h->filterRecCount;
  return int32_t(vesk::RecordCount(h));
}

int32_t VESKAPI recno(TableHandle* h, int32_t i) {
  if (!h) return -1;
  if (h->filterRecs) return i >= 0 && i < h->filterRecCount ? h->filterRecs[i] : -1;
  return i;
}

int32_t VESKAPI GetOrder(TableHandle* h, int32_t i) {
  if (!h) return -1;
  if (h->orderRecs) return i >= 0 && i < reccount(h) ? h->orderRecs[i] : -1;
  return i;
}

int32_t VESKAPI fieldcount(TableHandle* h) {
  if (!h) return 0;
  if (h->calcFields && h->calcFields->columnCount > 0) return h->calcFields->columnCount;
  return h->numFields;
}

int32_t VESKAPI fieldno(TableHandle* h, int32_t i) {
  if (!h || i < 0 || i >= kMaxFields) return -1;
  return h->displayOrder[i];
}

int32_t VESKAPI MakeBakFile(TableHandle* h, int32_t force) {
  if (!h) return 0;
  if (force == 0 && !(h->makeBackup && !h->backupMade)) return 1;
  if (!h->backupPath || !vesk::IsOpen(h)) return 0;
  // A table named *.bak would be its own backup: copying would truncate it.
  if (h->tablePath && SameFile(h->tablePath, h->backupPath)) return 0;
  vesk::RemoveFile(h->backupPath);
  HANDLE out = vesk::CreateFileToWrite(h->backupPath, 0);
  if (!out) return 0;
  bool ok = vesk::SeekTo(h->tableFile, 0);
  if (ok) {
    const DWORD chunk = 32768;
    uint8_t* buf = static_cast<uint8_t*>(malloc(chunk));
    ok = buf != nullptr;
    while (ok) {
      DWORD got = 0;
      if (!ReadFile(h->tableFile, buf, chunk, &got, nullptr)) {
        ok = false;
        break;
      }
      if (got > 0 && !WriteExact(out, buf, got)) ok = false;
      if (got < chunk) break;
    }
    free(buf);
  }
  CloseHandle(out);
  if (!ok) return 0;
  h->backupMade = 1;
  return 1;
}

}  // extern "C"
