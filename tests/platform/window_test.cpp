// The window side of the class layer, on real windows under Xvfb: the tests
// post mouse and key messages and read the state back from the windows.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/forms.h"
#include "window_driver.h"

using namespace platform;
using namespace windowdriver;

namespace {

// Records what the error box would show.
struct ErrorBoxRecorder {
  std::vector<std::string> texts;
  std::vector<std::string> captions;
  // The installed hook captures this, so the recorder must stay at one address while it is
  // installed. The destructor puts the default box back so later boxes do not reach a dead object.
  ErrorBoxRecorder() {
    Application().SetErrorBox([this](const std::string& text, const std::string& caption) {
      texts.push_back(text);
      captions.push_back(caption);
    });
  }
  ~ErrorBoxRecorder() { Application().SetErrorBox(nullptr); }
};

// A form that reports its own destruction.
class WatchedForm : public TForm {
public:
  // destroyed must outlive the form; it is set only in the destructor, which lets a test tell a
  // deferred free from an immediate one.
  WatchedForm(bool* destroyed) : TForm(nullptr), destroyed_(destroyed) {}
  ~WatchedForm() override { *destroyed_ = true; }

private:
  bool* destroyed_;
};

class PlatformWindow : public ::testing::Test {
protected:
  // The chooser and the message hook are process-wide, and a test's lambdas capture its locals, so
  // both are reset here. The final pump lets deferred frees and late posted messages finish before
  // the next test.
  void TearDown() override {
    SetFileDialogChooser(nullptr);
    SetMessageDialogHook(nullptr);
    Pump();
  }
};

} // namespace

