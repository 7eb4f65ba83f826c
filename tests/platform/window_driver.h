#pragma once
// Driving real windows from a test under Wine and Xvfb: posted mouse and key
// input, a message pump, modal forms ended by posted input, and the window's
// painted pixels (also saved as a .bmp artefact). Header-only, for any test
// program that links the platform library.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/forms.h"

namespace windowdriver {


// Runs the waiting messages, also those that arrive within a short while
// (Wine delivers some window-manager events late).
inline void Pump() {
  for (int i = 0; i < 10; ++i) {
    platform::Application().ProcessMessages();
    Sleep(5);
  }
}

// Shows the form modally; while it is on screen, `poster` posts its input
// every 200 ms (so a click that Wine's late activation cancelled is simply
// repeated). A form still open after 20 s ends with -1.
inline int RunModal(platform::TForm* form, std::function<void()> poster) {
  static platform::TForm* current;
  static std::function<void()> post;
  static int ticks;
  current = form;
  post = std::move(poster);
  ticks = 0;
  UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR, DWORD) {
    if (++ticks > 100)
      current->SetModalResult(-1);
    else if (IsWindowVisible(current->Handle()))
      post();
  });
  int result = form->ShowModal();
  KillTimer(nullptr, timer);
  return result;
}

inline POINT Centre(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

inline void PostClickAt(HWND window, POINT p) {
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

inline void PostClick(HWND window) { PostClickAt(window, Centre(window)); }

inline void PostDoubleClick(HWND window) {
  POINT p = Centre(window);
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  PostMessageA(window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

inline void PostKey(HWND window, WORD key) {
  PostMessageA(window, WM_KEYDOWN, key, 1);
  PostMessageA(window, WM_KEYUP, key, 0xC0000001);
}

inline std::string WindowText(HWND window) {
  char buffer[512] = {};
  GetWindowTextA(window, buffer, sizeof(buffer));
  return buffer;
}

// A window's client area as 32-bit pixels (0x00RRGGBB), read back from the
// screen (the window must be on screen and uncovered): CaptureWindow paints
// it afresh first, CaptureAsShown takes it as it stands.
struct Capture {
  int width = 0, height = 0;
  std::vector<DWORD> pixels;
  COLORREF At(int x, int y) const {
    DWORD v = pixels[static_cast<size_t>(y * width + x)];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // Writes the pixels as a 24-bit .bmp file; false when it cannot.
  bool Save(const std::string& path) const {
    int rowSize = (width * 3 + 3) / 4 * 4;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(ih);
    fh.bfSize = fh.bfOffBits + static_cast<DWORD>(rowSize * height);
    ih.biSize = sizeof(ih);
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
      return false;
    std::fwrite(&fh, sizeof(fh), 1, f);
    std::fwrite(&ih, sizeof(ih), 1, f);
    std::vector<unsigned char> row(static_cast<size_t>(rowSize), 0);
    for (int y = height - 1; y >= 0; --y) {
      for (int x = 0; x < width; ++x) {
        DWORD v = pixels[static_cast<size_t>(y * width + x)];
        row[static_cast<size_t>(x * 3)] = v & 0xFF;
        row[static_cast<size_t>(x * 3 + 1)] = (v >> 8) & 0xFF;
        row[static_cast<size_t>(x * 3 + 2)] = (v >> 16) & 0xFF;
      }
      std::fwrite(row.data(), row.size(), 1, f);
    }
    return std::fclose(f) == 0;
  }
  bool Contains(COLORREF colour) const {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, y) == colour)
          return true;
    return false;
  }
};

// The window's client area as it is on screen now, without painting it.
inline Capture CaptureAsShown(HWND window) {
  Capture c;
  RECT r;
  GetClientRect(window, &r);
  c.width = r.right;
  c.height = r.bottom;
  HDC screen = GetDC(window);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = c.width;
  bi.bmiHeader.biHeight = -c.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, c.width, c.height, screen, 0, 0, SRCCOPY);
  c.pixels.assign(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + c.width * c.height);
  SelectObject(memory, old);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return c;
}

// Painted afresh, then read back.
inline Capture CaptureWindow(HWND window) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  return CaptureAsShown(window);
}

} // namespace windowdriver
