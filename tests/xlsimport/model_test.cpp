// BIFF utilities, cells and the cell store, fonts and formats, print
// settings, and the sheets with the field text of every kind of cell.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "CellFormats.h"
#include "CellStorage.h"
#include "SheetData.h"
#include "XLSFonts.h"
#include "XLSStream.h"
#include "XLSUtils.h"
#include "exception_text.h"
#include "fake_workbook.h"
#include "message_hook.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/strutil.h"
#include "record_builder.h"

using namespace xls;
using namespace xlstest;

namespace {

// Captures the process-wide decimal separator when constructed and puts it back when destroyed, so
// a test that switches between '.' and ',' leaves the same separator for the tests that follow.
struct SeparatorGuard {
  char decimal = platform::DecimalSeparator();
  ~SeparatorGuard() { platform::SetDecimalSeparator(decimal); }
};

// Lets the byte-oriented BIFF helpers take string literals without a cast at each call.
const uint8_t* U8(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

} // namespace

// ---- BIFF utilities ----

TEST(XlsBIFFUtils, HashKeysErrorsAndReferences) {
  // A null buffer with length 0 hashes to 0, and a single byte hashes to its own value ('A' gives
  // 0x41). Longer input must still fit in 16 bits.
  EXPECT_EQ(StringHash16(nullptr, 0), 0u);
  EXPECT_EQ(StringHash16(U8("A"), 1), 0x41u);
  EXPECT_EQ(StringHash16(U8("abc"), 3), 0x8822u);
  EXPECT_LE(StringHash16(U8("a long text with many bytes"), 27), 0xFFFFu);

  // The key packs the row above an 8-bit column: row 2, column 3 gives 2*256+3 = 515. Column 259
  // gives the same key because only its low 8 bits (259 & 0xFF = 3) are kept.
  EXPECT_EQ(CellKey(3, 2), 515);
  EXPECT_EQ(CellKey(259, 2), 515);
  EXPECT_EQ(CellKey(255, 65535), 65535 * 256 + 255);

  struct Err {
    int code, index;
    const char* text;
  } errors[] = {{0x00, 1, "#NULL!"}, {0x07, 2, "#DIV/0!"}, {0x0F, 3, "#VALUE!"}, {0x17, 4, "#REF!"},
                {0x1D, 5, "#NAME?"}, {0x24, 6, "#NUM!"},   {0x2A, 7, "#N/A"},     {0x63, 0, "#???"},
                {0x01, 0, "#???"}};
  for (const Err& e : errors) {
    EXPECT_EQ(ErrorCodeIndex(e.code), e.index) << e.code;
    std::string t;
    ErrorCodeText(e.code, t);
    EXPECT_EQ(t, e.text);
    if (e.index) {
      EXPECT_STREQ(CellErrorNames[e.index], e.text);
    }
  }
  EXPECT_STREQ(CellErrorNames[0], "[int] No error value");

  // Columns are lettered in bijective base 26: 25 is Z, 26 is AA, 51 is AZ and 52 is BA. Rows
  // print one-based, and each absolute flag prefixes '$' to its own part only.
  struct Ref {
    int col, row;
    bool absCol, absRow;
    const char* text;
  } refs[] = {{0, 0, false, false, "A1"},  {25, 99, true, false, "$Z100"}, {26, 0, false, true, "AA$1"},
              {27, 4, true, true, "$AB$5"}, {255, 65535, false, false, "IV65536"}, {51, 0, false, false, "AZ1"},
              {52, 0, false, false, "BA1"}};
  for (const Ref& r : refs) {
    std::string t;
    CellRefText(r.col, r.row, r.absCol, t, r.absRow);
    EXPECT_EQ(t, r.text);
  }
}

// HexStringToBytes replaces the buffer's contents rather than appending: the four 9s are gone
// after the call. "0A1F7" still yields 2 bytes because a trailing single hex digit is dropped, and
// an empty string leaves an empty buffer.
TEST(XlsBIFFUtils, StringsHexTextAndOptions) {
  std::vector<uint8_t> buf{9, 9, 9, 9};
  EXPECT_EQ(HexStringToBytes("0A1F", buf), 2);
  EXPECT_EQ(buf, (std::vector<uint8_t>{0x0A, 0x1F}));
  EXPECT_EQ(HexStringToBytes("0A1F7", buf), 2);
  EXPECT_EQ(HexStringToBytes("", buf), 0);
  EXPECT_TRUE(buf.empty());

  // CharPos returns a zero-based index of the first match, or -1 when the character is absent or
  // the text is empty.
  EXPECT_EQ(CharPos('b', "abcb"), 2);
  EXPECT_EQ(CharPos('x', "abc"), -1);
  EXPECT_EQ(CharPos('x', ""), -1);

  // For Excel 97 the body starts with an option byte: 0 means 8-bit characters, and any other
  // value means 16-bit. Excel 5 and Excel 2.1 bodies have no option byte and take count bytes
  // directly, so "xyz" with count 2 gives "xy".
  struct Str {
    TExcelVersion version;
    std::vector<uint8_t> body;
    int count;
    const char* text;
  } strings[] = {
      {xvExcel97, {1, 'a', 0, 'b', 0}, 2, "ab"},
      {xvExcel97, {0, 'a', 'b'}, 2, "ab"},
      {xvExcel97, {5, 0xAC, 0x20}, 1, "\x80"}, // any non-zero option byte means UTF-16
      {xvExcel50, {'a', 'b'}, 2, "ab"},
      {xvExcel21, {'x', 'y', 'z'}, 2, "xy"},
      {xvExcel97, {1, 'a', 0}, 0, ""},
  };
  for (const Str& s : strings) {
    // The "old" text must be replaced by the result; a count of 0 therefore leaves an empty
    // string.
    std::string t = "old";
    ReadBiffString(s.version, s.body.data(), s.count, t);
    EXPECT_EQ(t, s.text);
  }
  // A count beyond the available bytes is cut to them.
  std::string t;
  const uint8_t wide[] = {1, 'a', 0, 'b'};
  // With the available length of 4 bytes, the requested 200 characters become as many whole 16-bit
  // characters as fit after the option byte. That is only 'a', since the lone 'b' byte lacks its
  // high half.
  ReadBiffString(xvExcel97, wide, 200, sizeof wide, t);
  EXPECT_EQ(t, "a");

  TOptionsDialog options;
  EXPECT_EQ(options.CalcMode, cmAutomatic);
  EXPECT_EQ(options.ShowObjects, soShowAll);
  // User names longer than 255 characters are cut to their first 255 characters instead of being
  // rejected.
  options.SetUserName(std::string(300, 'u'));
  EXPECT_EQ(options.GetUserName(), std::string(255, 'u'));

  TStyles styles;
  // A style record with the 0x8000 flag is stored, and byte 2 of the stored entry is the record's
  // third byte (3). The second record lacks that flag, so it is skipped and the count stays 1.
  ReadStyleRecord(styles, Body().u16(0x8000).u8(3).u8(0xFF).b.data(), 4);
  ReadStyleRecord(styles, Body().u16(0x0010).u16(4).str("User").b.data(), 8); // user styles skipped
  ASSERT_EQ(styles.Count(), 1);
  EXPECT_EQ(styles.Get(0)[2], 3);
  styles.ClearStyles();
  EXPECT_EQ(styles.Count(), 0);
}

// ---- cells and the cell store ----

TEST(XlsCellStorage, SparsePlacementAndLookup) {
  TCellStorage store;
  // Looking up a missing key in an empty store returns null without creating any table level.
  EXPECT_EQ(store.FindCell(CellKey(5, 5)), nullptr);
  EXPECT_EQ(store.AllocatedTables(), 0); // a lookup allocates nothing

  // The 24-bit key is split into four table indices: the row's high byte (0x12) and low byte
  // (0x34), then the column's high nibble (0xA) and low nibble (0xB).
  TCellStorage::Split s = TCellStorage::SplitKey(CellKey(0xAB, 0x1234));
  EXPECT_EQ(s.l1, 0x12);
  EXPECT_EQ(s.l2, 0x34);
  EXPECT_EQ(s.l3, 0xA);
  EXPECT_EQ(s.l4, 0xB);

  struct Pos {
    int col, row;
  } cells[] = {{0, 0}, {255, 65535}, {1, 0}, {17, 0}, {0, 256}, {200, 40000}};
  // The stored value encodes column and row (col*100000 + row), so each lookup can prove it found
  // the cell for its own position rather than a neighbour.
  for (const Pos& p : cells)
    store.PutCell(CellKey(p.col, p.row), new TFloatCell(CellKey(p.col, p.row), 0, p.col * 100000.0 + p.row));
  for (const Pos& p : cells) {
    TCell* c = store.FindCell(CellKey(p.col, p.row));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(static_cast<TFloatCell*>(c)->Value, p.col * 100000.0 + p.row);
  }
  // Tables only for the used area: (0,0) (1,0) share a block, (17,0) has its
  // own block in the same row, the others each a band, a row and a block.
  EXPECT_EQ(store.AllocatedTables(), 3 + 1 + 3 + 3 + 3);
  // Neighbouring positions inside allocated blocks, such as column 2 of row 0 or column 0 of row
  // 1, must still read as empty.
  EXPECT_EQ(store.FindCell(CellKey(2, 0)), nullptr);
  EXPECT_EQ(store.FindCell(CellKey(0, 1)), nullptr);
  // Column 256 is column 0.
  EXPECT_EQ(store.FindCell(CellKey(256, 0)), store.FindCell(CellKey(0, 0)));
}

// A replacement whose format index is 0 or -1 takes the old cell's index, and a positive index
// replaces it: 15 then 0 stays 15, 15 then 20 becomes 20. An old index of -1 followed by 0 stays
// -1.
TEST(XlsCellStorage, ReplacementKeepsTheFormatIndex) {
  struct Case {
    int oldFormat, newFormat, expected;
  } cases[] = {{15, 0, 15}, {15, -1, 15}, {15, 20, 20}, {0, 0, 0}, {-1, 0, -1}};
  for (const Case& c : cases) {
    TCellStorage store;
    store.PutCell(7, new TBlankCell(7, c.oldFormat));
    TCell* fresh = new TFloatCell(7, c.newFormat, 1.0);
    store.PutCell(7, fresh);
    EXPECT_EQ(store.FindCell(7), fresh);
    EXPECT_EQ(fresh->FormatIndex, c.expected);
  }
  // The same cell again frees nothing; a null cell empties the slot.
  TCellStorage store;
  // Putting the very same pointer again must neither delete it nor alter its format index. Putting
  // null removes the cell from its slot.
  TCell* cell = new TBlankCell(9, 3);
  store.PutCell(9, cell);
  store.PutCell(9, cell);
  EXPECT_EQ(store.FindCell(9), cell);
  EXPECT_EQ(cell->FormatIndex, 3);
  store.PutCell(9, nullptr);
  EXPECT_EQ(store.FindCell(9), nullptr);
}

// FindCell keeps the last cell it found. These steps check that removing or replacing that cell is
// reflected by the next lookup instead of the stale pointer.
TEST(XlsCellStorage, LastFoundCacheAfterDeletes) {
  TCellStorage store;
  store.PutCell(CellKey(1, 1), new TFloatCell(CellKey(1, 1), 0, 1));
  store.PutCell(CellKey(2, 1), new TFloatCell(CellKey(2, 1), 0, 2));
  ASSERT_NE(store.FindCell(CellKey(1, 1)), nullptr); // now the last found
  store.PutCell(CellKey(1, 1), nullptr);
  EXPECT_EQ(store.FindCell(CellKey(1, 1)), nullptr);
  ASSERT_NE(store.FindCell(CellKey(2, 1)), nullptr);
  // Replaced while cached: the lookup gives the new cell.
  TCell* replacement = new TBooleanCell(CellKey(2, 1), 0, 1);
  store.PutCell(CellKey(2, 1), replacement);
  EXPECT_EQ(store.FindCell(CellKey(2, 1)), replacement);
  ASSERT_NE(store.FindCell(CellKey(2, 1)), nullptr);
  // ClearCells frees every cell and every table level, and the store accepts new cells afterwards.
  store.ClearCells();
  EXPECT_EQ(store.FindCell(CellKey(2, 1)), nullptr);
  EXPECT_EQ(store.AllocatedTables(), 0);
  // The store is usable again after clearing.
  store.PutCell(CellKey(2, 1), new TBlankCell(CellKey(2, 1), 0));
  EXPECT_NE(store.FindCell(CellKey(2, 1)), nullptr);
}

TEST(XlsCells, TypeCodesAndClones) {
  // Three token bytes are enough for CreateFormulaCell to copy. The formula cells below are
  // checked for type codes and for copies of these bytes, not for evaluation.
  const uint8_t tokens[] = {0x1E, 0x05, 0x00};
  std::vector<std::unique_ptr<TCell>> cells;
  cells.emplace_back(new TBlankCell(1, 2));
  cells.emplace_back(new TFloatCell(1, 2, 2.5));
  cells.emplace_back(new TStringCell(1, 2, 7));
  cells.emplace_back(new TBooleanCell(1, 2, 1));
  cells.emplace_back(new TErrorCell(1, 2, 4));
  // The four formula kinds are created in order number, string, boolean, error, and they sit at
  // indices 5 through 8. The static casts that follow depend on that order.
  for (uint8_t type = ctNumberFormula; type <= ctErrorFormula; ++type)
    cells.emplace_back(TSheet::CreateFormulaCell(type, tokens, 3, 1, 2));
  static_cast<TNumberFormulaCell*>(cells[5].get())->Result = 4.5;
  static_cast<TStringFormulaCell*>(cells[6].get())->Result = "res";
  static_cast<TBooleanFormulaCell*>(cells[7].get())->Result = 1;
  static_cast<TErrorFormulaCell*>(cells[8].get())->Result = 6;
  // Plain cells report 1 (blank) and 4 to 7; the formula kinds report 8 to 11.
  const uint8_t expectedTypes[] = {1, 4, 5, 6, 7, 8, 9, 10, 11};
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i]->CellType(), expectedTypes[i]);
    // Every clone must be a distinct object with the same type, key (1) and format index (2).
    std::unique_ptr<TCell> clone(cells[i]->Clone());
    EXPECT_NE(clone.get(), cells[i].get());
    EXPECT_EQ(clone->CellType(), cells[i]->CellType());
    EXPECT_EQ(clone->Key(), 1);
    EXPECT_EQ(clone->FormatIndex, 2);
  }
  std::unique_ptr<TCell> f(cells[6]->Clone());
  auto* sf = static_cast<TStringFormulaCell*>(f.get());
  EXPECT_EQ(sf->Result, "res");
  EXPECT_EQ(sf->TokenLength(), 3);
  // The clone holds its own copy of the token bytes, so deleting the source cell cannot leave it
  // pointing at freed memory.
  EXPECT_NE(sf->Tokens(), static_cast<TFormulaCell*>(cells[6].get())->Tokens()); // own copy
  EXPECT_EQ(sf->Tokens()[0], 0x1E);
  EXPECT_EQ(static_cast<TFloatCell*>(std::unique_ptr<TCell>(cells[1]->Clone()).get())->Value, 2.5);
  // Type codes just outside the formula range, 5 and 12, throw instead of creating a cell.
  EXPECT_EQ(ExceptionText([&] { TSheet::CreateFormulaCell(5, tokens, 3, 1, 2); }), "Invalid Formula cell type");
  EXPECT_EQ(ExceptionText([&] { TSheet::CreateFormulaCell(12, tokens, 3, 1, 2); }), "Invalid Formula cell type");
}

