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

bool WriteAll(HANDLE f, const void* buf, DWORD n) {
  DWORD put = 0;
  return WriteFile(f, buf, n, &put, nullptr) && put == n;
}

int64_t SizeOf(HANDLE f) {
  LARGE_INTEGER s;
  return GetFileSizeEx(f, &s) ? s.QuadPart : 0;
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
bool ReadMemoHeader(TableHandle* h, MemoFormat m, uint8_t* hdr, uint32_t* next, uint32_t* blockSize) {
  const DWORD want = HeaderBytes(m);
  if (!vesk::SeekTo(h->memoFile, 0) || ReadUpTo(h->memoFile, hdr, want) < want) return false;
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
  uint8_t* buf = static_cast<uint8_t*>(malloc(65536));
  if (!buf) return nullptr;
  const DWORD got = ReadUpTo(h->memoFile, buf, 65535);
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
// 0 when the header is damaged or a transfer fails (header unchanged).
uint32_t WriteMemo(TableHandle* h, MemoFormat m, const void* data, uint32_t len) {
  if (!h || !h->memoFile || m == kNoMemo || (len && !data)) return 0;
  uint8_t hdr[22];
  uint32_t next = 0, blockSize = 0;
  if (!ReadMemoHeader(h, m, hdr, &next, &blockSize)) return 0;
  const int64_t start = int64_t(next) * blockSize;
  if (blockSize == 0 || next == 0 || start < int64_t(HeaderBytes(m))) return 0;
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

int32_t WriteFieldMemo(TableHandle* h, int32_t f, const void* data, uint32_t len) {
  if (!vesk::IsField(h, f) || len == 0 || !data) return 0;
  const MemoFormat m = FormatOf(h);
  const FieldEntry& e = h->fields[f];
  if (m == kNoMemo) return 0;
  if (m == kSmt && (vesk::FieldLength(e) < 10 || e.offset + 10 > kRecordBufferSize)) return 0;
  if (!OpenMemo(h)) return 0;
  const uint32_t block = WriteMemo(h, m, data, len);
  CloseMemo(h);
  if (block == 0) return 0;
  if (m == kSmt) {
    uint8_t ref[10] = {0};
    PutLE32(ref + 2, len);
    PutLE32(ref + 6, block);
    memcpy(h->recordBuffer + e.offset, ref, 10);
  } else if (vesk::FieldLength(e) == 4) {
    SetInt(h, f, int32_t(block));
  } else {
    SetNumeric(h, f, double(block));
  }
  return 1;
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
  if (vesk::SameFile(path, tablePath)) {
    free(path);
    return 0;
  }
  const uint32_t headerLength = uint32_t(blockSize > 512 ? blockSize : 512);
  const uint32_t next = headerLength / uint32_t(blockSize);
  uint8_t* hdr = static_cast<uint8_t*>(calloc(headerLength, 1));
  if (!hdr) {
    free(path);
    return 0;
  }
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  int32_t result = 0;
  if (file != INVALID_HANDLE_VALUE) {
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
    result = WriteAll(file, hdr, headerLength) ? 1 : 0;
    CloseHandle(file);
  }
  free(hdr);
  free(path);
  return result;
}

}  // extern "C"
