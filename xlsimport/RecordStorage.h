#pragma once
// Raw record lists: the chart substreams of a workbook, kept as read.
#include <cstdint>
#include <vector>

#include "AnchorObject.h"

namespace xls {

class TXLSStream;

class TRecordStorage {
public:
  struct Record {
    uint16_t id = 0;
    uint16_t length = 0;
    std::vector<uint8_t> body;
  };

  virtual ~TRecordStorage() = default;
  int AddRecord(uint16_t id, uint16_t length, const uint8_t* bytes);
  const Record& GetRecord(int index) const;
  int Count() const { return static_cast<int>(records_.size()); }
  virtual void Clear() { records_.clear(); }
  // Stores every record up to the next EOF (read, not stored) or the end of
  // the stream. Records longer than the buffer are skipped.
  void ReadUntilEOF(TXLSStream& stream, uint8_t* buffer, uint32_t bufferSize);

private:
  std::vector<Record> records_;
};

// A record list with the anchor of what it shows; the anchor stands alone.
class TRecordStorageAnchor : public TRecordStorage {
public:
  TAnchorObject& Anchor() { return anchor_; }
  const TAnchorObject& Anchor() const { return anchor_; }

private:
  TAnchorObject anchor_;
};

} // namespace xls
