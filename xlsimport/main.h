#pragma once
// The five exported import functions of the plug-in (stdcall).
#include <windows.h>

#include <cstdint>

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
} // namespace xls
