#pragma once
// Report files and helpers shared by the tests of the viewer's windows.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "rpprev.h"
#include "rppreview.h"
#include "rptestutil.h"
#include "vprincipal.h"
#include "../platform/window_driver.h"

namespace viewertest {

// A page of A4 size whose upper part is a box of the seed's colour.
inline rptest::Bytes ColourPage(int seed) {
  RECT frame = {0, 0, 21000, 29700};
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, &frame, "test\0page\0");
  HBRUSH fill = CreateSolidBrush(RGB(seed * 37 % 256, seed * 91 % 256, 200));
  RECT box = {100, 100, 500, 400};
  FillRect(dc, &box, fill);
  DeleteObject(fill);
  const std::string text = "Page " + std::to_string(seed);
  TextOutA(dc, 100, 450, text.c_str(), static_cast<int>(text.size()));
  HENHMETAFILE page = CloseEnhMetaFile(dc);
  rptest::Bytes bits = rptest::EmfBits(page);
  DeleteEnhMetaFile(page);
  return bits;
}

// The colour of a page's box.
inline COLORREF PageFill(int seed) { return RGB(seed * 37 % 256, seed * 91 % 256, 200); }

// A report file of `pages` colour pages (seeds first, first+1, ...), by
// default with the 128-byte header and uncompressed.
inline rptest::Bytes ReportBytes(int pages, int first = 1, int headerSize = 128, bool compressed = false) {
  std::vector<rptest::RecordSpec> records;
  for (int i = 0; i < pages; ++i) {
    rptest::RecordSpec r;
    r.number = i + 1;
    r.payload = ColourPage(first + i);
    if (compressed)
      r.payload = rptest::CompressedPayload(r.payload);
    records.push_back(r);
  }
  return rptest::BuildReport(headerSize, pages, compressed, records);
}

