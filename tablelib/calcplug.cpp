// Calculated fields as the field getters and metadata see them. The names
// live in the CalcFieldTable; values come from the expression evaluator,
// which plugs in here (until then a slot has no value).
#include "internal.h"

namespace vesk {

static CalcFieldSlot* Slot(TableHandle* h, int32_t f) {
  if (!IsCalcIndex(h, f) || !h->calcFields) return nullptr;
  return &h->calcFields->slots[f];
}

const char* CalcName(TableHandle* h, int32_t f) {
  CalcFieldSlot* s = Slot(h, f);
  return s ? s->name : nullptr;
}

char* CalcString(TableHandle* h, int32_t f) {
  (void)Slot(h, f);
  return nullptr;
}

double CalcValue(TableHandle* h, int32_t f) {
  (void)Slot(h, f);
  return 0.0;
}

int32_t CalcIsNumeric(TableHandle* h, int32_t f) {
  (void)Slot(h, f);
  return 0;
}

}  // namespace vesk
