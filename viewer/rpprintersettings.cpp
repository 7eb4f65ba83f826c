/*
 * Reads a printer's device mode and capabilities into the settings object, and writes the chosen
 * settings back. GetPrinterSettings collects the names, device caps and DC_PAPERS list from the
 * bound printer and passes them to ReadDevice. ReadDevice turns pixels into 0.1 mm and maps device
 * codes to TRpPaperSize and TRpBin through the translate tables. ApplySettings locks the printer's
 * block, fills it with WriteDevMode and hands it back. The setters check the device mode recorded
 * by the last read or apply, so SetPrinter or a read has to come first, and paper width and length
 * are taken only once the size is Custom.
 */
#include "rpprintersettings.h"

#include <winspool.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/application.h"

// The build stops here when long double is not the 80-bit extended type or the enumerations are
// not one byte.
static_assert(std::numeric_limits<long double>::digits == 64,
              "paper metrics are 80-bit extended reals");
static_assert(sizeof(TRpPaperSize) == 1 && sizeof(TRpBin) == 1, "one-byte enumerations");
#if defined(__i386__)
static_assert(sizeof(long double) == 12, "extended reals take 12 bytes in the 32-bit build");
#endif

// Millimetre sizes in TRpPaperSize order from Letter to ESheet, so a size's row is its ordinal
// minus 1. GetPaperWidth and GetPaperLength multiply by 10 and round, e.g. Letter's 215.9 gives
// 2159.
const TRpPaperSizeMetric cRpPaperSizeMetrics[26] = {
    {215.9L, 279.4L},  // Letter
    {215.9L, 279.4L},  // LetterSmall
    {279.4L, 431.8L},  // Tabloid
    {431.8L, 279.4L},  // Ledger
    {215.9L, 355.6L},  // Legal
    {139.7L, 215.9L},  // Statement
    {190.5L, 254.0L},  // Executive
    {297.0L, 420.0L},  // A3
    {210.0L, 297.0L},  // A4
    {210.0L, 297.0L},  // A4Small
    {148.0L, 210.0L},  // A5
    {250.0L, 354.0L},  // B4
    {182.0L, 257.0L},  // B5
    {215.9L, 330.2L},  // Folio
    {215.0L, 275.0L},  // Quarto
    {254.0L, 355.6L},  // rp10X14
    {279.4L, 431.8L},  // rp11X17
    {215.9L, 279.0L},  // Note
    {98.43L, 225.4L},  // Env9
    {104.8L, 241.3L},  // Env10
    {114.3L, 263.5L},  // Env11
    {101.6L, 279.4L},  // Env12
    {127.0L, 292.1L},  // Env14
    {100.0L, 100.0L},  // CSheet
    {100.0L, 100.0L},  // DSheet
    {100.0L, 100.0L},  // ESheet
};

// Indexed by TRpPaperSize ordinal. WriteDevMode reads it forward, and ReadDevice searches it for
// the first ordinal whose code equals the device's.
const std::int16_t cRpPaperTranslate[kRpPaperSizeCount] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
    14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 256};

// Indexed by TRpBin ordinal. The search in ReadDevice stops at the first match, so ordinals that
// share a code read back as the earlier one: code 1 gives First, never Upper, and 14 gives
// Cassette, never Last.
const std::int16_t cRpBinTranslate[kRpBinCount] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 14};

const TRpPaperSizeMetric* RpPaperMetric(TRpPaperSize size) {
  // Default (ordinal 0) and Custom (the last ordinal) have no metric row; for the others, Letter
  // (ordinal 1) maps to row 0.
  if (size == TRpPaperSize::Default || size == TRpPaperSize::Custom)
    return nullptr;
  return &cRpPaperSizeMetrics[static_cast<int>(size) - 1];
}