TEST_F(PlatformWindow, DialogFormCaptionClientSizeCentringAndAnsiText) {
  std::unique_ptr<TForm> form(new TForm(nullptr));
  form->SetCaption("Visualizador de Reportes de KVL/ZQ");
  form->SetBorderStyle(TFormBorderStyle::bsDialog);
  form->SetSystemMenuOnly();
  form->SetBounds(394, 470, 100, 100);
  // Called after SetBounds, the client size wins: the 100 by 100 outer size is replaced, and the
  // checks below expect a client area of exactly 385 by 210.
  form->SetClientSize(385, 210);
  form->Position = TPosition::poScreenCenter;
  form->SetColor(clSilver);
  auto* label = new TLabel(form.get());
  label->SetBounds(64, 4, 317, 30);
  const std::string invalid = "Archivo no v\xE1lido. Pruebe con otro archivo";
  label->SetCaption(invalid);
  form->Show();
  Pump();

  HWND h = form->Handle();
  EXPECT_EQ(WindowText(h), "Visualizador de Reportes de KVL/ZQ");
  EXPECT_EQ(WindowText(label->Handle()), invalid); // single-byte text kept byte for byte
  RECT client;
  GetClientRect(h, &client);
  EXPECT_EQ(client.right, 385);
  EXPECT_EQ(client.bottom, 210);
  LONG style = GetWindowLongA(h, GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_TRUE(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  RECT outer;
  GetWindowRect(h, &outer);
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Centred means left plus right equals the screen width, that is, equal margins on both sides;
  // the tolerance of 2 absorbs odd-pixel rounding.
  EXPECT_NEAR(outer.left + outer.right, sw, 2);
  EXPECT_NEAR(outer.top + outer.bottom, sh, 2);
  EXPECT_TRUE(IsWindowVisible(h));
  Capture c = CaptureWindow(h);
  // A pixel near the bottom left, away from the label, must show the form colour clSilver, RGB C0
  // C0 C0.
  EXPECT_EQ(c.At(2, 200), RGB(0xC0, 0xC0, 0xC0));
  // Saved as an artefact beside the test program.
  ASSERT_TRUE(c.Save("platform_dialog_form.bmp"));
  HANDLE file = CreateFileA("platform_dialog_form.bmp", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Expected size: a 54-byte header, then 210 rows of 385 * 3 = 1155 bytes, each padded by one
  // byte to a multiple of 4. That gives 54 + 242550 + 210 = 242814.
  EXPECT_EQ(GetFileSize(file, nullptr), 54u + 385u * 3u * 210u + (4 - 385 * 3 % 4) % 4 * 210u);
  CloseHandle(file);
}

TEST_F(PlatformWindow, EnabledAndVisibleStatesReadBackFromTheWindows) {
  std::unique_ptr<TForm> form(new TForm(nullptr));
  form->SetClientSize(300, 200);
  auto* panel = new TPanel(form.get());
  panel->SetBounds(150, 10, 90, 100);
  auto* inPanel = new TButton(panel);
  inPanel->SetBounds(5, 5, 60, 25);
  // The panel is in the list too, so the state loop also toggles it; it keeps its own bounds
  // because the placing loop skips it.
  std::vector<TControl*> controls = {new TLabel(form.get()), new TButton(form.get()), new TBitBtn(form.get()),
                                     new TCheckBox(form.get()), new TComboBox(form.get()), new TBevel(form.get()),
                                     new TImage(form.get()), panel};
  int y = 0;
  for (TControl* c : controls) {
    // y grows before each use, placing the controls at tops 22, 44, 66 and so on.
    if (c != panel)
      c->SetBounds(5, y += 22, 100, 20);
  }
  form->Show();
  Pump();
  // The cases run in sequence over the same controls. The last one leaves everything enabled and
  // visible, so the panel checks after the loop start from a shown panel.
  struct Case {
    bool enabled, visible;
  } cases[] = {{false, true}, {true, true}, {false, false}, {true, false}, {true, true}};
  for (const Case& k : cases) {
    for (TControl* c : controls) {
      c->SetEnabled(k.enabled);
      c->SetVisible(k.visible);
      EXPECT_EQ(IsWindowEnabled(c->Handle()) != 0, k.enabled);
      EXPECT_EQ(IsWindowVisible(c->Handle()) != 0, k.visible);
      EXPECT_EQ(c->Enabled(), k.enabled);
      EXPECT_EQ(c->Visible(), k.visible);
    }
  }
  // A control in a hidden panel is not visible on screen, though its own flag stays.
  panel->SetVisible(false);
  EXPECT_TRUE(inPanel->Visible());
  EXPECT_FALSE(IsWindowVisible(inPanel->Handle()));
  // A hidden form hides everything on it.
  panel->SetVisible(true);
  form->Hide();
  EXPECT_FALSE(IsWindowVisible(inPanel->Handle()));
}

TEST_F(PlatformWindow, LabelDoubleClickAndCentredWrappedText) {
  std::unique_ptr<TForm> form(new TForm(nullptr));
  form->SetClientSize(385, 210);
  TFont font;
  font.Name = "Verdana";
  form->SetFont(font);
  auto* label = new TLabel(form.get());
  label->SetBounds(64, 4, 317, 60);
  label->Alignment = TAlignment::taCenter;
  label->Layout = TTextLayout::tlCenter;
  label->WordWrap = true;
  label->SetColor(clBtnShadow);
  TFont labelFont = label->Font();
  labelFont.Color = clWhite;
  label->SetFont(labelFont);
  int clicks = 0, doubleClicks = 0;
  label->OnClick = [&](TObject* sender) {
    EXPECT_EQ(sender, label);
    ++clicks;
  };
  label->OnDblClick = [&](TObject* sender) {
    EXPECT_EQ(sender, label);
    ++doubleClicks;
  };
  label->SetCaption("Z:\\a\\rather\\long\\folder\\name\\that\\needs\\more than one line\\report file.rpf");
  form->Show();
  Pump();
  // Posted as down, up, double-click, up: the second press arrives as WM_LBUTTONDBLCLK, so one
  // click and one double click are expected, not two clicks.
  PostDoubleClick(label->Handle());
  Pump();
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(clicks, 1);

  // Finds the bounding box of every pixel that differs from the label's background; only the
  // painted text should differ.
  Capture c = CaptureWindow(label->Handle());
  COLORREF back = ColorToRGB(clBtnShadow);
  int minX = c.width, maxX = -1, minY = c.height, maxY = -1;
  for (int yy = 0; yy < c.height; ++yy)
    for (int xx = 0; xx < c.width; ++xx)
      if (c.At(xx, yy) != back) {
        minX = std::min(minX, xx), maxX = std::max(maxX, xx);
        minY = std::min(minY, yy), maxY = std::max(maxY, yy);
      }
  ASSERT_GE(maxX, 0) << "no text painted";
  EXPECT_EQ(c.At(0, 0), back);
  // More than 16 pixels from the top of the text to its bottom is taken as proof of at least two
  // lines.
  EXPECT_GT(maxY - minY, 16) << "text on more than one line";
  // Vertical centring: the gap above the text and the gap below it may differ by at most 3 pixels.
  EXPECT_NEAR(minY, c.height - 1 - maxY, 3) << "centred vertically";
  EXPECT_LE(maxX, c.width - 1);
  // The widest line is centred: equal margins left and right.
  EXPECT_NEAR(minX, c.width - 1 - maxX, 3) << "centred horizontally";
}

TEST_F(PlatformWindow, ButtonsAccessKeysDefaultAndCancel) {
  std::unique_ptr<TForm> form(new TForm(nullptr));
  form->SetClientSize(300, 200);
  std::string log;
  // b is captured by value in the click handler because make's parameter is gone by the time a
  // click arrives; log is shared by reference so each case can read it.
  auto make = [&](TButton* b, const char* caption, int top) {
    b->SetBounds(10, top, 120, 25);
    b->SetCaption(caption);
    b->OnClick = [&log, b](TObject*) { log += b->Caption() + ";"; };
    return b;
  };
  TButton* print = make(new TBitBtn(form.get()), "&Imprimir", 10);
  TButton* preview = make(new TBitBtn(form.get()), "Vista &preliminar", 40);
  TButton* ok = make(new TButton(form.get()), "OK", 70);
  TButton* cancel = make(new TButton(form.get()), "Cancel", 100);
  auto* combo = new TComboBox(form.get());
  combo->SetBounds(150, 10, 100, 21);
  auto* check = new TCheckBox(form.get());
  check->SetBounds(150, 40, 120, 17);
  check->SetCaption("Skip &first row");
  // OK answers Enter from controls that do not take Enter themselves, and Cancel answers Esc. The
  // disabled preview button must ignore both its access key and clicks.
  ok->SetDefault(true);
  cancel->Cancel = true;
  preview->SetEnabled(false);
  form->Show();
  Pump();

  struct Case {
    const char* name;
    std::function<void()> act;
    const char* expected;
  } cases[] = {
      {"Alt+I clicks the bitmap button", [&] { PostMessageA(print->Handle(), WM_SYSCHAR, 'i', 0); }, "&Imprimir;"},
      {"Alt+P on a disabled button does nothing", [&] { PostMessageA(print->Handle(), WM_SYSCHAR, 'p', 0); }, ""},
      {"posted click on a disabled button does nothing", [&] { PostClick(preview->Handle()); }, ""},
      {"posted click on an enabled one", [&] { PostClick(print->Handle()); }, "&Imprimir;"},
      {"Enter in the combo box clicks the default button", [&] {
         combo->SetFocus();
         PostKey(combo->Handle(), VK_RETURN);
       }, "OK;"},
      {"Enter on a focused button clicks that button", [&] {
         print->SetFocus();
         PostKey(print->Handle(), VK_RETURN);
       }, "&Imprimir;"},
      {"Esc clicks the cancel button", [&] { PostKey(combo->Handle(), VK_ESCAPE); }, "Cancel;"},
      {"Alt+F ticks the check box", [&] { PostMessageA(combo->Handle(), WM_SYSCHAR, 'f', 0); }, ""},
  };
  // The cases run in order on one form, so a focus move made by one case stays for the next. The
  // log is cleared per case and checked after the posted input has been pumped.
  for (const Case& k : cases) {
    log.clear();
    k.act();
    Pump();
    EXPECT_EQ(log, k.expected) << k.name;
  }
  // The Alt+F case logs nothing because no button fires; its effect shows here as the ticked box,
  // which a posted click then unticks.
  EXPECT_TRUE(check->Checked());
  EXPECT_EQ(SendMessageA(check->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  PostClick(check->Handle());
  Pump();
  EXPECT_FALSE(check->Checked());

  // Tab walks the tab stops in tab order, skipping the disabled one; Shift+Tab back.
  print->SetFocus();
  PostKey(print->Handle(), VK_TAB);
  Pump();
  // From print, the next tab stop is OK: the disabled preview button between them is skipped.
  EXPECT_EQ(GetFocus(), ok->Handle());
  // Moving the check box to tab order 0 shifts the others up by one, so print ends up at 1 and
  // becomes the stop after the check box.
  check->SetTabOrder(0);
  EXPECT_EQ(check->TabOrder(), 0);
  EXPECT_EQ(print->TabOrder(), 1);
  check->SetFocus();
  PostKey(check->Handle(), VK_TAB);
  Pump();
  EXPECT_EQ(GetFocus(), print->Handle());
  // PostKey posts only the Tab, so Shift is pressed by writing the thread's keyboard state. It is
  // cleared again right after so later input is not read as shifted.
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_SHIFT] = 0x80;
  SetKeyboardState(state);
  PostKey(print->Handle(), VK_TAB);
  Pump();
  state[VK_SHIFT] = 0;
  SetKeyboardState(state);
  EXPECT_EQ(GetFocus(), check->Handle());
}

TEST_F(PlatformWindow, ComboBoxDropDownList) {
  std::unique_ptr<TForm> form(new TForm(nullptr));
  form->SetClientSize(281, 120);
  auto* combo = new TComboBox(form.get());
  combo->SetBounds(8, 32, 265, 21);
  for (const char* name : {"Sheet #1 / A", "Sheet #2 / B", "Sheet #3 / \xC9t\xE9"})
    combo->AddItem(name);
  combo->SetItemIndex(0);
  form->Show();
  Pump();
  // The low two style bits select the combo box kind; masking with 3 isolates them for comparison
  // with CBS_DROPDOWNLIST.
  EXPECT_EQ(GetWindowLongA(combo->Handle(), GWL_STYLE) & 3, CBS_DROPDOWNLIST);
  EXPECT_EQ(combo->ItemCount(), 3);
  EXPECT_EQ(combo->Item(2), "Sheet #3 / \xC9t\xE9");
  EXPECT_EQ(WindowText(combo->Handle()), "Sheet #1 / A");
  combo->SetFocus();
  // Down in the closed list selects the next item, so index 0 becomes 1 and the window text
  // follows.
  PostKey(combo->Handle(), VK_DOWN);
  Pump();
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(WindowText(combo->Handle()), "Sheet #2 / B");
  RECT r;
  GetWindowRect(combo->Handle(), &r);
  EXPECT_EQ(r.right - r.left, 265);
}

TEST_F(PlatformWindow, ModalFormEndsByPostedClickKeyOrClose) {
  ErrorBoxRecorder errors;
  // Another window of the program, disabled while the modal form runs.
  std::unique_ptr<TForm> other(new TForm(nullptr));
  // other stays shown across all cases; each modal loop must disable it while running and enable
  // it again when it ends.
  other->Show();
  struct Case {
    const char* name;
    int expected;
  } cases[] = {{"ok", mrOk}, {"cancel", mrCancel}, {"esc", mrCancel}, {"close", mrCancel}, {"enter", mrOk}};
  for (const Case& k : cases) {
    std::unique_ptr<TForm> form(new TForm(nullptr));
    form->SetBorderStyle(TFormBorderStyle::bsDialog);
    form->SetClientSize(281, 120);
    // With KeyPreview the form's OnKeyDown sees Esc before the focused button. Setting key to 0
    // consumes it, and Close then ends the loop with mrCancel, as the esc case expects.
    form->KeyPreview = true;
    form->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
      if (key == VK_ESCAPE) {
        key = 0;
        form->Close();
      }
    };
    auto* ok = new TButton(form.get());
    ok->SetBounds(88, 88, 89, 25);
    ok->SetCaption("OK");
    ok->ModalResult = mrOk;
    ok->SetDefault(true);
    bool otherEnabledDuringModal = true;
    // Runs only in the ok and enter cases, where the click happens inside the modal loop, and
    // records whether other was disabled at that moment.
    ok->OnClick = [&](TObject*) { otherEnabledDuringModal = IsWindowEnabled(other->Handle()) != 0; };
    auto* cancel = new TButton(form.get());
    cancel->SetBounds(184, 88, 89, 25);
    cancel->SetCaption("Cancel");
    cancel->ModalResult = mrCancel;
    std::string what = k.name;
    // RunModal repeats this every 200 ms while the form is visible, so an input that was lost is
    // posted again. Enter is posted to OK, which is also the default button.
    int result = RunModal(form.get(), [&] {
      if (what == "ok")
        PostClick(ok->Handle());
      else if (what == "cancel")
        PostClick(cancel->Handle());
      else if (what == "esc")
        PostKey(ok->Handle(), VK_ESCAPE);
      else if (what == "close")
        PostMessageA(form->Handle(), WM_CLOSE, 0, 0);
      else
        PostKey(ok->Handle(), VK_RETURN);
    });
    EXPECT_EQ(result, k.expected) << k.name;
    // After each case the form is hidden but still alive, and other must be enabled again whatever
    // ended the loop.
    EXPECT_FALSE(IsWindowVisible(form->Handle())) << k.name;
    EXPECT_TRUE(IsWindowEnabled(other->Handle())) << k.name;
    if (k.expected == mrOk) {
      EXPECT_FALSE(otherEnabledDuringModal) << k.name;
    }
  }
  EXPECT_TRUE(errors.texts.empty());

  // A visible form cannot be shown modally.
  EXPECT_THROW(other->ShowModal(), Exception);
}

TEST_F(PlatformWindow, ModalFormOnAHostWindow) {
  // The host's window, as a plug-in's caller hands it over.
  HWND host = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(host, nullptr);
  // A form built on a raw HWND takes that window as its owner, which the check below reads back
  // with GW_OWNER.
  std::unique_ptr<TForm> form(new TForm(host));
  form->SetCaption("Import from Excel. Options");
  form->SetBorderStyle(TFormBorderStyle::bsDialog);
  form->SetClientSize(281, 120);
  form->Position = TPosition::poScreenCenter;
  EXPECT_EQ(GetWindow(form->Handle(), GW_OWNER), host);
  auto* ok = new TButton(form.get());
  ok->SetBounds(88, 88, 89, 25);
  ok->ModalResult = mrOk;
  bool hostEnabled = true;
  ok->OnClick = [&](TObject*) { hostEnabled = IsWindowEnabled(host) != 0; };
  EXPECT_EQ(RunModal(form.get(), [&] { PostClick(ok->Handle()); }), mrOk);
  // The host was disabled while the modal form ran and is enabled again once ShowModal returned.
  EXPECT_FALSE(hostEnabled);
  EXPECT_TRUE(IsWindowEnabled(host));
  // The form goes first, because destroying the host would also destroy the windows it owns,
  // including the form's.
  form.reset();
  DestroyWindow(host);
}

TEST_F(PlatformWindow, ExceptionInAHandlerIsShownAndTheLoopGoesOn) {
  ErrorBoxRecorder errors;
  // The title set here is expected as the caption of every error box.
  Application().SetTitle("KVL Pagenook");
  std::unique_ptr<TForm> form(new TForm(nullptr));
  form->SetClientSize(200, 200);
  auto* label = new TLabel(form.get());
  label->SetBounds(0, 0, 100, 20);
  auto* button = new TButton(form.get());
  button->SetBounds(0, 30, 100, 25);
  auto* other = new TButton(form.get());
  other->SetBounds(0, 60, 100, 25);
  int after = 0;
  other->OnClick = [&](TObject*) { ++after; };
  form->Show();
  struct Case {
    std::function<void()> thrower;
    const char* shown;
  } cases[] = {
      {[] { throw ERpError("File does not exist"); }, "File does not exist."},
      {[] { throw std::runtime_error("disk full."); }, "disk full."},
      {[] { throw 42; }, "Unknown exception."},
  };
  // Each case throws from a click, a double click and a key press, so three boxes are expected.
  // The click on other after them shows the loop kept running, one count per case.
  for (const Case& k : cases) {
    errors.texts.clear();
    // The handlers are replaced each round and capture k by reference; Pump below runs them before
    // the iteration ends.
    button->OnClick = [&](TObject*) { k.thrower(); };
    label->OnDblClick = [&](TObject*) { k.thrower(); };
    form->OnKeyDown = [&](TObject*, WORD&, TShiftState) { k.thrower(); };
    PostClick(button->Handle());
    PostDoubleClick(label->Handle());
    PostKey(form->Handle(), 'A');
    PostClick(other->Handle());
    Pump();
    ASSERT_EQ(errors.texts.size(), 3u);
    // The shown text gains a full stop unless it already ends in one, as "disk full." shows; a
    // thrown value that is no exception is shown as a fixed text.
    for (const std::string& text : errors.texts)
      EXPECT_EQ(text, k.shown);
    EXPECT_EQ(errors.captions.back(), "KVL Pagenook");
  }
  EXPECT_EQ(after, 3);

  // Inside a modal loop as well: the box, then the loop ends normally.
  errors.texts.clear();
  std::unique_ptr<TForm> dialog(new TForm(nullptr));
  auto* bad = new TButton(dialog.get());
  bad->SetBounds(0, 0, 50, 20);
  bad->OnClick = [](TObject*) { throw Exception("Boom"); };
  auto* ok = new TButton(dialog.get());
  ok->SetBounds(0, 30, 50, 20);
  ok->ModalResult = mrOk;
  // Both clicks are posted on each tick, and the throw in bad's handler does not stop the
  // following OK click from ending the loop with mrOk.
  EXPECT_EQ(RunModal(dialog.get(),
                     [&] {
                       PostClick(bad->Handle());
                       PostClick(ok->Handle());
                     }),
            mrOk);
  // At least one box rather than exactly one: a tick can post the pair again before the OK click
  // has ended the loop.
  ASSERT_GE(errors.texts.size(), 1u);
  for (const std::string& text : errors.texts)
    EXPECT_EQ(text, "Boom.");

  // Guarded code outside a window procedure.
  errors.texts.clear();
  // Guarded runs the callable and sends what it throws to the same error box, with the same full
  // stop added.
  Guarded([] { throw EOleSysError("Printer not found", 5); });
  ASSERT_EQ(errors.texts.size(), 1u);
  EXPECT_EQ(errors.texts[0], "Printer not found.");
}

TEST_F(PlatformWindow, CloseActionsAndDeferredFree) {
  struct Case {
    TCloseAction action;
    bool visibleAfter;
    bool freed;
  } cases[] = {{caFree, false, true}, {caHide, false, false}, {caNone, true, false}};
  for (const Case& k : cases) {
    bool destroyed = false;
    auto* form = new WatchedForm(&destroyed);
    form->SetClientSize(100, 100);
    auto* child = new TButton(form);
    child->SetBounds(0, 0, 50, 20);
    HWND childWindow = child->Handle();
    HWND h = form->Handle();
    int closes = 0;
    // The handler receives caHide as the default action and may change it. The case's action
    // decides whether the form is freed, hidden or left open.
    form->OnClose = [&](TObject* sender, TCloseAction& action) {
      EXPECT_EQ(sender, form);
      EXPECT_EQ(action, caHide);
      action = k.action;
      ++closes;
    };
    form->Show();
    Pump();
    // The close box of the window.
    PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(destroyed, k.freed);
    // After caFree the form, its window and its child's window are all gone. Otherwise all three
    // remain, and the test deletes the form itself, which destroys the window.
    EXPECT_EQ(TForm::Alive(form), !k.freed);
    EXPECT_EQ(IsWindow(h) != 0, !k.freed);
    EXPECT_EQ(IsWindow(childWindow) != 0, !k.freed);
    if (!k.freed) {
      EXPECT_EQ(IsWindowVisible(h) != 0, k.visibleAfter);
      delete form;
      EXPECT_TRUE(destroyed);
      EXPECT_FALSE(IsWindow(h));
    }
  }

  // Free-on-close is deferred: the form survives its own handler.
  bool destroyed = false;
  auto* form = new WatchedForm(&destroyed);
  form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  auto* button = new TButton(form);
  button->SetBounds(0, 0, 50, 20);
  bool aliveInHandler = false;
  button->OnClick = [&](TObject*) {
    // Close asks for caFree from inside the button's own click handler. The form must still be
    // alive when Close returns and be destroyed only when the pump runs later.
    form->Close();
    aliveInHandler = TForm::Alive(form) && !destroyed;
  };
  form->Show();
  PostClick(button->Handle());
  Pump();
  EXPECT_TRUE(aliveInHandler);
  EXPECT_TRUE(destroyed);

  // A modal form that frees itself on close: gone once the loop returned
  // and the posted messages ran.
  destroyed = false;
  form = new WatchedForm(&destroyed);
  form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
  // WM_CLOSE is posted before ShowModal, so it is the first message the modal loop handles. The
  // loop returns mrCancel, and the free requested by OnClose waits until Pump.
  PostMessageA(form->Handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(form->ShowModal(), mrCancel);
  EXPECT_FALSE(destroyed);
  Pump();
  EXPECT_TRUE(destroyed);
}

TEST_F(PlatformWindow, KeyPreviewSeesKeysWithTheirShiftState) {
  std::unique_ptr<TForm> form(new TForm(nullptr));
  form->KeyPreview = true;
  auto* button = new TButton(form.get());
  button->SetBounds(0, 0, 80, 25);
  int buttonClicks = 0;
  button->OnClick = [&](TObject*) { ++buttonClicks; };
  std::vector<std::pair<WORD, TShiftState>> seen;
  // Keys posted to the focused button reach the form first because of KeyPreview; the shift state
  // is taken from the thread's keyboard state set in each case.
  form->OnKeyDown = [&](TObject* sender, WORD& key, TShiftState shift) {
    EXPECT_EQ(sender, form.get());
    seen.emplace_back(key, shift);
    if (key == VK_RETURN)
      key = 0; // swallowed: the focused button does not get it
  };
  form->Show();
  button->SetFocus();
  struct Case {
    WORD key;
    bool ctrl, shift;
    TShiftState expected;
  } cases[] = {{VK_NEXT, false, false, 0},
               {VK_PRIOR, true, false, ssCtrl},
               {VK_NEXT, true, true, ssCtrl | ssShift},
               {VK_HOME, false, true, ssShift},
               {VK_RETURN, false, false, 0}};
  for (const Case& k : cases) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    // Control and Shift are written into the keyboard state before each key: no modifier gives 0,
    // and both give ssCtrl | ssShift.
    state[VK_CONTROL] = k.ctrl ? 0x80 : 0;
    state[VK_SHIFT] = k.shift ? 0x80 : 0;
    SetKeyboardState(state);
    seen.clear();
    PostKey(button->Handle(), k.key);
    Pump();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, k.key);
    EXPECT_EQ(seen[0].second, k.expected);
  }
  // Both modifiers are released again so later tests do not see them held.
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_CONTROL] = state[VK_SHIFT] = 0;
  SetKeyboardState(state);
  // The Return case was consumed by setting key to 0, so the focused button never clicked.
  EXPECT_EQ(buttonClicks, 0);
}

TEST_F(PlatformWindow, BitmapsFromResourcesAndHandles) {
  std::unique_ptr<TForm> form(new TForm(nullptr));
  form->SetClientSize(300, 200);
  form->SetColor(clWhite);
  HINSTANCE module = GetModuleHandleA(nullptr);
  auto* byName = new TBitBtn(form.get());
  byName->SetBounds(10, 10, 128, 25);
  // With NumGlyphs 2 the bitmap holds two glyphs side by side; the checks below expect the first
  // when enabled and the second when disabled.
  byName->Glyph().LoadFromResourceName(module, "GLYPH");
  byName->NumGlyphs = 2;
  auto* byId = new TBitBtn(form.get());
  byId->SetBounds(10, 40, 128, 25);
  byId->SetCaption("&Salir");
  byId->Glyph().LoadFromResourceID(module, 101);
  byId->NumGlyphs = 2;
  auto* byHandle = new TBitBtn(form.get());
  byHandle->SetBounds(10, 70, 128, 25);
  byHandle->SetCaption("Vista &preliminar");
  // The same bitmap is handed over as a handle rather than by name, so all three buttons should
  // paint alike.
  byHandle->Glyph().Assign(static_cast<HBITMAP>(LoadImageA(module, "GLYPH", IMAGE_BITMAP, 0, 0, 0)), true);
  byHandle->NumGlyphs = 2;
  auto* image = new TImage(form.get());
  image->SetBounds(7, 178, 10, 10);
  image->AutoSize = true;
  image->Picture().LoadFromResourceName(module, "GLYPH");
  image->PictureChanged();
  EXPECT_THROW(TBitmap().LoadFromResourceName(module, "NO_SUCH_BITMAP"), Exception);
  form->Show();
  Pump();

  // AutoSize gives the image the bitmap's 32 by 16 size, replacing the 10 by 10 bounds; pixel (6,
  // 6) is red and (22, 6) grey.
  EXPECT_EQ(image->Width(), 32);
  EXPECT_EQ(image->Height(), 16);
  Capture picture = CaptureWindow(image->Handle());
  EXPECT_EQ(picture.At(6, 6), RGB(255, 0, 0));
  EXPECT_EQ(picture.At(22, 6), RGB(128, 128, 128));

  const COLORREF red = RGB(255, 0, 0), grey = RGB(128, 128, 128), key = RGB(255, 0, 255);
  // For each button the enabled face shows red and no grey, and the disabled face grey and no red.
  // Neither shows the magenta key colour.
  for (TBitBtn* b : {byName, byId, byHandle}) {
    Capture enabled = CaptureWindow(b->Handle());
    EXPECT_TRUE(enabled.Contains(red));
    EXPECT_FALSE(enabled.Contains(grey));
    EXPECT_FALSE(enabled.Contains(key)) << "the glyph's background is transparent";
    b->SetEnabled(false);
    Capture disabled = CaptureWindow(b->Handle());
    EXPECT_FALSE(disabled.Contains(red));
    EXPECT_TRUE(disabled.Contains(grey)) << "second glyph when disabled";
    EXPECT_FALSE(disabled.Contains(key));
  }
  byId->SetEnabled(true);
  EXPECT_TRUE(CaptureWindow(form->Handle()).Save("platform_bitmap_buttons.bmp"));
}

TEST_F(PlatformWindow, ToolBarGroupedButtonsHintsAndClose) {
  std::unique_ptr<TForm> form(new TForm(nullptr));
  form->SetBounds(0, 0, 652, 579);
  auto* images = new TImageList(form.get(), 16, 16);
  HBITMAP strip = static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), "GLYPH", IMAGE_BITMAP, 0, 0, 0));
  // The 32 by 16 strip cut into 16 by 16 images yields 2 images, the count AddStrip returns.
  EXPECT_EQ(images->AddStrip(strip), 2);
  DeleteObject(strip);
  auto* bar = new TToolBar(form.get());
  bar->SetAlign(TAlign::alTop);
  bar->SetImages(images);
  std::string log;
  // b is captured by value because add's local is gone when a click arrives; the handler also
  // checks that the sender is that button.
  auto add = [&](TToolButtonStyle style, const char* hint, int image) {
    TToolButton* b = bar->AddButton()->SetStyle(style);
    b->Hint = hint;
    b->ImageIndex = image;
    b->OnClick = [&log, b](TObject* sender) {
      EXPECT_EQ(sender, b);
      log += b->Hint + ";";
    };
    return b;
  };
  add(TToolButtonStyle::tbsDivider, "", 0);
  TToolButton* fit = add(TToolButtonStyle::tbsCheck, "Zoom to fit", 0);
  TToolButton* hundred = add(TToolButtonStyle::tbsCheck, "100%", 1);
  TToolButton* width = add(TToolButtonStyle::tbsCheck, "Zoom to width", 0);
  // The three zoom check buttons form one group, in which setting one down releases the others.
  for (TToolButton* b : {fit, hundred, width})
    b->Grouped = true;
  add(TToolButtonStyle::tbsDivider, "", 0);
  TToolButton* next = add(TToolButtonStyle::tbsButton, "Next page", 1);
  TToolButton* print = add(TToolButtonStyle::tbsButton, "Print", 1);
  print->SetEnabled(false);
  bar->Realize();
  auto* close = new TButton(bar);
  close->SetBounds(293, 0, 40, 22);
  close->SetCaption("&Close");
  int closes = 0;
  close->OnClick = [&](TObject*) { ++closes; };
  width->SetDown(true);
  form->Show();
  Pump();

  EXPECT_EQ(bar->Top(), 0);
  EXPECT_EQ(bar->Width(), form->ClientWidth());
  EXPECT_GE(bar->Height(), 22);
  EXPECT_TRUE(width->Down());
  EXPECT_FALSE(print->Enabled());
  EXPECT_FALSE(SendMessageA(bar->Handle(), TB_ISBUTTONENABLED, print->Command(), 0));
  RECT r = bar->ButtonRect(fit);
  // The leading divider pushes the first real button to x 8.
  EXPECT_EQ(r.left, 8);

  auto clickButton = [&](TToolButton* b) {
    RECT br = bar->ButtonRect(b);
    // Tool buttons are hit through the tool bar window at the centre of their rectangle.
    PostClickAt(bar->Handle(), POINT{(br.left + br.right) / 2, (br.top + br.bottom) / 2});
    Pump();
  };
  // Cases run in order. Clicking the down button again keeps it down, and Next leaves the zoom
  // group alone. The disabled Print button neither logs nor changes anything.
  struct Case {
    TToolButton* button;
    const char* log;
    TToolButton* down; // the one zoom button down afterwards
  } cases[] = {{fit, "Zoom to fit;", fit},
               {hundred, "100%;", hundred},
               {hundred, "100%;", hundred},
               {next, "Next page;", hundred},
               {print, "", hundred},
               {width, "Zoom to width;", width}};
  for (const Case& k : cases) {
    log.clear();
    clickButton(k.button);
    EXPECT_EQ(log, k.log) << k.button->Hint;
    for (TToolButton* b : {fit, hundred, width})
      EXPECT_EQ(b->Down(), b == k.down) << k.button->Hint << " / " << b->Hint;
  }
  // Setting a grouped button down from code releases the other, as a click does.
  hundred->SetDown(true);
  EXPECT_FALSE(width->Down());
  print->SetEnabled(true);
  log.clear();
  clickButton(print);
  EXPECT_EQ(log, "Print;");

  // Hints: asked of the tool bar's parent through the tooltip's notification.
  HWND tip = reinterpret_cast<HWND>(SendMessageA(bar->Handle(), TB_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tip, nullptr);
  NMTTDISPINFOA info{};
  info.hdr.hwndFrom = tip;
  info.hdr.idFrom = static_cast<UINT_PTR>(next->Command());
  info.hdr.code = TTN_GETDISPINFOA;
  // The notification goes to the form, the tool bar's parent, with idFrom set to the button's
  // command id; the handler fills lpszText with that button's hint.
  SendMessageA(form->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  ASSERT_NE(info.lpszText, nullptr);
  EXPECT_STREQ(info.lpszText, "Next page");
  // And through the tooltip window itself, which asks the tool bar.
  char hint[80] = {};
  TTTOOLINFOA tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = bar->Handle();
  tool.uId = static_cast<UINT_PTR>(fit->Command());
  tool.lpszText = hint;
  // Asking the tooltip itself makes it query the tool bar for the tool with fit's command id.
  SendMessageA(tip, TTM_GETTEXTA, sizeof(hint), reinterpret_cast<LPARAM>(&tool));
  EXPECT_STREQ(hint, "Zoom to fit");

  PostClick(close->Handle());
  Pump();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(WindowText(close->Handle()), "&Close");
}

TEST_F(PlatformWindow, StatusBarPanelsAndAlignment) {
  std::unique_ptr<TForm> form(new TForm(nullptr));
  form->SetClientSize(644, 552);
  auto* bar = new TToolBar(form.get());
  bar->SetAlign(TAlign::alTop);
  auto* status = new TStatusBar(form.get());
  status->SetAlign(TAlign::alBottom);
  // The first panel reaches x 40, and the last stretches to the bar's right edge, which
  // SB_GETPARTS reports as -1.
  status->AddPanel(40, "0%", true);
  status->AddPanel(50, "Page");
  auto* box = new TScrollBox(form.get());
  box->SetAlign(TAlign::alClient);
  auto* bevel = new TBevel(form.get());
  bevel->SetHeight(41);
  bevel->Shape = TBevelShape::bsTopLine;
  bevel->SetAlign(TAlign::alBottom);
  form->Show();
  Pump();

  EXPECT_EQ(status->PanelText(0), "0%");
  EXPECT_EQ(status->PanelText(1), "Page");
  status->SetPanelText(1, "Page 3 of 12");
  status->SetPanelText(0, "");
  EXPECT_EQ(status->PanelText(1), "Page 3 of 12");
  EXPECT_EQ(status->PanelText(0), "");
  int edges[2] = {};
  EXPECT_EQ(SendMessageA(status->Handle(), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges)), 2);
  EXPECT_EQ(edges[0], 40);
  EXPECT_EQ(edges[1], -1);
  EXPECT_THROW(status->PanelText(2), EListError);

  // Top, bottom and client alignment share the client area.
  EXPECT_EQ(status->Top() + status->Height(), 552);
  // The bevel was bottom-aligned after the status bar, so it stacks directly above it; the scroll
  // box fills what is left between the tool bar and the bevel.
  EXPECT_EQ(bevel->Top() + bevel->Height(), status->Top());
  EXPECT_EQ(box->Top(), bar->Height());
  EXPECT_EQ(box->Top() + box->Height(), bevel->Top());
  EXPECT_EQ(box->Width(), 644);
  RECT r;
  GetWindowRect(box->Handle(), &r);
  EXPECT_EQ(r.right - r.left, 644);
  EXPECT_EQ(r.bottom - r.top, box->Height());
  // Resizing the form lays them out again.
  form->SetClientSize(500, 400);
  Pump();
  EXPECT_EQ(status->Top() + status->Height(), 400);
  EXPECT_EQ(box->Width(), 500);
  EXPECT_EQ(status->PanelText(1), "Page 3 of 12");

  // The bevel draws only its top line.
  Capture line = CaptureWindow(bevel->Handle());
  // Row 0 is the shadow colour and row 1 the highlight, a top line two pixels deep; row 20 shows
  // only the button face.
  EXPECT_EQ(line.At(10, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(line.At(10, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(line.At(10, 20), ColorToRGB(clBtnFace));

  // Shown maximized: the stored size follows the window and the layout follows.
  std::unique_ptr<TForm> big(new TForm(nullptr));
  big->SetBounds(229, 191, 652, 579);
  big->WindowState = TWindowState::wsMaximized;
  auto* bigStatus = new TStatusBar(big.get());
  bigStatus->SetAlign(TAlign::alBottom);
  int resizes = 0;
  big->OnResize = [&](TObject*) { ++resizes; };
  big->Show();
  // Maximized at show time, the form's stored width must follow the real window rectangle and
  // OnResize must fire, so the bottom-aligned status bar ends at the new client height.
  Pump();
  // (Without a window manager Wine keeps the size of a maximized window.)
  EXPECT_TRUE(IsZoomed(big->Handle()));
  RECT bigRect;
  GetWindowRect(big->Handle(), &bigRect);
  EXPECT_EQ(big->Width(), bigRect.right - bigRect.left);
  EXPECT_GE(resizes, 1);
  EXPECT_EQ(bigStatus->Top() + bigStatus->Height(), big->ClientHeight());
}

TEST_F(PlatformWindow, ScrollBoxRangesPositionsAndResize) {
  std::unique_ptr<TForm> form(new TForm(nullptr));
  form->SetClientSize(400, 400);
  auto* box = new TScrollBox(form.get());
  box->SetBounds(0, 0, 250, 250);
  box->HorzTracking = box->VertTracking = true;
  int resizes = 0;
  box->OnResize = [&](TObject* sender) {
    EXPECT_EQ(sender, box);
    ++resizes;
  };
  auto* page = new TGraphicControl(box);
  page->SetBounds(0, 0, 800, 1100);
  form->Show();
  Pump();

  auto childLeftTop = [&] {
    RECT r;
    GetWindowRect(page->Handle(), &r);
    POINT p{r.left, r.top};
    ScreenToClient(box->Handle(), &p);
    return p;
  };
  int cw = box->ClientWidth(), ch = box->ClientHeight();
  // Both bars show because the 800 by 1100 page is larger than the box, and they take client room.
  EXPECT_LT(cw, 250 - 4); // the bars take room
  EXPECT_TRUE(GetWindowLongA(box->Handle(), GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(GetWindowLongA(box->Handle(), GWL_STYLE) & WS_HSCROLL);
  // Positions are clamped to 0 through page size minus client size: -5 becomes 0, and 5000 becomes
  // 800 - cw and 1100 - ch.
  struct Case {
    int h, v;
    int expectedH, expectedV;
  } cases[] = {{100, 200, 100, 200}, {-5, 0, 0, 0}, {5000, 5000, 800 - cw, 1100 - ch}, {0, 0, 0, 0}};
  for (const Case& k : cases) {
    box->SetHorzPosition(k.h);
    box->SetVertPosition(k.v);
    EXPECT_EQ(box->HorzPosition(), k.expectedH);
    EXPECT_EQ(box->VertPosition(), k.expectedV);
    EXPECT_EQ(GetScrollPos(box->Handle(), SB_HORZ), k.expectedH);
    EXPECT_EQ(GetScrollPos(box->Handle(), SB_VERT), k.expectedV);
    POINT p = childLeftTop();
    // The child's window moves by minus the position while its stored Left stays 0.
    EXPECT_EQ(p.x, -k.expectedH);
    EXPECT_EQ(p.y, -k.expectedV);
    EXPECT_EQ(page->Left(), 0); // the stored place is unscrolled
  }
  // The bars drive the position.
  PostMessageA(box->Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
  PostMessageA(box->Handle(), WM_HSCROLL, SB_LINEDOWN, 0);
  Pump();
  // A page down moves by the client height, a line down by 8 pixels.
  EXPECT_EQ(box->VertPosition(), ch);
  EXPECT_EQ(box->HorzPosition(), 8);
  // A smaller page: no bars, positions back to 0.
  page->SetBounds(10, 10, 100, 100);
  Pump();
  EXPECT_FALSE(GetWindowLongA(box->Handle(), GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(box->HorzPosition(), 0);
  EXPECT_EQ(box->VertPosition(), 0);
  EXPECT_EQ(childLeftTop().x, 10);
  resizes = 0;
  box->SetBounds(0, 0, 300, 200);
  Pump();
  EXPECT_GE(resizes, 1);
  EXPECT_EQ(box->Width(), 300);
}

TEST_F(PlatformWindow, FileDialogsGoThroughTheChooser) {
  std::vector<FileDialogRequest> asked;
  struct Case {
    bool save;
    bool confirm;
    const char* answer;
    int answerIndex;
  } cases[] = {{false, true, "Z:\\tmp\\a.rpf", 1}, {false, false, "", 1}, {true, true, "Z:\\tmp\\b.rpf", 1}};
  for (const Case& k : cases) {
    // The chooser replaces the real dialog. It records the request as passed, answers with the
    // case's file name and filter index, and returns whether the user confirmed.
    SetFileDialogChooser([&](FileDialogRequest& request) {
      asked.push_back(request);
      request.fileName = k.answer;
      request.filterIndex = k.answerIndex;
      return k.confirm;
    });
    std::unique_ptr<TOpenDialog> dialog(k.save ? new TSaveDialog() : new TOpenDialog());
    dialog->Title = k.save ? "Save report" : "";
    dialog->Filter = k.save ? "Report file (*.RPF)|*.RPF" : "Reportes de KVL|*.rpf";
    dialog->DefaultExt = ".rpf";
    dialog->FileName = "before.rpf";
    dialog->Options = k.save ? 0 : (ofPathMustExist | ofFileMustExist | ofEnableSizing);
    EXPECT_EQ(dialog->Execute(), k.confirm);
    // A refused dialog leaves FileName as it was.
    EXPECT_EQ(dialog->FileName, k.confirm ? k.answer : "before.rpf");
    const FileDialogRequest& r = asked.back();
    EXPECT_EQ(r.save, k.save);
    // DefaultExt is passed on without its leading dot, and the request carries the FileName and
    // filter index held before Execute.
    EXPECT_EQ(r.defaultExt, "rpf");
    EXPECT_EQ(r.filter, dialog->Filter);
    EXPECT_EQ(r.title, dialog->Title);
    EXPECT_EQ(r.options, dialog->Options);
    EXPECT_EQ(r.fileName, "before.rpf");
    EXPECT_EQ(r.filterIndex, 1);
  }
  EXPECT_EQ(asked.size(), 3u);

  struct FilterCase {
    const char* filter;
    size_t count;
    const char* lastPattern;
  } filters[] = {{"Reportes de KVL|*.rpf", 1, "*.rpf"},
                 {"Report file (*.RPF)|*.RPF|PDF file|*.pdf", 2, "*.pdf"},
                 {"", 0, ""},
                 {"dangling", 0, ""},
                 {"A|*.a|B", 1, "*.a"}};
  for (const FilterCase& f : filters) {
    // The filter is split on '|' into description and pattern pairs. An empty string or a lone
    // description gives none, and a trailing description without a pattern is dropped, so
    // "A|*.a|B" yields one pair.
    auto parsed = ParseFilter(f.filter);
    EXPECT_EQ(parsed.size(), f.count) << f.filter;
    if (!parsed.empty()) {
      EXPECT_EQ(parsed.back().second, f.lastPattern) << f.filter;
    }
  }

  std::string text, caption;
  // The hook answers in place of the message box with IDOK, which MessageDialog returns unchanged.
  SetMessageDialogHook([&](const std::string& t, const std::string& c, UINT) {
    text = t;
    caption = c;
    return IDOK;
  });
  EXPECT_EQ(MessageDialog("File does not exist", "Print Preview", MB_OK), IDOK);
  EXPECT_EQ(text, "File does not exist");
  EXPECT_EQ(caption, "Print Preview");
}

TEST_F(PlatformWindow, ApplicationRunEndsWhenTheMainFormCloses) {
  // The application owns the form, so Run is expected to free it when it ends.
  auto* form = new TForm(&Application());
  Application().SetMainForm(form);
  form->SetCaption("KVL Pagenook");
  auto* exit = new TButton(form);
  exit->SetBounds(303, 179, 75, 25);
  exit->SetCaption("&Salir");
  exit->ModalResult = mrOk;
  exit->OnClick = [form](TObject*) { form->Close(); };
  HWND h = form->Handle();
  // The click is posted before Run, so the loop handles it among its first messages; its Close on
  // the main form ends Run.
  PostClick(exit->Handle());
  Application().Run();
  EXPECT_TRUE(Application().Terminated());
  // The application freed the forms it owns.
  EXPECT_FALSE(TForm::Alive(form));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(Application().MainForm(), nullptr);
}
