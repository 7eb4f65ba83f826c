// Cell comments, data validations, anchors and chart substreams: the model
// classes, the records built by hand, and workbooks written by WriteExcel,
// LibreOffice, Gnumeric and Apache POI that hold what their sources declared
// and keep the cells of the same workbooks without those objects.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "XLSWorkbook.h"
#include "book_builder.h"
#include "drawing_builder.h"
#include "exception_text.h"
#include "expected.h"

using namespace xls;
using namespace xlstest;

namespace {

// ---- comment records ----

// A CONTINUE body with 8-bit or UTF-16 characters.
Bytes Part8(const std::string& text) { return Body().u8(0).str(text).b; }
// The leading byte is the option flag: 0 in Part8 for one byte a character, 1 here for two bytes a
// character. One comment may mix both kinds over its CONTINUE records.
Bytes Part16(const std::wstring& text) { return Body().u8(1).wide(text).b; }

// The records of one comment: OBJ, its text box drawing, TXO, the text
// parts and the formatting runs.
void AddComment(Records& r, unsigned objectId, unsigned count, const std::vector<Bytes>& parts) {
  // The third argument sets the note flag that ReadObjSubRecords reports. The object id is what a
  // NOTE record names to pair with this comment.
  r.add(0x005D, ObjRecord(0x19, objectId, true));
  // The text box drawing is only an eight-byte header with no content behind it.
  r.add(0x00EC, Body().u16(0).u16(0xF00D).u32(0));
  // In this 18-byte TXO, the u16 at offset 10 is the text length in characters and the u16 at
  // offset 12 is the byte length of the formatting runs. That is 16 when there is text and 0 for
  // an empty one, so an empty comment has no runs record.
  r.add(0x01B6, Body().u16(0x0212).u16(0).zeros(6).u16(count).u16(count ? 16 : 0).zeros(4));
  for (const Bytes& p : parts)
    r.add(0x003C, p);
  // Two 8-byte runs, 16 bytes as the TXO declared. The second run starts at the character count,
  // e.g. 9000 for the long text.
  if (count)
    r.add(0x003C, Body().zeros(8).u16(count).zeros(6));
}

// Row, column, flags, object id, then an empty author string (length 0, option byte 0) and one
// byte more.
Body NoteRecord(unsigned row, unsigned col, unsigned objectId) {
  return Body().u16(row).u16(col).u16(0).u16(objectId).u16(0).u8(0).u8(0);
}

// Joins the note's lines with "\n", so a comment built from "a\nb" compares as written. A trailing
// newline does not survive, since SetTextLines makes no empty last line.
std::string Lines(const TNote& note) {
  std::string s;
  for (size_t i = 0; i < note.Text().size(); ++i)
    s += (i ? "\n" : "") + note.Text()[i];
  return s;
}

// Read throws on a workbook it refuses, as the refused-text case shows. Returning the book lets a
// caller chain on it.
TXLSWorkbook& ReadInto(TXLSWorkbook& book, const std::string& path) {
  book.Filename = path;
  book.Read();
  return book;
}

// A workbook whose first sheet holds the records and a number cell behind
// them, and a second sheet with one cell: what follows the objects is read.
std::string BookAround(const Records& objects, bool biff8 = true) {
  // The number cell goes after the objects, so a reader that swallowed too many records while
  // parsing them loses it. It is read back as column 0, row 9, since CellAsText takes the column
  // first.
  Records first = objects;
  first.add(0x0203, Cell(9, 0).f64(42));
  Records second;
  second.add(0x0203, Cell(0, 0).f64(7));
  // The second sheet checks that the stream stays in step past the first sheet's objects, not only
  // within that sheet.
  return WriteBook(biff8, {{"First", first}, {"Second", second}});
}

void ExpectFollowingRecordsRead(TXLSWorkbook& book, const std::string& what) {
  ASSERT_EQ(book.Sheets().Count(), 2) << what;
  EXPECT_EQ(book.Sheets().GetItem(0)->CellAsText(0, 9), "42") << what;
  EXPECT_EQ(book.Sheets().GetItem(1)->GetName(), "Second") << what;
  EXPECT_EQ(book.Sheets().GetItem(1)->CellAsText(0, 0), "7") << what;
}

// ---- validation records ----

// A DV text: count, option byte (also for an empty text), characters.
Body DVString(const std::string& text, unsigned option = 0) {
  // The count is in characters: for option 1 the byte length is halved, e.g. six bytes give 3. Any
  // other option writes the byte length, which lets a test set an option byte of 2. An empty text
  // still gets its option byte: 00 00 00.
  return Body().u16(static_cast<unsigned>(option == 1 ? text.size() / 2 : text.size())).u8(option).str(text);
}

// The fields are in the order the DV record stores an area: both rows, then both columns.
struct Area {
  unsigned row1, row2, col1, col2;
};

// The texts are laid down in order: prompt title, error title, prompt, error message. The default
// areaCount of ~0u writes the real number of areas; any other value writes a count that need not
// match them.
Body DVBody(uint32_t flags, const std::vector<Body>& texts, const Bytes& f1, const Bytes& f2,
            const std::vector<Area>& areas, unsigned areaCount = ~0u) {
  Body b;
  b.u32(flags);
  for (const Body& t : texts)
    b.b.insert(b.b.end(), t.b.begin(), t.b.end());
  // Each formula is its token length, two zero bytes, then the tokens. An empty Bytes gives a
  // formula of length 0.
  for (const Bytes* f : {&f1, &f2}) {
    b.u16(static_cast<unsigned>(f->size())).u16(0);
    b.b.insert(b.b.end(), f->begin(), f->end());
  }
  b.u16(areaCount == ~0u ? static_cast<unsigned>(areas.size()) : areaCount);
  for (const Area& a : areas)
    b.u16(a.row1).u16(a.row2).u16(a.col1).u16(a.col2);
  return b;
}

// Gnumeric writes empty texts so; a reader that took no option byte after a
// count of 0 read its rules shifted.
std::vector<Body> NoTexts() { return {DVString(""), DVString(""), DVString(""), DVString("")}; }

// The last u32 is how many DV records the DVAL says will follow. Tests set it above the number
// actually written.
Body DValBody(uint32_t count) { return Body().u16(0).u32(0).u32(0).u32(0xFFFFFFFF).u32(count); }

// Writes each area as "row1,row2,col1,col2" joined by ";", e.g. "1,2,3,4;5,5,0,255".
std::string AreasText(const TDataValidation& dv) {
  std::string s;
  for (int i = 0; i < dv.Areas().Count(); ++i) {
    const TArea* a = dv.Areas()[i];
    s += (i ? ";" : "") + std::to_string(a->Row1) + "," + std::to_string(a->Row2) + "," + std::to_string(a->Col1) +
         "," + std::to_string(a->Col2);
  }
  return s;
}

} // namespace

