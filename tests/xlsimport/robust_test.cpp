// Robustness of the import with a fixed seed: thousands of damaged copies of
// the fixtures (cut short, record headers and bodies changed, huge counts)
// open with 0 or 1 in bounded time and memory, and closing frees everything.
#include <windows.h>
#include <psapi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "XLSWorkbook.h"
#include "book_builder.h"
#include "dialog_answer.h"
#include "main.h"
#include "platform/exceptions.h"
#include "platform/messages.h"

using namespace xlstest;

namespace {

struct Source {
  enum Kind { Plain, Book5, Book8 } kind;
  Bytes stream;
};

Bytes ReadAll(const std::string& path) {
  Bytes out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f)
    return out;
  uint8_t buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

// Offsets of the record headers of a stream.
std::vector<size_t> Headers(const Bytes& s) {
  std::vector<size_t> at;
  for (size_t p = 0; p + 4 <= s.size(); p += 4 + (s[p + 2] | (s[p + 3] << 8)))
    at.push_back(p);
  return at;
}

Bytes Mutate(const Bytes& in, std::mt19937& rng) {
  Bytes s = in;
  auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
  const int edits = 1 + static_cast<int>(pick(3));
  for (int e = 0; e < edits && !s.empty(); ++e) {
    std::vector<size_t> heads = Headers(s);
    size_t h = heads.empty() ? 0 : heads[pick(heads.size())];
    switch (pick(6)) {
    case 0: s.resize(pick(s.size())); break;                           // cut short
    case 1: if (h + 1 < s.size()) s[h + pick(2)] ^= static_cast<uint8_t>(1 + pick(255)); break; // record id
    case 2:                                                            // record length
      if (h + 3 < s.size()) {
        uint16_t len = static_cast<uint16_t>(pick(3) == 0 ? 0xFFFF : pick(64));
        s[h + 2] = static_cast<uint8_t>(len);
        s[h + 3] = static_cast<uint8_t>(len >> 8);
      }
      break;
    case 3: s[pick(s.size())] ^= static_cast<uint8_t>(1 + pick(255)); break; // body byte
    case 4: {                                                          // a huge count in a body
      size_t p = h + 4 + pick(12);
      for (size_t i = 0; i < 2 + 2 * pick(2) && p + i < s.size(); ++i)
        s[p + i] = pick(2) ? 0xFF : 0x7F;
      break;
    }
    default: {                                                         // a record dropped or doubled
      if (heads.size() < 2)
        break;
      size_t k = pick(heads.size() - 1);
      Bytes rec(s.begin() + static_cast<long>(heads[k]), s.begin() + static_cast<long>(std::min(heads[k + 1], s.size())));
      if (pick(2))
        s.erase(s.begin() + static_cast<long>(heads[k]), s.begin() + static_cast<long>(std::min(heads[k + 1], s.size())));
      else
        s.insert(s.begin() + static_cast<long>(heads[k]), rec.begin(), rec.end());
      break;
    }
    }
  }
  return s;
}

size_t Usage() {
  PROCESS_MEMORY_COUNTERS c = {};
  c.cb = sizeof c;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
  return c.PagefileUsage;
}

} // namespace

