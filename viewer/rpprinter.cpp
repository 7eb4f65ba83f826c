/*
 * Drives the output of a report either to a printer or to a page list of recorded metafiles, and
 * serves the finished pages. BeginDoc, then NewPage for each page, then EndDoc or AbortDoc move
 * Status from mpReady through mpBusy to mpFinished, and Cleanup returns it to mpReady. Each page
 * goes to the printer canvas or to a recorded enhanced metafile, and each finished page is
 * announced to the preview client by a posted message. A finished report can be saved, printed,
 * previewed through the registered preview class, or replaced by one loaded from a file, whose
 * first page picks the matching paper. XScale and YScale hold device pixels per 0.1 mm and turn
 * report units into pixels.
 */
#include "rpprinter.h"

#include <algorithm>
#include <cmath>

#include "platform/application.h"

namespace {

const int kPageStreamLimit = 100000;

// Null until RegisterPreviewClass is called, and while it is null Preview and PreviewModal do
// nothing unless OnPreview is set.
TRpPreviewInterfaceClass previewClass = nullptr;
std::unique_ptr<TRpPrinter> unitPrinter;

void ProcessMessages() { platform::Application().ProcessMessages(); }

// A null context gives 0, so RpScreenScale then returns 0 and RpPixelsTo4mm returns 0.
int DeviceCaps(HDC dc, int index) { return dc ? GetDeviceCaps(dc, index) : 0; }

} // namespace

long double RpScreenScale() {
  HDC screen = GetDC(nullptr);
  int ppi = DeviceCaps(screen, LOGPIXELSY);
  if (screen)
    ReleaseDC(nullptr, screen);
  // An inch is 254 tenths of a millimetre, so 96 ppi gives about 0.378 pixels per 0.1 mm.
  return static_cast<long double>(ppi) / 254.0L;
}

int RpPixelsTo4mm(int pixels, long double scale) {
  // The negated test also rejects zero, negative and NaN scales.
  if (!(scale > 0))
    return 0;
  long double units = static_cast<long double>(pixels) / scale / 40.0L;
  // Converting an out-of-range or NaN value to int is undefined, so such sizes give 0. For
  // example, 794 pixels at 96 ppi is about 2100.8 tenths, which is 52 units.
  if (!(std::fabs(units) < 2147483647.0L))
    return 0;
  return static_cast<int>(units);
}

int RpMatchPaper(int width4, int height4,
                 const std::function<void(TRpPaperSize, platform::TPrinterOrientation)>& apply) {
  int matches = 0;
  // Each size is tried in both orientations and apply runs for every match, so the last match
  // wins, and a square size matches twice.
  for (int i = static_cast<int>(TRpPaperSize::Letter); i <= static_cast<int>(TRpPaperSize::ESheet);
       ++i) {
    const TRpPaperSizeMetric& m = cRpPaperSizeMetrics[i - 1];
    // Millimetres over 4, truncated like RpPixelsTo4mm: a width of 210 mm gives 52.
    const int tw = static_cast<int>(m.Width / 4.0L);
    const int th = static_cast<int>(m.Length / 4.0L);
    const auto size = static_cast<TRpPaperSize>(i);
    if (width4 == tw && height4 == th) {
      apply(size, platform::poPortrait);
      ++matches;
    }
    if (width4 == th && height4 == tw) {
      apply(size, platform::poLandscape);
      ++matches;
    }
  }
  return matches;
}

TRpPrinter::TRpPrinter() {
  platform::TPrinter& application = platform::Printer();
  HasPrinter = !application.Printers().empty();
  OutputPrinter.reset(new platform::TPrinter());
  Settings.reset(new TPrinterSettings());
  if (HasPrinter) {
    Settings->SetPrinter(OutputPrinter.get());
    ProcessMessages();
    const int index = application.PrinterIndex();
    // The application's printer index is copied only when it is valid for OutputPrinter's own
    // list.
    if (index >= 0 && index < static_cast<int>(OutputPrinter->Printers().size()))
      OutputPrinter->SetPrinterIndex(index);
  }
  TopWaste = Settings->GetTopOffset();
  LeftWaste = Settings->GetLeftOffset();
  Pages.reset(new TRpPageList());
}

