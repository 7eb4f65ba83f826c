// Printer settings over in-memory device modes, the paper and bin tables, and
// the export filter library.
#include <gtest/gtest.h>

#include <cstring>

#include "rpprntr.h"

namespace {

using PS = TRpPaperSize;

// A movable block holding a device mode, as a printer hands it out.
class DevModeBlock {
public:
  // GHND gives a movable, zero-filled block, so every device-mode field other than dmSize and
  // dmFields starts at 0; dmPaperSize 0, for example, reads back as the Default paper.
  explicit DevModeBlock(DWORD fields) {
    handle_ = GlobalAlloc(GHND, sizeof(DEVMODEA));
    auto* dm = Lock();
    dm->dmSize = sizeof(DEVMODEA);
    dm->dmFields = fields;
    Unlock();
  }
  // Each test declares the block before the TPrinterSettings that reads its handle, so the
  // settings are destroyed first and the handle is still allocated for as long as they exist.
  ~DevModeBlock() { GlobalFree(handle_); }
  HGLOBAL handle() const { return handle_; }
  // Every Lock is paired with an Unlock; the pointer is only used between the two calls.
  DEVMODEA* Lock() { return static_cast<DEVMODEA*>(GlobalLock(handle_)); }
  void Unlock() { GlobalUnlock(handle_); }
  // Copies the device mode by value so the block can be unlocked before returning; the test then
  // checks what the settings wrote into the block.
  DEVMODEA Copy() {
    DEVMODEA dm = *Lock();
    Unlock();
    return dm;
  }
  template <class F>
  void Edit(F f) {
    // The callback edits the locked device mode in place and must not keep the reference, because
    // the block is unlocked as soon as the callback returns.
    f(*Lock());
    Unlock();
  }

private:
  HGLOBAL handle_;
};

// These are the fields the settings read and write. Tests clear bits from this mask to show what
// happens when a device lacks a field.
const DWORD kAllFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH |
                         DM_COPIES | DM_DEFAULTSOURCE | DM_DUPLEX;

// A 300 dpi device whose printable area is A4: 2480 / 300 × 254 = 2099.7, which rounds to 2100
// tenths of a millimetre, and 3508 gives 2970. Its paper list holds codes 1, 9, 11 and 256, which
// the table maps to Letter, A4, A5 and Custom.
TRpDeviceInfo A4Device300() {
  TRpDeviceInfo info;
  info.PixelsPerX = info.PixelsPerY = 300;
  info.PhysicalWidth = 2480;
  info.PhysicalHeight = 3508;
  info.Papers = {1, 9, 11, 256};
  return info;
}

TEST(RpPaperTables, ExactValues) {
  // The tables as the viewer has always had them, oddities included.
  struct Row {
    PS size;
    int code;
    // The sizes are long double and are compared with EXPECT_EQ, so each literal must equal the
    // table's value exactly, not just approximately.
    long double w, l;
  } rows[] = {
      {PS::Letter, 1, 215.9L, 279.4L},   {PS::LetterSmall, 2, 215.9L, 279.4L},
      {PS::Tabloid, 3, 279.4L, 431.8L},  {PS::Ledger, 4, 431.8L, 279.4L},
      {PS::Legal, 5, 215.9L, 355.6L},    {PS::Statement, 6, 139.7L, 215.9L},
      {PS::Executive, 7, 190.5L, 254.0L}, {PS::A3, 8, 297.0L, 420.0L},
      {PS::A4, 9, 210.0L, 297.0L},       {PS::A4Small, 10, 210.0L, 297.0L},
      {PS::A5, 11, 148.0L, 210.0L},      {PS::B4, 12, 250.0L, 354.0L},
      {PS::B5, 13, 182.0L, 257.0L},      {PS::Folio, 14, 215.9L, 330.2L},
      {PS::Quarto, 15, 215.0L, 275.0L},  {PS::rp10X14, 16, 254.0L, 355.6L},
      {PS::rp11X17, 17, 279.4L, 431.8L}, {PS::Note, 18, 215.9L, 279.0L},
      {PS::Env9, 19, 98.43L, 225.4L},    {PS::Env10, 20, 104.8L, 241.3L},
      {PS::Env11, 21, 114.3L, 263.5L},   {PS::Env12, 22, 101.6L, 279.4L},
      {PS::Env14, 23, 127.0L, 292.1L},   {PS::CSheet, 24, 100.0L, 100.0L},
      {PS::DSheet, 25, 100.0L, 100.0L},  {PS::ESheet, 26, 100.0L, 100.0L},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.size));
    // cRpPaperTranslate is indexed by the enum value and gives the device-mode paper code.
    EXPECT_EQ(r.code, cRpPaperTranslate[static_cast<int>(r.size)]);
    ASSERT_NE(nullptr, RpPaperMetric(r.size));
    EXPECT_EQ(r.w, RpPaperMetric(r.size)->Width);
    EXPECT_EQ(r.l, RpPaperMetric(r.size)->Length);
  }
  // Default maps to code 0 and Custom maps to 256. Neither has a metric row, so their sizes must
  // come from the device or from the setters.
  EXPECT_EQ(0, cRpPaperTranslate[static_cast<int>(PS::Default)]);
  EXPECT_EQ(256, cRpPaperTranslate[static_cast<int>(PS::Custom)]);
  EXPECT_EQ(nullptr, RpPaperMetric(PS::Default));
  EXPECT_EQ(nullptr, RpPaperMetric(PS::Custom));

  // The bin table is indexed by TRpBin. Its first two entries are both 1 and its last two are both
  // 14, so these codes cannot be turned back into a single bin.
  const int bins[kRpBinCount] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 14};
  for (int b = 0; b < kRpBinCount; ++b)
    EXPECT_EQ(bins[b], cRpBinTranslate[b]) << b;
}

