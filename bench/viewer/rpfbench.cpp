// Report file benchmark: a report of realistic pages (text, lines and fills
// drawn with GDI), written compressed and uncompressed; coder throughput both
// ways, the time to open the file and decode pages 1, middle and last, the
// time GDI takes to play a page, and the process memory while decoding.
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/metafile.h"
#include "platform/streams.h"
#include "rpcompress.h"
#include "rppagelist.h"
#include "rpstream.h"

using namespace platform;
using Clock = std::chrono::steady_clock;

namespace {

// Seconds from start until now on the steady clock.
double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Current working set in bytes; the struct size must be set before the call.
size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS c = {};
  c.cb = sizeof c;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
  return c.WorkingSetSize;
}

// An A4 page of a business report: title, frame, shaded header row and a
// table of 45 rows with text, figures and rules.
HENHMETAFILE DrawPage(int n) {
  // The frame is in hundredths of a millimetre, 210 by 297 mm.
  RECT frame = {0, 0, 21000, 29700};
  HDC ref = GetDC(nullptr);
  // Page size in reference device pixels: 8.27 by 11.69 inches, so 96 dpi gives 792 by 1122.
  int w = GetDeviceCaps(ref, LOGPIXELSX) * 827 / 100, h = GetDeviceCaps(ref, LOGPIXELSY) * 1169 / 100;
  // The description is two zero-terminated strings with an extra terminator after them.
  HDC dc = CreateEnhMetaFileA(ref, nullptr, &frame, "bench\0page\0");
  ReleaseDC(nullptr, ref);
  HFONT title = CreateFontA(-28, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HFONT body = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, title);
  std::string text = "Sales by region - page " + std::to_string(n);
  TextOutA(dc, 60, 40, text.c_str(), static_cast<int>(text.size()));
  SelectObject(dc, body);
  Rectangle(dc, 40, 100, w - 40, h - 60);
  HBRUSH shade = CreateSolidBrush(RGB(220, 230, 240));
  RECT head = {41, 101, w - 41, 130};
  FillRect(dc, &head, shade);
  DeleteObject(shade);
  // Seeding from the page number gives every page different but repeatable figures on each run.
  unsigned seed = n * 2654435761u;
  for (int row = 0; row < 45; ++row) {
    int y = 140 + row * 22;
    MoveToEx(dc, 40, y + 20, nullptr);
    LineTo(dc, w - 40, y + 20);
    seed = seed * 1103515245u + 12345u;
    char line[160];
    std::snprintf(line, sizeof line, "%06u  Customer %u, branch %u", seed % 1000000, (seed >> 8) % 5000,
                  (seed >> 20) % 40);
    TextOutA(dc, 60, y, line, static_cast<int>(std::strlen(line)));
    std::snprintf(line, sizeof line, "%10.2f   %8.2f   %5.1f%%", (seed % 10000000) / 100.0,
                  (seed % 90000) / 100.0, (seed % 1000) / 10.0);
    TextOutA(dc, w / 2, y, line, static_cast<int>(std::strlen(line)));
    if (row % 5 == 0) {
      HBRUSH mark = CreateSolidBrush(RGB(seed & 0xFF, 180, 120));
      RECT r = {w - 120, y + 2, w - 60, y + 16};
      FillRect(dc, &r, mark);
      DeleteObject(mark);
    }
  }
  SelectObject(dc, old);
  DeleteObject(title);
  DeleteObject(body);
  return CloseEnhMetaFile(dc);
}

std::string TempName(const char* name) {
  char folder[MAX_PATH + 1];
  GetTempPathA(sizeof folder, folder);
  return std::string(folder) + name;
}

struct Timing {
  double open;
  double page[3];
};

// Each of the three rounds loads the file anew and decodes one of the three pages, so every decode
// starts from a freshly opened list; the open time is the average of the three loads.
Timing OpenAndDecode(const std::string& file, const int pages[3], size_t* peakGrowth) {
  Timing t = {};
  size_t base = WorkingSet();
  size_t peak = base;
  for (int i = 0; i < 3; ++i) {
    auto start = Clock::now();
    TRpPageList list;
    list.LoadFromFile(file);
    t.open += Since(start) / 3;
    auto decode = Clock::now();
    std::unique_ptr<TMetafile> page(list.GetPage(pages[i]));
    t.page[i] = Since(decode);
    if (!page) {
      std::printf("page %d missing\n", pages[i]);
      std::exit(1);
    }
    // Growth is the highest working set sampled after a decode, less the working set at entry.
    size_t now = WorkingSet();
    if (now > peak)
      peak = now;
  }
  *peakGrowth = peak - base;
  return t;
}

} // namespace