TRpPrinter::~TRpPrinter() {
  // An unfinished report is cancelled and its pages freed before the members go.
  if (Status != mpReady)
    Cleanup();
  DropPageInProgress();
  delete CurrentPage;
  if (PreviewClient) {
    TRpPrinterClient* client = PreviewClient;
    // Cleared before the call, so the client can no longer reach this printer through
    // PreviewClient.
    PreviewClient = nullptr;
    client->ReleasePrinter(this);
  }
}

void TRpPrinter::Release() {
  // While Print runs, deletion is deferred and Print deletes the object when it finishes. In both
  // cases the caller must not use the object afterwards.
  if (printing_)
    releaseWanted_ = true;
  else
    delete this;
}

// ---------------------------------------------------------------------------
// A finished report

void TRpPrinter::Cleanup() {
  // A report still being produced is cancelled first, and its partial page is dropped.
  if (Status == mpBusy) {
    Cancel();
    DropPageInProgress();
  }
  if (PageStream) {
    delete PageStream;
    PageStream = nullptr;
    // The page list is detached from the freed stream before Clear.
    Pages->SetStream(nullptr);
  }
  Pages->Clear();
  Status = mpReady;
}

// A report file opened in a page list of its own, with the size of its first
// page in 4 mm units for the paper match. Only the header is read and page 1
// decoded: later pages are decoded when asked for, and one that cannot be
// is reported when it is shown or printed.
struct TRpReadReport {
  std::unique_ptr<TRpPageList> pages;
  // The screen scale at load time, since the recorded pages are screen metafiles.
  long double scale = 1.0L;
  // True only when page 1 decoded, and only then is the paper matched.
  bool sized = false;
  int width4 = 0, height4 = 0;
};

namespace {

// Reads the header and decodes page 1; a failure frees what was read (the
// file is not held open) and passes to the caller.
void ReadReportFile(const std::string& fileName, TRpReadReport& report) {
  // If LoadFromFile or GetPage throws, the list stays in report and is freed with it as the caller
  // unwinds.
  report.pages.reset(new TRpPageList());
  report.pages->LoadFromFile(fileName);
  report.scale = RpScreenScale();
  if (report.pages->PageCount() > 0) {
    // Page 1 is decoded only for its size and freed at the end of this block.
    std::unique_ptr<platform::TMetafile> page(report.pages->GetPage(1));
    if (page) {
      report.width4 = RpPixelsTo4mm(page->Width(), report.scale);
      report.height4 = RpPixelsTo4mm(page->Height(), report.scale);
      report.sized = true;
    }
  }
}

} // namespace

void TRpPrinter::TakeOver(TRpReadReport& report) {
  // An unsized report keeps the current paper size and orientation.
  if (report.sized)
    RpMatchPaper(report.width4, report.height4,
                 [this](TRpPaperSize size, platform::TPrinterOrientation orientation) {
                   SetPaperSize(size);
                   SetOrientation(orientation);
                 });
  if (Status != mpReady)
    Cleanup();
  Pages = std::move(report.pages);
  PageCount = Pages->PageCount();
  XScale = YScale = report.scale;
  PageStream = Pages->Stream();
  Status = mpFinished;
  // With these cleared, PrintSetup and ExportToFilter do nothing for a loaded report.
  OnPrintSetup = nullptr;
  OnExportToFilter = nullptr;
  FileLoaded = true;
}

void TRpPrinter::Load(const std::string& fileName) {
  // Load drops the current report before reading, so a failed read leaves no report, PageCount 0
  // and FileLoaded false. ReplaceReport reads first, so when it fails the current report stays.
  FileLoaded = false;
  if (Status != mpReady)
    Cleanup();
  TRpReadReport report;
  try {
    ReadReportFile(fileName, report);
  } catch (...) {
    PageCount = 0;
    throw;
  }
  TakeOver(report);
}

void TRpPrinter::ReplaceReport(const std::string& fileName) {
  TRpReadReport report;
  ReadReportFile(fileName, report);
  TakeOver(report);
}

