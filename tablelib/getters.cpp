// Reading field values from the record buffer.
#include <cmath>

#include "internal.h"

namespace {

// ReadDT returns the zero-filled record for any stored day number above this; ValidDT then rejects
// that record because its day 0 is below 1.
const int32_t kMaxDay = 5373484;     // day number of 9999-12-31
// ReadDT subtracts this from the stored day number, so a stored value of kDayBase + 1 becomes day
// 1, the first day of year 0.
const int32_t kDayBase = 1721059;    // day before 1 January of year 0

int DaysInYear(int y) { return if_leap_year(y) ? 366 : 365; }

// Months count from 0 (0 is January). A month outside 0..11 gives 0 days, so no day of it passes
// ValidDT.
int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 0 || m > 11) return 0;
  return m == 1 && if_leap_year(y) ? 29 : kDays[m];
}

// Writes n spaces into the shared string buffer and terminates it there; GetStr uses this to show
// an invalid date in the width its valid text would have.
char* Blanks(TableHandle* h, int n) {
  memset(h->stringBuffer, ' ', size_t(n));
  h->stringBuffer[n] = 0;
  return h->stringBuffer;
}

// Integer of characters [from, from + n) of a field text.
int Slice(const char* text, int from, int n) {
  char part[8] = {0};
  memcpy(part, text + from, size_t(n));
  return vesk::AtoI(part);
}

// Month is 0-based, as ReadDT produces it. February 29 passes only in a leap year, through
// DaysInMonth.
bool ValidDT(const DTRecord& d) {
  if (d.seconds > 59 || d.minutes > 59 || d.hours > 23) return false;
  if (d.month > 11 || d.month < 0 || d.day < 1 || d.year > 9999) return false;
  return d.day <= DaysInMonth(d.year, d.month);
}

// A binary 'T' field of length 8 holds a day number followed by milliseconds since midnight; every
// other date field is text laid out as YYYYMMDD, with hhmmss following for 'T' and '@'. At most 32
// bytes are copied into a zero-filled buffer, so a shorter field reads its missing digits as
// zeros.
DTRecord ReadDT(TableHandle* h, int32_t f) {
  DTRecord d{};
  if (!vesk::IsField(h, f)) return d;
  const FieldEntry& e = h->fields[f];
  char text[33] = {0};
  vesk::FieldBytes(h, f, text, e.length < 32 ? e.length : 32);
  if (e.type == 'T' && vesk::FieldLength(e) == 8) {
    int32_t n, ms;
    memcpy(&n, text, 4);
    memcpy(&ms, text + 4, 4);
    if (n > kMaxDay) return d;
    int32_t day = n - kDayBase;
    int year = 0;
    // Whole 400-year cycles, centuries and 4-year runs first: each is taken
    // only when the year-by-year walk would take all of its years.
    while (day > 146097) day -= 146097, year += 400;
    // A century that starts at a year divisible by 400 has 36525 days, because its first year is a
    // leap year; any other century has 36524.
    for (int len; day > (len = year % 400 == 0 ? 36525 : 36524);) day -= len, year += 100;
    // A 4-year run that starts on a leap year has 1461 days. A run that starts on a century year
    // not divisible by 400 has 1460.
    for (int len; day > (len = year % 100 != 0 || year % 400 == 0 ? 1461 : 1460);) day -= len, year += 4;
    while (day > 0 && day > DaysInYear(year)) day -= DaysInYear(year), ++year;
    // The month comes out 0-based, matching the text form's month minus 1.
    int month = 0;
    while (day > 0 && day > DaysInMonth(year, month)) day -= DaysInMonth(year, month), ++month;
    d.year = year;
    d.month = month;
    d.day = day;
    // Milliseconds are truncated to whole seconds. For example, 45296000 gives 45296 s, which is
    // 12 hours, (45296 − 43200) / 60 = 34 minutes and 45296 % 3600 % 60 = 56 seconds.
    const int32_t s = ms / 1000;
    d.hours = s / 3600;
    d.minutes = (s - d.hours * 3600) / 60;
    d.seconds = (s % 3600) % 60;
    return d;
  }
  d.year = Slice(text, 0, 4);
  d.month = Slice(text, 4, 2) - 1;
  d.day = Slice(text, 6, 2);
  if (e.type == 'T' || e.type == '@') {
    d.hours = Slice(text, 8, 2);
    d.minutes = Slice(text, 10, 2);
    d.seconds = Slice(text, 12, 2);
  }
  return d;
}