// ---- sheets ----

TEST(XlsSheets, FieldTextOfEveryKindOfCell) {
  // Every case is read twice, with '.' and then ',' as the separator, so the guard is needed to
  // restore the caller's setting.
  SeparatorGuard guard;
  FakeWorkbook book;
  TSheets sheets(&book);
  TSheet* sheet = sheets.Add();
  // The formula cells need a token buffer only; the test checks the cached result text, not the
  // formula.
  const uint8_t tok[] = {0x1E, 1, 0};
  sheet->AddBlankCell(0, 0, 15);
  sheet->AddFloatCell(1, 0, 0, 1);
  sheet->AddFloatCell(2, 0, 0, 0.1);
  sheet->AddFloatCell(3, 0, 0, 1.0 / 3);
  // 2^60 is 1152921504606846976. Shown with 15 significant digits it rounds to
  // 1.15292150460685E18, and the exponent form starts above some magnitude this value exceeds.
  sheet->AddFloatCell(4, 0, 0, std::pow(2.0, 60));
  sheet->AddFloatCell(5, 0, 0, -0.00001);
  sheet->AddFloatCell(6, 0, 0, -0.0);
  sheet->AddFloatCell(7, 0, 0, 36526); // a date stays its serial number
  sheet->AddStringCell(0, 1, 0, "text");
  sheet->AddBooleanCell(1, 1, 0, 1);
  sheet->AddBooleanCell(2, 1, 0, 0);
  sheet->AddBooleanCell(3, 1, 0, 2);
  // Plain error cells take an index into CellErrorNames, not an error code, so 0 reads as the
  // internal "no error" text and 1 reads as "#NULL!".
  for (int i = 0; i < 8; ++i)
    sheet->AddErrorCell(static_cast<uint16_t>(i), 2, 0, static_cast<uint8_t>(i));
  sheet->AddNumberFormulaCell(0, 3, 3, tok, 0, 2.5);
  sheet->AddStringFormulaCell(1, 3, 3, tok, 0, "cached");
  sheet->AddBooleanFormulaCell(2, 3, 3, tok, 0, 1);
  sheet->AddErrorFormulaCell(3, 3, 3, tok, 0, 0x07);
  sheet->AddErrorFormulaCell(4, 3, 3, tok, 0, 0x63);
  // A formula cell with no tokens and an empty cached string must still read as an empty field.
  sheet->AddStringFormulaCell(5, 3, 0, nullptr, 0, "");

  struct Case {
    int col, row;
    const char* dot;
    const char* comma;
  } cases[] = {
      {0, 0, "", ""},
      {9, 9, "", ""},
      {1, 0, "1", "1"},
      {2, 0, "0.1", "0,1"},
      {3, 0, "0.333333333333333", "0,333333333333333"},
      {4, 0, "1.15292150460685E18", "1,15292150460685E18"},
      {5, 0, "-1E-5", "-1E-5"},
      {6, 0, "0", "0"},
      {7, 0, "36526", "36526"},
      {0, 1, "text", "text"},
      {1, 1, "TRUE", "TRUE"},
      {2, 1, "FALSE", "FALSE"},
      {3, 1, "TRUE", "TRUE"},
      {0, 2, "[int] No error value", "[int] No error value"},
      {1, 2, "#NULL!", "#NULL!"},
      {2, 2, "#DIV/0!", "#DIV/0!"},
      {3, 2, "#VALUE!", "#VALUE!"},
      {4, 2, "#REF!", "#REF!"},
      {5, 2, "#NAME?", "#NAME?"},
      {6, 2, "#NUM!", "#NUM!"},
      {7, 2, "#N/A", "#N/A"},
      {0, 3, "2.5", "2,5"},
      {1, 3, "cached", "cached"},
      {2, 3, "TRUE", "TRUE"},
      {3, 3, "#DIV/0!", "#DIV/0!"},
      {4, 3, "[int] No error value", "[int] No error value"},
      {5, 3, "", ""},
      {257, 3, "cached", "cached"}, // column 257 folds onto column 1
  };
  for (const Case& c : cases) {
    // The separator is read when each field is formatted, so one cell gives both forms. Integers,
    // exponent forms such as -1E-5, and non-numeric texts are the same in both forms.
    platform::SetDecimalSeparator('.');
    EXPECT_EQ(sheet->CellAsText(c.col, c.row), c.dot) << c.col << "," << c.row;
    platform::SetDecimalSeparator(',');
    EXPECT_EQ(sheet->CellAsText(c.col, c.row), c.comma) << c.col << "," << c.row;
  }
  // The workbook's own boolean texts, and formula text when asked for.
  book.strTrue = "WAHR";
  book.strFalse = "FALSCH";
  EXPECT_EQ(sheet->CellAsText(1, 1), "WAHR");
  EXPECT_EQ(sheet->CellAsText(2, 3), "WAHR");
  EXPECT_EQ(sheet->CellAsText(2, 1), "FALSCH");
  // With formulas shown, formula cells take their text from the workbook's formula rendering,
  // while the float cell at (1,0) keeps its number.
  book.showFormulas = true;
  EXPECT_EQ(sheet->CellAsText(1, 3), "formula(3 bytes at 1,3)");
  EXPECT_EQ(sheet->CellAsText(1, 0), "1");
}

