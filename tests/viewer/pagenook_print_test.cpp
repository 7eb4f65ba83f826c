// Printing from the viewer's windows as a user does: the program's main
// window chooses the report, then its "&Imprimir" button or the print button
// of the preview window that "Vista &preliminar" opens prints it on the
// default printer. Nothing sets a title: the program never does.
// PRINT_FROM=main-after-failed-load prints from the main window after the
// preview window failed to load a file that is no report.
// pagenook_spool.sh runs these tests: PRINT_FROM=main or preview prints into
// the PDF printer and the script checks the PDF's pages; PRINT_REFUSING names
// a printer whose spooler refuses every job, made the default printer of a
// private copy of the Wine prefix; PRINT_KEEP names the folder that gets the
// PDFs of the prints made after a failed one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pdf_output.h"
#include "platform/printer.h"
#include "print_lock.h"
#include "rpprntr.h"
#include "rptestprinter.h"
#include "viewer_windows.h"

using namespace platform;
using namespace windowdriver;
using namespace viewertest;

namespace {

// A three-page report (red, green, blue pages) saved as a report file.
std::string ThreePageReport() {
  const std::string file = rptest::ScratchFolder("pagenookprint") + "three.rpf";
  TRpPrinter producer;
  rptest::ProduceReport(producer, 3);
  producer.Save(file);
  return file;
}

// The calls of the print jobs made while it lives, each checked against the
// order GDI takes them in (a document started once, one page open at a time,
// ended or aborted once, nothing after), and at most one step failed on
// purpose: the nth call of `failing` (none when nth is 0) answers as a
// failed GDI call without being made.
class JobWatch {
public:
  explicit JobWatch(TPrintJobCall failing = TPrintJobCall::StartDoc, int nth = 0)
      : failing_(failing), nth_(nth) {
    SetPrintJobHook([this](TPrintJobCall call, HDC dc) { return Made(call, dc); });
  }
  ~JobWatch() { SetPrintJobHook(nullptr); }
  JobWatch(const JobWatch&) = delete;
  JobWatch& operator=(const JobWatch&) = delete;

  enum State { kNone, kStarted, kPageOpen, kEnded, kAborted };
  // Each job's device context and how its job stands.
  std::map<HDC, State> jobs;
  std::vector<std::string> faults;  // calls out of order
  HDC failedDc = nullptr;           // the job whose call was failed
  bool seen = false;                // any call at all

  bool HandedOver() const {
    return std::any_of(jobs.begin(), jobs.end(), [](const auto& j) { return j.second == kEnded; });
  }

private:
  bool Made(TPrintJobCall call, HDC dc) {
    // Each call (in the order of TPrintJobCall): the state it needs and the
    // state it leaves when made. A job may be aborted with a page open.
    static const struct {
      const char* name;
      State from, to;
    } rules[] = {{"StartDoc", kNone, kStarted},
                 {"StartPage", kStarted, kPageOpen},
                 {"EndPage", kPageOpen, kStarted},
                 {"EndDoc", kStarted, kEnded},
                 {"AbortDoc", kStarted, kAborted}};
    static const char* const states[] = {"no job", "job started", "page open", "job ended",
                                          "job aborted"};
    const auto& rule = rules[static_cast<int>(call)];
    seen = true;
    State& state = jobs[dc];
    if (state != rule.from && !(call == TPrintJobCall::AbortDoc && state == kPageOpen))
      faults.push_back(std::string(rule.name) + " with " + states[state]);
    const bool fail = nth_ > 0 && call == failing_ && ++count_ == nth_;
    if (fail)
      failedDc = dc;
    else
      state = rule.to;
    return !fail;
  }

