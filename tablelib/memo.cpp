// Memo files: dBase III, dBase IV (and level 7), FoxPro and SMT formats.
// Every memo call opens the memo file, works and closes it again.
#include <cstdlib>

#include "internal.h"

namespace {

enum MemoFormat { kNoMemo, kDbase3, kDbase4, kFoxPro, kSmt };

const uint8_t kMemoEndMark = 0x1A;
const int64_t kMaxOffset = 0xFFFFFFFFll;  // block offsets are 32-bit

MemoFormat FormatOf(const TableHandle* h) {
  switch (h->header[kHdrVersion]) {
    case 0x03: case 0x83: return kDbase3;
    case 0x04: case 0x8B: case 0x8C: return kDbase4;
    case 0x30: case 0xF5: return kFoxPro;
    case 0xE5: return kSmt;
    default: return kNoMemo;
  }
}

// Bytes of the format's header that readers and writers use.
DWORD HeaderBytes(MemoFormat m) {
  switch (m) {
    case kDbase3: return 4;
    case kDbase4: return 22;
    case kFoxPro: return 8;
    case kSmt: return 14;
    default: return 0;
  }
}

DWORD ReadUpTo(HANDLE f, void* buf, DWORD n) {
  DWORD total = 0;
  while (total < n) {
    DWORD got = 0;
    if (!ReadFile(f, static_cast<uint8_t*>(buf) + total, n - total, &got, nullptr) || got == 0) break;
    total += got;
  }
  return total;
}

bool WriteAll(HANDLE f, const void* buf, DWORD n) { return vesk::WriteBytes(f, buf, n); }

// The file's size; -1 when it cannot be taken.
int64_t SizeOf(HANDLE f) {
  LARGE_INTEGER s;
  return GetFileSizeEx(f, &s) ? s.QuadPart : -1;
}

// Bytes the file holds from offset on; 0 past its end.
uint64_t BytesFrom(HANDLE f, int64_t offset) {
  const int64_t size = SizeOf(f);
  return size > offset ? uint64_t(size - offset) : 0;
}

uint32_t LE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint32_t BE32(const uint8_t* p) { return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24; }
void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void PutBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// Reads the header of the format at the current position; its block size,
// or 256 when the header is short.
int32_t HeaderBlockSize(TableHandle* h, MemoFormat m) {
  uint8_t hdr[22] = {0};
  const DWORD want = HeaderBytes(m);
  if (!h || !h->memoFile || ReadUpTo(h->memoFile, hdr, want) < want) return 256;
  switch (m) {
    case kDbase4: return hdr[20] | hdr[21] << 8;
    case kFoxPro: return hdr[6] << 8 | hdr[7];
    case kSmt: return hdr[4] | hdr[5] << 8;
    default: return 512;
  }
}

// Reads the whole header from the file start; false when it is short.
bool ReadMemoHeader(HANDLE file, MemoFormat m, uint8_t* hdr, uint32_t* next, uint32_t* blockSize) {
  const DWORD want = HeaderBytes(m);
  if (!vesk::SeekTo(file, 0) || ReadUpTo(file, hdr, want) < want) return false;
  switch (m) {
    case kDbase3: *next = LE32(hdr), *blockSize = 512; break;
    case kDbase4: *next = LE32(hdr), *blockSize = uint32_t(hdr[20] | hdr[21] << 8); break;
    case kFoxPro: *next = BE32(hdr), *blockSize = uint32_t(hdr[6] << 8 | hdr[7]); break;
    case kSmt: *next = LE32(hdr), *blockSize = uint32_t(hdr[4] | hdr[5] << 8); break;
    default: return false;
  }
  return true;
}

bool SeekBlock(TableHandle* h, uint32_t blockSize, uint32_t block) {
  const int64_t offset = int64_t(block) * blockSize;
  return blockSize != 0 && offset <= kMaxOffset && vesk::SeekTo(h->memoFile, offset);
}

// Allocates n + 1 bytes and reads n bytes from the current position; NULL
// when n reaches past the end of the file or the allocation fails.
uint8_t* ReadData(TableHandle* h, int64_t position, uint64_t n, int32_t* got) {
  const int64_t available = SizeOf(h->memoFile) - position;
  if (available < 0 || n > uint64_t(available) || n > 0x7FFFFFF0u) return nullptr;
  uint8_t* buf = static_cast<uint8_t*>(malloc(size_t(n) + 1));
  if (!buf) return nullptr;
  const DWORD read = ReadUpTo(h->memoFile, buf, DWORD(n));
  buf[read] = 0;
  if (got) *got = int32_t(read);
  return buf;
}

// dBase III: the text up to its end mark, at most 65535 bytes.
uint8_t* ReadDbase3(TableHandle* h, uint32_t block, int32_t* len) {
  if (!h || !h->memoFile || !SeekBlock(h, 512, block)) return nullptr;
  const uint64_t held = BytesFrom(h->memoFile, int64_t(block) * 512);
  const DWORD want = held < 65535 ? DWORD(held) : 65535;
  uint8_t* buf = static_cast<uint8_t*>(malloc(size_t(want) + 1));
  if (!buf) return nullptr;
  const DWORD got = ReadUpTo(h->memoFile, buf, want);
  DWORD end = got;
  if (const void* mark = memchr(buf, kMemoEndMark, got)) end = DWORD(static_cast<uint8_t*>(const_cast<void*>(mark)) - buf);
  buf[end] = 0;
  if (len) *len = int32_t(end);
  return buf;
}

uint8_t* ReadDbase4(TableHandle* h, uint32_t block, int32_t* len) {
  uint8_t hdr[22];
  if (!h || !h->memoFile || ReadUpTo(h->memoFile, hdr, 22) < 22) return nullptr;
  const uint32_t blockSize = uint32_t(hdr[20] | hdr[21] << 8);
  uint8_t bh[8];
  if (!SeekBlock(h, blockSize, block) || ReadUpTo(h->memoFile, bh, 8) < 8) return nullptr;
  if (bh[0] != 0xFF || bh[1] != 0xFF || bh[2] != 0x08 || bh[3] != 0x00) return nullptr;
  const uint32_t total = LE32(bh + 4);
  if (total < 8) return nullptr;
  return ReadData(h, int64_t(block) * blockSize + 8, uint64_t(total) - 8, len);
}

uint8_t* ReadFoxPro(TableHandle* h, uint32_t block, int32_t* len) {
  uint8_t hdr[8];
  if (!h || !h->memoFile || ReadUpTo(h->memoFile, hdr, 8) < 8) return nullptr;
  const uint32_t blockSize = uint32_t(hdr[6] << 8 | hdr[7]);
  uint8_t bh[8];
  if (!SeekBlock(h, blockSize, block) || ReadUpTo(h->memoFile, bh, 8) < 8) return nullptr;
  if (bh[0] || bh[1] || bh[2]) return nullptr;
  return ReadData(h, int64_t(block) * blockSize + 8, BE32(bh + 4), len);
}

uint8_t* ReadSmt(TableHandle* h, uint32_t block, uint32_t length) {
  uint8_t hdr[14];
  if (!h || !h->memoFile || ReadUpTo(h->memoFile, hdr, 14) < 14) return nullptr;
  const uint32_t blockSize = uint32_t(hdr[4] | hdr[5] << 8);
  if (!SeekBlock(h, blockSize, block)) return nullptr;
  return ReadData(h, int64_t(block) * blockSize, length, nullptr);
}

// Appends len bytes in the format m at the next free block; the block, or
// 0 when the header is short or a transfer fails (header unchanged).
uint32_t WriteMemo(TableHandle* h, MemoFormat m, const void* data, uint32_t len) {
  if (!h || !h->memoFile || m == kNoMemo || (len && !data)) return 0;
  uint8_t hdr[22];
  uint32_t next = 0, blockSize = 0;
  if (!ReadMemoHeader(h->memoFile, m, hdr, &next, &blockSize)) return 0;
  const int64_t size = SizeOf(h->memoFile);
  if (blockSize == 0 || size < 0) return 0;
  // A sound header names the block at the end of the data or at most one
  // block past it. Any other next free block is damaged: the memo goes to
  // the end of the file rounded up to a whole block instead, so it lands
  // neither in the header nor over existing bytes nor far past the end.
  int64_t start = int64_t(next) * blockSize;
  if (start < size || start - size > int64_t(blockSize)) {
    const uint64_t atEnd = (uint64_t(size) + blockSize - 1) / blockSize;
    if (atEnd > 0xFFFFFFFFull) return 0;
    next = uint32_t(atEnd);
    start = int64_t(next) * blockSize;
  }
  if (next == 0 || start < int64_t(HeaderBytes(m))) return 0;
  uint64_t stored = len;
  if (m == kDbase3) stored += 1;
  if (m == kDbase4 || m == kFoxPro) stored += 8;
  const uint64_t newNext = next + (stored + blockSize - 1) / blockSize;
  if (start > kMaxOffset || newNext > 0xFFFFFFFFull || (m == kDbase4 && stored > 0xFFFFFFFFull)) return 0;
  if (!vesk::SeekTo(h->memoFile, start)) return 0;
  uint8_t bh[8];
  if (m == kDbase4) {
    bh[0] = 0xFF, bh[1] = 0xFF, bh[2] = 0x08, bh[3] = 0x00;
    PutLE32(bh + 4, uint32_t(stored));
    if (!WriteAll(h->memoFile, bh, 8)) return 0;
  } else if (m == kFoxPro) {
    PutBE32(bh, 1);
    PutBE32(bh + 4, len);
    if (!WriteAll(h->memoFile, bh, 8)) return 0;
  }
  if (len && !WriteAll(h->memoFile, data, len)) return 0;
  if (m == kDbase3 && !WriteAll(h->memoFile, &kMemoEndMark, 1)) return 0;
  uint8_t nb[4];
  if (m == kFoxPro) PutBE32(nb, uint32_t(newNext));
  else PutLE32(nb, uint32_t(newNext));
  if (!vesk::SeekTo(h->memoFile, 0) || !WriteAll(h->memoFile, nb, 4)) return 0;
  return next;
}

// Opens the memo file into memoFile; refuses a memo path that names the
// table itself.
bool OpenMemo(TableHandle* h) {
  if (!h->memoPath || (h->tablePath && vesk::SameFile(h->memoPath, h->tablePath))) return false;
  h->memoFile = Open_File(h->memoPath);
  return h->memoFile != nullptr;
}

void CloseMemo(TableHandle* h) {
  if (h->memoFile) CloseHandle(h->memoFile);
  h->memoFile = nullptr;
}

// Block reference of a non-SMT memo field; false when it names no block.
bool BlockOf(TableHandle* h, int32_t f, uint32_t* block) {
  if (vesk::FieldLength(h->fields[f]) == 4) {
    *block = uint32_t(GetInt(h, f));
  } else {
    const double v = GetNumeric(h, f);
    if (!(v >= 1.0 && v < 4294967296.0)) return false;
    *block = uint32_t(v);
  }
  return *block != 0;
}

uint8_t* ReadFieldMemo(TableHandle* h, int32_t f, bool bytes, int32_t* len) {
  if (!vesk::IsField(h, f)) return nullptr;
  const MemoFormat m = FormatOf(h);
  if (m == kNoMemo) return nullptr;
  uint32_t block = 0, smtLength = 0;
  if (m == kSmt) {
    if (!bytes) return nullptr;
    uint8_t ref[10];
    vesk::FieldBytes(h, f, ref, 10);
    smtLength = LE32(ref + 2);
    block = LE32(ref + 6);
  } else if (!BlockOf(h, f, &block)) {
    return nullptr;
  }
  if (!OpenMemo(h)) return nullptr;
  int32_t n = 0;
  uint8_t* result = nullptr;
  switch (m) {
    case kDbase3: result = ReadDbase3(h, block, &n); break;
    case kDbase4: result = ReadDbase4(h, block, &n); break;
    case kFoxPro: result = ReadFoxPro(h, block, &n); break;
    case kSmt:
      result = ReadSmt(h, block, smtLength);
      n = int32_t(smtLength);
      break;
    default: break;
  }
  CloseMemo(h);
  FreeMemo(h);
  if (result && len) *len = n;
  return result;
}

// The field can hold a reference of format m.
bool RefFits(const TableHandle* h, MemoFormat m, int32_t f) {
  const FieldEntry& e = h->fields[f];
  return m != kSmt || (vesk::FieldLength(e) >= 10 && e.offset + 10 <= kRecordBufferSize);
}

// Stores the reference to block (of len bytes, for SMT) in field f of the
// record buffer; false when the field cannot hold it (a number too wide for
// the field), which leaves the field unchanged.
bool StoreRef(TableHandle* h, MemoFormat m, int32_t f, uint32_t block, uint32_t len) {
  const FieldEntry& e = h->fields[f];
  if (m == kSmt) {
    if (!RefFits(h, m, f)) return false;
    uint8_t ref[10] = {0};
    PutLE32(ref + 2, len);
    PutLE32(ref + 6, block);
    memcpy(h->recordBuffer + e.offset, ref, 10);
    return true;
  }
  if (vesk::FieldLength(e) == 4) {
    SetInt(h, f, int32_t(block));
  } else {
    SetNumeric(h, f, double(block));
  }
  uint32_t stored = 0;
  return BlockOf(h, f, &stored) && stored == block;
}

int32_t WriteFieldMemo(TableHandle* h, int32_t f, const void* data, uint32_t len) {
  if (!vesk::IsField(h, f) || len == 0 || !data) return 0;
  const MemoFormat m = FormatOf(h);
  if (m == kNoMemo || !RefFits(h, m, f)) return 0;
  if (!OpenMemo(h)) return 0;
  const uint32_t block = WriteMemo(h, m, data, len);
  CloseMemo(h);
  if (block == 0) return 0;
  return StoreRef(h, m, f, block, len) ? 1 : 0;
}

// Header area of a new memo file: hdr (header length bytes, zeroed by the
// caller) filled in by memo type; the block size is the one to use.
void FillMemoHeader(uint8_t* hdr, uint32_t headerLength, int32_t memoType, int32_t blockSize) {
  const uint32_t next = headerLength / uint32_t(blockSize);
  switch (memoType) {
    case 0: PutLE32(hdr, 1); break;
    case 1: case 3:
      PutBE32(hdr, next);
      hdr[6] = uint8_t(blockSize >> 8), hdr[7] = uint8_t(blockSize);
      break;
    case 2: case 7:
      PutLE32(hdr, next);
      hdr[18] = 0x02, hdr[19] = 0x01;
      hdr[20] = uint8_t(blockSize), hdr[21] = uint8_t(blockSize >> 8);
      break;
    case 4:
      PutLE32(hdr, next);
      hdr[4] = uint8_t(blockSize), hdr[5] = uint8_t(blockSize >> 8);
      memcpy(hdr + 6, "SIxMemo", 8);
      break;
    default: break;
  }
}

// Creates the memo file at path with its header area; the open file, or
// NULL (and no file left) when it cannot be made whole.
HANDLE CreateMemoAt(const char* path, int32_t memoType, int32_t blockSize) {
  const uint32_t headerLength = uint32_t(blockSize > 512 ? blockSize : 512);
  uint8_t* hdr = static_cast<uint8_t*>(calloc(headerLength, 1));
  if (!hdr) return nullptr;
  FillMemoHeader(hdr, headerLength, memoType, blockSize);
  HANDLE file = vesk::CreateFileToWrite(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (file && !WriteAll(file, hdr, headerLength)) {
    CloseHandle(file);
    vesk::RemoveFile(path);
    file = nullptr;
  }
  free(hdr);
  return file;
}

}  // namespace

namespace vesk {

bool SameFile(const char* a, const char* b) {
  char fa[MAX_PATH * 2], fb[MAX_PATH * 2];
  const DWORD na = GetFullPathNameA(a, sizeof fa, fa, nullptr);
  const DWORD nb = GetFullPathNameA(b, sizeof fb, fb, nullptr);
  if (na == 0 || na >= sizeof fa || nb == 0 || nb >= sizeof fb) return _stricmp(a, b) == 0;
  return _stricmp(fa, fb) == 0;
}

uint8_t* ReadMemoBytes(TableHandle* h, int32_t f, int32_t* len) { return ReadFieldMemo(h, f, true, len); }

bool BeginMemoCopy(TableHandle* h, const char* path, MemoCopy* c) {
  *c = MemoCopy();
  const MemoFormat m = FormatOf(h);
  if (m == kNoMemo || !h->memoPath || (h->tablePath && SameFile(h->memoPath, h->tablePath))) return false;
  c->format = m;
  c->source = Open_File(h->memoPath);
  if (!c->source) return false;
  c->sourceSize = SizeOf(c->source);
  uint8_t hdr[22] = {0};
  uint32_t next = 0, blockSize = 0;
  const bool whole = ReadMemoHeader(c->source, m, hdr, &next, &blockSize);
  // A short header names no block that could be read; the new file takes
  // the block size GetBlockSize gives for it.
  c->sourceBlockSize = whole ? blockSize : 0;
  c->blockSize = m == kDbase3 ? 512 : whole ? blockSize : 256;
  if (c->blockSize == 0) c->blockSize = 512;
  c->target = CreateMemoAt(path, MemoTypeOf(h), int32_t(c->blockSize));
  if (!c->target) {
    CloseHandle(c->source);
    c->source = nullptr;
    return false;
  }
  c->next = (c->blockSize > 512 ? c->blockSize : 512) / c->blockSize;
  return true;
}

}  // namespace vesk

namespace {

// Reads the memo at block of the source whole: its data at buf + 8, with
// room for a block header before it and an end mark after it. NULL when it
// cannot be read whole (a damaged block header, data past the end of the
// file). For SMT, length is the length from the field.
uint8_t* ReadWholeMemo(vesk::MemoCopy* c, MemoFormat m, uint32_t block, uint32_t length, uint64_t* n,
                       uint32_t* type) {
  const int64_t start = int64_t(block) * c->sourceBlockSize;
  if (c->sourceBlockSize == 0 || start > kMaxOffset || start >= c->sourceSize) return nullptr;
  *type = 1;
  if (m == kDbase3) {
    // Up to the end mark, or to the end of the file without one; the
    // buffer never grows past what the file holds from the block on.
    const uint64_t held = uint64_t(c->sourceSize - start);
    const DWORD chunk = 65536;
    size_t cap = size_t(held < chunk ? held : chunk) + 9, used = 0;
    uint8_t* buf = static_cast<uint8_t*>(malloc(cap));
    if (!buf || !vesk::SeekTo(c->source, start)) return free(buf), nullptr;
    for (;;) {
      const DWORD want = held - used < chunk ? DWORD(held - used) : chunk;
      if (used + want + 9 > cap) {
        const uint64_t grown = uint64_t(cap) * 2 < held + 9 ? uint64_t(cap) * 2 : held + 9;
        if (grown > 0x7FFFFFF0u) return free(buf), nullptr;
        uint8_t* more = static_cast<uint8_t*>(realloc(buf, size_t(grown)));
        if (!more) return free(buf), nullptr;
        buf = more, cap = size_t(grown);
      }
      const DWORD got = ReadUpTo(c->source, buf + 8 + used, want);
      if (const void* mark = memchr(buf + 8 + used, kMemoEndMark, got)) {
        used = size_t(static_cast<const uint8_t*>(mark) - (buf + 8));
        break;
      }
      used += got;
      if (got < chunk) break;
    }
    *n = used;
    return buf;
  }
  uint64_t dataStart = uint64_t(start) + 8;
  if (m == kSmt) {
    dataStart = uint64_t(start);
    *n = length;
  } else {
    uint8_t bh[8];
    if (!vesk::SeekTo(c->source, start) || ReadUpTo(c->source, bh, 8) < 8) return nullptr;
    if (m == kDbase4) {
      if (bh[0] != 0xFF || bh[1] != 0xFF || bh[2] != 0x08 || bh[3] != 0x00 || LE32(bh + 4) < 8) return nullptr;
      *n = LE32(bh + 4) - 8;
    } else {
      if (bh[0] || bh[1] || bh[2]) return nullptr;
      *type = bh[3];
      *n = BE32(bh + 4);
    }
  }
  if (dataStart + *n > uint64_t(c->sourceSize) || *n > 0x7FFFFFF0u) return nullptr;
  uint8_t* buf = static_cast<uint8_t*>(malloc(size_t(*n) + 9));
  if (!buf) return nullptr;
  if (!vesk::SeekTo(c->source, int64_t(dataStart)) || ReadUpTo(c->source, buf + 8, DWORD(*n)) != DWORD(*n)) {
    free(buf);
    return nullptr;
  }
  return buf;
}

}  // namespace

namespace vesk {

bool CopyFieldMemo(TableHandle* h, MemoCopy* c, int32_t f) {
  const MemoFormat m = MemoFormat(c->format);
  if (!IsField(h, f) || !RefFits(h, m, f)) return false;
  uint32_t block = 0, length = 0;
  if (m == kSmt) {
    uint8_t ref[10];
    FieldBytes(h, f, ref, 10);
    length = LE32(ref + 2);
    block = length ? LE32(ref + 6) : 0;
  } else if (!BlockOf(h, f, &block)) {
    block = 0;
  }
  if (block == 0) {
    ClearField(h, f);
    return true;
  }
  // A memo that cannot be read whole fails the copy: its bytes are never
  // dropped.
  uint64_t n = 0;
  uint32_t type = 1;
  uint8_t* buf = ReadWholeMemo(c, m, block, length, &n, &type);
  if (!buf) return false;
  if (n == 0) {
    free(buf);
    ClearField(h, f);
    return true;
  }
  const uint8_t* out = buf + 8;
  uint64_t stored = n;
  if (m == kDbase3) {
    buf[8 + n] = kMemoEndMark;
    stored = n + 1;
  } else if (m == kDbase4) {
    buf[0] = 0xFF, buf[1] = 0xFF, buf[2] = 0x08, buf[3] = 0x00;
    PutLE32(buf + 4, uint32_t(n + 8));
    out = buf, stored = n + 8;
  } else if (m == kFoxPro) {
    PutBE32(buf, type);
    PutBE32(buf + 4, uint32_t(n));
    out = buf, stored = n + 8;
  }
  const int64_t at = int64_t(c->next) * c->blockSize;
  const uint64_t next = c->next + (stored + c->blockSize - 1) / c->blockSize;
  const bool ok = at <= kMaxOffset && next <= 0xFFFFFFFFull && stored <= 0xFFFFFFFFull && SeekTo(c->target, at) &&
                  WriteAll(c->target, out, DWORD(stored)) && StoreRef(h, m, f, c->next, uint32_t(n));
  free(buf);
  if (ok) c->next = uint32_t(next);
  return ok;
}

bool EndMemoCopy(MemoCopy* c) {
  uint8_t nb[4];
  if (c->format == kFoxPro) PutBE32(nb, c->next);
  else PutLE32(nb, c->next);
  const bool ok = c->target && SeekTo(c->target, 0) && WriteAll(c->target, nb, 4);
  CloseMemoCopy(c);
  return ok;
}

void CloseMemoCopy(MemoCopy* c) {
  if (c->source) CloseHandle(c->source);
  if (c->target) CloseHandle(c->target);
  c->source = c->target = nullptr;
}

}  // namespace vesk

extern "C" {

int32_t VESKAPI SeekMemo(TableHandle* h, int32_t blockSize, int32_t block) {
  if (!h || !h->memoFile) return 0;
  const int64_t offset = int64_t(uint32_t(blockSize)) * uint32_t(block);
  return offset <= kMaxOffset && vesk::SeekTo(h->memoFile, offset) ? 1 : 0;
}

int32_t VESKAPI SeekMemoZero(TableHandle* h) { return h && h->memoFile && vesk::SeekTo(h->memoFile, 0) ? 1 : 0; }

int32_t VESKAPI dBase4_BlockSize(TableHandle* h) { return HeaderBlockSize(h, kDbase4); }
int32_t VESKAPI FoxPro_BlockSize(TableHandle* h) { return HeaderBlockSize(h, kFoxPro); }

char* VESKAPI Get_dBase3(TableHandle* h, int32_t block) {
  return reinterpret_cast<char*>(ReadDbase3(h, uint32_t(block), nullptr));
}
char* VESKAPI Get_dBase4(TableHandle* h, int32_t block) {
  return reinterpret_cast<char*>(ReadDbase4(h, uint32_t(block), nullptr));
}
char* VESKAPI Get_FoxPro(TableHandle* h, int32_t block) {
  return reinterpret_cast<char*>(ReadFoxPro(h, uint32_t(block), nullptr));
}

int32_t VESKAPI Set_dBase3(TableHandle* h, const char* text) {
  return text ? int32_t(WriteMemo(h, kDbase3, text, uint32_t(strlen(text)))) : 0;
}
int32_t VESKAPI Set_dBase4(TableHandle* h, const char* text) {
  return text ? int32_t(WriteMemo(h, kDbase4, text, uint32_t(strlen(text)))) : 0;
}
int32_t VESKAPI Set_FoxPro(TableHandle* h, const char* text) {
  return text ? int32_t(WriteMemo(h, kFoxPro, text, uint32_t(strlen(text)))) : 0;
}
int32_t VESKAPI Set_dBase3Buf(TableHandle* h, const void* bytes, int32_t len) {
  return len >= 0 ? int32_t(WriteMemo(h, kDbase3, bytes, uint32_t(len))) : 0;
}
int32_t VESKAPI Set_dBase4Buf(TableHandle* h, const void* bytes, int32_t len) {
  return len >= 0 ? int32_t(WriteMemo(h, kDbase4, bytes, uint32_t(len))) : 0;
}
int32_t VESKAPI Set_FoxProBuf(TableHandle* h, const void* bytes, int32_t len) {
  return len >= 0 ? int32_t(WriteMemo(h, kFoxPro, bytes, uint32_t(len))) : 0;
}

int32_t VESKAPI GetBlockSize(TableHandle* h) {
  if (!h) return 0;
  const MemoFormat m = FormatOf(h);
  if (m == kDbase3) return 512;
  if (m == kNoMemo || !OpenMemo(h)) return 0;
  const int32_t size = HeaderBlockSize(h, m);
  CloseMemo(h);
  return size;
}

char* VESKAPI GetMemo(TableHandle* h, int32_t f) {
  return reinterpret_cast<char*>(ReadFieldMemo(h, f, false, nullptr));
}

void* VESKAPI GetMemoBuf(TableHandle* h, int32_t f, int32_t* len) {
  int32_t n = 0;
  uint8_t* data = ReadFieldMemo(h, f, true, &n);
  if (data && len) *len = n;
  return data;
}

int32_t VESKAPI SetMemo(TableHandle* h, int32_t f, const char* text) {
  if (!text || !text[0]) return 0;
  return WriteFieldMemo(h, f, text, uint32_t(strlen(text)));
}

int32_t VESKAPI SetMemoBuf(TableHandle* h, int32_t f, const void* bytes, int32_t len) {
  if (len <= 0) return 0;
  return WriteFieldMemo(h, f, bytes, uint32_t(len));
}

void VESKAPI FreeMemo(TableHandle* h) {
  if (!h) return;
  free(h->memoBuffer);
  h->memoBuffer = nullptr;
}

int32_t VESKAPI CreateMemoFile(const char* tablePath, int32_t memoType, int32_t blockSize) {
  if (!tablePath) return 0;
  if (blockSize == 0) blockSize = 512;
  if (blockSize < 0 || blockSize > 65535) return 0;
  char* path = vesk::MakeMemoPath(tablePath, memoType);
  if (!path) return 0;
  HANDLE file = vesk::SameFile(path, tablePath) ? nullptr : CreateMemoAt(path, memoType, blockSize);
  if (file) CloseHandle(file);
  free(path);
  return file ? 1 : 0;
}

}  // extern "C"
