// The viewer's main window: its components, the states of a report choice
// read back from the real windows, the modal preview and the end.
#include <gtest/gtest.h>

#include <windows.h>
#include <dlgs.h>

#include <memory>
#include <string>
#include <vector>

#include "rpprntr.h"
#include "rpprev.h"
#include "viewer_windows.h"
#include "vprincipal.h"

using namespace platform;
using namespace windowdriver;
using namespace viewertest;

namespace {

// Caption the report label shows before any file is chosen; the state table expects it back only
// when the very first open dialog is cancelled.
const char* const kStart = "[doble click para seleccionar]";
// Caption expected after every failed load: a text file, a missing path or a negative page count,
// and it is kept when a later dialog is cancelled.
const char* const kInvalid = "Archivo no v\xE1lido. Pruebe con otro archivo";

// Report files are made once per suite and kept as static paths. Each test gets its own main
// window from StartMainWindow, which TearDown destroys.
class MainWindow : public ::testing::Test {
protected:
  // Runs once before the suite's first test, so every test shares these files and must leave them
  // as they are.
  static void SetUpTestSuite() {
    const ReportFiles files("mainwindow");
    folder = files.folder;
    valid = files.three;
    other = files.two;
    text = files.notes;
    // A report whose header counts -5 pages.
    rptest::Bytes bytes = ReportBytes(2);
    // The count is changed in the byte buffer before the write, so the file on disk carries the
    // bad header.
    rptest::SetIntAt(bytes, 8, -5);
    negative = folder + "negative.rpf";
    rptest::WriteFileBytes(negative, bytes);
  }
  void SetUp() override { form = StartMainWindow(); }
  // The window is freed first, and Pump then handles the messages its destruction posted, before
  // the next test builds its window.
  void TearDown() override {
    form.reset();
    Pump();
  }
  static std::string folder, valid, other, text, negative;
  std::unique_ptr<TForm1> form;
};
// Out-of-class definitions that the language requires for these non-inline static members.
std::string MainWindow::folder, MainWindow::valid, MainWindow::other, MainWindow::text, MainWindow::negative;

} // namespace

TEST_F(MainWindow, ComponentsCaptionsAndStartState) {
  HWND w = form->Handle();
  EXPECT_EQ(WindowText(w), "Visualizador de Reportes de KVL/ZQ");
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 385);
  EXPECT_EQ(client.bottom, 210);
  const LONG style = GetWindowLongA(w, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  // A fixed-size window: it has a system menu but no minimize box, maximize box or sizing border.
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  // Centred on the screen.
  RECT outer;
  GetWindowRect(w, &outer);
  // A centred window has left plus right equal to the screen width. For example, a 400-wide window
  // on a 1024 screen sits at 312..712, and 312+712=1024. The tolerance of 2 absorbs odd-pixel
  // rounding.
  EXPECT_NEAR(outer.left + outer.right, GetSystemMetrics(SM_CXSCREEN), 2);
  EXPECT_NEAR(outer.top + outer.bottom, GetSystemMetrics(SM_CYSCREEN), 2);

  // Start state for each control: caption, enabled and visible. With no report loaded, only the
  // label, the report name and the exit button are enabled, and the save and export buttons are
  // hidden.
  struct Case {
    TControl* control;
    const char* caption;
    bool enabled, visible;
  } cases[] = {{form->Label1, "Reporte", true, true},
               {form->NReporte, kStart, true, true},
               {form->Preview, "Vista &preliminar", false, true},
               {form->Imprimir, "&Imprimir", false, true},
               {form->Guardar, "&Guardar a archivo", false, false},
               {form->ExportarA, "&Exportar a...", false, false},
               {form->BitBtn5, "&Salir", true, true}};
  for (const Case& k : cases) {
    EXPECT_EQ(WindowText(k.control->Handle()), k.caption);
    EXPECT_EQ(IsWindowEnabled(k.control->Handle()) != 0, k.enabled) << k.caption;
    EXPECT_EQ(IsWindowVisible(k.control->Handle()) != 0, k.visible) << k.caption;
  }
  EXPECT_FALSE(IsWindowVisible(form->Panel1->Handle()));
  EXPECT_EQ(form->Image1->Width(), 82);
  EXPECT_EQ(form->Image1->Height(), 25);
  EXPECT_FALSE(form->Preview->Glyph().Empty());
  // No printer object exists until a report has been chosen.
  EXPECT_EQ(form->Reporte, nullptr);

  Capture shot = CaptureWindow(w);
  EXPECT_TRUE(SaveArtefact(shot, "pagenook_main_window"));
  // The pixel is read from the capture taken above, not from the saved artefact.
  EXPECT_EQ(shot.At(200, 100), RGB(192, 192, 192)); // silver form
}