TEST(RpRound, HalfToEven) {
  const struct {
    long double in;
    int out;
  } cases[] = {{2.5L, 2}, {3.5L, 4}, {-2.5L, -2}, {984.3L, 984}, {0.49L, 0}, {1e12L, 2147483647}};
  for (auto& c : cases)
    EXPECT_EQ(c.out, RpRound(c.in)) << static_cast<double>(c.in);
  // NaN has no integer value, so it gives 0.
  EXPECT_EQ(0, RpRound(std::numeric_limits<long double>::quiet_NaN()));
}

TEST(PrinterSettings, Construction) {
  TPrinterSettings s;
  EXPECT_EQ(PS::A4, s.GetPaperSize());
  // Before any device is read, copies are 0. After reading a device without DM_COPIES, copies are
  // 1, as the later tests show.
  EXPECT_EQ(0, s.GetCopies());
  EXPECT_FALSE(s.GetDuplex());
  EXPECT_EQ(platform::poPortrait, s.GetOrientation());
  EXPECT_EQ(TRpBin::First, s.GetOutputBin());
  EXPECT_EQ(nullptr, s.GetPrinter());
  // The OR of the four extents is 0 only when all four are 0.
  EXPECT_EQ(0, s.GetMaxExtentX() | s.GetMaxExtentY() | s.GetMinExtentX() | s.GetMinExtentY());
  for (int p = 0; p < kRpPaperSizeCount; ++p)
    EXPECT_FALSE(s.GetPaperSizeSupported(static_cast<PS>(p))) << p;
  // No printer bound: nothing is supported and the setters drop their values.
  EXPECT_FALSE(s.Supported(0));
  s.SetCopies(3);
  s.SetDuplex(true);
  s.SetOrientation(platform::poLandscape);
  s.SetOutputBin(TRpBin::Lower);
  s.SetPaperSize(PS::A3);
  // Neither fetching nor applying settings without a printer may bring back the values the setters
  // dropped.
  s.GetPrinterSettings();
  s.ApplySettings();
  EXPECT_EQ(0, s.GetCopies());
  EXPECT_FALSE(s.GetDuplex());
  EXPECT_EQ(platform::poPortrait, s.GetOrientation());
  EXPECT_EQ(TRpBin::First, s.GetOutputBin());
  EXPECT_EQ(PS::A4, s.GetPaperSize());
  // Default is accepted with no printer, while A3 was refused above.
  s.SetPaperSize(PS::Default);
  EXPECT_EQ(PS::Default, s.GetPaperSize());
  s.SetTitle("t");
  EXPECT_EQ("t", s.GetTitle());
}

