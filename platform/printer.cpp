/*
 * Wraps the spooler and GDI printing calls behind one printer object. The printer list is fetched
 * lazily into two parallel vectors, names_ and ports_, that share an index. A selection holds that
 * index plus an owned device-mode block, and an information context is built from them on demand.
 * A print job moves through BeginDoc, then NewPage or StartPage, then EndDoc or Abort, and the
 * flags printing_, pageOpen_ and aborted_ record where it stands. Every job-level GDI call goes
 * through a process-wide hook that tests can use to force a failure.
 */
#include "platform/printer.h"

#include <winspool.h>

namespace platform {

namespace {

const char kDriver[] = "WINSPOOL";

// The printer's default device mode in a new movable block (null when the
// printer cannot be opened or gives none).
HGLOBAL DefaultDevMode(const std::string& name) {
  HANDLE printer = nullptr;
  // The spooler calls take a non-const name pointer, so the string's buffer is cast but never
  // written.
  if (!OpenPrinterA(const_cast<char*>(name.c_str()), &printer, nullptr))
    return nullptr;
  HGLOBAL block = nullptr;
  // With no output buffer, DocumentPropertiesA returns the byte size the full device mode needs,
  // including driver-private data, rather than sizeof(DEVMODEA).
  LONG size = DocumentPropertiesA(nullptr, printer, const_cast<char*>(name.c_str()), nullptr,
                                  nullptr, 0);
  if (size > 0) {
    // GHND makes a movable, zero-filled block; the caller owns it and must GlobalFree it.
    block = GlobalAlloc(GHND, static_cast<SIZE_T>(size));
    if (block) {
      auto* dm = static_cast<DEVMODEA*>(GlobalLock(block));
      LONG rc = dm ? DocumentPropertiesA(nullptr, printer, const_cast<char*>(name.c_str()), dm,
                                         nullptr, DM_OUT_BUFFER)
                   : -1;
      // The block is unlocked before it can be freed, so a failed fill never frees a locked block.
      GlobalUnlock(block);
      if (rc < 0) {
        GlobalFree(block);
        block = nullptr;
      }
    }
  }
  ClosePrinter(printer);
  return block;
}

std::function<bool(TPrintJobCall, HDC)>& JobHook() {
  // A function-local static, so the hook object exists whenever SetPrintJobHook or any job call
  // first touches it.
  static std::function<bool(TPrintJobCall, HDC)> hook;
  return hook;
}

// Makes one GDI call of a print job, unless the hook fails it.
template <typename Call>
int JobCall(TPrintJobCall which, HDC dc, Call call) {
  const auto& hook = JobHook();
  // SP_ERROR is negative, so a vetoed call fails every caller's "<= 0" check exactly as a GDI
  // failure would.
  if (hook && !hook(which, dc))
    return SP_ERROR;
  return call();
}

int JobStartDoc(HDC dc, const DOCINFOA& doc) {
  return JobCall(TPrintJobCall::StartDoc, dc, [&] { return StartDocA(dc, &doc); });
}
int JobStartPage(HDC dc) { return JobCall(TPrintJobCall::StartPage, dc, [&] { return ::StartPage(dc); }); }
int JobEndPage(HDC dc) { return JobCall(TPrintJobCall::EndPage, dc, [&] { return ::EndPage(dc); }); }
int JobEndDoc(HDC dc) { return JobCall(TPrintJobCall::EndDoc, dc, [&] { return ::EndDoc(dc); }); }
int JobAbortDoc(HDC dc) { return JobCall(TPrintJobCall::AbortDoc, dc, [&] { return ::AbortDoc(dc); }); }

} // namespace

void SetPrintJobHook(std::function<bool(TPrintJobCall, HDC)> hook) { JobHook() = std::move(hook); }

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
  // A job still running at destruction is aborted rather than handed to the spooler half-finished.
  if (printing_) {
    JobAbortDoc(job_);
    DeleteDC(job_);
  }
  FreeInfoContext();
  if (devMode_)
    GlobalFree(devMode_);
}

void TPrinter::LoadPrinters() {
  names_.clear();
  ports_.clear();
  // Set before enumerating, so a failed enumeration still counts as listed and leaves both lists
  // empty until Refresh.
  listed_ = true;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0, count = 0;
  // The first call only reports the buffer size; the second may still fail if the printer list
  // grew in between.
  EnumPrintersA(flags, nullptr, 2, nullptr, 0, &needed, &count);
  if (needed == 0)
    return;
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersA(flags, nullptr, 2, buffer.data(), needed, &needed, &count))
    return;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    // Unnamed entries are skipped in both vectors together, keeping names_[i] and ports_[i] for
    // the same printer.
    if (!info[i].pPrinterName)
      continue;
    names_.emplace_back(info[i].pPrinterName);
    ports_.emplace_back(info[i].pPortName ? info[i].pPortName : "");
  }
}

