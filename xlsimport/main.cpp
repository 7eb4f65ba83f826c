#include "main.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "XLSWorkbook.h"
#include "ask.h"
#include "platform/strutil.h"

namespace {

std::unique_ptr<xls::TXLSWorkbook> g_workbook;
int32_t g_sheet = 0;
int32_t g_row = -1;
std::string g_field;

const char kImportName[] = "Import from Excel files (*.xls)";

} // namespace

namespace xls {
TXLSWorkbook* ImportWorkbook() { return g_workbook.get(); }

// The field text as a number; 0.0 when it is none.
double FieldTextToNumber(const std::string& text) {
  // Numbers as the cells give them ([-]digits[,digits][E[-]digits]) are read
  // directly; any other text goes through the class layer's conversion.
  const char sep = platform::DecimalSeparator();
  const size_t n = text.size();
  // No number starts otherwise than with blanks, a sign, a digit or the
  // separator (most texts are words).
  size_t k = 0;
  while (k < n && text[k] == ' ')
    ++k;
  char first = k < n ? text[k] : '\0';
  if ((first == '+' || first == '-') && k + 1 < n)
    first = text[k + 1];
  if (!(first >= '0' && first <= '9') && first != sep)
    return 0.0;
  char c[64];
  if (n > 0 && n < sizeof c) {
    size_t i = 0;
    auto digits = [&] {
      size_t start = i;
      while (i < n && text[i] >= '0' && text[i] <= '9')
        c[i] = text[i], ++i;
      return i > start;
    };
    if (text[0] == '-')
      c[i++] = '-';
    bool ok = digits();
    if (ok && i < n && text[i] == sep) {
      c[i++] = '.';
      ok = digits();
    }
    if (ok && i < n && text[i] == 'E') {
      c[i++] = 'e';
      if (i < n && text[i] == '-')
        c[i++] = '-';
      ok = digits();
    }
    double value = 0.0;
    if (ok && i == n) {
      auto r = std::from_chars(c, c + n, value);
      if (r.ec == std::errc() && r.ptr == c + n && std::isfinite(value))
        return value;
    }
  }
  double value = 0.0;
  if (!platform::TryStrToFloat(text, value))
    return 0.0;
  return value;
}
} // namespace xls

extern "C" {

char* __stdcall ImpGetName(char* buffer) {
  if (buffer)
    std::memcpy(buffer, kImportName, sizeof(kImportName));
  return buffer;
}

int32_t __stdcall ImpOpenFile(HWND parent, const char* fileName) {
  int32_t result = 1;
  try {
    // A workbook left open by the host is freed first.
    g_workbook.reset();
    g_sheet = 0;
    g_row = -1;
    g_workbook = std::make_unique<xls::TXLSWorkbook>();
    if (fileName) {
      g_workbook->Filename = fileName;
      g_workbook->Read();
      int chosen = 0;
      bool skipFirst = false;
      if (g_workbook->Sheets().Count() < 2) {
        result = 0;
      } else if (xls::ShowSheetDialog(parent, g_workbook->Sheets(), chosen, skipFirst)) {
        g_sheet = chosen;
        if (skipFirst)
          g_row = 0;
        result = 0;
      }
    }
  } catch (...) {
    result = 1;
  }
  // Nothing of a workbook that is not imported stays on disk: its picture
  // files go now.
  if (result != 0 && g_workbook) {
    try {
      g_workbook->Clear();
    } catch (...) {
    }
  }
  return result;
}

int32_t __stdcall ImpReadRecord() {
  if (!g_workbook || g_sheet < 0 || g_sheet >= g_workbook->Sheets().Count())
    return 1;
  if (g_workbook->Sheets().GetItem(g_sheet)->LastRow > g_row) {
    ++g_row;
    return 0;
  }
  return 1;
}

char* __stdcall ImpGetField(int32_t column, void* name, double* value, int32_t keepAnsi) {
  // The name is not read.
  g_field.clear();
  double number = 0.0;
  bool known = false;
  try {
    // A column outside 0..255 gives an empty field rather than the column
    // modulo 256, whose text belongs to another field.
    if (g_workbook && g_row >= 0 && column >= 0 && column <= 255 && g_sheet < g_workbook->Sheets().Count())
      known = g_workbook->Sheets().GetItem(g_sheet)->CellAsText(column, g_row, g_field, &number);
  } catch (...) {
    g_field.clear();
    known = false;
  }
  // A number's text that reads back as the number itself is not read again.
  if (!known)
    number = xls::FieldTextToNumber(g_field);
  if (value)
    *value = number;
  // g_field is the plug-in's own copy: converted in place.
  if (keepAnsi == 0 && !g_field.empty())
    CharToOemBuffA(g_field.data(), g_field.data(), static_cast<DWORD>(g_field.size()));
  return g_field.data();
}

int32_t __stdcall ImpCloseFile() {
  g_workbook.reset();
  return 0;
}

} // extern "C"