// Both sheets share one string table held by TSheets. Adding an equal string reuses its entry and
// raises its reference count, and so does an SST cell that points at it.
TEST(XlsSheets, SharedStringCells) {
  FakeWorkbook book;
  TSheets sheets(&book);
  TSheet* a = sheets.Add();
  TSheet* b = sheets.Add();
  a->AddStringCell(0, 0, 0, "same");
  b->AddStringCell(0, 0, 0, "same"); // one table serves every sheet
  EXPECT_EQ(sheets.SST().Count(), 1);
  EXPECT_EQ(sheets.SST().GetEntry(0).refCount, 2);
  a->AddSSTCell(1, 0, 0, 0);
  EXPECT_EQ(sheets.SST().GetEntry(0).refCount, 3);
  EXPECT_EQ(a->CellAsText(1, 0), "same");
  // An index outside the table: the cell is stored, then the insert fails.
  EXPECT_EQ(ExceptionText([&] { a->AddSSTCell(2, 0, 0, 5); }), "SST index out of range (5:1)");
  ASSERT_NE(a->Cells().FindCell(CellKey(2, 0)), nullptr);
  EXPECT_EQ(a->CellAsText(2, 0), "");
  // UTF-16 text outside the code page gives its default character.
  Records r;
  // The SST record carries total and unique counts of 1 and a 3-character string with option byte
  // 1, so the text is 16-bit. The record is written to a file because ReadSST reads from a stream.
  r.add(0x00FC, Body().u32(1).u32(1).u16(3).u8(1).wide(L"a\u4e2d\u00e9"));
  std::string path = TempPath("sst16.bin");
  WriteFile(path, r.bytes);
  TXLSStream s;
  s.OpenRead(path);
  // The table is cleared first, so the string just read lands at index 0 for the new cell.
  sheets.SST().Clear();
  sheets.ReadSST(s);
  s.Close();
  DeleteFileA(path.c_str());
  b->AddSSTCell(3, 3, 0, 0);
  EXPECT_EQ(b->CellAsText(3, 3), "a?\xe9");
}

