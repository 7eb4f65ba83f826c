#include "XLSUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/lists.h"
#include "platform/strutil.h"

namespace xls {

void ReadBiffString(TExcelVersion version, const uint8_t* p, int count, std::string& text) {
  ReadBiffString(version, p, count, static_cast<size_t>(-1), text);
}

void ReadBiffString(TExcelVersion version, const uint8_t* p, int count, size_t available,
                    std::string& text) {
  text.clear();
  if (count <= 0)
    return;
  size_t n = static_cast<size_t>(count);
  if (version == xvExcel97) {
    if (available == 0)
      return;
    const uint8_t option = p[0];
    ++p;
    --available;
    if (option == 0) {
      text.assign(reinterpret_cast<const char*>(p), n < available ? n : available);
    } else {
      if (n > available / 2)
        n = available / 2;
      std::wstring units(n, L'\0');
      for (size_t i = 0; i < n; ++i)
        units[i] = static_cast<wchar_t>(p[2 * i] | (p[2 * i + 1] << 8));
      text = platform::WideToAnsi(units.data(), n);
    }
  } else {
    text.assign(reinterpret_cast<const char*>(p), n < available ? n : available);
  }
}

std::string StoredNameText(const std::string& storedName) {
  if (storedName.empty())
    return std::string();
  if (storedName[0] != '\1')
    return storedName.substr(1);
  const size_t n = (storedName.size() - 1) / 2;
  std::wstring units(n, L'\0');
  for (size_t i = 0; i < n; ++i)
    units[i] = static_cast<wchar_t>(static_cast<uint8_t>(storedName[1 + 2 * i]) |
                                    (static_cast<uint8_t>(storedName[2 + 2 * i]) << 8));
  return platform::WideToAnsi(units.data(), n);
}

double TRecordView::F64(size_t offset) const {
  const uint64_t bits = U32(offset) | (static_cast<uint64_t>(U32(offset + 4)) << 32);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

std::string TRecordView::Utf16Text(size_t offset, size_t count) const {
  count = std::min(count, Available(offset) / 2);
  std::wstring units;
  units.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const wchar_t unit = static_cast<wchar_t>(U16(offset + 2 * i));
    if (unit == 0)
      break;
    units.push_back(unit);
  }
  return platform::WideToAnsi(units.data(), units.size());
}

std::string NumberText(double value) {
  std::string out;
  NumberText(value, out);
  return out;
}

namespace {
// Writes the digits of u so that they end just before end; the first digit.
char* DigitsBefore(char* end, uint64_t u) {
  do {
    *--end = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  return end;
}
} // namespace

bool NumberText(double value, std::string& out) {
  if (value > -1e15 && value < 1e15 && value != 0 && value == static_cast<double>(static_cast<int64_t>(value))) {
    // Whole numbers below 10^15 are their digits.
    char digits[24];
    const int64_t v = static_cast<int64_t>(value);
    uint64_t u = v < 0 ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
    char* p = DigitsBefore(digits + sizeof digits, u);
    if (v < 0)
      *--p = '-';
    out.assign(p, digits + sizeof digits);
    return true;
  }
  if (!std::isfinite(value) || value == 0) {
    out = platform::FloatToStr(value);
    return false;
  }
  // Up to four decimals: when value * 10^k is a whole number below 10^15
  // that divided back gives the value, its digits are the value's shortest
  // ones (15 digits or fewer tell doubles apart), shown without exponent.
  static const double kScale[] = {10.0, 100.0, 1000.0, 10000.0};
  if (value > -1e15 && value < 1e15) {
    for (int k = 0; k < 4; ++k) {
      const double y = value * kScale[k];
      if (!(y > -1e15 && y < 1e15) || y != static_cast<double>(static_cast<int64_t>(y)) || y / kScale[k] != value)
        continue;
      const int64_t v = static_cast<int64_t>(y);
      uint64_t u = v < 0 ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
      int decimals = k + 1;
      while (decimals > 1 && u % 10 == 0) {
        u /= 10;
        --decimals;
      }
      char text[32];
      char* p = text + sizeof text;
      for (int i = 0; i < decimals; ++i) {
        *--p = static_cast<char>('0' + u % 10);
        u /= 10;
      }
      *--p = platform::DecimalSeparator();
      p = DigitsBefore(p, u);
      if (v < 0)
        *--p = '-';
      out.assign(p, text + sizeof text);
      return true;
    }
  }
  // The shortest digits that give a normal number back: when there are 15
  // or fewer, the number lies closer to them than half a unit of the 15th
  // digit, so they are its 15-digit rounding. With 16 or 17 no halfway point
  // of the 15th digit lies between them and the number (it would be shorter
  // digits closer to the number), so rounding them rounds the number, unless
  // they are such a point themselves (16 digits ending in 5). Then, and for
  // numbers that are not normal, 41 significant digits, rounded half away
  // from zero to 15.
  char buffer[80];
  std::to_chars_result r{buffer, std::errc::value_too_large};
  if (std::isnormal(value))
    r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
  if (r.ec != std::errc())
    r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 40);
  else {
    int count = 0;
    char last = '0';
    for (const char* q = buffer; q < r.ptr && *q != 'e'; ++q)
      if (*q >= '0' && *q <= '9')
        ++count, last = *q;
    if (count > 17 || (count == 16 && last == '5'))
      r = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 40);
  }
  if (r.ec != std::errc()) {
    out = platform::FloatToStr(value);
    return false;
  }
  char digits[48];
  int n = 0;
  const char* p = buffer;
  for (; p < r.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9')
      digits[n++] = *p;
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
  // Up to 15 shortest digits read back as the value itself.
  const bool exact = n <= 15;
  const bool roundUp = n > 15 && digits[15] >= '5';
  n = std::min(n, 15);
  if (roundUp) {
    int i = 14;
    while (i >= 0 && digits[i] == '9')
      digits[i--] = '0';
    if (i < 0) {
      digits[0] = '1';
      for (int k = 1; k < 15; ++k)
        digits[k] = '0';
      ++exponent;
    } else {
      ++digits[i];
    }
  }
  while (n > 1 && digits[n - 1] == '0')
    --n;
  const char sep = platform::DecimalSeparator();
  // At most sign, 20 leading zeros and point, 15 digits, "E-324".
  char text[48];
  char* q = text;
  if (value < 0)
    *q++ = '-';
  if (exponent >= 15 || exponent < -4) {
    *q++ = digits[0];
    if (n > 1) {
      *q++ = sep;
      q = std::copy(digits + 1, digits + n, q);
    }
    *q++ = 'E';
    if (exponent < 0)
      *q++ = '-';
    q = std::to_chars(q, text + sizeof text, exponent < 0 ? -exponent : exponent).ptr;
  } else if (exponent < 0) {
    *q++ = '0';
    *q++ = sep;
    q = std::fill_n(q, -exponent - 1, '0');
    q = std::copy(digits, digits + n, q);
  } else {
    const int whole = exponent + 1;
    if (n <= whole) {
      q = std::copy(digits, digits + n, q);
      q = std::fill_n(q, whole - n, '0');
    } else {
      q = std::copy(digits, digits + whole, q);
      *q++ = sep;
      q = std::copy(digits + whole, digits + n, q);
    }
  }
  out.assign(text, q);
  return exact;
}

uint32_t StringHash16(const uint8_t* bytes, size_t count) {
  uint16_t h = 0;
  for (size_t i = 0; i < count; ++i) {
    h = static_cast<uint16_t>((h << 5) | (h >> 11));
    h = static_cast<uint16_t>((h & 0xFF00) | ((h & 0xFF) ^ bytes[i]));
  }
  return h;
}

int ErrorCodeIndex(int code) {
  switch (code) {
  case 0x00: return 1;
  case 0x07: return 2;
  case 0x0F: return 3;
  case 0x17: return 4;
  case 0x1D: return 5;
  case 0x24: return 6;
  case 0x2A: return 7;
  default: return 0;
  }
}

void ErrorCodeText(int code, std::string& text) {
  int index = ErrorCodeIndex(code);
  text = index == 0 ? "#???" : CellErrorNames[index];
}

void CellRefText(int column, int row, bool absColumn, std::string& text, bool absRow) {
  text.clear();
  if (absColumn)
    text += '$';
  if (column < 26) {
    text += static_cast<char>(65 + column);
  } else {
    text += static_cast<char>(64 + column / 26);
    text += static_cast<char>(65 + column % 26);
  }
  if (absRow)
    text += '$';
  text += std::to_string(row + 1);
}

int HexStringToBytes(const std::string& text, std::vector<uint8_t>& buffer) {
  auto value = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c - 'A' + 10; };
  size_t n = text.size() / 2;
  buffer.assign(n, 0);
  for (size_t i = 0; i < n; ++i)
    buffer[i] = static_cast<uint8_t>(16 * value(text[2 * i]) + value(text[2 * i + 1]));
  return static_cast<int>(n);
}

int CharPos(char ch, const std::string& text) {
  size_t pos = text.find(ch);
  return pos == std::string::npos ? -1 : static_cast<int>(pos) + 1;
}

void TStyles::AddStyle(const uint8_t* bytes) {
  Entry e;
  std::memcpy(e.data(), bytes, 4);
  entries_.push_back(e);
}

const TStyles::Entry& TStyles::Get(int index) const {
  if (index < 0 || index >= Count())
    platform::ListIndexError(index);
  return entries_[static_cast<size_t>(index)];
}

void TOptionsDialog::SetUserName(const std::string& name) { userName_ = name.substr(0, 255); }

} // namespace xls

