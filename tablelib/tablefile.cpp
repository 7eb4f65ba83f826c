// Table file format: header, field descriptors, memo type and side-file paths.
#include <cstdlib>

#include "internal.h"

namespace {

const uint8_t kVersionBytes[] = {0x02, 0x03, 0x04, 0x30, 0x31, 0x43, 0x63, 0x83,
                                 0x8B, 0x8C, 0xCB, 0xF5, 0xFB, 0xE5};

bool AcceptedVersion(uint8_t v) {
  if (v == 0) return true;
  for (uint8_t a : kVersionBytes)
    if (a == v) return true;
  return false;
}

// ReadFile may return fewer bytes than asked, so the loop keeps reading until n bytes arrive or a
// read returns 0 at end of file. Reaching end of file early still returns true with a smaller
// *got, so callers must compare *got with n. For example, asking 128 bytes of a 100-byte file
// gives got=100 and true.
bool ReadAll(HANDLE f, void* buf, DWORD n, DWORD* got) {
  *got = 0;
  DWORD total = 0;
  while (total < n) {
    DWORD r = 0;
    // A failed read after some bytes have arrived still reports those bytes and returns true. Only
    // a failure before the first byte returns false.
    if (!ReadFile(f, static_cast<uint8_t*>(buf) + total, n - total, &r, nullptr)) return total > 0 ? (*got = total, true) : false;
    if (r == 0) break;
    total += r;
  }
  *got = total;
  return true;
}

// A size that cannot be read comes back as 0. CountFromSize then sees a file shorter than its
// header and yields 0 records.
uint64_t FileSize(HANDLE f) {
  LARGE_INTEGER s;
  if (!GetFileSizeEx(f, &s)) return 0;
  return uint64_t(s.QuadPart);
}

// Record count that the file size gives; 0 for a file shorter than its header.
uint32_t CountFromSize(const TableHandle* h) {
  uint32_t size = uint32_t(FileSize(h->tableFile));
  uint32_t hl = vesk::HeaderLength(h), rl = vesk::RecordLength(h);
  // The rl check keeps the division from dividing by zero. Integer division drops a trailing
  // partial record and the one-byte end mark. For example, with header length 97, record length 20
  // and file size 158, (158-97)/20 = 3.
  if (rl == 0 || size < hl) return 0;
  return (size - hl) / rl;
}

// Each part points into the caller's string and is not zero-terminated, so only its length bounds
// it. The parts stay valid only while that string lives.
struct PathParts {
  const char* drive;
  size_t driveLen;
  const char* dir;
  size_t dirLen;
  const char* name;
  size_t nameLen;
  const char* ext;  // with its dot
  size_t extLen;
};

// A drive is taken only when the second character is ':'. Otherwise drive points at the start with
// length 0. The directory runs through the last '\' or '/'. The extension starts at the last dot
// of the file part. For example, "C:\d\a.b.dbf" gives "C:", "\d\", "a.b" and ".dbf". A name
// without a dot gets an empty extension at its end.
PathParts Split(const char* path) {
  PathParts p{};
  const char* s = path;
  // Testing s[0] first keeps s[1] from being read past the terminator of an empty path.
  if (s[0] && s[1] == ':') {
    p.drive = s;
    p.driveLen = 2;
    s += 2;
  } else {
    p.drive = s;
  }
  const char* lastSep = nullptr;
  for (const char* c = s; *c; ++c)
    if (*c == '\\' || *c == '/') lastSep = c;
  p.dir = s;
  p.dirLen = lastSep ? size_t(lastSep + 1 - s) : 0;
  const char* file = s + p.dirLen;
  const char* dot = strrchr(file, '.');
  p.name = file;
  p.nameLen = dot ? size_t(dot - file) : strlen(file);
  p.ext = dot ? dot : file + p.nameLen;
  p.extLen = strlen(p.ext);
  return p;
}

}  // namespace