TEST(XlsSheets, NamesIdsAndClearing) {
  // The hook captures the clash messages that SetName shows, so the test can count and compare
  // them without any dialog appearing.
  Messages messages;
  FakeWorkbook book;
  TSheets sheets(&book);
  TSheet* first = sheets.Add();
  // Stored names begin with a marker byte, 0 here and 1 in the 16-bit form below, and GetName
  // returns the text after it. Default names count up from 1 as new sheets are added.
  EXPECT_EQ(first->StoredName(), std::string("\0Sheet 1", 8));
  EXPECT_EQ(first->GetName(), "Sheet 1");
  EXPECT_EQ(first->GetDisplayName(), "Sheet 1");
  TSheet* second = sheets.Add();
  EXPECT_EQ(second->GetName(), "Sheet 2");

  first->SetName("Data");
  EXPECT_EQ(first->StoredName(), std::string("\0Data", 5));
  first->SetName("Data"); // renaming to its own name passes
  // The clash test compares the new name with its marker added against the other sheets' GetName
  // text. "\0Data" never equals "Data", so duplicates of plain names go through.
  second->SetName("Data"); // equal names pass: the marked text never matches a plain name
  EXPECT_EQ(second->GetName(), "Data");
  const std::string raw16("\1a\0b\0", 5);
  // A name already starting with marker 1 is stored as given, and GetName strips only that byte,
  // leaving the raw 16-bit bytes.
  second->SetName(raw16);
  EXPECT_EQ(second->StoredName(), raw16);
  EXPECT_EQ(second->GetName(), std::string("a\0b\0", 4));
  EXPECT_TRUE(messages.shown.empty());

  // A sheet whose name itself begins with a marker clashes with the marked text.
  first->SetName(std::string("\0\0X", 3));
  EXPECT_EQ(first->GetName(), std::string("\0X", 2));
  second->SetName("X");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0], std::string("Sheet name \"\0X\" allready exists", 31));
  EXPECT_EQ(second->StoredName(), raw16); // kept
  // An empty name is stored unmarked unless a sheet's name is empty.
  second->SetName("");
  EXPECT_EQ(second->StoredName(), "");
  EXPECT_EQ(second->GetName(), "");
  second->SetName("");
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1], "Sheet name \"\" allready exists");

  // Clearing: one fresh sheet whose default name follows the ID counter.
  first->AddStringCell(0, 0, 0, "x");
  first->AddRowEntry(0, 0, 1, 255, 0, 15);
  sheets.ClearSheets();
  ASSERT_EQ(sheets.Count(), 1);
  // Sheet IDs keep counting across a clear: the earlier sheets used IDs 0 and 1, the fresh sheet
  // gets 2, and its default name is ID + 1, so "Sheet 3".
  EXPECT_EQ(sheets.GetItem(0)->ID(), 2);
  EXPECT_EQ(sheets.GetItem(0)->GetName(), "Sheet 3");
  EXPECT_EQ(sheets.SST().Count(), 0);
  EXPECT_THROW(sheets.GetItem(1), platform::EListError);
  EXPECT_EQ(sheets.GetOwner(), &book);
}

