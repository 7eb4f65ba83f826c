#pragma once
// Charts kept in the model: the workbook's list holds each chart substream
// as raw records under the sheet name it was stored with; a sheet's list
// holds the anchors of the chart and control shapes of its drawing.
#include <memory>
#include <string>
#include <vector>

#include "RecordStorage.h"

namespace xls {

class TXLSInFileChart {
public:
  TRecordStorageAnchor& Records() { return records_; }
  const TRecordStorageAnchor& Records() const { return records_; }
  // The sheet name as stored (with its marker); empty for shape anchors.
  std::string Name;

private:
  TRecordStorageAnchor records_;
};

class TXLSInFileCharts {
public:
  // Appends a new, empty chart.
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