// The page image's rectangle in the preview's client coordinates.
inline RECT ImageBounds(TRpPreview* p) {
  RECT r;
  GetWindowRect(p->Image()->Handle(), &r);
  MapWindowPoints(nullptr, p->Handle(), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The colour of the page image where a colour page has its box (see
// ColourPage), in a capture of the preview.
inline COLORREF ShownFill(TRpPreview* p, const windowdriver::Capture& c) {
  const RECT r = ImageBounds(p);
  const int x = r.left + (r.right - r.left - 4) * 35 / 100, y = r.top + (r.bottom - r.top - 4) / 5;
  if (x < 0 || y < 0 || x >= c.width || y >= c.height)
    return CLR_INVALID;
  return c.At(x, y);
}

// The files the window tests open, written into a scratch folder of the
// given name: a 3-page report, a 2-page one (seeds 7 and 8) and a text that
// is no report.
struct ReportFiles {
  std::string folder, three, two, notes;
  explicit ReportFiles(const char* name)
      : folder(rptest::ScratchFolder(name)), three(folder + "three.rpf"), two(folder + "two.rpf"),
        notes(folder + "notes.rpf") {
    rptest::WriteFileBytes(three, ReportBytes(3));
    rptest::WriteFileBytes(two, ReportBytes(2, 7));
    const char text[] = "Quarterly notes, not a report.\r\n";
    rptest::WriteFileBytes(notes, rptest::Bytes(text, text + sizeof text - 1));
  }
};

// The file dialogs answer from a queue of names ("" cancels); every request
// is kept.
struct DialogScript {
  std::vector<std::string> answers;
  std::vector<int> filterIndexes;
  std::vector<platform::FileDialogRequest> requests;
  DialogScript() {
    platform::SetFileDialogChooser([this](platform::FileDialogRequest& request) {
      requests.push_back(request);
      if (answers.empty())
        return false;
      std::string name = answers.front();
      answers.erase(answers.begin());
      int index = 1;
      if (!filterIndexes.empty()) {
        index = filterIndexes.front();
        filterIndexes.erase(filterIndexes.begin());
      }
      if (name.empty())
        return false;
      request.fileName = name;
      request.filterIndex = index;
      return true;
    });
  }
  ~DialogScript() { platform::SetFileDialogChooser(nullptr); }
};

// What the error box and the message boxes would show.
struct BoxRecorder {
  std::vector<std::string> errors;
  std::vector<std::string> messages;
  BoxRecorder() {
    platform::Application().SetErrorBox(
        [this](const std::string& text, const std::string&) { errors.push_back(text); });
    platform::SetMessageDialogHook([this](const std::string& text, const std::string&, UINT) {
      messages.push_back(text);
      return IDOK;
    });
  }
  ~BoxRecorder() {
    platform::Application().SetErrorBox(nullptr);
    platform::SetMessageDialogHook(nullptr);
  }
};

// The real error box (a message box of this thread): every text it showed is
// kept, and each box is closed with its OK button as soon as it is seen.
class ErrorBoxWatcher {
public:
  ErrorBoxWatcher() {
    current_ = this;
    timer_ = SetTimer(nullptr, 0, 100, &ErrorBoxWatcher::Tick);
  }
  ~ErrorBoxWatcher() {
    KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  ErrorBoxWatcher(const ErrorBoxWatcher&) = delete;
  ErrorBoxWatcher& operator=(const ErrorBoxWatcher&) = delete;

  struct Box {
    std::string caption, text;
  };
  std::vector<Box> boxes;

private:
  static BOOL CALLBACK FindText(HWND child, LPARAM data) {
    char kind[32] = {};
    GetClassNameA(child, kind, sizeof kind);
    const std::string text = windowdriver::WindowText(child);
    if (lstrcmpiA(kind, "Static") == 0 && !text.empty())
      *reinterpret_cast<std::string*>(data) = text;
    return TRUE;
  }
  static BOOL CALLBACK FindBox(HWND window, LPARAM) {
    char kind[32] = {};
    GetClassNameA(window, kind, sizeof kind);
    if (std::string(kind) != "#32770" || !IsWindowVisible(window))
      return TRUE;
    Box box{windowdriver::WindowText(window), ""};
    EnumChildWindows(window, FindText, reinterpret_cast<LPARAM>(&box.text));
    current_->boxes.push_back(box);
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    ShowWindow(window, SW_HIDE);  // seen once
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current_)
      EnumThreadWindows(GetCurrentThreadId(), FindBox, 0);
  }
  static ErrorBoxWatcher* current_;
  UINT_PTR timer_ = 0;
};
inline ErrorBoxWatcher* ErrorBoxWatcher::current_ = nullptr;

// The program as its main function starts it: the application's title, the
// standard preview window registered, and the main window on screen.
inline std::unique_ptr<TForm1> StartMainWindow() {
  platform::Application().Initialize();
  platform::Application().SetTitle("KVL Pagenook");
  RegisterPreviewClass(&RpPreviewInterfaceCreate<TRpStandardPreviewInterface>);
  std::unique_ptr<TForm1> form(new TForm1(nullptr));
  form->Show();
  windowdriver::Pump();
  return form;
}

// Chooses the report file through the main window's label and its open
// dialog; true when the main window loaded it.
inline bool ChooseReport(TForm1* form, const std::string& file) {
  DialogScript dialogs;
  dialogs.answers.push_back(file);
  windowdriver::PostDoubleClick(form->NReporte->Handle());
  windowdriver::Pump();
  return form->Reporte && form->Reporte->FileLoaded;
}

// Clicks a button of the preview window's tool bar and lets it work.
inline void ClickToolButton(TRpStandardPreview* window, platform::TToolButton* button) {
  RECT br = window->ToolBar1->ButtonRect(button);
  windowdriver::PostClickAt(window->ToolBar1->Handle(),
                            POINT{(br.left + br.right) / 2, (br.top + br.bottom) / 2});
  windowdriver::Pump();
}

// Opens the preview with the main window's "Vista &preliminar" button and,
// once the modal preview window is on screen, runs `script` on it from
// inside its message loop; then closes it with Esc. False when no preview
// window came up, or it did not close, within 20 s.
inline bool InModalPreview(TForm1* form, std::function<void(TRpStandardPreview*)> script) {
  struct Run {
    TRpPrinter* printer;
    std::function<void(TRpStandardPreview*)> script;
    HWND window = nullptr;
    bool busy = false;
  };
  static Run* run;
  Run state{form->Reporte, std::move(script)};
  run = &state;
  UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
    if (!run || run->busy || !run->printer)
      return;
    auto* client = dynamic_cast<TRpPreview*>(run->printer->PreviewClient);
    auto* window = client ? dynamic_cast<TRpStandardPreview*>(client->ParentForm()) : nullptr;
    if (!window || !IsWindowVisible(window->Handle()))
      return;
    if (!run->window) {
      run->window = window->Handle();
      run->busy = true;
      windowdriver::Pump();
      run->script(window);
      run->busy = false;
    }
    windowdriver::PostKey(client->Handle(), VK_ESCAPE);
  });
  windowdriver::PostClick(form->Preview->Handle());
  for (int i = 0; i < 400 && (state.window == nullptr || IsWindow(state.window)); ++i)
    windowdriver::Pump();
  KillTimer(nullptr, timer);
  run = nullptr;
  return state.window != nullptr && !IsWindow(state.window);
}

// Saves a screenshot as a test artefact in the working folder.
inline bool SaveArtefact(const windowdriver::Capture& capture, const std::string& name) {
  return capture.Save(name + ".bmp");
}

} // namespace viewertest
