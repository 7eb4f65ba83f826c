/*
 * Turns a TOpenDialog's properties into a FileDialogRequest and answers it through the installed
 * chooser or through the common open/save dialog. The chooser lives in a function-local static, so
 * SetFileDialogChooser affects every later Execute, and an empty one sends requests back to the
 * real dialog. Only the file name and the filter index travel back into the dialog object, and
 * only on confirmation.
 */
#include "platform/dialogs.h"

#include <commdlg.h>

#include <vector>

namespace platform {

namespace {

// A function-local static, so the chooser exists before its first use; it stays empty until
// SetFileDialogChooser installs one.
FileDialogChooser& Chooser() {
  static FileDialogChooser chooser;
  return chooser;
}

// Fills OPENFILENAMEA from the request and copies the chosen path and filter index back on
// success; on cancel or error the request stays as it was.
bool RunRealDialog(FileDialogRequest& request, HWND owner) {
  std::string filter = request.filter;
  // The common dialog wants description and pattern separated by NUL and the list ended by two
  // NULs, so "Text|*.txt" becomes "Text\0*.txt\0\0".
  for (char& c : filter)
    if (c == '|')
      c = '\0';
  filter.append(2, '\0');
  // The buffer holds 32768 chars, and the copy stops one short so the initial name stays
  // NUL-terminated; a longer initial name is cut.
  std::vector<char> buffer(32768, '\0');
  request.fileName.copy(buffer.data(), buffer.size() - 1);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner ? owner : GetActiveWindow();
  // An empty filter passes null, so no type list shows; otherwise this points at the local
  // converted copy, which lives until the call returns.
  ofn.lpstrFilter = request.filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(request.filterIndex);
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrTitle = request.title.empty() ? nullptr : request.title.c_str();
  ofn.lpstrDefExt = request.defaultExt.empty() ? nullptr : request.defaultExt.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
  if (request.options & ofPathMustExist)
    ofn.Flags |= OFN_PATHMUSTEXIST;
  if (request.options & ofFileMustExist)
    ofn.Flags |= OFN_FILEMUSTEXIST;
  if (request.options & ofEnableSizing)
    ofn.Flags |= OFN_ENABLESIZING;
  if (request.options & ofOverwritePrompt)
    ofn.Flags |= OFN_OVERWRITEPROMPT;
  BOOL ok = request.save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  if (!ok)
    return false;
  request.fileName = buffer.data();
  request.filterIndex = static_cast<int>(ofn.nFilterIndex);
  return true;
}

} // namespace

void SetFileDialogChooser(FileDialogChooser chooser) { Chooser() = std::move(chooser); }

// Splits at every bar and pairs the pieces in order, so an odd last piece is dropped: "A|*.a|B"
// and "A|*.a|" both give only ("A","*.a"). An empty text gives no pairs.
std::vector<std::pair<std::string, std::string>> ParseFilter(const std::string& filter) {
  std::vector<std::pair<std::string, std::string>> result;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= filter.size() && !filter.empty()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string::npos) {
      parts.push_back(filter.substr(start));
      break;
    }
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  for (size_t i = 0; i + 1 < parts.size(); i += 2)
    result.emplace_back(parts[i], parts[i + 1]);
  return result;
}

bool TOpenDialog::Execute(HWND owner) {
  FileDialogRequest request;
  request.save = save_;
  request.title = Title;
  request.filter = Filter;
  // A leading dot is stripped, so ".pdf" is passed as "pdf".
  request.defaultExt = !DefaultExt.empty() && DefaultExt[0] == '.' ? DefaultExt.substr(1) : DefaultExt;
  request.options = Options;
  request.fileName = FileName;
  request.filterIndex = FilterIndex;
  // An installed chooser replaces the real dialog entirely, and the owner window then plays no
  // part.
  bool ok = Chooser() ? Chooser()(request) : RunRealDialog(request, owner);
  if (ok) {
    FileName = request.fileName;
    FilterIndex = request.filterIndex;
  }
  return ok;
}

} // namespace platform
