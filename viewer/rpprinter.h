#pragma once
// The report printer: the one object through which a report's pages are
// produced (BeginDoc, NewPage, EndDoc), stored in the page list, handed out
// (GetPage), saved, printed and shown. Pages are measured in 0.1 mm and drawn
// in device pixels (XPos, XSize, YPos, YSize).
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/metafile.h"
#include "platform/printer.h"
#include "rpexportfilter.h"
#include "rppagelist.h"
#include "rpprintersettings.h"
#include "rpstream.h"

enum TRpPrinterStatus : std::uint8_t { mpReady = 0, mpBusy = 1, mpFinished = 2 };
enum TRpPrinterDestination : std::uint8_t { rpdMetafile = 0, rpdPrinter = 1 };
static_assert(sizeof(TRpPrinterStatus) == 1 && sizeof(TRpPrinterDestination) == 1,
              "one byte each");

// Messages of the report printer to its client windows.
const UINT WM_RPPROGRESSUPDATE = WM_USER;      // to the preview: wParam percent
const UINT WM_RPPAGEAVAILABLE = WM_USER + 1;   // to the preview: wParam pages
const UINT WM_RPPRINTREPORT = WM_USER + 2;     // to the master report: print again
const UINT WM_RPPREVIEWCLOSE = WM_USER + 4;    // to the master report: lParam printer

class TRpPrinter;
// A report file opened, its header read and its first page decoded, not yet
// taken over by a report printer.
struct TRpReadReport;

// A window that the report printer talks to: the preview control registered
// as its client, or the report component that drives it.
class TRpPrinterClient {
public:
  virtual ~TRpPrinterClient() = default;
  // The window that receives the report printer's messages.
  virtual HWND ClientHandle() const = 0;
  // The report printer goes away: forget it (the preview control lets go).
  virtual void ReleasePrinter(TRpPrinter* printer) {}
};

// The factory through which the report printer opens a preview window
// without knowing its class. The base opens nothing and returns null.
class TRpPreviewInterface {
public:
  virtual ~TRpPreviewInterface() = default;
  // Opens a modeless preview window and returns it.
  virtual TRpPrinterClient* Show(TRpPrinter* printer) { return nullptr; }
  // Opens a modal preview window; returns when it closes.
  virtual TRpPrinterClient* ShowModal(TRpPrinter* printer) { return nullptr; }
};

// A preview interface class: makes an instance of that class.
using TRpPreviewInterfaceClass = TRpPreviewInterface* (*)();
template <class T>
TRpPreviewInterface* RpPreviewInterfaceCreate() {
  return new T();
}

using TRpNotifyEvent = std::function<void(TRpPrinter* sender)>;
using TRpPrintSetupEvent = std::function<void()>;
using TRpExportToFilterEvent = std::function<void(TRpExportFilter* filter)>;
using TRpAfterPrintEvent = std::function<void(TRpPrinter* sender)>;
using TRpAfterPreviewEvent = std::function<void(TRpPrinter* sender)>;

// The paper match of a loaded report: the page's size in whole 4 mm units
// against every paper from Letter to ESheet, portrait then landscape; every
// match is handed to apply, so the last one the receiver accepts wins.
// Returns the number of matches.
int RpMatchPaper(int width4, int height4,
                 const std::function<void(TRpPaperSize, platform::TPrinterOrientation)>& apply);
// A page size in pixels to whole 4 mm units at scale pixels per 0.1 mm
// (integer part); 0 when the scale is not positive.
int RpPixelsTo4mm(int pixels, long double scale);

class TRpPrinter {
public:
  TRpPrinter();
  ~TRpPrinter();
  TRpPrinter(const TRpPrinter&) = delete;
  TRpPrinter& operator=(const TRpPrinter&) = delete;

  // --- A finished report: loading, pages, saving, printing ---
  void Cleanup();
  // Drops the report in hand, then opens the report file; a failure passes
  // to the caller and leaves no report.
  void Load(const std::string& fileName);
  // Opens the report file in place of the report in hand, which is dropped
  // only once the file's header is read and its first page decoded: a
  // failure there passes to the caller and leaves the report in hand, its
  // status and pages, as they were.
  void ReplaceReport(const std::string& fileName);
  // Page n of the report in hand (produced or loaded); null outside
  // 1..PageCount or without a report. The caller frees it.
  platform::TMetafile* GetPage(int n);
  void SetPageNumber(int n);
  // Writes the finished report in hand; ERpError without one.
  void Save(const std::string& fileName);
  // Prints the finished report in hand on OutputPrinter (nothing without a
  // printer or report, and nothing while a Print runs already).
  void Print();
  void Preview();
  void PreviewModal();
  void PrintSetup();
  void ExportToFilter(TRpExportFilter* filter);
  void ClosePreview(TRpPrinterClient* window = nullptr);
  void Cancel() { CancelRequested = true; }
  // Frees the report printer (made with new) now, or when the running Print
  // ends: what a window that owns it calls when it closes.
  void Release();
  bool Printing() const { return printing_; }

