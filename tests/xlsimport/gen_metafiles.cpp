// Writes an enhanced metafile and a Windows metafile through the system's
// GDI (Wine's when run under wine64): the metafile pictures of the picture
// fixtures. Built and run by make_picture_fixtures.sh.
//   gen_metafiles <emf path> <wmf path>
#include <windows.h>

#include <cmath>

namespace {

// Shapes, lines and text, the same on either kind of metafile.
void Draw(HDC dc) {
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(16, 32, 64));
  HBRUSH blue = CreateSolidBrush(RGB(58, 123, 213));
  HBRUSH yellow = CreateSolidBrush(RGB(240, 192, 32));
  SelectObject(dc, pen);
  SelectObject(dc, blue);
  Rectangle(dc, 4, 4, 236, 156);
  SelectObject(dc, yellow);
  Ellipse(dc, 20, 20, 100, 100);
  POINT star[10];
  for (int i = 0; i < 10; ++i) {
    const double a = 3.14159265358979 * i / 5, r = i % 2 ? 18 : 40;
    star[i].x = static_cast<LONG>(170 + r * std::sin(a));
    star[i].y = static_cast<LONG>(70 - r * std::cos(a));
  }
  Polygon(dc, star, 10);
  for (int i = 0; i < 24; ++i) {
    MoveToEx(dc, 10 + 9 * i, 150, nullptr);
    LineTo(dc, 10 + 9 * i, 120 - (i * 7) % 30);
  }
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 110, 130, "sheetfeed", 9);
  DeleteObject(pen);
  DeleteObject(blue);
  DeleteObject(yellow);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    return 2;
  RECT frame = {0, 0, 6350, 4233}; // 0.01 mm: 240 x 160 pixels at 96 dpi
  HDC emf = CreateEnhMetaFileA(nullptr, argv[1], &frame, "gen_metafiles\0drawing\0");
  if (!emf)
    return 1;
  Draw(emf);
  DeleteEnhMetaFile(CloseEnhMetaFile(emf));
  HDC wmf = CreateMetaFileA(argv[2]);
  if (!wmf)
    return 1;
  SetWindowExtEx(wmf, 240, 160, nullptr);
  Draw(wmf);
  DeleteMetaFile(CloseMetaFile(wmf));
  return 0;
}