TEST(XlsSheets, NewSheetDefaultsAndClear) {
  FakeWorkbook book;
  TSheets sheets(&book);
  TSheet* s = sheets.Add();
  // These are the values a new sheet starts with; Clear below must not restore them.
  EXPECT_EQ(s->Options, 131);
  EXPECT_EQ(s->WorkspaceOptions, 45);
  EXPECT_EQ(s->DefaultColWidth, 8);
  EXPECT_EQ(s->CalcCount, 100);
  EXPECT_DOUBLE_EQ(s->Delta, 0.001);
  EXPECT_EQ(s->Zoom, 100);
  EXPECT_EQ(s->GridSet, 1);
  EXPECT_TRUE(s->RecalcFormulas);
  EXPECT_EQ(s->LastRow, 0);
  s->SetName("Kept");
  s->Zoom = 75;
  s->LastRow = 9;
  s->AddFloatCell(0, 0, 0, 1);
  s->AddRowEntry(3, 1, 4, 300, 0x100, 15);
  ASSERT_EQ(s->RowEntries().size(), 1u);
  // AddRowEntry's arguments map in order onto the TRowEntry fields.
  EXPECT_EQ(s->RowEntries()[0], (TRowEntry{3, 1, 4, 300, 0x100, 15}));
  s->Hyperlinks().Add("http://x", CellKey(1, 2));
  s->MergedCells().Add();
  s->ColumnFormats().Add();
  s->PrintSettings().HorizPagebreaks().Add();
  s->PrintSettings().SetHeader("head");
  // Clear drops cells, row entries, hyperlinks, merged cells, column formats and page breaks, and
  // resets the row and column bounds. The name, the zoom and the print header survive it.
  s->Clear();
  // After Clear, FirstRow and FirstCol hold 65535 and LastRow holds 0, so no row or column counts
  // as used.
  EXPECT_EQ(s->FirstRow, 65535);
  EXPECT_EQ(s->FirstCol, 65535);
  EXPECT_EQ(s->LastRow, 0);
  EXPECT_EQ(s->CellAsText(0, 0), "");
  EXPECT_TRUE(s->RowEntries().empty());
  EXPECT_EQ(s->Hyperlinks().Count(), 0);
  EXPECT_EQ(s->MergedCells().Count(), 0);
  EXPECT_EQ(s->ColumnFormats().Count(), 0);
  EXPECT_EQ(s->PrintSettings().HorizPagebreaks().Count(), 0);
  EXPECT_EQ(s->PrintSettings().Header(), "head");
  EXPECT_EQ(s->GetName(), "Kept");
  EXPECT_EQ(s->Zoom, 75);
}

// ---- print settings, merged cells, page breaks ----

TEST(XlsPrintSettings, DefaultsRangesHeadersAndClear) {
  Messages messages;
  FakeWorkbook book;
  TSheets sheets(&book);
  // A first sheet is added so that the sheet under test is the second one. The workbook's recorded
  // print titles below begin with 1.
  sheets.Add();
  TSheet* sheet = sheets.Add();
  TPrintSettings& p = sheet->PrintSettings();
  EXPECT_EQ(p.GetOwner(), sheet);
  // "-1:-1" means no repeated rows or columns.
  EXPECT_EQ(p.GetRowsOnEachPage(), "-1:-1");
  EXPECT_EQ(p.GetColsOnEachPage(), "-1:-1");
  EXPECT_EQ(p.Options, 2);
  EXPECT_EQ(p.PaperSize, psA4);
  EXPECT_EQ(p.MarginLeft, -1.0);
  EXPECT_EQ(p.ScalingFactor, 100);

  // A range is two integers separated by one colon. A first value of -1 turns the whole range off,
  // so "-1:5" gives -1 for both ends. Otherwise the ends must satisfy 0 <= first <= last, and a
  // single value or a third part fails.
  struct Range {
    const char* text;
    bool ok;
    int first, last;
  } ranges[] = {{"2:5", true, 2, 5}, {"-1:5", true, -1, -1}, {"3:-1", false, 0, 0}, {"5:2", false, 0, 0},
                {"2", false, 0, 0},  {"a:5", false, 0, 0},   {"-2:5", false, 0, 0}, {"0:0", true, 0, 0},
                {"-1:-1", true, -1, -1}, {"2:5:7", false, 0, 0}, {":", false, 0, 0}};
  for (const Range& r : ranges) {
    int32_t first = 99, last = 99;
    EXPECT_EQ(TPrintSettings::ParseRange(r.text, first, last), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(first, r.first) << r.text;
      EXPECT_EQ(last, r.last) << r.text;
    }
  }
  p.SetRowsOnEachPage("2:5");
  EXPECT_EQ(p.GetRowsOnEachPage(), "2:5");
  // A rejected range throws and leaves the previous value in place.
  EXPECT_EQ(ExceptionText([&] { p.SetRowsOnEachPage("3:1"); }), "Invalid value");
  EXPECT_EQ(p.GetRowsOnEachPage(), "2:5");
  p.SetColsOnEachPage("0:1");
  // Each accepted change reports the sheet's rows and columns ranges to the workbook. The failed
  // change adds nothing, so only two entries exist.
  EXPECT_EQ(book.printTitles, (std::vector<std::string>{"1:2,5,-1,-1", "1:2,5,0,1"}));

  p.SetHeader(std::string(255, 'h'));
  EXPECT_EQ(p.Header().size(), 255u);
  // Headers and footers over 255 characters are rejected with a message rather than cut. The
  // header keeps its previous 255 characters, and the footer stays empty.
  p.SetHeader(std::string(256, 'x'));
  p.SetFooter(std::string(300, 'f'));
  EXPECT_EQ(p.Header(), std::string(255, 'h'));
  EXPECT_EQ(p.Footer(), "");
  EXPECT_EQ(messages.shown, (std::vector<std::string>{"Header is limited to max 255 characthers",
                                                      "Footer is limited to max 255 characthers"}));

  p.MarginLeft = 1.5;
  p.Copies = 3;
  p.PaperSize = psLetter;
  THorizPagebreak* hb = p.HorizPagebreaks().Add();
  TVertPagebreak* vb = p.VertPagebreaks().Add();
  // New page breaks span to the last column (255) or the last row (65535).
  EXPECT_EQ(hb->Col2, 255);
  EXPECT_EQ(vb->Row2, 65535);
  EXPECT_EQ(p.HorizPagebreaks().GetOwner(), &p);
  // Clear restores the margins, copy count and page breaks. The header, the paper size and the
  // repeated rows survive it.
  p.Clear();
  EXPECT_EQ(p.MarginLeft, -1.0);
  EXPECT_EQ(p.Copies, 1);
  EXPECT_EQ(p.HorizPagebreaks().Count(), 0);
  EXPECT_EQ(p.VertPagebreaks().Count(), 0);
  EXPECT_EQ(p.Header(), std::string(255, 'h'));
  EXPECT_EQ(p.PaperSize, psLetter);
  EXPECT_EQ(p.GetRowsOnEachPage(), "2:5");
}