TEST(PrinterSettings, ReadsPaperSizeCodes) {
  // dmPaperSize -> paper size; codes without a row give Default, whose width
  // is then the physical width read from the device.
  const struct {
    short code;
    PS size;
    int width, length;
  } cases[] = {
      {9, PS::A4, 2100, 2970},       {1, PS::Letter, 2159, 2794},   {4, PS::Ledger, 4318, 2794},
      {18, PS::Note, 2159, 2790},    {19, PS::Env9, 984, 2254},     {22, PS::Env12, 1016, 2794},
      {26, PS::ESheet, 1000, 1000},  {256, PS::Custom, 2100, 2970}, {27, PS::Default, 2100, 2970},
      {0, PS::Default, 2100, 2970},  {300, PS::Default, 2100, 2970},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    DevModeBlock block(kAllFields);
    block.Edit([&](DEVMODEA& dm) { dm.dmPaperSize = c.code; });
    TPrinterSettings s;
    TRpDeviceInfo info = A4Device300();
    // Default and Custom take their size from these physical dimensions. Named papers use their
    // table size instead.
    info.PhysicalWidth = 2480;  // 209.97 mm
    info.PhysicalHeight = 3508; // 297.01 mm
    s.ReadDevice(block.handle(), info);
    EXPECT_EQ(c.size, s.GetPaperSize());
    // Sizes are in tenths of a millimetre: Env9 is 98.43 mm, giving 984.3, which rounds to 984.
    EXPECT_EQ(c.width, s.GetPaperWidth());
    EXPECT_EQ(c.length, s.GetPaperLength());
  }
  // Without DM_PAPERSIZE the code is not read.
  DevModeBlock block(kAllFields & ~DM_PAPERSIZE);
  // Code 9 is present in the block but ignored, because DM_PAPERSIZE is missing from dmFields.
  block.Edit([](DEVMODEA& dm) { dm.dmPaperSize = 9; });
  TPrinterSettings s;
  s.ReadDevice(block.handle(), A4Device300());
  EXPECT_EQ(PS::Default, s.GetPaperSize());
}

