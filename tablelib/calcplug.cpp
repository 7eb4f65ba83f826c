// Calculated fields as the field getters and metadata see them (calcfield.cpp
// holds the table and the values). Without a CalcFieldTable these answer
// "none": NULL name and text, value 0, not numeric.
#include "internal.h"

namespace vesk {

const char* CalcName(TableHandle* h, int32_t f) {
  CalcFieldSlot* s = CalcSlot(h, f);
  return s ? s->name : nullptr;
}

char* CalcString(TableHandle* h, int32_t f) { return GetCalcStringI(h, f); }

double CalcValue(TableHandle* h, int32_t f) { return GetCalcValueI(h, f); }

int32_t CalcIsNumeric(TableHandle* h, int32_t f) { return if_digit_calci(h, f); }

}  // namespace vesk