// ---- the model ----

TEST(XlsAnchors, AssignAndClearTheRectangle) {
  TAnchorObject a, b;
  a.Row1 = 1, a.Col1 = 2, a.Row1Offset = 3, a.Col1Offset = 4;
  a.Row2 = 5, a.Col2 = 6, a.Row2Offset = 7, a.Col2Offset = 8, a.Anchored = true;
  // AssignAnchor copies all eight numbers and the Anchored flag.
  b.AssignAnchor(a);
  EXPECT_EQ(std::vector<int>({b.Row1, b.Col1, b.Row1Offset, b.Col1Offset, b.Row2, b.Col2, b.Row2Offset, b.Col2Offset}),
            std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(b.Anchored);
  EXPECT_EQ(b.Index(), -1); // stands alone
  // ClearAnchor zeroes every number and resets Anchored.
  b.ClearAnchor();
  EXPECT_EQ(std::vector<int>({b.Row1, b.Col1, b.Row1Offset, b.Col1Offset, b.Row2, b.Col2, b.Row2Offset, b.Col2Offset}),
            std::vector<int>(8, 0));
  EXPECT_FALSE(b.Anchored);
  // A chart's record list owns an anchor of its own.
  TXLSInFileCharts charts;
  // Add returns the new chart. Writing its anchor adds no record to its storage.
  charts.Add()->Records().Anchor().AssignAnchor(a);
  EXPECT_EQ(charts.Get(0)->Records().Anchor().Col2Offset, 8);
  EXPECT_EQ(charts.Get(0)->Records().Count(), 0);
}

TEST(XlsNotes, DefaultsCellsAnchorsAndCopies) {
  // The list has no owner, so no workbook is there to resolve names.
  TNotes notes(nullptr);
  TNote* first = notes.Add();
  TNote* second = notes.Add();
  // Default names follow the note's position in the list.
  EXPECT_EQ(first->Name, "Note 0");
  EXPECT_EQ(second->GetDisplayName(), "Note 1");
  EXPECT_EQ(first->Text(), std::vector<std::string>{"Note"});
  EXPECT_EQ(first->ObjectId, -1);
  EXPECT_EQ(first->Row2 + first->Col2, 0); // no anchor until a cell is set
  struct {
    int row, col;
    int row1, col1;
  } cases[] = {{0, 0, 0, 1}, {1, 1, 0, 2}, {4, 3, 3, 4}, {65535, 255, 65534, 256}};
  for (auto& c : cases) {
    second->SetCellRow(c.row);
    second->SetCellCol(c.col);
    // CellKey takes the column first.
    EXPECT_EQ(second->CellKey(), CellKey(c.col, c.row));
    EXPECT_EQ(std::vector<int>({second->Row1, second->Col1, second->Row2, second->Col2}),
              std::vector<int>({c.row1, c.col1, c.row1 + 2, c.col1 + 2}))
        << c.row << "," << c.col;
  }
  second->Row1Offset = 9;
  second->ObjectId = 4;
  // Lines are split at "\r\n", "\r" and "\n". An empty line between two others is kept, but the
  // final newline adds no line.
  second->SetTextLines("one\r\ntwo\rthree\n\nfive\n");
  EXPECT_EQ(second->Text(), (std::vector<std::string>{"one", "two", "three", "", "five"}));
  // The copy takes the text, object id and anchor offsets, but keeps the target's own name and
  // cell.
  first->AssignNote(*second);
  EXPECT_EQ(first->Text(), second->Text());
  EXPECT_EQ(first->ObjectId, 4);
  EXPECT_EQ(first->Row1Offset, 9);
  EXPECT_EQ(first->Name, "Note 0");
  EXPECT_EQ(first->GetCellRow(), 0); // the cell is not copied
}

TEST(XlsValidations, TokensAreCopiesAndShowAsFormulaText) {
  std::vector<std::string> asked;
  // The callback turns a name token into text. Each call is recorded so the test can check how
  // often, and with which arguments, it is asked.
  TDataValidations list(nullptr, [&](int kind, int first, int second, std::string& text) {
    asked.push_back(std::to_string(kind) + ":" + std::to_string(first) + ":" + std::to_string(second));
    text = "Limit";
  });
  TDataValidation* dv = list.Add();
  EXPECT_EQ(dv->GetExpression1(), "");
  EXPECT_EQ(dv->Areas().GetOwner(), dv);
  Bytes tokens = {0x23, 0x01, 0x00, 0x00, 0x00, 0x1E, 0x02, 0x00, 0x05}; // name 1, 2, *
  dv->SetExpression1Tokens(tokens.data(), static_cast<int32_t>(tokens.size()));
  tokens[6] = 9;
  EXPECT_EQ(dv->GetExpression1(), "Limit*2");
  // One formula text needed the callback only once, for name index 1.
  EXPECT_EQ(asked, std::vector<std::string>{"0:-1:1"});
  // A token length of 0 leaves the expression empty.
  dv->SetExpression2Tokens(tokens.data(), 0);
  EXPECT_EQ(dv->GetExpression2(), "");
  dv->FreeExpression1();
  EXPECT_EQ(dv->GetExpression1(), "");
  // A relative reference is shown from the first area's corner.
  TArea* area = dv->Areas().Add();
  area->Row1 = area->Row2 = 5;
  area->Col1 = area->Col2 = 2;
  const Bytes relative = {0x4C, 0xFF, 0xFF, 0xFF, 0xC0};
  // With the first area's corner at row 5, column 2, these relative tokens show as B5. With no
  // area there would be no corner to show them from.
  dv->SetExpression2Tokens(relative.data(), 5);
  EXPECT_EQ(dv->GetExpression2(), "B5");
}

// ---- records built by hand ----

TEST(XlsNoteRecords, TextsCellsAndAnchors) {
  // The letters cycle a to z, so a part split at the wrong place or read twice no longer matches
  // position by position.
  const std::string long9000 = [] {
    std::string s;
    for (int i = 0; i < 9000; ++i)
      s += static_cast<char>('a' + i % 26);
    return s;
  }();
  struct Case {
    const char* what;
    std::function<void(Records&)> build;
    std::vector<std::tuple<int, int, std::string>> notes; // row, column, text in file order
  } cases[] = {
      {"two comments and their cells",
       [](Records& r) {
         // Ids 1 and 2 pair with the NOTE records at (1,1) and (4,3).
         AddComment(r, 1, 1, {Part8("a")});
         AddComment(r, 2, 1, {Part8("b")});
         r.add(0x001C, NoteRecord(1, 1, 1)).add(0x001C, NoteRecord(4, 3, 2));
       },
       {{1, 1, "a"}, {4, 3, "b"}}},
      {"a comment on A1",
       [](Records& r) {
         AddComment(r, 1, 1, {Part8("x")});
         r.add(0x001C, NoteRecord(0, 0, 1));
       },
       {{0, 0, "x"}}},
      {"two lines",
       [](Records& r) {
         // The count of 3 covers the newline as one character.
         AddComment(r, 1, 3, {Part8("a\nb")});
         r.add(0x001C, NoteRecord(2, 2, 1));
       },
       {{2, 2, "a\nb"}}},
      {"UTF-16 text",
       [](Records& r) {
         // Five UTF-16 characters come back one byte each: é as 0xE9 and € as 0x80.
         AddComment(r, 1, 5, {Part16(L"caf\u00e9\u20ac")});
         r.add(0x001C, NoteRecord(3, 0, 1));
       },
       {{3, 0, "caf\xe9\x80"}}},
      {"9000 characters over two CONTINUE records",
       [&](Records& r) {
         // The first CONTINUE takes 8223 characters and the second the other 777, while the TXO
         // counts all 9000.
         AddComment(r, 1, 9000, {Part8(long9000.substr(0, 8223)), Part8(long9000.substr(8223))});
         r.add(0x001C, NoteRecord(5, 5, 1));
       },
       {{5, 5, long9000}}},
      {"8-bit and UTF-16 parts",
       [&](Records& r) {
         // 8223 eight-bit characters plus 3 UTF-16 ones make the count of 8226. The text joins
         // both parts in order.
         AddComment(r, 1, 8226, {Part8(long9000.substr(0, 8223)), Part16(L"\u00e9\u00e9\u00e9")});
         r.add(0x001C, NoteRecord(5, 5, 1));
       },
       {{5, 5, long9000.substr(0, 8223) + "\xe9\xe9\xe9"}}},
      // The reader once took count / 8223 more text records, one too many here,
      // and then the cell behind the comment as its formatting runs.
      {"8223 characters fill one record",
       [&](Records& r) {
         AddComment(r, 1, 8223, {Part8(long9000.substr(0, 8223))});
         r.add(0x001C, NoteRecord(6, 1, 1));
       },
       {{6, 1, long9000.substr(0, 8223)}}},
      {"an empty text has no CONTINUE records",
       [](Records& r) {
         // With a count of 0, AddComment writes neither text nor runs records.
         AddComment(r, 1, 0, {});
         r.add(0x001C, NoteRecord(2, 3, 1));
       },
       {{2, 3, ""}}},
      // The formatting runs then pass for text: what matters is the records
      // behind them.
      {"a text record missing",
       [](Records& r) {
         // The TXO promises four characters but no text record follows, so the runs record is the
         // next one read. The text is not checked, marked by "*".
         AddComment(r, 1, 4, {});
         r.add(0x001C, NoteRecord(2, 3, 1));
       },
       {{2, 3, "*"}}},
      {"a comment without TXO",
       [](Records& r) {
         // Without a TXO the comment still exists, with an empty text.
         r.add(0x005D, ObjRecord(0x19, 1, true));
         r.add(0x001C, NoteRecord(8, 8, 1));
       },
       {{8, 8, ""}}},
      // Comments pair with NOTE records by their object ids, not by order: a
      // chart object took id 1, the comments came out of order.
      {"paired by object id",
       [](Records& r) {
         // The chart object is not a note, so it makes no comment. Notes come out in OBJ order, id
         // 7 then id 3, and the NOTE naming id 9 pairs with nothing.
         r.add(0x005D, ObjRecord(0x05, 1, false));
         AddComment(r, 7, 1, {Part8("x")});
         AddComment(r, 3, 1, {Part8("y")});
         r.add(0x001C, NoteRecord(2, 2, 3)).add(0x001C, NoteRecord(0, 0, 7)).add(0x001C, NoteRecord(4, 4, 9));
       },
       {{0, 0, "x"}, {2, 2, "y"}}},
      {"no NOTE record keeps cell A1 and no anchor",
       [](Records& r) { AddComment(r, 1, 1, {Part8("z")}); },
       {{0, 0, "z"}}},
  };
  for (const Case& c : cases) {
    Records r;
    c.build(r);
    TXLSWorkbook book;
    ReadInto(book, BookAround(r));
    ExpectFollowingRecordsRead(book, c.what);
    TNotes& notes = book.Sheets().GetItem(0)->Notes();
    // Exactly the listed notes, in file order of their OBJ records.
    ASSERT_EQ(notes.Count(), static_cast<int>(c.notes.size())) << c.what;
    for (size_t i = 0; i < c.notes.size(); ++i) {
      const TNote* n = notes[static_cast<int>(i)];
      const int row = std::get<0>(c.notes[i]), col = std::get<1>(c.notes[i]);
      EXPECT_EQ(n->GetCellRow(), row) << c.what;
      EXPECT_EQ(n->GetCellCol(), col) << c.what;
      if (std::get<2>(c.notes[i]) != "*") {
        EXPECT_EQ(Lines(*n), std::get<2>(c.notes[i])) << c.what;
      }
      // The expected anchor follows the same rule as SetCellRow/SetCellCol. Cell (0,0) gives 0, 1,
      // 2, 3.
      if (std::string(c.what) != "no NOTE record keeps cell A1 and no anchor") {
        EXPECT_EQ(std::vector<int>({n->Row1, n->Col1, n->Row2, n->Col2}),
                  std::vector<int>({std::max(row - 1, 0), col + 1, std::max(row - 1, 0) + 2, col + 3}))
            << c.what;
      } else {
        EXPECT_EQ(n->Row2 + n->Col2, 0) << c.what;
      }
    }
  }
}

TEST(XlsNoteRecords, OnlyBiff8ObjectsAreRead) {
  // A BIFF5 OBJ is laid out otherwise: bytes that would read as a note
  // structure in BIFF8 make no comment, and the records behind it stay.
  Records r;
  // Written into a BIFF5 book, followed by an 18-byte TXO like the one AddComment makes.
  r.add(0x005D, Body().u16(0x000D).u16(0x0004).u32(0).u16(0x0002).zeros(20));
  r.add(0x01B6, Body().zeros(18));
  TXLSWorkbook book;
  ReadInto(book, BookAround(r, false));
  ExpectFollowingRecordsRead(book, "BIFF5");
  EXPECT_EQ(book.Sheets().GetItem(0)->Notes().Count(), 0);
  // An OBJ whose sub-records run past its end reads nothing beyond it.
  Records cut;
  // The first sub-record declares 18 bytes but only 8 follow within the OBJ body.
  cut.add(0x005D, Body().u16(0x0015).u16(0x12).u16(0x19).u16(5).u16(0x000D).u16(0x4000));
  TXLSWorkbook book8;
  ReadInto(book8, BookAround(cut));
  ExpectFollowingRecordsRead(book8, "cut OBJ");
  EXPECT_EQ(book8.Sheets().GetItem(0)->Notes().Count(), 0);
  // What the drawing reader may ask of an OBJ.
  const Bytes chart = ObjRecord(0x05, 6, false).b, comment = ObjRecord(0x19, 2, true).b;
  // ReadObjSubRecords works on a bare OBJ body and reports type, id and note flag.
  const TObjRecord c = ReadObjSubRecords(chart.data(), chart.size());
  EXPECT_EQ(std::vector<int>({c.objectType, c.objectId, c.note}), std::vector<int>({5, 6, 0}));
  const TObjRecord n = ReadObjSubRecords(comment.data(), comment.size());
  EXPECT_EQ(std::vector<int>({n.objectType, n.objectId, n.note}), std::vector<int>({0x19, 2, 1}));
}

TEST(XlsValidationRecords, RulesTextsFormulasAndAreas) {
  // Integer tokens for 1 and 10, shown as "1" and "10".
  const Bytes one = {0x1E, 0x01, 0x00}, ten = {0x1E, 0x0A, 0x00};
  struct Case {
    const char* what;
    Records records;
    std::string inputTitle, errorTitle, inputMsg, errorMsg, expression1, expression2, areas;
    int type, style, op;
  };
  // Data behind the records fill the buffer, so that a read past a body
  // would show.
  auto dirty = [](Records r) {
    Records d;
    // A filler record of 600 bytes goes ahead of the rules. A body read past its end then finds
    // 'Z' bytes rather than zeros.
    d.add(0x00EF, Body().str(std::string(600, 'Z')));
    d.bytes.insert(d.bytes.end(), r.bytes.begin(), r.bytes.end());
    return d;
  };
  // One DVAL claiming count DV records, followed by a single DV.
  auto dv = [](const Body& body, uint32_t count = 1) {
    Records r;
    r.add(0x01B2, DValBody(count)).add(0x01BE, body);
    return r;
  };
  // The flags hold the type in their low four bits, the style from bit 4 and the operator from bit
  // 20: 0x00600024 gives 4, 2, 6. An area count of 4096 reads no area. A count of 100 in the dirty
  // buffer reads only the one area present. A text count of 300 takes only the five characters
  // left. A token length of 500 reads just the three token bytes present, which show as "5".
  std::vector<Case> cases = {
      {"whole number between, stop, three areas",
       dv(DVBody(0x00000001 | (0u << 4) | (0u << 20), {DVString("In"), DVString("Err"), DVString("Say"), DVString("No")},
                 one, ten, {{1, 2, 3, 4}, {5, 5, 0, 255}, {65535, 65535, 7, 7}})),
       "In", "Err", "Say", "No", "1", "10", "1,2,3,4;5,5,0,255;65535,65535,7,7", 1, 0, 0},
      {"a UTF-16 prompt title keeps its bytes",
       dv(DVBody(0x00600024, {DVString(std::string("a\0\xe9\0\xac\x20", 6), 1), DVString(""), DVString(""), DVString("")},
                 one, {}, {{0, 0, 0, 0}})),
       std::string("a\0\xe9\0\xac\x20", 6), "", "", "", "1", "", "0,0,0,0", 4, 2, 6},
      {"a list without formulas", dv(DVBody(0x03, NoTexts(), {}, {}, {{3, 3, 3, 3}})), "", "", "", "", "", "",
       "3,3,3,3", 3, 0, 0},
      {"custom, relative to the first area",
       dv(DVBody(0x07, NoTexts(), {0x4C, 0xFF, 0xFF, 0xFF, 0xC0, 0x1E, 0x00, 0x00, 0x0D}, {}, {{5, 6, 2, 2}})), "",
       "", "", "", "B5>0", "", "5,6,2,2", 7, 0, 0},
      {"an area count above 4095 reads no area",
       dv(DVBody(0x01, NoTexts(), one, {}, {{1, 1, 1, 1}}, 4096)), "", "", "", "", "1", "", "", 1, 0, 0},
      {"an area count beyond the body",
       dirty(dv(DVBody(0x01, NoTexts(), one, {}, {{1, 1, 1, 1}}, 100))), "", "", "", "", "1", "", "1,1,1,1", 1, 0, 0},
      {"a text count beyond the body",
       dirty(dv(Body().u32(0x02).u16(300).u8(0).str("abcde"))), "abcde", "", "", "", "", "", "", 2, 0, 0},
      {"a token length beyond the body",
       dirty(dv(Body().u32(0x02).u16(0).u8(0).u16(0).u8(0).u16(0).u8(0).u16(0).u8(0).u16(500).u16(0).u8(0x1E).u8(0x05).u8(0))),
       "", "", "", "",
       "5", "", "", 2, 0, 0},
  };
  // A DVAL promising more DV records than follow: the cell and the sheets
  // behind them are read, not taken as DV records.
  Records more = dv(DVBody(0x01, NoTexts(), one, {}, {{2, 2, 2, 2}}), 3);
  // Two DV records are promised but absent. Reading them from the cell and sheet behind would lose
  // those, which ExpectFollowingRecordsRead checks.
  cases.push_back({"DVAL counts three, one follows", more, "", "", "", "", "1", "", "2,2,2,2", 1, 0, 0});
  Records huge = dv(DVBody(0x01, NoTexts(), one, {}, {{2, 2, 2, 2}}), 0xFFFFFFFF);
  cases.push_back({"DVAL counts 2^32-1", huge, "", "", "", "", "1", "", "2,2,2,2", 1, 0, 0});
  for (const Case& c : cases) {
    TXLSWorkbook book;
    ReadInto(book, BookAround(c.records));
    ExpectFollowingRecordsRead(book, c.what);
    TDataValidations& list = book.Sheets().GetItem(0)->Validations();
    // Each case must give exactly one rule, even when the DVAL counts more.
    ASSERT_EQ(list.Count(), 1) << c.what;
    const TDataValidation* v = list[0];
    EXPECT_EQ(v->InputTitle, c.inputTitle) << c.what;
    EXPECT_EQ(v->ErrorTitle, c.errorTitle) << c.what;
    EXPECT_EQ(v->InputMsg, c.inputMsg) << c.what;
    EXPECT_EQ(v->ErrorMsg, c.errorMsg) << c.what;
    EXPECT_EQ(v->GetExpression1(), c.expression1) << c.what;
    EXPECT_EQ(v->GetExpression2(), c.expression2) << c.what;
    EXPECT_EQ(AreasText(*v), c.areas) << c.what;
    EXPECT_EQ(std::vector<int>({v->ValidationType, v->ValidationStyle, v->ValidationOperator}),
              std::vector<int>({c.type, c.style, c.op}))
        << c.what;
  }
}

TEST(XlsValidationRecords, NamesSheetsAndRefusedTexts) {
  // A rule naming a defined name and a cell of another sheet.
  Records globals;
  // The only external-sheet entry leads to the sheet that the rule's 3D reference shows as
  // "Other", the second sheet.
  globals.add(0x0017, Body().u16(1).u16(0).u16(1).u16(1));
  globals.add(0x01AE, Body().u16(2).u16(0x0401));
  // The defined name "Limit" holds a 3D reference through that entry.
  globals.add(0x0018, NameRecord(0, "Limit", false, {0x3A, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00}));
  Records rules;
  rules.add(0x01B2, DValBody(2));
  // Name index 1 shows as "Limit".
  rules.add(0x01BE, DVBody(0x01, NoTexts(), {0x23, 0x01, 0x00, 0x00, 0x00}, {}, {{0, 0, 0, 0}}));
  // A 3D reference through entry 0 to row 2, column 3, shown as "Other!D3".
  rules.add(0x01BE, DVBody(0x01, NoTexts(), {0x3A, 0x00, 0x00, 0x02, 0x00, 0x03, 0xC0}, {}, {{1, 1, 1, 1}}));
  Records other;
  std::string path = WriteBook(true, {{"Rules", rules}, {"Other", other}}, globals);
  TXLSWorkbook book;
  ReadInto(book, path);
  TDataValidations& list = book.Sheets().GetItem(0)->Validations();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0]->GetExpression1(), "Limit");
  EXPECT_EQ(list[1]->GetExpression1(), "Other!D3");
  // Removes the file WriteBook wrote.
  DeleteFileA(path.c_str());

  // A text whose option byte is neither 0 nor 1 fails the read.
  Records bad;
  bad.add(0x01B2, DValBody(1));
  // The second text carries option byte 2 and a count of its byte length.
  bad.add(0x01BE, DVBody(0x01, {DVString("ok"), DVString("xy", 2), DVString(""), DVString("")}, {}, {}, {}));
  path = WriteBook(true, {{"S", bad}});
  TXLSWorkbook failed;
  // The message names the record number and the kind of fault, separated by "\r".
  EXPECT_EQ(ExceptionText([&] { ReadInto(failed, path); }), "Error on reading record # 4\rUnhandled string in DV");
  DeleteFileA(path.c_str());
}

