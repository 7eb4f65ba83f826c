// Field metadata: names, headers, types, lengths, blanking.
#include "internal.h"

namespace {

// Answers metadata queries about the fields of an open table handle: field numbers, names,
// headers, type letters and names, stored and display widths, and the blanking of fields in the
// record buffer. An index that is not a real field falls through to the calculated-field helpers
// (CalcName, IsCalcIndex, CalcIsNumeric), so both kinds share one index space. ClearRecord sets
// byte 0 and then fills each field with the byte that BlankChar picks from its type and length.
bool IsSmt(const TableHandle* h) { return h->header[kHdrVersion] == 0xE5; }

// Type 'B' counts as numeric only at length 8; GetTypeName calls that same case "Double".
bool Numeric(const FieldEntry& e) {
  switch (e.type) {
    case 'N': case 'F': case 'Y': case 'I': case '+': case 'O': return true;
    case 'B': return e.length == 8;
    default: return false;
  }
}

// Text-like types fill with a space and the rest with zero. 'M' and 'G' fill with spaces only at
// length 10 and when IsSmt is false, 'T' and '@' only at length 14, and 'B' uses zero at lengths 8
// and 4.
int BlankChar(const TableHandle* h, const FieldEntry& e) {
  switch (e.type) {
    case 'C': case 'N': case 'F': case 'D': case 'L': return ' ';
    case 'M': case 'G': return e.length == 10 && !IsSmt(h) ? ' ' : 0;
    case 'T': case '@': return e.length == 14 ? ' ' : 0;
    case 'B': return e.length == 8 || e.length == 4 ? 0 : ' ';
    default: return 0;
  }
}

// With a positive dateFormat, dates show as 10 characters and date-times as 19; otherwise they
// show at their stored length.
int ViewWidth(const TableHandle* h, const FieldEntry& e) {
  switch (e.type) {
    case 'D': return h->dateFormat > 0 ? 10 : vesk::FieldLength(e);
    case 'M': case 'G': return 10;
    case 'T': case '@': return h->dateFormat > 0 ? 19 : vesk::FieldLength(e);
    case 'Y': return 24;
    case 'B': case 'O': return vesk::LengthWord(e) == 10 ? 10 : 20;
    case 'I': case '+': return 10;
    default: return vesk::FieldLength(e);
  }
}

}  // namespace