// Each case starts with a new window and answers one scripted open dialog per double-click on the
// report name. After every step it checks the caption, the button states and the loaded flag.
TEST_F(MainWindow, ReportChoicesAsAStateTable) {
  struct Step {
    const char* file; // "" cancels the dialog
    bool expectLoaded;
    // With a null label, the expected caption is the last non-empty path chosen in this case.
    const char* label; // null: the chosen path
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Step holds raw pointers, so these strings must outlive cases. The missing path is used as one
  // that fails to load.
  const std::string v = valid, t = text, n = negative, missing = folder + "gone.rpf";
  const std::vector<Case> cases = {
      {"valid file", {{v.c_str(), true, nullptr}}},
      {"text file named .rpf", {{t.c_str(), false, kInvalid}}},
      {"missing file", {{missing.c_str(), false, kInvalid}}},
      {"negative page count", {{n.c_str(), false, kInvalid}}},
      {"valid then negative page count", {{v.c_str(), true, nullptr}, {n.c_str(), false, kInvalid}}},
      {"valid then invalid", {{v.c_str(), true, nullptr}, {t.c_str(), false, kInvalid}}},
      {"invalid then valid", {{t.c_str(), false, kInvalid}, {v.c_str(), true, nullptr}}},
      {"cancel at start", {{"", false, kStart}}},
      {"valid then cancel", {{v.c_str(), true, nullptr}, {"", true, nullptr}}},
      {"invalid then cancel", {{t.c_str(), false, kInvalid}, {"", false, kInvalid}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh window per case stops one case's loaded report from leaking into the next.
    form.reset(new TForm1(nullptr));
    form->Show();
    Pump();
    DialogScript dialogs;
    std::string lastPath;
    for (const Step& s : c.steps) {
      // The answer is queued before the double-click so the dialog it opens finds it.
      dialogs.answers.push_back(s.file);
      PostDoubleClick(form->NReporte->Handle());
      Pump();
      // Only a real file updates lastPath. After "valid then cancel", the expected caption
      // therefore stays the valid path.
      if (*s.file)
        lastPath = s.file;
      const std::string expected = s.label ? s.label : lastPath;
      EXPECT_EQ(WindowText(form->NReporte->Handle()), expected);
      EXPECT_EQ(form->NReporte->Caption(), expected);
      // All four buttons follow the loaded state, including the two that stay hidden.
      for (TControl* b : {form->Preview, form->Imprimir, form->Guardar, form->ExportarA})
        EXPECT_EQ(IsWindowEnabled(b->Handle()) != 0, s.expectLoaded) << b->Name;
      EXPECT_FALSE(IsWindowVisible(form->Guardar->Handle()));
      EXPECT_FALSE(IsWindowVisible(form->ExportarA->Handle()));
      // Reporte may still be null, as after "cancel at start", and then there is no flag to read.
      if (form->Reporte)
        EXPECT_EQ(form->Reporte->FileLoaded, s.expectLoaded);
    }
    // Exactly one dialog request per step. Only the first request's kind, filter and option bits
    // are checked.
    ASSERT_EQ(dialogs.requests.size(), c.steps.size());
    const FileDialogRequest& r = dialogs.requests[0];
    EXPECT_FALSE(r.save);
    EXPECT_EQ(r.filter, "Reportes de KVL|*.rpf");
    // Masked comparison: these three options must be set, and any others are allowed.
    EXPECT_EQ(r.options & (ofPathMustExist | ofFileMustExist | ofEnableSizing),
              ofPathMustExist | ofFileMustExist | ofEnableSizing);
  }
}

TEST_F(MainWindow, PreviewOpensModallyOnTheKeptPrinterAndEndsByEsc) {
  ASSERT_TRUE(ChooseReport(form.get(), valid));
  TRpPrinter* printer = form->Reporte;

  // While the preview is modal, a timer reads it and then presses Esc.
  static TRpPrinter* watched;
  // These are static because the timer callback is a capture-less lambda converted to a TIMERPROC,
  // so it can reach only statics.
  static std::string status;
  static bool mainDisabled;
  static HWND preview;
  watched = printer;
  status.clear();
  preview = nullptr;
  static HWND mainWindow;
  mainWindow = form->Handle();
  // A thread timer with no window is dispatched by whatever message loop runs on this thread, so
  // it fires inside the preview's modal loop.
  UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
    auto* client = dynamic_cast<TRpPreview*>(watched->PreviewClient);
    // Ticks that come before the preview form exists and is visible do nothing.
    if (!client || !IsWindowVisible(client->ParentForm()->Handle()))
      return;
    auto* window = dynamic_cast<TRpStandardPreview*>(client->ParentForm());
    // Only the first visible tick records the handle, the status text and whether the main window
    // was disabled. Later ticks just resend Esc.
    if (window && preview == nullptr) {
      preview = window->Handle();
      status = window->StatusBar->PanelText(1);
      mainDisabled = !IsWindowEnabled(mainWindow);
    }
    PostKey(client->Handle(), VK_ESCAPE);
  });
  PostClick(form->Preview->Handle());
  // Pumps until the preview has been seen and destroyed, giving up after 200 rounds.
  for (int i = 0; i < 200 && (preview == nullptr || IsWindow(preview)); ++i)
    Pump();
  // The timer is killed before the assertions, so an early ASSERT return cannot leave it running.
  KillTimer(nullptr, timer);
  ASSERT_NE(preview, nullptr);
  EXPECT_FALSE(IsWindow(preview)); // freed on close
  EXPECT_EQ(status, "Page 1 of 3");
  EXPECT_TRUE(mainDisabled);
  // Closing the preview clears the printer's link to its client.
  EXPECT_EQ(printer->PreviewClient, nullptr);
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
  // The main window keeps its state.
  EXPECT_EQ(WindowText(form->NReporte->Handle()), valid);
  EXPECT_TRUE(IsWindowEnabled(form->Preview->Handle()));
}

namespace {

// Presses and releases a key as the keyboard does: the input goes to the
// window that has the focus.
void TypeKey(WORD key) {
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  // Unlike PostKey, SendInput gives no target window; the system delivers the input to whichever
  // window has the focus.
  SendInput(2, input, sizeof(INPUT));
}

BOOL CALLBACK FindLoadDialog(HWND window, LPARAM data) {
  char kind[32] = {};
  GetClassNameA(window, kind, sizeof kind);
  // "#32770" is the standard dialog window class; the caption picks out the load dialog among
  // other dialogs.
  if (std::string(kind) == "#32770" && IsWindowVisible(window) && WindowText(window) == "Load report") {
    *reinterpret_cast<HWND*>(data) = window;
    // Returning FALSE stops the enumeration at the first match.
    return FALSE;
  }
  return TRUE;
}

// The real "Load report" dialog, answered as a user does: the file name in
// its name box, then Return (pressed again while the dialog stays; after
// 10 s the dialog is cancelled).
struct LoadDialogByReturn {
  // Static for the same reason as the preview timer: the callback captures nothing.
  static std::string file;
  static int answered, ticks;
  static HWND seen;
  UINT_PTR timer;
  explicit LoadDialogByReturn(const std::string& name) {
    file = name;
    answered = ticks = 0;
    seen = nullptr;
    // Polls every 300 ms. The load dialog runs its own modal loop on this thread, and the timer
    // fires inside it.
    timer = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) {
      HWND dialog = nullptr;
      EnumThreadWindows(GetCurrentThreadId(), FindLoadDialog, reinterpret_cast<LPARAM>(&dialog));
      if (!dialog)
        return;
      // After 33 ticks of 300 ms, about 10 s, the dialog is cancelled instead of being answered.
      if (++ticks > 33) {
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      // The name is written once per new dialog, and answered counts the distinct dialogs. Ticks
      // on the same dialog only press Return again.
      if (dialog != seen) {
        seen = dialog;
        ++answered;
        // Sets both name-box ids from dlgs.h, so the name reaches whichever one this dialog has.
        for (int box : {edt1, cmb13})
          SetDlgItemTextA(dialog, box, file.c_str());
      }
      TypeKey(VK_RETURN);
    });
  }
  // Killing the timer here ends the typing when the object leaves the lambda's scope.
  ~LoadDialogByReturn() { KillTimer(nullptr, timer); }
};
std::string LoadDialogByReturn::file;
int LoadDialogByReturn::answered, LoadDialogByReturn::ticks;
HWND LoadDialogByReturn::seen;

} // namespace

