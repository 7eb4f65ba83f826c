#pragma once
// The modal message dialogs of the class layer: the plain one and a message
// box with a caption, buttons and an icon. Tests replace each with a hook
// that records the text instead of showing a window.
#include <windows.h>

#include <functional>
#include <string>

namespace platform {

// Shows the text in a modal message box (or hands it to the hook).
void ShowMessage(const std::string& text);

// Replaces the dialog; an empty function restores it.
void SetShowMessageHook(std::function<void(const std::string&)> hook);

// A modal message box (MessageBoxA flags); answers the button pressed.
int MessageDialog(const std::string& text, const std::string& caption, UINT flags, HWND owner = nullptr);
// Replaces the message box; an empty function restores it.
void SetMessageDialogHook(std::function<int(const std::string& text, const std::string& caption, UINT flags)> hook);

} // namespace platform
