// The report printer against the real spooler: CUPS with the PDF printer
// "PDF" as default (tools/test-services.sh). Jobs land as PDF files in the
// PDF folder of the user's home; rpprinter_spool.sh checks their pages,
// paper and colours with poppler.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "pdf_output.h"
#include "print_lock.h"
#include "rpprntr.h"
#include "rptestprinter.h"
#include "rptestutil.h"

namespace {

using rptest::RecordingClient;

const char kNoSpooler[] =
    "no printer is installed: the CUPS spooler with the PDF printer is not reachable "
    "(tools/test-services.sh starts it)";

std::string Scratch() {
  static const std::string folder = rptest::ScratchFolder("rpprint");
  return folder;
}

using pdfoutput::FindPdf;
using pdfoutput::WaitForPdf;

std::string UniqueTitle(const char* tag) {
  return std::string("rpprinter_") + tag + "_" + std::to_string(GetCurrentProcessId()) + "_" +
         std::to_string(GetTickCount());
}

// Prints the report described by PRINT_MODE under the title PRINT_TITLE and
// waits for its PDF; rpprinter_spool.sh runs it and checks the PDF.
//   produced: 3 pages produced in memory and printed by the same object;
//   letter:   3 pages on Letter landscape, saved, loaded and printed;
//   range:    the produced 3 pages with FirstPage 2, LastPage 3;
//   direct:   5 pages produced straight to the printer, pages 2 to 3.
TEST(RpPrinterSpool, PrintsTheReport) {
  const char* title = std::getenv("PRINT_TITLE");
  const char* modeText = std::getenv("PRINT_MODE");
  if (!title || !*title || !modeText)
    GTEST_SKIP() << "run by rpprinter_spool.sh";
  const std::string mode = modeText;
  auto printer = std::make_unique<TRpPrinter>();
  ASSERT_TRUE(printer->HasPrinter) << kNoSpooler;
  printer->Title = title;
  PrintJobLock lock;
  if (mode == "produced" || mode == "range") {
    rptest::ProduceReport(*printer, 3);
    if (mode == "range") {
      printer->FirstPage = 2;
      printer->LastPage = 3;
    }
    printer->Print();
  } else if (mode == "letter") {
    TRpPrinter producer;
    producer.SetPaperSize(TRpPaperSize::Letter);
    producer.SetOrientation(platform::poLandscape);
    ASSERT_EQ(TRpPaperSize::Letter, producer.GetPaperSize()) << "the PDF printer lists Letter";
    rptest::ProduceReport(producer, 3);
    const std::string file = Scratch() + "letter.rpf";
    producer.Save(file);
    printer->Load(file);
    ASSERT_EQ(TRpPaperSize::Letter, printer->GetPaperSize());
    ASSERT_EQ(platform::poLandscape, printer->GetOrientation());
    printer->Print();
  } else if (mode == "direct") {
    printer->SetDestination(rpdPrinter);
    printer->FirstPage = 2;
    printer->LastPage = 3;
    int afterPrint = 0;
    printer->AfterPrint = [&](TRpPrinter*) { ++afterPrint; };
    printer->BeginDoc();
    EXPECT_NEAR(300.0L / 254.0L, printer->XScale, 1e-9L);
    for (int i = 1; i <= 5; ++i) {
      printer->NewPage();
      EXPECT_EQ(i >= 2, printer->OutputPrinter->Printing()) << i;  // begun by page 2
      EXPECT_EQ(i >= 2 && i <= 3, printer->GetCanvas() == &printer->OutputPrinter->Canvas()) << i;
      rptest::DrawColouredPage(*printer, i);
    }
    printer->EndDoc();
    EXPECT_EQ(1, afterPrint);
    EXPECT_EQ(mpFinished, printer->Status);
    EXPECT_EQ(5, printer->PageCount);
    EXPECT_EQ(0, printer->Pages->PageCount());
  } else {
    FAIL() << "unknown PRINT_MODE " << mode;
  }
  EXPECT_FALSE(printer->OutputPrinter->Printing());
  EXPECT_FALSE(printer->OutputPrinter->Aborted());
  printer.reset();
  EXPECT_FALSE(WaitForPdf(title).empty()) << "no PDF named " << title << "* arrived";
}

// Choosing a printer again drops the device mode written before: the
// printer's defaults are read back (A4 portrait for the PDF printer).
TEST(RpPrinterSpool, SetPrinterIndexReloadsTheDefaults) {
  TRpPrinter printer;
  ASSERT_TRUE(printer.HasPrinter) << kNoSpooler;
  const int index = printer.GetPrinterIndex();
  ASSERT_GE(index, 0);
  EXPECT_EQ("PDF", printer.GetPrinters()[static_cast<size_t>(index)]);
  EXPECT_EQ(300, printer.Settings->GetPixelsPerX());
  EXPECT_EQ(printer.Settings->GetLeftOffset(), printer.LeftWaste);
  printer.SetPaperSize(TRpPaperSize::Letter);
  printer.SetOrientation(platform::poLandscape);
  printer.Settings->ApplySettings();
  auto devModePaper = [&] {
    std::string device, driver, port;
    HGLOBAL handle = nullptr;
    printer.OutputPrinter->GetPrinter(device, driver, port, handle);
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(handle));
    const int paper = dm ? dm->dmPaperSize : -1;
    GlobalUnlock(handle);
    return paper;
  };
  EXPECT_EQ(DMPAPER_LETTER, devModePaper());
  printer.SetPrinterIndex(index);
  EXPECT_EQ(DMPAPER_A4, devModePaper());
  EXPECT_EQ(TRpPaperSize::A4, printer.GetPaperSize());
  EXPECT_EQ(index, printer.GetPrinterIndex());
}

