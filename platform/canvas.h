#pragma once
// A drawing surface over a device context that someone else owns (a printer
// job, a metafile recording). The canvas never deletes the context.
#include <windows.h>

#include <string>

namespace platform {

class TCanvas {
public:
  TCanvas() = default;
  explicit TCanvas(HDC handle) : handle_(handle) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  HDC Handle() const { return handle_; }
  void SetHandle(HDC handle) { handle_ = handle; }

  // Selects the canvas's drawing objects into the context again (a printer
  // context forgets them when a page starts).
  void Refresh();

  // Fills the rectangle with a solid colour.
  void FillRect(const RECT& rect, COLORREF colour);
  // Draws the text with its upper left corner at (x, y), transparent.
  void WriteText(int x, int y, const std::string& text, COLORREF colour = RGB(0, 0, 0));
  // Plays the enhanced metafile stretched into the rectangle.
  void StretchDraw(const RECT& rect, HENHMETAFILE metafile);

private:
  HDC handle_ = nullptr;
};

} // namespace platform