TEST(XlsMergedCells, NamesAndValidity) {
  FakeWorkbook book;
  TSheets sheets(&book);
  TSheet* sheet = sheets.Add();
  TMergedCells& m = sheet->MergedCells();
  TMergedCell* a = m.Add();
  TMergedCell* b = m.Add();
  // Display names follow a counter that Clear does not reset, so the first merged cell added after
  // clearing is "MergedCell 2".
  EXPECT_EQ(a->GetDisplayName(), "MergedCell 0");
  EXPECT_EQ(b->GetDisplayName(), "MergedCell 1");
  m.Clear();
  TMergedCell* c = m.Add();
  EXPECT_EQ(c->GetDisplayName(), "MergedCell 2");
  c->Col1 = 0; c->Row1 = 0; c->Col2 = 4; c->Row2 = 4;
  EXPECT_TRUE(c->GetValid());
  RECT r = c->GetRect();
  EXPECT_EQ(r.right, 4);
  TMergedCell* d = m.Add();
  d->Col1 = 2; d->Row1 = 2; d->Col2 = 6; d->Row2 = 6;
  // A merged area is invalid when it overlaps another one. Here corner (2,2) lies inside c, which
  // spans columns and rows 0 through 4.
  EXPECT_FALSE(d->GetValid()); // its corner lies inside c
  d->Col1 = 4; d->Row1 = 4; d->Col2 = 6; d->Row2 = 6;
  // At (4,4) the corner touches c's last column and row but counts as outside, so c's right and
  // bottom edges do not block d.
  EXPECT_TRUE(d->GetValid());  // right and bottom edges are outside
  d->Col2 = 3;
  // Col2 below Col1 makes the area invalid whatever the others are.
  EXPECT_FALSE(d->GetValid()); // reversed
  EXPECT_EQ(m.GetOwner(), sheet);
}

// ---- fonts and formats ----

namespace {

// Builds a FONT record body: height, flags, colour, weight, a zero word, underline, then a zero
// byte, the charset, another zero byte, and the name length. BIFF8 adds a zero option byte for
// 8-bit text before the name.
Bytes FontBody(uint16_t height, uint16_t flags, uint16_t color, uint16_t weight, uint8_t underline, uint8_t charset,
               const std::string& name, bool biff8) {
  Body b;
  b.u16(height).u16(flags).u16(color).u16(weight).u16(0).u8(underline).u8(0).u8(charset).u8(0);
  b.u8(static_cast<unsigned>(name.size()));
  if (biff8)
    b.u8(0);
  b.str(name);
  return b.b;
}

} // namespace

TEST(XlsFonts, FontRecordsAndThePlaceholder) {
  FakeWorkbook book;
  TXFonts fonts(&book);
  // A new font list starts with 5 default fonts; Clear empties it so the records read below start
  // at index 0.
  EXPECT_EQ(fonts.Count(), 5);
  EXPECT_EQ(fonts.GetOwner(), &book);
  fonts.Clear();
  for (int i = 0; i < 6; ++i) {
    Bytes body = FontBody(static_cast<uint16_t>(200 + 10 * i), 0, static_cast<uint16_t>(10 + i), 400, 0, 0,
                          "F" + std::to_string(i + 1), true);
    ReadFontRecord(fonts, xvExcel97, body.data(), body.size());
  }
  ASSERT_EQ(fonts.Count(), 7);
  // Index 4 is kept for a placeholder "Arial" of size 10. The fifth record read therefore lands at
  // index 5, which the colour 10 + 4 = 14 confirms.
  const char* names[] = {"F1", "F2", "F3", "F4", "Arial", "F5", "F6"};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(fonts.GetItem(i)->Name, names[i]);
  EXPECT_EQ(fonts.GetItem(4)->Size, 10);
  EXPECT_EQ(fonts.GetItem(5)->Color, 14);

  struct Case {
    Bytes body;
    TExcelVersion version;
    const char* name;
    int size, color, style, underline, charset;
  } cases[] = {
      {FontBody(200, 0x0000, 0x7FFF, 400, 0, 0, "Arial", true), xvExcel97, "Arial", 10, 8, 0, 0, 0},
      {FontBody(230, 0x0002, 255, 700, 1, 238, "Tahoma", true), xvExcel97, "Tahoma", 11, 255, 3, 1, 238},
      {FontBody(239, 0x000A, 256, 800, 0x22, 0, "Times", true), xvExcel97, "Times", 11, 8, 7, 0x22, 0},
      {FontBody(160, 0x0008, 12, 100, 2, 0, "Courier", false), xvExcel50, "Courier", 8, 12, 4, 2, 0},
  };
  // Size is the height divided by 20 with truncation: 230 gives 11 and 160 gives 8. Colours above
  // 255, such as 0x7FFF and 256, become 8. Weight 700 with flag 0x0002 gives style 3, and weight
  // 100 with flag 0x0008 gives 4.
  for (const Case& c : cases) {
    TXFonts t(&book);
    t.Clear();
    ReadFontRecord(t, c.version, c.body.data(), c.body.size());
    ASSERT_EQ(t.Count(), 1);
    const TXFont* f = t.GetItem(0);
    EXPECT_EQ(f->Name, c.name);
    EXPECT_EQ(f->Size, c.size);
    EXPECT_EQ(f->Color, c.color);
    EXPECT_EQ(f->Style, c.style);
    EXPECT_EQ(f->Underline, c.underline);
    EXPECT_EQ(f->Charset, c.charset);
    EXPECT_EQ(f->SubSuperScript, xssNone);
  }
  // A UTF-16 name in BIFF8, and a record cut short.
  Bytes wide = Body().u16(200).zeros(12).u8(2).u8(1).wide(L"\u00e9x").b;
  TXFonts t(&book);
  t.Clear();
  ReadFontRecord(t, xvExcel97, wide.data(), wide.size());
  ReadFontRecord(t, xvExcel97, wide.data(), 16);
  EXPECT_EQ(t.GetItem(0)->Name, "\xe9x");
  EXPECT_EQ(t.GetItem(1)->Name, "");
  // Assign copies the font's fields into a font that has no owner. Reset brings back the 5 default
  // fonts.
  TXFont copy(nullptr);
  copy.Assign(*t.GetItem(0));
  EXPECT_EQ(copy.Name, "\xe9x");
  EXPECT_EQ(copy.Size, 10);
  t.Reset();
  EXPECT_EQ(t.Count(), 5);
}

