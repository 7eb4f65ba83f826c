#pragma once
// File open/save dialogs and message boxes. Both go through a replaceable
// seam, so that tests answer them without a real dialog.
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/messages.h"

namespace platform {

// Dialog options.
constexpr unsigned ofPathMustExist = 1, ofFileMustExist = 2, ofEnableSizing = 4, ofOverwritePrompt = 8;

// What a file dialog asks; a chooser fills in fileName and filterIndex.
struct FileDialogRequest {
  bool save = false;
  std::string title;
  std::string filter; // "Description|*.ext|Description|*.ext"
  std::string defaultExt;
  unsigned options = 0;
  std::string fileName;
  int filterIndex = 1; // 1-based
};
// Answers true when the user confirmed.
using FileDialogChooser = std::function<bool(FileDialogRequest& request)>;
// Replaces the real dialogs; an empty function restores them.
void SetFileDialogChooser(FileDialogChooser chooser);

// The (description, pattern) pairs of a filter text.
std::vector<std::pair<std::string, std::string>> ParseFilter(const std::string& filter);

class TOpenDialog : public TComponent {
public:
  explicit TOpenDialog(TComponent* owner = nullptr) : TComponent(owner) {}
  std::string Title;
  std::string Filter;
  // Without the dot; a leading dot is ignored.
  std::string DefaultExt;
  std::string FileName;
  int FilterIndex = 1;
  unsigned Options = 0;
  // Runs the dialog on the owner window (the active one when null);
  // true when the user chose a file.
  bool Execute(HWND owner = nullptr);

protected:
  bool save_ = false;
};

class TSaveDialog : public TOpenDialog {
public:
  explicit TSaveDialog(TComponent* owner = nullptr) : TOpenDialog(owner) { save_ = true; }
};


} // namespace platform
