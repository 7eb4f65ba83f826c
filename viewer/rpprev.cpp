/*
 * A print preview window built in code: a status bar, a toolbar of zoom, page, print, save and
 * load buttons, and a preview control bound to a report printer. Buttons and keys change the
 * preview's page number and then refresh the "Page n of m" status text. Calls on the printer go
 * through Attached, so a printer that has let go of the preview is no longer touched. Print, save
 * and printer setup are enabled once the printer's status is finished, and saving maps the
 * dialog's file type to an export filter from the library.
 */
#include "rpprev.h"

#include <memory>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "rpexportfilter.h"

using namespace platform;

const char* const SRpSaveReport = "Save report";
const char* const SRpLoadReport = "Load report";
const char* const SRpPage = "Page";
const char* const SRpOf = "of";
const char* const SRpReportFile = "Report file";
const char* const SRpFileNotExist = "File does not exist";

namespace {

// GetFileAttributesA returns INVALID_FILE_ATTRIBUTES for a missing name, so the result is true
// only for an existing name that is not a directory.
bool FileExists(const std::string& name) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

TRpStandardPreview::TRpStandardPreview(TComponent* owner, TRpPrinter* printer) : TForm(owner) {
  Name = "RpStandardPreview";
  SetBounds(229, 191, 652, 579);
  SetCaption("Print Preview");
  SetColor(clBtnFace);
  KeyPreview = true;
  Position = TPosition::poScreenCenter;

  StatusBar = new TStatusBar(this);
  StatusBar->Name = "StatusBar";
  StatusBar->SetAlign(TAlign::alBottom);
  // Panel 0 shows the progress percentage and panel 1 the page text.
  StatusBar->AddPanel(40, "0%", true);
  StatusBar->AddPanel(50, "Page");

  Images = new TImageList(this, 16, 16);
  Images->Name = "Images";
  // Without the bitmap resource the buttons simply have no images. The strip is deleted right
  // after it is added.
  if (HBITMAP strip = static_cast<HBITMAP>(
          LoadImageA(Application().Instance(), "PREVIEWBUTTONS", IMAGE_BITMAP, 0, 0, 0))) {
    Images->AddStrip(strip);
    DeleteObject(strip);
  }

  ToolBar1 = new TToolBar(this);
  ToolBar1->Name = "ToolBar1";
  ToolBar1->SetAlign(TAlign::alTop);
  ToolBar1->SetImages(Images);
  // Makes one toolbar button and, when a member handler is given, routes its clicks to that
  // handler on this form. Dividers pass nullptr and get no click handler.
  auto add = [this](const char* name, TToolButtonStyle style, const char* hint, const char* caption, int image,
                    void (TRpStandardPreview::*handler)(TObject*)) {
    TToolButton* b = ToolBar1->AddButton()->SetStyle(style);
    b->Name = name;
    b->Hint = hint;
    b->Caption = caption;
    b->ImageIndex = image;
    if (handler)
      b->OnClick = [this, handler](TObject* sender) { (this->*handler)(sender); };
    return b;
  };
  const TToolButtonStyle divider = TToolButtonStyle::tbsDivider, check = TToolButtonStyle::tbsCheck,
                         button = TToolButtonStyle::tbsButton;
  ToolButton1 = add("ToolButton1", divider, "", "ToolButton1", 12, nullptr);
  ZoomFit = add("ZoomFit", check, "Zoom to fit", "ZoomFit", 0, &TRpStandardPreview::ZoomToFitClick);
  Zoom100 = add("Zoom100", check, "100%", "Zoom100", 1, &TRpStandardPreview::ZoomTo100Click);
  ZoomToWidth = add("ZoomToWidth", check, "Zoom to width", "ZoomToWidth", 2, &TRpStandardPreview::ZoomToWidthClick);
  for (TToolButton* b : {ZoomFit, Zoom100, ZoomToWidth})
    b->Grouped = true;
  Separator1 = add("Separator1", divider, "", "Separator1", 3, nullptr);
  FirstPage = add("FirstPage", button, "First page", "FirstPage", 3, &TRpStandardPreview::FirstPageClick);
  PreviousPage = add("PreviousPage", button, "Previous page", "PreviousPage", 4, &TRpStandardPreview::PrevPageClick);
  // The next-page button keeps the name ToolButton2. Page Down reaches the same handler through
  // FormKeyDown.
  ToolButton2 = add("ToolButton2", button, "Next page", "NextPage", 5, &TRpStandardPreview::NextPageClick);
  LastPage = add("LastPage", button, "Last page", "LastPage", 6, &TRpStandardPreview::LastPageClick);
  Separator2 = add("Separator2", divider, "", "Separator2", 7, nullptr);
  PrintSetup = add("PrintSetup", button, "Printer setup", "PrintSetup", 7, &TRpStandardPreview::PrintSetupClick);
  // Printer setup is enabled only from RpPreviewPageAvailable once the report is finished. Print
  // and save are set by the printer status at the end of the constructor.
  PrintSetup->SetEnabled(false);
  Print = add("Print", button, "Print", "Print", 8, &TRpStandardPreview::PrintClick);
  Print->SetEnabled(false);
  Separator3 = add("Separator3", divider, "", "Separator3", 9, nullptr);
  SaveReport = add("SaveReport", button, "Save Report", "PrintSetup", 10, &TRpStandardPreview::SaveClick);
  LoadReport = add("LoadReport", button, "Load Report", "Print", 9, &TRpStandardPreview::LoadClick);
  Separator4 = add("Separator4", divider, "", "Separator4", 11, nullptr);
  // The toolbar is realized after all buttons are added; the close button then sits on it at fixed
  // bounds.
  ToolBar1->Realize();
  ExitButton = new TSpeedButton(ToolBar1);
  ExitButton->Name = "ExitButton";
  ExitButton->SetBounds(293, 0, 40, 22);
  ExitButton->SetCaption("&Close");
  ExitButton->OnClick = [this](TObject* sender) { ExitClick(sender); };

  RpPreview = new TRpPreview(this);
  RpPreview->Name = "RpPreview";
  RpPreview->SetBounds(0, 32, 644, 501);
  RpPreview->SetAlign(TAlign::alClient);
  RpPreview->SetTabOrder(2);
  RpPreview->OnPageAvailable = [this](TRpPreview* sender, std::int32_t n) { RpPreviewPageAvailable(sender, n); };
  RpPreview->OnProgressUpdate = [this](TRpPreview* sender, std::int32_t p) { RpPreviewProgressUpdate(sender, p); };
  RpPreview->SetPageNumber(1);
  RpPreview->SetZoom(100);

  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
  OnResize = [this](TObject* sender) { FormResize(sender); };
  OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
  OnCreate = [this](TObject* sender) { FormCreate(sender); };
  // DoCreate runs OnCreate, so it must come after that handler is assigned; it turns on scroll
  // tracking.
  DoCreate();

  // The printer is read here without a null check: its title, status and page count.
  printer_ = printer;
  WindowState = TWindowState::wsMaximized;
  RpPreview->SetRpPrinter(printer);
  if (!printer->Title.empty())
    SetCaption(printer->Title);
  lastProgress_ = 0;
  ZoomToWidth->SetDown(true);
  if (printer->Status == mpFinished)
    Print->SetEnabled(true);
  SaveReport->SetEnabled(printer->Status == mpFinished);
}

void TRpStandardPreview::Show() {
  TForm::Show();
  UpdateInfo();
}

// For example, page 3 of a 10-page report gives "Page 3 of 10".
void TRpStandardPreview::UpdateInfo() {
  if (!Attached())
    return;
  StatusBar->SetPanelText(1, std::string(SRpPage) + " " + std::to_string(RpPreview->PageNumber()) + " " + SRpOf +
                                 " " + std::to_string(printer_->PageCount));
}

void TRpStandardPreview::FollowPrinterState() {
  const bool finished = printer_->Status == mpFinished;
  Print->SetEnabled(finished);
  SaveReport->SetEnabled(finished);
}

void TRpStandardPreview::FormCreate(TObject*) {
  // The page scrolls inside the preview control, whose scroll bars track.
  RpPreview->HorzTracking = true;
  RpPreview->VertTracking = true;
}

bool TRpStandardPreview::Attached() const {
  // A report printer freed while the window is open lets go of the preview.
  return RpPreview && RpPreview->RpPrinter() == printer_ && printer_;
}

// caFree makes the form free itself after closing, once the printer has been told the preview is
// gone.
void TRpStandardPreview::FormClose(TObject*, TCloseAction& Action) {
  if (Attached())
    printer_->ClosePreview(this);
  Action = caFree;
}

void TRpStandardPreview::FormResize(TObject*) {
  if (RpPreview)
    RpPreview->UpdateZoom();
}

void TRpStandardPreview::FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
  // True only for Ctrl with neither Shift nor Alt: Ctrl+Page Down goes to the last page, while
  // Ctrl+Shift+Page Down goes only to the next page.
  const bool ctrlAlone = (Shift & (ssShift | ssAlt | ssCtrl)) == ssCtrl;
  switch (Key) {
  case VK_ESCAPE:
    ExitClick(Sender);
    break;
  case VK_PRIOR:
    ctrlAlone ? FirstPageClick(Sender) : PrevPageClick(Sender);
    break;
  case VK_NEXT:
    ctrlAlone ? LastPageClick(Sender) : NextPageClick(Sender);
    break;
  case VK_END:
    LastPageClick(Sender);
    break;
  case VK_HOME:
    FirstPageClick(Sender);
    break;
  default:
    break;
  }
}

