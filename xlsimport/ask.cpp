/*
 * Builds the sheet-choice dialog as an in-memory template and runs it modally. TemplateWriter
 * serializes a header and five control records into a byte vector with placeholder sizes.
 * SheetDialogProc, on WM_INITDIALOG, sizes the window to a 281 x 120 client area centred on the
 * screen, places each control in pixels and lists one combo line per sheet. The DialogState passed
 * as lParam is kept in DWLP_USER so WM_COMMAND can record the selection, and ShowSheetDialog
 * copies it out only on OK.
 */
#include "ask.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "SheetData.h"
#include "XLSUtils.h"
#include "platform/strutil.h"

namespace xls {

// The number is one-based: index 0 gives "Sheet #1 / " followed by StoredNameText's result.
std::string SheetItemText(int index, const std::string& storedName) {
  return "Sheet #" + std::to_string(index + 1) + " / " + StoredNameText(storedName);
}

namespace {

// An in-memory dialog template; positions are set in pixels when it opens.
class TemplateWriter {
public:
  void Align4() {
    while (bytes_.size() % 4)
      bytes_.push_back(0);
  }
  // Writes the low 16 bits little-endian; higher bits are dropped.
  void Word(unsigned v) {
    bytes_.push_back(static_cast<uint8_t>(v));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
  }
  void DWord(uint32_t v) {
    Word(v & 0xFFFF);
    Word(v >> 16);
  }
  // Each char becomes one 16-bit unit of its unsigned byte value, followed by a zero unit, since
  // the template holds wide strings.
  void Text(const char* s) {
    for (; *s; ++s)
      Word(static_cast<uint8_t>(*s));
    Word(0);
  }
  // The order is style, extended style, item count, x, y, cx, cy, menu, class, caption, then the
  // point size and face that DS_SETFONT requires; items must equal the number of later Item calls.
  void Dialog(DWORD style, int items, const char* caption, int pointSize, const char* face) {
    DWord(style);
    DWord(0);
    Word(items);
    Word(0), Word(0), Word(188), Word(80);
    Word(0); // no menu
    Word(0); // default class
    Text(caption);
    Word(pointSize);
    Text(face);
  }
  // 0xFFFF followed by an atom selects a predefined window class by ordinal; the 10 x 10 size is
  // replaced by Place or PlaceLabel.
  void Item(DWORD style, int id, unsigned atom, const char* text) {
    Align4();
    DWord(style | WS_CHILD | WS_VISIBLE);
    DWord(0);
    Word(0), Word(0), Word(10), Word(10);
    Word(id);
    Word(0xFFFF);
    Word(atom);
    Text(text);
    Word(0); // no creation data
  }
  // The pointer stays valid only while this writer lives and no bytes are added, since a push_back
  // may reallocate.
  const DLGTEMPLATE* Get() {
    Align4();
    return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data());
  }

private:
  std::vector<uint8_t> bytes_;
};

// chosen and skip are written only when OK is pressed.
struct DialogState {
  TSheets* sheets;
  int chosen = 0;
  bool skip = false;
};

// A missing control is skipped; FALSE avoids repainting a dialog not yet shown.
void Place(HWND dialog, int id, int x, int y, int w, int h) {
  if (HWND c = GetDlgItem(dialog, id))
    MoveWindow(c, x, y, w, h, FALSE);
}

// Places the label at (x, y) at least minW x minH and as large as its text
// needs in the dialog's font, no wider than maxW: a word-wrapping static of
// a fixed size would hide its last words when the font is larger.
void PlaceLabel(HWND dialog, int id, int x, int y, int minW, int minH, int maxW) {
  HWND label = GetDlgItem(dialog, id);
  if (!label)
    return;
  char text[256] = {};
  GetWindowTextA(label, text, sizeof text);
  int w = minW, h = minH;
  // Measured on a memory DC: no device context of a window not yet shown.
  if (HDC dc = CreateCompatibleDC(nullptr)) {
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
    RECT line = {0, 0, 0, 0};
    DrawTextA(dc, text, -1, &line, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    // A 120-pixel line with minW 80 and maxW 265 gives w 120; a 300-pixel line is clamped to 265
    // and wraps below.
    w = std::max(minW, std::min(static_cast<int>(line.right), maxW));
    RECT wrapped = {0, 0, w, 0};
    DrawTextA(dc, text, -1, &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    h = std::max(minH, static_cast<int>(wrapped.bottom));
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  MoveWindow(label, x, y, w, h, FALSE);
}

INT_PTR CALLBACK SheetDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    auto* state = reinterpret_cast<DialogState*>(lParam);
    // The state lives on ShowSheetDialog's stack for the whole modal loop, so the stored pointer
    // stays valid for WM_COMMAND.
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    // Client area 281 x 120, centred on the screen.
    RECT r = {0, 0, 281, 120};
    // Grows the client rectangle by the caption and borders of this style.
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE)));
    const int w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2,
                 w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceLabel(dialog, idSSheetLabel1, 8, 8, 80, 13, 265);
    // A drop-down combo's height includes its list: 21 + 8 * 16 = 149 pixels.
    Place(dialog, idSSheetCb0, 8, 32, 265, 21 + 8 * 16);
    Place(dialog, idSSheetButton1, 88, 88, 89, 25);
    Place(dialog, idSSheetButton2, 184, 88, 89, 25);
    Place(dialog, idSSheetCb1, 8, 64, 265, 17);
    HWND combo = GetDlgItem(dialog, idSSheetCb0);
    for (int i = 0; i < state->sheets->Count(); ++i) {
      std::string item = SheetItemText(i, state->sheets->GetItem(i)->StoredName());
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    SetFocus(combo);
    return FALSE; // the focus is set
  }
  case WM_COMMAND: {
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
    const int id = LOWORD(wParam);
    if (id == IDOK) {
      LRESULT sel = SendDlgItemMessageA(dialog, idSSheetCb0, CB_GETCURSEL, 0, 0);
      // With no sheets or no selection CB_GETCURSEL gives CB_ERR, which falls back to sheet 0.
      state->chosen = sel == CB_ERR ? 0 : static_cast<int>(sel);
      state->skip = IsDlgButtonChecked(dialog, idSSheetCb1) == BST_CHECKED;
      EndDialog(dialog, IDOK);
      return TRUE;
    }
    if (id == IDCANCEL) { // Cancel, Esc and the close box
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    // Other commands, such as combo notifications, get default handling.
    return FALSE;
  }
  default: return FALSE;
  }
}

