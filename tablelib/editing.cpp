// Record editing and table maintenance: append, flags, pack, truncate,
// physical delete and insert.
#include <cstdlib>

#include "internal.h"

namespace {

const DWORD kChunk = 131072;

bool ReadExactAt(HANDLE f, int64_t offset, void* buf, DWORD n) {
  DWORD got = 0;
  return vesk::SeekTo(f, offset) && ReadFile(f, buf, n, &got, nullptr) && got == n;
}

bool WriteExactAt(HANDLE f, int64_t offset, const void* buf, DWORD n) {
  DWORD put = 0;
  return vesk::SeekTo(f, offset) && WriteFile(f, buf, n, &put, nullptr) && put == n;
}

int64_t FileLength(HANDLE f) {
  LARGE_INTEGER s;
  return GetFileSizeEx(f, &s) ? s.QuadPart : -1;
}

int64_t RecordOffset(const TableHandle* h, int64_t physical) {
  return int64_t(vesk::HeaderLength(h)) + physical * vesk::RecordLength(h);
}

// Moves n bytes from src to dst (dst < src: ascending chunks; dst > src:
// descending chunks, so nothing is overwritten before it was read).
bool MoveBytes(HANDLE f, int64_t src, int64_t dst, int64_t n) {
  if (n <= 0) return true;
  uint8_t* buf = static_cast<uint8_t*>(malloc(kChunk));
  if (!buf) return false;
  bool ok = true;
  if (dst < src) {
    for (int64_t done = 0; ok && done < n; done += kChunk) {
      const DWORD k = DWORD(n - done < kChunk ? n - done : kChunk);
      ok = ReadExactAt(f, src + done, buf, k) && WriteExactAt(f, dst + done, buf, k);
    }
  } else {
    for (int64_t left = n; ok && left > 0;) {
      const DWORD k = DWORD(left < kChunk ? left : kChunk);
      left -= k;
      ok = ReadExactAt(f, src + left, buf, k) && WriteExactAt(f, dst + left, buf, k);
    }
  }
  free(buf);
  return ok;
}

// The flag of position r into deletedFlag; false when it cannot be read.
bool ReadFlag(TableHandle* h, int32_t r) { return ReadByte(h, r) != 0; }

// Memo path of the old memo file that Pack keeps: the character after the
// last "." becomes "~".
char* OldMemoPath(const char* memoPath) {
  const char* dot = strrchr(memoPath, '.');
  const char* sep = strrchr(memoPath, '\\');
  if (!dot || !dot[1] || (sep && dot < sep)) return nullptr;
  char* old = _strdup(memoPath);
  if (old) old[dot - memoPath + 1] = '~';
  return old;
}

bool HasMemoFormat(const TableHandle* h) {
  switch (h->header[kHdrVersion]) {
    case 0x03: case 0x83: case 0x04: case 0x8B: case 0x8C: case 0x30: case 0xF5: case 0xE5: return true;
    default: return false;
  }
}

// Rebuilds the memo file: the old one is renamed to the "~" name and every
// memo still referenced is copied into a new one.
int32_t RebuildMemo(TableHandle* h) {
  if (h->firstMemoField == -1 || !HasMemoFormat(h)) return 1;
  if (!h->memoPath) return 0;
  char* old = OldMemoPath(h->memoPath);
  if (!old) return 0;
  // The old name must not name the table or the memo file itself: it is
  // deleted before the rename.
  if (vesk::SameFile(old, h->memoPath) || (h->tablePath && vesk::SameFile(old, h->tablePath))) {
    free(old);
    return 0;
  }
  char* original = _strdup(h->memoPath);
  if (!original) {
    free(old);
    return 0;
  }
  const int32_t blockSize = GetBlockSize(h);
  DeleteFileA(old);
  if (!MoveFileA(original, old)) {
    free(old);
    free(original);
    return 0;
  }
  const int32_t type = GetMemoType(h);
  if (!h->memoPath || !CreateMemoFile(h->tablePath, type, blockSize)) {
    // The old memo file goes back under its name, and the table keeps
    // reading it.
    if (h->memoPath && vesk::SameFile(h->memoPath, original)) DeleteFileA(h->memoPath);
    MoveFileA(old, original);
    free(h->memoPath);
    h->memoPath = original;
    free(old);
    return 0;
  }
  free(original);
  int32_t result = 1;
  const uint32_t count = vesk::RecordCount(h);
  for (uint32_t i = 0; i < count && result; ++i) {
    if (!ReadRecord(h, int32_t(i))) {
      result = 0;
      break;
    }
    for (int f = 0; f < h->numFields && result; ++f) {
      if (!if_memo_type(h, f)) continue;
      char* current = h->memoPath;
      h->memoPath = old;
      int32_t len = 0;
      uint8_t* data = vesk::ReadMemoBytes(h, f, &len);
      h->memoPath = current;
      if (data && len > 0) {
        if (!SetMemoBuf(h, f, data, len)) result = 0;
      } else {
        ClearField(h, f);
      }
      free(data);
    }
    if (result && !WriteRecord(h, int32_t(i))) result = 0;
  }
  free(old);
  return result;
}

}  // namespace