void TRpStandardPreview::ZoomToFitClick(TObject*) {
  // Pending messages are handled before the zoom is applied.
  Application().ProcessMessages();
  RpPreview->ZoomToFit();
}

void TRpStandardPreview::ZoomTo100Click(TObject*) {
  Application().ProcessMessages();
  RpPreview->SetZoom(100);
}

void TRpStandardPreview::ZoomToWidthClick(TObject*) {
  Application().ProcessMessages();
  RpPreview->ZoomToWidth();
}

void TRpStandardPreview::FirstPageClick(TObject*) {
  RpPreview->SetPageNumber(1);
  UpdateInfo();
}

void TRpStandardPreview::PrevPageClick(TObject*) {
  RpPreview->SetPageNumber(RpPreview->PageNumber() - 1);
  UpdateInfo();
}

void TRpStandardPreview::NextPageClick(TObject*) {
  RpPreview->SetPageNumber(RpPreview->PageNumber() + 1);
  UpdateInfo();
}

// The page count comes from the printer, so this needs Attached.
void TRpStandardPreview::LastPageClick(TObject*) {
  if (!Attached())
    return;
  RpPreview->SetPageNumber(printer_->PageCount);
  UpdateInfo();
}

void TRpStandardPreview::PrintSetupClick(TObject*) {
  if (Attached())
    printer_->PrintSetup();
}

