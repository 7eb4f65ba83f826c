#pragma once
// The printer object of the class layer, over the spooler (winspool) and GDI:
// the list of installed printers, the selected one with its device mode, and
// print jobs (begin, new page, end, abort) drawn through a canvas.
#include <windows.h>
// winspool.h maps GetPrinter and SetPrinter to their ANSI names; included
// here so that every user of this header sees the same member names.
#include <winspool.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/exceptions.h"

namespace platform {

enum TPrinterOrientation { poPortrait = 0, poLandscape = 1 };

// The GDI calls that run a print job.
enum class TPrintJobCall { StartDoc, StartPage, EndPage, EndDoc, AbortDoc };

// Tests watch a print job's calls and make one of them fail: the hook is
// asked before each call, with the job's device context; when it answers
// false the call is not made and fails as GDI reports a failure. The program
// never sets it; null removes it.
void SetPrintJobHook(std::function<bool(TPrintJobCall call, HDC dc)> hook);

class TPrinter {
public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // Names of the installed printers (local ones and connections), as the
  // spooler listed them when first asked; Refresh lists them again.
  const std::vector<std::string>& Printers();
  void Refresh();

  // The selected printer: -1 when none is installed. Reading it selects the
  // default printer when none has been selected yet. Setting -1 selects the
  // default printer; another index outside the list raises EPrinter.
  int PrinterIndex();
  void SetPrinterIndex(int index);

  // The selected printer's device name, driver ("WINSPOOL"), port and
  // device-mode handle (owned by this object; empty strings and null when
  // no printer is installed).
  void GetPrinter(std::string& device, std::string& driver, std::string& port, HGLOBAL& devMode);
  // Selects the printer named by device (and port, when several share the
  // name). A device-mode handle is taken over and used from now on; a null
  // handle loads the printer's default device mode. An unknown name raises
  // EPrinter.
  void SetPrinter(const std::string& device, const std::string& driver, const std::string& port,
                  HGLOBAL devMode);

  // Document name of the next job.
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

  // Print jobs. BeginDoc starts the job and its first page; NewPage ends the
  // page and starts the next; EndDoc ends the last page and hands the job to
  // the spooler; Abort throws the job away. EPrinter on calls out of order
  // or when the spooler refuses the job; a job whose page cannot be ended,
  // or that EndDoc cannot hand over, is aborted first.
  void BeginDoc();
  void NewPage();
  void EndDoc();
  void Abort();
  bool Printing() const { return printing_; }
  // The last job was thrown away: aborted, or it could not start.
  bool Aborted() const { return aborted_; }
  // Pages started by the last job (0 when it could not start).
  int PageNumber() const { return pageNumber_; }
  // A page of the running job is open (started and not yet ended).
  bool PageOpen() const { return pageOpen_; }
  // Starts a page when none is open; GDI refuses a second StartPage.
  void StartPage();

  // The job's device context while printing, else an information context of
  // the selected printer with its device mode (null when there is none).
  HDC Handle();
  // The drawing surface of the running job.
  TCanvas& Canvas() { return canvas_; }
  // Printable area in device pixels.
  int PageWidth();
  int PageHeight();

private:
  void LoadPrinters();
  void SelectDefault();
  void Select(int index, HGLOBAL devMode);
  void FreeInfoContext();
  void CheckPrinting(bool wanted);
  // Frees the job's device context; no job runs afterwards.
  void CloseJob();

  bool listed_ = false;
  std::vector<std::string> names_;
  std::vector<std::string> ports_;
  int index_ = -1;
  bool selected_ = false;
  HGLOBAL devMode_ = nullptr;
  HDC info_ = nullptr;
  HDC job_ = nullptr;
  bool printing_ = false;
  bool aborted_ = false;
  bool pageOpen_ = false;
  int pageNumber_ = 0;
  std::string title_;
  TCanvas canvas_;
};

// The application's printer object, made on first use.
TPrinter& Printer();

} // namespace platform
