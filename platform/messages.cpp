/*
 * Routes both message boxes through hooks kept in function-local statics. With a hook set, the
 * text goes to it and no window appears; an empty hook sends calls back to MessageBoxA.
 */
#include "platform/messages.h"

#include <windows.h>

namespace platform {

namespace {
std::function<void(const std::string&)>& Hook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

std::function<int(const std::string&, const std::string&, UINT)>& MessageHook() {
  static std::function<int(const std::string&, const std::string&, UINT)> hook;
  return hook;
}
} // namespace

void ShowMessage(const std::string& text) {
  if (Hook()) {
    Hook()(text);
    return;
  }
  // It has an empty caption, is owned by the active window and is task-modal, so the thread's
  // top-level windows are disabled while it shows.
  MessageBoxA(GetActiveWindow(), text.c_str(), "", MB_OK | MB_TASKMODAL);
}

void SetShowMessageHook(std::function<void(const std::string&)> hook) { Hook() = std::move(hook); }

int MessageDialog(const std::string& text, const std::string& caption, UINT flags, HWND owner) {
  // The hook's answer stands in for the pressed button's id; the owner window is not passed to it.
  if (MessageHook())
    return MessageHook()(text, caption, flags);
  return MessageBoxA(owner ? owner : GetActiveWindow(), text.c_str(), caption.c_str(), flags);
}

void SetMessageDialogHook(std::function<int(const std::string&, const std::string&, UINT)> hook) {
  MessageHook() = std::move(hook);
}

} // namespace platform

