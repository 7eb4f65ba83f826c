// Printing from the viewer's windows into the PDF printer: the main window's
// "&Imprimir" and the preview window's print button. pagenook_spool.sh runs
// the one test with PRINT_TITLE and PRINT_FROM (main or preview) set and
// checks the PDF's pages.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "pdf_output.h"
#include "print_lock.h"
#include "rpprev.h"
#include "rpprntr.h"
#include "rptestprinter.h"
#include "viewer_windows.h"
#include "vprincipal.h"

using namespace platform;
using namespace windowdriver;
using namespace viewertest;

namespace {

std::string WaitForPdf(const std::string& title) { return pdfoutput::WaitForPdf(title, [] { Pump(); }); }

} // namespace

TEST(PagenookPrint, PrintsTheReport) {
  const char* title = std::getenv("PRINT_TITLE");
  const char* from = std::getenv("PRINT_FROM");
  if (!title || !*title || !from)
    GTEST_SKIP() << "run by pagenook_spool.sh";
  RegisterPreviewClass(&RpPreviewInterfaceCreate<TRpStandardPreviewInterface>);
  const std::string file = rptest::ScratchFolder("pagenookprint") + "three.rpf";
  {
    TRpPrinter producer;
    ASSERT_TRUE(producer.HasPrinter) << "no printer: tools/test-services.sh starts the PDF printer";
    rptest::ProduceReport(producer, 3);
    producer.Save(file);
  }
  BoxRecorder boxes;
  PrintJobLock lock;
  if (std::string(from) == "main") {
    std::unique_ptr<TForm1> form(new TForm1(nullptr));
    form->Show();
    Pump();
    DialogScript dialogs;
    dialogs.answers.push_back(file);
    PostDoubleClick(form->NReporte->Handle());
    Pump();
    ASSERT_TRUE(form->Reporte && form->Reporte->FileLoaded);
    form->Reporte->Title = title;
    PostClick(form->Imprimir->Handle());
    Pump();
  } else {
    TRpPrinter printer;
    printer.Load(file);
    printer.Title = title;
    TRpStandardPreviewInterface factory;
    auto* window = dynamic_cast<TRpStandardPreview*>(factory.Show(&printer));
    ASSERT_NE(window, nullptr);
    Pump();
    ASSERT_TRUE(window->Print->Enabled());
    RECT br = window->ToolBar1->ButtonRect(window->Print);
    PostClickAt(window->ToolBar1->Handle(), POINT{(br.left + br.right) / 2, (br.top + br.bottom) / 2});
    Pump();
    window->Close();
    Pump();
  }
  EXPECT_TRUE(boxes.errors.empty()) << boxes.errors.front();
  EXPECT_FALSE(WaitForPdf(title).empty()) << "no PDF named " << title << "* arrived";
}
