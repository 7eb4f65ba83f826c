/*
 * Shows a report printer's pages on screen. TRpPreview is a scroll box with one TRpPreviewImage
 * child: it registers itself as the printer's preview client, sizes the image from the paper size
 * and the zoom, and loads pages into it. The printer posts page-available and progress messages to
 * the preview's window. WndProc turns them into CMPageAvailable and CMProgressUpdate, which call
 * the user's events. The image owns the metafile of the page it shows and paints the paper, the
 * page, a frame and a shadow. TRpStandardPreviewInterface opens the standard preview window on a
 * printer.
 */
#include "rppreview.h"

#include "platform/application.h"
#include "rpprev.h"
#include "rpprintersettings.h"

using namespace platform;

// ---------------------------------------------------------------------------
// TRpPreviewImage

TRpPreviewImage::TRpPreviewImage(TControl* parent) : TGraphicControl(parent) {
  // A placeholder size until UpdateZoom sizes the image from the paper.
  SetHeight(50);
  SetWidth(100);
}

TRpPreviewImage::~TRpPreviewImage() { delete page_; }

void TRpPreviewImage::Paint(HDC dc) { PaintPage(dc); }

void TRpPreviewImage::SetPageNumber(std::int32_t n) {
  pageNumber_ = n;
  // page_ is owned here, so the old page is freed first. Without a printer, or when the printer
  // cannot give page n, pageShown_ stays false and Paint draws nothing.
  delete page_;
  page_ = nullptr;
  if (printer_)
    page_ = printer_->GetPage(n);
  pageShown_ = page_ != nullptr;
  PaintNow();
}

void TRpPreviewImage::PaintPage(HDC dc) {
  if (!pageShown_ || !page_)
    return;
  const int w = Width(), h = Height();
  const int saved = SaveDC(dc);
  SelectObject(dc, GetStockObject(DC_BRUSH));
  SelectObject(dc, GetStockObject(DC_PEN));
  // The paper.
  SetDCBrushColor(dc, RGB(255, 255, 255));
  SetDCPenColor(dc, RGB(255, 255, 255));
  // The paper stops three pixels short of the right and bottom edges, which are left for the frame
  // and the shadow.
  Rectangle(dc, 1, 1, w - 3, h - 3);
  RestoreDC(dc, saved);
  // The page, played with the context's default objects.
  RECT all{0, 0, w, h};
  // The metafile is stretched over the whole control, so the control's size sets the page's scale.
  PlayEnhMetaFile(dc, page_->Handle(), &all);
  const int again = SaveDC(dc);
  SelectObject(dc, GetStockObject(DC_BRUSH));
  SelectObject(dc, GetStockObject(DC_PEN));
  // The frame.
  SetDCPenColor(dc, RGB(0, 0, 0));
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 0, h - 3);
  LineTo(dc, w - 3, h - 3);
  LineTo(dc, w - 3, 0);
  LineTo(dc, 0, 0);
  // The shadow along the right and the bottom edge.
  SetDCBrushColor(dc, RGB(0, 0, 0));
  // Two two-pixel bars, offset by two pixels, draw the shadow.
  Rectangle(dc, w - 2, 2, w, h);
  Rectangle(dc, 2, h - 2, w, h);
  RestoreDC(dc, again);
}

// ---------------------------------------------------------------------------
// TRpPreview

TRpPreview::TRpPreview(TControl* parent) : TScrollBox(parent) {
  image_ = new TRpPreviewImage(this);
  image_->SetBounds(0, 0, image_->Width(), image_->Height());
  HorzTracking = true;
  VertTracking = true;
  zoom_ = 100;
  printer_ = nullptr;
  zoomState_ = rpZoomOther;
  // Each resize reapplies a fit-to-page or fit-to-width zoom.
  OnResize = [this](TObject* sender) { Fixvalues(sender); };
  SetHeight(250);
  SetWidth(250);
  pageNumber_ = 1;
  OnPageAvailable = nullptr;
  OnProgressUpdate = nullptr;
}

TRpPreview::~TRpPreview() {
  // Cleared first so that no resize during destruction runs Fixvalues.
  OnResize = nullptr;
  if (printer_)
    SetRpPrinter(nullptr);
}

void TRpPreview::ReleasePrinter(TRpPrinter* printer) {
  // The report printer goes away: forget it without calling it back.
  if (printer_ == printer) {
    // SetRpPrinter is not used here, because it would call back into the printer that is being
    // destroyed.
    printer_ = nullptr;
    image_->printer_ = nullptr;
  }
}

void TRpPreview::SetRpPrinter(TRpPrinter* printer) {
  // The old printer is detached only if it still names this preview. SetShowingPreview(false) may
  // cancel a busy report and run AfterPreview.
  if (printer_ && printer_->PreviewClient == this) {
    printer_->SetShowingPreview(false);
    printer_->PreviewClient = nullptr;
  }
  printer_ = printer;
  image_->printer_ = printer;
  if (printer) {
    printer->PreviewClient = this;
    printer->SetShowingPreview(true);
  }
  SetPageNumber(1);
  // SetPageNumber(1) returns early when page 1 is already shown or the printer has no pages, so
  // the image is loaded directly.
  image_->SetPageNumber(1);
  Invalidate();
  // Mouse actions on the page reach the preview's handlers.
  image_->OnClick = OnClick;
  image_->OnDblClick = OnDblClick;
  image_->OnMouseDown = OnMouseDown;
  image_->OnMouseMove = OnMouseMove;
  image_->OnMouseUp = OnMouseUp;
}

