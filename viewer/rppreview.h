#pragma once
// The preview control: a scroll box that shows one page of a report at a
// chosen zoom, and the factory through which the report printer opens the
// standard preview window.
#include <windows.h>

#include <cstdint>
#include <functional>

#include "platform/controls.h"
#include "platform/metafile.h"
#include "rpprinter.h"

class TRpPreview;

using TRpPageAvailableEvent = std::function<void(TRpPreview* Sender, std::int32_t PageNum)>;
using TRpProgressUpdateEvent = std::function<void(TRpPreview* Sender, std::int32_t Progress)>;

// The report printer's messages as the preview receives them.
struct TCM_RpPageAvailable {
  UINT Msg;
  WPARAM PageCount;
  LPARAM LParam;
  LRESULT Result;
};
struct TCM_RpPRogressUpdate {
  UINT Msg;
  WPARAM Progress;
  LPARAM LParam;
  LRESULT Result;
};

enum TRpZoomState { rpZoomToFit, rpZoomToWidth, rpZoomOther };

// The page on screen: the current page's metafile stretched to the control's
// size, with a frame and a two-pixel shadow.
class TRpPreviewImage : public platform::TGraphicControl {
public:
  explicit TRpPreviewImage(platform::TControl* parent);
  ~TRpPreviewImage() override;

  // Loads page n from the printer (none without one) and paints it at once.
  void SetPageNumber(std::int32_t n);
  void PaintPage(HDC dc);

  std::int32_t PageNumber() const { return pageNumber_; }
  bool PageShown() const { return pageShown_; }
  std::int32_t Zoom() const { return zoom_; }
  const platform::TMetafile* Page() const { return page_; }

protected:
  void Paint(HDC dc) override;

private:
  friend class TRpPreview;
  TRpPrinter* printer_ = nullptr;
  std::int32_t pageNumber_ = 1;
  platform::TMetafile* page_ = nullptr;
  bool pageShown_ = false;
  std::int32_t zoom_ = 100;
};

class TRpPreview : public platform::TScrollBox, public TRpPrinterClient {
public:
  explicit TRpPreview(platform::TControl* parent);
  ~TRpPreview() override;

  TRpPageAvailableEvent OnPageAvailable;
  TRpProgressUpdateEvent OnProgressUpdate;

  TRpPrinter* RpPrinter() const { return printer_; }
  void SetRpPrinter(TRpPrinter* printer);
  std::int32_t PageNumber() const { return pageNumber_; }
  void SetPageNumber(std::int32_t n);
  std::int32_t Zoom() const { return zoom_; }
  void SetZoom(std::int32_t z);
  TRpZoomState ZoomState() const { return zoomState_; }
  TRpPreviewImage* Image() const { return image_; }

  void ZoomToFit();
  void ZoomToWidth();
  void UpdateZoom();
  void UpdateImage();
  // The preview's own resize handler.
  void Fixvalues(platform::TObject* Sender);

  void CMPageAvailable(TCM_RpPageAvailable& msg);
  void CMProgressUpdate(TCM_RpPRogressUpdate& msg);

  // TRpPrinterClient
  HWND ClientHandle() const override { return Handle(); }
  void ReleasePrinter(TRpPrinter* printer) override;

protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  TRpPreviewImage* image_ = nullptr;
  std::int32_t pageNumber_ = 1;
  TRpPrinter* printer_ = nullptr;
  std::int32_t zoom_ = 100;
  TRpZoomState zoomState_ = rpZoomOther;
};

// Opens the standard preview window (modeless or modal) on a report printer.
class TRpStandardPreviewInterface : public TRpPreviewInterface {
public:
  TRpPrinterClient* Show(TRpPrinter* printer) override;
  TRpPrinterClient* ShowModal(TRpPrinter* printer) override;
};
