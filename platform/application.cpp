/*
 * Runs a program's message loop around one application object: Run shows the main form and pumps
 * messages until Terminate or WM_QUIT sets the terminated flag, or until there is no main form,
 * then destroys the components. Each message goes through ProcessMessage, which gives key messages
 * to their top-level form first and turns any exception escaping a window procedure into an error
 * box. That box is the one set by SetErrorBox, else a task-modal MessageBox titled with the
 * program name. Application returns the single object created on first use, and Guarded gives any
 * action the same exception display.
 */
#include "platform/application.h"

#include "platform/forms.h"

namespace platform {

namespace {

// Finds the module that holds this code, which need not be the executable, without changing its
// reference count.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

bool IsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_CHAR || message == WM_SYSCHAR;
}

} // namespace

TApplication::TApplication() {
  // Without a title the program's file name (no folder, no extension) serves.
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name = path;
  // Both kinds of slash are accepted: "C:\\app\\viewer.exe" gives "viewer".
  size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos)
    name = name.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos)
    name = name.substr(0, dot);
  title_ = name;
}

TApplication::~TApplication() = default;

HINSTANCE TApplication::Instance() const { return ThisModule(); }

void TApplication::Run() {
  if (mainForm_)
    mainForm_->Show();
  // The loop also stops as soon as the main form pointer becomes null.
  while (!terminated_ && mainForm_)
    HandleMessage();
  DestroyComponents();
}

void TApplication::Terminate() {
  // The quit message is posted only once, however often Terminate is called.
  if (!terminated_)
    PostQuitMessage(0);
  terminated_ = true;
}

void TApplication::HandleMessage() {
  MSG msg;
  BOOL got = GetMessageA(&msg, nullptr, 0, 0);
  // GetMessage returns zero for WM_QUIT and a negative value on error; an error is skipped without
  // ending the loop.
  if (got == 0) {
    terminated_ = true;
    return;
  }
  if (got < 0)
    return;
  ProcessMessage(msg);
}

void TApplication::ProcessMessages() {
  MSG msg;
  // Drains the queue without waiting, so it can be called from inside long work to keep windows
  // responsive.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      terminated_ = true;
      // Left for an outer loop as well.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    ProcessMessage(msg);
  }
}

bool TApplication::ProcessMessage(MSG& msg) {
  try {
    if (IsKeyMessage(msg.message) && msg.hwnd) {
      // The root window decides which form sees the key, so keys typed in child controls reach
      // their form; when PreprocessKey handles one, it is neither translated nor dispatched.
      auto* form = dynamic_cast<TForm*>(TControl::FromHandle(GetAncestor(msg.hwnd, GA_ROOT)));
      if (form && form->PreprocessKey(msg))
        return true;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  } catch (const std::exception& error) {
    ShowException(error);
  } catch (...) {
    ShowUnknownException();
  }
  // The result is true on every path, handled or not.
  return true;
}

void TApplication::ShowException(const std::exception& error) {
  std::string text = error.what();
  // A period is added only after characters above '.', such as letters, digits or '?'; text ending
  // in '!', ')', a space or '.' stays as it is.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
    text += '.';
  try {
    if (errorBox_) {
      errorBox_(text, title_);
      return;
    }
    MessageBoxA(GetActiveWindow(), text.c_str(), title_.c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
  } catch (...) {
    // The error box itself must not throw out of a window procedure.
  }
}

void TApplication::ShowUnknownException() {
  struct Unknown : std::exception {
    const char* what() const noexcept override { return "Unknown exception"; }
  };
  ShowException(Unknown());
}

void TApplication::SetErrorBox(std::function<void(const std::string&, const std::string&)> box) {
  errorBox_ = std::move(box);
}

TApplication& Application() {
  // Built on first call, so each caller shares the same object and its error box.
  static TApplication application;
  return application;
}

void Guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    Application().ShowException(error);
  } catch (...) {
    Application().ShowUnknownException();
  }
}

} // namespace platform
