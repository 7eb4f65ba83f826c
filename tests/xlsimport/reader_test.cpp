// The workbook reader on workbooks made by the record builder: the record
// loop and its sheets, every cell record layout, formula results found by
// reading ahead, shared formulas, and damaged or refused files.
#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <functional>
#include <random>
#include <tuple>

#include "SharedFormula.h"
#include "XLSReader.h"
#include "XLSWorkbook.h"
#include "ask.h"
#include "main.h"
#include "book_builder.h"
#include "expected.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/strutil.h"

using namespace xls;
using namespace xlstest;

namespace {

// Returns the message of any `platform::Exception` that `Read` throws, or "(read)" when it
// succeeds. Other exception types propagate to the test.
std::string ReadError(const std::string& path) {
  TXLSWorkbook book;
  book.Filename = path;
  try {
    book.Read();
  } catch (const platform::Exception& e) {
    return e.Message();
  }
  return "(read)";
}

// Note the order: column before row here. The record helpers `Cell` and `Formula` take the row
// first.
struct Expect {
  int sheet, col, row;
  std::string text;
};

// `ASSERT_LT` returns only from this helper, so the calling test carries on after a missing sheet.
void CheckCells(TXLSWorkbook& book, const std::vector<Expect>& expect, const std::string& what) {
  for (const Expect& e : expect) {
    ASSERT_LT(e.sheet, book.Sheets().Count()) << what;
    EXPECT_EQ(book.Sheets().GetItem(e.sheet)->CellAsText(e.col, e.row), e.text)
        << what << " sheet " << e.sheet << " col " << e.col << " row " << e.row;
  }
}

// Returns null when the sheet stores no cell at that column and row.
TCell* CellAt(TXLSWorkbook& book, int sheet, int col, int row) {
  return book.Sheets().GetItem(sheet)->Cells().FindCell(CellKey(col, row));
}

} // namespace

// Bit 0 divides by 100, and bit 1 selects a signed integer in the upper 30 bits; otherwise those
// bits are the top of a double. For example, 6 = (1<<2)|2 gives 1, 7 gives 0.01, and 0xFFFFFFFE
// shifts to -1.
TEST(XlsReaderRK, DecodesTheFourForms) {
  struct {
    uint32_t value;
    double expected;
  } cases[] = {
      {0x3FF00000u, 1.0}, {0x3FF00001u, 0.01}, {6, 1}, {7, 0.01}, {0xFFFFFFFEu, -1}, {0xFFFFFFFFu, -0.01},
      {static_cast<uint32_t>(12345 << 2) | 2u, 12345}, {0xC0000000u, -2.0},
  };
  // Printing in hex identifies the failing encoding.
  for (auto& c : cases)
    EXPECT_DOUBLE_EQ(TXLSReader::DecodeRK(c.value), c.expected) << std::hex << c.value;
}

TEST(XlsSharedFormula, FixUpOfRelativeTokens) {
  struct Case {
    bool biff8;
    Bytes in;
    int col, row;
    Bytes out;
  } cases[] = {
      {true, {0x2C, 0x00, 0x00, 0xFF, 0xC0}, 1, 2, {0x24, 0x02, 0x00, 0x00, 0xC0}},
      {true, {0x2C, 0x05, 0x00, 0x03, 0x00}, 7, 9, {0x24, 0x05, 0x00, 0x03, 0x00}},
      {false, {0x2C, 0x01, 0x80, 0xFF}, 2, 9, {0x24, 0x0A, 0x80, 0xFF}},
      // Value class and array class variants, an area, operators and a function between.
      {true, {0x4C, 0x01, 0x00, 0x00, 0xC0, 0x6D, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0xC0, 0x02, 0xC0, 0x03, 0x41, 0x04, 0x00},
       3, 10,
       {0x44, 0x0B, 0x00, 0x03, 0xC0, 0x65, 0x09, 0x00, 0x0B, 0x00, 0x03, 0xC0, 0x05, 0xC0, 0x03, 0x41, 0x04, 0x00}},
      // BIFF5 area: rows with bit 15, columns with bit 14.
      {false, {0x2D, 0x01, 0xC0, 0x02, 0x80, 0xFE, 0x05}, 4, 4, {0x25, 0x05, 0xC0, 0x06, 0x80, 0x02, 0x05}},
      // No relative token: unchanged; a string token and an attribute are stepped over.
      {true, {0x17, 0x02, 0x00, 'a', 'b', 0x19, 0x10, 0x00, 0x00, 0x1E, 0x07, 0x00}, 5, 5,
       {0x17, 0x02, 0x00, 'a', 'b', 0x19, 0x10, 0x00, 0x00, 0x1E, 0x07, 0x00}},
  };
  // Each case rewrites a copy in place using the cell's column and row, then compares it with the
  // expected bytes. The last case shows that tokens with nothing relative pass through unchanged.
  for (Case& c : cases) {
    Bytes t = c.in;
    AdjustSharedFormula(c.biff8, t.data(), static_cast<int>(t.size()), c.col, c.row);
    EXPECT_EQ(t, c.out);
  }
  // Returns the thrown message, or "(none)" when the token walk finishes without error.
  auto error = [](bool biff8, Bytes t) {
    try {
      AdjustSharedFormula(biff8, t.data(), static_cast<int>(t.size()), 0, 0);
    } catch (const platform::Exception& e) {
      return e.Message();
    }
    return std::string("(none)");
  };
  // The message names the offending token byte in two uppercase hex digits.
  EXPECT_EQ(error(true, {0x03, 0x18, 0x01}), "Unknown ptg[18] in Shared Formula");
  EXPECT_EQ(error(false, {0x38}), "Unknown ptg[38] in Shared Formula");
  EXPECT_EQ(error(true, {0x58, 0x00, 0x00}), "(none)");
  EXPECT_EQ(error(true, {0xFF}), "Unknown ptg[FF] in Shared Formula");
  // A token cut off by the end of the tokens is not read past.
  EXPECT_EQ(error(true, {0x2C, 0x01, 0x00}), "Unknown ptg[2C] in Shared Formula");
  EXPECT_EQ(error(true, {0x17, 0x09, 0x00, 'a'}), "Unknown ptg[17] in Shared Formula");
}