namespace vesk {

// A 68-byte header gives 7 whatever its version byte says. Otherwise the version byte picks the
// type, and any byte not listed gives 0. MakeMemoPath turns these numbers into side-file
// extensions.
int MemoTypeOf(const TableHandle* h) {
  if (h->headerSize == 68) return 7;
  switch (h->header[kHdrVersion]) {
    case 0x04: case 0x8B: return 2;
    case 0x30: return 3;
    case 0xF5: return 1;
    case 0x8C: case 0xFC: return 7;
    case 0xE5: return 4;
    default: return 0;
  }
}

// The year is stored in one byte as years since 1900, reduced by 100 until it fits. 2024 stores
// 124; a year giving 260 would store 160. GetSystemTime supplies UTC, not local time.
void StampDate(uint8_t* header) {
  SYSTEMTIME t;
  GetSystemTime(&t);
  int year = int(t.wYear) - 1900;
  while (year > 255) year -= 100;
  header[kHdrYear] = uint8_t(year);
  header[kHdrMonth] = uint8_t(t.wMonth);
  header[kHdrDay] = uint8_t(t.wDay);
}

// The end mark goes right after the last record. With header length 97, 3 records and record
// length 20, it is written at offset 157. The resulting 158-byte file gives CountFromSize back 3.
bool WriteEndMark(TableHandle* h) {
  const int64_t end = int64_t(HeaderLength(h)) + int64_t(RecordCount(h)) * RecordLength(h);
  const uint8_t eof = 0x1A;
  return SeekTo(h->tableFile, end) && WriteBytes(h->tableFile, &eof, 1);
}

// dst is emptied before any other check, so every false return after that leaves an empty string.
// A given name replaces the file name and extension, and extension is ignored. Otherwise the old
// extension is dropped and extension, or nothing, is appended. For example, "C:\d\t.dbf" with
// ".bak" gives "C:\d\t.bak".
bool BuildPath(char* dst, size_t cap, const char* path, const char* extension, const char* name) {
  if (!dst || cap == 0) return false;
  dst[0] = 0;
  if (!path) return false;
  PathParts p = Split(path);
  // Parts longer than these limits are refused before any length is added.
  if (p.driveLen > 15 || p.dirLen > 255 || p.nameLen > 255 || p.extLen > 255) return false;
  const char* tailA = name ? name : p.name;
  size_t tailALen = name ? strlen(name) : p.nameLen;
  const char* tailB = name ? "" : (extension ? extension : "");
  size_t tailBLen = strlen(tailB);
  size_t total = p.driveLen + p.dirLen + tailALen + tailBLen;
  // The +1 reserves room for the terminator, so a result exactly cap characters long is refused.
  if (total + 1 > cap) return false;
  char* o = dst;
  memcpy(o, p.drive, p.driveLen), o += p.driveLen;
  memcpy(o, p.dir, p.dirLen), o += p.dirLen;
  memcpy(o, tailA, tailALen), o += tailALen;
  memcpy(o, tailB, tailBLen), o += tailBLen;
  *o = 0;
  return true;
}

// The returned string is malloc'd and the caller must free it; GetMemoType keeps it in memoPath.
// Null is returned for a null path or a failed allocation.
char* MakeMemoPath(const char* tablePath, int memoType) {
  if (!tablePath) return nullptr;
  PathParts p = Split(tablePath);
  const char* ext;
  switch (memoType) {
    case 0: case 2: case 7: ext = ".dbt"; break;
    // Types 1 and 3 use ".dct" only when the table's extension is exactly three letters matching
    // "dbc" in any case, and ".fpt" otherwise.
    case 1: case 3: ext = (p.extLen == 4 && _stricmp(p.ext + 1, "dbc") == 0) ? ".dct" : ".fpt"; break;
    case 4: ext = ".smt"; break;
    default: ext = ".dbv"; break;
  }
  size_t len = p.driveLen + p.dirLen + p.nameLen + strlen(ext);
  char* out = static_cast<char*>(malloc(len + 1));
  if (!out) return nullptr;
  char* o = out;
  memcpy(o, p.drive, p.driveLen), o += p.driveLen;
  memcpy(o, p.dir, p.dirLen), o += p.dirLen;
  memcpy(o, p.name, p.nameLen), o += p.nameLen;
  strcpy(o, ext);
  return out;
}

}  // namespace vesk