std::int32_t RpRound(long double value) {
  // NaN has no integer value, so it maps to 0.
  if (std::isnan(value))
    return 0;
  // Under the default rounding mode nearbyint sends halves to even: 2.5 gives 2 and 3.5 gives 4.
  // Values beyond the int32 range are clamped before the cast.
  long double r = std::nearbyint(value);
  if (r >= 2147483647.0L)
    return 2147483647;
  if (r <= -2147483648.0L)
    return -2147483647 - 1;
  return static_cast<std::int32_t>(r);
}

namespace {

// Device pixels at the given resolution to 0.1 mm; 0 without a resolution.
std::int32_t PixelsToTenthMm(int pixels, int perInch) {
  // Keeps the division from running when the device reported no resolution.
  if (perInch <= 0)
    return 0;
  // Dividing by pixels per inch and multiplying by 254 gives tenths of a millimetre: 4960 pixels
  // at 600 per inch give 2099.73, rounded to 2100.
  return RpRound(static_cast<long double>(pixels) / perInch * 254);
}

void CopyName(char (&buffer)[128], const std::string& text, size_t limit = 127) {
  // Copies at most limit characters and always adds the terminator, so longer names are cut.
  size_t n = text.size() < limit ? text.size() : limit;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// The file name (without folder) of the printer's driver; empty when the
// printer or its driver information cannot be read.
std::string DriverFileName(const std::string& device) {
  HANDLE printer = nullptr;
  // OpenPrinterA takes a non-const name, hence the cast; an empty device name is not tried.
  if (device.empty() || !OpenPrinterA(const_cast<char*>(device.c_str()), &printer, nullptr))
    return std::string();
  // The buffer has a fixed 64000 bytes, so driver information that needs more makes
  // GetPrinterDriverA fail and leaves the result empty.
  std::vector<BYTE> work(64000);
  DWORD needed = 0;
  std::string result;
  if (GetPrinterDriverA(printer, nullptr, 2, work.data(), static_cast<DWORD>(work.size()),
                        &needed)) {
    const auto* info = reinterpret_cast<const DRIVER_INFO_2A*>(work.data());
    if (info->pDriverPath) {
      std::string path = info->pDriverPath;
      // Keeps what follows the last backslash, slash or colon, e.g. "a\b\drv.dll" gives "drv.dll";
      // a path with none of these is kept whole.
      size_t slash = path.find_last_of("\\/:");
      result = slash == std::string::npos ? path : path.substr(slash + 1);
    }
  }
  // The handle is closed whether or not GetPrinterDriverA succeeded.
  ClosePrinter(printer);
  return result;
}

// Locks a device-mode block for one use; a block too small for a device mode
// counts as none.
class DevModeLock {
public:
  // The size check keeps a short block from being read as a full DEVMODEA. Such a block, or a null
  // handle, is never locked and makes get() null.
  explicit DevModeLock(HGLOBAL handle)
      : handle_(handle),
        mode_(handle && GlobalSize(handle) >= sizeof(DEVMODEA)
                  ? static_cast<DEVMODEA*>(GlobalLock(handle))
                  : nullptr) {}
  // Unlocks only what the constructor locked, so locks and unlocks stay paired.
  ~DevModeLock() {
    if (mode_)
      GlobalUnlock(handle_);
  }
  DevModeLock(const DevModeLock&) = delete;
  DevModeLock& operator=(const DevModeLock&) = delete;
  DEVMODEA* get() const { return mode_; }

private:
  HGLOBAL handle_;
  DEVMODEA* mode_;
};

} // namespace

TPrinterSettings::TPrinterSettings() {
  // The names stay empty until GetPrinterSettings or ApplySettings copies the printer's names in.
  device_[0] = driver_[0] = port_[0] = '\0';
}

TPrinterSettings::~TPrinterSettings() = default;

HGLOBAL TPrinterSettings::CurrentDevMode() const {
  // Without a block recorded by a read or apply, Supported answers false and SetField does
  // nothing, even when a printer is bound.
  if (!devModeHandle_)
    return nullptr;
  if (printer_) {
    // The printer may have replaced its block since the last read.
    std::string device, driver, port;
    HGLOBAL handle = nullptr;
    printer_->GetPrinter(device, driver, port, handle);
    // The fresh handle is stored (devModeHandle_ is mutable for this), so a printer that now
    // reports no block turns the later checks false.
    devModeHandle_ = handle;
  }
  return devModeHandle_;
}

bool TPrinterSettings::DevModeSupports(const DEVMODEA* devMode, std::int32_t fields) {
  // Every requested bit must be set, so Supported(DM_COPIES | DM_DUPLEX) is true only when both
  // are present.
  if (!devMode || fields < 0)
    return false;
  return (devMode->dmFields & static_cast<DWORD>(fields)) == static_cast<DWORD>(fields);
}

bool TPrinterSettings::Supported(std::int32_t fields) const {
  DevModeLock lock(CurrentDevMode());
  return DevModeSupports(lock.get(), fields);
}

void TPrinterSettings::SetField(std::int32_t fields) {
  DevModeLock lock(CurrentDevMode());
  // Only marks the fields as present in dmFields; their values in the block stay as they were.
  if (lock.get())
    lock.get()->dmFields |= static_cast<DWORD>(fields);
}

void TPrinterSettings::GetPrinterSettings() {
  if (!printer_)
    return;
  // Pending window messages are handled before the printer is queried.
  platform::Application().ProcessMessages();
  std::string device, driver, port;
  HGLOBAL handle = nullptr;
  printer_->GetPrinter(device, driver, port, handle);
  // The query is repeated once when the first one returns no device-mode block.
  if (!handle)
    printer_->GetPrinter(device, driver, port, handle);
  CopyName(device_, device);
  CopyName(port_, port);
  // The driver slot gets the driver's file name cut to 63 characters, while ApplySettings later
  // stores the driver string the printer object reports.
  CopyName(driver_, DriverFileName(device), 63);

  TRpDeviceInfo info;
  HDC dc = printer_->Handle();
  // Without a device context every resolution, offset and size stays 0, which ReadDevice turns
  // into 0 mm.
  if (dc) {
    info.PixelsPerX = GetDeviceCaps(dc, LOGPIXELSX);
    info.PixelsPerY = GetDeviceCaps(dc, LOGPIXELSY);
    info.PhysicalOffsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
    info.PhysicalOffsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
    info.PhysicalWidth = GetDeviceCaps(dc, PHYSICALWIDTH);
    info.PhysicalHeight = GetDeviceCaps(dc, PHYSICALHEIGHT);
  }
  {
    DevModeLock lock(handle);
    // The first call, with no buffer, returns the number of paper codes; the second fills them in
    // as WORDs.
    int count = DeviceCapabilitiesA(device_, port_, DC_PAPERS, nullptr, lock.get());
    if (count > 0) {
      info.Papers.assign(static_cast<size_t>(count), 0);
      int got = DeviceCapabilitiesA(device_, port_, DC_PAPERS,
                                    reinterpret_cast<LPSTR>(info.Papers.data()), lock.get());
      // A failing second call leaves no codes, and a shorter answer trims the list, so only filled
      // entries reach ReadDevice.
      if (got <= 0)
        info.Papers.clear();
      else if (got < count)
        info.Papers.resize(static_cast<size_t>(got));
    }
  }
  ReadDevice(handle, info);
}

void TPrinterSettings::ReadDevice(HGLOBAL devMode, const TRpDeviceInfo& info) {
  // The block is recorded for later Supported and SetField calls. A null or short block leaves dm
  // null, so every DevModeSupports test below is false.
  devModeHandle_ = devMode;
  DevModeLock lock(devMode);
  const DEVMODEA* dm = lock.get();

  pixelsPerX_ = info.PixelsPerX;
  pixelsPerY_ = info.PixelsPerY;

  // The copy count falls back to 1 without DM_COPIES.
  copies_ = DevModeSupports(dm, DM_COPIES) ? dm->dmCopies : 1;

  // The bin stays First when the device mode lacks DM_DEFAULTSOURCE or its code matches no table
  // entry.
  outputBin_ = TRpBin::First;
  if (DevModeSupports(dm, DM_DEFAULTSOURCE)) {
    for (int b = 0; b < kRpBinCount; ++b) {
      if (cRpBinTranslate[b] == dm->dmDefaultSource) {
        outputBin_ = static_cast<TRpBin>(b);
        break;
      }
    }
  }

  // Any duplex mode other than simplex counts as duplex on.
  duplex_ = DevModeSupports(dm, DM_DUPLEX) && dm->dmDuplex != DMDUP_SIMPLEX;

  leftOffset_ = PixelsToTenthMm(info.PhysicalOffsetX, pixelsPerX_);
  topOffset_ = PixelsToTenthMm(info.PhysicalOffsetY, pixelsPerY_);

  // Default stands for either no DM_PAPERSIZE or a device code that matches no entry.
  paperSize_ = TRpPaperSize::Default;
  if (DevModeSupports(dm, DM_PAPERSIZE)) {
    for (int s = 0; s < kRpPaperSizeCount; ++s) {
      if (cRpPaperTranslate[s] == dm->dmPaperSize) {
        paperSize_ = static_cast<TRpPaperSize>(s);
        break;
      }
    }
  }

  // The physical page comes from the device caps and is what GetPaperWidth and GetPaperLength
  // return for Default and Custom.
  paperWidth_ = PixelsToTenthMm(info.PhysicalWidth, pixelsPerX_);
  paperLength_ = PixelsToTenthMm(info.PhysicalHeight, pixelsPerY_);

  // The search starts at ordinal 1 so Default is never marked; codes that match no entry are
  // skipped.
  supported_.fill(false);
  for (WORD code : info.Papers) {
    for (int s = 1; s < kRpPaperSizeCount; ++s) {
      if (cRpPaperTranslate[s] == static_cast<std::int16_t>(code)) {
        supported_[static_cast<size_t>(s - 1)] = true;
        break;
      }
    }
  }
  // Custom is always marked, whatever papers the device lists, so SetPaperSize(Custom) is always
  // accepted.
  supported_[static_cast<size_t>(TRpPaperSize::Custom) - 1] = true;
}

void TPrinterSettings::WriteDevMode(DEVMODEA& dm) const {
  // Custom dimensions are written only when the block already flags them. They are in 0.1 mm, the
  // unit of dmPaperWidth and dmPaperLength, and are narrowed to short.
  if (paperSize_ == TRpPaperSize::Custom) {
    if (DevModeSupports(&dm, DM_PAPERLENGTH)) {
      dm.dmFields |= DM_PAPERLENGTH;
      dm.dmPaperLength = static_cast<short>(GetPaperLength());
    }
    if (DevModeSupports(&dm, DM_PAPERWIDTH)) {
      dm.dmFields |= DM_PAPERWIDTH;
      dm.dmPaperWidth = static_cast<short>(GetPaperWidth());
    }
  }
  // Duplex on is always written as horizontal; duplex off leaves the block's duplex setting
  // untouched.
  if (duplex_) {
    dm.dmFields |= DM_DUPLEX;
    dm.dmDuplex = DMDUP_HORIZONTAL;
  }
  // With Default, the device's paper size is left as it is.
  if (DevModeSupports(&dm, DM_PAPERSIZE) && paperSize_ != TRpPaperSize::Default) {
    dm.dmFields |= DM_PAPERSIZE;
    dm.dmPaperSize = cRpPaperTranslate[static_cast<int>(paperSize_)];
  }
  // Copies, bin and orientation are flagged and written even when the device mode did not report
  // them.
  dm.dmFields |= DM_COPIES;
  dm.dmCopies = static_cast<short>(copies_);
  dm.dmFields |= DM_DEFAULTSOURCE;
  // The bin code is joined with the 0x100 bit of the block's current value, which is kept.
  dm.dmDefaultSource = static_cast<short>(cRpBinTranslate[static_cast<int>(outputBin_)] |
                                          (dm.dmDefaultSource & 0x100));
  dm.dmFields |= DM_ORIENTATION;
  dm.dmOrientation = orientation_ == platform::poPortrait ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
}

void TPrinterSettings::ApplySettings() {
  // Nothing is written without a printer, without a block, or when the block is too short to lock.
  if (!printer_)
    return;
  std::string device, driver, port;
  HGLOBAL handle = nullptr;
  printer_->GetPrinter(device, driver, port, handle);
  if (!handle)
    return;
  {
    // The lock ends with this scope, so the block is unlocked before SetPrinter hands it back.
    DevModeLock lock(handle);
    if (!lock.get())
      return;
    WriteDevMode(*lock.get());
  }
  CopyName(device_, device);
  CopyName(driver_, driver);
  CopyName(port_, port);
  devModeHandle_ = handle;
  // The same handle goes back with the names just read, so the printer uses the block that was
  // just changed.
  printer_->SetPrinter(device, driver, port, handle);
}

bool TPrinterSettings::GetPaperSizeSupported(TRpPaperSize size) const {
  // Other sizes read their flag at ordinal minus 1, as ReadDevice filled it.
  if (size == TRpPaperSize::Default)
    return false;
  return supported_[static_cast<size_t>(size) - 1];
}

std::int32_t TPrinterSettings::GetPaperWidth() const {
  const TRpPaperSizeMetric* metric = RpPaperMetric(paperSize_);
  // Table sizes give the fixed metric. Default and Custom give the width read from the device or
  // set through SetPaperWidth.
  return metric ? RpRound(metric->Width * 10) : paperWidth_;
}

std::int32_t TPrinterSettings::GetPaperLength() const {
  const TRpPaperSizeMetric* metric = RpPaperMetric(paperSize_);
  return metric ? RpRound(metric->Length * 10) : paperLength_;
}

void TPrinterSettings::SetCopies(std::int32_t value) {
  // These setters are ignored while the current device mode lacks the field, so they have no
  // effect before a printer has been read.
  if (Supported(DM_COPIES))
    copies_ = value;
}

void TPrinterSettings::SetDuplex(bool value) {
  if (Supported(DM_DUPLEX))
    duplex_ = value;
}

void TPrinterSettings::SetOrientation(platform::TPrinterOrientation value) {
  if (Supported(DM_ORIENTATION))
    orientation_ = value;
}

void TPrinterSettings::SetOutputBin(TRpBin value) {
  if (Supported(DM_DEFAULTSOURCE))
    outputBin_ = value;
}

void TPrinterSettings::SetPaperSize(TRpPaperSize value) {
  // Default is always accepted; other sizes only when the last ReadDevice marked them.
  if (value == TRpPaperSize::Default || GetPaperSizeSupported(value))
    paperSize_ = value;
}

void TPrinterSettings::SetPaperLength(std::int32_t value) {
  // Length and width are stored only for Custom, so SetPaperSize(Custom) has to come first.
  if (paperSize_ == TRpPaperSize::Custom)
    paperLength_ = value;
}

void TPrinterSettings::SetPaperWidth(std::int32_t value) {
  if (paperSize_ == TRpPaperSize::Custom)
    paperWidth_ = value;
}

void TPrinterSettings::SetPrinter(platform::TPrinter* printer) {
  printer_ = printer;
  // The old block is forgotten, so Supported stays false until GetPrinterSettings reads the new
  // printer; a printer object with no printers listed is not read.
  devModeHandle_ = nullptr;
  if (printer_ && !printer_->Printers().empty())
    GetPrinterSettings();
}
