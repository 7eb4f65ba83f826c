#pragma once
// Report files and helpers shared by the tests of the viewer's windows.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "rptestutil.h"
#include "../platform/window_driver.h"

namespace viewertest {

// A page of A4 size whose upper part is a box of the seed's colour.
inline rptest::Bytes ColourPage(int seed) {
  RECT frame = {0, 0, 21000, 29700};
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, &frame, "test\0page\0");
  HBRUSH fill = CreateSolidBrush(RGB(seed * 37 % 256, seed * 91 % 256, 200));
  RECT box = {100, 100, 500, 400};
  FillRect(dc, &box, fill);
  DeleteObject(fill);
  const std::string text = "Page " + std::to_string(seed);
  TextOutA(dc, 100, 450, text.c_str(), static_cast<int>(text.size()));
  HENHMETAFILE page = CloseEnhMetaFile(dc);
  rptest::Bytes bits = rptest::EmfBits(page);
  DeleteEnhMetaFile(page);
  return bits;
}

// The colour of a page's box.
inline COLORREF PageFill(int seed) { return RGB(seed * 37 % 256, seed * 91 % 256, 200); }

// A report file of `pages` colour pages (seeds first, first+1, ...), uncompressed.
inline rptest::Bytes ReportBytes(int pages, int first = 1) {
  std::vector<rptest::RecordSpec> records;
  for (int i = 0; i < pages; ++i) {
    rptest::RecordSpec r;
    r.number = i + 1;
    r.payload = ColourPage(first + i);
    records.push_back(r);
  }
  return rptest::BuildReport(128, pages, false, records);
}

// The files the window tests open, written into a scratch folder of the
// given name: a 3-page report, a 2-page one (seeds 7 and 8) and a text that
// is no report.
struct ReportFiles {
  std::string folder, three, two, notes;
  explicit ReportFiles(const char* name)
      : folder(rptest::ScratchFolder(name)), three(folder + "three.rpf"), two(folder + "two.rpf"),
        notes(folder + "notes.rpf") {
    rptest::WriteFileBytes(three, ReportBytes(3));
    rptest::WriteFileBytes(two, ReportBytes(2, 7));
    const char text[] = "Quarterly notes, not a report.\r\n";
    rptest::WriteFileBytes(notes, rptest::Bytes(text, text + sizeof text - 1));
  }
};

// The file dialogs answer from a queue of names ("" cancels); every request
// is kept.
struct DialogScript {
  std::vector<std::string> answers;
  std::vector<int> filterIndexes;
  std::vector<platform::FileDialogRequest> requests;
  DialogScript() {
    platform::SetFileDialogChooser([this](platform::FileDialogRequest& request) {
      requests.push_back(request);
      if (answers.empty())
        return false;
      std::string name = answers.front();
      answers.erase(answers.begin());
      int index = 1;
      if (!filterIndexes.empty()) {
        index = filterIndexes.front();
        filterIndexes.erase(filterIndexes.begin());
      }
      if (name.empty())
        return false;
      request.fileName = name;
      request.filterIndex = index;
      return true;
    });
  }
  ~DialogScript() { platform::SetFileDialogChooser(nullptr); }
};

// What the error box and the message boxes would show.
struct BoxRecorder {
  std::vector<std::string> errors;
  std::vector<std::string> messages;
  BoxRecorder() {
    platform::Application().SetErrorBox(
        [this](const std::string& text, const std::string&) { errors.push_back(text); });
    platform::SetMessageDialogHook([this](const std::string& text, const std::string&, UINT) {
      messages.push_back(text);
      return IDOK;
    });
  }
  ~BoxRecorder() {
    platform::Application().SetErrorBox(nullptr);
    platform::SetMessageDialogHook(nullptr);
  }
};

// Saves a screenshot as a test artefact in the working folder.
inline bool SaveArtefact(const windowdriver::Capture& capture, const std::string& name) {
  return capture.Save(name + ".bmp");
}

} // namespace viewertest