TEST(PrinterSettings, ReadsBinCopiesDuplex) {
  const struct {
    DWORD fields;
    short source, copies, duplex;
    TRpBin bin;
    int wantCopies;
    bool wantDuplex;
  } cases[] = {
      {kAllFields, 1, 2, DMDUP_SIMPLEX, TRpBin::First, 2, false},
      {kAllFields, 14, 1, DMDUP_VERTICAL, TRpBin::Cassette, 1, true},
      {kAllFields, 15, 1, DMDUP_HORIZONTAL, TRpBin::First, 1, true},
      {kAllFields, 2, 5, 0, TRpBin::Lower, 5, true},
      {kAllFields, 260, 1, 1, TRpBin::First, 1, false},
      {0, 2, 5, DMDUP_VERTICAL, TRpBin::First, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    DevModeBlock block(c.fields);
    block.Edit([&](DEVMODEA& dm) {
      dm.dmDefaultSource = c.source;
      dm.dmCopies = c.copies;
      dm.dmDuplex = c.duplex;
    });
    TPrinterSettings s;
    s.ReadDevice(block.handle(), A4Device300());
    EXPECT_EQ(c.bin, s.GetOutputBin());
    EXPECT_EQ(c.wantCopies, s.GetCopies());
    EXPECT_EQ(c.wantDuplex, s.GetDuplex());
  }
}

TEST(PrinterSettings, ReadsOffsetsAndSizesRoundingHalfToEven) {
  const struct {
    int ppiX, ppiY, offX, offY, physW, physH;
    int left, top, width, length;
  } cases[] = {
      {300, 300, 50, 75, 2480, 3508, 42, 64, 2100, 2970},
      // 1/4 in * 254 = 63.5 -> 64; 3/4 in -> 190.5 -> 190.
      {4, 4, 1, 3, 3, 1, 64, 190, 190, 64},
      // Different resolutions across and down.
      {600, 300, 600, 300, 4961, 3508, 254, 254, 2100, 2970},
      // No resolution: offsets and sizes 0, no division.
      {0, 0, 50, 50, 2480, 3508, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ppiX);
    DevModeBlock block(kAllFields);
    // Code 256 makes the paper Custom, so width and length are computed from the physical size.
    block.Edit([](DEVMODEA& dm) { dm.dmPaperSize = 256; });
    TRpDeviceInfo info;
    info.PixelsPerX = c.ppiX;
    info.PixelsPerY = c.ppiY;
    info.PhysicalOffsetX = c.offX;
    info.PhysicalOffsetY = c.offY;
    info.PhysicalWidth = c.physW;
    info.PhysicalHeight = c.physH;
    TPrinterSettings s;
    s.ReadDevice(block.handle(), info);
    EXPECT_EQ(c.ppiX, s.GetPixelsPerX());
    EXPECT_EQ(c.ppiY, s.GetPixelsPerY());
    EXPECT_EQ(c.left, s.GetLeftOffset());
    EXPECT_EQ(c.top, s.GetTopOffset());
    ASSERT_EQ(PS::Custom, s.GetPaperSize());
    EXPECT_EQ(c.width, s.GetPaperWidth());
    EXPECT_EQ(c.length, s.GetPaperLength());
  }
}

TEST(PrinterSettings, SupportedPaperSizesAndSetPaperSize) {
  DevModeBlock block(kAllFields);
  TPrinterSettings s;
  TRpDeviceInfo info = A4Device300();
  // Of these codes, 9, 1 and 2 map to A4, Letter and LetterSmall. 500, 27 and 0 have no row.
  // Custom is reported supported although 256 is not listed, both here and with an empty list
  // below.
  info.Papers = {9, 1, 500, 27, 0, 2};  // unknown codes are ignored
  s.ReadDevice(block.handle(), info);
  for (int p = 0; p < kRpPaperSizeCount; ++p) {
    PS size = static_cast<PS>(p);
    bool want = size == PS::A4 || size == PS::Letter || size == PS::LetterSmall ||
                size == PS::Custom;
    EXPECT_EQ(want, s.GetPaperSizeSupported(size)) << p;
  }
  s.SetPaperSize(PS::Letter);
  EXPECT_EQ(PS::Letter, s.GetPaperSize());
  // An unsupported size leaves the previous choice in place instead of falling back to Default.
  s.SetPaperSize(PS::A3);  // not listed
  EXPECT_EQ(PS::Letter, s.GetPaperSize());
  s.SetPaperSize(PS::Default);
  EXPECT_EQ(PS::Default, s.GetPaperSize());
  s.SetPaperSize(PS::Custom);
  EXPECT_EQ(PS::Custom, s.GetPaperSize());

  // No paper list at all: only Custom (and Default) can be chosen.
  TPrinterSettings none;
  info.Papers.clear();
  none.ReadDevice(block.handle(), info);
  EXPECT_TRUE(none.GetPaperSizeSupported(PS::Custom));
  EXPECT_FALSE(none.GetPaperSizeSupported(PS::A4));
  none.SetPaperSize(PS::Custom);
  EXPECT_EQ(PS::Custom, none.GetPaperSize());
}

TEST(PrinterSettings, BlockTooSmallIsNoDeviceMode) {
  // 40 bytes is smaller than DEVMODEA. The 0xFF fill would make dmSize and dmFields look fully set
  // if the block were read anyway, yet it counts as no device mode: no field is supported and
  // SetField cannot add one.
  HGLOBAL small = GlobalAlloc(GHND, 40);
  auto* bytes = static_cast<BYTE*>(GlobalLock(small));
  std::memset(bytes, 0xFF, 40);
  GlobalUnlock(small);
  TPrinterSettings s;
  s.ReadDevice(small, A4Device300());
  EXPECT_FALSE(s.Supported(0));
  EXPECT_EQ(1, s.GetCopies());
  EXPECT_EQ(PS::Default, s.GetPaperSize());
  EXPECT_EQ(TRpBin::First, s.GetOutputBin());
  s.SetField(DM_COPIES);
  s.SetCopies(3);
  EXPECT_EQ(1, s.GetCopies());
  GlobalFree(small);
}

// The width and length setters are ignored unless the paper is Custom. Switching to Custom keeps
// the width previously derived from the device.
TEST(PrinterSettings, CustomDimensionsOnlyForCustom) {
  DevModeBlock block(kAllFields);
  block.Edit([](DEVMODEA& dm) { dm.dmPaperSize = 9; });
  TPrinterSettings s;
  s.ReadDevice(block.handle(), A4Device300());
  s.SetPaperWidth(1234);
  s.SetPaperLength(2345);
  EXPECT_EQ(2100, s.GetPaperWidth());
  s.SetPaperSize(PS::Custom);
  EXPECT_EQ(2100, s.GetPaperWidth());  // the physical width read before
  s.SetPaperWidth(1234);
  s.SetPaperLength(2345);
  EXPECT_EQ(1234, s.GetPaperWidth());
  EXPECT_EQ(2345, s.GetPaperLength());
}

TEST(PrinterSettings, SettersFollowSupportedFields) {
  const struct {
    DWORD fields;
    bool copies, duplex, orientation, bin;
  } cases[] = {
      {kAllFields, true, true, true, true},
      {DM_COPIES, true, false, false, false},
      {DM_DUPLEX | DM_ORIENTATION, false, true, true, false},
      {DM_DEFAULTSOURCE, false, false, false, true},
      {0, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    DevModeBlock block(c.fields);
    TPrinterSettings s;
    s.ReadDevice(block.handle(), A4Device300());
    s.SetCopies(4);
    s.SetDuplex(true);
    s.SetOrientation(platform::poLandscape);
    s.SetOutputBin(TRpBin::Manual);
    // A setter whose field is missing leaves the value read from the device: 1 copy, no duplex,
    // portrait and the First bin.
    EXPECT_EQ(c.copies ? 4 : 1, s.GetCopies());
    EXPECT_EQ(c.duplex, s.GetDuplex());
    EXPECT_EQ(c.orientation ? platform::poLandscape : platform::poPortrait, s.GetOrientation());
    EXPECT_EQ(c.bin ? TRpBin::Manual : TRpBin::First, s.GetOutputBin());
  }
  DevModeBlock block(DM_COPIES | DM_DUPLEX);
  TPrinterSettings s;
  s.ReadDevice(block.handle(), A4Device300());
  // Supported tests whether every requested bit is present. The empty mask always passes this
  // test, and -1 sets every bit, so it fails.
  EXPECT_TRUE(s.Supported(0));
  EXPECT_TRUE(s.Supported(DM_COPIES | DM_DUPLEX));
  EXPECT_FALSE(s.Supported(DM_COPIES | DM_PAPERSIZE));
  EXPECT_FALSE(s.Supported(-1));
  // SetField works on the block itself, which later tests see.
  s.SetField(DM_PAPERSIZE);
  EXPECT_TRUE(s.Supported(DM_PAPERSIZE));
  // SetField writes into the block through the handle, so the new bit shows in a fresh copy of the
  // block.
  EXPECT_EQ(static_cast<DWORD>(DM_COPIES | DM_DUPLEX | DM_PAPERSIZE), block.Copy().dmFields);
}

TEST(PrinterSettings, WritesDeviceMode) {
  // Device state before, what the settings hold, device state after.
  struct Case {
    const char* name;
    DWORD fields;
    short paper, source, duplex, orientation;
    PS size;
    TRpBin bin;
    bool wantDuplex;
    DWORD wantFields;
    short wantPaper, wantSource, wantDuplexCode, wantLength, wantWidth;
  };
  // The cases show what is written. Default leaves the device's paper code. Custom writes 256 plus
  // the width and length set earlier. A driver source of 260 keeps its 256 bit, giving Lower as
  // 258. Duplex off keeps the device's code. Duplex on writes horizontal.
  const Case cases[] = {
      {"default paper kept", kAllFields, 5, 7, DMDUP_SIMPLEX, DMORIENT_LANDSCAPE, PS::Default,
       TRpBin::First, false, kAllFields, 5, 1, DMDUP_SIMPLEX, 0, 0},
      {"custom writes 256 and size", kAllFields, 9, 1, DMDUP_SIMPLEX, 1, PS::Custom,
       TRpBin::First, false, kAllFields, 256, 1, DMDUP_SIMPLEX, 1500, 1000},
      {"driver bin bit kept", kAllFields, 9, 260, DMDUP_SIMPLEX, 1, PS::A4, TRpBin::Lower, false,
       kAllFields, 9, 258, DMDUP_SIMPLEX, 0, 0},
      {"duplex off keeps the device's", kAllFields, 9, 1, DMDUP_VERTICAL, 1, PS::A4,
       TRpBin::Cassette, false, kAllFields, 9, 14, DMDUP_VERTICAL, 0, 0},
      {"duplex on becomes horizontal", kAllFields, 9, 1, DMDUP_VERTICAL, 1, PS::A4,
       TRpBin::First, true, kAllFields, 9, 1, DMDUP_HORIZONTAL, 0, 0},
      {"no paper fields", DM_COPIES, 9, 3, 0, 2, PS::A4, TRpBin::First, false,
       DM_COPIES | DM_DEFAULTSOURCE | DM_ORIENTATION, 9, 1, 0, 0, 0},
      {"duplex forced without support", DM_COPIES, 9, 3, 0, 2, PS::A4, TRpBin::First, true,
       DM_COPIES | DM_DEFAULTSOURCE | DM_ORIENTATION | DM_DUPLEX, 9, 1, DMDUP_HORIZONTAL, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Settings read from a device that supports everything, then set.
    DevModeBlock source(kAllFields);
    source.Edit([](DEVMODEA& dm) {
      dm.dmPaperSize = 9;
      dm.dmCopies = 1;
    });
    TPrinterSettings s;
    TRpDeviceInfo info = A4Device300();
    info.Papers = {9};
    s.ReadDevice(source.handle(), info);
    s.SetPaperSize(c.size);
    // Width and length stick only in the Custom case; with other sizes they are dropped, so the
    // written length and width stay 0.
    s.SetPaperWidth(1000);
    s.SetPaperLength(1500);
    s.SetOutputBin(c.bin);
    s.SetDuplex(c.wantDuplex);
    s.SetCopies(2);

    // The target is zero-filled, so any field the settings do not write reads back as 0.
    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = c.fields;
    dm.dmPaperSize = c.paper;
    dm.dmDefaultSource = c.source;
    dm.dmDuplex = c.duplex;
    dm.dmOrientation = c.orientation;
    s.WriteDevMode(dm);
    EXPECT_EQ(c.wantFields, dm.dmFields);
    EXPECT_EQ(c.wantPaper, dm.dmPaperSize);
    EXPECT_EQ(c.wantSource, dm.dmDefaultSource);
    EXPECT_EQ(c.wantDuplexCode, dm.dmDuplex);
    EXPECT_EQ(c.wantLength, dm.dmPaperLength);
    EXPECT_EQ(c.wantWidth, dm.dmPaperWidth);
    EXPECT_EQ(2, dm.dmCopies);
    // After construction the orientation written is portrait, whatever the device had.
    EXPECT_EQ(DMORIENT_PORTRAIT, dm.dmOrientation);
  }
}

TEST(PrinterSettings, WritesLandscape) {
  DevModeBlock block(kAllFields);
  TPrinterSettings s;
  s.ReadDevice(block.handle(), A4Device300());
  s.SetOrientation(platform::poLandscape);
  DEVMODEA dm{};
  // The target's dmFields is 0, yet the orientation is still written.
  s.WriteDevMode(dm);
  EXPECT_EQ(DMORIENT_LANDSCAPE, dm.dmOrientation);
}

// Filters for the library tests.
class TextFilter : public TRpExportFilter {
public:
  using TRpExportFilter::TRpExportFilter;
  // TextFilter and OtherTextFilter share the name "Text" but have different extensions, so the
  // library tests can show that removal matches by name.
  std::string GetFilterName() override { return "Text"; }
  std::string GetExtension() override { return "TXT"; }
};
class OtherTextFilter : public TRpExportFilter {
public:
  using TRpExportFilter::TRpExportFilter;
  std::string GetFilterName() override { return "Text"; }
  std::string GetExtension() override { return "ASC"; }
};
class CsvFilter : public TRpExportFilter {
public:
  using TRpExportFilter::TRpExportFilter;
  std::string GetFilterName() override { return "Comma separated"; }
  std::string GetExtension() override { return "CSV"; }
};

TEST(RpExportFilter, BaseFilter) {
  // RpExportFilterCreate<T> builds a filter for the given file name, and the unique_ptr deletes it
  // at the end of the test.
  std::unique_ptr<TRpExportFilter> f(RpExportFilterCreate<TRpExportFilter>("out.x"));
  EXPECT_EQ("out.x", f->FileName());
  EXPECT_FALSE(f->Active());
  EXPECT_EQ(nullptr, f->Owner());
  EXPECT_EQ("Abstract non-working export filter", f->GetDescription());
  EXPECT_EQ("Abstract filter", f->GetFilterName());
  EXPECT_EQ("", f->GetExtension());
  EXPECT_FALSE(f->GetVendorName().empty());
  EXPECT_FALSE(f->GetStreaming());
  // Start makes the filter active and Finish clears it; the page calls in between do not change
  // that.
  f->Start(1, 2, nullptr);
  EXPECT_TRUE(f->Active());
  f->NewPage();
  f->EndPage();
  f->Finish();
  EXPECT_FALSE(f->Active());
}

TEST(RpExportFilter, Library) {
  // The program's own library is empty: the report file only.
  EXPECT_EQ("Report file(*.RPF)|*.RPF", RpExportFilterLibrary.GetSaveDialogFilter());
  EXPECT_EQ(0, RpExportFilterLibrary.Count());

  TRpExportFilterLibrary lib;
  EXPECT_EQ("Report file(*.RPF)|*.RPF", lib.GetSaveDialogFilter());
  // AddFilter stores the creator function. Each filter appends "Name (*.EXT)|*.EXT" in the order
  // of registration, and a creator may be registered twice.
  lib.AddFilter(RpExportFilterCreate<TextFilter>);
  EXPECT_EQ("Report file(*.RPF)|*.RPF|Text (*.TXT)|*.TXT", lib.GetSaveDialogFilter());
  lib.AddFilter(RpExportFilterCreate<CsvFilter>);
  lib.AddFilter(RpExportFilterCreate<TextFilter>);
  EXPECT_EQ(
      "Report file(*.RPF)|*.RPF|Text (*.TXT)|*.TXT|Comma separated (*.CSV)|*.CSV|Text (*.TXT)|*.TXT",
      lib.GetSaveDialogFilter());
  ASSERT_EQ(3, lib.Count());
  // Entries are zero-based in the order they were added, so with three entries index 3 throws.
  EXPECT_EQ(RpExportFilterCreate<CsvFilter>, lib.Entry(1).FilterClass);
  EXPECT_THROW(lib.Entry(3), platform::Exception);

  // Registered twice, removed once: one entry stays (the first goes).
  lib.RemoveFilter(RpExportFilterCreate<TextFilter>);
  EXPECT_EQ("Report file(*.RPF)|*.RPF|Comma separated (*.CSV)|*.CSV|Text (*.TXT)|*.TXT",
            lib.GetSaveDialogFilter());
  // Matched by name, not by class.
  lib.RemoveFilter(RpExportFilterCreate<OtherTextFilter>);
  EXPECT_EQ("Report file(*.RPF)|*.RPF|Comma separated (*.CSV)|*.CSV", lib.GetSaveDialogFilter());
  // No match: nothing changes.
  lib.RemoveFilter(RpExportFilterCreate<TextFilter>);
  // With no "Text" entry left, the removal changes nothing and only the CSV filter remains.
  EXPECT_EQ(1, lib.Count());
}

} // namespace