TEST(XlsChartRecords, StoredAsReadAndReadAgain) {
  // A chart embedded in a sheet: a record too long for the buffer is
  // stepped over, a record of length 0 is kept without a body.
  Records chart;
  // With the 9000-byte record stepped over, the storage keeps four records, in file order.
  chart.add(0x1001, Body().u16(0));
  chart.add(0x1033, Bytes{});
  chart.add(0x1060, Body().zeros(9000));
  chart.add(0x0809, Bof8(0x0020)); // a nested BOF is kept like any record
  chart.add(0x1034, Body().u8(7));
  Records sheet;
  // An OBJ of type 5, a chart object like the one in the paired-by-id case, ahead of the chart's
  // BOF.
  sheet.add(0x005D, ObjRecord(0x05, 1, false));
  sheet.add(0x0809, Bof8(0x0020));
  sheet.bytes.insert(sheet.bytes.end(), chart.bytes.begin(), chart.bytes.end());
  // This EOF closes the chart substream. The cell behind it belongs to the sheet again.
  sheet.add(0x000A, Bytes{});
  sheet.add(0x0203, Cell(2, 2).f64(5));
  std::string path = WriteBook(true, {{"Plot", sheet}});
  TXLSWorkbook book;
  // The second pass reads into the same book. The counts stay at one chart and four records, so a
  // new read replaces what the last one stored.
  for (int pass = 0; pass < 2; ++pass) {
    ReadInto(book, path);
    ASSERT_EQ(book.InFileCharts().Count(), 1) << pass;
    const TRecordStorage& r = book.InFileCharts().Get(0)->Records();
    ASSERT_EQ(r.Count(), 4);
    EXPECT_EQ(r.GetRecord(0).id, 0x1001);
    EXPECT_EQ(r.GetRecord(0).body, Bytes({0, 0}));
    EXPECT_EQ(r.GetRecord(1).length, 0);
    EXPECT_TRUE(r.GetRecord(1).body.empty());
    EXPECT_EQ(r.GetRecord(2).id, 0x0809);
    EXPECT_EQ(r.GetRecord(3).body, Bytes({7}));
    // The chart's name is the sheet name with a leading zero byte, five bytes in all.
    EXPECT_EQ(book.InFileCharts().Get(0)->Name, std::string("\0Plot", 5));
    EXPECT_EQ(book.Sheets().GetItem(0)->CellAsText(2, 2), "5");
  }
  book.Clear();
  EXPECT_EQ(book.InFileCharts().Count(), 0);
  DeleteFileA(path.c_str());

  // A stream that ends inside a chart keeps what was read.
  Records cut;
  // Globals of one chart sheet, then a chart BOF and two records.
  cut.add(0x0809, Bof8(0x0005)).add(0x0085, BoundSheet(true, "C")).add(0x000A, Bytes{});
  cut.add(0x0809, Bof8(0x0020)).add(0x1001, Body().u16(3)).add(0x1002, Body().zeros(16));
  // Cutting 5 bytes breaks the 16-byte body of the last record, so only the record before it is
  // stored.
  cut.bytes.resize(cut.bytes.size() - 5);
  path = WriteBook(true, cut.bytes);
  TXLSWorkbook partial;
  ReadInto(partial, path);
  ASSERT_EQ(partial.InFileCharts().Count(), 1);
  EXPECT_EQ(partial.InFileCharts().Get(0)->Records().Count(), 1);
  DeleteFileA(path.c_str());
}

