/*
 * Implements top-level forms. Construction registers each form in a set of live forms, so a
 * pointer kept across a deferred delete can be tested. ShowModal disables the thread's other
 * windows and pumps the application's messages until a modal result survives OnClose, then enables
 * those windows again. Close and Release free a form through a posted private message, so it is
 * deleted from its window procedure rather than while its own handlers run. PreprocessKey gives
 * the form the first look at key messages for Tab, Enter, Esc and access keys.
 */
#include "platform/forms.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/application.h"
#include "platform/exceptions.h"

namespace platform {

namespace {

// Posted to a form that frees itself; the shared window procedure deletes it.
constexpr UINT kReleaseMessage = WM_APP + 0x3F01;

// Holds every constructed, not yet destroyed form; Alive looks pointers up here.
std::set<const TForm*>& LiveForms() {
  static std::set<const TForm*> forms;
  return forms;
}

// SetBorderStyle switches between these two, keeping only WS_VISIBLE from the old style.
constexpr DWORD kSizeableStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_DLGFRAME | WS_CLIPCHILDREN;

// Records exactly the windows ShowModal disabled, so no window that was already disabled gets
// enabled afterwards.
struct DisabledWindows {
  HWND except;
  std::vector<HWND> windows;
};

// EnumThreadWindows callback that disables each visible, enabled top-level window of the thread
// except the modal form and records it; TRUE keeps the enumeration going.
BOOL CALLBACK DisableOne(HWND window, LPARAM data) {
  auto* list = reinterpret_cast<DisabledWindows*>(data);
  if (window != list->except && IsWindowVisible(window) && IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    list->windows.push_back(window);
  }
  return TRUE;
}

// The visible, enabled controls that take the focus by Tab; with
// speedButtons also the speed buttons, which answer their access keys too.
void CollectFocusable(TControl* control, std::vector<TControl*>& out, bool speedButtons = false) {
  // Depth-first in child order, so the list is the Tab order; a hidden or disabled control is
  // skipped together with all its children.
  for (TControl* c : control->Controls()) {
    if (!c->Handle() || !IsWindowVisible(c->Handle()) || !IsWindowEnabled(c->Handle()))
      continue;
    if (c->TabStop() || (speedButtons && dynamic_cast<TSpeedButton*>(c)))
      out.push_back(c);
    CollectFocusable(c, out, speedButtons);
  }
}

// Enter and Esc belong to an open combo list, so the form leaves them to it; the class name is
// compared case-insensitively.
bool IsComboDropped(HWND window) {
  char name[32] = {};
  GetClassNameA(window, name, sizeof(name));
  return lstrcmpiA(name, "ComboBox") == 0 && SendMessageA(window, CB_GETDROPPEDSTATE, 0, 0);
}

} // namespace

TForm::TForm(TComponent* owner) : TControl(owner, nullptr, CreateInfo{nullptr, kSizeableStyle, WS_EX_CONTROLPARENT}) {
  LiveForms().insert(this);
}

TForm::TForm(HWND ownerWindow)
    : TControl(nullptr, nullptr, CreateInfo{nullptr, kSizeableStyle, WS_EX_CONTROLPARENT}, ownerWindow),
      ownerWindow_(ownerWindow) {
  LiveForms().insert(this);
}

// Clears the application's main form when it is this form, so that pointer never refers to a freed
// form.
TForm::~TForm() {
  LiveForms().erase(this);
  if (Application().MainForm() == this)
    Application().SetMainForm(nullptr);
}

bool TForm::Alive(const TForm* form) { return form && LiveForms().count(form) != 0; }

// Grows the wanted client size by the frame that the current style and extended style add; the
// position stays.
void TForm::SetClientSize(int width, int height) {
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(handle_, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(handle_, GWL_EXSTYLE)));
  SetBounds(Left(), Top(), r.right - r.left, r.bottom - r.top);
}

// Measures the client size before restyling and restores it afterwards, so the client area keeps
// its size while the frame changes; SWP_FRAMECHANGED makes the new frame take effect.
void TForm::SetBorderStyle(TFormBorderStyle style) {
  int clientW = ClientWidth(), clientH = ClientHeight();
  borderStyle_ = style;
  LONG s = GetWindowLongA(handle_, GWL_STYLE) & WS_VISIBLE;
  LONG ex = GetWindowLongA(handle_, GWL_EXSTYLE);
  if (style == TFormBorderStyle::bsDialog) {
    s |= kDialogStyle;
    ex |= WS_EX_DLGMODALFRAME;
  } else {
    s |= kSizeableStyle;
    ex &= ~WS_EX_DLGMODALFRAME;
  }
  SetWindowLongA(handle_, GWL_STYLE, s);
  SetWindowLongA(handle_, GWL_EXSTYLE, ex);
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  SetClientSize(clientW, clientH);
}

