// The platform printer object and the printer settings against the real
// spooler: CUPS with the PDF printer "PDF" as default (tools/test-services.sh).
// A printed job lands as a PDF file in the PDF folder of the user's home.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/printer.h"
#include "pdf_output.h"
#include "print_lock.h"
#include "rpprntr.h"

namespace {

const char kNoSpooler[] =
    "no printer is installed: the CUPS spooler with the PDF printer is not reachable "
    "(tools/test-services.sh starts it)";

int FindPdfPrinter(platform::TPrinter& printer) {
  const auto& names = printer.Printers();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == "PDF")
      return static_cast<int>(i);
  return -1;
}

using pdfoutput::FindPdf;
using pdfoutput::HomeFolder;

TEST(PrinterSpool, SeesTheDefaultPdfPrinter) {
  platform::TPrinter printer;
  ASSERT_FALSE(printer.Printers().empty()) << kNoSpooler;
  ASSERT_GE(FindPdfPrinter(printer), 0) << "the printer \"PDF\" is not installed";

  char name[256];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetDefaultPrinterA(name, &size)) << "no default printer";
  EXPECT_STREQ("PDF", name);
  ASSERT_EQ(FindPdfPrinter(printer), printer.PrinterIndex()) << "the default printer is not selected";

  std::string device, driver, port;
  HGLOBAL devMode = nullptr;
  printer.GetPrinter(device, driver, port, devMode);
  EXPECT_EQ("PDF", device);
  EXPECT_EQ("WINSPOOL", driver);
  EXPECT_FALSE(port.empty());
  ASSERT_NE(nullptr, devMode);
  {
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(devMode));
    ASSERT_NE(nullptr, dm);
    EXPECT_STREQ("PDF", reinterpret_cast<const char*>(dm->dmDeviceName));
    EXPECT_TRUE(dm->dmFields & DM_PAPERSIZE);
    EXPECT_EQ(DMPAPER_A4, dm->dmPaperSize);
    GlobalUnlock(devMode);
  }
  HDC dc = printer.Handle();
  ASSERT_NE(nullptr, dc);
  EXPECT_EQ(300, GetDeviceCaps(dc, LOGPIXELSX));
  EXPECT_EQ(300, GetDeviceCaps(dc, LOGPIXELSY));
  EXPECT_GT(printer.PageWidth(), 2000);
  EXPECT_GT(printer.PageHeight(), printer.PageWidth());

  // Selecting by name again, without a device mode, loads the default one.
  printer.SetPrinter(device, driver, port, nullptr);
  HGLOBAL fresh = nullptr;
  printer.GetPrinter(device, driver, port, fresh);
  EXPECT_NE(nullptr, fresh);
  EXPECT_THROW(printer.SetPrinter("No such printer", driver, port, nullptr), platform::EPrinter);
  EXPECT_THROW(printer.SetPrinterIndex(1000), platform::EPrinter);
  EXPECT_THROW(printer.NewPage(), platform::EPrinter);
  EXPECT_THROW(printer.EndDoc(), platform::EPrinter);
}

TEST(PrinterSpool, SettingsReadThePdfPrinter) {
  platform::TPrinter printer;
  ASSERT_FALSE(printer.Printers().empty()) << kNoSpooler;
  TPrinterSettings settings;
  settings.SetPrinter(&printer);
  EXPECT_EQ(&printer, settings.GetPrinter());
  EXPECT_EQ(300, settings.GetPixelsPerX());
  EXPECT_EQ(300, settings.GetPixelsPerY());
  EXPECT_EQ(TRpPaperSize::A4, settings.GetPaperSize());
  EXPECT_TRUE(settings.GetPaperSizeSupported(TRpPaperSize::A4));
  EXPECT_TRUE(settings.GetPaperSizeSupported(TRpPaperSize::Letter));
  EXPECT_TRUE(settings.GetPaperSizeSupported(TRpPaperSize::Custom));
  EXPECT_EQ(2100, settings.GetPaperWidth());
  EXPECT_EQ(1, settings.GetCopies());
  EXPECT_FALSE(settings.GetDriver().empty());
  EXPECT_LE(settings.GetDriver().size(), 63u);
  EXPECT_EQ(std::string::npos, settings.GetDriver().find('\\'));
  EXPECT_TRUE(settings.Supported(DM_PAPERSIZE));

  // Letter landscape written into the printer's own device mode.
  settings.SetPaperSize(TRpPaperSize::Letter);
  settings.SetOrientation(platform::poLandscape);
  settings.ApplySettings();
  EXPECT_EQ("WINSPOOL", settings.GetDriver());
  std::string device, driver, port;
  HGLOBAL devMode = nullptr;
  printer.GetPrinter(device, driver, port, devMode);
  auto* dm = static_cast<DEVMODEA*>(GlobalLock(devMode));
  ASSERT_NE(nullptr, dm);
  EXPECT_EQ(DMPAPER_LETTER, dm->dmPaperSize);
  EXPECT_EQ(DMORIENT_LANDSCAPE, dm->dmOrientation);
  GlobalUnlock(devMode);
  // The printer's context follows the new device mode.
  HDC dc = printer.Handle();
  EXPECT_GT(GetDeviceCaps(dc, PHYSICALWIDTH), GetDeviceCaps(dc, PHYSICALHEIGHT));
}

