// The report printer without printing: the paper match, geometry, producing
// pages into a report file, loading, handing out and saving pages, status
// gating, the messages to client windows and the preview hooks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rpprntr.h"
#include "rptestprinter.h"
#include "rptestutil.h"

namespace {

using rptest::RecordingClient;
using P = TRpPaperSize;
const auto Portrait = platform::poPortrait;
const auto Landscape = platform::poLandscape;

// A device mode that supports every field, every paper code and 96 dpi, so
// that the settings accept whatever a test sets.
struct FakeDevice {
  FakeDevice() {
    handle = GlobalAlloc(GHND, sizeof(DEVMODEA));
    auto* dm = static_cast<DEVMODEA*>(GlobalLock(handle));
    dm->dmSize = sizeof(DEVMODEA);
    dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
                   DM_DEFAULTSOURCE | DM_DUPLEX;
    dm->dmPaperSize = DMPAPER_A4;
    dm->dmCopies = 1;
    GlobalUnlock(handle);
    info.PixelsPerX = info.PixelsPerY = 96;
    info.PhysicalOffsetX = 48;  // 12.7 mm
    info.PhysicalOffsetY = 24;  // 6.35 mm
    info.PhysicalWidth = 794;
    info.PhysicalHeight = 1123;
    for (WORD code = 1; code <= 26; ++code)
      info.Papers.push_back(code);
  }
  ~FakeDevice() { GlobalFree(handle); }
  // Gives the report printer settings of this device, bound to no printer.
  void Install(TRpPrinter& printer) {
    printer.Settings.reset(new TPrinterSettings());
    printer.Settings->ReadDevice(handle, info);
  }
  HGLOBAL handle;
  TRpDeviceInfo info;
};

std::string Scratch() {
  static const std::string folder = rptest::ScratchFolder("rpprinter");
  return folder;
}

// A report file of n coloured pages produced by a report printer.
std::string MakeReportFile(const std::string& name, int pages, bool compression = false) {
  TRpPrinter producer;
  producer.SetCompression(compression);
  rptest::ProduceReport(producer, pages);
  const std::string file = Scratch() + name;
  producer.Save(file);
  return file;
}

// ---------------------------------------------------------------------------
// Paper match

struct MatchCase {
  const char* what;
  int w4, h4;
  int matches;
  P size;
  platform::TPrinterOrientation orientation;
};

TEST(RpPrinterPaper, MatchTable) {
  const MatchCase cases[] = {
      {"A4 ends as the later A4Small", 52, 74, 2, P::A4Small, Portrait},
      {"A4 turned", 74, 52, 2, P::A4Small, Landscape},
      {"Letter ends as Note", 53, 69, 3, P::Note, Portrait},
      {"Letter turned", 69, 53, 3, P::Note, Landscape},
      {"Tabloid, Ledger turned, then 11x17", 69, 107, 3, P::rp11X17, Portrait},
      {"Ledger's own size", 107, 69, 3, P::rp11X17, Landscape},
      {"square sheets end as ESheet landscape", 25, 25, 6, P::ESheet, Landscape},
      {"Env9", 24, 56, 1, P::Env9, Portrait},
      {"A3 turned", 105, 74, 1, P::A3, Landscape},
      {"Legal", 53, 88, 1, P::Legal, Portrait},
      {"no such paper", 10, 10, 0, P::Default, Portrait},
      {"zero", 0, 0, 0, P::Default, Portrait},
  };
  for (const MatchCase& c : cases) {
    P size = P::Default;
    auto orientation = Portrait;
    int n = RpMatchPaper(c.w4, c.h4, [&](P s, platform::TPrinterOrientation o) {
      size = s;
      orientation = o;
    });
    EXPECT_EQ(c.matches, n) << c.what;
    EXPECT_EQ(c.size, size) << c.what;
    EXPECT_EQ(c.orientation, orientation) << c.what;
  }
}

// Every paper of the table, both ways round, matches itself or a later paper
// of the same size in 4 mm units; Default and Custom never come out.
TEST(RpPrinterPaper, EverySizeBothWays) {
  for (int i = 1; i <= 26; ++i) {
    const TRpPaperSizeMetric& m = cRpPaperSizeMetrics[i - 1];
    const int w4 = static_cast<int>(m.Width / 4), h4 = static_cast<int>(m.Length / 4);
    for (int turned = 0; turned < 2; ++turned) {
      int last = -1;
      auto orientation = Portrait;
      RpMatchPaper(turned ? h4 : w4, turned ? w4 : h4, [&](P s, platform::TPrinterOrientation o) {
        last = static_cast<int>(s);
        orientation = o;
      });
      ASSERT_GE(last, i) << "paper " << i << " turned " << turned;
      ASSERT_LE(last, 26);
      const TRpPaperSizeMetric& got = cRpPaperSizeMetrics[last - 1];
      int gw = static_cast<int>(got.Width / 4), gh = static_cast<int>(got.Length / 4);
      if (orientation == Landscape)
        std::swap(gw, gh);
      EXPECT_EQ(turned ? h4 : w4, gw) << "paper " << i;
      EXPECT_EQ(turned ? w4 : h4, gh) << "paper " << i;
    }
  }
}

TEST(RpPrinterPaper, PixelsToWhole4mmUnits) {
  const long double screen = 96.0L / 254.0L;
  EXPECT_EQ(52, RpPixelsTo4mm(794, screen));    // 210 mm
  EXPECT_EQ(74, RpPixelsTo4mm(1123, screen));   // 297 mm
  EXPECT_EQ(0, RpPixelsTo4mm(14, screen));      // under 4 mm
  EXPECT_EQ(0, RpPixelsTo4mm(794, 0.0L));       // no resolution: no NaN
  EXPECT_EQ(0, RpPixelsTo4mm(794, -1.0L));
}

// ---------------------------------------------------------------------------
// Geometry

TEST(RpPrinterGeometry, ConversionsRoundHalfToEven) {
  TRpPrinter printer;
  printer.XScale = printer.YScale = 96.0L / 254.0L;
  printer.LeftWaste = printer.TopWaste = 0;
  EXPECT_EQ(794, printer.XSize(2100));
  EXPECT_EQ(1123, printer.YSize(2970));

  printer.XScale = printer.YScale = 1.0L;
  struct {
    long double value;
    int size;
  } halves[] = {{2.5L, 2}, {3.5L, 4}, {-2.5L, -2}, {0.5L, 0}, {1.5L, 2}, {2.4999L, 2}, {2.5001L, 3}};
  for (const auto& h : halves) {
    EXPECT_EQ(h.size, printer.XSize(h.value)) << static_cast<double>(h.value);
    EXPECT_EQ(h.size, printer.YSize(h.value)) << static_cast<double>(h.value);
  }
  printer.LeftWaste = 10;
  printer.TopWaste = 20;
  printer.XScale = 0.5L;
  printer.YScale = 0.25L;
  EXPECT_EQ(45, printer.XPos(100));   // (100 - 10) * 0.5
  EXPECT_EQ(20, printer.YPos(100));   // (100 - 20) * 0.25 = 20
  EXPECT_EQ(-5, printer.XPos(0));
  EXPECT_EQ(2, printer.YPos(30));     // 2.5 to the even 2
  printer.XScale = printer.YScale = 0;  // no resolution: sizes 0
  EXPECT_EQ(0, printer.XSize(2100));
  EXPECT_EQ(0, printer.YPos(2100));
}

TEST(RpPrinterGeometry, PaperValuesTable) {
  FakeDevice device;
  struct {
    P size;
    platform::TPrinterOrientation orientation;
    int width, length;
  } cases[] = {
      {P::A4, Portrait, 2100, 2970},     {P::A4, Landscape, 2970, 2100},
      {P::Letter, Portrait, 2159, 2794}, {P::Letter, Landscape, 2794, 2159},
      {P::Env9, Portrait, 984, 2254},    {P::Note, Portrait, 2159, 2790},
      {P::Ledger, Portrait, 4318, 2794}, {P::ESheet, Landscape, 1000, 1000},
  };
  for (const auto& c : cases) {
    TRpPrinter printer;
    device.Install(printer);
    printer.SetPaperSize(c.size);
    printer.SetOrientation(c.orientation);
    ASSERT_EQ(c.size, printer.GetPaperSize());
    ASSERT_EQ(c.orientation, printer.GetOrientation());
    EXPECT_EQ(c.width, printer.PaperWidthValue()) << static_cast<int>(c.size);
    EXPECT_EQ(c.length, printer.PaperLengthValue()) << static_cast<int>(c.size);
  }
  // Custom and Default take the settings' own width and length.
  TRpPrinter printer;
  device.Install(printer);
  printer.SetPaperSize(P::Custom);
  printer.SetPaperWidth(1000);
  printer.SetPaperLength(1500);
  EXPECT_EQ(1000, printer.PaperWidthValue());
  EXPECT_EQ(1500, printer.PaperLengthValue());
  printer.SetOrientation(Landscape);
  EXPECT_EQ(1500, printer.PaperWidthValue());
  EXPECT_EQ(1000, printer.PaperLengthValue());
  printer.SetPaperSize(P::Default);
  EXPECT_EQ(1500, printer.PaperWidthValue());
  EXPECT_EQ(1000, printer.PaperLengthValue());
  // Default as the device reads it: the physical page (794 x 1123 px at 96 dpi).
  TRpPrinter fresh;
  device.Install(fresh);
  fresh.SetPaperSize(P::Default);
  EXPECT_EQ(2101, fresh.PaperWidthValue());
  EXPECT_EQ(2971, fresh.PaperLengthValue());
}

TEST(RpPrinterGeometry, WasteOnlyForThePrinter) {
  FakeDevice device;
  TRpPrinter printer;
  device.Install(printer);
  EXPECT_EQ(127, printer.Settings->GetLeftOffset());
  EXPECT_EQ(64, printer.Settings->GetTopOffset());  // 63.5 to the even 64
  printer.SetDestination(rpdMetafile);
  EXPECT_EQ(0, printer.GetLeftWaste());
  EXPECT_EQ(0, printer.GetTopWaste());
  printer.SetDestination(rpdPrinter);
  EXPECT_EQ(127, printer.GetLeftWaste());
  EXPECT_EQ(64, printer.GetTopWaste());
  // BeginDoc takes them over for XPos and YPos; metafile pages have none.
  printer.SetDestination(rpdMetafile);
  printer.BeginDoc();
  EXPECT_EQ(0, printer.LeftWaste);
  EXPECT_EQ(0, printer.TopWaste);
  printer.EndDoc();
}

TEST(RpPrinterGeometry, PropertiesPassThrough) {
  FakeDevice device;
  TRpPrinter printer;
  device.Install(printer);
  printer.SetCopies(3);
  printer.SetBin(TRpBin::Lower);
  printer.SetDuplex(true);
  EXPECT_EQ(3, printer.GetCopies());
  EXPECT_EQ(TRpBin::Lower, printer.GetBin());
  EXPECT_TRUE(printer.GetDuplex());
  EXPECT_FALSE(printer.GetCompression());
  printer.SetCompression(true);
  EXPECT_TRUE(printer.Pages->Compression());
  EXPECT_EQ(printer.OutputPrinter->Printers().size(), printer.GetPrinters().size());
}

// ---------------------------------------------------------------------------
// Producing pages

TEST(RpPrinterProduce, ThreePagesWithMessagesInOrder) {
  RecordingClient client;
  TRpPrinter printer;
  printer.PreviewClient = &client;
  EXPECT_EQ(mpReady, printer.Status);
  rptest::ProduceReport(printer, 3);
  RecordingClient::Pump();
  EXPECT_EQ(mpFinished, printer.Status);
  EXPECT_EQ(3, printer.PageCount);
  EXPECT_EQ(3, printer.Pages->PageCount());
  EXPECT_EQ(3, printer.AvailablePages);
  EXPECT_EQ(30, printer.Progress);
  using M = RecordingClient::Message;
  const std::vector<M> expected = {
      {WM_USER, 10, 0},     {WM_USER + 1, 1, 0}, {WM_USER, 20, 0},
      {WM_USER + 1, 2, 0},  {WM_USER, 30, 0},    {WM_USER + 1, 3, 0},
  };
  EXPECT_EQ(expected, client.messages);

  // The file that the page list writes: header count 3, read back by the reader.
  const std::string file = Scratch() + "three.rpf";
  printer.Save(file);
  rptest::Bytes bytes = rptest::ReadFileBytes(file);
  ASSERT_GE(bytes.size(), 128u);
  EXPECT_EQ(3, rptest::IntAt(bytes, 8));
  EXPECT_EQ(0, bytes[25]);
  TRpPageList reader;
  reader.LoadFromFile(file);
  EXPECT_EQ(3, reader.PageCount());
  for (int i = 1; i <= 3; ++i) {
    std::unique_ptr<platform::TMetafile> page(reader.GetPage(i));
    ASSERT_TRUE(page && !page->Empty()) << i;
    // Sized as the paper at screen resolution.
    EXPECT_EQ(printer.XSize(printer.PaperWidthValue()), page->Width()) << i;
    EXPECT_EQ(printer.YSize(printer.PaperLengthValue()), page->Height()) << i;
  }
  printer.PreviewClient = nullptr;
}

TEST(RpPrinterProduce, EmptyReportAndCompression) {
  RecordingClient client;
  {
    TRpPrinter printer;
    printer.PreviewClient = &client;
    printer.BeginDoc();
    printer.EndDoc();
    RecordingClient::Pump();
    ASSERT_EQ(1u, client.messages.size());
    EXPECT_EQ(WM_USER + 1u, client.messages[0].message);
    EXPECT_EQ(1u, client.messages[0].wParam);
    const std::string file = Scratch() + "empty.rpf";
    printer.Save(file);
    rptest::Bytes bytes = rptest::ReadFileBytes(file);
    ASSERT_EQ(128u, bytes.size());
    EXPECT_EQ(0, rptest::IntAt(bytes, 8));
    printer.PreviewClient = nullptr;
  }
  const std::string packed = MakeReportFile("packed.rpf", 2, true);
  rptest::Bytes bytes = rptest::ReadFileBytes(packed);
  EXPECT_EQ(1, bytes[25]);
  EXPECT_EQ(2, rptest::IntAt(bytes, 8));
  TRpPageList reader;
  reader.LoadFromFile(packed);
  ASSERT_TRUE(reader.Compression());
  for (int i = 1; i <= 2; ++i) {
    std::unique_ptr<platform::TMetafile> page(reader.GetPage(i));
    EXPECT_TRUE(page && !page->Empty()) << i;
  }
}

TEST(RpPrinterProduce, CallsOutOfOrder) {
  TRpPrinter printer;
  // In mpReady: NewPage refused, EndDoc and AbortDoc do nothing.
  try {
    printer.NewPage();
    FAIL() << "NewPage before BeginDoc";
  } catch (const platform::ERpError& e) {
    EXPECT_STREQ("Illegal call to NewPage", e.what());
  }
  printer.EndDoc();
  printer.AbortDoc();
  EXPECT_EQ(mpReady, printer.Status);

  printer.BeginDoc();
  printer.NewPage();
  try {
    printer.BeginDoc();
    FAIL() << "second BeginDoc";
  } catch (const platform::ERpError& e) {
    EXPECT_STREQ("RpPrinter not ready", e.what());
  }
  EXPECT_EQ(mpBusy, printer.Status);
  EXPECT_EQ(1, printer.PageCount);
  printer.NewPage();
  printer.EndDoc();
  EXPECT_EQ(mpFinished, printer.Status);
  EXPECT_THROW(printer.NewPage(), platform::ERpError);
  EXPECT_THROW(printer.BeginDoc(), platform::ERpError);
  printer.EndDoc();  // nothing
  EXPECT_EQ(2, printer.Pages->PageCount());

  // Cleanup is the way to a second report.
  printer.Cleanup();
  EXPECT_EQ(mpReady, printer.Status);
  EXPECT_EQ(nullptr, printer.GetPage(1));
  rptest::ProduceReport(printer, 1);
  EXPECT_EQ(1, printer.Pages->PageCount());

  // Cleanup in the middle of a report cancels it and drops the page in hand.
  printer.Cleanup();
  printer.BeginDoc();
  printer.NewPage();
  rptest::DrawColouredPage(printer, 1);
  printer.NewPage();
  printer.Cleanup();
  EXPECT_EQ(mpReady, printer.Status);
  EXPECT_TRUE(printer.CancelRequested);
  EXPECT_EQ(nullptr, printer.GetCanvas());
  EXPECT_EQ(nullptr, printer.PageMetafile);
  EXPECT_EQ(nullptr, printer.PageStream);
  rptest::ProduceReport(printer, 2);
  EXPECT_EQ(2, printer.Pages->PageCount());
}

TEST(RpPrinterProduce, AbortDocKeepsPagesAndRewritesTheHeader) {
  TRpPrinter printer;
  printer.BeginDoc();
  for (int i = 1; i <= 3; ++i) {
    printer.NewPage();
    rptest::DrawColouredPage(printer, i);
  }
  printer.AbortDoc();
  EXPECT_EQ(mpFinished, printer.Status);
  EXPECT_EQ(3, printer.Pages->PageCount());
  const std::string file = Scratch() + "aborted.rpf";
  printer.Save(file);
  EXPECT_EQ(3, rptest::IntAt(rptest::ReadFileBytes(file), 8));
  TRpPageList reader;
  reader.LoadFromFile(file);
  EXPECT_EQ(3, reader.PageCount());
  std::unique_ptr<platform::TMetafile> last(reader.GetPage(3));
  EXPECT_TRUE(last && !last->Empty());
}

TEST(RpPrinterProduce, CancelAndClosingPreview) {
  TRpPrinter printer;
  int afterPreview = 0;
  printer.AfterPreview = [&](TRpPrinter* sender) {
    EXPECT_EQ(&printer, sender);
    ++afterPreview;
  };
  printer.SetShowingPreview(true);
  printer.BeginDoc();
  EXPECT_FALSE(printer.CancelRequested);
  printer.NewPage();
  printer.SetShowingPreview(false);  // the preview closes while pages are made
  EXPECT_TRUE(printer.CancelRequested);
  EXPECT_EQ(1, afterPreview);
  EXPECT_FALSE(printer.ShowingPreview);
  printer.SetShowingPreview(false);  // already closed: no second event
  EXPECT_EQ(1, afterPreview);
  printer.AbortDoc();
  printer.Cleanup();
  printer.BeginDoc();  // clears the request
  EXPECT_FALSE(printer.CancelRequested);
  printer.EndDoc();

  // A failing event still stores the new value.
  printer.AfterPreview = [](TRpPrinter*) { throw platform::ERpError("event failed"); };
  printer.SetShowingPreview(true);
  EXPECT_THROW(printer.SetShowingPreview(false), platform::ERpError);
  EXPECT_FALSE(printer.ShowingPreview);
}

// ---------------------------------------------------------------------------
// Loading, pages, saving

TEST(RpPrinterLoad, LoadGetPageSaveRoundTrip) {
  const std::string file = MakeReportFile("round.rpf", 3);
  TRpPrinter printer;
  EXPECT_FALSE(printer.FileLoaded);
  int setups = 0;
  printer.OnPrintSetup = [&] { ++setups; };
  printer.OnExportToFilter = [&](TRpExportFilter*) { ++setups; };
  printer.Load(file);
  EXPECT_TRUE(printer.FileLoaded);
  EXPECT_EQ(mpFinished, printer.Status);
  EXPECT_EQ(3, printer.PageCount);
  EXPECT_EQ(0, printer.PageNumber);
  // Load drops both events.
  printer.PrintSetup();
  printer.ExportToFilter(nullptr);
  EXPECT_EQ(0, setups);

  const int order[] = {3, 1, 2, 2};
  for (int n : order) {
    std::unique_ptr<platform::TMetafile> page(printer.GetPage(n));
    ASSERT_TRUE(page && !page->Empty()) << n;
  }
  for (int n : {0, -1, 4, 1000})
    EXPECT_EQ(nullptr, printer.GetPage(n)) << n;
  printer.SetPageNumber(2);  // PageNumber 0: nothing happens
  EXPECT_EQ(nullptr, printer.CurrentPage);

  const std::string copy = Scratch() + "round_copy.rpf";
  printer.Save(copy);
  EXPECT_EQ(rptest::ReadFileBytes(file), rptest::ReadFileBytes(copy));
  // The loaded file itself is held open for reading: it cannot be written.
  EXPECT_THROW(printer.Save(file), platform::EStreamError);
  EXPECT_EQ(rptest::ReadFileBytes(copy), rptest::ReadFileBytes(file));

  printer.Cleanup();
  EXPECT_EQ(mpReady, printer.Status);
  EXPECT_EQ(nullptr, printer.GetPage(1));
  EXPECT_TRUE(printer.FileLoaded);  // Cleanup leaves it
  EXPECT_THROW(printer.Save(copy), platform::ERpError);
  // The file is free again.
  EXPECT_TRUE(DeleteFileA(copy.c_str()));
}

struct FailingFile {
  std::string file;
  const char* what;
};

// Files that do not load: missing, too short, page 1 no metafile, and a
// header whose page count is negative.
std::vector<FailingFile> FailingFiles() {
  const std::string shortFile = Scratch() + "short.rpf";
  rptest::WriteFileBytes(shortFile, rptest::Bytes(100, 0));
  // A header saying 1 page followed by a record that holds no metafile.
  rptest::RecordSpec junk;
  junk.number = 1;
  junk.payload = rptest::Bytes(200, 0x41);
  const std::string notEmf = Scratch() + "notemf.rpf";
  rptest::WriteFileBytes(notEmf, rptest::BuildReport(128, 1, false, {junk}));
  // A good page behind a header that counts -5 pages.
  rptest::RecordSpec page;
  page.number = 1;
  page.payload = rptest::PageBits(1);
  const std::string negative = Scratch() + "negative.rpf";
  rptest::WriteFileBytes(negative, rptest::BuildReport(128, -5, false, {page}));
  return {{Scratch() + "missing.rpf", "missing"},
          {shortFile, "too short"},
          {notEmf, "page 1 is no metafile"},
          {negative, "negative page count"}};
}

TEST(RpPrinterLoad, FailuresLeaveNoReport) {
  const std::string good = MakeReportFile("good.rpf", 2);
  const std::vector<FailingFile> cases = FailingFiles();
  for (const auto& c : cases) {
    TRpPrinter printer;
    printer.Load(good);
    ASSERT_EQ(mpFinished, printer.Status);
    EXPECT_THROW(printer.Load(c.file), platform::Exception) << c.what;
    EXPECT_EQ(mpReady, printer.Status) << c.what;
    EXPECT_FALSE(printer.FileLoaded) << c.what;
    EXPECT_EQ(nullptr, printer.GetPage(1)) << c.what;
    EXPECT_THROW(printer.Save(Scratch() + "never.rpf"), platform::ERpError) << c.what;
    // The failed file is not held open.
    if (c.file != cases[0].file) {
      HANDLE h = CreateFileA(c.file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      EXPECT_NE(INVALID_HANDLE_VALUE, h) << c.what;
      CloseHandle(h);
    }
    printer.Load(good);  // and a good file loads again
    EXPECT_EQ(2, printer.PageCount) << c.what;
  }
  EXPECT_FALSE(rptest::FileExists(Scratch() + "never.rpf"));
}

// ReplaceReport drops the report in hand only for a file that loads: after a
// failure the report in hand is there as it was, and the failed file is not
// held open.
TEST(RpPrinterLoad, FailedReplacementKeepsTheReport) {
  const std::string good = MakeReportFile("kept.rpf", 2);
  const std::string other = MakeReportFile("other.rpf", 3);
  const std::vector<FailingFile> cases = FailingFiles();
  for (const auto& c : cases) {
    TRpPrinter printer;
    printer.Load(good);
    EXPECT_THROW(printer.ReplaceReport(c.file), platform::Exception) << c.what;
    EXPECT_EQ(mpFinished, printer.Status) << c.what;
    EXPECT_TRUE(printer.FileLoaded) << c.what;
    EXPECT_EQ(2, printer.PageCount) << c.what;
    std::unique_ptr<platform::TMetafile> page(printer.GetPage(2));
    EXPECT_TRUE(page && !page->Empty()) << c.what;
    const std::string copy = Scratch() + "kept_copy.rpf";
    printer.Save(copy);
    EXPECT_EQ(rptest::ReadFileBytes(good), rptest::ReadFileBytes(copy)) << c.what;
    if (c.file != cases[0].file) {
      HANDLE h = CreateFileA(c.file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      EXPECT_NE(INVALID_HANDLE_VALUE, h) << c.what;
      CloseHandle(h);
    }
    // A file that loads takes the report's place; the old file is let go.
    printer.ReplaceReport(other);
    EXPECT_EQ(3, printer.PageCount) << c.what;
    EXPECT_TRUE(printer.FileLoaded) << c.what;
    HANDLE h = CreateFileA(good.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, h) << c.what;
    CloseHandle(h);
  }
}

TEST(RpPrinterLoad, StatusGating) {
  TRpPrinter printer;
  // mpReady: nothing to hand out, save or print.
  EXPECT_EQ(nullptr, printer.GetPage(1));
  EXPECT_THROW(printer.Save(Scratch() + "ready.rpf"), platform::ERpError);
  printer.Print();  // nothing happens
  // mpBusy: pages finished so far can be had; no save.
  printer.BeginDoc();
  printer.NewPage();
  rptest::DrawColouredPage(printer, 1);
  printer.NewPage();
  EXPECT_EQ(2, printer.PageCount);
  std::unique_ptr<platform::TMetafile> first(printer.GetPage(1));
  EXPECT_TRUE(first && !first->Empty());
  EXPECT_THROW(printer.Save(Scratch() + "busy.rpf"), platform::ERpError);
  // SetPageNumber works once a page number lies in range.
  printer.SetPageNumber(1);
  ASSERT_NE(nullptr, printer.CurrentPage);
  EXPECT_EQ(1, printer.PageNumber);
  printer.EndDoc();
  EXPECT_EQ(mpFinished, printer.Status);
  printer.Save(Scratch() + "finished.rpf");
  EXPECT_TRUE(rptest::FileExists(Scratch() + "finished.rpf"));
  EXPECT_FALSE(rptest::FileExists(Scratch() + "busy.rpf"));
}

// A loaded page of Letter landscape size: the paper follows it through the
// settings; a page of no known size leaves paper and orientation alone.
TEST(RpPrinterLoad, PaperFollowsTheFirstPage) {
  FakeDevice device;
  std::string letter;
  {
    TRpPrinter producer;
    device.Install(producer);
    producer.SetPaperSize(P::Letter);
    producer.SetOrientation(Landscape);
    rptest::ProduceReport(producer, 1);
    letter = Scratch() + "letter.rpf";
    producer.Save(letter);
  }
  std::string odd;
  {
    TRpPrinter producer;
    device.Install(producer);
    producer.SetPaperSize(P::Custom);
    producer.SetPaperWidth(500);
    producer.SetPaperLength(700);
    rptest::ProduceReport(producer, 1);
    odd = Scratch() + "odd.rpf";
    producer.Save(odd);
  }
  TRpPrinter printer;
  device.Install(printer);
  printer.Load(letter);
  EXPECT_EQ(P::Note, printer.GetPaperSize());  // the last entry of Letter's size
  EXPECT_EQ(Landscape, printer.GetOrientation());
  printer.SetPaperSize(P::A5);
  printer.SetOrientation(Portrait);
  printer.Load(odd);
  EXPECT_EQ(P::A5, printer.GetPaperSize());
  EXPECT_EQ(Portrait, printer.GetOrientation());
}

// ---------------------------------------------------------------------------
// Clients, hooks and the unit

class CountingPreview : public TRpPreviewInterface {
public:
  static int shows, modals, made, freed;
  static TRpPrinter* seen;
  CountingPreview() { ++made; }
  ~CountingPreview() override { ++freed; }
  TRpPrinterClient* Show(TRpPrinter* printer) override {
    ++shows;
    seen = printer;
    return reinterpret_cast<TRpPrinterClient*>(this);
  }
  TRpPrinterClient* ShowModal(TRpPrinter* printer) override {
    ++modals;
    seen = printer;
    return nullptr;
  }
};
int CountingPreview::shows, CountingPreview::modals, CountingPreview::made, CountingPreview::freed;
TRpPrinter* CountingPreview::seen;

TEST(RpPrinterClients, PreviewHooks) {
  TRpPrinter printer;
  RegisterPreviewClass(nullptr);
  printer.Preview();  // no preview class: nothing
  printer.PreviewModal();
  RegisterPreviewClass(&RpPreviewInterfaceCreate<CountingPreview>);
  EXPECT_EQ(&RpPreviewInterfaceCreate<CountingPreview>, RegisteredPreviewClass());
  printer.Preview();
  EXPECT_EQ(1, CountingPreview::shows);
  EXPECT_EQ(&printer, CountingPreview::seen);
  EXPECT_NE(nullptr, printer.PreviewWindow);
  printer.PreviewModal();
  EXPECT_EQ(1, CountingPreview::modals);
  EXPECT_EQ(2, CountingPreview::made);
  EXPECT_EQ(2, CountingPreview::freed);
  // OnPreview replaces the preview interface.
  int events = 0;
  printer.OnPreview = [&](TRpPrinter* sender) {
    EXPECT_EQ(&printer, sender);
    ++events;
  };
  printer.Preview();
  printer.PreviewModal();
  EXPECT_EQ(2, events);
  EXPECT_EQ(2, CountingPreview::made);
  RegisterPreviewClass(nullptr);

  int setups = 0;
  TRpExportFilter* handed = nullptr;
  printer.OnPrintSetup = [&] { ++setups; };
  printer.OnExportToFilter = [&](TRpExportFilter* f) { handed = f; };
  printer.PrintSetup();
  TRpExportFilter filter("x.txt");
  printer.ExportToFilter(&filter);
  EXPECT_EQ(1, setups);
  EXPECT_EQ(&filter, handed);
}

TEST(RpPrinterClients, MasterReportMessages) {
  RecordingClient master;
  TRpPrinter printer;
  printer.ClosePreview();  // no master: nothing
  printer.MasterReport = &master;
  printer.ClosePreview();  // sent: handled before the call returns
  ASSERT_EQ(1u, master.messages.size());
  EXPECT_EQ(WM_USER + 4u, master.messages[0].message);
  EXPECT_EQ(reinterpret_cast<LPARAM>(&printer), master.messages[0].lParam);
  // Print of a report that was not loaded: the master prints it again.
  rptest::ProduceReport(printer, 1);
  printer.Print();
  RecordingClient::Pump();
  ASSERT_EQ(2u, master.messages.size());
  EXPECT_EQ(WM_USER + 2u, master.messages[1].message);
}

TEST(RpPrinterClients, DestructionReleasesThePreview) {
  RecordingClient preview;
  auto* printer = new TRpPrinter();
  printer->PreviewClient = &preview;
  rptest::ProduceReport(*printer, 2);
  printer->Release();  // not printing: freed at once
  ASSERT_EQ(1u, preview.released.size());
  EXPECT_EQ(printer, preview.released[0]);

  TRpPrinter& unit = RpPrinter();
  EXPECT_EQ(&unit, &RpPrinter());
  EXPECT_EQ(mpReady, unit.Status);
  EXPECT_EQ("Report file(*.RPF)|*.RPF", RpExportFilterLibrary.GetSaveDialogFilter());
}

} // namespace
