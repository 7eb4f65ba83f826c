#pragma once
// The BIFF built-in functions by the number that function tokens carry:
// name and argument counts. ExcelFuncs.cpp is written by make_excel_funcs.py.
#include <cstdint>

namespace xls {

struct TExcelFunctions {
  uint8_t MinArgs;
  uint8_t MaxArgs; // 99: an open argument list
  // Operands of a fixed-argument token (one that carries no count).
  uint8_t FixedArgs;
  // Upper-case; a name that begins with a digit marks a function whose name
  // is the call's first argument (255: add-in and user-defined functions).
  const char* Name;
};

constexpr int kExcelFunctionCount = 368;
extern const TExcelFunctions ExcelFunctions[kExcelFunctionCount];

} // namespace xls
