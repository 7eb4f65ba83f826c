#pragma once
// Helpers of the report printer tests: a client window that records the
// messages the report printer posts or sends to it, and reports produced
// page by page through BeginDoc, NewPage and EndDoc.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/application.h"
#include "rpprinter.h"

namespace rptest {

// One colour a page, filling the whole page, with the page number on it.
const COLORREF kPageColours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                 RGB(255, 255, 0), RGB(0, 255, 255)};

class RecordingClient : public TRpPrinterClient {
public:
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Message& o) const {
      return message == o.message && wParam == o.wParam && lParam == o.lParam;
    }
  };

  RecordingClient() {
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = &RecordingClient::Proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "RpTestClient";
      RegisterClassA(&wc);
      registered = true;
    }
    window_ = CreateWindowA("RpTestClient", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~RecordingClient() override { DestroyWindow(window_); }

  HWND ClientHandle() const override { return window_; }
  void ReleasePrinter(TRpPrinter* printer) override { released.push_back(printer); }

  // Handles every waiting message.
  static void Pump() { platform::Application().ProcessMessages(); }

  std::vector<Message> messages;
  std::vector<TRpPrinter*> released;
  // Called for every message that arrives (after it is recorded).
  std::function<void(const Message&)> onMessage;

private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<RecordingClient*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self && message >= WM_USER && message < WM_USER + 16) {
      self->messages.push_back(Message{message, wParam, lParam});
      if (self->onMessage)
        self->onMessage(self->messages.back());
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
};

// Draws page i (from 1): its colour over the whole page and its number.
inline void DrawColouredPage(TRpPrinter& printer, int i) {
  platform::TCanvas* canvas = printer.GetCanvas();
  const RECT page{0, 0, printer.XSize(printer.PaperWidthValue()),
                  printer.YSize(printer.PaperLengthValue())};
  canvas->FillRect(page, kPageColours[(i - 1) % 5]);
  canvas->WriteText(printer.XPos(100), printer.YPos(100), "Page " + std::to_string(i));
}

// Produces a report of n coloured pages, with progress reported after each.
inline void ProduceReport(TRpPrinter& printer, int pages) {
  printer.BeginDoc();
  for (int i = 1; i <= pages; ++i) {
    printer.NewPage();
    DrawColouredPage(printer, i);
    printer.SetProgress(i * 10);
  }
  printer.EndDoc();
}

} // namespace rptest
