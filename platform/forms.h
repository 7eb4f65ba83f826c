#pragma once
// Forms: top-level windows of the class layer, shown modeless or modally.
#include <cstddef>

#include "platform/controls.h"

namespace platform {

enum class TFormBorderStyle { bsSizeable, bsDialog };
enum class TPosition { poDesigned, poScreenCenter };
enum class TWindowState { wsNormal, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TForm : public TControl {
public:
  // A form owned by the component (the application object or none).
  explicit TForm(TComponent* owner);
  explicit TForm(std::nullptr_t) : TForm(static_cast<TComponent*>(nullptr)) {}
  // A form whose window is owned by a window of the host (a plug-in's dialog):
  // the host window is disabled while the form is modal.
  explicit TForm(HWND ownerWindow);
  ~TForm() override;

  // Outer size and place, and the client area's size.
  void SetClientSize(int width, int height);

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  // Only the system menu box (no minimise or maximise box).
  void SetSystemMenuOnly();
  TPosition Position = TPosition::poDesigned;
  TWindowState WindowState = TWindowState::wsNormal;
  bool KeyPreview = false;

  // Modeless showing; centring happens at the first showing.
  void Show();
  void Hide();
  void SetVisible(bool visible) override { visible ? Show() : Hide(); }
  // Shows the form modally: the other windows of the thread (and the owner
  // window) are disabled until the modal result is set; answers it.
  int ShowModal();
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  bool Modal() const { return modal_; }
  // Closes: a modal form gets mrCancel; otherwise OnClose decides (hide by
  // default, free as a deferred delete, none to keep it open). Closing the
  // main form ends the application's message loop.
  void Close();
  // Frees the form once the messages already posted have run.
  void Release();
  // True while the form is alive (for a pointer that a deferred delete may
  // have freed).
  static bool Alive(const TForm* form);

  TControl* ActiveControl() const;

  TNotifyEvent OnCreate;
  TCloseEvent OnClose;
  TKeyEvent OnKeyDown;

  // Raises OnCreate; a form calls it when its components stand.
  void DoCreate();

  // Keyboard handling before the message reaches its window: key preview,
  // Tab, Enter (default button), Esc (cancel button) and access keys.
  // Answers true when the message was used up.
  bool PreprocessKey(const MSG& msg);

protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  void Centre();
  void CloseModal();
  void SelectNext(bool forward);
  TButton* FindButton(bool wantDefault) const;
  TControl* FindAccessKey(char key) const;
  int modalResult_ = mrNone;
  bool modal_ = false;
  bool shownOnce_ = false;
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
  HWND ownerWindow_ = nullptr;
  HWND lastFocus_ = nullptr;
};

} // namespace platform