void TRpStandardPreview::PrintClick(TObject*) {
  if (Attached())
    printer_->Print();
}

void TRpStandardPreview::SaveClick(TObject*) {
  if (!Attached())
    return;
  // The dialog is parented to the application but is freed when this method returns.
  std::unique_ptr<TSaveDialog> dialog(new TSaveDialog(&Application()));
  dialog->Title = SRpSaveReport;
  dialog->Filter = RpExportFilterLibrary.GetSaveDialogFilter();
  dialog->DefaultExt = "RPF";
  if (!dialog->Execute(Handle()))
    return;
  // For example, FilterIndex 3 gives entry 1, the second registered filter; FilterIndex 1 gives
  // -1.
  const int entry = dialog->FilterIndex - 2;
  if (dialog->FilterIndex == 1 || entry < 0 || entry >= RpExportFilterLibrary.Count()) {
    // The report file itself; also for a file type the library does not hold.
    printer_->Save(dialog->FileName);
    return;
  }
  // The filter is made for the chosen file name and freed after the export returns.
  std::unique_ptr<TRpExportFilter> filter(RpExportFilterLibrary.Entry(entry).FilterClass(dialog->FileName));
  printer_->ExportToFilter(filter.get());
}

void TRpStandardPreview::LoadClick(TObject*) {
  if (!Attached())
    return;
  std::unique_ptr<TOpenDialog> dialog(new TOpenDialog(&Application()));
  dialog->Title = SRpLoadReport;
  dialog->Filter = std::string(SRpReportFile) + " (*." + "RPF" + ")|*." + "RPF";
  if (!dialog->Execute(Handle()))
    return;
  // A name that is missing or is a directory shows a message and loads nothing.
  if (!FileExists(dialog->FileName)) {
    MessageDialog(SRpFileNotExist, Application().Title(), MB_OK, Handle());
    return;
  }
  // A file that does not load leaves the report on screen as it was.
  printer_->ReplaceReport(dialog->FileName);
  // Both the preview and its image go back to page 1. Printer setup waits for the next
  // page-available event, and print and save follow the new report's status.
  RpPreview->SetPageNumber(1);
  RpPreview->Image()->SetPageNumber(1);
  UpdateInfo();
  PrintSetup->SetEnabled(false);
  FollowPrinterState();
}

void TRpStandardPreview::ExitClick(TObject*) { Close(); }

// Every new page refreshes the status text. When the report is finished, all three output buttons
// are enabled.
void TRpStandardPreview::RpPreviewPageAvailable(TRpPreview*, std::int32_t) {
  UpdateInfo();
  if (Attached() && printer_->Status == mpFinished) {
    PrintSetup->SetEnabled(true);
    Print->SetEnabled(true);
    SaveReport->SetEnabled(true);
  }
}

void TRpStandardPreview::RpPreviewProgressUpdate(TRpPreview*, std::int32_t Progress) {
  // The text changes only after a rise of at least 5: with 10 shown, 14 is skipped and 15 is
  // shown.
  if (Progress >= lastProgress_ + 5) {
    StatusBar->SetPanelText(0, std::to_string(Progress) + "%");
    lastProgress_ = Progress;
  }
  // 0 and 100 leave the panel empty, even right after the step above wrote "100%".
  if (Progress == 0 || Progress == 100)
    StatusBar->SetPanelText(0, "");
}
