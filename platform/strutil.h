#pragma once
// Strings and numbers of the class layer: printf-style formatting, the
// general float format with 15 significant digits, text-to-number, ANSI and
// UTF-16 conversion, and the locale's decimal and list separators.
#include <cstddef>
#include <string>

namespace platform {

// printf-style text.
std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 1, 2)))
#endif
    ;

// The decimal separator and the list separator of the thread's locale, read
// once when the module is loaded ("." and "," when the locale has none).
// The setters replace them for the whole process (tests use them).
char DecimalSeparator();
char ListSeparator();
void SetDecimalSeparator(char separator);
void SetListSeparator(char separator);

// General float format with 15 significant digits: "INF", "NAN" (signed),
// scientific form ("1E20", "1.5E-5") when the decimal exponent is 15 or more
// or below -4, else fixed form; trailing zeros dropped; the decimal
// separator as above.
std::string FloatToStr(double value);

// Text to number with the decimal separator as above: optional blanks, sign,
// digits with at most one separator, optional exponent, optional blanks.
bool TryStrToFloat(const std::string& text, double& value);
// As TryStrToFloat; EConvertError "'%s' is not a valid floating point value".
double StrToFloat(const std::string& text);

// UTF-16 units to text in the system ANSI code page (characters it lacks
// become its default character), and back.
std::string WideToAnsi(const wchar_t* units, size_t count);
std::wstring AnsiToWide(const std::string& text);

// The text lower-cased or upper-cased by the system locale's rules.
std::string AnsiLowerCase(std::string text);
std::string AnsiUpperCase(std::string text);

} // namespace platform
