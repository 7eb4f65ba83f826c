#pragma once
// Answers every sheet dialog that a thread shows with OK, now and then with
// "Skip first row" ticked and the second sheet chosen, from a second thread,
// until it is destroyed.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace xlstest {

class SheetDialogAnswerer {
public:
  explicit SheetDialogAnswerer(DWORD threadId) : thread_([this, threadId] { Run(threadId); }) {}
  ~SheetDialogAnswerer() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
  }
  SheetDialogAnswerer(const SheetDialogAnswerer&) = delete;
  SheetDialogAnswerer& operator=(const SheetDialogAnswerer&) = delete;

private:
  void Run(DWORD threadId) {
    int n = 0;
    while (!stop_) {
      HWND dialog = nullptr;
      EnumThreadWindows(
          threadId,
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

  std::atomic<bool> stop_{false};
  std::thread thread_;
};

} // namespace xlstest