extern "C" {

int32_t VESKAPI AppendBlank(TableHandle* h, int32_t clear) {
  if (!vesk::IsOpen(h)) return 0;
  if (clear) ClearRecord(h);
  const uint32_t count = vesk::RecordCount(h);
  int32_t* order = nullptr;
  int32_t* filter = nullptr;
  if (h->orderRecs) {
    const int32_t n = reccount(h);
    order = static_cast<int32_t*>(malloc((size_t(n) + 1) * sizeof(int32_t)));
    if (!order) return 0;
    memcpy(order, h->orderRecs, size_t(n) * sizeof(int32_t));
    order[n] = n;
  }
  if (h->filterRecs) {
    filter = static_cast<int32_t*>(malloc((size_t(h->filterRecCount) + 1) * sizeof(int32_t)));
    if (!filter) {
      free(order);
      return 0;
    }
    memcpy(filter, h->filterRecs, size_t(h->filterRecCount) * sizeof(int32_t));
    filter[h->filterRecCount] = int32_t(count);
  }
  vesk::BackupBeforeWrite(h);
  const bool ok = vesk::SeekTo(h->tableFile, RecordOffset(h, count)) && vesk::WriteRecordBuffer(h);
  h->useFilterMap = 1;
  if (!ok) {
    free(order);
    free(filter);
    return 0;
  }
  if (order) free(h->orderRecs), h->orderRecs = order;
  if (filter) {
    free(h->filterRecs);
    h->filterRecs = filter;
    ++h->filterRecCount;
  }
  vesk::SetRecordCount(h, count + 1);
  return WriteHeader(h);
}

void VESKAPI DupRecord(TableHandle* h) {
  if (!vesk::IsOpen(h)) return;
  if (!h->savedRecord) {
    // Room for any record length, should the fields be read again.
    h->savedRecord = static_cast<uint8_t*>(malloc(kRecordBufferSize));
    if (!h->savedRecord) return;
  }
  memcpy(h->savedRecord, h->recordBuffer, vesk::RecordLength(h));
}

void VESKAPI DupToRecord(TableHandle* h) {
  if (!vesk::IsOpen(h) || !h->savedRecord) return;
  memcpy(h->recordBuffer, h->savedRecord, vesk::RecordLength(h));
}

int32_t VESKAPI DeleteRecord(TableHandle* h, int32_t r) {
  if (!ReadFlag(h, r)) return 0;
  if (h->deletedFlag == '*') return 1;
  h->deletedFlag = '*';
  return WriteByte(h, r);
}

int32_t VESKAPI RecallRecord(TableHandle* h, int32_t r) {
  if (!ReadFlag(h, r)) return 0;
  if (h->deletedFlag != '*') return 1;
  h->deletedFlag = ' ';
  return WriteByte(h, r);
}

int32_t VESKAPI InverseRecord(TableHandle* h, int32_t r) {
  if (!ReadFlag(h, r)) return 0;
  h->deletedFlag = h->deletedFlag == '*' ? ' ' : '*';
  return WriteByte(h, r);
}

int32_t VESKAPI Truncate(TableHandle* h, int32_t count) {
  if (!vesk::IsOpen(h) || h->filterRecs || h->orderRecs || h->reverseOrder || count < 0) return 0;
  vesk::BackupBeforeWrite(h);
  if (!vesk::SeekTo(h->tableFile, RecordOffset(h, count)) || !SetEndOfFile(h->tableFile)) return 0;
  vesk::SetRecordCount(h, uint32_t(count));
  return WriteHeader(h);
}

int32_t VESKAPI Zap(TableHandle* h) { return Truncate(h, 0); }

int32_t VESKAPI Delete(TableHandle* h, int32_t r) {
  if (!vesk::IsOpen(h) || h->filterRecs || h->orderRecs || h->reverseOrder) return 0;
  const uint32_t count = vesk::RecordCount(h);
  if (r < 0 || uint32_t(r) >= count) return 0;
  vesk::BackupBeforeWrite(h);
  const int64_t src = RecordOffset(h, int64_t(r) + 1);
  const int64_t size = FileLength(h->tableFile);
  if (size < 0) return 0;
  if (!MoveBytes(h->tableFile, src, RecordOffset(h, r), size - src)) return 0;
  return Truncate(h, int32_t(count - 1));
}

int32_t VESKAPI Insert(TableHandle* h, int32_t r, int32_t blank) {
  if (!vesk::IsOpen(h) || h->filterRecs || h->orderRecs) return 0;
  const uint32_t count = vesk::RecordCount(h);
  vesk::BackupBeforeWrite(h);
  int64_t p = r;
  if (h->reverseOrder) {
    p = int64_t(reccount(h)) - r - 1;
    if (p <= 0) p = 0;
  }
  if (p < 0 || p > int64_t(count)) return 0;
  const int64_t rl = vesk::RecordLength(h);
  if (!MoveBytes(h->tableFile, RecordOffset(h, p), RecordOffset(h, p) + rl, (int64_t(count) - p) * rl)) return 0;
  if (blank) ClearRecord(h);
  // Written at the physical place: mapping r through the reverse order
  // would aim before the first record.
  if (!vesk::SeekTo(h->tableFile, RecordOffset(h, p)) || !vesk::WriteRecordBuffer(h)) return 0;
  vesk::SetRecordCount(h, count + 1);
  return WriteHeader(h);
}

int32_t VESKAPI Pack(TableHandle* h, int32_t mode) {
  if (!vesk::IsOpen(h) || h->filterRecs || h->orderRecs) return 0;
  if (mode < 0 || mode > 2) return 1;
  const int32_t reverse = h->reverseOrder;
  h->useFilterMap = 0;
  h->reverseOrder = 0;
  int32_t result = 1;
  if (mode == 0 || mode == 1) {
    const uint32_t count = vesk::RecordCount(h);
    uint32_t j = 0;
    for (uint32_t i = 0; i < count && result; ++i) {
      if (!ReadRecord(h, int32_t(i))) {
        result = 0;
        break;
      }
      if (h->recordBuffer[0] == '*') continue;
      if (i != j && !WriteRecord(h, int32_t(j))) result = 0;
      ++j;
    }
    if (result && j != count) result = Truncate(h, int32_t(j));
  }
  if (result && (mode == 0 || mode == 2)) result = RebuildMemo(h);
  h->reverseOrder = reverse;
  h->useFilterMap = 1;
  return result;
}

}  // extern "C"
