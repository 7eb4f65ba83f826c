#include "CompoundCheck.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "XLSStream.h"

namespace xls {

namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kNoEntry = 0xFFFFFFFFu;
constexpr uint32_t kHeaderFatEntries = 109;
constexpr uint32_t kEntrySize = 128;
constexpr uint32_t kMiniSectorSize = 64;
// Streams below this size live in the mini stream.
constexpr uint64_t kMiniStreamCutoff = 4096;
constexpr uint8_t kTypeStorage = 1, kTypeStream = 2, kTypeRoot = 5;

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

class TChecker {
public:
  TChecker(uint64_t fileSize, const TReadAt& readAt) : fileSize_(fileSize), readAt_(readAt) {}

  bool Run() {
    uint8_t header[512];
    if (fileSize_ < sizeof header || readAt_(0, header, sizeof header) != sizeof header)
      return false;
    const uint16_t shift = U16(header + 0x1E);
    if ((shift != 9 && shift != 12) || U16(header + 0x20) != 6)
      return false;
    sectorSize_ = 1u << shift;
    perSector_ = sectorSize_ / 4;
    wideSizes_ = shift == 12;
    // Sector k starts at (k + 1) * sector size; a sector cut short by the
    // end of the file still counts as inside it.
    const uint64_t sectors = fileSize_ > sectorSize_ ? (fileSize_ - sectorSize_ + sectorSize_ - 1) / sectorSize_ : 0;
    sectors_ = sectors < 0xFFFFFFFAu ? static_cast<uint32_t>(sectors) : 0xFFFFFFFAu;
    const uint32_t fatCount = U32(header + 0x2C), miniFatCount = U32(header + 0x40), difCount = U32(header + 0x48);
    if (fatCount > sectors_ || miniFatCount > sectors_ || difCount > sectors_)
      return false;
    stamp_.assign(sectors_, 0);

    // FAT sectors: 109 in the header, the rest in the DIFAT chain, whose
    // sectors the storage reads one after another, difCount of them.
    for (uint32_t i = 0; i < kHeaderFatEntries && i < fatCount; ++i)
      fat_.sectors.push_back(U32(header + 0x4C + 4 * i));
    uint32_t dif = U32(header + 0x44);
    ++chain_;
    std::vector<uint8_t> sector(sectorSize_);
    for (uint32_t k = 0; k < difCount; ++k) {
      if (!Mark(dif) || !ReadSector(dif, sector.data()))
        return false;
      for (uint32_t i = 0; i + 1 < perSector_ && fat_.sectors.size() < fatCount; ++i)
        fat_.sectors.push_back(U32(sector.data() + 4 * i));
      dif = U32(sector.data() + 4 * (perSector_ - 1));
    }

    // The directory, the mini-FAT and the root's mini stream are followed
    // whole when the file is opened.
    if (!Chain(U32(header + 0x30), &directory_) || directory_.empty())
      return false;
    entries_ = static_cast<uint64_t>(directory_.size()) * (sectorSize_ / kEntrySize);
    if (!Chain(U32(header + 0x3C), &miniFat_.sectors))
      return false;
    // The root: the first entry of the root type with a name.
    uint32_t root = kNoEntry;
    for (uint32_t i = 0; i < entries_ && root == kNoEntry; ++i) {
      if (!ReadEntry(i))
        return false;
      if (U16(entry_ + 0x40) != 0 && entry_[0x42] == kTypeRoot)
        root = i;
    }
    if (root == kNoEntry)
      return false;
    std::vector<uint32_t> miniStream;
    if (!Chain(U32(entry_ + 0x74), &miniStream))
      return false;
    const uint64_t miniSectors = static_cast<uint64_t>(miniStream.size()) * (sectorSize_ / kMiniSectorSize);
    const uint64_t miniFatEntries = static_cast<uint64_t>(miniFat_.sectors.size()) * perSector_;
    miniSectors_ = miniSectors < miniFatEntries ? miniSectors : miniFatEntries;
    return Tree(root);
  }

private:
  // Reads a whole sector; the part past the end of the file reads as zeros.
  bool ReadSector(uint32_t sector, uint8_t* out) {
    if (sector >= sectors_)
      return false;
    const uint64_t at = (static_cast<uint64_t>(sector) + 1) * sectorSize_;
    const size_t n = readAt_(at, out, sectorSize_);
    if (n < sectorSize_)
      std::memset(out + n, 0, sectorSize_ - n);
    return true;
  }

  // Marks a sector as met on the current chain: false when it is outside
  // the file or met before (a loop).
  bool Mark(uint32_t sector) {
    if (sector >= sectors_ || stamp_[sector] == chain_)
      return false;
    stamp_[sector] = chain_;
    return true;
  }

  // A table of 32-bit entries spread over sectors (the FAT, the mini-FAT),
  // with the sector last read.
  struct TTable {
    std::vector<uint32_t> sectors;
    std::vector<uint8_t> cache;
    uint32_t cached = kNoEntry;
  };

  // Entry i of the table.
  bool Entry(TTable& t, uint32_t i, uint32_t& value) {
    const uint32_t index = i / perSector_;
    if (index >= t.sectors.size())
      return false;
    if (index != t.cached) {
      t.cache.resize(sectorSize_);
      if (!ReadSector(t.sectors[index], t.cache.data()))
        return false;
      t.cached = index;
    }
    value = U32(t.cache.data() + 4 * (i % perSector_));
    return true;
  }