  TPrintJobCall failing_;
  int nth_;
  int count_ = 0;
};

// Clicks a print button until the job's first call is seen (a click that
// Wine lost is made again), then lets the print run until it has shown an
// error box or handed its job over (up to 10 s).
void RunPrint(const std::function<void()>& click, const JobWatch& watch, const ErrorBoxWatcher& boxes) {
  const size_t shown = boxes.boxes.size();
  auto settled = [&] { return boxes.boxes.size() > shown || watch.HandedOver(); };
  for (int i = 0; i < 3 && !watch.seen; ++i) {
    click();
    for (int j = 0; j < 40 && !watch.seen; ++j)
      Pump();
  }
  for (int i = 0; i < 200 && !settled(); ++i)
    Pump();
  Pump();
}

} // namespace

TEST(PagenookPrint, PrintsTheReport) {
  const char* from = std::getenv("PRINT_FROM");
  if (!from)
    GTEST_SKIP() << "run by pagenook_spool.sh";
  const std::string file = ThreePageReport();
  std::unique_ptr<TForm1> form = StartMainWindow();
  ASSERT_TRUE(ChooseReport(form.get(), file));
  ASSERT_TRUE(form->Reporte->HasPrinter) << "no printer: tools/test-services.sh starts the PDF printer";
  ErrorBoxWatcher boxes;
  const std::string mode = from;
  if (mode == "main-after-failed-load") {
    // The preview's load button first opens a file that is no report: its
    // error box is dismissed, and the preview shows the report it showed,
    // as it stands on screen right after.
    const std::string notes = rptest::ScratchFolder("pagenookprint") + "notes.rpf";
    const char text[] = "Quarterly notes, not a report.\r\n";
    rptest::WriteFileBytes(notes, rptest::Bytes(text, text + sizeof text - 1));
    bool same = false;
    std::string status;
    ASSERT_TRUE(InModalPreview(form.get(), [&](TRpStandardPreview* window) {
      const Capture before = CaptureAsShown(window->RpPreview->Handle());
      DialogScript dialogs;
      dialogs.answers.push_back(notes);
      ClickToolButton(window, window->LoadReport);
      for (int i = 0; i < 20 && boxes.boxes.empty(); ++i)
        Pump();
      Pump();
      const Capture after = CaptureAsShown(window->RpPreview->Handle());
      same = after.pixels == before.pixels;
      if (!same) {
        SaveArtefact(before, "failed_load_before");
        SaveArtefact(after, "failed_load_after");
      }
      status = window->StatusBar->PanelText(1);
    }));
    ASSERT_EQ(1u, boxes.boxes.size()) << "the failed load showed no error box";
    boxes.boxes.clear();
    EXPECT_TRUE(same) << "the preview's picture changed";
    EXPECT_EQ("Page 1 of 3", status);
    EXPECT_EQ(WindowText(form->NReporte->Handle()), file);
    EXPECT_TRUE(IsWindowEnabled(form->Imprimir->Handle()));
  }
  PrintJobLock lock;
  if (mode == "main" || mode == "main-after-failed-load") {
    PostClick(form->Imprimir->Handle());
    Pump();
  } else {
    bool printEnabled = false;
    ASSERT_TRUE(InModalPreview(form.get(), [&](TRpStandardPreview* window) {
      printEnabled = window->Print->Enabled();
      ClickToolButton(window, window->Print);
    }));
    EXPECT_TRUE(printEnabled);
  }
  for (const ErrorBoxWatcher::Box& box : boxes.boxes)
    ADD_FAILURE() << "error box: " << box.text;
  EXPECT_FALSE(form->Reporte->OutputPrinter->Printing());
  EXPECT_FALSE(form->Reporte->OutputPrinter->Aborted());
  EXPECT_EQ(3, form->Reporte->OutputPrinter->PageNumber());
}