TEST(XlsRobust, MutatedWorkbooksOpenOrFailCleanly) {
  int messages = 0;
  platform::SetShowMessageHook([&](const std::string&) { ++messages; });
  const std::string folder = XLS_FIXTURES "/import/";
  std::vector<Source> sources;
  for (const char* n : {"sheetjs_biff5", "gnumeric_biff5"})
    sources.push_back({Source::Book5, ReadStream(folder + n + ".xls", L"Book")});
  for (const char* n : {"sheetjs_biff8", "xlwt_three", "xlwt_types", "gnumeric_biff8", "libreoffice_shared8",
                        "names_gnumeric", "names_libreoffice", "names_poi"})
    sources.push_back({Source::Book8, ReadStream(folder + n + ".xls", L"Workbook")});
  sources.push_back({Source::Plain, ReadAll(folder + "sheetjs_biff2.xls")});
  {
    Records r;
    r.add(0x0206, Cell(0, 0).f64(2.0).u16(0).u16(1).u8(0x1E));
    r.add(0x0406, Cell(1, 1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0xFF).u8(0xFF).u16(0).u16(1).u8(0x1E));
    r.add(0x0207, Body().u16(3).str("str"));
    r.add(0x0200, Body().u16(0).u16(4).u16(0).u16(3));
    Bytes plain;
    Records whole;
    whole.add(0x0409, Body().u16(0).u16(0x10));
    whole.bytes.insert(whole.bytes.end(), r.bytes.begin(), r.bytes.end());
    whole.add(0x000A, Bytes{});
    sources.push_back({Source::Plain, whole.bytes});
  }
  for (const Source& s : sources)
    ASSERT_FALSE(s.stream.empty());

  SheetDialogAnswerer answer(GetCurrentThreadId());

  std::mt19937 rng(20261214);
  const std::string path = TempPath("mutated.xls");
  const int rounds = 3000;
  size_t baseline = 0;
  double slowest = 0;
  int opened = 0;
  for (int i = 0; i < rounds; ++i) {
    const Source& src = sources[static_cast<size_t>(i) % sources.size()];
    Bytes m = Mutate(src.stream, rng);
    DeleteFileA(path.c_str());
    if (src.kind == Source::Plain)
      WriteFile(path, m);
    else
      WriteCompound(path, {{src.kind == Source::Book8 ? L"Workbook" : L"Book", m}});
    if (getenv("XLS_ROBUST_TRACE"))
      fprintf(stderr, "round %d source %zu\n", i, static_cast<size_t>(i) % sources.size());
    auto t0 = std::chrono::steady_clock::now();
    int32_t rc = ImpOpenFile(nullptr, path.c_str());
    ASSERT_TRUE(rc == 0 || rc == 1) << i;
    if (rc == 0) {
      ++opened;
      int rows = 0;
      double v;
      while (ImpReadRecord() == 0 && rows < 70000) {
        for (int c = 0; c < 4; ++c)
          ImpGetField(c, nullptr, &v, rows & 1);
        ++rows;
      }
      // Formula text of every formula cell and user name: a text or an
      // error of the family, never a crash.
      xls::TXLSWorkbook* book = xls::ImportWorkbook();
      book->ShowFormulas = true;
      for (int k = 0; k < book->Sheets().Count(); ++k) {
        xls::TSheet* sheet = book->Sheets().GetItem(k);
        for (int r = 0; r < 64; ++r)
          for (int c = 0; c < 8; ++c) {
            try {
              sheet->CellAsText(c, r);
            } catch (const platform::Exception&) {
            }
          }
      }
      for (int k = 0; k < book->AreaNames().Count(); ++k) {
        try {
          book->AreaNames().GetItem(k)->GetNameDef();
        } catch (const platform::Exception&) {
        }
      }
    }
    slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    EXPECT_EQ(ImpCloseFile(), 0);
    EXPECT_EQ(xls::ImportWorkbook(), nullptr);
    if (i == 200)
      baseline = Usage();
  }
  answer.Stop();
  DeleteFileA(path.c_str());
  platform::SetShowMessageHook(nullptr);
  EXPECT_LT(slowest, 5.0);
  EXPECT_GT(opened, rounds / 10); // the mutations leave many files readable
  // Closing frees what each open took: no growth beyond noise.
  EXPECT_LT(Usage(), baseline + 16u * 1024 * 1024);
  PROCESS_MEMORY_COUNTERS c = {};
  c.cb = sizeof c;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
  EXPECT_LT(c.PeakPagefileUsage, 512u * 1024 * 1024);
  RecordProperty("opened", opened);
  RecordProperty("messages", messages);
}