TEST(XlsSheetObjects, ClearedWithTheSheet) {
  Records r;
  AddComment(r, 1, 1, {Part8("a")});
  r.add(0x01B2, DValBody(1)).add(0x01BE, DVBody(0x01, NoTexts(), {}, {}, {{0, 0, 0, 0}}));
  TXLSWorkbook book;
  ReadInto(book, BookAround(r));
  TSheet* sheet = book.Sheets().GetItem(0);
  // An empty chart added by hand is cleared with the rest.
  sheet->InFileCharts().Add();
  ASSERT_EQ(sheet->Notes().Count(), 1);
  ASSERT_EQ(sheet->Validations().Count(), 1);
  sheet->Clear();
  EXPECT_EQ(sheet->Notes().Count(), 0);
  EXPECT_EQ(sheet->Validations().Count(), 0);
  EXPECT_EQ(sheet->InFileCharts().Count(), 0);
  // The sheet's rules still find the workbook's names after a clear.
  EXPECT_EQ(sheet->Validations().Add()->GetExpression1(), "");
}

// ---- workbooks written by other programs ----

namespace {

const std::string kObjects = XLS_FIXTURES "/objects/";

// In the .objects files "-" marks an empty text. Other texts are hex, so they hold no spaces that
// would split a field.
std::string Unhex(const std::string& h) { return h == "-" ? std::string() : FromHex(h); }

// What a fixture's .objects file lists: notes as sheet, row, column and text; rules with their
// sheet, type numbers, four texts, two expressions and areas; and chart names in file order.
struct Declared {
  std::vector<std::tuple<int, int, int, std::string>> notes;
  struct Valid {
    int sheet, type, style, op;
    std::string texts[4], expression1, expression2, areas;
  };
  std::vector<Valid> valids;
  std::vector<std::string> charts;
};

// Each line starts with its kind, and lines of any other kind are skipped. A missing file gives an
// empty Declared, which the notes assertion below rejects.
Declared ReadDeclared(const std::string& path) {
  Declared d;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string kind;
    ls >> kind;
    if (kind == "note") {
      int sheet, row, col;
      std::string text;
      ls >> sheet >> row >> col >> text;
      d.notes.emplace_back(sheet, row, col, Unhex(text));
    } else if (kind == "valid") {
      Declared::Valid v;
      std::string t[6];
      ls >> v.sheet >> v.type >> v.style >> v.op >> t[0] >> t[1] >> t[2] >> t[3] >> t[4] >> t[5] >> v.areas;
      for (int i = 0; i < 4; ++i)
        v.texts[i] = Unhex(t[i]);
      v.expression1 = Unhex(t[4]);
      v.expression2 = Unhex(t[5]);
      d.valids.push_back(v);
    } else if (kind == "chart") {
      std::string name;
      ls >> name;
      d.charts.push_back(Unhex(name));
    }
  }
  return d;
}