TEST(XlsWorkbook, DefaultsAndSetters) {
  TXLSWorkbook book;
  // A new workbook targets Excel 97 with an 8224-byte record buffer. Switching to Excel 5.0
  // shrinks both the buffer and the SST's maximum record to 2080, and switching back restores
  // 8224.
  EXPECT_EQ(book.GetVersion(), xvExcel97);
  EXPECT_EQ(book.RecordBufferSize(), 8224u);
  EXPECT_EQ(book.GetCodepage(), 1200);
  EXPECT_EQ(book.Sheets().Count(), 1);
  EXPECT_EQ(book.Fonts().Count(), 5);
  EXPECT_EQ(book.Formats().Count(), 1);
  EXPECT_EQ(book.Workbook.Width, 10000);
  book.SetVersion(xvExcel50);
  EXPECT_EQ(book.RecordBufferSize(), 2080u);
  EXPECT_EQ(book.Sheets().SST().MaxRecordSize(), 2080u);
  book.SetVersion(xvExcel97);
  EXPECT_EQ(book.RecordBufferSize(), 8224u);
  // A codepage of 0 falls back to 1252, and an argument separator of 0 falls back to the locale's
  // list separator.
  book.SetCodepage(0);
  EXPECT_EQ(book.GetCodepage(), 1252);
  book.SetFuncArgSeparator(0);
  EXPECT_EQ(book.GetFuncArgSeparator(), platform::ListSeparator());
  book.SetFuncArgSeparator(';');
  EXPECT_EQ(book.GetFuncArgSeparator(), ';');
}

TEST(XlsReader, SheetsNamesDimensionsAndReadingAgain) {
  Records a, b, c;
  // Sheet A's DIMENSIONS holds exclusive ends 65536 and 3, read as `LastRow` 65535 and `LastCol`
  // 2. Sheet B's values are kept as given, even with `FirstRow` 2 above `LastRow` 0.
  a.add(0x0200, Body().u32(0).u32(65536).u16(0).u16(3).u16(0));
  a.add(0x0203, Cell(0, 0).f64(2.5));
  b.add(0x0200, Body().u32(2).u32(0).u16(0).u16(0).u16(0));
  c.add(0x0204, Cell(1, 1).u16(1).u8(0).str("z"));
  Records globals;
  globals.add(0x0042, Body().u16(0));
  std::string path = WriteBook(true, BookStream(true, {{"A", a}, {"B", b}, {"C", c}}, globals));
  // Records after the last sheet's EOF are not read.
  {
    // Rebuilds the same stream with an extra BOF-led substream appended after the last sheet's
    // EOF, and rewrites the file. The checks below show that substream's cell is never read.
    Bytes s = BookStream(true, {{"A", a}, {"B", b}, {"C", c}}, globals);
    Records tail;
    tail.add(0x0809, Bof8(0x10)).add(0x0203, Cell(0, 0).f64(9)).add(0x000A, Bytes{});
    s.insert(s.end(), tail.bytes.begin(), tail.bytes.end());
    DeleteFileA(path.c_str());
    path = WriteBook(true, s);
  }
  TXLSWorkbook book;
  book.Filename = path;
  std::vector<int> progress;
  // Progress values are collected across both passes. The first reported must be 0 and the last
  // 100.
  book.OnProgress = [&](void*, int v) { progress.push_back(v); };
  // Reading twice into one workbook must replace the sheets, not add to them: the count stays 3
  // and the cells match on the second pass.
  for (int pass = 0; pass < 2; ++pass) {
    book.Read();
    ASSERT_EQ(book.Sheets().Count(), 3);
    EXPECT_EQ(book.Sheets().GetItem(0)->GetName(), "A");
    EXPECT_EQ(book.Sheets().GetItem(1)->GetName(), "B");
    EXPECT_EQ(book.Sheets().GetItem(2)->GetName(), "C");
    EXPECT_EQ(book.Sheets().GetItem(0)->LastRow, 65535);
    EXPECT_EQ(book.Sheets().GetItem(0)->LastCol, 2);
    EXPECT_EQ(book.Sheets().GetItem(1)->LastRow, 0);
    EXPECT_EQ(book.Sheets().GetItem(1)->FirstRow, 2);
    EXPECT_EQ(book.Sheets().GetItem(2)->CellAsText(1, 1), "z");
    EXPECT_EQ(book.Sheets().GetItem(0)->CellAsText(0, 0), "2.5");
    EXPECT_EQ(book.GetCodepage(), 1252);
  }
  ASSERT_GE(progress.size(), 2u);
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), 100);
  DeleteFileA(path.c_str());
}