// A Print started again from a window message while printing is refused, and
// a Release from there frees the report printer once printing has ended.
TEST(RpPrinterSpool, NestedPrintRefusedAndReleaseDeferred) {
  RecordingClient client;
  auto* printer = new TRpPrinter();
  ASSERT_TRUE(printer->HasPrinter) << kNoSpooler;
  printer->PreviewClient = &client;
  rptest::ProduceReport(*printer, 2);
  RecordingClient::Pump();
  const std::string title = UniqueTitle("nested");
  printer->Title = title;
  int calls = 0;
  client.onMessage = [&](const RecordingClient::Message& m) {
    if (m.message != WM_USER + 9)
      return;
    ++calls;
    EXPECT_TRUE(printer->Printing());
    printer->Print();  // refused: the running job goes on
    printer->Release();
    EXPECT_TRUE(client.released.empty()) << "freed while printing";
  };
  PostMessageA(client.ClientHandle(), WM_USER + 9, 0, 0);
  {
    PrintJobLock lock;
    printer->Print();
  }
  EXPECT_EQ(1, calls);
  ASSERT_EQ(1u, client.released.size()) << "not freed after printing";
  EXPECT_EQ(printer, client.released[0]);
  const std::string pdf = WaitForPdf(title);
  EXPECT_FALSE(pdf.empty()) << "the running job was not finished";
  DeleteFileA(pdf.c_str());
}

// A report file of 3 pages, and a copy whose page 2 is no metafile (its EMF
// signature spoiled).
void MakeGoodAndDamaged(std::string& good, std::string& damaged) {
  TRpPrinter producer;
  rptest::ProduceReport(producer, 3);
  good = Scratch() + "good.rpf";
  producer.Save(good);
  rptest::Bytes bytes = rptest::ReadFileBytes(good);
  const int second = rptest::IntAt(bytes, 128 + 4);
  ASSERT_EQ(2, rptest::IntAt(bytes, second));
  std::memcpy(bytes.data() + second + 8 + 40, "XXXX", 4);
  damaged = Scratch() + "damaged.rpf";
  rptest::WriteFileBytes(damaged, bytes);
}

// Nothing of the job reaches the PDF folder. (An aborted job's spool file
// stays open until the process ends: one aborted job a test program run.)
void ExpectNoPdf(const std::string& title) {
  std::this_thread::sleep_for(std::chrono::seconds(4));
  EXPECT_EQ("", FindPdf(title)) << title;
}

// Cancel before Print: the first page is drawn, then the job is aborted.
TEST(RpPrinterSpool, CancelledJobPrintsNothing) {
  TRpPrinter printer;
  ASSERT_TRUE(printer.HasPrinter) << kNoSpooler;
  rptest::ProduceReport(printer, 3);
  const std::string title = UniqueTitle("cancel");
  printer.Title = title;
  printer.Cancel();
  {
    PrintJobLock lock;
    printer.Print();
  }
  EXPECT_TRUE(printer.OutputPrinter->Aborted());
  EXPECT_FALSE(printer.OutputPrinter->Printing());
  EXPECT_EQ(1, printer.OutputPrinter->PageNumber());
  ExpectNoPdf(title);
}

