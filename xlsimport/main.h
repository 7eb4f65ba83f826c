#pragma once
// The five exported import functions of the plug-in (stdcall).
#include <windows.h>

#include <cstdint>
#include <string>

extern "C" {
char* __stdcall ImpGetField(int32_t column, void* name, double* value, int32_t keepAnsi);
int32_t __stdcall ImpReadRecord();
int32_t __stdcall ImpCloseFile();
int32_t __stdcall ImpOpenFile(HWND parent, const char* fileName);
char* __stdcall ImpGetName(char* buffer);
}

namespace xls {
class TXLSWorkbook;
// The open workbook, or null (for tests).
TXLSWorkbook* ImportWorkbook();
// The number of a field text: the class layer's text-to-number, 0.0 when the
// text is none.
double FieldTextToNumber(const std::string& text);
} // namespace xls