// The pattern is chosen by h->dateFormat, and the arguments are reordered to match it. Format 1
// passes day, month, year; format 2 passes month, day, year; format 3 passes year, month, day. A
// missing pattern prints as empty text.
char* FormatDate(TableHandle* h, const DTRecord& d, bool withTime) {
  const int fmt = h->dateFormat;
  const char* pattern = withTime ? h->dateTimeFormats[fmt] : h->dateFormats[fmt];
  if (!pattern) pattern = "";
  int a = d.day, b = d.month + 1, c = d.year;
  if (fmt == 2) a = d.month + 1, b = d.day;
  if (fmt == 3) a = d.year, c = d.day;
  if (withTime)
    vesk::Format(h->stringBuffer, kStringBufferSize, pattern, a, b, c, d.hours, d.minutes, d.seconds);
  else
    vesk::Format(h->stringBuffer, kStringBufferSize, pattern, a, b, c);
  return h->stringBuffer;
}

// "%<width>.<precision>f", as printing "%%%d.%df" would build it.
void FixedPattern(char* out, int width, int precision) {
  char* o = out;
  *o++ = '%';
  if (width >= 0) {
    char digits[12];
    int n = 0;
    do digits[n++] = char('0' + width % 10), width /= 10; while (width);
    while (n) *o++ = digits[--n];
  }
  *o++ = '.';
  char digits[12];
  int n = 0;
  do digits[n++] = char('0' + precision % 10), precision /= 10; while (precision);
  while (n) *o++ = digits[--n];
  *o++ = 'f';
  *o = 0;
}

// A stored number text that the fixed-point pattern would print back
// unchanged: right-aligned in the full width, an optional "-", no leading
// zeros, exactly the decimal count's digits, at most 15 significant digits
// and not zero. Converting and printing such a text gives the same text.
bool CanonicalNumber(const char* t, int width, int decimals) {
  int i = 0;
  while (i < width && t[i] == ' ') ++i;
  if (i < width && t[i] == '-') ++i;
  const int intStart = i;
  while (i < width && t[i] >= '0' && t[i] <= '9') ++i;
  const int intDigits = i - intStart;
  // This rejects a text with no integer digit, such as "-.5" or all blanks, and a leading zero
  // before further digits, such as "007". A lone "0" before the point is allowed.
  if (intDigits == 0 || (intDigits > 1 && t[intStart] == '0')) return false;
  int fracDigits = 0;
  if (decimals > 0) {
    if (i >= width || t[i] != '.') return false;
    ++i;
    while (i < width && t[i] >= '0' && t[i] <= '9') ++i, ++fracDigits;
    if (fracDigits != decimals) return false;
  }
  if (i != width) return false;
  int significant = 0;
  bool nonzero = false;
  // Significant digits are counted from the first nonzero one, and the point is skipped. For
  // example, "  12.50" with width 7 and 2 decimals has 4 significant digits and passes.
  for (int k = intStart; k < width; ++k) {
    if (t[k] == '.') continue;
    if (t[k] != '0') nonzero = true;
    if (nonzero) ++significant;
  }
  return nonzero && significant <= 15;
}

char* NumberText(TableHandle* h, const FieldEntry& e, int32_t f) {
  const int width = e.length;
  char stored[256];
  vesk::FieldBytes(h, f, stored, size_t(width));
  // When printing would reproduce the stored text, the stored text is copied as it is. Otherwise
  // the value is parsed by GetFloat and printed again with the field's width and decimals.
  if (vesk::NumberShownAsStored(h, e, stored)) {
    memcpy(h->stringBuffer, stored, size_t(width));
    h->stringBuffer[width] = 0;
    return h->stringBuffer;
  }
  char pattern[32];
  FixedPattern(pattern, width, e.decimals);
  vesk::Format(h->stringBuffer, kStringBufferSize, pattern, GetFloat(h, f));
  // One integer place: only a leading zero goes ("0.50" shows ".50"); a
  // digit stays, so 5.5 shows "5.50".
  if (e.decimals != 0 && int(e.length) - int(e.decimals) == 1 && h->stringBuffer[0] == '0')
    memmove(h->stringBuffer, h->stringBuffer + 1, strlen(h->stringBuffer));
  return h->stringBuffer;
}

