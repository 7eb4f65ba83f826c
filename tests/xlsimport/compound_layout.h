#pragma once
// Where the parts of a compound file lie, for tests that damage them: the
// header fields, the FAT and mini-FAT entries, the sector chains and the
// directory entries of a sound file (as the storage writes it).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "record_builder.h"

namespace xlstest {

constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;

inline uint32_t GetU32(const Bytes& b, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= b.size())
    memcpy(&v, b.data() + at, 4);
  return v;
}
inline void PutU32(Bytes& b, size_t at, uint32_t v) {
  if (at + 4 <= b.size())
    memcpy(b.data() + at, &v, 4);
}

// Header field offsets.
enum : size_t {
  kSectorShift = 0x1E, kFatCount = 0x2C, kFirstDirectory = 0x30, kFirstMiniFat = 0x3C, kMiniFatCount = 0x40,
  kFirstDifat = 0x44, kDifatCount = 0x48, kHeaderFat = 0x4C,
};
// Directory entry field offsets.
enum : size_t { kEntryType = 0x42, kEntryLeft = 0x44, kEntryRight = 0x48, kEntryChild = 0x4C, kEntryStart = 0x74, kEntrySize = 0x78 };

struct CompoundLayout {
  uint32_t sectorSize = 512;
  uint32_t sectors = 0; // whole or partial sectors after the header
  std::vector<uint32_t> fatSectors;
  std::vector<uint32_t> directory, miniFat;
  std::vector<size_t> entries; // file offset of each directory entry

  explicit CompoundLayout(const Bytes& b) {
    if (b.size() < 512)
      return;
    sectorSize = 1u << (b[kSectorShift] | (b[kSectorShift + 1] << 8));
    if (sectorSize != 512 && sectorSize != 4096)
      return;
    sectors = static_cast<uint32_t>((b.size() - 1) / sectorSize);
    const uint32_t count = GetU32(b, kFatCount);
    for (uint32_t i = 0; i < count && i < 109; ++i)
      fatSectors.push_back(GetU32(b, kHeaderFat + 4 * i));
    directory = Chain(b, GetU32(b, kFirstDirectory));
    miniFat = Chain(b, GetU32(b, kFirstMiniFat));
    for (uint32_t s : directory)
      for (uint32_t k = 0; k < sectorSize / 128; ++k)
        entries.push_back(Offset(s) + 128 * k);
  }

  size_t Offset(uint32_t sector) const { return (static_cast<size_t>(sector) + 1) * sectorSize; }
  // Offset of the FAT entry of a sector; 0 when no FAT sector holds it.
  size_t FatEntry(uint32_t sector) const {
    const uint32_t per = sectorSize / 4;
    return sector / per < fatSectors.size() ? Offset(fatSectors[sector / per]) + 4 * (sector % per) : 0;
  }
  size_t MiniFatEntry(uint32_t mini) const {
    const uint32_t per = sectorSize / 4;
    return mini / per < miniFat.size() ? Offset(miniFat[mini / per]) + 4 * (mini % per) : 0;
  }
  // A chain as far as it is sound.
  std::vector<uint32_t> Chain(const Bytes& b, uint32_t sector) const {
    std::vector<uint32_t> out;
    while (sector < sectors && out.size() < sectors) {
      out.push_back(sector);
      const size_t at = FatEntry(sector);
      if (!at)
        break;
      sector = GetU32(b, at);
    }
    return out;
  }
  std::vector<uint32_t> MiniChain(const Bytes& b, uint32_t mini) const {
    std::vector<uint32_t> out;
    while (out.size() < 4096 / 64) {
      const size_t at = MiniFatEntry(mini);
      if (!at)
        break;
      out.push_back(mini);
      mini = GetU32(b, at);
    }
    return out;
  }
  // The entry with the name, or -1.
  int Find(const Bytes& b, const std::wstring& name) const {
    for (size_t i = 0; i < entries.size(); ++i) {
      std::wstring n;
      for (size_t k = 0; k < 32; ++k) {
        const wchar_t c = static_cast<wchar_t>(b[entries[i] + 2 * k] | (b[entries[i] + 2 * k + 1] << 8));
        if (!c)
          break;
        n += c;
      }
      if (n == name)
        return static_cast<int>(i);
    }
    return -1;
  }
};

} // namespace xlstest
