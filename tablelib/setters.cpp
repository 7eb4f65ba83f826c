// Writing field values into the record buffer.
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
  // The stored integer is the shortest decimal text that reads back as x
  // (of several as short, the one nearest zero), times 10000, cut toward
  // zero: 0.57 gives 5700 where the binary product would give 5699, and
  // 123456789012.3456 keeps every digit. Worked out exactly on integers:
  // x is m * 2^e, and the decimals that read back as x fill the interval
  // (2m - 1) * 2^(e - 1) .. (2m + 1) * 2^(e - 1), ends included when m is
  // even (the reading rounds ties to even).
  uint64_t bits;
  memcpy(&bits, &x, 8);
  const bool negative = bits >> 63;
  const int biased = int(bits >> 52 & 0x7FF);
  uint64_t m = bits & ((uint64_t(1) << 52) - 1);
  if (biased == 0x7FF) return;  // no finite number
  int e = -1074;
  if (biased != 0) m |= uint64_t(1) << 52, e = biased - 1075;
  if (e > -3) return;  // 2^50 and above: beyond the 64-bit range
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  uint64_t k = 0;
  if (m != 0) {
    // The interval in ten-thousandths (10000 = 625 * 2^4): lo / 2^s to
    // hi / 2^s. Below a power of two the next lower double is half as far.
    const bool closer = biased > 1 && m == uint64_t(1) << 52;
    const uint64_t lo = (closer ? 4 * m - 1 : 2 * m - 1) * 625, hi = (closer ? 4 * m + 2 : 2 * m + 1) * 625;
    const int s = (closer ? 2 - e : 1 - e) - 4;
    const bool ends = (m & 1) == 0;
    auto down = [s](uint64_t v) { return s >= 64 ? 0 : v >> s; };
    auto whole = [s](uint64_t v) { return s >= 64 ? v == 0 : (v & ((uint64_t(1) << s) - 1)) == 0; };
    const uint64_t first = down(lo) + (whole(lo) && ends ? 0 : 1);
    const uint64_t last = down(hi) - (whole(hi) && !ends ? 1 : 0);
    if (first > limit) return;  // beyond the 64-bit range: unchanged
    if (first <= last) {
      // Ten-thousandths in the interval: the shortest text is the one with
      // the most trailing zeros, the smallest of them.
      for (uint64_t p = 10000000000000000000ull;; p /= 10) {
        const uint64_t c = first % p == 0 ? first : (first / p + 1) * p;
        if (c <= last) {
          k = c;
          break;
        }
      }
    } else {
      // No ten-thousandth between x and its shortest text: cut x itself.
      k = e + 4 > 0 ? (m * 625) << (e + 4) : -(e + 4) >= 64 ? 0 : (m * 625) >> -(e + 4);
    }
  }
  if (k > limit) return;
  const int64_t v = negative ? int64_t(0 - k) : int64_t(k);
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
