#pragma once
// The plug-in as a host sees it: sheetfeed.dll loaded with LoadLibrary, its
// five exports found with GetProcAddress, and a driver for the sheet dialog
// that runs on a second thread.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace xlstest {

struct Plugin {
  using GetFieldFn = char*(__stdcall*)(int32_t, void*, double*, int32_t);
  using NoArgFn = int32_t(__stdcall*)();
  using OpenFn = int32_t(__stdcall*)(HWND, const char*);
  using NameFn = char*(__stdcall*)(char*);

  HMODULE module = nullptr;
  GetFieldFn GetField = nullptr;
  NoArgFn ReadRecord = nullptr, CloseFile = nullptr;
  OpenFn OpenFile = nullptr;
  NameFn GetName = nullptr;

  template <class F>
  static F Proc(HMODULE m, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
  }

  explicit Plugin(const char* path) {
    module = LoadLibraryA(path);
    if (!module)
      return;
    GetField = Proc<GetFieldFn>(module, "ImpGetField");
    ReadRecord = Proc<NoArgFn>(module, "ImpReadRecord");
    CloseFile = Proc<NoArgFn>(module, "ImpCloseFile");
    OpenFile = Proc<OpenFn>(module, "ImpOpenFile");
    GetName = Proc<NameFn>(module, "ImpGetName");
  }
  bool Ok() const { return module && GetField && ReadRecord && CloseFile && OpenFile && GetName; }
  std::string Field(int column, int keepAnsi = 1, double* value = nullptr) {
    double v = 0;
    return GetField(column, nullptr, value ? value : &v, keepAnsi);
  }
};

// What the driver does with the sheet dialog when it appears.
struct DialogAction {
  enum Kind { Choose, Cancel, Escape, CloseBox } kind = Choose;
  int sheet = 0;
  bool skipFirstRow = false;
};

// Waits on a second thread for the dialog of the given thread, records what
// it shows and answers it.
class DialogDriver {
public:
  struct Seen {
    bool shown = false;
    std::vector<std::string> items;
    std::string label, ok, cancel, check;
    RECT client = {};
    // The label's client area, its text's extent in its font (one line), and
    // the label's and the sheet list's places in the dialog.
    RECT labelClient = {}, labelRect = {}, comboRect = {};
    SIZE labelText = {};
    bool okDefault = false;
    HWND owner = nullptr;
  };

  DialogDriver(DWORD threadId, DialogAction action, int timeoutMs = 10000)
      : thread_([this, threadId, action, timeoutMs] { Run(threadId, action, timeoutMs); }) {}
  ~DialogDriver() { Stop(); }
  // Stops waiting and returns what was seen.
  const Seen& Stop() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    return seen_;
  }

private:
  static std::string Text(HWND w) {
    char buf[512] = {};
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
  }

  void Measure(HWND dialog) {
    HWND label = GetDlgItem(dialog, 100);
    GetClientRect(label, &seen_.labelClient);
    auto placeOf = [dialog](HWND w, RECT& r) {
      GetWindowRect(w, &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    };
    placeOf(label, seen_.labelRect);
    placeOf(GetDlgItem(dialog, 101), seen_.comboRect);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(label, WM_GETFONT, 0, 0)));
    RECT r = {0, 0, 0, 0};
    DrawTextA(dc, seen_.label.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
    seen_.labelText = {r.right, r.bottom};
    SelectObject(dc, old);
    DeleteDC(dc);
  }

  // The command a button click sends, again while the dialog stays open.
  void Post(HWND dialog, int id) {
    for (int k = 0; k < 100 && IsWindow(dialog) && !stop_; ++k) {
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
      Sleep(50);
    }
  }

  void Run(DWORD threadId, DialogAction action, int timeoutMs) {
    HWND dialog = nullptr;
    for (int waited = 0; !stop_ && waited < timeoutMs && !dialog; waited += 10) {
      EnumThreadWindows(
          threadId,
          [](HWND w, LPARAM p) -> BOOL {
            if (Text(w) == "Import from Excel. Options" && IsWindowVisible(w)) {
              *reinterpret_cast<HWND*>(p) = w;
              return FALSE;
            }
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&dialog));
      if (!dialog)
        Sleep(10);
    }
    if (!dialog)
      return;
    seen_.shown = true;
    seen_.owner = GetWindow(dialog, GW_OWNER);
    GetClientRect(dialog, &seen_.client);
    HWND combo = GetDlgItem(dialog, 101);
    LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char buf[512] = {};
      SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
      seen_.items.push_back(buf);
    }
    seen_.label = Text(GetDlgItem(dialog, 100));
    Measure(dialog);
    seen_.ok = Text(GetDlgItem(dialog, IDOK));
    seen_.cancel = Text(GetDlgItem(dialog, IDCANCEL));
    seen_.check = Text(GetDlgItem(dialog, 102));
    seen_.okDefault = (GetWindowLongA(GetDlgItem(dialog, IDOK), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
    switch (action.kind) {
    case DialogAction::Choose:
      SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(action.sheet), 0);
      if (action.skipFirstRow)
        SendMessageA(GetDlgItem(dialog, 102), BM_SETCHECK, BST_CHECKED, 0);
      Post(dialog, IDOK);
      break;
    case DialogAction::Cancel: Post(dialog, IDCANCEL); break;
    case DialogAction::Escape:
      PostMessageA(combo, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
      PostMessageA(combo, WM_KEYUP, VK_ESCAPE, 0xC0010001);
      break;
    case DialogAction::CloseBox: PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    }
  }

  std::atomic<bool> stop_{false};
  Seen seen_;
  std::thread thread_;
};

} // namespace xlstest
