// Writing field values into the record buffer.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "internal.h"

namespace {

// Offset and length (length-word rule) of field f when it lies inside the
// record buffer.
bool FieldSpan(TableHandle* h, int32_t f, int32_t* offset, int32_t* length) {
  if (!vesk::IsField(h, f)) return false;
  const FieldEntry& e = h->fields[f];
  *offset = e.offset;
  *length = vesk::FieldLength(e);
  return *offset + *length <= kRecordBufferSize;
}

// Stores n bytes at the start of field f when the field holds at least n.
void PutBytes(TableHandle* h, int32_t f, const void* bytes, int32_t n) {
  int32_t off, len;
  if (!FieldSpan(h, f, &off, &len) || len < n) return;
  memcpy(h->recordBuffer + off, bytes, size_t(n));
}

// Copies text to the start of field f when it is no longer than the field.
void PutText(TableHandle* h, int32_t f, const char* text, size_t n) {
  int32_t off, len;
  if (!FieldSpan(h, f, &off, &len) || n > size_t(len)) return;
  memcpy(h->recordBuffer + off, text, n);
}

int32_t DaysOfMonth(int32_t year, int32_t month) {
  static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && if_leap_year(year) ? 29 : kDays[month - 1];
}

// Leap years among 0 .. year - 1 (year 0 is one).
int64_t LeapYearsBefore(int32_t year) {
  if (year <= 0) return 0;
  const int64_t y = year - 1;
  return y / 4 - y / 100 + y / 400 + 1;
}

// Integer of the characters [pos, pos + n) of text; characters past its end
// count as absent.
int32_t Slice(const char* text, size_t textLen, size_t pos, size_t n) {
  char part[8] = {0};
  for (size_t i = 0; i < n && pos + i < textLen; ++i) part[i] = text[pos + i];
  return vesk::AtoI(part);
}

}  // namespace

extern "C" {

void VESKAPI SetString(TableHandle* h, int32_t f, const char* text) {
  int32_t off, len;
  if (!text || !FieldSpan(h, f, &off, &len)) return;
  size_t n = strlen(text);
  if (n > size_t(len)) n = size_t(len);
  memcpy(h->recordBuffer + off, text, n);
}

void VESKAPI SetNumeric(TableHandle* h, int32_t f, double x) {
  if (!vesk::IsField(h, f) || !std::isfinite(x)) return;
  char pattern[32], text[128];
  vesk::Format(pattern, sizeof pattern, "%%%d.0f", int(h->fields[f].length));
  const int n = vesk::Format(text, sizeof text, pattern, x);
  if (n >= int(sizeof text) - 1) return;  // needs more than the buffer holds
  if (n <= int(h->fields[f].length)) PutText(h, f, text, size_t(n));
}

void VESKAPI SetFloat(TableHandle* h, int32_t f, double x) {
  if (!vesk::IsField(h, f) || !std::isfinite(x)) return;
  const FieldEntry& e = h->fields[f];
  if (e.decimals == 0) {
    SetNumeric(h, f, x);
    return;
  }
  char pattern[32], text[128];
  vesk::Format(pattern, sizeof pattern, "%%%d.%df", int(e.length), int(e.decimals));
  int n = vesk::Format(text, sizeof text, pattern, x);
  if (n >= int(sizeof text) - 1) return;
  const int intWidth = int(e.length) - int(e.decimals);
  char* t = text;
  if (intWidth == 1) {
    // Only a leading zero may go: "0.50" is stored as ".50", "5.50" does
    // not fit.
    if (t[0] != '0') return;
    ++t, --n;
  }
  const char* dot = strchr(t, '.');
  if (!dot || dot - t > intWidth - 1 || n > int(e.length)) return;
  PutText(h, f, t, size_t(n));
}

void VESKAPI SetBool(TableHandle* h, int32_t f, int32_t value) {
  const char c = value ? 'T' : 'F';
  PutBytes(h, f, &c, 1);
}

void VESKAPI SetLogical(TableHandle* h, int32_t f, int32_t character) {
  char c = char(toupper(character & 0xFF));
  if (c != 'Y' && c != 'N' && c != 'T' && c != 'F') c = ' ';
  PutBytes(h, f, &c, 1);
}

void VESKAPI SetInt(TableHandle* h, int32_t f, int32_t value) { PutBytes(h, f, &value, 4); }

void VESKAPI SetDouble(TableHandle* h, int32_t f, double x) { PutBytes(h, f, &x, 8); }

void VESKAPI SetInvertedDouble(TableHandle* h, int32_t f, double x) {
  uint64_t v;
  memcpy(&v, &x, 8);
  v = x < 0 ? ~v : v | (uint64_t(1) << 63);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = uint8_t(v >> (56 - 8 * i));
  PutBytes(h, f, b, 8);
}

void VESKAPI SetCurrency(TableHandle* h, int32_t f, double x) {
  if (!std::isfinite(x)) return;
  // The shortest decimal text that reads back as x, times 10000, cut toward
  // zero: 0.57 gives 5700 where the binary product would give 5699, and
  // every digit of 123456789012.3456 is kept.
  char text[64];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, x, std::chars_format::scientific);
  if (r.ec != std::errc()) return;
  *r.ptr = 0;
  const char* p = text;
  const bool negative = *p == '-';
  if (negative) ++p;
  uint64_t digits = 0;
  int count = 0;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits = digits * 10 + uint64_t(*p - '0'), ++count;
  if (*p != 'e') return;
  const int exponent = atoi(p + 1);
  // Of the texts of that length that read back as x, the one nearest zero:
  // 98765432109876.54 rather than .55 (both name the same double).
  uint64_t least = 1;
  for (int i = 1; i < count; ++i) least *= 10;
  while (digits > least) {
    char other[64];
    char* end = other;
    if (negative) *end++ = '-';
    end = std::to_chars(end, other + 30, digits - 1).ptr;
    *end++ = 'e';
    end = std::to_chars(end, other + 60, exponent - (count - 1)).ptr;
    double back = 0;
    if (std::from_chars(other, end, back).ec != std::errc() || back != x) break;
    --digits;
  }
  int shift = exponent + 4 - (count - 1);
  for (; shift < 0 && digits; ++shift) digits /= 10;
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  for (; shift > 0 && digits; --shift) {
    if (digits > limit / 10) return;  // beyond the 64-bit range: unchanged
    digits *= 10;
  }
  if (digits > limit) return;
  const int64_t v = negative ? int64_t(0 - digits) : int64_t(digits);
  PutBytes(h, f, &v, 8);
}