// A job that the spooler refuses fails when it is handed over (EndDoc): the
// error box says so, once for each attempt, the job is thrown away and the
// windows stay as they were.
TEST(PagenookPrint, RefusedJobShowsTheErrorBox) {
  const char* refusing = std::getenv("PRINT_REFUSING");
  if (!refusing)
    GTEST_SKIP() << "run by pagenook_spool.sh";
  ASSERT_TRUE(SetDefaultPrinterA(refusing)) << refusing << " is not a printer here";
  const std::string file = ThreePageReport();
  std::unique_ptr<TForm1> form = StartMainWindow();
  ASSERT_TRUE(ChooseReport(form.get(), file));
  ASSERT_EQ(refusing, form->Reporte->GetPrinters()[static_cast<size_t>(form->Reporte->GetPrinterIndex())]);
  ErrorBoxWatcher boxes;
  const std::vector<std::string> failed = {"The print job could not be ended."};

  PostClick(form->Imprimir->Handle());
  Pump();
  for (int i = 0; i < 20 && boxes.boxes.empty(); ++i)
    Pump();
  ASSERT_EQ(1u, boxes.boxes.size()) << "the refused job from the main window showed no error box";
  EXPECT_EQ("KVL Pagenook", boxes.boxes[0].caption);
  EXPECT_EQ(failed[0], boxes.boxes[0].text);
  EXPECT_FALSE(form->Reporte->OutputPrinter->Printing());
  EXPECT_TRUE(form->Reporte->OutputPrinter->Aborted());
  EXPECT_TRUE(IsWindowEnabled(form->Imprimir->Handle()));
  EXPECT_EQ(WindowText(form->NReporte->Handle()), file);

  bool stillOpen = false;
  ASSERT_TRUE(InModalPreview(form.get(), [&](TRpStandardPreview* window) {
    ClickToolButton(window, window->Print);
    for (int i = 0; i < 20 && boxes.boxes.size() < 2; ++i)
      Pump();
    stillOpen = IsWindowVisible(window->Handle()) && window->Print->Enabled();
  }));
  ASSERT_EQ(2u, boxes.boxes.size()) << "the refused job from the preview window showed no error box";
  EXPECT_EQ(failed[0], boxes.boxes[1].text);
  EXPECT_TRUE(stillOpen);
  EXPECT_FALSE(form->Reporte->OutputPrinter->Printing());
  EXPECT_TRUE(form->Reporte->OutputPrinter->Aborted());
}

