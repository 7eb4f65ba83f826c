/*
 * Draws on the device context held in handle_. Each call returns at once when no context is set,
 * and any GDI object a call creates is deleted before it returns, so the canvas keeps no state
 * beyond the handle.
 */
#include "platform/canvas.h"

namespace platform {

void TCanvas::Refresh() {
  if (!handle_)
    return;
  SelectObject(handle_, GetStockObject(BLACK_PEN));
  SelectObject(handle_, GetStockObject(WHITE_BRUSH));
  SelectObject(handle_, GetStockObject(DEFAULT_GUI_FONT));
}

void TCanvas::FillRect(const RECT& rect, COLORREF colour) {
  if (!handle_)
    return;
  HBRUSH brush = CreateSolidBrush(colour);
  ::FillRect(handle_, &rect, brush);
  DeleteObject(brush);
}

void TCanvas::WriteText(int x, int y, const std::string& text, COLORREF colour) {
  if (!handle_)
    return;
  // The previous background mode and text colour are put back, so later drawing on the same
  // context is unaffected.
  int oldMode = SetBkMode(handle_, TRANSPARENT);
  COLORREF oldColour = SetTextColor(handle_, colour);
  TextOutA(handle_, x, y, text.data(), static_cast<int>(text.size()));
  SetTextColor(handle_, oldColour);
  SetBkMode(handle_, oldMode);
}

void TCanvas::StretchDraw(const RECT& rect, HENHMETAFILE metafile) {
  if (handle_ && metafile)
    PlayEnhMetaFile(handle_, metafile, &rect);
}

} // namespace platform