  // Follows a FAT chain to its end: every sector inside the file and none
  // twice. Its sectors go to the list when one is given.
  bool Chain(uint32_t sector, std::vector<uint32_t>* sectors, uint64_t* length = nullptr) {
    ++chain_;
    uint64_t n = 0;
    while (sector != kEndOfChain) {
      if (!Mark(sector))
        return false;
      if (sectors)
        sectors->push_back(sector);
      ++n;
      if (!Entry(fat_, sector, sector))
        return false;
    }
    if (length)
      *length = n;
    return true;
  }

  bool ReadEntry(uint32_t index) {
    if (index >= entries_)
      return false;
    const uint32_t perSector = sectorSize_ / kEntrySize;
    const uint32_t sector = directory_[index / perSector];
    if (sector != cachedDirectory_) {
      directoryCache_.resize(sectorSize_);
      if (!ReadSector(sector, directoryCache_.data()))
        return false;
      cachedDirectory_ = sector;
    }
    std::memcpy(entry_, directoryCache_.data() + (index % perSector) * kEntrySize, kEntrySize);
    return true;
  }

  // A stream the import reads: its chain holds its size, without a loop.
  bool Stream() {
    uint64_t size = U32(entry_ + 0x78);
    if (wideSizes_)
      size |= static_cast<uint64_t>(U32(entry_ + 0x7C)) << 32;
    const uint32_t start = U32(entry_ + 0x74);
    if (size >= kMiniStreamCutoff) {
      uint64_t length = 0;
      return Chain(start, nullptr, &length) && size <= length * sectorSize_;
    }
    // Small streams are read as far as their size reaches.
    const uint64_t needed = (size + kMiniSectorSize - 1) / kMiniSectorSize;
    std::vector<uint32_t> seen;
    uint32_t mini = start;
    for (uint64_t k = 0; k < needed; ++k) {
      if (mini >= miniSectors_)
        return false;
      for (uint32_t s : seen)
        if (s == mini)
          return false;
      seen.push_back(mini);
      if (k + 1 < needed && !Entry(miniFat_, mini, mini))
        return false;
    }
    return true;
  }

  // The name of an entry up to its first zero; empty when it has none.
  static std::wstring Name(const uint8_t* entry) {
    std::wstring name;
    for (size_t i = 0; i < 32; ++i) {
      const wchar_t c = static_cast<wchar_t>(U16(entry + 2 * i));
      if (c == 0)
        return name;
      name += c;
    }
    return std::wstring();
  }

  // Every directory link below the root: inside the directory and no entry
  // reached twice. The root's storages are copied whole, so every stream
  // inside them is read; of the root's own streams only the record stream
  // is: "Workbook" when an entry has that name, else "Book" (the storage
  // finds a stream by its name in any case).
  bool Tree(uint32_t root) {
    std::vector<uint8_t> reached(static_cast<size_t>(entries_), 0);
    reached[root] = 1;
    struct Item {
      uint32_t entry;
      bool inside; // below a storage of the root
    };
    std::vector<Item> stack;
    std::vector<uint32_t> workbooks, books;
    bool exactWorkbook = false;
    if (!ReadEntry(root))
      return false;
    stack.push_back({U32(entry_ + 0x4C), false});
    while (!stack.empty()) {
      const Item item = stack.back();
      stack.pop_back();
      if (item.entry == kNoEntry)
        continue;
      if (item.entry >= entries_ || reached[item.entry])
        return false;
      reached[item.entry] = 1;
      if (!ReadEntry(item.entry))
        return false;
      const uint8_t type = entry_[0x42];
      if (type == kTypeStream && item.inside && !Stream())
        return false;
      if (!item.inside) {
        const std::wstring name = Name(entry_);
        exactWorkbook = exactWorkbook || name == L"Workbook";
        if (type == kTypeStream && lstrcmpiW(name.c_str(), L"Workbook") == 0)
          workbooks.push_back(item.entry);
        else if (type == kTypeStream && lstrcmpiW(name.c_str(), L"Book") == 0)
          books.push_back(item.entry);
      }
      stack.push_back({U32(entry_ + 0x44), item.inside});
      stack.push_back({U32(entry_ + 0x48), item.inside});
      if (type == kTypeStorage)
        stack.push_back({U32(entry_ + 0x4C), true});
    }
    for (uint32_t e : exactWorkbook ? workbooks : books)
      if (!ReadEntry(e) || !Stream())
        return false;
    return true;
  }

  const uint64_t fileSize_;
  const TReadAt& readAt_;
  uint32_t sectorSize_ = 512, perSector_ = 128, sectors_ = 0;
  bool wideSizes_ = false;
  TTable fat_, miniFat_;
  std::vector<uint32_t> directory_;
  uint64_t entries_ = 0, miniSectors_ = 0;
  // Chain marks: a sector's stamp is the number of the last chain that met it.
  std::vector<uint32_t> stamp_;
  uint32_t chain_ = 0;
  std::vector<uint8_t> directoryCache_;
  uint32_t cachedDirectory_ = kNoEntry;
  uint8_t entry_[kEntrySize] = {};
};

} // namespace

bool CompoundFileIsSound(uint64_t fileSize, const TReadAt& readAt) { return TChecker(fileSize, readAt).Run(); }

void CheckCompoundFile(uint64_t fileSize, const TReadAt& readAt) {
  if (!CompoundFileIsSound(fileSize, readAt))
    OleCheck(STG_E_DOCFILECORRUPT);
}

} // namespace xls