// Each step of a three-page job failing in turn (the nth call of it; the
// third EndPage is the last page's, ended with the job), printed from the
// window that PRINT_FROM names as a user prints: the error box says what
// failed, once; the job is aborted and its device context freed, nothing
// reaches the spooler, and the windows stay usable. The next print from the
// same window then succeeds: its PDF is the only one that arrives, and
// pagenook_spool.sh checks its pages in the folder PRINT_KEEP.
TEST(PagenookPrint, FailingStepAbortsTheJob) {
  const char* from = std::getenv("PRINT_FROM");
  const char* keep = std::getenv("PRINT_KEEP");
  if (!from || !keep)
    GTEST_SKIP() << "run by pagenook_spool.sh";
  struct FailingStep {
    const char* name;
    TPrintJobCall call;
    int nth;
    const char* message;
  };
  const FailingStep steps[] = {
      {"StartDoc", TPrintJobCall::StartDoc, 1, "The print job could not be started."},
      {"StartPage1", TPrintJobCall::StartPage, 1, "The print job could not be started."},
      {"StartPage2", TPrintJobCall::StartPage, 2, "The page could not be started."},
      {"StartPage3", TPrintJobCall::StartPage, 3, "The page could not be started."},
      {"EndPage1", TPrintJobCall::EndPage, 1, "The page could not be ended."},
      {"EndPage2", TPrintJobCall::EndPage, 2, "The page could not be ended."},
      {"EndPage3", TPrintJobCall::EndPage, 3, "The page could not be ended."},
      {"EndDoc", TPrintJobCall::EndDoc, 1, "The print job could not be ended."},
  };
  const bool fromMain = std::string(from) == "main";
  const std::string file = ThreePageReport();
  std::unique_ptr<TForm1> form = StartMainWindow();
  ASSERT_TRUE(ChooseReport(form.get(), file));
  TRpPrinter* report = form->Reporte;
  ASSERT_TRUE(report->HasPrinter) << "no printer: tools/test-services.sh starts the PDF printer";
  ErrorBoxWatcher boxes;
  PrintJobLock lock;

  for (const FailingStep& step : steps) {
    SCOPED_TRACE(step.name);
    const std::set<std::string> before = pdfoutput::UntitledPdfs();
    auto failedPrint = [&](const std::function<void()>& click) {
      const size_t shown = boxes.boxes.size();
      JobWatch watch(step.call, step.nth);
      RunPrint(click, watch, boxes);
      ASSERT_EQ(shown + 1, boxes.boxes.size()) << "not one error box";
      EXPECT_EQ("KVL Pagenook", boxes.boxes[shown].caption);
      EXPECT_EQ(step.message, boxes.boxes[shown].text);
      ASSERT_NE(nullptr, watch.failedDc) << "the step was not reached";
      for (const std::string& fault : watch.faults)
        ADD_FAILURE() << "out of order: " << fault;
      // A job that did not start has nothing to abort.
      EXPECT_EQ(step.call == TPrintJobCall::StartDoc ? JobWatch::kNone : JobWatch::kAborted,
                watch.jobs[watch.failedDc]);
      for (const auto& job : watch.jobs) {
        EXPECT_NE(JobWatch::kEnded, job.second) << "the job was handed to the spooler";
        EXPECT_EQ(0u, GetObjectType(job.first)) << "the job's device context was not freed";
      }
      EXPECT_FALSE(report->Printing());
      EXPECT_FALSE(report->OutputPrinter->Printing());
      EXPECT_TRUE(report->OutputPrinter->Aborted()) << "the failed print looks printed";
      EXPECT_EQ(mpFinished, report->Status);
    };
    auto goodPrint = [&](const std::function<void()>& click) {
      const size_t shown = boxes.boxes.size();
      JobWatch watch;
      RunPrint(click, watch, boxes);
      for (size_t i = shown; i < boxes.boxes.size(); ++i)
        ADD_FAILURE() << "error box: " << boxes.boxes[i].text;
      for (const std::string& fault : watch.faults)
        ADD_FAILURE() << "out of order: " << fault;
      EXPECT_TRUE(watch.HandedOver()) << "the print after the failed one was not handed over";
      EXPECT_FALSE(report->OutputPrinter->Printing());
      EXPECT_FALSE(report->OutputPrinter->Aborted());
      EXPECT_EQ(3, report->OutputPrinter->PageNumber());
    };
    if (fromMain) {
      auto click = [&] { PostClick(form->Imprimir->Handle()); };
      failedPrint(click);
      EXPECT_TRUE(IsWindowEnabled(form->Imprimir->Handle()));
      EXPECT_EQ(WindowText(form->NReporte->Handle()), file);
      goodPrint(click);
    } else {
      bool usable = false;
      ASSERT_TRUE(InModalPreview(form.get(), [&](TRpStandardPreview* window) {
        auto click = [&] { ClickToolButton(window, window->Print); };
        failedPrint(click);
        usable = IsWindowVisible(window->Handle()) && window->Print->Enabled();
        goodPrint(click);
      }));
      EXPECT_TRUE(usable) << "the preview window was not usable after the failed print";
    }
    if (HasFatalFailure())
      return;

    const std::string pdf = pdfoutput::WaitForUntitledPdf(before, Pump);
    ASSERT_FALSE(pdf.empty()) << "the print after the failed one gave no PDF";
    std::set<std::string> arrived;
    for (const std::string& name : pdfoutput::UntitledPdfs())
      if (!before.count(name))
        arrived.insert(pdfoutput::PdfFolder() + "\\" + name);
    EXPECT_EQ(std::set<std::string>{pdf}, arrived) << "a PDF of the failed job arrived";
    const std::string kept = std::string(keep) + "\\" + from + "_" + step.name + ".pdf";
    EXPECT_TRUE(MoveFileExA(pdf.c_str(), kept.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING))
        << kept;
  }
}
