// Creating tables: CreateDatabase, CreateField, WriteBackLink.
#include <cstdlib>

#include "internal.h"

namespace {

// Bytes of the area that follows the descriptors' 0x0D terminator; CreateDatabase reserves it
// (zero-filled) only for type 3, and WriteBackLink copies exactly this many bytes.
const uint32_t kBackLinkSize = 263;

// Any type not listed, such as 5 or 6, gets 0x03, the same byte that CreateDatabase falls back to
// for types 0, 1, 2 and 4 when no field is memo-like.
uint8_t VersionOfType(int32_t type) {
  switch (type) {
    case 0: return 0x83;
    case 1: return 0xF5;
    case 2: return 0x8B;
    case 3: return 0x30;
    case 4: return 0xE5;
    case 7: return 0x8C;
    default: return 0x03;
  }
}

// The length word packs length in the low byte and decimals in the high byte: a word of 300
// becomes length 44 and decimals 1.
uint16_t LengthWord(const FieldEntry& e) { return uint16_t(vesk::LengthWord(e)); }
void SetLengthWord(FieldEntry& e, uint16_t w) {
  e.length = uint8_t(w);
  e.decimals = uint8_t(w >> 8);
}

// Adjusts the length word of e for the table's version byte; true when the
// field keeps its contents in the memo file.
bool AdjustEntry(FieldEntry& e, uint8_t version) {
  switch (e.type) {
    case 'D': case 'Y': SetLengthWord(e, 8); return false;
    case 'I': case '+': SetLengthWord(e, 4); return false;
    case 'L': SetLengthWord(e, 1); return false;
    case 'T': case '@':
      // A word of 14 is kept under any version; any other word becomes 8 under version 0x30, else
      // 14.
      if (LengthWord(e) != 14) SetLengthWord(e, version == 0x30 ? 8 : 14);
      return false;
    case 'M': case 'G': SetLengthWord(e, version == 0x30 ? 4 : 10); return true;
    case 'B': case 'O': {
      const uint16_t w = LengthWord(e);
      // An explicit word of 10 keeps the field in the memo file and 8 keeps it in the record;
      // other words depend on the version.
      if (w == 10) return true;
      if (w == 8) return false;
      if (version == 0x8B) {
        SetLengthWord(e, 10);
        return true;
      }
      // Only the length byte changes, so the decimals byte the caller set is kept; the record
      // offset advances by this 8.
      e.length = 8;
      return false;
    }
    default: return false;
  }
}

// Offset just past the descriptors' terminator: a 32-byte header with 3 descriptors of 32 bytes
// gives 32 + 96 + 1 = 129.
uint32_t BackLinkStart(const TableHandle* h) {
  return uint32_t(h->headerSize) + uint32_t(h->numFields) * uint32_t(h->descriptorSize) + 1;
}

}  // namespace