const std::vector<std::string>& TPrinter::Printers() {
  if (!listed_)
    LoadPrinters();
  return names_;
}

void TPrinter::Refresh() {
  CheckPrinting(false);
  // The selection is remembered by name, because its index can shift once the list is reloaded.
  std::string current = selected_ && index_ >= 0 ? names_[static_cast<size_t>(index_)] : "";
  LoadPrinters();
  if (!selected_)
    return;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == current) {
      index_ = static_cast<int>(i);
      return;
    }
  }
  // The selected printer is gone, so the object goes back to having no selection and the next
  // PrinterIndex picks the default again.
  selected_ = false;
  index_ = -1;
  FreeInfoContext();
}

void TPrinter::CheckPrinting(bool wanted) {
  if (printing_ != wanted)
    throw EPrinter(wanted ? "Printer is not currently printing" : "Printing in progress");
}

void TPrinter::FreeInfoContext() {
  if (info_) {
    DeleteDC(info_);
    info_ = nullptr;
  }
}

void TPrinter::Select(int index, HGLOBAL devMode) {
  FreeInfoContext();
  // The handle is not freed when the same one is passed back in, for example the devMode returned
  // by GetPrinter.
  if (devMode_ && devMode_ != devMode)
    GlobalFree(devMode_);
  devMode_ = nullptr;
  index_ = index;
  selected_ = true;
  // With no printer installed, the selection is -1 and has no device mode.
  if (index < 0)
    return;
  devMode_ = devMode ? devMode : DefaultDevMode(names_[static_cast<size_t>(index)]);
}

void TPrinter::SelectDefault() {
  const auto& names = Printers();
  // Falls back to the first printer when no default is known or its name is not listed, and to -1
  // when the list is empty.
  int found = names.empty() ? -1 : 0;
  char name[1024];
  DWORD size = sizeof name;
  if (GetDefaultPrinterA(name, &size)) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (lstrcmpiA(names[i].c_str(), name) == 0) {
        found = static_cast<int>(i);
        break;
      }
    }
  }
  Select(found, nullptr);
}

int TPrinter::PrinterIndex() {
  if (!selected_)
    SelectDefault();
  return index_;
}

void TPrinter::SetPrinterIndex(int index) {
  CheckPrinting(false);
  if (index == -1) {
    SelectDefault();
    return;
  }
  const auto& names = Printers();
  if (index < 0 || index >= static_cast<int>(names.size()))
    throw EPrinter("Printer index out of range");
  Select(index, nullptr);
}

void TPrinter::GetPrinter(std::string& device, std::string& driver, std::string& port,
                          HGLOBAL& devMode) {
  int index = PrinterIndex();
  if (index < 0) {
    device.clear();
    driver.clear();
    port.clear();
    devMode = nullptr;
    return;
  }
  device = names_[static_cast<size_t>(index)];
  driver = kDriver;
  port = ports_[static_cast<size_t>(index)];
  devMode = devMode_;
}

void TPrinter::SetPrinter(const std::string& device, const std::string& /*driver*/,
                          const std::string& port, HGLOBAL devMode) {
  CheckPrinting(false);
  // Makes sure the list is loaded before the first pass searches it.
  Printers();
  int found = -1;
  // Pass 0 searches the current list and pass 1 reloads it once, so a printer installed since the
  // last listing is still found.
  for (int pass = 0; pass < 2 && found < 0; ++pass) {
    if (pass == 1)
      LoadPrinters();
    for (size_t i = 0; i < names_.size(); ++i) {
      if (lstrcmpiA(names_[i].c_str(), device.c_str()) != 0)
        continue;
      // The first entry with the name is taken, and a later one replaces it only if its port
      // matches too; with ports "LPT1:" and "USB001" and port "USB001" requested, the second entry
      // is chosen.
      if (found < 0 || lstrcmpiA(ports_[i].c_str(), port.c_str()) == 0)
        found = static_cast<int>(i);
    }
  }
  if (found < 0)
    throw EPrinter("Printer selected is not valid");
  Select(found, devMode);
}

