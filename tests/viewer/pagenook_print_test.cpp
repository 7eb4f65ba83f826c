// Printing from the viewer's windows as a user does: the program's main
// window chooses the report, then its "&Imprimir" button or the print button
// of the preview window that "Vista &preliminar" opens prints it on the
// default printer. Nothing sets a title: the program never does.
// pagenook_spool.sh runs these tests: PRINT_FROM=main or preview prints into
// the PDF printer and the script checks the PDF's pages; PRINT_REFUSING names
// a printer whose spooler refuses every job, made the default printer of a
// private copy of the Wine prefix.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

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
  PrintJobLock lock;
  if (std::string(from) == "main") {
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