void TForm::SetSystemMenuOnly() {
  LONG s = GetWindowLongA(handle_, GWL_STYLE);
  s = (s | WS_SYSMENU) & ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  SetWindowLongA(handle_, GWL_STYLE, s);
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Uses the primary screen's size, so a form wider than the screen gets a negative left.
void TForm::Centre() {
  int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  SetBounds((screenW - Width()) / 2, (screenH - Height()) / 2, Width(), Height());
}

// Centres only at the first showing, so a later Show keeps any place the user chose. Unless the
// focus is already inside the form, it goes to the first Tab-stop control, or to the form itself
// when there is none.
void TForm::Show() {
  if (!handle_)
    return;
  if (Position == TPosition::poScreenCenter && !shownOnce_)
    Centre();
  shownOnce_ = true;
  ShowWindow(handle_, WindowState == TWindowState::wsMaximized ? SW_SHOWMAXIMIZED : SW_SHOW);
  SetActiveWindow(handle_);
  HWND focus = GetFocus();
  if (focus == nullptr || (focus != handle_ && !IsChild(handle_, focus))) {
    std::vector<TControl*> list;
    CollectFocusable(this, list);
    if (!list.empty())
      list.front()->SetFocus();
    else
      ::SetFocus(handle_);
  }
}

void TForm::Hide() {
  if (handle_)
    ShowWindow(handle_, SW_HIDE);
}

// Throws when the form has no window or is already modal or visible. Mouse capture is released so
// no other window keeps taking the mouse.
int TForm::ShowModal() {
  if (!handle_ || modal_ || IsWindowVisible(handle_))
    throw Exception("Cannot make a visible window modal");
  if (GetCapture())
    ReleaseCapture();
  modal_ = true;
  modalResult_ = mrNone;
  HWND previous = GetActiveWindow();
  DisabledWindows disabled{handle_, {}};
  EnumThreadWindows(GetCurrentThreadId(), DisableOne, reinterpret_cast<LPARAM>(&disabled));
  if (ownerWindow_ && IsWindow(ownerWindow_) && IsWindowEnabled(ownerWindow_)) {
    EnableWindow(ownerWindow_, FALSE);
    disabled.windows.push_back(ownerWindow_);
  }
  TCloseAction action = caHide;
  try {
    Show();
    // Runs until a result other than mrNone survives OnClose, and caNone clears the result to keep
    // the form open. Termination of the application forces mrCancel, so that path also goes
    // through OnClose.
    for (;;) {
      if (Application().Terminated())
        modalResult_ = mrCancel;
      if (modalResult_ != mrNone) {
        action = caHide;
        if (OnClose)
          OnClose(this, action);
        if (action == caNone)
          modalResult_ = mrNone;
        else
          break;
      }
      Application().HandleMessage();
    }
  } catch (...) {
    for (auto it = disabled.windows.rbegin(); it != disabled.windows.rend(); ++it)
      if (IsWindow(*it))
        EnableWindow(*it, TRUE);
    modal_ = false;
    Hide();
    throw;
  }
  // Windows are enabled in reverse order before the previous window is activated, since a disabled
  // window cannot become active; IsWindow skips windows destroyed in the meantime.
  for (auto it = disabled.windows.rbegin(); it != disabled.windows.rend(); ++it)
    if (IsWindow(*it))
      EnableWindow(*it, TRUE);
  if (previous && previous != handle_ && IsWindow(previous))
    SetActiveWindow(previous);
  Hide();
  modal_ = false;
  // The result is read into a local before Release, which deletes the form at once when posting
  // fails.
  int result = modalResult_;
  if (action == caFree)
    Release();
  return result;
}

// A modal form only gets mrCancel, and the ShowModal loop then consults OnClose. Otherwise OnClose
// chooses the action, and closing the main form terminates the application instead of hiding or
// freeing it.
void TForm::Close() {
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  TCloseAction action = caHide;
  if (OnClose)
    OnClose(this, action);
  if (action == caNone)
    return;
  if (Application().MainForm() == this) {
    Application().Terminate();
    return;
  }
  switch (action) {
  case caHide:
    Hide();
    break;
  case caMinimize:
    ShowWindow(handle_, SW_MINIMIZE);
    break;
  case caFree:
    Release();
    break;
  default:
    break;
  }
}

// Posts the private message so the form is deleted after the messages already queued. Without a
// window, or when posting fails, it deletes itself at once, so no caller may touch the form after
// this call.
void TForm::Release() {
  if (handle_ && PostMessageA(handle_, kReleaseMessage, 0, 0))
    return;
  delete this;
}

void TForm::DoCreate() {
  if (OnCreate)
    OnCreate(this);
}

// Only a control of this form that holds the focus counts; the form itself and controls of other
// forms give null.
TControl* TForm::ActiveControl() const {
  TControl* c = FromHandle(GetFocus());
  return c && c != this && c->ParentForm() == this ? c : nullptr;
}

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  // This is the deferred delete from Release; nothing of the form may run after it.
  case kReleaseMessage:
    delete this;
    return 0;
  case WM_CLOSE:
    Close();
    return 0;
  case WM_ACTIVATE: {
    // Keeps the focused control across activation changes, like a dialog.
    HWND focus = GetFocus();
    // On deactivation it remembers the focused child, so reactivation can give it back.
    if (LOWORD(wParam) == WA_INACTIVE) {
      if (focus && IsChild(handle_, focus))
        lastFocus_ = focus;
      return 0;
    }
    // A nonzero high word means the window is minimized, and the default handling runs.
    if (HIWORD(wParam)) // minimized
      break;
    if (focus && IsChild(handle_, focus))
      return 0;
    // The remembered child must still exist, belong to the form and be visible and enabled;
    // otherwise the first Tab-stop control gets the focus.
    if (lastFocus_ && IsWindow(lastFocus_) && IsChild(handle_, lastFocus_) && IsWindowVisible(lastFocus_) &&
        IsWindowEnabled(lastFocus_)) {
      ::SetFocus(lastFocus_);
      return 0;
    }
    std::vector<TControl*> list;
    CollectFocusable(this, list);
    if (list.empty())
      break;
    list.front()->SetFocus();
    return 0;
  }
  case WM_SIZE:
  case WM_MOVE:
    // The stored bounds follow the real window (maximizing, the user).
    if (!IsIconic(handle_))
      SyncBoundsFromWindow();
    break;
  default:
    break;
  }
  return TControl::WndProc(message, wParam, lParam);
}