HDC TPrinter::Handle() {
  if (printing_)
    return job_;
  // The information context is built once and reused until a reselection or BeginDoc frees it.
  if (!info_ && PrinterIndex() >= 0) {
    const auto* dm = devMode_ ? static_cast<const DEVMODEA*>(GlobalLock(devMode_)) : nullptr;
    info_ = CreateICA(kDriver, names_[static_cast<size_t>(index_)].c_str(), nullptr, dm);
    if (dm)
      GlobalUnlock(devMode_);
  }
  return info_;
}

int TPrinter::PageWidth() {
  HDC dc = Handle();
  // Without a printer, both sizes read as 0.
  return dc ? GetDeviceCaps(dc, HORZRES) : 0;
}

int TPrinter::PageHeight() {
  HDC dc = Handle();
  return dc ? GetDeviceCaps(dc, VERTRES) : 0;
}

void TPrinter::BeginDoc() {
  CheckPrinting(false);
  // A job that cannot start is thrown away; nothing of an earlier job is
  // reported for it.
  aborted_ = true;
  // Set before any check that can throw, so a failed start reports zero pages.
  pageNumber_ = 0;
  if (PrinterIndex() < 0)
    throw EPrinter("Printer selected is not valid");
  // The cached information context is dropped; while printing, Handle returns the job's context
  // instead.
  FreeInfoContext();
  const auto* dm = devMode_ ? static_cast<const DEVMODEA*>(GlobalLock(devMode_)) : nullptr;
  HDC dc = CreateDCA(kDriver, names_[static_cast<size_t>(index_)].c_str(), nullptr, dm);
  if (dm)
    GlobalUnlock(devMode_);
  if (!dc)
    throw EPrinter("Printer selected is not valid");
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  // An empty title goes as an empty name: the spooler drops a job without one.
  doc.lpszDocName = title_.c_str();
  // StartDoc returns a positive job id on success.
  if (JobStartDoc(dc, doc) <= 0) {
    DeleteDC(dc);
    throw EPrinter("The print job could not be started");
  }
  if (JobStartPage(dc) <= 0) {
    // The document has already started, so it is aborted with the spooler before its context is
    // deleted.
    JobAbortDoc(dc);
    DeleteDC(dc);
    throw EPrinter("The print job could not be started");
  }
  job_ = dc;
  printing_ = true;
  aborted_ = false;
  pageOpen_ = true;
  pageNumber_ = 1;
  // From here until CloseJob, the canvas draws onto the job's device context.
  canvas_.SetHandle(job_);
  canvas_.Refresh();
}

void TPrinter::StartPage() {
  CheckPrinting(true);
  // Calling it while a page is already open does nothing, because GDI would refuse a second
  // StartPage.
  if (pageOpen_)
    return;
  if (JobStartPage(job_) <= 0)
    throw EPrinter("The page could not be started");
  pageOpen_ = true;
  canvas_.Refresh();
}

void TPrinter::NewPage() {
  CheckPrinting(true);
  if (pageOpen_) {
    // Cleared before EndPage, so the failure path through Abort never sees a page still open.
    pageOpen_ = false;
    if (JobEndPage(job_) <= 0) {
      Abort();
      throw EPrinter("The page could not be ended");
    }
  }
  StartPage();
  // The page number rises only after the next page has started; if StartPage throws, the job keeps
  // running with no page open.
  ++pageNumber_;
}

void TPrinter::EndDoc() {
  CheckPrinting(true);
  // With no page open, nothing is ended and only EndDoc follows.
  const bool pageEnded = !pageOpen_ || JobEndPage(job_) > 0;
  pageOpen_ = false;
  if (!pageEnded) {
    Abort();
    throw EPrinter("The page could not be ended");
  }
  if (JobEndDoc(job_) <= 0) {
    // The spooler did not take the job: nothing was printed.
    Abort();
    throw EPrinter("The print job could not be ended");
  }
  CloseJob();
}

void TPrinter::Abort() {
  CheckPrinting(true);
  JobAbortDoc(job_);
  CloseJob();
  // Set after CloseJob, which leaves this flag untouched.
  aborted_ = true;
}

void TPrinter::CloseJob() {
  DeleteDC(job_);
  job_ = nullptr;
  printing_ = false;
  pageOpen_ = false;
  // The canvas is detached so it never keeps the deleted context.
  canvas_.SetHandle(nullptr);
}

TPrinter& Printer() {
  // A function-local static, created on first call and destroyed at exit, where its destructor
  // aborts any running job.
  static TPrinter printer;
  return printer;
}

} // namespace platform