TEST(XlsReader, CellRecordsOfEveryLayout) {
  struct Case {
    std::string what;
    std::function<std::string()> make; // returns the file
    std::vector<Expect> expect;
  };
  // Each factory captures its records by value, so reassigning `r` for the next case does not
  // change earlier cases. `plain` writes a bare stream that starts with the given BOF id.
  auto book8 = [](Records r) { return [r] { return WriteBook(true, {{"S", r}}); }; };
  auto book5 = [](Records r) { return [r] { return WriteBook(false, {{"S", r}}); }; };
  auto plain = [](uint16_t bof, Records r) { return [bof, r] { return WritePlain(bof, r); }; };
  Records r;
  std::vector<Case> cases;

  r = Records();
  // MULRK on row 1 fills columns 2 and 3 with 1 and 0.01, so column 4 stays empty. MULBLANK on row
  // 2 leaves its columns empty.
  r.add(0x00BD, Body().u16(1).u16(2).u16(15).u32(0x3FF00000u).u16(15).u32(7).u16(3));   // length 18
  r.add(0x00BE, Body().u16(2).u16(0).u16(15).u16(15).u16(1));                            // length 10
  r.add(0x027E, Cell(3, 0).u32(0xFFFFFFFEu));
  r.add(0x0203, Cell(3, 1).f64(-0.5));
  r.add(0x0201, Cell(3, 2));
  cases.push_back({"MULRK, MULBLANK, RK, NUMBER, BLANK", book8(r),
                   {{0, 2, 1, "1"}, {0, 3, 1, "0.01"}, {0, 4, 1, ""}, {0, 0, 2, ""}, {0, 0, 3, "-1"}, {0, 1, 3, "-0.5"}}});

  r = Records();
  // The second byte marks an error (1) or a boolean (0). An error code outside the known set gives
  // the "[int] No error value" text.
  r.add(0x0205, Cell(0, 0).u8(0x07).u8(1));
  r.add(0x0205, Cell(0, 1).u8(0x63).u8(1));
  r.add(0x0205, Cell(0, 2).u8(1).u8(0));
  r.add(0x0205, Cell(0, 3).u8(0).u8(0));
  r.add(0x0205, Cell(0, 4).u8(0x2A).u8(1));
  cases.push_back({"BOOLERR", book8(r),
                   {{0, 0, 0, "#DIV/0!"}, {0, 1, 0, "[int] No error value"}, {0, 2, 0, "TRUE"}, {0, 3, 0, "FALSE"},
                    {0, 4, 0, "#N/A"}}});

  r = Records();
  // The option byte after the count picks 8-bit (0) or UTF-16 (1) text. UTF-16 is converted to
  // ANSI, so é and the euro sign come out as 0xE9 and 0x80.
  r.add(0x0204, Cell(0, 0).u16(3).u8(0).str("abc"));
  {
    Body b = Cell(0, 1).u16(3).u8(1);
    b.b.insert(b.b.end(), {'a', 0, 'b', 0, 'c', 0});
    r.add(0x0204, b);
  }
  {
    Body b = Cell(0, 2).u16(2).u8(1);
    b.b.insert(b.b.end(), {0xE9, 0x00, 0xAC, 0x20}); // e acute, euro sign
    r.add(0x0204, b);
  }
  // With a count of 40 but only three bytes present, the reader returns the bytes the record
  // holds.
  r.add(0x0204, Cell(0, 3).u16(40).u8(0).str("cut")); // count beyond the record
  // RSTRING: a BIFF8 string (option byte, 8-bit or UTF-16 text), then the
  // formatting runs (count, then character position and font of each).
  r.add(0x00D6, Cell(0, 4).u16(4).u8(0).str("rich").u16(2).u16(0).u16(5).u16(2).u16(6));
  // The Greek letter has no ANSI form and becomes '?', while the euro sign and é map to single
  // bytes.
  r.add(0x00D6, Cell(0, 5).u16(4).u8(1).wide(L"\x3b3\x20ac\xe9" L"z").u16(1).u16(1).u16(5));
  r.add(0x00D6, Cell(0, 6).u16(9).u8(0).str("cut")); // count beyond the record
  cases.push_back({"BIFF8 LABEL and RSTRING", book8(r),
                   {{0, 0, 0, "abc"}, {0, 1, 0, "abc"}, {0, 2, 0, "\xE9\x80"}, {0, 3, 0, "cut"}, {0, 4, 0, "rich"},
                    {0, 5, 0, "?\x80\xE9" "z"}, {0, 6, 0, "cut"}}});

  r = Records();
  // BIFF5 labels and STRING records have no option byte. Tagged results give text from the
  // following STRING, a boolean or an error, and a number result prints in the general format.
  r.add(0x0204, Cell(0, 0).u16(5).str("hello"));
  r.add(0x0006, Formula(1, 0, TaggedResult(0), 0, {0x17, 0x01, 'x'}));
  r.add(0x0207, Body().u16(1).str("x"));
  r.add(0x0006, Formula(2, 0, TaggedResult(1, 1), 0, {0x1D, 0x01}));
  r.add(0x0006, Formula(3, 0, TaggedResult(2, 0x1D), 0, {0x1C, 0x1D}));
  r.add(0x0006, Formula(4, 0, NumberResult(7.25), 0, {0x1F, 0, 0, 0, 0, 0, 0, 0x1D, 0x40}));
  r.add(0x00D6, Cell(0, 1).u16(4).str("r\xE9" "ch").u8(1).u8(0).u8(5)); // RSTRING: 8-bit text, then runs
  cases.push_back({"BIFF5 LABEL, RSTRING and formula results", book5(r),
                   {{0, 0, 0, "hello"}, {0, 0, 1, "x"}, {0, 0, 2, "TRUE"}, {0, 0, 3, "#NAME?"}, {0, 0, 4, "7.25"},
                    {0, 1, 0, "r\xE9" "ch"}}});

  // Array and table formulas with a text result: ARRAY or TABLE stands
  // between the FORMULA and its STRING.
  r = Records();
  // An ARRAY (0x0221) or TABLE (0x0236) record sits between the formula and its STRING, and the
  // reader must step over it to find the text.
  r.add(0x0006, Formula(0, 0, TaggedResult(0), 0, {0x02, 0, 0, 0, 0}));
  r.add(0x0221, Body().u16(0).u16(0).u8(0).u8(0).u16(0).u32(0).u16(1).u8(0x03));
  r.add(0x0207, Body().u16(5).u8(0).str("array"));
  r.add(0x0006, Formula(1, 0, TaggedResult(0), 0, {0x02, 1, 0, 0, 0}));
  r.add(0x0236, Body().zeros(16));
  r.add(0x0207, Body().u16(5).u8(0).str("table"));
  r.add(0x0203, Cell(2, 0).f64(3)); // the loop goes on after them
  cases.push_back({"STRING after ARRAY or TABLE", book8(r), {{0, 0, 0, "array"}, {0, 0, 1, "table"}, {0, 0, 2, "3"}}});

  // A text result continued in CONTINUE records, switching to UTF-16.
  r = Records();
  r.add(0x0006, Formula(0, 0, TaggedResult(0), 0, {0x03}));
  // The count of 7 is four 8-bit characters here plus three more in the CONTINUE record. Its
  // leading 1 switches those three to UTF-16, and the euro sign ends as 0x80.
  r.add(0x0207, Body().u16(7).u8(0).str("abcd"));
  {
    Body c;
    c.u8(1).wide(L"ef\x20ac");
    r.add(0x003C, c);
  }
  r.add(0x0203, Cell(1, 0).f64(1));
  cases.push_back({"STRING over CONTINUE", book8(r), {{0, 0, 0, "abcdef\x80"}, {0, 0, 1, "1"}}});

  // A STRING record whose count runs past its bytes gives what it holds.
  r = Records();
  r.add(0x0006, Formula(0, 0, TaggedResult(0), 0, {0x03}));
  // A count of 300 against five stored bytes yields just those five.
  r.add(0x0207, Body().u16(300).u8(0).str("short"));
  cases.push_back({"STRING count clamped", book8(r), {{0, 0, 0, "short"}}});

  // A string result without a STRING record: no cell, the record after it is read.
  r = Records();
  // Without a STRING the formula stores no cell, and the NUMBER after it is still read. The
  // number-result formula with empty tokens also stores no cell.
  r.add(0x0006, Formula(0, 0, TaggedResult(0), 0, {0x03}));
  r.add(0x0203, Cell(0, 1).f64(4));
  r.add(0x0006, Formula(1, 0, NumberResult(5), 0, {}));
  cases.push_back({"string result missing, empty tokens", book8(r), {{0, 0, 0, ""}, {0, 1, 0, "4"}, {0, 0, 1, ""}}});

  // Look-ahead records longer than the buffer count as absent: the formula
  // keeps its own token, a text result gets no cell, and the loop skips them.
  r = Records();
  // Flag 0x0008 marks the formula as shared. Its SHRFMLA body exceeds the 8224-byte buffer, so the
  // formula keeps its own token and shows its cached 6.
  r.add(0x0006, Formula(0, 0, NumberResult(6), 0x0008, {0x01, 0, 0, 0, 0}));
  r.add(0x04BC, Body().u16(0).u16(0).u8(0).u8(0).u16(0).u16(1).u8(0x03).zeros(8300));
  r.add(0x0006, Formula(1, 0, TaggedResult(0), 0, {0x03}));
  // A STRING of 8300 bytes is also over the buffer, so the text formula before it gets no cell.
  r.add(0x0207, Body().u16(8300).u8(0).zeros(8300));
  r.add(0x0203, Cell(2, 0).f64(7));
  cases.push_back({"too long SHRFMLA and STRING", book8(r), {{0, 0, 0, "6"}, {0, 0, 1, ""}, {0, 0, 2, "7"}}});

  // A workbook whose BOF records hold 4 bytes only.
  cases.push_back({"short BOF records", [] {
                     Records b;
                     // These BOF bodies hold only version and type, without the build fields that
                     // `Bof8` writes.
                     b.add(0x0809, Body().u16(0x0600).u16(0x0005));
                     b.add(0x0085, BoundSheet(true, "S")).add(0x000A, Bytes{});
                     b.add(0x0809, Body().u16(0x0600).u16(0x0010));
                     b.add(0x0203, Cell(0, 0).f64(1.25)).add(0x000A, Bytes{});
                     return WriteBook(true, b.bytes);
                   },
                   {{0, 0, 0, "1.25"}}});

  // BIFF2: INTEGER, NUMBER, LABEL, BOOLERR, FORMULA with a number and a text result.
  r = Records();
  // `Cell2` builds BIFF2 cell headers. INTEGER is unsigned, so 65535 stays positive.
  r.add(0x0002, Cell2(0, 0).u16(65535));
  r.add(0x0003, Cell2(0, 1).f64(0.1));
  r.add(0x0004, Cell2(0, 2).u8(3).str("b2t"));
  r.add(0x0005, Cell2(1, 0).u8(1).u8(0));
  r.add(0x0005, Cell2(1, 1).u8(0x17).u8(1));
  {
    Body f = Cell2(2, 0);
    f.f64(12.5).u8(0).u8(1).u8(0x1E);
    r.add(0x0006, f);
    Body g = Cell2(2, 1);
    // The result bytes end in 0xFFFF, which marks a tagged result; tag 0 takes its text from the
    // BIFF2 STRING record that follows.
    g.b.insert(g.b.end(), {0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
    g.u8(0).u8(1).u8(0x1E);
    r.add(0x0006, g);
    r.add(0x0007, Body().u8(2).str("s2"));
  }
  r.add(0x0000, Body().u16(0).u16(3).u16(0).u16(2));
  cases.push_back({"BIFF2 cells", plain(0x0009, r),
                   {{0, 0, 0, "65535"}, {0, 1, 0, "0.1"}, {0, 2, 0, "b2t"}, {0, 0, 1, "TRUE"}, {0, 1, 1, "#REF!"},
                    {0, 0, 2, "12.5"}, {0, 1, 2, "s2"}}});

  // BIFF3 and BIFF4 formulas: 16-bit token length at 16, tokens at 18.
  for (uint16_t id : {uint16_t(0x0206), uint16_t(0x0406)}) {
    r = Records();
    r.add(0x0204, Cell(0, 0).u16(2).str("b3"));
    {
      Body f = Cell(1, 0);
      f.f64(2.0).u16(0).u16(1).u8(0x1E);
      r.add(id, f);
      Body g = Cell(1, 1);
      g.b.insert(g.b.end(), {0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
      g.u16(0).u16(1).u8(0x1E);
      r.add(id, g);
      r.add(0x0207, Body().u16(3).str("str"));
      Body h = Cell(1, 2);
      // This tagged result carries an error code, which the expectations below render as "#NUM!".
      h.b.insert(h.b.end(), {2, 0, 0x24, 0, 0, 0, 0xFF, 0xFF});
      h.u16(0).u16(1).u8(0x1E);
      r.add(id, h);
    }
    cases.push_back({"BIFF3/4 formulas", plain(id == 0x0206 ? 0x0209 : 0x0409, r),
                     {{0, 0, 0, "b3"}, {0, 0, 1, "2"}, {0, 1, 1, "str"}, {0, 2, 1, "#NUM!"}}});
  }

  // Columns beyond 255 are dropped instead of landing on column 0.
  r = Records();
  r.add(0x0203, Cell(0, 0).f64(1));
  // A NUMBER at column 256 and a BLANK at column 512 leave no cell. The MULRK keeps only its
  // column-255 value.
  r.add(0x0203, Cell(0, 256).f64(2));
  r.add(0x00BD, Body().u16(0).u16(255).u16(15).u32(6).u16(15).u32(10).u16(256)); // second cell at 256
  r.add(0x0201, Cell(0, 512));
  cases.push_back({"columns above 255", book8(r), {{0, 0, 0, "1"}, {0, 255, 0, "1"}}});

  // Short records are skipped; the records after them are read.
  r = Records();
  r.add(0x0203, Body().u16(0).u16(0).u16(0).u32(0)); // NUMBER of 10 bytes
  r.add(0x00BD, Body().u16(0).u16(1).u16(0));           // MULRK of 4 bytes: a negative count
  r.add(0x00BE, Body().u16(0).u16(2));
  r.add(0x0006, Cell(0, 3).f64(1));                      // FORMULA of 14 bytes
  // This BOOLERR has 7 bytes, and the DIMENSIONS after it has 8. Both are skipped, and the NUMBER
  // at row 1 is still read.
  r.add(0x0205, Cell(0, 4).u8(1));
  r.add(0x0200, Body().u32(0).u32(9));
  r.add(0x0203, Cell(1, 0).f64(8));
  cases.push_back({"short records", book8(r), {{0, 0, 0, ""}, {0, 3, 0, ""}, {0, 4, 0, ""}, {0, 0, 1, "8"}}});

  // A record longer than the buffer is skipped.
  r = Records();
  // 8300 padding bytes push the record past the 8224-byte buffer, so that cell is dropped while
  // the next one reads.
  r.add(0x0203, Cell(0, 0).f64(1).zeros(8300));
  r.add(0x0203, Cell(0, 1).f64(2));
  cases.push_back({"record over the buffer", book8(r), {{0, 0, 0, ""}, {0, 1, 0, "2"}}});

  for (Case& c : cases) {
    std::string path = c.make();
    TXLSWorkbook book;
    book.Filename = path;
    // A failed read is reported, but the cells that were read are still checked, and the file is
    // deleted either way.
    try {
      book.Read();
    } catch (const platform::Exception& e) {
      ADD_FAILURE() << c.what << ": " << e.Message();
    }
    CheckCells(book, c.expect, c.what);
    DeleteFileA(path.c_str());
  }
}

// A sheet without DIMENSIONS ends at the last row that holds a cell (row 0
// when it has none); a sheet with it keeps what the record says.
TEST(XlsReader, LastRowWithoutDimensions) {
  // Without DIMENSIONS the last row is the highest row holding a cell, as in scattered (9) and
  // biff2 (12). A lone BLANK counts, giving 7. Sheets D and E give 0 and 65535. With the record
  // the stored end wins, giving 2 despite a cell at row 9.
  Records scattered, blankOnly, dimensioned, empty, last, biff2;
  scattered.add(0x0203, Cell(3, 0).f64(1)).add(0x0204, Cell(9, 2).u16(1).u8(0).str("x")).add(0x0203, Cell(5, 1).f64(2));
  blankOnly.add(0x0201, Cell(7, 4));
  dimensioned.add(0x0200, Body().u32(0).u32(3).u16(0).u16(1).u16(0)).add(0x0203, Cell(9, 0).f64(1));
  Records dimensioned5;
  dimensioned5.add(0x0200, Body().u16(0).u16(3).u16(0).u16(1).u16(0)).add(0x0203, Cell(9, 0).f64(1));
  last.add(0x0203, Cell(65535, 3).f64(1)).add(0x0203, Cell(2, 0).f64(1));
  biff2.add(0x0004, Cell2(0, 0).u8(1).str("a")).add(0x0003, Cell2(12, 3).f64(2)).add(0x0002, Cell2(4, 1).u16(3));
  struct Case {
    std::string what, path;
    std::vector<int> lastRows;
  } cases[] = {
      {"BIFF8", WriteBook(true, {{"A", scattered}, {"B", blankOnly}, {"C", dimensioned}, {"D", empty}, {"E", last}}),
       {9, 7, 2, 0, 65535}},
      {"BIFF5", WriteBook(false, {{"A", scattered}, {"B", dimensioned5}}), {9, 2}},
      {"BIFF2", WritePlain(0x0009, biff2), {12}},
  };
  for (const Case& c : cases) {
    TXLSWorkbook book;
    book.Filename = c.path;
    book.Read();
    ASSERT_EQ(book.Sheets().Count(), static_cast<int>(c.lastRows.size())) << c.what;
    for (size_t i = 0; i < c.lastRows.size(); ++i)
      EXPECT_EQ(book.Sheets().GetItem(static_cast<int>(i))->LastRow, c.lastRows[i]) << c.what << " sheet " << i;
    DeleteFileA(c.path.c_str());
  }
}

TEST(XlsReader, FormulaResultKindsKeepTheirCellTypes) {
  Records r;
  // A tagged result with an empty text keeps a string formula cell whose result is "". The number
  // result with empty tokens and the other tagged result store no cell.
  r.add(0x0006, Formula(0, 0, TaggedResult(3), 0, {0x17, 0x00, 0x00}));
  r.add(0x0006, Formula(0, 1, NumberResult(1), 0, {}));
  r.add(0x0006, Formula(0, 2, TaggedResult(4), 0, {0x03}));
  std::string path = WriteBook(true, {{"S", r}});
  TXLSWorkbook book;
  book.Filename = path;
  book.Read();
  TCell* empty = CellAt(book, 0, 0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->CellType(), ctStringFormula);
  EXPECT_EQ(static_cast<TStringFormulaCell*>(empty)->Result, "");
  EXPECT_EQ(CellAt(book, 0, 1, 0), nullptr);
  EXPECT_EQ(CellAt(book, 0, 2, 0), nullptr);
  DeleteFileA(path.c_str());
}

TEST(XlsReader, SharedFormulasApplyPerCellAndPerSheet) {
  // B1:B3 share B = A + 1 (relative column -1); C1 is covered by two ranges.
  struct Layout {
    bool biff8;
    Bytes shared, first, third, twice;
  } layouts[] = {
      {true, {0x2C, 0x00, 0x00, 0xFF, 0xC0, 0x1E, 0x01, 0x00, 0x03},
       {0x24, 0x00, 0x00, 0x00, 0xC0, 0x1E, 0x01, 0x00, 0x03},
       {0x24, 0x02, 0x00, 0x00, 0xC0, 0x1E, 0x01, 0x00, 0x03},
       {0x24, 0x00, 0x00, 0x01, 0xC0, 0x1E, 0x01, 0x00, 0x03}},
      {false, {0x2C, 0x00, 0xC0, 0xFF, 0x1E, 0x01, 0x00, 0x03},
       {0x24, 0x00, 0xC0, 0x00, 0x1E, 0x01, 0x00, 0x03},
       {0x24, 0x02, 0xC0, 0x00, 0x1E, 0x01, 0x00, 0x03},
       {0x24, 0x00, 0xC0, 0x01, 0x1E, 0x01, 0x00, 0x03}},
  };
  for (const Layout& l : layouts) {
    const Bytes other = {0x1E, 0x09, 0x00};
    // Builds a SHRFMLA body: first and last row, first and last column, two bytes left zero, then
    // the token length and the tokens.
    auto shrfmla = [](unsigned r1, unsigned r2, unsigned c1, unsigned c2, const Bytes& t) {
      Body b;
      b.u16(r1).u16(r2).u8(c1).u8(c2).u16(0).u16(static_cast<unsigned>(t.size()));
      b.b.insert(b.b.end(), t.begin(), t.end());
      return b;
    };
    // Each formula's own token points at a shared formula, and flag 0x0008 marks it as shared. B1
    // and B3 take the first range's tokens adjusted for their rows. C1 lies in both ranges and
    // gets the first, adjusted for column 2.
    const Bytes exp = {0x01, 0x00, 0x00, 0x01, 0x00};
    Records a;
    a.add(0x0006, Formula(0, 1, NumberResult(2), 0x0008, exp));
    a.add(0x04BC, shrfmla(0, 2, 1, 2, l.shared));
    a.add(0x04BC, shrfmla(0, 0, 2, 2, other));
    a.add(0x0006, Formula(1, 1, TaggedResult(0), 0x0008, exp));
    a.add(0x0207, l.biff8 ? Body().u16(2).u8(0).str("t2") : Body().u16(2).str("t2"));
    a.add(0x0006, Formula(2, 1, NumberResult(4), 0x0008, exp));
    a.add(0x0006, Formula(0, 2, NumberResult(5), 0x0008, exp));
    Records b; // the same pointer on the next sheet finds no shared formula
    b.add(0x0006, Formula(1, 1, NumberResult(6), 0x0008, exp));
    std::string path = WriteBook(l.biff8, {{"A", a}, {"B", b}});
    TXLSWorkbook book;
    book.Filename = path;
    book.Read();
    CheckCells(book, {{0, 1, 0, "2"}, {0, 1, 1, "t2"}, {0, 1, 2, "4"}, {0, 2, 0, "5"}, {1, 1, 1, "6"}}, "shared");
    // Returns an empty vector when no formula cell exists at that place.
    auto tokens = [&](int sheet, int col, int row) {
      auto* f = static_cast<TFormulaCell*>(CellAt(book, sheet, col, row));
      return f ? Bytes(f->Tokens(), f->Tokens() + f->TokenLength()) : Bytes{};
    };
    EXPECT_EQ(tokens(0, 1, 0), l.first) << l.biff8;
    EXPECT_EQ(tokens(0, 1, 2), l.third) << l.biff8;
    EXPECT_EQ(tokens(0, 2, 0), l.twice) << l.biff8; // the range stored first wins
    EXPECT_EQ(tokens(1, 1, 1), exp);
    DeleteFileA(path.c_str());
  }
}

TEST(XlsReader, ChartSubstreamsAndTheirNames) {
  Records chart;
  // Chart substream body: two chart records around a NUMBER. The NUMBER must not become a cell,
  // and the EOF is not kept, leaving three stored records.
  chart.add(0x1002, Body().zeros(16)).add(0x0203, Cell(0, 0).f64(99)).add(0x1003, Bytes{});
  // Globals: A, Chart, B; a chart sheet between two worksheets, and a chart
  // embedded in B.
  Records globals;
  Records r;
  r.add(0x0809, Bof8(0x0005));
  r.add(0x0085, BoundSheet(true, "A")).add(0x0085, BoundSheet(true, "Chart")).add(0x0085, BoundSheet(true, "B"));
  r.add(0x000A, Bytes{});
  r.add(0x0809, Bof8(0x0010)).add(0x0203, Cell(0, 0).f64(1)).add(0x000A, Bytes{});
  r.add(0x0809, Bof8(0x0020));
  r.bytes.insert(r.bytes.end(), chart.bytes.begin(), chart.bytes.end());
  r.add(0x000A, Bytes{});
  // Sheet B's substream holds an embedded chart. Its EOF closes only the chart, so the NUMBER
  // after it still lands on B at column 1.
  r.add(0x0809, Bof8(0x0010)).add(0x0203, Cell(0, 0).f64(2));
  r.add(0x0809, Bof8(0x0020));
  r.bytes.insert(r.bytes.end(), chart.bytes.begin(), chart.bytes.end());
  r.add(0x000A, Bytes{});
  r.add(0x0203, Cell(0, 1).f64(3)).add(0x000A, Bytes{});
  std::string path = WriteBook(true, r.bytes);
  TXLSWorkbook book;
  book.Filename = path;
  book.Read();
  ASSERT_EQ(book.Sheets().Count(), 2);
  EXPECT_EQ(book.Sheets().GetItem(0)->GetName(), "A");
  EXPECT_EQ(book.Sheets().GetItem(1)->GetName(), "B");
  CheckCells(book, {{0, 0, 0, "1"}, {1, 0, 0, "2"}, {1, 1, 0, "3"}}, "charts");
  ASSERT_EQ(book.InFileCharts().Count(), 2);
  // Charts keep the stored entry, marker included.
  EXPECT_EQ(book.InFileCharts().Get(0)->Name, std::string("\0Chart", 6));
  EXPECT_EQ(book.InFileCharts().Get(1)->Name, std::string("\0B", 2));
  ASSERT_EQ(book.InFileCharts().Get(0)->Records().Count(), 3);
  EXPECT_EQ(book.InFileCharts().Get(0)->Records().GetRecord(2).id, 0x1003);
  EXPECT_EQ(book.InFileCharts().Get(0)->Records().GetRecord(2).length, 0);
  DeleteFileA(path.c_str());
}

// Each case checks only that the message contains the given text. The password case also reports
// the record number where reading stopped.
TEST(XlsReader, RefusedAndDamagedFiles) {
  Records filepass;
  filepass.add(0x002F, Body().u16(1).u16(1).zeros(48));
  Records unknownPtg;
  unknownPtg.add(0x0006, Formula(0, 0, NumberResult(1), 0x0008, {0x01, 0, 0, 0, 0}));
  unknownPtg.add(0x04BC, Body().u16(0).u16(0).u8(0).u8(0).u16(0).u16(2).u8(0x03).u8(0x18));
  Records bof809;
  bof809.add(0x0809, Bof8(0x0010)).add(0x0203, Cell(0, 0).f64(1)).add(0x000A, Bytes{});
  // A BIFF8 stream written as a plain file, not a compound document, is refused like a compound
  // file without a Workbook stream.
  std::string plain809 = TempPath("plain809.xls");
  WriteFile(plain809, bof809.bytes);
  std::string noBof = TempPath("nobof.xls");
  WriteCompound(noBof, {{L"Workbook", Records().add(0x0203, Cell(0, 0).f64(1)).bytes}});
  std::string bigBof = TempPath("bigbof.xls");
  WriteCompound(bigBof, {{L"Workbook", Records().add(0x0809, Body().zeros(300)).bytes}});
  std::string noStream = TempPath("nostream.xls");
  WriteCompound(noStream, {{L"Other", Bytes{1, 2, 3}}});

  struct {
    std::string path, message;
  } cases[] = {
      {WriteBook(true, {{"S", Records()}}, filepass), "Error on reading record # 1\rFile is password protected"},
      {WriteBook(true, {{"S", unknownPtg}}), "\rUnknown ptg[18] in Shared Formula"},
      {plain809, "File is not a Excel Workbook"},
      {noBof, "BOF is missing in file"},
      {bigBof, "Invalid BOF size"},
      {noStream, "File is not a Excel Workbook"},
  };
  for (auto& c : cases) {
    std::string m = ReadError(c.path);
    EXPECT_NE(m.find(c.message), std::string::npos) << m;
    DeleteFileA(c.path.c_str());
  }
}

// Every cell of every peer-made fixture, whatever its DIMENSIONS record says.
TEST(XlsReader, PeerFixturesCellByCell) {
  const std::string folder = XLS_FIXTURES "/import/";
  const char* names[] = {"sheetjs_biff2", "sheetjs_sparse2", "sheetjs_biff5", "sheetjs_biff8", "xlwt_three",
                         "xlwt_types", "writeexcel_long", "gnumeric_biff5", "gnumeric_biff8", "gnumeric_dual",
                         "gnumeric_rich5", "gnumeric_rich8", "libreoffice_shared8"};
  // Parallel to `names`, so both arrays must keep the same order and length.
  const TExcelVersion versions[] = {xvExcel21, xvExcel21, xvExcel50, xvExcel97, xvExcel97, xvExcel97, xvExcel97,
                                    xvExcel50, xvExcel97, xvExcel97, xvExcel50, xvExcel97, xvExcel97};
  for (size_t n = 0; n < sizeof(names) / sizeof(names[0]); ++n) {
    std::vector<ExpectedSheet> sheets = ReadExpected(folder + names[n] + ".expected");
    TXLSWorkbook book;
    book.Filename = folder + names[n] + ".xls";
    book.Read();
    EXPECT_EQ(book.GetVersion(), versions[n]) << names[n];
    ASSERT_EQ(book.Sheets().Count(), static_cast<int>(sheets.size())) << names[n];
    for (size_t s = 0; s < sheets.size(); ++s) {
      TSheet* sheet = book.Sheets().GetItem(static_cast<int>(s));
      // Names are compared only for multi-sheet fixtures; `SheetItemText` numbers sheets from 1.
      if (sheets.size() > 1) {
        // UTF-16 names stay raw bytes behind their marker until the dialog lists them.
        EXPECT_EQ(SheetItemText(static_cast<int>(s), sheet->StoredName()),
                  "Sheet #" + std::to_string(s + 1) + " / " + sheets[s].name);
      }
      int found = 0;
      // Scans rows until every expected cell is found, comparing one column past `maxCol` so stray
      // cells show. The scan stops early only on a row with no expected cells, past `rows` + 2,
      // once all cells are found.
      for (int row = 0; row <= 65535 && found < static_cast<int>(sheets[s].cells.size()) + 1; ++row) {
        bool any = false;
        for (int col = 0; col <= sheets[s].maxCol + 1; ++col) {
          auto it = sheets[s].cells.find({row, col});
          std::string text = sheet->CellAsText(col, row);
          EXPECT_EQ(text, it == sheets[s].cells.end() ? std::string() : it->second)
              << names[n] << " sheet " << s << " row " << row << " col " << col;
          any = any || it != sheets[s].cells.end();
          found += it != sheets[s].cells.end();
        }
        if (!any && row > sheets[s].rows + 2 && found == static_cast<int>(sheets[s].cells.size()))
          break;
      }
      // Confirms that every expected cell was visited, so a cell beyond the scanned range still
      // fails.
      EXPECT_EQ(found, static_cast<int>(sheets[s].cells.size())) << names[n];
    }
  }
}

// The field text of numbers is the class layer's general float format.
TEST(XlsCellText, NumberTextIsTheGeneralFloatFormat) {
  // A fixed seed keeps the random values the same on every run.
  std::mt19937_64 rng(7);
  std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 2.5, 1e15, 1e15 - 1, -1e15 + 1, 999999999999999.5,
                                123456789012345678.0, 1e20, 1.5e-5, 0.0001, 0.00001, 1.0 / 3, 2.0 / 3, 0.30000000000000004,
                                9.9999999999999995e14, 99999999999999.95, 1e-300, 1.7976931348623157e308,
                                4.9406564584124654e-324, 1e-310, 2.2250738585072014e-308, 2.225073858507201e-308, 44927.5, -1234567.125, 1000000000000005.0, 0.5, 0.05};
  // Each pass adds a random finite bit pattern and a scaled ten-digit decimal. It also adds an
  // integer below 10^17 and a value divided by 2, 4 or 8.
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = rng();
    double d;
    memcpy(&d, &bits, 8);
    if (std::isfinite(d))
      values.push_back(d);
    values.push_back(static_cast<double>(static_cast<int64_t>(rng() % 2000000001) - 1000000000) /
                     std::pow(10.0, static_cast<double>(rng() % 20)));
    values.push_back(static_cast<double>(rng() % 100000000000000000ull) * (rng() % 2 ? 1 : -1));
    // Halves and eighths with 16 or 17 digits: some lie halfway between two 15-digit texts.
    values.push_back(static_cast<double>(rng() % 10000000000000000ull) / static_cast<double>(2 << (rng() % 3)));
  }
  for (double tie : {123456789012345.5, -12345678901234.25, 1234567890123.125, 123456789012344.5})
    values.push_back(tie);
  for (char sep : {'.', ','}) {
    const char old = platform::DecimalSeparator();
    platform::SetDecimalSeparator(sep);
    int mismatches = 0;
    for (double v : values)
      if (NumberText(v) != platform::FloatToStr(v) && ++mismatches < 10)
        ADD_FAILURE() << v << ": " << NumberText(v) << " vs " << platform::FloatToStr(v);
    // The separator is restored before the next one is tried, so both passes start from a known
    // state.
    platform::SetDecimalSeparator(old);
  }
}

// The value of a field is its text read by the class layer's text-to-number.
TEST(XlsCellText, FieldValueIsTheTextAsNumber) {
  std::mt19937_64 rng(11);
  std::vector<std::string> texts = {"", "-", "1", "-0", "0.5", ".5", "5.", "1E5", "1E-5", "1e5", "1E+5", " 1", "1 ",
                                    "+1", "1,5", "1.5", "abc", "12a", "1E400", "-1E400", "1E-400", "1.5.5",
                                    "99999999999999999999999", "0.000000000000000000001", "TRUE", "#DIV/0!"};
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = rng();
    double d;
    memcpy(&d, &bits, 8);
    if (std::isfinite(d))
      texts.push_back(NumberText(d));
    texts.push_back(NumberText(static_cast<double>(static_cast<int64_t>(rng() % 2000000001) - 1000000000) /
                               std::pow(10.0, static_cast<double>(rng() % 25))));
  }
  for (char sep : {'.', ','}) {
    const char old = platform::DecimalSeparator();
    platform::SetDecimalSeparator(sep);
    // A text said to read back as its number does so.
    for (int i = 0; i < 20000; ++i) {
      uint64_t bits = rng();
      double d;
      memcpy(&d, &bits, 8);
      if (i % 2)
        d = static_cast<double>(static_cast<int64_t>(rng() % 2000000001) - 1000000000) /
            std::pow(10.0, static_cast<double>(rng() % 25));
      std::string text;
      // The overload that returns a text reports whether that text reads back to `d`. Only those
      // texts are checked, bit for bit, which also tells -0.0 from 0.0.
      if (std::isfinite(d) && NumberText(d, text)) {
        const double back = FieldTextToNumber(text);
        ASSERT_EQ(memcmp(&back, &d, 8), 0) << text;
      }
    }
    int mismatches = 0;
    for (const std::string& t : texts) {
      double want = 0;
      // Text that the class layer rejects must give 0 as the field value.
      if (!platform::TryStrToFloat(t, want))
        want = 0;
      const double got = FieldTextToNumber(t);
      // Comparing the bytes makes a sign difference on zero count as a mismatch.
      if (memcmp(&got, &want, 8) != 0 && ++mismatches < 10)
        ADD_FAILURE() << "'" << t << "' sep " << sep << ": " << got << " vs " << want;
    }
    platform::SetDecimalSeparator(old);
  }
}
