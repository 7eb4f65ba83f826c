#pragma once
// Answers every sheet dialog shown by a thread with OK, from a thread of its
// own while it lives: every third time with the first row skipped, choosing
// the first or the second sheet in turn.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace xlstest {

class SheetDialogAnswerer {
public:
  explicit SheetDialogAnswerer(DWORD thread) : thread_(thread), worker_([this] { Run(); }) {}
  ~SheetDialogAnswerer() { Stop(); }
  SheetDialogAnswerer(const SheetDialogAnswerer&) = delete;
  SheetDialogAnswerer& operator=(const SheetDialogAnswerer&) = delete;

  void Stop() {
    stop_ = true;
    if (worker_.joinable())
      worker_.join();
  }

private:
  void Run() {
    int n = 0;
    while (!stop_) {
      HWND dialog = nullptr;
      EnumThreadWindows(
          thread_,
          [](HWND w, LPARAM p) -> BOOL {
            char t[64] = {};
            GetWindowTextA(w, t, sizeof t);
            if (strcmp(t, "Import from Excel. Options") == 0 && IsWindowVisible(w)) {
              *reinterpret_cast<HWND*>(p) = w;
              return FALSE;
            }
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&dialog));
      if (dialog) {
        if (++n % 3 == 0)
          SendMessageA(GetDlgItem(dialog, 102), BM_SETCHECK, BST_CHECKED, 0);
        SendMessageA(GetDlgItem(dialog, 101), CB_SETCURSEL, n % 2, 0);
        // OK as the button would send it, again while the dialog stays.
        for (int k = 0; k < 50 && IsWindow(dialog) && !stop_; ++k) {
          PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
          Sleep(20);
        }
      }
      Sleep(2);
    }
  }

  DWORD thread_;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

} // namespace xlstest
