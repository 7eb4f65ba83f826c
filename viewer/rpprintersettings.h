#pragma once
// Printer settings: the report printer's view of one printer's device mode
// and capabilities (copies, bin, duplex, paper, offsets, resolution), and the
// paper and bin tables of the viewer.
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/printer.h"

enum class TRpPaperSize : std::uint8_t {
  Default, Letter, LetterSmall, Tabloid, Ledger, Legal, Statement, Executive, A3, A4, A4Small,
  A5, B4, B5, Folio, Quarto, rp10X14, rp11X17, Note, Env9, Env10, Env11, Env12, Env14, CSheet,
  DSheet, ESheet, Custom
};
constexpr int kRpPaperSizeCount = 28;

enum class TRpBin : std::uint8_t {
  First, Upper, Lower, Middle, Manual, Envelope, EnvManual, Auto, Tractor, SmallFormat,
  LargeFormat, LargeCapacity, Cassette, Last
};
constexpr int kRpBinCount = 14;

// Width and length of a paper in millimetres.
struct TRpPaperSizeMetric {
  long double Width;
  long double Length;
};

// Rows from Letter to ESheet: the row of a size is its ordinal minus 1.
extern const TRpPaperSizeMetric cRpPaperSizeMetrics[26];
// Paper size to DMPAPER_ code, bin to DMBIN_ code, by ordinal.
extern const std::int16_t cRpPaperTranslate[kRpPaperSizeCount];
extern const std::int16_t cRpBinTranslate[kRpBinCount];

// The size's row of cRpPaperSizeMetrics; null for Default and Custom.
const TRpPaperSizeMetric* RpPaperMetric(TRpPaperSize size);

// One flag per paper size from Letter to Custom: the flag of a size is at its
// ordinal minus 1.
using TPaperSizesSupported = std::array<bool, kRpPaperSizeCount - 1>;

// Nearest integer, a half to the even neighbour (0 for NaN; clamped to int32).
std::int32_t RpRound(long double value);

// What the printer reports besides its device mode: resolution, physical
// page and offsets in device pixels, and its paper codes (DC_PAPERS).
struct TRpDeviceInfo {
  int PixelsPerX = 0;
  int PixelsPerY = 0;
  int PhysicalOffsetX = 0;
  int PhysicalOffsetY = 0;
  int PhysicalWidth = 0;
  int PhysicalHeight = 0;
  std::vector<WORD> Papers;
};

class TPrinterSettings {
public:
  TPrinterSettings();
  ~TPrinterSettings();
  TPrinterSettings(const TPrinterSettings&) = delete;
  TPrinterSettings& operator=(const TPrinterSettings&) = delete;

  // Reads everything from the bound printer; nothing without one.
  void GetPrinterSettings();
  // Writes the settings into the bound printer's device mode and hands it
  // back to the printer; nothing without a printer or device mode.
  void ApplySettings();

  // Takes the device mode block and the device's report as the device of
  // this object (GetPrinterSettings ends here): resolution, copies, bin,
  // duplex, offsets, paper size and dimensions, supported sizes. The block
  // stays the caller's; it is used by Supported and SetField until the next
  // read or apply.
  void ReadDevice(HGLOBAL devMode, const TRpDeviceInfo& info);
  // Writes paper, duplex, copies, bin and orientation into a device mode
  // (what ApplySettings does to the printer's block).
  void WriteDevMode(DEVMODEA& devMode) const;
  // True when the bits are not negative and all set in dmFields.
  static bool DevModeSupports(const DEVMODEA* devMode, std::int32_t fields);

  bool Supported(std::int32_t fields) const;
  void SetField(std::int32_t fields);

  std::int32_t GetCopies() const { return copies_; }
  std::string GetDriver() const { return driver_; }
  std::string GetPort() const { return port_; }
  bool GetDuplex() const { return duplex_; }
  std::int32_t GetMaxExtentX() const { return maxExtentX_; }
  std::int32_t GetMaxExtentY() const { return maxExtentY_; }
  std::int32_t GetMinExtentX() const { return minExtentX_; }
  std::int32_t GetMinExtentY() const { return minExtentY_; }
  platform::TPrinterOrientation GetOrientation() const { return orientation_; }
  TRpBin GetOutputBin() const { return outputBin_; }
  TRpPaperSize GetPaperSize() const { return paperSize_; }
  bool GetPaperSizeSupported(TRpPaperSize size) const;
  std::int32_t GetPaperWidth() const;
  std::int32_t GetPaperLength() const;
  std::int32_t GetPixelsPerX() const { return pixelsPerX_; }
  std::int32_t GetPixelsPerY() const { return pixelsPerY_; }
  std::int32_t GetTopOffset() const { return topOffset_; }
  std::int32_t GetLeftOffset() const { return leftOffset_; }
  platform::TPrinter* GetPrinter() const { return printer_; }
  const std::string& GetTitle() const { return title_; }

  void SetCopies(std::int32_t value);
  void SetDuplex(bool value);
  void SetOrientation(platform::TPrinterOrientation value);
  void SetOutputBin(TRpBin value);
  void SetPaperSize(TRpPaperSize value);
  void SetPaperLength(std::int32_t value);
  void SetPaperWidth(std::int32_t value);
  void SetPrinter(platform::TPrinter* printer);
  void SetTitle(const std::string& value) { title_ = value; }

private:
  HGLOBAL CurrentDevMode() const;

  char device_[128];
  char driver_[128];
  char port_[128];
  mutable HGLOBAL devModeHandle_ = nullptr;
  std::int32_t copies_ = 0;
  bool duplex_ = false;
  std::int32_t maxExtentX_ = 0, maxExtentY_ = 0, minExtentX_ = 0, minExtentY_ = 0;
  platform::TPrinterOrientation orientation_ = platform::poPortrait;
  TRpBin outputBin_ = TRpBin::First;
  TRpPaperSize paperSize_ = TRpPaperSize::A4;
  TPaperSizesSupported supported_{};
  std::int32_t paperWidth_ = 0;
  std::int32_t paperLength_ = 0;
  std::int32_t pixelsPerX_ = 0, pixelsPerY_ = 0;
  std::int32_t topOffset_ = 0, leftOffset_ = 0;
  platform::TPrinter* printer_ = nullptr;
  std::string title_;
};