platform::TMetafile* TRpPrinter::GetPage(int n) {
  // Pages are served only while the report is busy or finished. The callers here own and delete
  // what is returned.
  if ((Status != mpBusy && Status != mpFinished) || n < 1 || n > PageCount)
    return nullptr;
  return Pages->GetPage(n);
}

void TRpPrinter::SetPageNumber(int n) {
  if (PageNumber < 1 || PageNumber > PageCount)
    return;
  // The previous page is freed first. CurrentPage stays null when page n cannot be had.
  delete CurrentPage;
  CurrentPage = nullptr;
  CurrentPage = GetPage(n);
  PageNumber = n;
}

void TRpPrinter::Save(const std::string& fileName) {
  if (Status != mpFinished || !Pages->Stream())
    throw platform::ERpError("There is no finished report to save");
  Pages->SaveToFile(fileName);
}

void TRpPrinter::Print() {
  // A report not loaded from a file is printed by the master report, through a message posted to
  // its window.
  if (MasterReport && !FileLoaded) {
    PostMessageA(MasterReport->ClientHandle(), WM_RPPRINTREPORT, 0, 0);
    return;
  }
  // A call made while printing is ignored.
  if (Status != mpFinished || !HasPrinter || printing_)
    return;
  // The range, 0 leaving an end open, within the pages there are.
  const int first = std::max(FirstPage != 0 ? FirstPage : 1, 1);
  const int last = std::min(LastPage != 0 ? LastPage : PageCount, PageCount);
  OutputPrinter->SetTitle(Title);
  if (OutputPrinter->Printing())
    OutputPrinter->Abort();
  // An empty range ends here, after any leftover job was aborted.
  if (first > last)
    return;
  Settings->ApplySettings();
  // printing_ makes Release defer deletion until the code below.
  printing_ = true;
  try {
    PrintPages(first, last);
  } catch (...) {
    printing_ = false;
    if (releaseWanted_)
      delete this;
    throw;
  }
  printing_ = false;
  if (releaseWanted_)
    delete this;
}

// Prints pages first..last, each page started once: the job begins with the
// first page that decodes and every later one starts a new page, so that a
// page that cannot be had leaves no blank sheet. A failure aborts the job.
void TRpPrinter::PrintPages(int first, int last) {
  platform::TPrinter& printer = *OutputPrinter;
  try {
    bool begun = false;
    for (int i = first; i <= last; ++i) {
      // Running messages here lets the user cancel or drop the report between pages.
      ProcessMessages();
      if (Status != mpFinished)
        break;  // the report was dropped while messages ran
      SetPageNumber(i);
      std::unique_ptr<platform::TMetafile> page(GetPage(i));
      // Empty pages, and pages that fail to decode, start no sheet.
      if (page && !page->Empty()) {
        if (!begun) {
          printer.BeginDoc();
          begun = true;
        } else {
          printer.NewPage();
        }
        const RECT area{0, 0, printer.PageWidth(), printer.PageHeight()};
        printer.Canvas().StretchDraw(area, page->Handle());
      }
      // A cancel is checked after each page and aborts the job.
      if (CancelRequested) {
        if (printer.Printing())
          printer.Abort();
        break;
      }
    }
  } catch (...) {
    if (printer.Printing())
      printer.Abort();
    throw;
  }
  // A job is ended only if some page started it.
  if (printer.Printing())
    printer.EndDoc();
}

void TRpPrinter::Preview() {
  // OnPreview replaces the built-in preview entirely.
  if (OnPreview) {
    OnPreview(this);
    return;
  }
  if (!previewClass)
    return;
  // The interface object is freed after the call, but the window outlives it. Only the modeless
  // window is kept in PreviewWindow.
  std::unique_ptr<TRpPreviewInterface> preview(previewClass());
  if (preview)
    PreviewWindow = preview->Show(this);
}

void TRpPrinter::PreviewModal() {
  if (OnPreview) {
    OnPreview(this);
    return;
  }
  if (!previewClass)
    return;
  std::unique_ptr<TRpPreviewInterface> preview(previewClass());
  if (preview)
    preview->ShowModal(this);
}

void TRpPrinter::PrintSetup() {
  if (OnPrintSetup)
    OnPrintSetup();
}

void TRpPrinter::ExportToFilter(TRpExportFilter* filter) {
  if (OnExportToFilter)
    OnExportToFilter(filter);
}