// A page that cannot be decoded: the job is aborted, then the error passes on.
TEST(RpPrinterSpool, FailingPageAbortsTheJob) {
  TRpPrinter printer;
  ASSERT_TRUE(printer.HasPrinter) << kNoSpooler;
  std::string good, damaged;
  MakeGoodAndDamaged(good, damaged);
  printer.Load(damaged);
  const std::string title = UniqueTitle("failed");
  printer.Title = title;
  {
    PrintJobLock lock;
    EXPECT_THROW(printer.Print(), platform::EInvalidGraphic);
  }
  EXPECT_TRUE(printer.OutputPrinter->Aborted());
  EXPECT_FALSE(printer.OutputPrinter->Printing());
  EXPECT_FALSE(printer.Printing());
  ExpectNoPdf(title);
}

// On the printer whose spooler refuses every job (tools/test-services.sh),
// the job fails when it is handed over: Print of a loaded report and a
// report produced straight to the printer both raise the spooler's refusal,
// the job is aborted, no after-print event comes and the report printer is
// ready for the next report.
TEST(RpPrinterSpool, RefusedJobFailsAndIsAborted) {
  TRpPrinter printer;
  ASSERT_TRUE(printer.HasPrinter) << kNoSpooler;
  const auto& names = printer.GetPrinters();
  const auto found = std::find(names.begin(), names.end(), "PagenookRefuse");
  ASSERT_NE(found, names.end()) << "the printer PagenookRefuse is missing (tools/test-services.sh adds it)";
  printer.SetPrinterIndex(static_cast<int>(found - names.begin()));
  int afterPrint = 0;
  printer.AfterPrint = [&](TRpPrinter*) { ++afterPrint; };
  std::string good, damaged;
  MakeGoodAndDamaged(good, damaged);
  printer.Load(good);
  PrintJobLock lock;
  try {
    printer.Print();
    ADD_FAILURE() << "a refused job was reported as printed";
  } catch (const platform::EPrinter& e) {
    EXPECT_STREQ("The print job could not be ended", e.what());
  }
  EXPECT_FALSE(printer.Printing());
  EXPECT_FALSE(printer.OutputPrinter->Printing());
  EXPECT_TRUE(printer.OutputPrinter->Aborted());

  printer.Cleanup();
  printer.SetDestination(rpdPrinter);
  printer.BeginDoc();
  for (int i = 1; i <= 2; ++i) {
    printer.NewPage();
    rptest::DrawColouredPage(printer, i);
  }
  EXPECT_THROW(printer.EndDoc(), platform::EPrinter);
  EXPECT_EQ(0, afterPrint);
  EXPECT_EQ(mpFinished, printer.Status);
  EXPECT_EQ(nullptr, printer.GetCanvas());
  EXPECT_FALSE(printer.OutputPrinter->Printing());
  EXPECT_TRUE(printer.OutputPrinter->Aborted());
  printer.Cleanup();
  EXPECT_NO_THROW(printer.BeginDoc());
  printer.AbortDoc();
}

// A range outside the pages, or reversed, starts no job at all.
TEST(RpPrinterSpool, EmptyRangeStartsNoJob) {
  TRpPrinter printer;
  ASSERT_TRUE(printer.HasPrinter) << kNoSpooler;
  std::string good, damaged;
  MakeGoodAndDamaged(good, damaged);
  printer.Load(good);
  for (auto range : {std::make_pair(4, 9), std::make_pair(3, 2), std::make_pair(-5, -1)}) {
    printer.FirstPage = range.first;
    printer.LastPage = range.second;
    printer.Print();
    EXPECT_EQ(0, printer.OutputPrinter->PageNumber()) << "a job was started";
    EXPECT_FALSE(printer.OutputPrinter->Printing());
  }
  // A report sent to the printer keeps no pages: every page comes back
  // empty and none is printed (no blank sheets).
  TRpPrinter direct;
  direct.SetDestination(rpdPrinter);
  direct.FirstPage = 7;  // all pages outside the range: no job either
  direct.BeginDoc();
  for (int i = 1; i <= 3; ++i) {
    direct.NewPage();
    rptest::DrawColouredPage(direct, i);
  }
  direct.EndDoc();
  ASSERT_EQ(mpFinished, direct.Status);
  EXPECT_EQ(3, direct.PageCount);
  EXPECT_EQ(0, direct.OutputPrinter->PageNumber());
  direct.FirstPage = 0;
  direct.Print();
  EXPECT_EQ(0, direct.OutputPrinter->PageNumber()) << "a job was started";
}

} // namespace