// Cycles through the Tab order with wrap-around. With four controls and the third focused, forward
// gives (2+1)%4=3 and backward gives (2+4-1)%4=1. With no focused control, forward starts at the
// first and backward at the last.
void TForm::SelectNext(bool forward) {
  std::vector<TControl*> list;
  CollectFocusable(this, list);
  if (list.empty())
    return;
  TControl* current = ActiveControl();
  auto it = std::find(list.begin(), list.end(), current);
  size_t index;
  if (it == list.end())
    index = forward ? 0 : list.size() - 1;
  else if (forward)
    index = (static_cast<size_t>(it - list.begin()) + 1) % list.size();
  else
    index = (static_cast<size_t>(it - list.begin()) + list.size() - 1) % list.size();
  list[index]->SetFocus();
}

// Answers the first focusable button, in Tab order, that is the default button (wantDefault) or a
// cancel button; hidden or disabled buttons never answer Enter or Esc.
TButton* TForm::FindButton(bool wantDefault) const {
  std::vector<TControl*> list;
  CollectFocusable(const_cast<TForm*>(this), list);
  for (TControl* c : list) {
    auto* b = dynamic_cast<TButton*>(c);
    if (b && (wantDefault ? b->Default() : b->Cancel))
      return b;
  }
  return nullptr;
}

TControl* TForm::FindAccessKey(char key) const {
  if (key == 0)
    return nullptr;
  std::vector<TControl*> list;
  CollectFocusable(const_cast<TForm*>(this), list, true);
  for (TControl* c : list)
    if (c->AccessKey() == key)
      return c;
  return nullptr;
}

// OnKeyDown runs first and may set the key to 0 to use it up. The handler may free the form, hence
// the Alive check. Only WM_KEYDOWN goes on to navigation, so system keys reach the window.
bool TForm::PreprocessKey(const MSG& msg) {
  if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
    WORD key = static_cast<WORD>(msg.wParam);
    if ((KeyPreview || msg.hwnd == handle_) && OnKeyDown) {
      OnKeyDown(this, key, KeyboardShiftState());
      if (key == 0)
        return true;
    }
    if (msg.message != WM_KEYDOWN || !Alive(this) || !handle_)
      return false;
    TShiftState shift = KeyboardShiftState();
    switch (key) {
    case VK_TAB:
      if (shift & (ssCtrl | ssAlt))
        return false;
      SelectNext((shift & ssShift) == 0);
      return true;
    case VK_RETURN: {
      if (IsComboDropped(msg.hwnd))
        return false;
      // Enter clicks the focused button, or else the default button.
      TControl* target = dynamic_cast<TButton*>(ActiveControl());
      if (target == nullptr)
        target = FindButton(true);
      if (target == nullptr)
        return false;
      target->Click();
      return true;
    }
    case VK_ESCAPE: {
      if (IsComboDropped(msg.hwnd))
        return false;
      TButton* target = FindButton(false);
      if (target == nullptr)
        return false;
      target->Click();
      return true;
    }
    default:
      return false;
    }
  }
  if (msg.message == WM_SYSCHAR || msg.message == WM_CHAR) {
    if (msg.message == WM_CHAR) {
      // Plain letters act as access keys only where no text is typed.
      TControl* focus = ActiveControl();
      if (!dynamic_cast<TButton*>(focus) && !dynamic_cast<TCheckBox*>(focus))
        return false;
    }
    // Access keys compare in upper case, so 'a' and 'A' pick the same control. Speed buttons are
    // searched too, and a target without a Tab stop is clicked without taking the focus.
    char key = static_cast<char>(std::toupper(static_cast<unsigned char>(msg.wParam)));
    TControl* target = FindAccessKey(key);
    if (target == nullptr)
      return false;
    if (target->TabStop())
      target->SetFocus();
    target->Click();
    return true;
  }
  return false;
}

} // namespace platform
