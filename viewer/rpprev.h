#pragma once
// The standard preview window: zoom, page navigation, print, save and load
// of a report in a report printer.
#include <cstdint>
#include <string>

#include "platform/controls.h"
#include "platform/forms.h"
#include "rppreview.h"
#include "rpprinter.h"

class TRpStandardPreview : public platform::TForm, public TRpPrinterClient {
public:
  // The report printer must not be null.
  TRpStandardPreview(platform::TComponent* owner, TRpPrinter* printer);

  // Shows the window modeless and fills in the page text.
  void Show();
  void UpdateInfo();

  // Handlers.
  void FormCreate(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);
  void FormResize(platform::TObject* Sender);
  void FormKeyDown(platform::TObject* Sender, WORD& Key, platform::TShiftState Shift);
  void ZoomToFitClick(platform::TObject* Sender);
  void ZoomTo100Click(platform::TObject* Sender);
  void ZoomToWidthClick(platform::TObject* Sender);
  void FirstPageClick(platform::TObject* Sender);
  void PrevPageClick(platform::TObject* Sender);
  void NextPageClick(platform::TObject* Sender);
  void LastPageClick(platform::TObject* Sender);
  void PrintSetupClick(platform::TObject* Sender);
  void PrintClick(platform::TObject* Sender);
  void SaveClick(platform::TObject* Sender);
  void LoadClick(platform::TObject* Sender);
  void ExitClick(platform::TObject* Sender);
  void RpPreviewPageAvailable(TRpPreview* Sender, std::int32_t PageNum);
  void RpPreviewProgressUpdate(TRpPreview* Sender, std::int32_t Progress);

  // TRpPrinterClient
  HWND ClientHandle() const override { return Handle(); }

  // Components.
  platform::TStatusBar* StatusBar = nullptr;
  platform::TToolBar* ToolBar1 = nullptr;
  platform::TToolButton* ToolButton1 = nullptr;
  platform::TToolButton* ZoomFit = nullptr;
  platform::TToolButton* Zoom100 = nullptr;
  platform::TToolButton* ZoomToWidth = nullptr;
  platform::TToolButton* Separator1 = nullptr;
  platform::TToolButton* FirstPage = nullptr;
  platform::TToolButton* PreviousPage = nullptr;
  platform::TToolButton* ToolButton2 = nullptr;
  platform::TToolButton* LastPage = nullptr;
  platform::TToolButton* Separator2 = nullptr;
  platform::TToolButton* PrintSetup = nullptr;
  platform::TToolButton* Print = nullptr;
  platform::TToolButton* Separator3 = nullptr;
  platform::TToolButton* SaveReport = nullptr;
  platform::TToolButton* LoadReport = nullptr;
  platform::TToolButton* Separator4 = nullptr;
  platform::TSpeedButton* ExitButton = nullptr;
  TRpPreview* RpPreview = nullptr;
  platform::TImageList* Images = nullptr;

  TRpPrinter* ReportPrinter() const { return printer_; }

private:
  // Save and print follow the report printer: usable with a finished report.
  void FollowPrinterState();
  bool Attached() const;
  TRpPrinter* printer_ = nullptr;
  std::int32_t lastProgress_ = 0;
};

// Texts of the window.
extern const char* const SRpSaveReport;   // "Save report"
extern const char* const SRpLoadReport;   // "Load report"
extern const char* const SRpPage;         // "Page"
extern const char* const SRpOf;           // "of"
extern const char* const SRpReportFile;   // "Report file"
extern const char* const SRpFileNotExist; // "File does not exist"
