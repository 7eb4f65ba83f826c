#pragma once
// The workbook's table of shared strings: read from the SST record and its
// CONTINUE records, and grown by the text cells of LABEL-type records.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xls {

class TXLSStream;

class TSST2 {
public:
  struct Entry {
    uint16_t hash = 0;
    int32_t refCount = 0;
    uint16_t charCount = 0;
    uint8_t option = 0;    // bit 0 UTF-16, bit 2 extended data, bit 3 rich-text runs
    uint16_t runCount = 0;
    uint32_t extSize = 0;  // the extended data itself is skipped, not kept
    std::vector<uint8_t> data; // the text (charCount bytes, or twice that), then 4 bytes per run
    size_t TextBytes() const { return (option & 1) ? 2u * charCount : charCount; }
  };

  TSST2() = default;
  TSST2(const TSST2&) = delete;
  TSST2& operator=(const TSST2&) = delete;

  // Adds 1 to Total; returns the index of an equal 8-bit entry (its reference
  // count raised) or of a new one.
  int AddSSTString(const std::string& text);
  // The entry with its reference count raised; "SST index out of range (%d:%d)".
  Entry* AddReference(int index);
  // Start of the entry's text; the index must lie inside the table.
  const uint8_t* GetTextPointer(int index) const;
  // 8-bit text of the entry (UTF-16 converted with the ANSI code page);
  // empty for an index outside the table.
  void GetSSTString(int index, std::string& text) const;
  std::string GetSSTString(int index) const {
    std::string s;
    GetSSTString(index, s);
    return s;
  }
  // First 8-bit entry equal to the bytes, -1 when none is.
  int FindEntry(uint16_t hash, const uint8_t* text, size_t length) const;
  // Reads the SST record at the stream's position and its CONTINUE records;
  // the stream is left at the end of the last record read from.
  void ReadSST(TXLSStream& stream);
  void Clear();

  int Count() const { return static_cast<int>(entries_.size()); }
  const Entry& GetEntry(int index) const { return *entries_[static_cast<size_t>(index)]; }
  int32_t Total() const { return total_; }
  void SetMaxRecordSize(uint32_t size) { maxRecordSize_ = size; }
  uint32_t MaxRecordSize() const { return maxRecordSize_; }

private:
  std::vector<std::unique_ptr<Entry>> entries_;
  int32_t total_ = 0;
  uint32_t maxRecordSize_ = 8224;
};

} // namespace xls