TEST(XlsCellFormats, NumberFormatsAndXFRecords) {
  FakeWorkbook book;
  TXFonts fonts(&book);
  TCellFormats formats(&book, &fonts);
  // The built-in table has 50 entries, and some of them, such as 0 and 30, are empty.
  ASSERT_EQ(formats.NumberFormats().size(), 50u);
  EXPECT_EQ(formats.NumberFormats()[0], "");
  EXPECT_EQ(formats.NumberFormats()[13], "# ?\?/?\?");
  EXPECT_EQ(formats.NumberFormats()[14], "m/d/yy");
  EXPECT_EQ(formats.NumberFormats()[30], "");
  EXPECT_EQ(formats.NumberFormats()[42], "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)");
  EXPECT_EQ(formats.NumberFormats()[49], "@");

  int index = 0;
  std::string text;
  Bytes f8 = Body().u16(164).u16(5).u8(0).str("0.000").b;
  ReadFormatRecord(xvExcel97, f8.data(), f8.size(), index, text);
  EXPECT_EQ(index, 164);
  EXPECT_EQ(text, "0.000");
  // Storing format 164 grows the list to 165 entries and fills the gap with empty strings. A later
  // record for index 14 overwrites the built-in text.
  formats.PutNumberFormat(index, text);
  ASSERT_EQ(formats.NumberFormats().size(), 165u);
  EXPECT_EQ(formats.NumberFormats()[50], "");
  EXPECT_EQ(formats.NumberFormats()[163], "");
  Bytes f5 = Body().u16(14).u8(8).str("dd.mm.yy").b;
  ReadFormatRecord(xvExcel50, f5.data(), f5.size(), index, text);
  formats.PutNumberFormat(index, text);
  EXPECT_EQ(formats.NumberFormats()[14], "dd.mm.yy");

  // Reset leaves one default format and brings the number-format list back to its 50 built-in
  // entries, dropping the formats added above.
  formats.Reset();
  ASSERT_EQ(formats.Count(), 1);
  EXPECT_EQ(formats.NumberFormats().size(), 50u);
  TCellFormat* def = formats.GetItem(0);
  EXPECT_EQ(def->Name, "Format 0");
  EXPECT_EQ(def->NumberFormatIndex, -1);
  EXPECT_EQ(def->GetNumberFormat(), "");
  EXPECT_EQ(def->ProtectionWord, 1);
  EXPECT_EQ(def->AlignmentWord, 0x20);
  EXPECT_EQ(def->BorderColorWord, 0x2040);
  EXPECT_EQ(def->BorderPatternValue, 0x00102040u);
  EXPECT_EQ(def->FillColorWord, 0x20C0);
  // SetNumberFormat reuses an existing entry ("0.00" is at index 2) and appends unknown texts at
  // the end (index 50 after the reset). An empty text sets the index to -1.
  def->SetNumberFormat("0.00");
  EXPECT_EQ(def->NumberFormatIndex, 2);
  def->SetNumberFormat("0.0000");
  EXPECT_EQ(def->NumberFormatIndex, 50);
  EXPECT_EQ(def->GetNumberFormat(), "0.0000");
  def->SetNumberFormat("");
  EXPECT_EQ(def->NumberFormatIndex, -1);
  EXPECT_EQ(ExceptionText([&] { def->SetNumberFormat(std::string(256, '0')); }),
            "Format string more than 255 characthers");
  def->SetNumberFormat(std::string(255, '0'));
  // An index beyond the list makes GetNumberFormat throw a list error instead of returning empty
  // text.
  def->NumberFormatIndex = 500;
  EXPECT_THROW(def->GetNumberFormat(), platform::EListError);

  // XF records by version.
  formats.Clear();
  // Worked decoding: alignment byte 0x3D gives horizontal alignment 5 (bits 0-2) and vertical
  // alignment 3 (bits 4-6), and the high byte gives rotation 45. 0x0412 gives indent 2, and 0x1234
  // gives left style 4 and bottom style 1. The low 7 bits give left colour 0x41 and top colour
  // 0x5B, and 0xFC gives pattern 63 (its top 6 bits).
  Bytes xf8 = Body().u16(5).u16(164).u16(0x0001).u16(0x3D | (45 << 8)).u16(0x0412).u16(0x1234).u16(0xC0C1)
                  .u32(0xFC3A5A5Bu).u16(0x40C8).b;
  ReadXFRecord(formats, xvExcel97, xf8.data(), xf8.size());
  TCellFormat* x = formats.GetItem(0);
  EXPECT_EQ(x->Name, "Format 0");
  EXPECT_EQ(x->FontIndex, 5);
  EXPECT_EQ(x->NumberFormatIndex, 164);
  EXPECT_EQ(x->HorizAlignment(), 5);
  EXPECT_EQ(x->VertAlignment(), 3);
  EXPECT_EQ(x->FormatOptions(), 3);
  EXPECT_EQ(x->Rotation(), 45);
  EXPECT_EQ(x->Indent(), 2);
  EXPECT_EQ(x->BorderLeftStyle(), 4);
  EXPECT_EQ(x->BorderBottomStyle(), 1);
  EXPECT_EQ(x->BorderLeftColor(), 0x41);
  EXPECT_EQ(x->BorderDiagLines(), dlBoth);
  EXPECT_EQ(x->BorderTopColor(), 0x5B);
  EXPECT_EQ(x->FillPatternPattern(), 63);
  EXPECT_EQ(x->FillPatternForeColor(), 0x48);
  EXPECT_EQ(x->FillPatternBackColor(), 0x01);

  struct Rot {
    unsigned orientation;
    int rotation;
  } rotations[] = {{0, 0}, {1, 255}, {2, 90}, {3, 180}};
  // In BIFF5 the orientation sits in bits 8-9: 0 becomes rotation 0, 1 becomes 255, 2 becomes 90
  // and 3 becomes 180. Bits 10-11 (0x0C00) move into IndentWord.
  for (const Rot& r : rotations) {
    Bytes xf5 = Body().u16(1).u16(2).u16(0x0001).u16(0x0C22 | (r.orientation << 8)).zeros(8).b;
    ReadXFRecord(formats, xvExcel50, xf5.data(), xf5.size());
    TCellFormat* f = formats.GetItem(formats.Count() - 1);
    EXPECT_EQ(f->AlignmentWord >> 8, r.rotation == 180 ? 180 : r.rotation);
    EXPECT_EQ(f->AlignmentWord & 0xFF, 0x22);
    EXPECT_EQ(f->IndentWord, 0x0C00);
  }
  // Rotation() reads stored values above 90 as 90 minus the value, so the stored 180 reads as -90.
  // Index 3 is the record with orientation 2.
  EXPECT_EQ(formats.GetItem(3)->Rotation(), 90);
  EXPECT_EQ(formats.GetItem(4)->Rotation(), 90 - 180);

  // BIFF5 borders and colours move into the BIFF8 layout.
  Bytes xf5 = Body().u16(0).u16(0).u16(0).u16(0).u16(0x2000 | (0x3F << 7) | 0x11).u16((0x05 << 9) | (3 << 6) | 0x12)
                  .u16((0x0A << 9) | (2 << 6) | (1 << 3) | 5).u16(0x1234).b;
  ReadXFRecord(formats, xvExcel50, xf5.data(), xf5.size());
  TCellFormat* b5 = formats.GetItem(formats.Count() - 1);
  EXPECT_EQ(b5->BorderLeftStyle(), 1);
  EXPECT_EQ(b5->BorderRightStyle(), 2);
  EXPECT_EQ(b5->BorderTopStyle(), 5);
  EXPECT_EQ(b5->BorderBottomStyle(), 3);
  EXPECT_EQ(b5->BorderTopColor(), 0x0A);
  EXPECT_EQ(b5->BorderBottomColor(), 0x05);
  EXPECT_EQ(b5->FillPatternPattern(), 0x12);
  EXPECT_EQ(b5->BorderColorWord, 0x1234);
  EXPECT_EQ(b5->FillPatternForeColor(), 0x11);
  EXPECT_EQ(b5->FillPatternBackColor(), 0x3F);
  EXPECT_EQ(b5->FillColorWord & 0x4000, 0x4000);

  int before = formats.Count();
  // A BIFF3 record: font byte 7 and format byte 0. It still yields number format index -1 and the
  // default alignment 0x20. The BIFF2 call adds no format.
  Bytes xf3 = Body().u8(7).u8(0).u16(0xFFFF).zeros(8).b;
  ReadXFRecord(formats, xvExcel30, xf3.data(), xf3.size());
  ReadXFRecord(formats, xvExcel21, xf3.data(), xf3.size()); // nothing before BIFF3
  ASSERT_EQ(formats.Count(), before + 1);
  TCellFormat* b3 = formats.GetItem(before);
  EXPECT_EQ(b3->FontIndex, 7);
  EXPECT_EQ(b3->NumberFormatIndex, -1);
  EXPECT_EQ(b3->AlignmentWord, 0x20);
  EXPECT_EQ(b3->Name, "Format " + std::to_string(before));
}

