#pragma once
// The application object: title, message loop, and the box that shows an
// exception which reached a handler while the program goes on.
#include <windows.h>

#include <exception>
#include <functional>
#include <string>

#include "platform/controls.h"

namespace platform {

class TForm;

class TApplication : public TComponent {
public:
  TApplication();
  ~TApplication() override;

  void Initialize() {}
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
  // The module whose resources and window classes the layer uses.
  HINSTANCE Instance() const;

  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* form) { mainForm_ = form; }
  // Shows the main form and runs the message loop until it closes (or
  // Terminate); then frees the components the application owns.
  void Run();
  // Ends the message loop.
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Waits for one message and handles it.
  void HandleMessage();
  // Handles every waiting message, then returns.
  void ProcessMessages();

  // Shows the exception in the error box ("Exception"-family message and a
  // closing period, the title as caption).
  void ShowException(const std::exception& error);
  void ShowUnknownException();
  // Replaces the error box (text, caption); an empty function restores it.
  void SetErrorBox(std::function<void(const std::string& text, const std::string& caption)> box);

private:
  bool ProcessMessage(MSG& msg);
  std::string title_;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  std::function<void(const std::string&, const std::string&)> errorBox_;
};

// The one application object of the module.
TApplication& Application();

// Runs the function; an exception it throws goes to the error box.
void Guarded(const std::function<void()>& action);

} // namespace platform