// The preview's keyboard is its key table alone: Return and Space typed into
// the open preview, also the Return that confirms its load dialog, leave it
// open; no button of it holds the focus. Alt+C, the close button's access
// key, closes it.
TEST_F(MainWindow, ReturnAndSpaceLeaveThePreviewOpen) {
  ASSERT_TRUE(ChooseReport(form.get(), valid));
  std::vector<std::string> failures;
  std::string afterLoad;
  int dialogs = 0;
  bool closedByAltC = false;
  ASSERT_TRUE(InModalPreview(form.get(), [&](TRpStandardPreview* window) {
    // Records a failure if the preview has set a modal result, then resets it to mrNone so the
    // preview stays open. It also records a failure if the close button holds the focus.
    auto open = [&](const std::string& after) {
      if (window->ModalResult() != mrNone)
        failures.push_back("the preview closed after " + after);
      window->SetModalResult(mrNone);
      HWND focus = GetFocus();
      if (focus == window->ExitButton->Handle())
        failures.push_back("the close button has the focus after " + after);
    };
    open("opening");
    for (WORD key : {VK_RETURN, VK_SPACE}) {
      TypeKey(key);
      Pump();
      open(key == VK_RETURN ? "Return" : "Space");
    }
    // The typed keys reach the preview: Page Down turns the page.
    TypeKey(VK_NEXT);
    Pump();
    if (window->RpPreview->PageNumber() != 2)
      failures.push_back("Page Down typed did not reach the preview");

    // Created before the click, so its timer is already running when the dialog blocks in its own
    // loop.
    LoadDialogByReturn typer(other);
    ClickToolButton(window, window->LoadReport);
    for (int i = 0; i < 10; ++i)
      Pump();
    // Read before the object is destroyed; exactly one dialog is expected.
    dialogs = LoadDialogByReturn::answered;
    open("the load dialog confirmed with Return");
    afterLoad = window->StatusBar->PanelText(1);
    TypeKey(VK_RETURN);
    Pump();
    open("Return after the load");
    // The close button's access key still closes the window.
    INPUT altC[4] = {};
    for (INPUT& in : altC)
      in.type = INPUT_KEYBOARD;
    altC[0].ki.wVk = altC[3].ki.wVk = VK_MENU;
    altC[1].ki.wVk = altC[2].ki.wVk = 'C';
    altC[2].ki.dwFlags = altC[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, altC, sizeof(INPUT));
    Pump();
    // Any modal result other than mrNone means the window is closing.
    closedByAltC = window->ModalResult() != mrNone;
  }));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(afterLoad, "Page 1 of 2");
  EXPECT_TRUE(closedByAltC);
  for (const std::string& f : failures)
    ADD_FAILURE() << f;
}