extern "C" {

// Case-insensitive, first match wins; -1 covers a closed handle, a null name and no match.
int32_t VESKAPI GetFieldNum(TableHandle* h, const char* name) {
  if (!vesk::IsOpen(h) || !name) return -1;
  for (int i = 0; i < h->numFields; ++i)
    if (_stricmp(h->fields[i].name, name) == 0) return i;
  return -1;
}

const char* VESKAPI GetFieldName(TableHandle* h, int32_t f) {
  if (vesk::IsField(h, f)) return h->fields[f].name;
  return vesk::CalcName(h, f);
}

const char* VESKAPI GetHeader(TableHandle* h, int32_t f) {
  if (vesk::IsField(h, f)) {
    // An alias replaces the name only when aliases are switched on and that alias is not empty.
    if (h->useAliases && h->aliases[f][0]) return h->aliases[f];
    return h->fields[f].name;
  }
  return vesk::CalcName(h, f);
}

int32_t VESKAPI GetLenHeader(TableHandle* h, int32_t f) {
  const char* s = GetHeader(h, f);
  if (!s) return 0;
  // An alias of 32 non-zero bytes runs on into the next entry, as the text
  // GetHeader gives does; the handle's end bounds it.
  const char* end = reinterpret_cast<const char*>(h) + sizeof(TableHandle);
  // A text not stored inside the handle is measured with an unbounded strlen.
  if (s < reinterpret_cast<const char*>(h) || s >= end) return int32_t(strlen(s));
  return int32_t(strnlen(s, size_t(end - s)));
}

int32_t VESKAPI GetFieldType(TableHandle* h, int32_t f) { return vesk::IsField(h, f) ? h->fields[f].type : '#'; }
int32_t VESKAPI GetLowLen(TableHandle* h, int32_t f) { return vesk::IsField(h, f) ? h->fields[f].decimals : 0; }
int32_t VESKAPI GetHighLen(TableHandle* h, int32_t f) { return vesk::IsField(h, f) ? h->fields[f].length : 0; }
int32_t VESKAPI GetLenField(TableHandle* h, int32_t f) {
  return vesk::IsField(h, f) ? vesk::FieldLength(h->fields[f]) : 0;
}
int32_t VESKAPI GetAllLen(TableHandle* h, int32_t f) { return GetLenField(h, f); }

int32_t VESKAPI GetLenView(TableHandle* h, int32_t f) {
  if (vesk::IsField(h, f)) return ViewWidth(h, h->fields[f]);
  // A calculated index reports 20 only while calcFields is set; any other index gives 0.
  return vesk::IsCalcIndex(h, f) && h->calcFields ? 20 : 0;
}

int32_t VESKAPI GetLenMax(TableHandle* h, int32_t f) {
  const int32_t view = GetLenView(h, f);
  if (!vesk::IsField(h, f)) return view;
  // The name is counted up to 32 bytes plus one, so a 12-character name beside a view width of 10
  // gives 13.
  const int32_t name = int32_t(strnlen(h->fields[f].name, 32)) + 1;
  return view > name ? view : name;
}

const char* VESKAPI GetTypeName(TableHandle* h, int32_t f) {
  if (!vesk::IsField(h, f)) return "Unknown";
  const FieldEntry& e = h->fields[f];
  switch (e.type) {
    case 'C': return "Character";
    case 'N': return "Numeric";
    case 'F': return "Float";
    case 'D': return "Date";
    case 'L': return "Logical";
    case 'M': return "Memo";
    case 'G': return "General";
    case 'T': case '@': return "DateTime";
    case 'Y': return "Currency";
    case 'B': case 'O': return e.length == 8 ? "Double" : "Binary";
    case 'I': case '+': return "Integer";
    case '0': return "System";
    case 'P': return "Picture";
    default: return "Unknown";
  }
}

int32_t VESKAPI FieldBlankChar(TableHandle* h, int32_t f) {
  return vesk::IsField(h, f) ? BlankChar(h, h->fields[f]) : 0;
}

void VESKAPI ClearField(TableHandle* h, int32_t f) {
  if (!vesk::IsField(h, f)) return;
  const FieldEntry& e = h->fields[f];
  int32_t len = vesk::FieldLength(e);
  // The fill is clipped at the buffer's end: a 10-byte field starting 3 bytes before the end
  // blanks only 3 bytes.
  if (e.offset + len > kRecordBufferSize) len = kRecordBufferSize - e.offset;
  if (len > 0) memset(h->recordBuffer + e.offset, BlankChar(h, e), size_t(len));
}

void VESKAPI ClearRecord(TableHandle* h) {
  if (!vesk::IsOpen(h)) return;
  h->recordBuffer[0] = ' ';
  for (int i = 0; i < h->numFields; ++i) ClearField(h, i);
}

int32_t VESKAPI if_digit_type(TableHandle* h, int32_t f) {
  if (vesk::IsField(h, f)) return Numeric(h->fields[f]) ? 1 : 0;
  return vesk::CalcIsNumeric(h, f);
}

int32_t VESKAPI if_memo_type(TableHandle* h, int32_t f) {
  return vesk::IsField(h, f) && vesk::MemoLike(h->fields[f]) ? 1 : 0;
}

int32_t VESKAPI ValidField(int32_t letter) {
  // Only the low byte counts, so 0x143 is read as 'C' and is valid.
  const uint8_t c = uint8_t(letter & 0xFF);
  if (c == 0) return 1;
  return strchr("CNFDLMTGYBI0@+O", c) ? 1 : 0;
}

int32_t VESKAPI if_leap_year(int32_t year) {
  // For example, 1900 gives 0, 2000 gives 1 and 2024 gives 1.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
}

}  // extern "C"
