// Calculated fields: named expressions over the current record, addressed
// by the field indexes from the table's field count up to 2047. Values are
// computed at each call: field names are replaced by the record's values,
// then the text is evaluated as a number when a numeric field took part,
// else passed through the string functions.
#include <cstdlib>

#include "internal.h"

namespace {

const size_t kCalcWorkSize = 32768;
// Where the numeric test splits an expression.
const char kOperators[] = "+-*/() ";

// The substitution buffer of the value functions; like the evaluator, one
// for the whole library.
char g_calcWork[kCalcWorkSize];

void FreeTable(CalcFieldTable* t) {
  for (CalcFieldSlot& s : t->slots) {
    free(s.name);
    free(s.expression);
  }
  free(t);
}

bool Holds(const CalcFieldSlot* s) { return s && s->name; }

// Substitutes the expression of slot i into the work buffer; false when the
// slot is empty or the text does not fit.
bool Substitute(TableHandle* h, const CalcFieldSlot* s, int32_t* numeric) {
  int32_t op;
  return vesk::MakeCalcString(h, s->expression ? s->expression : "", g_calcWork, kCalcWorkSize, numeric, &op);
}

}  // namespace

namespace vesk {

CalcFieldSlot* CalcSlot(TableHandle* h, int32_t i) {
  if (!IsCalcIndex(h, i) || !h->calcFields) return nullptr;
  return &h->calcFields->slots[i];
}

}  // namespace vesk

extern "C" {

int32_t VESKAPI GetMemCalcField(TableHandle* h) {
  if (!h) return 0;
  CalcFieldTable* t = static_cast<CalcFieldTable*>(calloc(1, sizeof(CalcFieldTable)));
  if (!t) return 0;
  // A table already there is released, not lost.
  if (h->calcFields) FreeTable(h->calcFields);
  h->calcFields = t;
  return 1;
}

void VESKAPI FreeMemCalcField(TableHandle* h) {
  if (!h || !h->calcFields) return;
  FreeTable(h->calcFields);
  h->calcFields = nullptr;
}

int32_t VESKAPI AddCalcField(TableHandle* h, const char* name, const char* expression) {
  if (!vesk::IsOpen(h) || !h->calcFields || !name || !expression) return 0;
  for (int32_t i = h->numFields; i < kMaxFields; ++i) {
    CalcFieldSlot& s = h->calcFields->slots[i];
    if (s.name) continue;
    char* n = _strdup(name);
    char* e = _strdup(expression);
    if (!n || !e) {
      free(n);
      free(e);
      return 0;
    }
    s.added1 = 1;
    s.added2 = 1;
    s.used = 1;
    s.name = n;
    s.expression = e;
    ++h->calcFields->count;
    return 1;
  }
  return 0;
}

int32_t VESKAPI GetCalcI(TableHandle* h, const char* name) {
  if (!vesk::IsOpen(h) || !h->calcFields || !name) return -1;
  for (int32_t i = h->numFields; i < kMaxFields; ++i) {
    const char* n = h->calcFields->slots[i].name;
    if (n && _stricmp(n, name) == 0) return i;
  }
  return -1;
}

void VESKAPI DelCalcFieldI(TableHandle* h, int32_t i) {
  CalcFieldSlot* s = vesk::CalcSlot(h, i);
  if (!Holds(s)) return;
  free(s->name);
  free(s->expression);
  memset(s, 0, sizeof *s);
  --h->calcFields->count;
}

void VESKAPI DelCalcField(TableHandle* h, const char* name) {
  const int32_t i = GetCalcI(h, name);
  if (i >= 0) DelCalcFieldI(h, i);
}

int32_t VESKAPI if_digit_calci(TableHandle* h, int32_t i) {
  const CalcFieldSlot* s = vesk::CalcSlot(h, i);
  if (!Holds(s) || !s->expression) return 0;
  char* copy = _strdup(s->expression);
  if (!copy) return 0;
  int32_t numeric = 0;
  char* at = nullptr;
  for (char* token = vesk::Tokenize(copy, kOperators, &at); token;
       token = vesk::Tokenize(nullptr, kOperators, &at)) {
    for (int f = 0; f < h->numFields && !numeric; ++f)
      if (_stricmp(token, h->fields[f].name) == 0 && if_digit_type(h, f)) numeric = 1;
  }
  free(copy);
  return numeric;
}

int32_t VESKAPI if_digit_calc(TableHandle* h, const char* name) {
  const int32_t i = GetCalcI(h, name);
  return i >= 0 ? if_digit_calci(h, i) : 0;
}

char* VESKAPI GetCalcStringI(TableHandle* h, int32_t i) {
  CalcFieldSlot* s = vesk::CalcSlot(h, i);
  if (!s) return nullptr;
  if (!Holds(s)) {
    h->stringBuffer[0] = 0;
    return h->stringBuffer;
  }
  // A substituted text longer than the work buffer fails like a bad expression.
  int32_t numeric = 0;
  if (!Substitute(h, s, &numeric)) return nullptr;
  if (numeric) {
    int32_t ok = numeric;
    const double v = Evaluate(g_calcWork, &ok);
    if (!ok) return nullptr;
    vesk::Format(h->stringBuffer, kStringBufferSize, "%20.6f", v);
    return h->stringBuffer;
  }
  vesk::TrimBrackets(h, g_calcWork);
  StrEval(g_calcWork, h);
  memcpy(h->stringBuffer, g_calcWork, strlen(g_calcWork) + 1);
  return h->stringBuffer;
}

char* VESKAPI GetCalcString(TableHandle* h, const char* name) {
  const int32_t i = GetCalcI(h, name);
  return i >= 0 ? GetCalcStringI(h, i) : nullptr;
}

double VESKAPI GetCalcValueI(TableHandle* h, int32_t i) {
  CalcFieldSlot* s = vesk::CalcSlot(h, i);
  int32_t numeric = 0;
  if (!Holds(s) || !Substitute(h, s, &numeric) || !numeric) return 0.0;
  int32_t ok = numeric;
  const double v = Evaluate(g_calcWork, &ok);
  return ok ? v : 0.0;
}

double VESKAPI GetCalcValue(TableHandle* h, const char* name) {
  const int32_t i = GetCalcI(h, name);
  return i >= 0 ? GetCalcValueI(h, i) : 0.0;
}

}  // extern "C"