void TRpPrinter::ClosePreview(TRpPrinterClient* /*window*/) {
  // SendMessageA waits until the master's window has handled the close. LPARAM identifies this
  // printer.
  if (MasterReport)
    SendMessageA(MasterReport->ClientHandle(), WM_RPPREVIEWCLOSE, 0,
                 reinterpret_cast<LPARAM>(this));
}

// ---------------------------------------------------------------------------
// Producing pages

void TRpPrinter::FreePageMetafile() {
  delete PageMetafile;
  PageMetafile = nullptr;
}

void TRpPrinter::AppendPageMetafile() {
  // The recording is closed first, so the metafile holds its handle when it is added.
  EndMetafileCanvas();
  Pages->AddPage(*PageMetafile);
  FreePageMetafile();
}

// Throws away a page being produced: its recording, and a printer job that
// an unfinished report left open.
void TRpPrinter::DropPageInProgress() {
  EndMetafileCanvas();
  FreePageMetafile();
  Canvas = nullptr;
  if (OutputPrinter->Printing())
    OutputPrinter->Abort();
}

void TRpPrinter::BeginDoc() {
  // A ready printer drops any page left over. A busy or finished one throws below, after
  // AvailablePages and CancelRequested were reset.
  if (Status == mpReady)
    DropPageInProgress();
  AvailablePages = 0;
  CancelRequested = false;
  if (Destination == rpdPrinter)
    Settings->ApplySettings();
  // Margins apply only to the printer destination, and they are 0 for metafiles.
  TopWaste = GetTopWaste();
  LeftWaste = GetLeftWaste();
  if (Status != mpReady)
    throw platform::ERpError("RpPrinter not ready");
  PageNumber = 0;
  PageCount = 0;
  Status = mpBusy;
  if (Destination == rpdMetafile) {
    if (PageStream) {
      Pages->SetStream(nullptr);
      delete PageStream;
    }
    // Each report gets a new stream, and the old one is detached and freed.
    PageStream = new TRpStream(kPageStreamLimit);
    Pages->SetStream(PageStream);
    Pages->Clear();
    XScale = YScale = RpScreenScale();
  } else {
    HDC dc = OutputPrinter->Handle();
    XScale = static_cast<long double>(DeviceCaps(dc, LOGPIXELSX)) / 254.0L;
    YScale = static_cast<long double>(DeviceCaps(dc, LOGPIXELSY)) / 254.0L;
  }
}

bool TRpPrinter::CurrentPageOK() const {
  // 0 means no bound. With FirstPage 2 and LastPage 4, only pages 2 to 4 go to the printer.
  if (FirstPage > 0 && PageCount < FirstPage)
    return false;
  if (LastPage > 0 && PageCount > LastPage)
    return false;
  return true;
}

void TRpPrinter::NewPage() {
  if (Status != mpBusy)
    throw platform::ERpError("Illegal call to NewPage");
  // The first NewPage has no page to finish. Each later call finishes the previous page and counts
  // it as available.
  if (PageNumber > 0) {
    if (Destination == rpdMetafile) {
      AppendPageMetafile();
    } else if (CurrentPageOK()) {
      EndPrinterCanvas();
    } else {
      // A page outside the printed range is recorded and then thrown away.
      EndMetafileCanvas();
      FreePageMetafile();
    }
    SetAvailablePages(AvailablePages + 1);
  }
  ++PageCount;
  ++PageNumber;
  if (Destination == rpdPrinter && CurrentPageOK())
    CreatePrinterCanvas();
  else
    CreateMetafileCanvas();
}

// Lets go of the page's canvas, and of the recording of a page that was not
// drawn on the printer.
void TRpPrinter::ReleasePageCanvas() {
  Canvas = nullptr;
  // Only a page outside the printed range has a recording to free.
  if (PageMetafile) {
    EndMetafileCanvas();
    FreePageMetafile();
  }
}