// The areas of a rule as a sorted text, for finding it whatever the order.
std::string SortedAreas(const std::string& areas) {
  std::set<std::string> parts;
  std::istringstream in(areas);
  std::string p;
  while (std::getline(in, p, ';'))
    parts.insert(p);
  std::string s;
  for (const std::string& x : parts)
    s += x + ";";
  return s;
}

// Each chart substream of a record stream, from the record after its BOF
// to the record before its EOF.
std::vector<std::vector<RawRecord>> ChartSubstreams(const Bytes& stream) {
  std::vector<std::vector<RawRecord>> charts;
  std::vector<RawRecord> all = RecordsOf(stream);
  for (size_t i = 0; i < all.size(); ++i) {
    // A BOF counts only with a body of at least four bytes and the type 0x0020 (little-endian, at
    // bytes 2 and 3), the type the hand-built charts use.
    if (all[i].id != 0x0809 || all[i].body.size() < 4 || (all[i].body[2] | (all[i].body[3] << 8)) != 0x0020)
      continue;
    std::vector<RawRecord> chart;
    // The inner loop leaves i at the EOF, so the outer loop goes on from the record after it.
    for (++i; i < all.size() && all[i].id != 0x000A; ++i)
      chart.push_back(all[i]);
    charts.push_back(chart);
  }
  return charts;
}

} // namespace