// Each zoom button of the preview window shows the new picture at once: the
// preview right after the click equals the preview painted afresh, for every
// change between fit, width and 100 %.
TEST_F(MainWindow, ZoomChangesShowTheNewPictureAtOnce) {
  ASSERT_TRUE(ChooseReport(form.get(), valid));
  std::vector<std::string> failures;
  bool ran = false;
  ASSERT_TRUE(InModalPreview(form.get(), [&](TRpStandardPreview* window) {
    TRpPreview* p = window->RpPreview;
    ran = true;
    struct Zoom {
      const char* name;
      TToolButton* button;
    } zooms[] = {{"fit", window->ZoomFit}, {"width", window->ZoomToWidth}, {"100", window->Zoom100}};
    auto repaint = [&] {
      RedrawWindow(window->Handle(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      Pump();
    };
    // Every ordered pair of distinct zooms: 3×2 = 6 changes, each starting from a fully repainted
    // picture.
    for (const Zoom& from : zooms) {
      for (const Zoom& to : zooms) {
        if (&from == &to)
          continue;
        ClickToolButton(window, from.button);
        repaint();
        const RECT before = ImageBounds(p);
        ClickToolButton(window, to.button);
        // Captured right after the click with no forced repaint; this is the picture under test.
        const Capture shown = CaptureAsShown(p->Handle());
        const RECT after = ImageBounds(p);
        repaint();
        const Capture fresh = CaptureAsShown(p->Handle());
        const std::string change = std::string(from.name) + "_to_" + to.name;
        // A change such as fit to width must move or resize the page image.
        if (EqualRect(&before, &after))
          failures.push_back(change + ": the page image kept its size and place");
        // Artefacts are written only when the pixels differ.
        if (shown.pixels != fresh.pixels) {
          SaveArtefact(shown, "zoom_" + change + "_shown");
          SaveArtefact(fresh, "zoom_" + change + "_repainted");
          failures.push_back(change + ": the picture differs from the one painted afresh");
        }
      }
    }
  }));
  EXPECT_TRUE(ran);
  for (const std::string& f : failures)
    ADD_FAILURE() << f;
}

// A report file with the old 124-byte header whose pages are compressed:
// the main window opens it, the preview shows each of its pages, and the
// preview's save button writes it back byte for byte.
TEST_F(MainWindow, OldHeaderCompressedReportOpensShowsEveryPageAndSavesUnchanged) {
  const std::string old = folder + "old_compressed.rpf", saved = folder + "old_saved.rpf";
  // The expected fills below show page 1 filled as PageFill(4), page 2 as PageFill(5) and page 3
  // as PageFill(6).
  const rptest::Bytes bytes = ReportBytes(3, 4, 124, true);
  rptest::WriteFileBytes(old, bytes);
  ASSERT_TRUE(ChooseReport(form.get(), old)) << WindowText(form->NReporte->Handle());
  EXPECT_EQ(WindowText(form->NReporte->Handle()), old);
  EXPECT_EQ(form->Reporte->PageCount, 3);
  std::vector<COLORREF> fills;
  std::vector<std::string> status;
  ASSERT_TRUE(InModalPreview(form.get(), [&](TRpStandardPreview* window) {
    TRpPreview* p = window->RpPreview;
    // Page 1 is shown on opening; Page Down is posted before pages 2 and 3.
    for (int page = 1; page <= 3; ++page) {
      if (page > 1) {
        PostKey(p->Handle(), VK_NEXT);
        Pump();
      }
      status.push_back(window->StatusBar->PanelText(1));
      // CLR_INVALID marks a page that was not shown, so the vector comparison reports which page
      // was missing.
      fills.push_back(p->Image()->PageShown() ? ShownFill(p, CaptureAsShown(p->Handle())) : CLR_INVALID);
    }
    // Scoped to the lambda; the answer is queued before the save button is clicked.
    DialogScript dialogs;
    dialogs.answers.push_back(saved);
    ClickToolButton(window, window->SaveReport);
  }));
  EXPECT_EQ(status, (std::vector<std::string>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));
  EXPECT_EQ(fills, (std::vector<COLORREF>{PageFill(4), PageFill(5), PageFill(6)}));
  EXPECT_EQ(rptest::ReadFileBytes(saved), bytes);
}

TEST_F(MainWindow, AFailingPreviewIsShownInTheErrorBoxAndTheWindowStays) {
  BoxRecorder boxes;
  ASSERT_TRUE(ChooseReport(form.get(), valid));
  // The handler throws on every preview; the error box is expected to show the message with a
  // period added.
  form->Reporte->OnPreview = [](TRpPrinter*) { throw ERpError("The preview failed"); };
  PostClick(form->Preview->Handle());
  Pump();
  EXPECT_EQ(boxes.errors, std::vector<std::string>{"The preview failed."});
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(WindowText(form->NReporte->Handle()), valid);
  EXPECT_TRUE(IsWindowEnabled(form->Preview->Handle()));
  EXPECT_TRUE(IsWindowEnabled(form->Imprimir->Handle()));
}

TEST_F(MainWindow, SalirEndsTheApplicationLoop) {
  ASSERT_TRUE(ChooseReport(form.get(), valid));
  // The file is held open while loaded; freeing the window closes it.
  HANDLE h = CreateFileA(valid.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  if (h != INVALID_HANDLE_VALUE)
    CloseHandle(h);

  // The form is set as main form so that closing it ends the application. It is reset below before
  // the form is freed, so the application never points at a freed form.
  Application().SetMainForm(form.get());
  PostClick(form->BitBtn5->Handle());
  for (int i = 0; i < 100 && !Application().Terminated(); ++i)
    Pump();
  EXPECT_TRUE(Application().Terminated());
  Application().SetMainForm(nullptr);
  form.reset();
  // The same open succeeds once the form is gone, showing that the file was released.
  h = CreateFileA(valid.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  if (h != INVALID_HANDLE_VALUE)
    CloseHandle(h);
}

namespace {

BOOL CALLBACK FindSalir(HWND window, LPARAM data) {
  if (WindowText(window) == "&Salir") {
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
  }
  return TRUE;
}

struct TopWindow {
  DWORD process;
  HWND found;
};

// Matches only a visible top-level window of the started process with the main caption, so windows
// of other processes are ignored.
BOOL CALLBACK FindMain(HWND window, LPARAM data) {
  auto* t = reinterpret_cast<TopWindow*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == t->process && IsWindowVisible(window) && WindowText(window) == "Visualizador de Reportes de KVL/ZQ") {
    t->found = window;
    return FALSE;
  }
  return TRUE;
}

} // namespace

// The program of the test build (built beside this test program): its main
// window comes up, and "&Salir" ends it with exit code 0.
TEST(Program, StartsWithTheMainWindowAndSalirEndsIt) {
  char self[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string exe = self;
  // The program is found relative to the folder of this test executable.
  exe = exe.substr(0, exe.find_last_of('\\')) + "\\..\\..\\viewer\\pagenook.exe";
  ASSERT_TRUE(rptest::FileExists(exe)) << exe;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessA may write into the command-line buffer, so it gets a mutable string holding the
  // quoted path.
  std::string command = "\"" + exe + "\"";
  ASSERT_TRUE(CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  TopWindow top{pi.dwProcessId, nullptr};
  // Waits up to 200 × 50 ms = 10 s for the main window.
  for (int i = 0; i < 200 && !top.found; ++i) {
    EnumWindows(FindMain, reinterpret_cast<LPARAM>(&top));
    if (!top.found)
      Sleep(50);
  }
  HWND salir = nullptr;
  if (top.found)
    EnumChildWindows(top.found, FindSalir, reinterpret_cast<LPARAM>(&salir));
  EXPECT_NE(top.found, nullptr);
  ASSERT_NE(salir, nullptr);
  RECT client;
  GetClientRect(top.found, &client);
  EXPECT_EQ(client.right, 385);
  EXPECT_EQ(client.bottom, 210);
  DWORD wait = WAIT_TIMEOUT;
  // The click is repeated every 200 ms, up to 50 times, in case an early one comes before the
  // window handles input.
  for (int i = 0; i < 50 && wait == WAIT_TIMEOUT; ++i) {
    PostClick(salir);
    wait = WaitForSingleObject(pi.hProcess, 200);
  }
  // 99 if no exit code is read, 98 if the process is forced to end; only a normal exit gives 0.
  DWORD code = 99;
  if (wait != WAIT_OBJECT_0)
    TerminateProcess(pi.hProcess, 98);
  // Waits after a forced termination so the exit code can be read.
  WaitForSingleObject(pi.hProcess, 5000);
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(wait, WAIT_OBJECT_0);
  EXPECT_EQ(code, 0u);
}