TEST(XlsColumnFormats, ColInfoAndSetters) {
  FakeWorkbook book;
  TSheets sheets(&book);
  TSheet* sheet = sheets.Add();
  // Columns 2 to 5, width 3000 and format 17. Options 0x1701 set hidden (bit 0), outline level 7
  // (bits 8-10) and collapsed (bit 12).
  Bytes info = Body().u16(2).u16(5).u16(3000).u16(17).u16(0x1701).u16(0).b;
  ReadColInfoRecord(sheet->ColumnFormats(), info.data(), info.size());
  TColumnFormat* c = sheet->ColumnFormats().GetItem(0);
  EXPECT_EQ(c->Col1(), 2);
  EXPECT_EQ(c->Col2(), 5);
  EXPECT_EQ(c->Width(), 3000);
  EXPECT_EQ(c->FormatIndex(), 17);
  EXPECT_TRUE(c->Hidden);
  EXPECT_EQ(c->OutlineLevel(), 7);
  EXPECT_TRUE(c->CollapsedOutline);
  // A column format created directly starts with width 2500.
  EXPECT_EQ(sheet->ColumnFormats().Add()->Width(), 2500);
  EXPECT_EQ(sheet->ColumnFormats().GetOwner(), sheet);

  struct Setter {
    std::function<void(int)> set;
    std::function<int()> get;
    int max;
  } setters[] = {
      {[&](int v) { c->SetCol1(v); }, [&] { return c->Col1(); }, 65535},
      {[&](int v) { c->SetCol2(v); }, [&] { return c->Col2(); }, 65535},
      {[&](int v) { c->SetWidth(v); }, [&] { return c->Width(); }, 65535},
      {[&](int v) { c->SetFormatIndex(v); }, [&] { return c->FormatIndex(); }, 65535},
      {[&](int v) { c->SetOutlineLevel(v); }, [&] { return c->OutlineLevel(); }, 16},
  };
  // Each setter accepts 0 through its maximum and throws "Invalid value" just outside that range.
  // The value set before a rejected call must remain unchanged.
  for (const Setter& s : setters) {
    s.set(s.max);
    EXPECT_EQ(s.get(), s.max);
    EXPECT_EQ(ExceptionText([&] { s.set(s.max + 1); }), "Invalid value");
    EXPECT_EQ(ExceptionText([&] { s.set(-1); }), "Invalid value");
    EXPECT_EQ(s.get(), s.max);
    s.set(0);
    EXPECT_EQ(s.get(), 0);
  }
}