TEST(ObjectWorkbooks, HoldWhatTheirWritersDeclared) {
  for (const char* writer : {"writeexcel", "libreoffice", "gnumeric", "poi"}) {
    const std::string base = kObjects + writer + "_objects";
    const Declared declared = ReadDeclared(base + ".objects");
    // Every fixture declares at least one note, so a reader finding none cannot pass on empty
    // sets.
    ASSERT_FALSE(declared.notes.empty()) << writer;
    TXLSWorkbook book;
    ASSERT_NO_THROW(ReadInto(book, base + ".xls")) << writer;

    // Comparing sets ignores the order of sheets and notes.
    std::set<std::tuple<int, int, int, std::string>> want(declared.notes.begin(), declared.notes.end()), got;
    for (int s = 0; s < book.Sheets().Count(); ++s) {
      TNotes& notes = book.Sheets().GetItem(s)->Notes();
      for (int i = 0; i < notes.Count(); ++i) {
        const TNote* n = notes[i];
        got.emplace(s, n->GetCellRow(), n->GetCellCol(), Lines(*n));
        // The anchor column follows the cell, as SetCellCol sets it.
        EXPECT_EQ(n->Col1, n->GetCellCol() + 1) << writer;
      }
    }
    EXPECT_EQ(got, want) << writer;

    std::set<std::string> matched;
    int rules = 0;
    for (int s = 0; s < book.Sheets().Count(); ++s) {
      TDataValidations& list = book.Sheets().GetItem(s)->Validations();
      rules += list.Count();
      for (int i = 0; i < list.Count(); ++i) {
        const TDataValidation* v = list[i];
        const std::string areas = SortedAreas(AreasText(*v));
        const Declared::Valid* d = nullptr;
        // A rule is found by its sheet and its areas in any order. If several match, the last one
        // is used.
        for (const Declared::Valid& x : declared.valids)
          if (x.sheet == s && SortedAreas(x.areas) == areas)
            d = &x;
        ASSERT_NE(d, nullptr) << writer << " sheet " << s << " areas " << areas << " " << v->GetExpression1();
        matched.insert(std::to_string(s) + ":" + areas);
        const std::string what = std::string(writer) + " " + areas;
        EXPECT_EQ(std::vector<int>({v->ValidationType, v->ValidationStyle, v->ValidationOperator}),
                  std::vector<int>({d->type, d->style, d->op}))
            << what;
        EXPECT_EQ(v->InputTitle, d->texts[0]) << what;
        EXPECT_EQ(v->ErrorTitle, d->texts[1]) << what;
        EXPECT_EQ(v->InputMsg, d->texts[2]) << what;
        EXPECT_EQ(v->ErrorMsg, d->texts[3]) << what;
        EXPECT_EQ(v->GetExpression1(), d->expression1) << what;
        EXPECT_EQ(v->GetExpression2(), d->expression2) << what;
      }
    }
    // Equal counts plus as many distinct matches as declared rules means each declared rule was
    // read once.
    EXPECT_EQ(rules, static_cast<int>(declared.valids.size())) << writer;
    EXPECT_EQ(matched.size(), declared.valids.size()) << writer;

    // Each chart substream is kept record for record, under its sheet's name.
    const std::vector<std::vector<RawRecord>> charts = ChartSubstreams(ReadStream(base + ".xls", L"Workbook"));
    ASSERT_EQ(book.InFileCharts().Count(), static_cast<int>(declared.charts.size())) << writer;
    ASSERT_EQ(charts.size(), declared.charts.size()) << writer;
    for (size_t c = 0; c < charts.size(); ++c) {
      const TXLSInFileChart* chart = book.InFileCharts().Get(static_cast<int>(c));
      EXPECT_EQ(chart->Name, declared.charts[c]) << writer;
      ASSERT_EQ(chart->Records().Count(), static_cast<int>(charts[c].size())) << writer;
      for (size_t k = 0; k < charts[c].size(); ++k) {
        const TRecordStorage::Record& r = chart->Records().GetRecord(static_cast<int>(k));
        EXPECT_EQ(r.id, charts[c][k].id) << writer << " chart " << c << " record " << k;
        EXPECT_EQ(r.body, charts[c][k].body) << writer << " chart " << c << " record " << k;
      }
    }
  }
}