void TRpPreview::SetPageNumber(std::int32_t n) {
  if (n == pageNumber_ && image_->PageShown())
    return;
  // Out-of-range numbers are ignored and the current page stays.
  if (n <= 0 || !printer_ || n > printer_->PageCount)
    return;
  image_->SetPageNumber(n);
  pageNumber_ = n;
  SetVertPosition(0);
  SetHorzPosition(0);
}

void TRpPreview::SetZoom(std::int32_t z) {
  // Only 2 to 2000 percent is taken. Other values leave the zoom and the zoom state unchanged.
  if (z < 2 || z > 2000)
    return;
  zoomState_ = rpZoomOther;
  zoom_ = z;
  UpdateZoom();
}

void TRpPreview::UpdateZoom() {
  int w, h;
  if (printer_) {
    // Tenths of a millimetre scaled by the zoom, then turned into pixels. The 4 extra pixels hold
    // the frame and the shadow.
    w = printer_->XSize(static_cast<long double>(printer_->PaperWidthValue()) / 100 * zoom_) + 4;
    h = printer_->YSize(static_cast<long double>(printer_->PaperLengthValue()) / 100 * zoom_) + 4;
  } else {
    // Letter, its millimetres taken as pixels at 100 %.
    w = RpRound(215.9L / 100 * zoom_) + 4;
    h = RpRound(279.4L / 100 * zoom_) + 4;
  }
  // A page smaller than the box is centred: a 250-pixel box and a 220-pixel page give left = 15.
  const int left = w < Width() ? (Width() - w) / 2 : 0;
  const int top = h < Height() ? (Height() - h) / 2 : 0;
  image_->SetBounds(left, top, w, h);
  // The window keeps its old bits when it is resized: the page is painted
  // again at the new size.
  image_->Invalidate();
  SetHorzPosition(0);
  SetVertPosition(0);
  image_->zoom_ = zoom_;
}

void TRpPreview::ZoomToFit() {
  const long double pw = printer_ ? printer_->XSize(printer_->PaperWidthValue()) : 215.9L;
  const long double ph = printer_ ? printer_->YSize(printer_->PaperLengthValue()) : 279.4L;
  // The page fills 95 % of the box. With no printer, a 250 x 250 box gives 110 and 85, so the zoom
  // is 85.
  const std::int32_t a = pw > 0 ? RpRound(Width() / pw * 95) : 0;
  const std::int32_t b = ph > 0 ? RpRound(Height() / ph * 95) : 0;
  SetZoom(a < b ? a : b);
  // Set after SetZoom, which resets the state to rpZoomOther.
  zoomState_ = rpZoomToFit;
}

void TRpPreview::ZoomToWidth() {
  const long double pw = printer_ ? printer_->XSize(printer_->PaperWidthValue()) : 215.9L;
  SetZoom(pw > 0 ? RpRound(Width() / pw * 90) : 0);
  UpdateZoom();
  zoomState_ = rpZoomToWidth;
}

void TRpPreview::Fixvalues(TObject*) {
  if (zoomState_ == rpZoomToFit)
    ZoomToFit();
  else if (zoomState_ == rpZoomToWidth)
    ZoomToWidth();
  UpdateZoom();
}

void TRpPreview::UpdateImage() {
  // Runs only when the page is not yet shown but has now been produced, so the page appears as
  // soon as it is ready.
  if (printer_ && image_ && !image_->PageShown() && image_->PageNumber() <= printer_->AvailablePages) {
    ZoomToWidth();
    image_->SetPageNumber(image_->PageNumber());
  }
}

void TRpPreview::CMPageAvailable(TCM_RpPageAvailable& msg) {
  // Only the low 16 bits of wParam are read as the page number.
  const std::int32_t n = LOWORD(msg.PageCount);
  if (n == pageNumber_)
    UpdateImage();
  if (OnPageAvailable)
    OnPageAvailable(this, n);
}

void TRpPreview::CMProgressUpdate(TCM_RpPRogressUpdate& msg) {
  if (OnProgressUpdate)
    OnProgressUpdate(this, LOWORD(msg.Progress));
}

LRESULT TRpPreview::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_RPPAGEAVAILABLE) {
    TCM_RpPageAvailable msg{message, wParam, lParam, 0};
    CMPageAvailable(msg);
    return msg.Result;
  }
  if (message == WM_RPPROGRESSUPDATE) {
    TCM_RpPRogressUpdate msg{message, wParam, lParam, 0};
    CMProgressUpdate(msg);
    return msg.Result;
  }
  return TScrollBox::WndProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// TRpStandardPreviewInterface

TRpPrinterClient* TRpStandardPreviewInterface::Show(TRpPrinter* printer) {
  // The window is owned by the application, and its handle serves as the printer's client.
  auto* window = new TRpStandardPreview(&Application(), printer);
  window->Show();
  return window;
}

TRpPrinterClient* TRpStandardPreviewInterface::ShowModal(TRpPrinter* printer) {
  auto* window = new TRpStandardPreview(&Application(), printer);
  // Show is bypassed here, so the page text is filled in before the modal loop.
  window->UpdateInfo();
  window->TForm::ShowModal();
  return window;
}