double Level7Value(TableHandle* h, int32_t f) {
  uint8_t b[8];
  vesk::FieldBytes(h, f, b, 8);
  const double v = vesk::DecodeLevel7Double(b);
  // A value that is no finite number counts as 0 (its text holds an "N").
  char text[64];
  vesk::Format(text, sizeof text, "%20.8f", v);
  return strchr(text, 'N') ? 0.0 : v;
}

// Right-aligns the decimal digits of v in width, with a point before the
// last `decimals` digits: what "%<width>.<decimals>f" prints for v / 10^decimals
// while v has at most 15 digits (so the double holds it exactly enough).
char* FixedFromInteger(char* out, int64_t v, int width, int decimals) {
  char digits[32];
  int n = 0;
  const bool negative = v < 0;
  // The magnitude is taken in unsigned arithmetic, so negating the smallest int64_t still gives
  // 2^63.
  uint64_t u = negative ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  do digits[n++] = char('0' + u % 10), u /= 10; while (u);
  while (n <= decimals) digits[n++] = '0';
  char text[40];
  int t = 0;
  if (negative) text[t++] = '-';
  for (int i = n - 1; i >= 0; --i) {
    text[t++] = digits[i];
    if (i == decimals && decimals > 0) text[t++] = '.';
  }
  int pad = width > t ? width - t : 0;
  memset(out, ' ', size_t(pad));
  memcpy(out + pad, text, size_t(t));
  out[pad + t] = 0;
  return out;
}

char* Empty(TableHandle* h) {
  h->stringBuffer[0] = 0;
  return h->stringBuffer;
}

}  // namespace

namespace vesk {

// With rawNumbers set, any field without a zero byte is shown as stored. Otherwise the
// one-integer-place layout is excluded, because NumberText drops its leading zero, so a stored
// "0.50" would not match the shown ".50".
bool NumberShownAsStored(const TableHandle* h, const FieldEntry& e, const char* stored) {
  const int width = e.length, decimals = e.decimals;
  if (h->rawNumbers) return memchr(stored, 0, size_t(width)) == nullptr;
  return width <= 31 && !(decimals != 0 && width - decimals == 1) && CanonicalNumber(stored, width, decimals);
}

// The destination is zero-filled first, and the copy stops at the end of the record buffer. For
// example, with an offset 2 bytes before that end and n = 8, 2 bytes are copied and 6 stay zero;
// an offset past the end yields all zeros.
void FieldBytes(const TableHandle* h, int32_t f, void* dst, size_t n) {
  memset(dst, 0, n);
  const size_t off = h->fields[f].offset;
  if (off >= size_t(kRecordBufferSize)) return;
  const size_t avail = size_t(kRecordBufferSize) - off;
  memcpy(dst, h->recordBuffer + off, n < avail ? n : avail);
}

// The bytes of a binary field as a T.
template <class T>
T FieldAs(const TableHandle* h, int32_t f) {
  T v;
  FieldBytes(h, f, &v, sizeof v);
  return v;
}

// The 8 bytes are read most significant first. A set top bit marks a nonnegative value: clearing
// that bit leaves the IEEE bits, so 0xBFF0000000000000 gives 1.0. A clear top bit marks a negative
// value whose bits were inverted, so 0x400FFFFFFFFFFFFF gives -1.0.
double DecodeLevel7Double(const uint8_t bytes[8]) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | bytes[i];
  const uint64_t top = uint64_t(1) << 63;
  double d;
  if (v & top) {
    v &= ~top;
    memcpy(&d, &v, 8);
    return d;
  }
  v = ~v & ~top;
  memcpy(&d, &v, 8);
  return -d;
}

// When the header's version byte is 0xE5, the field is a 10-byte reference: it counts as present
// when any byte is nonzero, with the length in bytes 2..5 and the first block in bytes 6..9.
// Otherwise it is a 4-byte binary number or numeric text. The result is either those numbers or
// "Full memo"/"Empty memo", left-aligned in 10 characters.
char* MemoDisplay(TableHandle* h, int32_t f) {
  const FieldEntry& e = h->fields[f];
  int32_t reference = 0;
  bool present = false;
  uint32_t first = 0, length = 0;
  if (h->header[kHdrVersion] == 0xE5) {
    uint8_t b[10];
    FieldBytes(h, f, b, 10);
    for (uint8_t c : b)
      if (c) present = true;
    memcpy(&length, b + 2, 4);
    memcpy(&first, b + 6, 4);
  } else if (FieldLength(e) == 4) {
    reference = GetInt(h, f);
  } else {
    reference = int32_t(GetNumeric(h, f));
  }
  if (h->showMemoBlock) {
    if (present) Format(h->stringBuffer, kStringBufferSize, "%5d %5d", int(first), int(length));
    else Format(h->stringBuffer, kStringBufferSize, "%10d", int(reference));
  } else {
    Format(h->stringBuffer, kStringBufferSize, "%-10s", present || reference != 0 ? "Full memo" : "Empty memo");
  }
  return h->stringBuffer;
}

}  // namespace vesk

