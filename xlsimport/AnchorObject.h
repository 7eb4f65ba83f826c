#pragma once
// A rectangle over the cells: two cells and the offsets of its corners
// within them. Placed pictures, cell comments and chart anchors derive from
// it or own one.
#include <cstdint>

#include "platform/collections.h"

namespace xls {

class TAnchorObject : public platform::TCollectionItem {
public:
  // Without a collection the object stands alone.
  explicit TAnchorObject(platform::TCollection* collection = nullptr) : TCollectionItem(collection) {}

  // The eight position fields and the anchor flag of the source.
  void AssignAnchor(const TAnchorObject& source);
  // The position fields to 0, the anchor flag off.
  void ClearAnchor();

  int32_t Row1 = 0, Col1 = 0;
  int32_t Row1Offset = 0, Col1Offset = 0;
  int32_t Row2 = 0, Col2 = 0;
  int32_t Row2Offset = 0, Col2Offset = 0;
  // Set for pictures placed by a sheet drawing.
  bool Anchored = false;
};

} // namespace xls