void VESKAPI SetDateTime(TableHandle* h, int32_t f, int32_t year, int32_t month, int32_t day, int32_t hours,
                         int32_t minutes, int32_t seconds) {
  if (!vesk::IsField(h, f) || month < 1 || month > 12 || year < 0 || year > 9999) return;
  const FieldEntry& e = h->fields[f];
  const int32_t lw = vesk::FieldLength(e);
  if (e.type == 'T' && lw == 8) {
    int64_t days = day;
    for (int32_t m = 1; m < month; ++m) days += DaysOfMonth(year, m);
    days += int64_t(year) * 365 + LeapYearsBefore(year);
    const int32_t number = int32_t(days + 1721059);
    const int32_t ms = int32_t((int64_t(hours) * 3600 + int64_t(minutes) * 60 + seconds) * 1000);
    uint8_t b[8];
    memcpy(b, &number, 4);
    memcpy(b + 4, &ms, 4);
    PutBytes(h, f, b, 8);
    return;
  }
  char text[64];
  const int n = vesk::Format(text, sizeof text, "%04d%02d%02d%02d%02d%02d", year, month, day, hours, minutes, seconds);
  if (n > 31) return;
  if (e.type == 'D') {
    text[8] = 0;
    SetString(h, f, text);
  } else if (e.type == 'T' && n == 14) {
    SetString(h, f, text);
  }
}

void VESKAPI SetDate(TableHandle* h, int32_t f, int32_t year, int32_t month, int32_t day) {
  SetDateTime(h, f, year, month, day, 0, 0, 0);
}

void VESKAPI SetDateTimeS(TableHandle* h, int32_t f, const char* text) {
  if (!text || !vesk::IsField(h, f)) return;
  // Positions of year, month, day, hours, minutes, seconds (start, length).
  static const uint8_t kPos[4][6] = {{0, 4, 6, 8, 10, 12}, {6, 3, 0, 11, 14, 17}, {6, 0, 3, 11, 14, 17},
                                     {0, 5, 8, 11, 14, 17}};
  const int row = h->dateFormat >= 1 && h->dateFormat <= 3 ? h->dateFormat : 0;
  const uint8_t* pos = kPos[row];
  const size_t yearLen = 4, partLen = 2;
  const size_t len = strlen(text);
  const int32_t year = Slice(text, len, pos[0], yearLen);
  const int32_t month = Slice(text, len, pos[1], partLen);
  const int32_t day = Slice(text, len, pos[2], partLen);
  int32_t hours = 0, minutes = 0, seconds = 0;
  const uint8_t type = h->fields[f].type;
  if (type == 'T' || type == '@') {
    hours = Slice(text, len, pos[3], partLen);
    minutes = Slice(text, len, pos[4], partLen);
    seconds = Slice(text, len, pos[5], partLen);
  }
  if (month == 0 || day == 0) {
    ClearField(h, f);
    return;
  }
  if (type == '@') return;
  SetDateTime(h, f, year, month, day, hours, minutes, seconds);
}

void VESKAPI SetDateS(TableHandle* h, int32_t f, const char* text) {
  if (!text) return;
  char part[11] = {0};
  const size_t cut = h && h->dateFormat != 0 ? 10 : 8;
  for (size_t i = 0; i < cut && text[i]; ++i) part[i] = text[i];
  SetDateTimeS(h, f, part);
}

void VESKAPI SetDateTimeI(TableHandle* h, int32_t f, int32_t time) {
  const time_t t = time_t(time);
  const struct tm* tm = localtime(&t);
  if (!tm) return;
  SetDateTime(h, f, tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
}

void VESKAPI SetValue(TableHandle* h, int32_t f, const char* text, double x) {
  if (!vesk::IsField(h, f)) return;
  const FieldEntry& e = h->fields[f];
  switch (e.type) {
    case 'D': SetDateS(h, f, text); return;
    case 'T': case '@': SetDateTimeS(h, f, text); return;
    case 'L': if (text) SetLogical(h, f, uint8_t(text[0])); return;
    case 'C': SetString(h, f, text); return;
    case 'N': case 'F': SetFloat(h, f, x); return;
    case 'O': SetInvertedDouble(h, f, x); return;
    case 'Y': SetCurrency(h, f, x); return;
    case 'I': case '+':
      if (!std::isfinite(x)) return;
      SetInt(h, f, x > 2147483647.0 || x < -2147483648.0 ? 0 : int32_t(x));
      return;
    case 'B':
      if (!vesk::MemoLike(e)) {
        SetDouble(h, f, x);
        return;
      }
      break;
    case 'M': case 'G': break;
    default: return;
  }
  if (!text) return;
  if (x > 0) {
    if (x <= 2147483647.0) SetMemoBuf(h, f, text, int32_t(x));
  } else {
    SetMemo(h, f, text);
  }
}

}  // extern "C"
