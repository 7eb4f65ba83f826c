// Robustness of the import with a fixed seed: thousands of damaged copies of
// the fixtures (cut short, record headers and bodies changed, huge counts)
// open with 0 or 1 in bounded time and memory, and closing frees everything.
#include <windows.h>
#include <psapi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <random>
#include <thread>

#include "XLSWorkbook.h"
#include "book_builder.h"
#include "dialog_answer.h"
#include "robust_util.h"
#include "main.h"
#include "platform/exceptions.h"
#include "platform/messages.h"

using namespace xlstest;

namespace {

// Plain sources are written as the file itself, while Book5 and Book8 sources are written as the
// Book or Workbook stream of a compound file.
struct Source {
  enum Kind { Plain, Book5, Book8 } kind;
  Bytes stream;
};

// Offsets of the record headers of a stream.
std::vector<size_t> Headers(const Bytes& s) {
  std::vector<size_t> at;
  // Follows the declared lengths without checking that each body fits, so the last offset may
  // begin a record that is cut short; for example, 09 08 02 00 xx xx 0A 00 00 00 gives offsets 0
  // and 6.
  for (size_t p = 0; p + 4 <= s.size(); p += 4 + (s[p + 2] | (s[p + 3] << 8)))
    at.push_back(p);
  return at;
}

// Applies one to three edits to a copy of in; the headers are found anew before each edit because
// earlier edits move them, and h is 0 when no header is found.
Bytes Mutate(const Bytes& in, std::mt19937& rng) {
  Bytes s = in;
  // pick(n) draws uniformly from 0..n-1 and answers 0 for n = 0, so an empty range never reaches
  // the distribution.
  auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
  const int edits = 1 + static_cast<int>(pick(3));
  for (int e = 0; e < edits && !s.empty(); ++e) {
    std::vector<size_t> heads = Headers(s);
    size_t h = heads.empty() ? 0 : heads[pick(heads.size())];
    switch (pick(6)) {
    // pick(s.size()) is below the size, so every cut removes at least one byte, and the loop stops
    // once s is empty.
    case 0: s.resize(pick(s.size())); break;                           // cut short
    // XOR with 1..255 always changes one of the two id bytes.
    case 1: if (h + 1 < s.size()) s[h + pick(2)] ^= static_cast<uint8_t>(1 + pick(255)); break; // record id
    case 2:                                                            // record length
      if (h + 3 < s.size()) {
        // One time in three the length is 0xFFFF, past any remaining data; otherwise it is 0..63.
        uint16_t len = static_cast<uint16_t>(pick(3) == 0 ? 0xFFFF : pick(64));
        s[h + 2] = static_cast<uint8_t>(len);
        s[h + 3] = static_cast<uint8_t>(len >> 8);
      }
      break;
    case 3: s[pick(s.size())] ^= static_cast<uint8_t>(1 + pick(255)); break; // body byte
    case 4: {                                                          // a huge count in a body
      // p lands 0..11 bytes after the chosen header's end; the loop bound is drawn again on each
      // test from i = 2 onward, so 2, 3 or 4 bytes become 0xFF or 0x7F, such as FF FF 7F FF.
      size_t p = h + 4 + pick(12);
      for (size_t i = 0; i < 2 + 2 * pick(2) && p + i < s.size(); ++i)
        s[p + i] = pick(2) ? 0xFF : 0x7F;
      break;
    }
    default: {                                                         // a record dropped or doubled
      if (heads.size() < 2)
        break;
      // k stops before the last header, so the record spans heads[k] to heads[k+1], and the last
      // record is never dropped or doubled.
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

// Private bytes committed by the process; the call's result is not checked, so a failure leaves
// the zeroed 0.
size_t Usage() {
  PROCESS_MEMORY_COUNTERS c = {};
  c.cb = sizeof c;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
  return c.PagefileUsage;
}

} // namespace

TEST(XlsRobust, MutatedWorkbooksOpenOrFailCleanly) {
  int messages = 0;
  // Counts every message the import shows; the count is reported as a property at the end, and the
  // hook is cleared before that.
  platform::SetShowMessageHook([&](const std::string&) { ++messages; });
  const std::string folder = XLS_FIXTURES "/import/";
  std::vector<Source> sources;
  // BIFF5 fixtures keep their records in a stream named Book, BIFF8 fixtures in one named
  // Workbook.
  for (const char* n : {"sheetjs_biff5", "gnumeric_biff5"})
    sources.push_back({Source::Book5, ReadStream(folder + n + ".xls", L"Book")});
  for (const char* n : {"sheetjs_biff8", "xlwt_three", "xlwt_types", "gnumeric_biff8", "libreoffice_shared8",
                        "names_gnumeric", "names_libreoffice", "names_poi"})
    sources.push_back({Source::Book8, ReadStream(folder + n + ".xls", L"Workbook")});
  sources.push_back({Source::Plain, ReadAll(folder + "sheetjs_biff2.xls")});
  {
    // A small worksheet built in place: a first 0x0409 record with 0x10 in its second word, the
    // four records of r, then an empty 0x000A record that ends the stream.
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
  // A missing fixture fails here instead of feeding empty streams to Mutate.
  for (const Source& s : sources)
    ASSERT_FALSE(s.stream.empty());

  SheetDialogAnswerer answer(GetCurrentThreadId());

  // With the fixed seed every run produces the same 3000 inputs, so a failing round number,
  // printed by the assertions or by XLS_ROBUST_TRACE, can be replayed.
  std::mt19937 rng(20261214);
  const std::string path = TempPath("mutated.xls");
  const int rounds = 3000;
  size_t baseline = 0;
  double slowest = 0;
  int opened = 0;
  for (int i = 0; i < rounds; ++i) {
    // Sources are taken in turn: with the 12 sources above, round 13 mutates source 1.
    const Source& src = sources[static_cast<size_t>(i) % sources.size()];
    Bytes m = Mutate(src.stream, rng);
    // The file is deleted first, so nothing of the previous round's file remains under a plain
    // write.
    DeleteFileA(path.c_str());
    if (src.kind == Source::Plain)
      WriteFile(path, m);
    else
      WriteCompound(path, {{src.kind == Source::Book8 ? L"Workbook" : L"Book", m}});
    if (getenv("XLS_ROBUST_TRACE"))
      fprintf(stderr, "round %d source %zu\n", i, static_cast<size_t>(i) % sources.size());
    // The timing covers the open, the row reads and the formatting of cells and names, but not the
    // writing of the file.
    auto t0 = std::chrono::steady_clock::now();
    int32_t rc = ImpOpenFile(nullptr, path.c_str());
    // Any code other than 0 or 1 stops the test and reports the round index.
    ASSERT_TRUE(rc == 0 || rc == 1) << i;
    if (rc == 0) {
      ++opened;
      int rows = 0;
      double v;
      // Reads at most 70000 rows, asking for fields 0..3 of each and passing 0 and 1 as the last
      // argument on alternate rows.
      while (ImpReadRecord() == 0 && rows < 70000) {
        for (int c = 0; c < 4; ++c)
          ImpGetField(c, nullptr, &v, rows & 1);
        ++rows;
      }
      // Formula text of every formula cell and user name: a text or an
      // error of the family, never a crash.
      xls::TXLSWorkbook* book = xls::ImportWorkbook();
      book->ShowFormulas = true;
      // Only the first 64 rows and 8 columns of each sheet are formatted, which bounds the work of
      // a round.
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
    // Takes the worst single round, whether the file opened or not.
    slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    // Close must answer 0 after every round, opened or refused, and afterwards no workbook may
    // remain.
    EXPECT_EQ(ImpCloseFile(), 0);
    EXPECT_EQ(xls::ImportWorkbook(), nullptr);
    // The baseline is taken after round 200, so growth during the first rounds is not counted
    // against the open/close cycles that follow.
    if (i == 200)
      baseline = Usage();
  }
  answer.Stop();
  DeleteFileA(path.c_str());
  platform::SetShowMessageHook(nullptr);
  // No round may take 5 seconds or more.
  EXPECT_LT(slowest, 5.0);
  // At least 301 of the 3000 rounds must open.
  EXPECT_GT(opened, rounds / 10); // the mutations leave many files readable
  // Closing frees what each open took: no growth beyond noise.
  EXPECT_LT(Usage(), baseline + 16u * 1024 * 1024);
  PROCESS_MEMORY_COUNTERS c = {};
  c.cb = sizeof c;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c);
  // The peak bounds the memory of the worst single round, such as one where a huge count is read,
  // at 512 MiB.
  EXPECT_LT(c.PeakPagefileUsage, 512u * 1024 * 1024);
  RecordProperty("opened", opened);
  RecordProperty("messages", messages);
}

namespace {

// The workbook and sheet settings records and HLINK.
const uint16_t kSettingsIds[] = {0x000C, 0x000D, 0x000E, 0x000F, 0x0010, 0x0011, 0x0014, 0x0015, 0x0019, 0x001A,
                                 0x001B, 0x0022, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x003D, 0x0040,
                                 0x0041, 0x0055, 0x005C, 0x005F, 0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x008C,
                                 0x008D, 0x00A0, 0x00A1, 0x00DA, 0x00E5, 0x01AF, 0x01B7, 0x01B8, 0x0225, 0x023E};

// A linear search over the 40 ids of kSettingsIds.
bool IsSettings(uint16_t id) { return std::find(std::begin(kSettingsIds), std::end(kSettingsIds), id) != std::end(kSettingsIds); }

// Changes the settings records of a one-sheet workbook (and adds some to
// its sheet); every other record stays as it is.
void MutateSettings(std::vector<RawRecord>& recs, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
  // put writes the low size bytes of v little-endian at offset at and skips bytes past the body's
  // end, so a value near the end is written only in part and the body never grows.
  auto put = [](Bytes& b, size_t at, uint32_t v, size_t size) {
    for (size_t i = 0; i < size && at + i < b.size(); ++i)
      b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // The sheet substream's BOF: the first record of a worksheet file, else
  // the one after the globals.
  size_t sheetBof = 0;
  // A first record with 0x0010 in body bytes 2..3 marks a worksheet file whose BOF is record 0;
  // otherwise the BOF follows the first 0x000A record, and when none exists sheetBof ends at
  // recs.size() + 1, so nothing is inserted.
  if (recs.empty() || recs[0].body.size() < 4 || (recs[0].body[2] | (recs[0].body[3] << 8)) != 0x0010) {
    while (sheetBof < recs.size() && recs[sheetBof].id != 0x000A)
      ++sheetBof;
    ++sheetBof;
  }
  // The positions of the settings records are collected again for each edit, because inserts and
  // erases move them.
  const int edits = 1 + static_cast<int>(pick(3));
  for (int e = 0; e < edits; ++e) {
    std::vector<size_t> at;
    for (size_t i = 0; i < recs.size(); ++i)
      if (IsSettings(recs[i].id))
        at.push_back(i);
    const size_t kind = pick(7);
    if (kind == 5 || at.empty()) { // a new one in the sheet
      // Random bytes, 0..39 of them two times in three and 0..599 otherwise; when settings records
      // exist, half the time a copy of one of them is used instead.
      RawRecord r{kSettingsIds[pick(std::size(kSettingsIds))], Bytes(pick(3) ? pick(40) : pick(600))};
      for (uint8_t& x : r.body)
        x = static_cast<uint8_t>(pick(256));
      if (!at.empty() && pick(2))
        r = recs[at[pick(at.size())]];
      if (sheetBof + 1 < recs.size())
        recs.insert(recs.begin() + static_cast<long>(sheetBof + 1 + pick(recs.size() - sheetBof - 1)), r);
      continue;
    }
    const size_t where = at[pick(at.size())];
    RawRecord& r = recs[where];
    Bytes& b = r.body;
    const uint32_t n = static_cast<uint32_t>(b.size());
    // Edge values for counts and lengths, including the body size n and its half; for an empty
    // body, n / 2 - 1 wraps to 0xFFFFFFFF.
    const uint32_t edges[] = {0, 1, 2, 0x7F, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF, n, n / 2, n / 2 - 1,
                              static_cast<uint32_t>(rng())};
    switch (kind) {
    case 0: // bytes of the body
      for (size_t k = 1 + pick(4); k > 0 && !b.empty(); --k)
        b[pick(b.size())] ^= static_cast<uint8_t>(1 + pick(255));
      break;
    case 1: { // a count, length or option word at a known or any place
      // Fixed offsets, plus any offset up to the body's end; put clips a value that runs past the
      // end.
      const size_t places[] = {0, 2, 4, 6, 8, 10, 12, 28, 32, 36, 48, 52, pick(n + 1)};
      put(b, places[pick(std::size(places))], edges[pick(std::size(edges))], pick(2) ? 2 : 4);
      break;
    }
    // Keeps 0..size bytes, so the body may also stay whole.
    case 2: b.resize(pick(b.size() + 1)); break; // cut short
    case 3: {                                   // longer, up to past the record buffer
      // Either a few bytes longer or one of the fixed sizes around 2080 and 8224; a body already
      // longer than the size chosen is shortened instead, and added bytes are zero at least one
      // time in three.
      const size_t sizes[] = {b.size() + 1 + pick(64), 2079, 2080, 2081, 8223, 8224, 8225};
      const size_t old = b.size();
      b.resize(sizes[pick(std::size(sizes))]);
      for (size_t i = old; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(pick(3) ? pick(256) : 0);
      break;
    }
    case 4: // HLINK option flags and text lengths
      if (r.id == 0x01B8) {
        const uint32_t flags[] = {0x03, 0x17, 0x15, 0x1C, 0x14, 0x08, 0x01, 0x103, static_cast<uint32_t>(rng())};
        // The flags go at body offset 28; half the time an edge value also goes at offset 32 or at
        // an even offset from 48 to 126.
        put(b, 28, flags[pick(std::size(flags))], 4);
        if (pick(2))
          put(b, pick(2) ? 32 : 48 + 2 * pick(40), edges[pick(std::size(edges))], 4);
      } else {
        // Any other settings record gets an edge value in its first word.
        put(b, 0, edges[pick(std::size(edges))], 2);
      }
      break;
    default: { // doubled in place or dropped
      // The copy is taken before the insert, because inserting can reallocate recs and leave r
      // dangling.
      const RawRecord copy = r;
      if (pick(2))
        recs.insert(recs.begin() + static_cast<long>(where), copy);
      else
        recs.erase(recs.begin() + static_cast<long>(where));
      break;
    }
    }
  }
}

} // namespace

// The settings records of peer-written workbooks (each sheet as a workbook
// of its own, so that no sheet dialog appears) and of a BIFF4 worksheet,
// changed with a fixed seed: every import answers 0 within its time and
// gives the fields of the workbook before the change.
TEST(XlsRobust, MutatedSettingsRecordsLeaveTheFieldsAlone) {
  int messages = 0;
  platform::SetShowMessageHook([&](const std::string&) { ++messages; });
  // biff8 chooses the stream name, plain writes the records as the file itself, and rows holds the
  // import of the unchanged source.
  struct Source {
    bool biff8, plain;
    Bytes stream;
    std::vector<std::string> rows;
  };
  std::vector<Source> sources;
  const std::string folder = XLS_FIXTURES "/settings/";
  for (const char* n : {"writeexcel_settings", "libreoffice_settings", "gnumeric_settings5", "gnumeric_settings8",
                        "poi_settings"}) {
    // Only gnumeric_settings5 is BIFF5 and is read from its Book stream.
    const bool biff8 = std::string(n) != "gnumeric_settings5";
    for (Bytes& b : SingleSheetBooks(ReadStream(folder + n + ".xls", biff8 ? L"Workbook" : L"Book")))
      sources.push_back({biff8, false, std::move(b), {}});
  }
  {
    // A worksheet file whose settings records lie between its cells and its final 0x000A record.
    Records r;
    r.add(0x0409, Body().u16(0).u16(0x10));
    r.add(0x003D, Body().u16(1).u16(2).u16(3).u16(4).u8(1).u8(0));
    r.add(0x005C, Body().u8(4).str("User").zeros(27));
    r.add(0x0200, Body().u16(0).u16(3).u16(0).u16(2));
    r.add(0x0203, Cell(0, 0).f64(1.5)).add(0x0204, Cell(1, 1).u16(2).str("ab")).add(0x0203, Cell(2, 0).f64(-3));
    r.add(0x0014, Body().u8(3).str("&CH")).add(0x001B, Body().u16(1).u16(2)).add(0x00A1, Body().u16(1).zeros(10));
    r.add(0x023E, Body().u16(0x0006).zeros(8)).add(0x0041, Body().zeros(10)).add(0x0081, Body().u16(0x04C1));
    r.add(0x0026, Body().f64(0.5)).add(0x00E5, Body().u16(1).u16(0).u16(1).u16(0).u16(1));
    r.add(0x000A, Bytes{});
    sources.push_back({false, true, r.bytes, {}});
  }

  const std::string path = TempPath("settings.xls");
  auto write = [&](const Source& s, const Bytes& stream) {
    DeleteFileA(path.c_str());
    if (s.plain)
      WriteFile(path, stream);
    else
      WriteCompound(path, {{s.biff8 ? L"Workbook" : L"Book", stream}});
  };
  // Each unchanged source must open with 0 and give at least one row; those rows are what every
  // mutation of that source has to reproduce.
  for (Source& s : sources) {
    write(s, s.stream);
    ASSERT_EQ(ImpOpenFile(nullptr, path.c_str()), 0);
    s.rows = ImportedRows();
    ImpCloseFile();
    ASSERT_FALSE(s.rows.empty());
  }

  // The watchdog ends the process when one import takes more than 10 seconds, while the 5-second
  // check below catches slower rounds under that limit.
  Watchdog watchdog(10000);
  std::mt19937 rng(20261215);
  const int rounds = 5000;
  double slowest = 0;
  for (int i = 0; i < rounds; ++i) {
    const Source& src = sources[static_cast<size_t>(i) % sources.size()];
    // The records are framed again by StreamOf, so the mutations change the contents and order of
    // records but never their framing.
    std::vector<RawRecord> recs = RecordsOf(src.stream);
    MutateSettings(recs, rng);
    write(src, StreamOf(recs));
    watchdog.Start(i);
    const int32_t rc = ImpOpenFile(nullptr, path.c_str());
    ASSERT_TRUE(rc == 0 || rc == 1) << i;
    // A 1 passes the assertion above but is recorded as a failure here, and the rounds go on.
    EXPECT_EQ(rc, 0) << i;
    if (rc == 0) {
      // The rows must equal the unchanged source's rows field for field.
      EXPECT_EQ(ImportedRows(), src.rows) << i;
    }
    EXPECT_EQ(ImpCloseFile(), 0);
    slowest = std::max(slowest, watchdog.Stop());
  }
  DeleteFileA(path.c_str());
  platform::SetShowMessageHook(nullptr);
  EXPECT_LT(slowest, 5.0);
  RecordProperty("messages", messages);
}
