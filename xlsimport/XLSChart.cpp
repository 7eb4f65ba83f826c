/*
 * Gives bounds-checked access to a list's in-file charts by their position.
 */
#include "XLSChart.h"

#include "platform/lists.h"

namespace xls {

TXLSInFileChart* TXLSInFileCharts::Get(int index) const {
  if (index < 0 || index >= Count())
    platform::ListIndexError(index);
  return charts_[static_cast<size_t>(index)].get();
}

} // namespace xls