extern "C" {

// Mode 1 trims trailing spaces, mode 2 leading spaces and mode 3 both; any other mode leaves the
// text unchanged. It works on whatever text the last getter left in the shared string buffer.
char* VESKAPI DStrTrim(TableHandle* h, int32_t mode) {
  if (!vesk::IsOpen(h)) return nullptr;
  char* s = h->stringBuffer;
  if (mode == 1 || mode == 3) {
    size_t n = strlen(s);
    while (n > 0 && s[n - 1] == ' ') s[--n] = 0;
  }
  if (mode == 2 || mode == 3) {
    size_t lead = 0;
    while (s[lead] == ' ') ++lead;
    if (lead) memmove(s, s + lead, strlen(s + lead) + 1);
  }
  return s;
}

// The raw field bytes are limited to the string buffer's size less the terminator, then trimmed by
// h->trimMode.
char* VESKAPI GetString(TableHandle* h, int32_t f) {
  if (!vesk::IsOpen(h)) return nullptr;
  if (!vesk::IsField(h, f)) return Empty(h);
  const FieldEntry& e = h->fields[f];
  size_t len = size_t(vesk::FieldLength(e));
  if (len > size_t(kStringBufferSize) - 1) len = kStringBufferSize - 1;
  vesk::FieldBytes(h, f, h->stringBuffer, len);
  h->stringBuffer[len] = 0;
  return DStrTrim(h, h->trimMode);
}

// Every result except a calculated field's text is h->stringBuffer, so the next getter call
// overwrites it.
char* VESKAPI GetStr(TableHandle* h, int32_t f) {
  if (!vesk::IsOpen(h)) return nullptr;
  if (!vesk::IsField(h, f)) {
    // A calculated field that does not evaluate reads as "": callers use the text.
    char* s = vesk::CalcString(h, f);
    return s || !vesk::CalcSlot(h, f) ? s : Empty(h);
  }
  const FieldEntry& e = h->fields[f];
  switch (e.type) {
    case 'C': case 'L': case '0':
      return GetString(h, f);
    case 'D': case 'T': {
      const bool withTime = e.type == 'T';
      const DTRecord d = ReadDT(h, f);
      // The blank widths are 8 and 14 for the stored YYYYMMDD and YYYYMMDDhhmmss text, and 10 and
      // 19 for the formatted date and date-time patterns.
      if (!ValidDT(d)) return Blanks(h, withTime ? (h->dateFormat > 0 ? 19 : 14) : (h->dateFormat > 0 ? 10 : 8));
      if (h->dateFormat >= 1 && h->dateFormat <= 3) return FormatDate(h, d, withTime);
      return GetString(h, f);
    }
    case '@':
      if (h->dateFormat >= 1 && h->dateFormat <= 3) return FormatDate(h, DTRecord{}, true);
      return GetString(h, f);
    case 'N': case 'F':
      if (h->rawNumbers) {
        vesk::FieldBytes(h, f, h->stringBuffer, e.length);
        h->stringBuffer[e.length] = 0;
        return h->stringBuffer;
      }
      return NumberText(h, e, f);
    case 'Y': {
      // An 8-byte integer in units of 1/10000. Below 10^15 in magnitude it is printed exactly from
      // the integer, so 123456 shows "12.3456" right-aligned in 24 characters; larger values go
      // through a double.
      const int64_t v = vesk::FieldAs<int64_t>(h, f);
      const int64_t limit = 1000000000000000LL;
      if (v > -limit && v < limit) return FixedFromInteger(h->stringBuffer, v, 24, 4);
      vesk::Format(h->stringBuffer, kStringBufferSize, "%24.4f", GetCurrency(h, f));
      return h->stringBuffer;
    }
    case 'I': case '+':
      return FixedFromInteger(h->stringBuffer, GetInt(h, f), 10, 0);  // "%10ld"
    case 'O':
      vesk::Format(h->stringBuffer, kStringBufferSize, "%20.8f", Level7Value(h, f));
      return h->stringBuffer;
    case 'B':
      // A 'B' field of length 8 is a double printed 20 wide with the field's decimals; any other
      // length is a memo reference.
      if (e.length == 8) {
        char pattern[32];
        FixedPattern(pattern, 20, e.decimals);
        vesk::Format(h->stringBuffer, kStringBufferSize, pattern, GetDouble(h, f));
        return h->stringBuffer;
      }
      return vesk::MemoDisplay(h, f);
    case 'M': case 'G':
      return vesk::MemoDisplay(h, f);
    default:
      return Empty(h);
  }
}

// At most 31 bytes are parsed, so the zero-filled buffer always ends the text.
double VESKAPI GetNumeric(TableHandle* h, int32_t f) {
  if (!vesk::IsField(h, f)) return 0.0;
  const FieldEntry& e = h->fields[f];
  char text[32] = {0};
  vesk::FieldBytes(h, f, text, e.length < 31 ? e.length : 31);
  return vesk::StrToD(text, nullptr);
}

double VESKAPI GetFloat(TableHandle* h, int32_t f) { return GetNumeric(h, f); }

double VESKAPI GetDouble(TableHandle* h, int32_t f) {
  if (!vesk::IsField(h, f)) return 0.0;
  return vesk::FieldAs<double>(h, f);
}

double VESKAPI GetCurrency(TableHandle* h, int32_t f) {
  if (!vesk::IsField(h, f)) return 0.0;
  return double(vesk::FieldAs<int64_t>(h, f)) / 10000.0;
}

int32_t VESKAPI GetInt(TableHandle* h, int32_t f) {
  if (!vesk::IsField(h, f)) return 0;
  return vesk::FieldAs<int32_t>(h, f);
}

// Only the first byte counts; 'T', 't', 'Y' and 'y' are true and every other byte is false.
int32_t VESKAPI GetBool(TableHandle* h, int32_t f) {
  if (!vesk::IsField(h, f)) return 0;
  const uint8_t c = h->recordBuffer[h->fields[f].offset];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y' ? 1 : 0;
}

// Types without a numeric reading give 0. An index that is not a table field is tried as a
// calculated field.
double VESKAPI GetValue(TableHandle* h, int32_t f) {
  if (!vesk::IsField(h, f)) return vesk::CalcIsNumeric(h, f) ? vesk::CalcValue(h, f) : 0.0;
  const FieldEntry& e = h->fields[f];
  switch (e.type) {
    case 'N': case 'F': return GetFloat(h, f);
    case 'Y': return GetCurrency(h, f);
    case 'I': case '+': return GetInt(h, f);
    case 'O': return Level7Value(h, f);
    case 'B': return e.length == 8 ? GetDouble(h, f) : 0.0;
    default: return 0.0;
  }
}

int32_t VESKAPI GetSign(TableHandle* h, int32_t f) {
  double v;
  if (vesk::IsField(h, f)) v = GetValue(h, f);
  else v = vesk::IsCalcIndex(h, f) && h->calcFields ? vesk::CalcValue(h, f) : 0.0;
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}

DTRecord VESKAPI GetDT(TableHandle* h, int32_t f) { return ReadDT(h, f); }

// Returns 0 for a valid stored date and -1 otherwise.
int32_t VESKAPI GetDateTime(TableHandle* h, int32_t f) { return ValidDT(ReadDT(h, f)) ? 0 : -1; }

// Characters 4 and 9 are the two date separators in each of the patterns for formats 1 to 3, such
// as "%02d.%02d.%04d"; format 0 and the time separators are left unchanged. A zero character sets
// '.'.
void VESKAPI SetDateSeparator(TableHandle* h, int32_t character) {
  if (!h) return;
  const char c = (character & 0xFF) ? char(character & 0xFF) : '.';
  for (int i = 1; i < 4; ++i) {
    char* both[2] = {h->dateFormats[i], h->dateTimeFormats[i]};
    for (char* s : both) {
      if (!s || strlen(s) < 10) continue;
      s[4] = c;
      s[9] = c;
    }
  }
}

}  // extern "C"
