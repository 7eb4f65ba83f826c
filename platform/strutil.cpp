/*
 * Provides printf-style formatting, the locale's decimal and list separators, float formatting and
 * parsing in the general 15-digit format, and ANSI/UTF-16 conversion. The separators live in one
 * function-local static that is filled from the thread locale when the module loads, and the
 * setters overwrite it for the whole process. FloatToStr and TryStrToFloat both read the decimal
 * separator at each call, so a changed separator applies to both directions at once.
 */
#include "platform/strutil.h"

#include <windows.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/exceptions.h"
#include "platform/lists.h"

namespace platform {

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // The first pass measures the output on a copy of the arguments, because a va_list cannot be
  // reused after vsnprintf has consumed it; a negative or zero length yields an empty string.
  int n = __mingw_vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    // One extra byte makes room for the terminating null that vsnprintf writes, and the string is
    // then cut back to the real length.
    out.resize(static_cast<size_t>(n) + 1);
    __mingw_vsnprintf(&out[0], out.size(), format, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

void ListIndexError(long long index) {
  throw EListError(Format("List index out of bounds (%lld)", index));
}

namespace {

struct Separators {
  char decimal = '.';
  char list = ',';
};

char LocaleChar(LCTYPE type, char fallback) {
  char buffer[8] = {};
  // Only the first byte of the locale's string is used.
  if (GetLocaleInfoA(GetThreadLocale(), type, buffer, sizeof buffer) > 0 && buffer[0] != 0)
    return buffer[0];
  return fallback;
}

Separators& TheSeparators() {
  // Being a function-local static, the separators are filled correctly even if another module's
  // static initializer calls them before g_loaded is set.
  static Separators separators = [] {
    Separators s;
    s.decimal = LocaleChar(LOCALE_SDECIMAL, '.');
    s.list = LocaleChar(LOCALE_SLIST, ',');
    return s;
  }();
  return separators;
}

// Read at load, not at first use.
const Separators& g_loaded = TheSeparators();

} // namespace

char DecimalSeparator() { return TheSeparators().decimal; }
char ListSeparator() { return TheSeparators().list; }
void SetDecimalSeparator(char separator) { TheSeparators().decimal = separator; }
void SetListSeparator(char separator) { TheSeparators().list = separator; }

std::string FloatToStr(double value) {
  if (std::isinf(value))
    return std::signbit(value) ? "-INF" : "INF";
  if (std::isnan(value))
    return std::signbit(value) ? "-NAN" : "NAN";
  if (value == 0)
    return "0";
  // The exact decimal digits (far more than 15), rounded half away from zero
  // to 15 significant digits here.
  char buffer[80];
  __mingw_snprintf(buffer, sizeof buffer, "%.40e", std::fabs(value));
  // buffer: d.ddd...e[+-]XX
  std::string digits;
  const char* p = buffer;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9')
      digits += *p;
  int exponent = std::atoi(p + 1);
  // "%.40e" always produces more than 15 digits, so only the 16th digit decides rounding; the sign
  // was removed by fabs, so this rounds half away from zero.
  bool roundUp = digits.size() > 15 && digits[15] >= '5';
  digits.resize(15);
  if (roundUp) {
    int i = 14;
    while (i >= 0 && digits[static_cast<size_t>(i)] == '9') {
      digits[static_cast<size_t>(i)] = '0';
      --i;
    }
    // A carry through all nine-digit places turns 999... into 1000..., with one more in the
    // exponent.
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      digits.resize(15);
      ++exponent;
    } else {
      ++digits[static_cast<size_t>(i)];
    }
  }
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();

  const char sep = DecimalSeparator();
  std::string out = value < 0 ? "-" : "";
  // Scientific form: 1e20 gives digits "1" and exponent 20, printed as "1E20".
  if (exponent >= 15 || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += sep;
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    if (exponent < 0)
      out += '-';
    out += std::to_string(exponent < 0 ? -exponent : exponent);
  } else if (exponent < 0) {
    out += '0';
    out += sep;
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    size_t integerDigits = static_cast<size_t>(exponent) + 1;
    // For 123.456 the exponent is 2, so 3 integer digits come before the separator; 1500 pads
    // digits "15" with two zeros.
    if (digits.size() <= integerDigits) {
      out += digits;
      out.append(integerDigits - digits.size(), '0');
    } else {
      out.append(digits, 0, integerDigits);
      out += sep;
      out.append(digits, integerDigits, std::string::npos);
    }
  }
  return out;
}

bool TryStrToFloat(const std::string& text, double& value) {
  const char sep = DecimalSeparator();
  size_t i = 0, n = text.size();
  // Only spaces count as blanks here, so tabs make the text invalid.
  while (i < n && text[i] == ' ')
    ++i;
  std::string c; // the number in the C locale's notation
  if (i < n && (text[i] == '+' || text[i] == '-'))
    c += text[i++];
  size_t digits = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') {
    c += text[i++];
    ++digits;
  }
  // The locale separator is rewritten as '.', so strtod sees C notation; with ',' as separator,
  // "-1,5e3" becomes "-1.5e3", which is -1500.
  if (i < n && text[i] == sep) {
    c += '.';
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
      c += text[i++];
      ++digits;
    }
  }
  // There must be a digit on at least one side of the separator: "5." and ",5" parse, while ","
  // and "-" fail.
  if (digits == 0)
    return false;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    c += 'e';
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
      c += text[i++];
    size_t expDigits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
      c += text[i++];
      ++expDigits;
    }
    if (expDigits == 0)
      return false;
  }
  while (i < n && text[i] == ' ')
    ++i;
  if (i != n)
    return false;
  char* end = nullptr;
  double v = std::strtod(c.c_str(), &end);
  // Overflow to infinity is rejected, while underflow is accepted with strtod's result.
  if (end != c.c_str() + c.size() || std::isinf(v))
    return false;
  value = v;
  return true;
}

double StrToFloat(const std::string& text) {
  double value = 0;
  if (!TryStrToFloat(text, value))
    throw EConvertError(Format("'%s' is not a valid floating point value", text.c_str()));
  return value;
}

std::string WideToAnsi(const wchar_t* units, size_t count) {
  if (count == 0)
    return std::string();
  // The first call measures the converted length and the second fills a string of exactly that
  // size; a failed conversion returns an empty string.
  int n = WideCharToMultiByte(CP_ACP, 0, units, static_cast<int>(count), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, units, static_cast<int>(count), &out[0], n, nullptr, nullptr);
  return out;
}

std::wstring AnsiToWide(const std::string& text) {
  if (text.empty())
    return std::wstring();
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

std::string AnsiLowerCase(std::string text) {
  // The text is converted in place in the by-value copy, whose length stays the same.
  if (!text.empty())
    CharLowerBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

std::string AnsiUpperCase(std::string text) {
  if (!text.empty())
    CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

} // namespace platform