// Finds the module that contains SheetDialogProc, so the DLL rather than the host is the dialog's
// instance, without adding a reference.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&SheetDialogProc), &module);
  return module;
}

} // namespace

bool ShowSheetDialog(HWND parent, TSheets& sheets, int& chosen, bool& skipFirstRow) {
  TemplateWriter t;
  // The count 5 must match the five Item calls below.
  t.Dialog(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 5, SSheetCaption, 8, "MS Sans Serif");
  t.Item(SS_LEFT, idSSheetLabel1, 0x0082, "Select the sheet:");
  t.Item(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, idSSheetCb0, 0x0085, "");
  t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP, idSSheetButton1, 0x0080, "OK");
  t.Item(BS_PUSHBUTTON | WS_TABSTOP, idSSheetButton2, 0x0080, "Cancel");
  t.Item(BS_AUTOCHECKBOX | WS_TABSTOP, idSSheetCb1, 0x0080, "Skip first row");
  DialogState state{&sheets};
  INT_PTR result = DialogBoxIndirectParamA(ThisModule(), t.Get(), parent, SheetDialogProc,
                                           reinterpret_cast<LPARAM>(&state));
  // Cancel, or -1 when the dialog cannot be created, leaves chosen and skipFirstRow untouched.
  if (result != IDOK)
    return false;
  chosen = state.chosen;
  skipFirstRow = state.skip;
  return true;
}

} // namespace xls