void TRpPrinter::EndDoc() {
  if (Status != mpBusy)
    return;
  if (Destination == rpdMetafile) {
    // The last page is appended, and nothing is appended when no page was started.
    if (PageCount > 0 && PageMetafile)
      AppendPageMetafile();
  } else {
    try {
      if (OutputPrinter->Printing())
        OutputPrinter->EndDoc();
    } catch (...) {
      // The job was not printed (and is aborted): the report ends as an
      // aborted one would, and the failure passes on.
      ReleasePageCanvas();
      Status = mpFinished;
      throw;
    }
    ReleasePageCanvas();
  }
  Status = mpFinished;
  ProcessMessages();
  // Counts the last page and tells the preview.
  SetAvailablePages(AvailablePages + 1);
  if (Destination == rpdMetafile)
    Pages->Finish();
  else if (AfterPrint)
    AfterPrint(this);
}

void TRpPrinter::AbortDoc() {
  if (Status != mpBusy)
    return;
  if (Destination == rpdMetafile) {
    // An aborted report keeps the pages produced so far.
    if (PageMetafile)
      AppendPageMetafile();
    // The header says how many pages the aborted report holds.
    Pages->WriteFileHeader();
  } else {
    if (OutputPrinter->Printing())
      OutputPrinter->Abort();
    ReleasePageCanvas();
  }
  Status = mpFinished;
}

void TRpPrinter::CreateMetafileCanvas() {
  FreePageMetafile();
  PageMetafile = new platform::TMetafile();
  const int width = XSize(PaperWidthValue());
  const int height = YSize(PaperLengthValue());
  // The frame (0.01 mm) that gives back width x height screen pixels.
  HDC screen = GetDC(nullptr);
  const long long hmm = DeviceCaps(screen, HORZSIZE), hpx = DeviceCaps(screen, HORZRES);
  const long long vmm = DeviceCaps(screen, VERTSIZE), vpx = DeviceCaps(screen, VERTRES);
  RECT frame{0, 0, 0, 0};
  if (hpx > 0)
    frame.right = static_cast<LONG>((width * hmm * 100 * 2 + hpx) / (2 * hpx));
  if (vpx > 0)
    frame.bottom = static_cast<LONG>((height * vmm * 100 * 2 + vpx) / (2 * vpx));
  HDC dc = CreateEnhMetaFileA(screen, nullptr, &frame, nullptr);
  if (screen)
    ReleaseDC(nullptr, screen);
  // The empty metafile is freed and Canvas is left unchanged.
  if (!dc) {
    FreePageMetafile();
    throw platform::ERpError("The page could not be recorded");
  }
  metafileCanvas_.SetHandle(dc);
  metafileCanvas_.Refresh();
  Canvas = &metafileCanvas_;
  XScale = YScale = RpScreenScale();
}

void TRpPrinter::EndMetafileCanvas() {
  HDC dc = metafileCanvas_.Handle();
  if (Canvas == &metafileCanvas_)
    Canvas = nullptr;
  // Without an open recording this does nothing, so a second call has no effect.
  if (!dc)
    return;
  metafileCanvas_.SetHandle(nullptr);
  HENHMETAFILE recorded = CloseEnhMetaFile(dc);
  if (PageMetafile)
    PageMetafile->SetHandle(recorded);
  else if (recorded)
    DeleteEnhMetaFile(recorded);
}

void TRpPrinter::CreatePrinterCanvas() {
  if (OutputPrinter->Printing()) {
    // The page may have been started by EndPrinterCanvas already: GDI takes
    // one StartPage per page.
    OutputPrinter->StartPage();
    Canvas = &OutputPrinter->Canvas();
    Canvas->Refresh();
  } else {
    OutputPrinter->SetTitle(Title);
    OutputPrinter->BeginDoc();
    Canvas = &OutputPrinter->Canvas();
  }
  HDC dc = OutputPrinter->Handle();
  XScale = static_cast<long double>(DeviceCaps(dc, LOGPIXELSX)) / 254.0L;
  YScale = static_cast<long double>(DeviceCaps(dc, LOGPIXELSY)) / 254.0L;
}

void TRpPrinter::EndPrinterCanvas() {
  // After the last page of the range, no new page is begun.
  if (OutputPrinter->Printing() && PageCount != LastPage)
    OutputPrinter->NewPage();
}

