#include "platform/messages.h"

#include <windows.h>

namespace platform {

namespace {
std::function<void(const std::string&)>& Hook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}
} // namespace

void ShowMessage(const std::string& text) {
  if (Hook()) {
    Hook()(text);
    return;
  }
  MessageBoxA(GetActiveWindow(), text.c_str(), "", MB_OK | MB_TASKMODAL);
}

void SetShowMessageHook(std::function<void(const std::string&)> hook) { Hook() = std::move(hook); }

} // namespace platform