int main(int argc, char** argv) {
  // Default of 1000 pages; at least 3 so the last page exists: 1000 gives pages 1, 500 and 1000,
  // and 3 gives 1, 1 and 3.
  int count = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (count < 3)
    count = 3;
  const int pages[3] = {1, count / 2, count};

  auto start = Clock::now();
  std::vector<std::vector<BYTE>> bits;
  for (int n = 1; n <= count; ++n) {
    HENHMETAFILE h = DrawPage(n);
    // A call with no buffer returns the size, which sizes the buffer for the second call.
    UINT size = GetEnhMetaFileBits(h, 0, nullptr);
    bits.emplace_back(size);
    GetEnhMetaFileBits(h, size, bits.back().data());
    DeleteEnhMetaFile(h);
  }
  double drawTime = Since(start);
  double plainBytes = 0;
  for (auto& b : bits)
    plainBytes += b.size();
  std::printf("pages: %d, EMF bytes %.1f MB (%.0f bytes a page), drawn in %.2f s\n", count,
              plainBytes / 1e6, plainBytes / count, drawTime);

  // Coder throughput on memory streams: whole pages at once (as the page
  // list codes them) and one symbol a call.
  for (bool whole : {true, false}) {
    // Each page gets its own coder on the one shared stream, so the coded pages follow each other
    // and expanding reads them back in the same order.
    TMemoryStream coded;
    start = Clock::now();
    for (auto& b : bits) {
      TRpCompress coder(&coded, true);
      if (whole)
        coder.CompressBuffer(b.data(), static_cast<int>(b.size()));
      else
        for (BYTE c : b)
          coder.Compress(c);
    }
    double compressTime = Since(start);
    // Rewinds the shared stream so the expanding coders read from its start.
    coded.SetPosition(0);
    std::vector<BYTE> out;
    start = Clock::now();
    for (auto& b : bits) {
      // Each output is sized to the page's known length, which tells the expander how much to
      // produce.
      out.resize(b.size());
      TRpCompress coder(&coded, false);
      if (whole)
        coder.ExpandBuffer(out.data(), static_cast<int>(out.size()));
      else
        for (size_t i = 0; i < b.size(); ++i)
          coder.Expand(out[i]);
    }
    double expandTime = Since(start);
    std::printf("coder (memory stream, %s): compress %.1f MB/s, expand %.1f MB/s, ratio %.3f\n",
                whole ? "whole pages" : "one symbol a call", plainBytes / 1e6 / compressTime,
                plainBytes / 1e6 / expandTime, coded.Size() / plainBytes);
  }

  for (bool compression : {false, true}) {
    std::string file = TempName(compression ? "rpfbench_c.rpf" : "rpfbench_u.rpf");
    start = Clock::now();
    {
      TRpPageList list;
      list.SetCompression(compression);
      list.SetStream(new TRpStream(100000));
      for (auto& b : bits) {
        TMetafile page;
        page.CreateFromBits(b.data(), static_cast<uint32_t>(b.size()));
        list.AddPage(page);
      }
      list.Finish();
      // The list is in a block of its own so it is destroyed before the file's size is read.
      list.SaveToFile(file);
    }
    double writeTime = Since(start);
    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Only the low 32 bits of the size are read.
    DWORD fileSize = GetFileSize(h, nullptr);
    CloseHandle(h);
    std::printf("\n%s: file %.1f MB (%.3f of the EMF bytes), produced and saved in %.2f s\n",
                compression ? "compressed" : "uncompressed", fileSize / 1e6, fileSize / plainBytes,
                writeTime);
    size_t growth = 0;
    Timing t = OpenAndDecode(file, pages, &growth);
    std::printf("  open %.2f ms; decode page %d: %.2f ms, page %d: %.2f ms, page %d: %.2f ms\n",
                t.open * 1e3, pages[0], t.page[0] * 1e3, pages[1], t.page[1] * 1e3, pages[2],
                t.page[2] * 1e3);
    std::printf("  working set growth while decoding: %.2f MB\n", growth / 1e6);

    // Reading on in order (as the preview pages forward), one link a page.
    TRpPageList list;
    list.LoadFromFile(file);
    start = Clock::now();
    for (int n = 1; n <= count; ++n)
      std::unique_ptr<TMetafile>(list.GetPage(n));
    std::printf("  all pages in order: %.2f ms a page\n", Since(start) * 1e3 / count);
    DeleteFileA(file.c_str());
  }

  // GDI playing one page on a screen-sized bitmap, for comparison.
  HENHMETAFILE page = SetEnhMetaFileBits(static_cast<UINT>(bits[count / 2].size()), bits[count / 2].data());
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 800, 1130);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT r = {0, 0, 800, 1130};
  start = Clock::now();
  const int plays = 20;
  for (int i = 0; i < plays; ++i) {
    // The bitmap is cleared to white before each play, so every play draws the same amount.
    PatBlt(dc, 0, 0, 800, 1130, WHITENESS);
    PlayEnhMetaFile(dc, page, &r);
  }
  // Flushing waits for batched GDI calls, so their work falls inside the timing.
  GdiFlush();
  std::printf("\nGDI plays one page on an 800x1130 bitmap in %.2f ms\n", Since(start) * 1e3 / plays);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  DeleteEnhMetaFile(page);
  return 0;
}
