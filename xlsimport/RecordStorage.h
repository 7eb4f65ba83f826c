#pragma once
// Raw record lists: the chart substreams of a workbook, kept as read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// The anchor over the cells joins this list with the notes and anchors code.
class TRecordStorageAnchor : public TRecordStorage {};

class TXLSInFileChart {
public:
  TRecordStorageAnchor& Records() { return records_; }
  std::string Name;

private:
  TRecordStorageAnchor records_;
};

class TXLSInFileCharts {
public:
  TXLSInFileChart* Add() {
    charts_.push_back(std::make_unique<TXLSInFileChart>());
    return charts_.back().get();
  }
  int Count() const { return static_cast<int>(charts_.size()); }
  TXLSInFileChart* Get(int index) const;
  void Clear() { charts_.clear(); }

private:
  std::vector<std::unique_ptr<TXLSInFileChart>> charts_;
};

} // namespace xls