  // --- Producing pages ---
  void BeginDoc();
  void NewPage();
  void EndDoc();
  void AbortDoc();
  bool CurrentPageOK() const;
  void SetAvailablePages(int n);
  void SetProgress(int n);
  void SetShowingPreview(bool value);
  platform::TCanvas* GetCanvas() const { return Canvas; }

  // --- Geometry (0.1 mm to device pixels, half to even) ---
  std::int32_t XPos(long double x) const;
  std::int32_t XSize(long double x) const;
  std::int32_t YPos(long double y) const;
  std::int32_t YSize(long double y) const;
  std::int32_t PaperWidthValue() const;
  std::int32_t PaperLengthValue() const;
  std::int32_t GetLeftWaste() const;
  std::int32_t GetTopWaste() const;

  // --- Properties passed through to the settings and the printer ---
  TRpBin GetBin() const { return Settings->GetOutputBin(); }
  void SetBin(TRpBin value) { Settings->SetOutputBin(value); }
  std::int32_t GetCopies() const { return Settings->GetCopies(); }
  void SetCopies(std::int32_t value) { Settings->SetCopies(value); }
  bool GetDuplex() const { return Settings->GetDuplex(); }
  void SetDuplex(bool value) { Settings->SetDuplex(value); }
  platform::TPrinterOrientation GetOrientation() const { return Settings->GetOrientation(); }
  void SetOrientation(platform::TPrinterOrientation value) { Settings->SetOrientation(value); }
  TRpPaperSize GetPaperSize() const { return Settings->GetPaperSize(); }
  void SetPaperSize(TRpPaperSize value) { Settings->SetPaperSize(value); }
  std::int32_t GetPaperWidth() const { return Settings->GetPaperWidth(); }
  void SetPaperWidth(std::int32_t value) { Settings->SetPaperWidth(value); }
  std::int32_t GetPaperLength() const { return Settings->GetPaperLength(); }
  void SetPaperLength(std::int32_t value) { Settings->SetPaperLength(value); }
  int GetPrinterIndex() const { return OutputPrinter->PrinterIndex(); }
  void SetPrinterIndex(int index);
  const std::vector<std::string>& GetPrinters() const { return OutputPrinter->Printers(); }
  bool GetCompression() const { return Pages->Compression(); }
  void SetCompression(bool value) { Pages->SetCompression(value); }
  TRpPrinterDestination GetDestination() const { return Destination; }
  void SetDestination(TRpPrinterDestination value) { Destination = value; }

  // --- Fields ---
  std::unique_ptr<platform::TPrinter> OutputPrinter;
  std::unique_ptr<TPrinterSettings> Settings;
  std::unique_ptr<TRpPageList> Pages;
  TRpStream* PageStream = nullptr;  // owned; also attached to Pages
  TRpPrinterStatus Status = mpReady;
  TRpPrinterDestination Destination = rpdMetafile;
  std::int32_t PageCount = 0;
  std::int32_t PageNumber = 0;
  platform::TMetafile* CurrentPage = nullptr;  // owned
  std::int32_t AvailablePages = 0;
  std::int32_t Progress = 0;
  bool CancelRequested = false;
  bool HasPrinter = false;
  std::int32_t FirstPage = 0;
  std::int32_t LastPage = 0;
  std::string Title;
  std::int32_t LeftWaste = 0;
  std::int32_t TopWaste = 0;
  long double XScale = 1.0L;
  long double YScale = 1.0L;
  platform::TCanvas* Canvas = nullptr;
  platform::TMetafile* PageMetafile = nullptr;  // owned
  TRpPrinterClient* PreviewClient = nullptr;
  TRpPrinterClient* MasterReport = nullptr;
  bool ShowingPreview = false;
  bool FileLoaded = false;
  TRpPrinterClient* PreviewWindow = nullptr;
  TRpNotifyEvent OnPreview;
  TRpPrintSetupEvent OnPrintSetup;
  TRpExportToFilterEvent OnExportToFilter;
  TRpAfterPrintEvent AfterPrint;
  TRpAfterPreviewEvent AfterPreview;

private:
  // Makes a report file opened by ReadReportFile the report in hand (after
  // the paper match).
  void TakeOver(TRpReadReport& report);
  void CreateMetafileCanvas();
  void EndMetafileCanvas();
  void CreatePrinterCanvas();
  void EndPrinterCanvas();
  void AppendPageMetafile();
  void FreePageMetafile();
  void DropPageInProgress();
  void ReleasePageCanvas();
  void PrintPages(int first, int last);

  // The recording canvas of a metafile page (its context is closed by
  // EndMetafileCanvas).
  platform::TCanvas metafileCanvas_;
  bool printing_ = false;
  bool releaseWanted_ = false;
};

// The screen's pixels per 0.1 mm (pixels per inch / 254).
long double RpScreenScale();

// Selects the printer object's current printer again without a device mode,
// so that it loads that printer's default one.
void ResetPrinterDevMode(platform::TPrinter& printer);

// The unit's report printer, made on first call.
TRpPrinter& RpPrinter();
// The class of the preview windows that Preview and PreviewModal open (none
// until a preview interface registers itself).
void RegisterPreviewClass(TRpPreviewInterfaceClass previewClass);
TRpPreviewInterfaceClass RegisteredPreviewClass();