void TRpPrinter::SetAvailablePages(int n) {
  AvailablePages = n;
  // Posted, so the preview handles it later in its window's message loop.
  if (PreviewClient)
    PostMessageA(PreviewClient->ClientHandle(), WM_RPPAGEAVAILABLE, static_cast<WPARAM>(n), 0);
}

void TRpPrinter::SetProgress(int n) {
  Progress = n;
  if (PreviewClient)
    PostMessageA(PreviewClient->ClientHandle(), WM_RPPROGRESSUPDATE, static_cast<WPARAM>(n), 0);
}

void TRpPrinter::SetShowingPreview(bool value) {
  struct Store {
    TRpPrinter* printer;
    bool value;
    // The destructor stores the value on every exit, even when Cancel or AfterPreview throws. The
    // test below still sees the old value.
    ~Store() { printer->ShowingPreview = value; }
  } store{this, value};
  // Only switching an active preview off cancels a busy report and runs AfterPreview.
  if (ShowingPreview && !value) {
    if (Status == mpBusy)
      Cancel();
    if (AfterPreview)
      AfterPreview(this);
  }
}

// ---------------------------------------------------------------------------
// Geometry and properties

std::int32_t TRpPrinter::XSize(long double x) const { return RpRound(x * XScale); }
// Positions subtract the printer margin: x 150 with LeftWaste 50 at 0.378 gives 38 pixels.
std::int32_t TRpPrinter::XPos(long double x) const { return RpRound((x - LeftWaste) * XScale); }
std::int32_t TRpPrinter::YSize(long double y) const { return RpRound(y * YScale); }
std::int32_t TRpPrinter::YPos(long double y) const { return RpRound((y - TopWaste) * YScale); }

std::int32_t TRpPrinter::PaperWidthValue() const {
  const TRpPaperSizeMetric* metric = RpPaperMetric(GetPaperSize());
  const bool landscape = GetOrientation() == platform::poLandscape;
  // A size with no metric uses the custom width and length, swapped for landscape.
  if (!metric)
    return landscape ? GetPaperLength() : GetPaperWidth();
  // Millimetres times 10 give tenths: a width of 210 mm gives 2100.
  return RpRound((landscape ? metric->Length : metric->Width) * 10.0L);
}

std::int32_t TRpPrinter::PaperLengthValue() const {
  const TRpPaperSizeMetric* metric = RpPaperMetric(GetPaperSize());
  const bool landscape = GetOrientation() == platform::poLandscape;
  if (!metric)
    return landscape ? GetPaperWidth() : GetPaperLength();
  return RpRound((landscape ? metric->Width : metric->Length) * 10.0L);
}

std::int32_t TRpPrinter::GetLeftWaste() const {
  return Destination == rpdPrinter ? Settings->GetLeftOffset() : 0;
}

std::int32_t TRpPrinter::GetTopWaste() const {
  return Destination == rpdPrinter ? Settings->GetTopOffset() : 0;
}

void TRpPrinter::SetPrinterIndex(int index) {
  // Without printers the index is ignored.
  if (!HasPrinter)
    return;
  OutputPrinter->SetPrinterIndex(index);
  ResetPrinterDevMode(*OutputPrinter);
  Settings->GetPrinterSettings();
}

void ResetPrinterDevMode(platform::TPrinter& printer) {
  std::string device, driver, port;
  HGLOBAL devMode = nullptr;
  printer.GetPrinter(device, driver, port, devMode);
  // The names as 256-character buffers hold them.
  device.resize(std::min<size_t>(device.size(), 255));
  driver.resize(std::min<size_t>(driver.size(), 255));
  port.resize(std::min<size_t>(port.size(), 255));
  if (device.empty())
    return;
  // The same printer is chosen again by name, without its current device mode.
  printer.SetPrinter(device, driver, port, nullptr);
}

// ---------------------------------------------------------------------------
// Unit functions

TRpPrinter& RpPrinter() {
  // Created on the first call and kept until the program ends.
  if (!unitPrinter)
    unitPrinter.reset(new TRpPrinter());
  return *unitPrinter;
}

// Passing null turns the built-in preview off.
void RegisterPreviewClass(TRpPreviewInterfaceClass cls) { previewClass = cls; }

TRpPreviewInterfaceClass RegisteredPreviewClass() { return previewClass; }
