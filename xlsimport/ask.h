#pragma once
// The sheet dialog TSSheet: the user picks one sheet of the workbook and may
// skip its first row.
#include <windows.h>

#include <string>

namespace xls {

class TSheets;

// Control ids of the dialog (OK and Cancel answer their modal results 1 and 2).
enum : int {
  idSSheetLabel1 = 100,
  idSSheetCb0 = 101,
  idSSheetButton1 = IDOK,
  idSSheetButton2 = IDCANCEL,
  idSSheetCb1 = 102,
};

inline constexpr const char* SSheetCaption = "Import from Excel. Options";

// The item text of sheet i (0-based) with its stored name: the marker #1
// means raw UTF-16 bytes, converted with the system code page.
std::string SheetItemText(int index, const std::string& storedName);

// Shows the dialog modally on the parent window; true for OK with the chosen
// sheet and the "Skip first row" box, false for Cancel, Esc or closing.
bool ShowSheetDialog(HWND parent, TSheets& sheets, int& chosen, bool& skipFirstRow);

} // namespace xls
