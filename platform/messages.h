#pragma once
// The plain modal message dialog of the class layer. Tests replace it with a
// hook that records the text instead of showing a window.
#include <functional>
#include <string>

namespace platform {

// Shows the text in a modal message box (or hands it to the hook).
void ShowMessage(const std::string& text);

// Replaces the dialog; an empty function restores it.
void SetShowMessageHook(std::function<void(const std::string&)> hook);

} // namespace platform
