// The report printer on a system without printers (the spooler cannot be
// reached; rpprinter_noprinter.sh runs it so): printing does nothing and
// raises nothing, the settings keep their defaults, and printer output fails
// with an error of the family instead of dividing by a resolution of 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "rpprntr.h"
#include "rptestprinter.h"
#include "rptestutil.h"

namespace {

// Only in the private prefix of rpprinter_noprinter.sh: in the shared one
// the spooler is visible.
#define REQUIRE_NO_PRINTER()                                                   \
  if (!std::getenv("RP_NO_PRINTER_PREFIX"))                                    \
    GTEST_SKIP() << "run by rpprinter_noprinter.sh in a private prefix";      \
  ASSERT_TRUE(platform::Printer().Printers().empty()) << kPrinterSeen

const char kPrinterSeen[] =
    "a printer is visible: this program must run in a prefix that cannot reach the spooler";

TEST(RpPrinterNoPrinter, PrintDoesNothing) {
  REQUIRE_NO_PRINTER();
  TRpPrinter printer;
  EXPECT_FALSE(printer.HasPrinter);
  EXPECT_TRUE(printer.GetPrinters().empty());
  EXPECT_EQ(-1, printer.GetPrinterIndex());
  EXPECT_EQ(0, printer.LeftWaste);
  EXPECT_EQ(0, printer.TopWaste);
  printer.SetPrinterIndex(0);  // nothing without a printer
  EXPECT_EQ(-1, printer.GetPrinterIndex());

  // A produced report and a loaded one: Print neither prints nor raises.
  rptest::ProduceReport(printer, 3);
  EXPECT_NO_THROW(printer.Print());
  EXPECT_FALSE(printer.OutputPrinter->Printing());
  EXPECT_EQ(0, printer.OutputPrinter->PageNumber());
  const std::string file = rptest::ScratchFolder("noprinter") + "report.rpf";
  printer.Save(file);
  TRpPrinter loaded;
  loaded.Load(file);
  EXPECT_EQ(3, loaded.PageCount);
  loaded.FirstPage = 2;
  EXPECT_NO_THROW(loaded.Print());
  EXPECT_EQ(0, loaded.OutputPrinter->PageNumber());
}

TEST(RpPrinterNoPrinter, SettingsKeepTheirDefaults) {
  REQUIRE_NO_PRINTER();
  TRpPrinter printer;
  printer.SetPaperSize(TRpPaperSize::Letter);
  printer.SetOrientation(platform::poLandscape);
  printer.SetCopies(4);
  EXPECT_EQ(TRpPaperSize::A4, printer.GetPaperSize());
  EXPECT_EQ(platform::poPortrait, printer.GetOrientation());
  EXPECT_EQ(0, printer.GetCopies());
  EXPECT_EQ(2100, printer.PaperWidthValue());
  EXPECT_EQ(2970, printer.PaperLengthValue());
  printer.SetPaperSize(TRpPaperSize::Default);  // always taken
  EXPECT_EQ(TRpPaperSize::Default, printer.GetPaperSize());
  EXPECT_EQ(0, printer.PaperWidthValue());
}

TEST(RpPrinterNoPrinter, PrinterOutputFailsCleanly) {
  REQUIRE_NO_PRINTER();
  TRpPrinter printer;
  printer.SetDestination(rpdPrinter);
  printer.BeginDoc();
  // No device context: the scale is 0, and so is every size.
  EXPECT_EQ(0, printer.XSize(2100));
  EXPECT_EQ(0, printer.YPos(2970));
  EXPECT_THROW(printer.NewPage(), platform::Exception);
  EXPECT_EQ(mpBusy, printer.Status);
  printer.AbortDoc();
  EXPECT_EQ(mpFinished, printer.Status);
  // A page outside the range is drawn into a metafile and needs no printer.
  printer.Cleanup();
  printer.FirstPage = 2;
  printer.BeginDoc();
  printer.NewPage();
  ASSERT_NE(nullptr, printer.GetCanvas());
  rptest::DrawColouredPage(printer, 1);
  EXPECT_THROW(printer.NewPage(), platform::Exception);
  printer.AbortDoc();
}

} // namespace
