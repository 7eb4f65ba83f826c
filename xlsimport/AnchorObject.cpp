/*
 * Copies or resets the two corner cells, their offsets and the anchor flag; the collection the
 * object belongs to is left as it is.
 */
#include "AnchorObject.h"

namespace xls {

void TAnchorObject::AssignAnchor(const TAnchorObject& source) {
  Row1 = source.Row1;
  Col1 = source.Col1;
  Row1Offset = source.Row1Offset;
  Col1Offset = source.Col1Offset;
  Row2 = source.Row2;
  Col2 = source.Col2;
  Row2Offset = source.Row2Offset;
  Col2Offset = source.Col2Offset;
  Anchored = source.Anchored;
}

void TAnchorObject::ClearAnchor() {
  Row1 = Col1 = Row1Offset = Col1Offset = 0;
  Row2 = Col2 = Row2Offset = Col2Offset = 0;
  Anchored = false;
}

} // namespace xls