// Prints one page (a red square and a line of text) through GDI and waits for
// the PDF to arrive. The title is PRINT_TITLE when set (the shell check gives
// it, to find the file), else one made from the process id. With
// PRINT_LETTER_LANDSCAPE=1 the settings first write Letter landscape into the
// printer's device mode.
TEST(PrinterSpool, PrintsOnePageIntoAPdf) {
  platform::TPrinter printer;
  ASSERT_FALSE(printer.Printers().empty()) << kNoSpooler;
  ASSERT_GE(printer.PrinterIndex(), 0);
  const char* letter = std::getenv("PRINT_LETTER_LANDSCAPE");
  if (letter && std::string(letter) == "1") {
    TPrinterSettings settings;
    settings.SetPrinter(&printer);
    settings.SetPaperSize(TRpPaperSize::Letter);
    settings.SetOrientation(platform::poLandscape);
    settings.ApplySettings();
  }
  const std::string home = HomeFolder();
  ASSERT_FALSE(home.empty()) << "WINEHOMEDIR is not set";
  const std::string folder = home + "\\PDF";

  const char* given = std::getenv("PRINT_TITLE");
  const std::string title =
      given && *given ? given : "pagenook_spool_" + std::to_string(GetCurrentProcessId()) + "_" +
                                    std::to_string(GetTickCount());
  printer.SetTitle(title);
  {
    PrintJobLock lock;
    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    EXPECT_TRUE(printer.PageOpen());
    EXPECT_THROW(printer.BeginDoc(), platform::EPrinter);
    printer.StartPage();  // a page is open already: no second StartPage
    EXPECT_EQ(1, printer.PageNumber());
    const int w = printer.PageWidth(), h = printer.PageHeight();
    RECT square{w / 4, h / 4, w * 3 / 4, h * 3 / 4};
    printer.Canvas().FillRect(square, RGB(255, 0, 0));
    printer.Canvas().WriteText(w / 4, h / 8, "Page 1");
    printer.EndDoc();
    EXPECT_FALSE(printer.Printing());
  }

  std::string file;
  for (int i = 0; i < 600 && file.empty(); ++i) {
    file = FindPdf(title);
    if (file.empty())
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(file.empty()) << "no PDF named " << title << "* arrived in " << folder
                             << " within 60 s";
  // The file may still be written: wait until it ends like a PDF.
  std::string bytes;
  for (int i = 0; i < 100; ++i) {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.find("%%EOF") != std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(0u, bytes.rfind("%PDF-", 0)) << file;
  EXPECT_NE(std::string::npos, bytes.find("%%EOF")) << file;
  if (!given)
    DeleteFileA(file.c_str());
}

TEST(PrinterSpool, AbortedJobPrintsNothing) {
  platform::TPrinter printer;
  ASSERT_FALSE(printer.Printers().empty()) << kNoSpooler;
  const std::string title = "pagenook_abort_" + std::to_string(GetCurrentProcessId());
  printer.SetTitle(title);
  {
    PrintJobLock lock;
    printer.BeginDoc();
    printer.NewPage();
    EXPECT_EQ(2, printer.PageNumber());
    printer.Abort();
  }
  EXPECT_TRUE(printer.Aborted());
  EXPECT_FALSE(printer.Printing());
  EXPECT_THROW(printer.Abort(), platform::EPrinter);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ("", FindPdf(title));
}

} // namespace