extern "C" {

// The destination is returned even when BuildPath fails, so callers must test for an empty string
// rather than for null.
char* VESKAPI MakeExt(char* destination, const char* path, const char* extension, const char* name) {
  // The destination is taken to hold MAX_PATH characters; a result that does
  // not fit leaves it empty.
  if (destination) vesk::BuildPath(destination, MAX_PATH, path, extension, name);
  return destination;
}

// This must run before ReadFields. It sets headerSize and descriptorSize, and it leaves the file
// position just after the header, where ReadFields starts reading. An unaccepted version byte only
// sets a status bit and does not fail the call.
int32_t VESKAPI ReadHeader(TableHandle* h) {
  if (!h || !h->tableFile) return 0;
  if (h->level7 == 1) {
    h->headerSize = 68;
    h->descriptorSize = 48;
  } else {
    h->headerSize = 32;
    h->descriptorSize = 32;
    uint8_t probe[128];
    DWORD got = 0;
    // got >= 65 ensures probe[64] was really read. A zero there switches the handle to the 68-byte
    // header and 48-byte descriptors.
    if (vesk::SeekTo(h->tableFile, 0) && ReadAll(h->tableFile, probe, sizeof probe, &got) && got >= 65 &&
        probe[64] == 0) {
      h->level7 = 1;
      h->headerSize = 68;
      h->descriptorSize = 48;
    }
  }
  if (!vesk::SeekTo(h->tableFile, 0)) return 0;
  h->status = 0;
  // Zeroing first means a short read leaves zeros in the header image instead of earlier contents.
  memset(h->header, 0, sizeof h->header);
  DWORD got = 0;
  if (!ReadAll(h->tableFile, h->header, DWORD(h->headerSize), &got)) got = 0;
  if (!AcceptedVersion(h->header[kHdrVersion])) h->status |= kStatusBadVersion;
  // Success needs a full header and a stored header length above header plus one descriptor. With
  // 32 and 32, a length of 97 passes but 64 fails.
  return got == DWORD(h->headerSize) && vesk::HeaderLength(h) > h->headerSize + h->descriptorSize ? 1 : 0;
}

// Descriptors are read from the current file position, so the call relies on ReadHeader having
// just read the header. One pass copies the descriptors and sums their lengths; a second pass
// assigns record offsets.
int32_t VESKAPI ReadFields(TableHandle* h) {
  if (!h || !h->tableFile) return 0;
  memset(h->aliases, 0, sizeof h->aliases);
  const int ds = h->descriptorSize == 48 ? 48 : 32;
  const size_t want = size_t(kMaxDescriptors) * ds;
  uint8_t* raw = static_cast<uint8_t*>(calloc(want, 1));
  if (!raw) return 0;
  DWORD got = 0;
  if (!ReadAll(h->tableFile, raw, DWORD(want), &got)) got = 0;
  int32_t result = 0;
  if (got > 0) {
    // A partial last descriptor is read as zeros; the list stops at its
    // terminator or where the header ends.
    const int available = int((got + ds - 1) / ds);
    const uint32_t headerLength = vesk::HeaderLength(h);
    int n = 0;
    uint64_t sumOne = 1, sumWord = 1;
    for (int i = 0; i < available && i < kMaxDescriptors; ++i) {
      // This stops at the first descriptor that would pass the stored header length. With
      // headerSize 32 and length 97, i=0 (64) and i=1 (96) are read and i=2 (128) stops.
      if (uint32_t(h->headerSize) + uint32_t(i + 1) * ds > headerLength) break;
      const uint8_t* d = raw + size_t(i) * ds;
      if (d[0] == 0x0D) break;
      FieldEntry& e = h->fields[i];
      memset(&e, 0, sizeof e);
      if (ds == 48) {
        // FieldEntry is packed to 48 bytes, so a level-7 descriptor maps straight onto it. Forcing
        // name[31] to zero keeps the name terminated.
        memcpy(&e, d, 48);
        e.name[31] = 0;
      } else {
        // The 32-byte layout is picked apart by offset. Copying 10 name bytes into the zeroed
        // entry leaves the name terminated.
        memcpy(e.name, d, 10);
        e.type = d[11];
        e.length = d[16];
        e.decimals = d[17];
        e.flagByte = d[20];
      }
      // Both sums start at 1 for the record's first byte, which comes before the fields.
      sumOne += e.length;
      sumWord += uint32_t(vesk::FieldLength(e));
      ++n;
    }
    const uint16_t storedLength = vesk::RecordLength(h);
    // One-byte mode is set only when the stored record length matches the one-byte sum and differs
    // from the FieldLength sum. When both sums agree it stays 0.
    h->charLengthOneByte = (storedLength == sumOne && storedLength != sumWord) ? 1 : 0;

    int balance = 0;
    uint64_t offset = 1;
    h->numFields = 0;
    h->firstMemoField = -1;
    for (int i = 0; i < n; ++i) {
      FieldEntry& e = h->fields[i];
      h->numFields = uint16_t(i + 1);
      // Valid types add 1 and others subtract 1. All valid with n>0 succeeds cleanly, while
      // balance >= 0 (including n == 0) succeeds with kStatusUnknownTypes. More invalid than valid
      // fails.
      balance += ValidField(e.type) ? 1 : -1;
      // Decimals are cleared before FieldLength is applied on the next lines, so the cleared value
      // is what shapes this field's offset.
      if (e.type == 'C' && h->charLengthOneByte) e.decimals = 0;
      e.offset = uint16_t(offset);
      offset += uint32_t(vesk::FieldLength(e));
      h->displayOrder[i] = i;
    }
    // if_memo_type needs the final entries (and the open handle test), so
    // the first memo-like field is looked up after the pass.
    for (int i = 0; i < n && h->firstMemoField < 0; ++i)
      if (vesk::MemoLike(h->fields[i])) h->firstMemoField = i;
    for (int i = n; i < kMaxFields; ++i) h->displayOrder[i] = -1;
    // When the record would exceed its buffer, the call returns 0 and the stored record length is
    // left as it was.
    if (offset > uint64_t(kRecordBufferSize)) {
      result = 0;  // the record would not fit its buffer
    } else {
      // The computed length overwrites the header's record length even when the stored one
      // differed.
      vesk::SetRecordLength(h, uint16_t(offset));
      if (n != 0 && balance == n) {
        result = 1;
      } else if (balance >= 0) {
        h->status |= kStatusUnknownTypes;
        result = 1;
      }
    }
    // Old buffers are freed only here, after success, and replaced with fresh ones. A failed call
    // leaves the previous buffers in place.
    if (result) {
      free(h->recordBuffer);
      free(h->stringBuffer);
      h->recordBuffer = static_cast<uint8_t*>(malloc(kRecordBufferSize));
      h->stringBuffer = static_cast<char*>(malloc(kStringBufferSize));
      // When either allocation fails, both buffers are freed and nulled so the handle never keeps
      // just one of them.
      if (!h->recordBuffer || !h->stringBuffer) {
        free(h->recordBuffer), h->recordBuffer = nullptr;
        free(h->stringBuffer), h->stringBuffer = nullptr;
        result = 0;
      } else {
        memset(h->recordBuffer, ' ', kRecordBufferSize);
        h->stringBuffer[0] = 0;
        ClearRecord(h);
      }
    }
  }
  free(raw);

  // This runs whatever the result. An unaccepted version byte is replaced by 0x03 when no
  // memo-like field was found and by 0xF5 otherwise.
  if (h->status & kStatusBadVersion) h->header[kHdrVersion] = h->firstMemoField == -1 ? 0x03 : 0xF5;
  // The count derived from the file size always wins over the header's count, and a difference is
  // recorded as a status bit.
  const uint32_t count = CountFromSize(h);
  if (count != vesk::RecordCount(h)) h->status |= kStatusCountMismatch;
  vesk::SetRecordCount(h, count);

  // The backup path is rebuilt on every call as the table path with ".bak" in place of its
  // extension. It is left null when allocation or BuildPath fails, for example with a null
  // tablePath.
  free(h->backupPath);
  h->backupPath = static_cast<char*>(malloc(MAX_PATH));
  if (h->backupPath && !vesk::BuildPath(h->backupPath, MAX_PATH, h->tablePath, ".bak", nullptr)) {
    free(h->backupPath);
    h->backupPath = nullptr;
  }
  return result;
}

int32_t VESKAPI WriteHeader(TableHandle* h) {
  if (!vesk::TableWritable(h)) return 0;
  vesk::StampDate(h->header);
  // The return reflects only this header write. The end mark written next does not change it.
  const bool ok = vesk::SeekTo(h->tableFile, 0) && vesk::WriteBytes(h->tableFile, h->header, DWORD(h->headerSize));
  vesk::WriteEndMark(h);
  return ok ? 1 : 0;
}

// This returns 1 only when the size-derived count differed and was stored. An unchanged count or
// an unopened handle gives 0, and no status bit is set.
int32_t VESKAPI RefreshDatabase(TableHandle* h) {
  if (!vesk::IsOpen(h)) return 0;
  const uint32_t n = CountFromSize(h);
  if (n == vesk::RecordCount(h)) return 0;
  vesk::SetRecordCount(h, n);
  return 1;
}

// Each call frees and rebuilds memoPath from the current table path. memoBuffer is set to null
// here without being freed.
int32_t VESKAPI GetMemoType(TableHandle* h) {
  if (!h) return 0;
  const int type = vesk::MemoTypeOf(h);
  free(h->memoPath);
  h->memoPath = vesk::MakeMemoPath(h->tablePath, type);
  h->memoBuffer = nullptr;
  return type;
}

}  // extern "C"