extern "C" {

void VESKAPI CreateField(FieldEntry* entry, const char* name, int32_t type, int32_t lengthWord) {
  if (!entry) return;
  memset(entry->name, 0, sizeof entry->name);
  if (name) {
    size_t n = strlen(name);
    // Names are cut at 31 bytes; the memset above leaves the rest zero, so the name stays
    // terminated.
    if (n > 31) n = 31;
    memcpy(entry->name, name, n);
  }
  entry->type = uint8_t(type);
  SetLengthWord(*entry, uint16_t(lengthWord));
}

int32_t VESKAPI CreateDatabase(const char* path, FieldEntry* entries, int32_t count, int32_t type,
                               int32_t blockSize, int32_t makeMemo) {
  if (!path || !entries || count < 1 || count > kMaxDescriptors) return 0;
  const bool level7 = type == 7;
  const uint32_t headerSize = level7 ? 68 : 32, descriptorSize = level7 ? 48 : 32;
  uint8_t version = VersionOfType(type);
  // Two fields in a type 3 table give 32 + 64 + 1 + 263 = 360 bytes.
  const uint32_t headerLength = headerSize + descriptorSize * uint32_t(count) + 1 + (type == 3 ? kBackLinkSize : 0);
  if (headerLength > 65535) return 0;

  // Lay the fields out on a copy first: a table that could not be opened
  // again is not written at all.
  FieldEntry* laid = static_cast<FieldEntry*>(malloc(sizeof(FieldEntry) * size_t(count)));
  if (!laid) return 0;
  memcpy(laid, entries, sizeof(FieldEntry) * size_t(count));
  uint32_t offset = 1;
  bool memoLike = false;
  // Offsets start at 1 because byte 0 of each record is the deletion flag; the loop stops once the
  // offset passes 65535, which is then refused.
  for (int32_t i = 0; i < count && offset <= 65535; ++i) {
    FieldEntry& e = laid[i];
    e.offset = uint16_t(offset);
    if (AdjustEntry(e, version)) memoLike = true;
    // Character fields advance by the whole length word, so one 'C' field with word 300 spans 300
    // bytes; other types advance by the length byte only.
    offset += e.type == 'C' ? LengthWord(e) : e.length;
  }
  if (offset > 65535) {
    free(laid);
    return 0;
  }
  // The caller's entries receive the computed offsets and adjusted lengths only after the whole
  // layout fits.
  memcpy(entries, laid, sizeof(FieldEntry) * size_t(count));
  free(laid);
  if (!memoLike && (type == 0 || type == 1 || type == 2 || type == 4)) version = 0x03;

  uint8_t header[68] = {0};
  header[kHdrVersion] = version;
  vesk::StampDate(header);
  header[kHdrHeaderLength] = uint8_t(headerLength), header[kHdrHeaderLength + 1] = uint8_t(headerLength >> 8);
  header[kHdrRecordLength] = uint8_t(offset), header[kHdrRecordLength + 1] = uint8_t(offset >> 8);

  const size_t areaSize = size_t(headerLength) - headerSize;
  uint8_t* area = static_cast<uint8_t*>(calloc(areaSize, 1));
  if (!area) return 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* d = area + size_t(i) * descriptorSize;
    const FieldEntry& e = entries[i];
    if (level7) {
      // Level 7 descriptors are the first 48 bytes of the entry as they are; the others use the
      // 32-byte layout with the name cut at 10 bytes.
      memcpy(d, &e, 48);
    } else {
      memcpy(d, e.name, strnlen(e.name, 10));
      d[11] = e.type;
      d[12] = uint8_t(e.offset), d[13] = uint8_t(e.offset >> 8);
      d[16] = e.length, d[17] = e.decimals;
      d[20] = e.flagByte;
    }
  }
  area[size_t(count) * descriptorSize] = 0x0D;

  HANDLE file = vesk::CreateFileToWrite(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!file) {
    free(area);
    return 0;
  }
  int32_t result = vesk::WriteBytes(file, header, headerSize) && vesk::WriteBytes(file, area, DWORD(areaSize)) ? 1 : 0;
  CloseHandle(file);
  free(area);
  // A memo file is made only when bit 0 of makeMemo is set and some field is memo-like.
  if (result && (makeMemo & 1) && memoLike && !CreateMemoFile(path, type, blockSize)) result = 0;
  // A table that was not made whole, or whose memo file could not be made,
  // is not left behind.
  if (!result) vesk::RemoveFile(path);
  return result;
}

int32_t VESKAPI WriteBackLink(TableHandle* destination, TableHandle* source) {
  if (!vesk::TableWritable(destination) || !vesk::IsOpen(source)) return 0;
  const uint32_t to = BackLinkStart(destination), from = BackLinkStart(source);
  // Both headers must hold the whole area past their terminator, so only tables created with that
  // area qualify.
  if (to + kBackLinkSize > vesk::HeaderLength(destination) || from + kBackLinkSize > vesk::HeaderLength(source))
    return 0;
  uint8_t area[kBackLinkSize] = {0};
  DWORD got = 0;
  if (!vesk::SeekTo(source->tableFile, from) || !ReadFile(source->tableFile, area, kBackLinkSize, &got, nullptr))
    return 0;
  return vesk::SeekTo(destination->tableFile, to) && vesk::WriteBytes(destination->tableFile, area, kBackLinkSize)
             ? 1
             : 0;
}

}  // extern "C"