// The same workbooks without comments, validations and charts have the same
// cells, and both read as xlrd reads them.
TEST(ObjectWorkbooks, KeepTheCellsOfTheirTwinsWithoutObjects) {
  for (const char* writer : {"writeexcel", "libreoffice", "gnumeric", "poi"}) {
    for (const char* suffix : {"_objects", "_objects_plain"}) {
      const std::string name = std::string(writer) + suffix;
      // The .expected files give each sheet's cells as text.
      const std::vector<ExpectedSheet> sheets = ReadExpected(kObjects + name + ".expected");
      TXLSWorkbook book;
      ASSERT_NO_THROW(ReadInto(book, kObjects + name + ".xls")) << name;
      ASSERT_EQ(book.Sheets().Count(), static_cast<int>(sheets.size())) << name;
      for (size_t s = 0; s < sheets.size(); ++s)
        for (int row = 0; row < 40; ++row)
          for (int col = 0; col < 16; ++col) {
            auto it = sheets[s].cells.find({row, col});
            EXPECT_EQ(book.Sheets().GetItem(static_cast<int>(s))->CellAsText(col, row),
                      it == sheets[s].cells.end() ? std::string() : it->second)
                << name << " sheet " << s << " row " << row << " col " << col;
          }
    }
    // The twins are compared over all 256 columns. Sheets beyond the plain twin's count must hold
    // no cells at all.
    TXLSWorkbook objects, plain;
    ReadInto(objects, kObjects + writer + "_objects.xls");
    ReadInto(plain, kObjects + writer + "_objects_plain.xls");
    for (int s = 0; s < objects.Sheets().Count(); ++s) {
      TSheet* a = objects.Sheets().GetItem(s);
      // A chart sheet kept as a worksheet has no twin and no cells.
      TSheet* b = s < plain.Sheets().Count() ? plain.Sheets().GetItem(s) : nullptr;
      if (b) {
        EXPECT_EQ(a->GetName(), b->GetName()) << writer;
      }
      for (int row = 0; row < 40; ++row)
        for (int col = 0; col < 256; ++col)
          EXPECT_EQ(a->CellAsText(col, row), b ? b->CellAsText(col, row) : std::string())
              << writer << " sheet " << s << " row " << row << " col " << col;
    }
  }
}
