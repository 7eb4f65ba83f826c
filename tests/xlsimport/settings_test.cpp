// The workbook and sheet settings records: their own cases on records built
// by hand, and the settings that workbooks written by WriteExcel,
// LibreOffice, Gnumeric and POI declare, as the model holds them.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "XLSWorkbook.h"
#include "book_builder.h"
#include "exception_text.h"
#include "message_hook.h"

using namespace xls;
using namespace xlstest;

namespace {

// The members of a set, by the names of its bits.
std::string Members(unsigned set, std::initializer_list<const char*> names) {
  // The string starts as "[" alone, so the test s.size() > 1 puts a comma before every name but
  // the first. Bit 0 takes the first name, bit 1 the second, and so on. Bits above the last name
  // are never looked at; for example, 0x12 with the five window names gives "[Iconized,VScroll]".
  std::string s = "[";
  unsigned bit = 1;
  for (const char* n : names) {
    if (set & bit)
      s += (s.size() > 1 ? "," : "") + std::string(n);
    // Shifting once per name is what ties each name to a bit by its position, so the order of a
    // name list must follow the bit order.
    bit <<= 1;
  }
  return s + "]";
}

// "%g" keeps at most six significant digits and drops trailing zeros, so 0.0025 prints as "0.0025"
// and 1.0 as "1". The expected strings depend on that form.
std::string Num(double d) {
  char b[32];
  snprintf(b, sizeof b, "%g", d);
  return b;
}

// The names follow the option bits from bit 0, so 0x0002 prints as "[Portrait]" and 0x0001 as
// "[LeftToRight]".
std::string PrintOptions(TPrintSetupOptions o) {
  return Members(o, {"LeftToRight", "Portrait", "NoColor", "DraftQuality", "Notes", "RowColHeading", "Gridlines",
                     "HorizCenter", "VertCenter"});
}

// Every print setting goes on one line in a fixed order. A sheet that has read no margin record
// shows the margins as -1, as defaultPrint below expects.
std::string Print(TSheet& s) {
  TPrintSettings& p = s.PrintSettings();
  return "scale " + std::to_string(p.ScalingFactor) + " start " + std::to_string(p.StartingPage) + " copies " +
         std::to_string(p.Copies) + " " + PrintOptions(p.Options) + " margins " + Num(p.MarginLeft) + " " +
         Num(p.MarginRight) + " " + Num(p.MarginTop) + " " + Num(p.MarginBottom) + " hf " + Num(p.HeaderMargin) +
         " " + Num(p.FooterMargin) + " paper " + std::to_string(p.PaperSize);
}

// The "|" between the two texts keeps them apart, so a sheet with neither prints just "|".
std::string HeaderFooter(TSheet& s) { return s.PrintSettings().Header() + "|" + s.PrintSettings().Footer(); }

// Each horizontal break prints as row:col1-col2 and each vertical break as col:row1-row2, in list
// order, with the values as the model stores them. A sheet without breaks prints "h v".
std::string Breaks(TSheet& s) {
  std::string t = "h";
  THorizPagebreaks& h = s.PrintSettings().HorizPagebreaks();
  for (int i = 0; i < h.Count(); ++i)
    t += " " + std::to_string(h[i]->Row) + ":" + std::to_string(h[i]->Col1) + "-" + std::to_string(h[i]->Col2);
  t += " v";
  TVertPagebreaks& v = s.PrintSettings().VertPagebreaks();
  for (int i = 0; i < v.Count(); ++i)
    t += " " + std::to_string(v[i]->Col) + ":" + std::to_string(v[i]->Row1) + "-" + std::to_string(v[i]->Row2);
  return t;
}

// Gives the sheet's option set, then Zoom/ZoomPreview, then FixedRows,FixedCols; the split and
// frozen pane cases read the last pair.
std::string View(TSheet& s) {
  return Members(s.Options, {"Gridlines", "RowColHeadings", "Protected", "R1C1Mode", "Iteration", "ShowFormulas",
                             "FrozenPanes", "ShowZeros"}) +
         " zoom " + std::to_string(s.Zoom) + "/" + std::to_string(s.ZoomPreview) + " fixed " +
         std::to_string(s.FixedRows) + "," + std::to_string(s.FixedCols);
}

// The names follow WorkspaceOptions from bit 0; any bit that is not named here is never shown.
std::string Workspace(TSheet& s) {
  return Members(s.WorkspaceOptions,
                 {"ShowAutoBreaks", "ApplyStyles", "RowSumsBelow", "ColSumsRight", "FitToPage", "OutlineSymbols"});
}

// The outline gutters print in this order: RowGutter, ColGutter, RowOutlineLevels,
// ColOutlineLevels, which is the order of the four GUTS words in the cases.
std::string Misc(TSheet& s) {
  return "calc " + std::to_string(s.CalcCount) + " delta " + Num(s.Delta) + " defcol " +
         std::to_string(s.DefaultColWidth) + " defrow " + std::to_string(s.DefaultRowHeight) + " guts " +
         std::to_string(s.RowGutter) + " " + std::to_string(s.ColGutter) + " " + std::to_string(s.RowOutlineLevels) +
         " " + std::to_string(s.ColOutlineLevels) + " gridset " + std::to_string(s.GridSet);
}

// Each range prints as Row1-Row2,Col1-Col2, with ranges separated by spaces in list order. Two
// books that hold the same ranges in another order therefore print differently.
std::string Merged(TSheet& s) {
  std::string t;
  for (int i = 0; i < s.MergedCells().Count(); ++i) {
    TMergedCell* m = s.MergedCells()[i];
    t += (i ? " " : "") + std::to_string(m->Row1) + "-" + std::to_string(m->Row2) + "," + std::to_string(m->Col1) +
         "-" + std::to_string(m->Col2);
  }
  return t;
}

// Each hyperlink keeps its cell as a packed key in the object slot and its text as the string.
// Output shows the column before the row, one link per line.
std::string Links(TSheet& s) {
  std::string t;
  for (int i = 0; i < s.Hyperlinks().Count(); ++i) {
    // The object slot carries the key as an integer value, so casting it back to int32_t recovers
    // what KeyColumn and KeyRow unpack.
    const int32_t key = static_cast<int32_t>(s.Hyperlinks().Objects(i));
    t += (i ? "\n" : "") + std::to_string(KeyColumn(key)) + "," + std::to_string(KeyRow(key)) + " " +
         s.Hyperlinks().Strings(i);
  }
  return t;
}

// Gives all workbook-wide settings on one line, so a fixture can be checked with a single
// comparison.
std::string Book(TXLSWorkbook& b) {
  const TWorkbookData& w = b.Workbook;
  const TOptionsDialog& o = b.OptionsDialog;
  return "window " + std::to_string(w.Left) + " " + std::to_string(w.Top) + " " + std::to_string(w.Width) + " " +
         std::to_string(w.Height) + " " + Members(w.Options, {"Hidden", "Iconized", "HScroll", "VScroll", "Tabs"}) +
         " tab " + std::to_string(w.SelectedTab) + " calc " + std::to_string(o.CalcMode) + " precision " +
         std::to_string(o.PrecisionAsDisplayed) + " objects " + std::to_string(o.ShowObjects) + " extlinks " +
         std::to_string(o.SaveExtLinkVal) + " 1904 " + std::to_string(b.Date1904) + " country " +
         std::to_string(b.DefaultCountry) + "," + std::to_string(b.SystemCountry) + " user '" + b.UserName +
         "' protected " + std::to_string(b.BookProtected) + " backup " + std::to_string(b.Backup) + " refresh " +
         std::to_string(b.RefreshAll) + " recalc " + std::to_string(b.SaveRecalc) + " prot4rev " +
         std::to_string(b.Prot4Rev);
}

// No exception is caught here. If Read throws, the test fails through gtest's own handling of
// exceptions rather than through a message from this file.
std::unique_ptr<TXLSWorkbook> ReadBook(const std::string& path) {
  auto book = std::make_unique<TXLSWorkbook>();
  book->Filename = path;
  book->Read();
  return book;
}

} // namespace


namespace {

// Picks the file layout that WriteSheet builds.
enum Kind { Biff4, Biff5, Biff8 };

// A workbook of one sheet holding the records (BIFF4: a worksheet file),
// with the global records in the globals (BIFF4: before the sheet's).
std::string WriteSheet(Kind kind, const Records& sheet, const Records& globals = Records()) {
  // BIFF4 has no separate globals part, so the global records go first in the one stream, followed
  // by the sheet's. This matches the comment above.
  if (kind == Biff4) {
    Records all = globals;
    all.bytes.insert(all.bytes.end(), sheet.bytes.begin(), sheet.bytes.end());
    return WritePlain(0x0409, all);
  }
  // BIFF5 and BIFF8 get a book with one sheet named "S"; Biff8 selects the BIFF8 layout in
  // WriteBook.
  return WriteBook(kind == Biff8, {{"S", sheet}}, globals);
}

using Show = std::function<std::string(TXLSWorkbook&)>;

// A sheet printer is applied to sheet 0. This relies on the book having a sheet, which WriteSheet
// always makes.
Show OnSheet(std::string (*f)(TSheet&)) {
  return [f](TXLSWorkbook& b) { return f(*b.Sheets()[0]); };
}

// what labels the failure output, sheet and globals are the records written, show renders the
// result read back, and want is the expected text.
struct Case {
  std::string what;
  Kind kind;
  Records sheet, globals;
  Show show;
  std::string want;
};

// Each case gets its own file and its own fresh workbook, so settings never carry over from one
// case to the next.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::string path = WriteSheet(c.kind, c.sheet, c.globals);
    TXLSWorkbook book;
    book.Filename = path;
    // "(no exception)" is what ExceptionText gives when Read returns normally. Since EXPECT_EQ
    // does not stop the case, show still runs after a failed read.
    EXPECT_EQ(ExceptionText([&] { book.Read(); }), "(no exception)") << c.what;
    EXPECT_EQ(c.show(book), c.want) << c.what;
    // The file is removed after both checks, whether they passed or not.
    DeleteFileA(path.c_str());
  }
}

// Records are added in list order, and that order is the file order that the "after" and "leaves
// it" cases depend on.
Records Recs(std::initializer_list<std::pair<uint16_t, Body>> list) {
  Records r;
  for (const auto& x : list)
    r.add(x.first, x.second);
  return r;
}

// Word is a body of one 16-bit value and Double a body of one 64-bit float, the shapes that most
// single-value settings records take.
Body Word(unsigned v) { return Body().u16(v); }
Body Double(double d) { return Body().f64(d); }

// HLINK parts: the link's cells and option flags, a counted UTF-16 text
// with its terminating zero, and monikers by their class ids.
const Bytes kStdLink = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
const Bytes kUrlClass = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11, 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
// kFileClass and kItemClass differ only in their first byte; FileMoniker and the case for another
// class use them.
const Bytes kFileClass = {0x03, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
const Bytes kItemClass = {0x04, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};

// The raw bytes go at the end, and the body is returned so that calls can be chained.
Body& Append(Body& b, const Bytes& bytes) {
  b.b.insert(b.b.end(), bytes.begin(), bytes.end());
  return b;
}
// Four 16-bit cell bounds in the order row1, row2, col1, col2, then kStdLink, a 32-bit 2 and the
// flags. The cases pair 0x17 with a counted text before a moniker and 0x03 with a moniker alone.
Body HLinkHead(unsigned row1, unsigned row2, unsigned col1, unsigned col2, uint32_t flags) {
  Body b;
  b.u16(row1).u16(row2).u16(col1).u16(col2);
  return Append(b, kStdLink).u32(2).u32(flags);
}
// The count includes the terminating zero, so "POI" is written as the count 4, three UTF-16 units
// and a 16-bit zero. An empty text gives the count 1 and just the zero.
Body& Counted(Body& b, const std::wstring& text) { return b.u32(static_cast<uint32_t>(text.size() + 1)).wide(text).u16(0); }
// A class id, the byte count of what follows, a UTF-16 text and its zero.
Body& Moniker(Body& b, const Bytes& classId, const std::wstring& text, const Bytes& trailer = {}) {
  Append(b, classId).u32(static_cast<uint32_t>(2 * (text.size() + 1) + trailer.size())).wide(text).u16(0);
  return Append(b, trailer);
}
// The URL class id is what sets these links apart from the file and item monikers below.
Body& UrlMoniker(Body& b, const std::wstring& url, const Bytes& trailer = {}) {
  return Moniker(b, kUrlClass, url, trailer);
}
// A file moniker as a writer stores an absolute path: no up-level steps,
// the 8-bit path, the fixed words, no UTF-16 path.
Body& FileMoniker(Body& b, const std::string& path) {
  // The length includes the zero byte: "c:\temp\report.xls" has 18 characters and is written with
  // the length 19.
  Append(b, kFileClass).u16(0).u32(static_cast<uint32_t>(path.size() + 1)).str(path).u8(0);
  // These fixed words and zeros take 28 bytes after the path; the closing u32(0) is the empty
  // UTF-16 part.
  return b.u16(0xFFFF).u16(0xDEAD).zeros(20).u32(0);
}

} // namespace

TEST(XlsSettings, WorkbookRecords) {
  // Each lambda shows one option as a number, so a case checks one field without depending on the
  // others.
  auto calc = [](TXLSWorkbook& b) { return std::to_string(b.OptionsDialog.CalcMode); };
  auto precision = [](TXLSWorkbook& b) { return std::to_string(b.OptionsDialog.PrecisionAsDisplayed); };
  auto objects = [](TXLSWorkbook& b) { return std::to_string(b.OptionsDialog.ShowObjects); };
  auto extLinks = [](TXLSWorkbook& b) { return std::to_string(b.OptionsDialog.SaveExtLinkVal); };
  // Position and size come first, then the window option set, then the selected tab, as in the
  // WINDOW1 expectations.
  auto window = [](TXLSWorkbook& b) {
    const TWorkbookData& w = b.Workbook;
    return std::to_string(w.Left) + " " + std::to_string(w.Top) + " " + std::to_string(w.Width) + " " +
           std::to_string(w.Height) + " " + Members(w.Options, {"Hidden", "Iconized", "HScroll", "VScroll", "Tabs"}) +
           " " + std::to_string(w.SelectedTab);
  };
  // The user name is compared as the model trims it, not as the record pads it.
  auto user = [](TXLSWorkbook& b) { return b.UserName; };
  // Four flags print as adjacent digits: BookProtected, Date1904, Backup, RefreshAll. For example,
  // "0010" means only Backup is set.
  auto flags = [](TXLSWorkbook& b) {
    return std::to_string(b.BookProtected) + std::to_string(b.Date1904) + std::to_string(b.Backup) +
           std::to_string(b.RefreshAll) + " recalc " + std::to_string(b.SaveRecalc) + " prot4rev " +
           std::to_string(b.Prot4Rev) + " country " + std::to_string(b.DefaultCountry) + "," +
           std::to_string(b.SystemCountry);
  };
  // An empty record list lets a case leave the sheet or the globals without records.
  const Records none;
  // These are 31 characters (26 letters and five digits), one more than the 30 that the case below
  // expects to be kept.
  const std::string name31 = "abcdefghijklmnopqrstuvwxyz01234";
  // Later records of one kind overwrite earlier ones, so a case writes a valid value first to show
  // that an out-of-range one leaves it. For example, CALCMODE 0 and then 7 still reads 0. The word
  // 0xFFFF reads as 2. PRECISION and BOOKBOOL are inverted: the word 0 gives 1. A WINDOW1 that is
  // cut short keeps the defaults 100 100 10000 7000 with HScroll, VScroll and Tabs. WRITEACCESS
  // drops trailing padding and surrounding blanks and controls, and keeps only 30 of 31
  // characters. The BIFF8 layout leaves the user empty.
  const std::vector<Case> cases = {
      {"CALCMODE 0", Biff8, none, Recs({{0x000D, Word(0)}}), calc, "0"},
      {"CALCMODE 1 after 0", Biff8, none, Recs({{0x000D, Word(0)}, {0x000D, Word(1)}}), calc, "1"},
      {"CALCMODE 0xFFFF", Biff8, none, Recs({{0x000D, Word(0xFFFF)}}), calc, "2"},
      {"CALCMODE 7 leaves it", Biff8, none, Recs({{0x000D, Word(0)}, {0x000D, Word(7)}}), calc, "0"},
      {"PRECISION 0: as displayed", Biff8, none, Recs({{0x000E, Word(0)}}), precision, "1"},
      {"PRECISION 1: full precision", Biff8, none, Recs({{0x000E, Word(0)}, {0x000E, Word(1)}}), precision, "0"},
      {"HIDEOBJ 1", Biff8, none, Recs({{0x008D, Word(1)}}), objects, "1"},
      {"HIDEOBJ 2", Biff8, none, Recs({{0x008D, Word(2)}}), objects, "2"},
      {"HIDEOBJ 3 leaves it", Biff8, none, Recs({{0x008D, Word(1)}, {0x008D, Word(3)}}), objects, "1"},
      {"BOOKBOOL 0: values saved", Biff8, none, Recs({{0x00DA, Word(0)}}), extLinks, "1"},
      {"BOOKBOOL 1: not saved", Biff8, none, Recs({{0x00DA, Word(0)}, {0x00DA, Word(1)}}), extLinks, "0"},
      {"WINDOW1", Biff8, none, Recs({{0x003D, Body().u16(10).u16(20).u16(300).u16(400).u16(0x007F).u16(3).u16(0).u16(1).u16(600)}}),
       window, "10 20 300 400 [Hidden,Iconized,HScroll,VScroll,Tabs] 3"},
      {"WINDOW1 options", Biff5, none, Recs({{0x003D, Body().u16(1).u16(2).u16(3).u16(4).u16(0x0012).u16(1).zeros(6)}}),
       window, "1 2 3 4 [Iconized,VScroll] 1"},
      {"WINDOW1 of BIFF4, hidden", Biff4, none, Recs({{0x003D, Body().u16(5).u16(6).u16(7).u16(8).u8(1).u8(0)}}),
       window, "5 6 7 8 [Hidden] 0"},
      {"WINDOW1 cut short: skipped", Biff8, none, Recs({{0x003D, Body().u16(5).u16(6).u16(7).u16(8)}}), window,
       "100 100 10000 7000 [HScroll,VScroll,Tabs] 0"},
      {"WRITEACCESS BIFF5, padded", Biff5, none, Recs({{0x005C, Body().u8(5).str("Ernst").str(std::string(26, ' '))}}),
       user, "Ernst"},
      {"WRITEACCESS BIFF5, 31 characters", Biff5, none, Recs({{0x005C, Body().u8(31).str(name31)}}), user,
       name31.substr(0, 30)},
      {"WRITEACCESS BIFF4, short", Biff4, none, Recs({{0x005C, Body().u8(3).str(" \tZed\x01")}}), user, "Zed"},
      {"WRITEACCESS BIFF8", Biff8, none, Recs({{0x005C, Body().u16(5).u8(0).str("Ernst").str(std::string(105, ' '))}}),
       user, ""},
      {"defaults", Biff8, none, none, flags, "0000 recalc 1 prot4rev 0 country 0,0"},
      {"WINDOWPROTECT DATEMODE BACKUP REFRESHALL SAVERECALC PROT4REV COUNTRY", Biff8, none,
       Recs({{0x0019, Word(1)}, {0x0022, Word(1)}, {0x0040, Word(1)}, {0x01B7, Word(1)}, {0x005F, Word(0)},
             {0x01AF, Word(0x0101)}, {0x008C, Body().u16(49).u16(7)}}),
       flags, "1111 recalc 0 prot4rev 1 country 49,7"},
      {"low bytes other than 1, DATEMODE 2", Biff8, none,
       Recs({{0x0019, Word(0x0102)}, {0x0022, Word(2)}, {0x0040, Word(0x0100)}, {0x01B7, Word(0x0100)}}), flags,
       "0010 recalc 1 prot4rev 0 country 0,0"},
  };
  // In the last cases, the defaults print as "0000 recalc 1". SAVERECALC 0 clears recalc, PROT4REV
  // 0x0101 sets it, and COUNTRY's two words become 49,7. With WINDOWPROTECT 0x0102, DATEMODE 2,
  // BACKUP 0x0100 and REFRESHALL 0x0100, the expected "0010" shows only Backup set.
  RunCases(cases);
}

TEST(XlsSettings, SheetRecords) {
  // Each printer is wrapped once so that the cases can share it.
  const Show print = OnSheet(Print), hf = OnSheet(HeaderFooter), breaks = OnSheet(Breaks), view = OnSheet(View),
             workspace = OnSheet(Workspace), misc = OnSheet(Misc), merged = OnSheet(Merged);
  // These are the print settings a sheet keeps when it reads no print record; the cases that skip
  // a short record expect exactly this.
  const std::string defaultPrint =
      "scale 100 start 1 copies 1 [Portrait] margins -1 -1 -1 -1 hf 0 0 paper 9";
  // These are the settings a sheet keeps when CALCCOUNT, DELTA, DEFCOLWIDTH, DEFAULTROWHEIGHT,
  // GUTS and GRIDSET are all missing or skipped.
  const std::string defaultMisc = "calc 100 delta 0.001 defcol 8 defrow 0 guts 0 0 0 0 gridset 1";
  // SETUP: paper 5, scale 80, first page 2, fit 1 x 3, options, resolutions, margins, copies.
  auto setup = [](unsigned options) {
    // The expected strings show scale 80, start 2, copies 4 and the header and footer margins 0.3
    // and 0.35 taken from this body, while the paper stays at 9.
    return Body().u16(5).u16(80).u16(2).u16(1).u16(3).u16(options).u16(600).u16(600).f64(0.3).f64(0.35).u16(4);
  };
  // With the options 0x00FD, the expected set holds RowColHeading and VertCenter from their own
  // records and loses Gridlines to the later PRINTGRIDLINES 0. Portrait is gone because bit 1 of
  // the SETUP word is clear. A BIFF4 SETUP stops after its options word, so the margins and copies
  // keep their defaults. A BIFF8 SETUP that is cut short is skipped. Margins take each DOUBLE as
  // it stands, and PRINTHEADERS 0 and HCENTER 0 clear what 1 set before.
  const std::vector<Case> cases = {
      {"PRINTGRIDLINES 1, HCENTER 1, SETUP portrait", Biff8,
       Recs({{0x002B, Word(1)}, {0x0083, Word(1)}, {0x00A1, setup(0x0002)}}), {}, print,
       "scale 80 start 2 copies 4 [Portrait,Gridlines,HorizCenter] margins -1 -1 -1 -1 hf 0.3 0.35 paper 9"},
      {"SETUP options; the others stay", Biff8,
       Recs({{0x002A, Word(1)}, {0x0084, Word(1)}, {0x00A1, setup(0x00FD)}, {0x002B, Word(0)}}), {}, print,
       "scale 80 start 2 copies 4 [LeftToRight,NoColor,DraftQuality,Notes,RowColHeading,VertCenter] margins -1 -1 -1 "
       "-1 hf 0.3 0.35 paper 9"},
      {"BIFF4 SETUP: no margins or copies", Biff4,
       Recs({{0x00A1, Body().u16(1).u16(90).u16(7).u16(1).u16(1).u16(0x0001)}}), {}, print,
       "scale 90 start 7 copies 1 [LeftToRight] margins -1 -1 -1 -1 hf 0 0 paper 9"},
      {"SETUP cut short: skipped", Biff8, Recs({{0x00A1, Body().u16(1).u16(90).u16(7).u16(1).u16(1)}}), {}, print,
       defaultPrint},
      {"margins; PRINTHEADERS and centring cleared again", Biff5,
       Recs({{0x0026, Double(0.1)}, {0x0027, Double(0.2)}, {0x0028, Double(0.3)}, {0x0029, Double(0.4)},
             {0x002A, Word(1)}, {0x0083, Word(1)}, {0x002A, Word(0)}, {0x0083, Word(0)}}),
       {}, print, "scale 100 start 1 copies 1 [Portrait] margins 0.1 0.2 0.3 0.4 hf 0 0 paper 9"},
      {"margin cut short: skipped", Biff8, Recs({{0x0026, Body().u32(0).u16(0).u8(0xF0)}}), {}, print, defaultPrint},

      {"BIFF8 HEADER and FOOTER", Biff8,
       Recs({{0x0014, Body().u16(4).u8(0).str("&CUp")}, {0x0015, Body().u16(6).u8(1).wide(L"K\x00f6pf\x20ac")}}), {},
       hf, "&CUp|K\xF6pf\x80"},
      {"BIFF5 HEADER, then one of length 0", Biff5,
       Recs({{0x0014, Body().u8(5).str("&LTop")}, {0x0014, Body()}, {0x0015, Body().u8(3).str("Bot")}}), {}, hf,
       "&LTop|Bot"},
      {"HEADER count past its record", Biff8, Recs({{0x0014, Body().u16(200).u8(0).str("cut")}}), {}, hf, "cut|"},
      {"empty HEADER text", Biff8, Recs({{0x0014, Body().u16(4).u8(0).str("&CUp")}, {0x0014, Body().u16(0).u8(0)}}), {},
       hf, "|"},

      {"BIFF5 HORIZONTALPAGEBREAKS rows 10 and 20", Biff5, Recs({{0x001B, Body().u16(2).u16(10).u16(20)}}), {}, breaks,
       "h 9:0-255 19:0-255 v"},
      {"BIFF8 breaks keep their ranges", Biff8,
       Recs({{0x001B, Body().u16(1).u16(10).u16(0).u16(255)}, {0x001A, Body().u16(2).u16(3).u16(2).u16(40).u16(0).u16(0).u16(0)}}),
       {}, breaks, "h 9:0-255 v 2:2-40 -1:0-0"},
      {"BIFF5 VERTICALPAGEBREAKS, in file order", Biff5,
       Recs({{0x001A, Body().u16(2).u16(7).u16(4)}, {0x001A, Body().u16(1).u16(1)}}), {}, breaks,
       "h v 6:0-65535 3:0-65535 0:0-65535"},
      {"counts past the record: whole entries only", Biff8,
       Recs({{0x001B, Body().u16(5).u16(4).u16(1).u16(9).u16(6).u16(2)}, {0x001A, Body().u16(0xFFFF).u8(1)}}), {},
       breaks, "h 3:1-9 v"},
      {"BIFF4 breaks are ignored", Biff4, Recs({{0x001B, Body().u16(1).u16(10)}, {0x001A, Body().u16(1).u16(3)}}), {},
       breaks, "h v"},

      {"REFMODE 0 and ITERATION 1 stay after WINDOW2", Biff8,
       Recs({{0x000F, Word(0)}, {0x0011, Word(1)}, {0x023E, Body().u16(0x0000).zeros(16)}}), {}, view,
       "[R1C1Mode,Iteration] zoom 0/0 fixed 0,0"},
      {"REFMODE 1 and ITERATION 0 clear them", Biff8,
       Recs({{0x000F, Word(0)}, {0x0011, Word(1)}, {0x000F, Word(1)}, {0x0011, Word(0)}}), {}, view,
       "[Gridlines,RowColHeadings,ShowZeros] zoom 100/100 fixed 0,0"},
      {"WINDOW2 options and zooms", Biff8,
       Recs({{0x023E, Body().u16(0x06FD).u16(0).u16(0).u32(64).u16(60).u16(55).u32(0)}}), {}, view,
       "[RowColHeadings,ShowFormulas,FrozenPanes,ShowZeros] zoom 55/60 fixed 0,0"},
      {"BIFF8 WINDOW2 of 10 bytes keeps the zooms", Biff8, Recs({{0x023E, Body().u16(0x0002).zeros(8)}}), {}, view,
       "[Gridlines] zoom 100/100 fixed 0,0"},
      {"BIFF5 WINDOW2 has no zooms", Biff5, Recs({{0x023E, Body().u16(0x0002).u16(0).u16(0).u32(0).u16(60).u16(55)}}),
       {}, view, "[Gridlines] zoom 100/100 fixed 0,0"},
      {"SCL 1/8", Biff8, Recs({{0x00A0, Body().u16(1).u16(8)}}), {}, view,
       "[Gridlines,RowColHeadings,ShowZeros] zoom 12/100 fixed 0,0"},
      {"SCL 3/2 after WINDOW2", Biff8, Recs({{0x023E, Body().u16(0x0002).zeros(16)}, {0x00A0, Body().u16(3).u16(2)}}),
       {}, view, "[Gridlines] zoom 150/0 fixed 0,0"},
      {"SCL 5/8: halves to even", Biff8, Recs({{0x00A0, Body().u16(5).u16(8)}}), {}, view,
       "[Gridlines,RowColHeadings,ShowZeros] zoom 62/100 fixed 0,0"},
      {"SCL 7/8: halves to even", Biff8, Recs({{0x00A0, Body().u16(7).u16(8)}}), {}, view,
       "[Gridlines,RowColHeadings,ShowZeros] zoom 88/100 fixed 0,0"},
      {"SCL over 0 leaves the zoom", Biff8, Recs({{0x00A0, Body().u16(1).u16(2)}, {0x00A0, Body().u16(5).u16(0)}}), {},
       view, "[Gridlines,RowColHeadings,ShowZeros] zoom 50/100 fixed 0,0"},
      {"PANE, frozen", Biff8, Recs({{0x0041, Body().u16(2).u16(3).u16(3).u16(2).u8(0).u8(0)}}), {}, view,
       "[Gridlines,RowColHeadings,ShowZeros] zoom 100/100 fixed 3,2"},
      {"PANE, split in twips", Biff5, Recs({{0x0041, Body().u16(0x0A6B).u16(855).u16(0).u16(0).u8(0).u8(0)}}), {}, view,
       "[Gridlines,RowColHeadings,ShowZeros] zoom 100/100 fixed 855,107"},

      {"WSBOOL 0x04C1", Biff8, Recs({{0x0081, Word(0x04C1)}}), {}, workspace,
       "[ShowAutoBreaks,RowSumsBelow,ColSumsRight,OutlineSymbols]"},
      {"WSBOOL 0x0010", Biff8, Recs({{0x0081, Word(0x0010)}}), {}, workspace, "[]"},
      {"WSBOOL 0x0120", Biff5, Recs({{0x0081, Word(0x0120)}}), {}, workspace, "[ApplyStyles,FitToPage]"},

      {"CALCCOUNT DELTA DEFCOLWIDTH DEFAULTROWHEIGHT GUTS GRIDSET", Biff8,
       Recs({{0x000C, Word(37)}, {0x0010, Double(0.0025)}, {0x0055, Word(12)}, {0x0225, Body().u16(1).u16(400)},
             {0x0080, Body().u16(41).u16(29).u16(2).u16(3)}, {0x0082, Word(0)}}),
       {}, misc, "calc 37 delta 0.0025 defcol 12 defrow 400 guts 41 29 2 3 gridset 0"},
      {"short records are skipped", Biff8,
       Recs({{0x000C, Body().u8(9)}, {0x0010, Body().u32(0)}, {0x0225, Word(1)}, {0x0080, Body().u16(1).u16(2).u16(3)}}),
       {}, misc, defaultMisc},

      {"MERGEDCELLS", Biff8,
       Recs({{0x00E5, Body().u16(2).u16(1).u16(2).u16(2).u16(4).u16(5).u16(8).u16(2).u16(2)},
             {0x00E5, Body().u16(1).u16(0).u16(0).u16(0).u16(255)}}),
       {}, merged, "1-2,2-4 5-8,2-2 0-0,0-255"},
      {"MERGEDCELLS count past the record", Biff8, Recs({{0x00E5, Body().u16(3).u16(1).u16(2).u16(3).u16(4).u32(7)}}),
       {}, merged, "1-2,3-4"},
  };
  // In the header cases, a BIFF8 UTF-16 footer is stored with 'ö' as 0xF6 and the euro sign as
  // 0x80, and a HEADER of length 0 leaves the earlier text. A count past the record keeps what is
  // there, and an empty text clears it. For breaks, BIFF5 rows are stored one less and get the
  // full column range. Records add to the list, and counts past the record keep only whole
  // entries. BIFF4 breaks are dropped. SCL rounds half to even, so 1/8 gives 12 and 7/8 gives 88,
  // and a denominator of 0 leaves the zoom. A frozen PANE puts its first word into FixedCols and
  // its second into FixedRows.
  RunCases(cases);
}

// "old" survives because the 256-character header is refused. The 255-character footer is kept and
// then survives the 300-unit UTF-16 footer, so 255 is the largest length accepted.
TEST(XlsSettings, HeaderOrFooterOver255IsRefusedWithAMessage) {
  Messages messages;
  const Records r = Recs({{0x0014, Body().u16(3).u8(0).str("old")},
                          {0x0014, Body().u16(256).u8(0).str(std::string(256, 'x'))},
                          {0x0015, Body().u16(255).u8(0).str(std::string(255, 'y'))},
                          {0x0015, Body().u16(300).u8(1).wide(std::wstring(300, L'z'))}});
  const std::string path = WriteSheet(Biff8, r);
  auto book = ReadBook(path);
  EXPECT_EQ(book->Sheets()[0]->PrintSettings().Header(), "old");
  EXPECT_EQ(book->Sheets()[0]->PrintSettings().Footer(), std::string(255, 'y'));
  // messages.shown gathers the texts shown during the read, in order. They are compared exactly,
  // so one message is expected for each refused record.
  EXPECT_EQ(messages.shown, (std::vector<std::string>{"Header is limited to max 255 characthers",
                                                      "Footer is limited to max 255 characthers"}));
  DeleteFileA(path.c_str());
}

TEST(XlsSettings, HyperlinkLayouts) {
  const Show links = OnSheet(Links);
  // This link covers rows 7-9 and columns 3-4 and is keyed by its first cell, printed as "3,7". It
  // has a description before the URL.
  Body withText = HLinkHead(7, 9, 3, 4, 0x17);
  Counted(withText, L"Example");
  UrlMoniker(withText, L"http://example.org/a b");
  // With no description, the expected entry repeats the URL in the text position.
  Body bare = HLinkHead(2, 2, 1, 1, 0x03);
  UrlMoniker(bare, L"mailto:x@example.org");
  // Newer writers follow the URL's zero with a class id, a version and flags.
  Body trailer = HLinkHead(0, 0, 0, 0, 0x17);
  Counted(trailer, L"POI");
  UrlMoniker(trailer, L"https://e.org/", Body().zeros(16).u32(0).u32(0xABA5).b);
  // Counted with an empty text writes the count 1 and a zero, which gives an empty description
  // before the tab.
  Body noText = HLinkHead(1, 1, 0, 0, 0x17);
  Counted(noText, L"");
  UrlMoniker(noText, L"ftp://f.org/");
  // The non-ASCII URL is expected with é as 0xE9 and the euro sign as 0x80, in both the text and
  // the URL.
  Body wide = HLinkHead(4, 4, 0, 0, 0x03);
  UrlMoniker(wide, L"http://\x00e9t\x00e9.fr/\x20ac");

  // Two counted texts and no URL moniker: the case expects no link to be kept.
  Body place = HLinkHead(5, 5, 0, 0, 0x1C);
  Counted(place, L"Sheet B5");
  Counted(place, L"Sheet!B5");
  // Three file monikers (absolute, with a description, relative) are all expected to produce no
  // entry.
  Body fileAbsolute = HLinkHead(6, 6, 0, 0, 0x03);
  FileMoniker(fileAbsolute, "c:\\temp\\report.xls");
  Body fileWithText = HLinkHead(6, 6, 1, 1, 0x17);
  Counted(fileWithText, L"Report");
  FileMoniker(fileWithText, "c:\\temp\\report.xls");
  Body fileRelative = HLinkHead(6, 6, 2, 2, 0x15);
  Counted(fileRelative, L"Other");
  FileMoniker(fileRelative, "other.xls");
  // A moniker of another class (an item moniker) whose bytes would read as
  // a text in the URL layout.
  Body otherClass = HLinkHead(6, 6, 3, 3, 0x17);
  Counted(otherClass, L"Item");
  Moniker(otherClass, kItemClass, L"not a URL");
  // The count claims 400 units, but only "short" follows, with no zero.
  Body textPast = HLinkHead(8, 8, 0, 0, 0x17);
  textPast.u32(400).wide(L"short");
  // A byte count far beyond the record must not be trusted. The link is dropped, and the read does
  // not fail, since RunCases checks for an exception.
  Body urlPast = HLinkHead(8, 8, 1, 1, 0x03);
  Append(urlPast, kUrlClass).u32(0x7FFFFFFE).wide(L"http://x.org/");
  // The largest 32-bit count is also odd, so it cannot be a whole number of UTF-16 units.
  Body urlCountOdd = HLinkHead(8, 8, 2, 2, 0x03);
  Append(urlCountOdd, kUrlClass).u32(0xFFFFFFFF).wide(L"http://y.org/");
  // The flags announce a description, but the record ends right after the head.
  Body headOnly = HLinkHead(8, 8, 3, 3, 0x17);
  Body monikerCut = HLinkHead(8, 8, 4, 4, 0x03);
  // Only two bytes follow the class id, too few for the 32-bit size.
  Append(monikerCut, kUrlClass).u16(4);

  // Each kept link prints as "column,row description<tab>URL". Records that are dropped leave no
  // line, so the last case shows only the two URL links, in file order.
  const std::vector<Case> cases = {
      {"URL with a description", Biff8, Recs({{0x01B8, withText}}), {}, links,
       "3,7 Example\thttp://example.org/a b"},
      {"URL alone", Biff8, Recs({{0x01B8, bare}}), {}, links, "1,2 mailto:x@example.org\tmailto:x@example.org"},
      {"URL with trailing moniker fields", Biff8, Recs({{0x01B8, trailer}}), {}, links, "0,0 POI\thttps://e.org/"},
      {"empty description", Biff8, Recs({{0x01B8, noText}}), {}, links, "0,1 \tftp://f.org/"},
      {"UTF-16 URL", Biff8, Recs({{0x01B8, wide}}), {}, links,
       "0,4 http://\xE9t\xE9.fr/\x80\thttp://\xE9t\xE9.fr/\x80"},
      {"a place in the workbook", Biff8, Recs({{0x01B8, place}}), {}, links, ""},
      {"files: absolute, with a description, relative", Biff8,
       Recs({{0x01B8, fileAbsolute}, {0x01B8, fileWithText}, {0x01B8, fileRelative}}), {}, links, ""},
      {"a moniker of another class", Biff8, Recs({{0x01B8, otherClass}}), {}, links, ""},
      {"texts past the record", Biff8,
       Recs({{0x01B8, textPast}, {0x01B8, urlPast}, {0x01B8, urlCountOdd}, {0x01B8, headOnly}, {0x01B8, monikerCut}}),
       {}, links, ""},
      {"links in file order", Biff8, Recs({{0x01B8, bare}, {0x01B8, place}, {0x01B8, withText}}), {}, links,
       "1,2 mailto:x@example.org\tmailto:x@example.org\n3,7 Example\thttp://example.org/a b"},
  };
  // All of these cases go through RunCases, so every malformed link record is also checked to read
  // without an exception.
  RunCases(cases);
}

// A sheet record in the globals of a BIFF5 or BIFF8 workbook finds no sheet.
TEST(XlsSettings, SheetRecordBeforeAnySheetFailsTheRead) {
  // The same failure text is expected for both layouts. EXPECT_EQ does not stop the loop, so each
  // file is still deleted.
  for (bool biff8 : {false, true}) {
    // A left-margin record placed in the globals reaches the sheet handling before any sheet
    // exists.
    const std::string path = WriteBook(biff8, {{"S", Records()}}, Recs({{0x0026, Double(0.5)}}));
    TXLSWorkbook book;
    book.Filename = path;
    // The error text names the record and the index -1 that the lookup was given.
    EXPECT_EQ(ExceptionText([&] { book.Read(); }), "Error on reading record # 1\rList index out of bounds (-1)");
    DeleteFileA(path.c_str());
  }
}

// What each writer declared, as its records carry it: WriteExcel as the
// script asked; LibreOffice and Gnumeric (BIFF5 and BIFF8) writing that
// workbook again with their own records, Gnumeric told to calculate by hand
// with 37 iterations to 0.0025; POI as its program asked. File links and
// places in the workbook are not kept, whichever moniker a writer chose.
TEST(XlsSettings, PeerWorkbooksHoldWhatTheWriterDeclared) {
  // The sheet printer runs on the sheet with that index, and want is its expected text.
  struct Line {
    int sheet; // -1: the workbook
    std::string (*show)(TSheet&);
    std::string want;
  };
  // "&C" plus 252 characters is 254, under the 255 limit. The trailing "|" stands for an empty
  // footer.
  const std::string longHeader = "&C" + std::string(252, 'h') + "|";
  const std::string weLinks = "0,0 http://www.example.org/index.html\thttp://www.example.org/index.html\n"
                              "0,1 mailto:info@example.org\tmailto:info@example.org\n"
                              "0,5 ftp://ftp.example.org/pub/\tftp://ftp.example.org/pub/";
  const std::string weHeaders = "&LLeft&CCentre&RPage &P of &N|&C&D &T";
  const std::string weBreaks = "h 9:0-255 24:0-255 v 1:0-65535";
  const std::string weMerged = "1-2,2-4 5-6,2-2";
  // These are the same two ranges as weMerged in the reverse order, because Merged prints them in
  // list order.
  const std::string gnuMerged = "5-6,2-2 1-2,2-4";
  // book is the expected Book line for the whole workbook. lines holds per-sheet checks by sheet
  // index.
  struct Fixture {
    const char* name;
    std::string book;
    std::vector<Line> lines;
  } fixtures[] = {
      {"writeexcel_settings",
       "window 0 0 13660 12525 [HScroll,VScroll,Tabs] tab 2 calc 1 precision 0 objects 0 extlinks 0 1904 1 country "
       "49,49 user '' protected 0 backup 0 refresh 0 recalc 1 prot4rev 0",
       {{0, Print, "scale 85 start 3 copies 1 [LeftToRight,RowColHeading,Gridlines,HorizCenter,VertCenter] margins "
                   "0.25 0.5 0.75 1.25 hf 0.4 0.45 paper 9"},
        {0, HeaderFooter, weHeaders},
        {0, Breaks, weBreaks},
        {0, View, "[Gridlines,RowColHeadings,ShowZeros] zoom 0/0 fixed 0,0"},
        {1, HeaderFooter, "|&CLinks"},
        {1, Workspace, "[ShowAutoBreaks,RowSumsBelow,ColSumsRight,FitToPage,OutlineSymbols]"},
        {1, Misc, "calc 100 delta 0.001 defcol 8 defrow 255 guts 0 0 3 0 gridset 0"},
        {1, Merged, weMerged},
        {1, Links, weLinks},
        {2, View, "[RowColHeadings,FrozenPanes,ShowZeros] zoom 150/0 fixed 2,1"},
        {2, Print, "scale 100 start 1 copies 1 [Portrait] margins 0.75 0.75 1 1 hf 0.5 0.5 paper 9"},
        {3, HeaderFooter, longHeader},
        {3, View, "[Gridlines,RowColHeadings,ShowZeros] zoom 75/0 fixed 855,107"}}},
      {"libreoffice_settings",
       "window 0 0 16384 8192 [HScroll,VScroll,Tabs] tab 2 calc 1 precision 0 objects 0 extlinks 1 1904 1 country "
       "1,1 user '' protected 0 backup 0 refresh 0 recalc 1 prot4rev 0",
       {{0, Print, "scale 85 start 3 copies 1 [LeftToRight,Gridlines,HorizCenter,VertCenter] margins 0.25 0.5 0.75 "
                   "1.25 hf 0.4 0.45 paper 9"},
        {0, HeaderFooter, weHeaders},
        {0, Breaks, weBreaks},
        {0, Misc, "calc 100 delta 0.001 defcol 8 defrow 255 guts 0 0 0 0 gridset 1"},
        {1, HeaderFooter, "|&CLinks"},
        {1, Misc, "calc 100 delta 0.001 defcol 8 defrow 255 guts 41 0 3 0 gridset 1"},
        {1, Merged, weMerged},
        {1, Links, "0,0 Example site\thttp://www.example.org/index.html\n0,1 Write to us\tmailto:info@example.org\n"
                   "0,5 ftp://ftp.example.org/pub/\tftp://ftp.example.org/pub/"},
        {2, View, "[RowColHeadings,FrozenPanes,ShowZeros] zoom 150/0 fixed 2,1"},
        {3, HeaderFooter, longHeader},
        {3, View, "[Gridlines,RowColHeadings,ShowZeros] zoom 75/0 fixed 855,107"}}},
      {"gnumeric_settings5",
       "window 0 0 13665 12525 [HScroll,VScroll,Tabs] tab 2 calc 0 precision 0 objects 0 extlinks 1 1904 1 country "
       "1,1 user 'root' protected 0 backup 0 refresh 0 recalc 1 prot4rev 0",
       {{0, Print, "scale 85 start 65535 copies 0 [LeftToRight,RowColHeading,Gridlines,HorizCenter,VertCenter] "
                   "margins 0.25 0.5 0.75 1.25 hf 0.4 0.45 paper 9"},
        {0, HeaderFooter, weHeaders},
        {0, Breaks, weBreaks},
        {0, Misc, "calc 37 delta 0.0025 defcol 8 defrow 255 guts 0 0 0 0 gridset 1"},
        {1, Merged, gnuMerged},
        {1, Links, ""},
        {2, View, "[RowColHeadings,Iteration,FrozenPanes,ShowZeros] zoom 150/100 fixed 2,1"},
        {3, HeaderFooter, longHeader},
        {3, View, "[Gridlines,RowColHeadings,Iteration,ShowZeros] zoom 75/100 fixed 0,0"}}},
      {"gnumeric_settings8",
       "window 0 0 13665 12525 [HScroll,VScroll,Tabs] tab 2 calc 0 precision 0 objects 0 extlinks 1 1904 1 country "
       "1,1 user '' protected 0 backup 0 refresh 0 recalc 1 prot4rev 0",
       {{0, Breaks, "h 9:0-256 24:0-256 v 1:0-0"},
        {0, HeaderFooter, weHeaders},
        {1, Merged, gnuMerged},
        {1, Links, weLinks},
        {2, View, "[RowColHeadings,Iteration,FrozenPanes,ShowZeros] zoom 150/1 fixed 2,1"},
        {3, Misc, "calc 37 delta 0.0025 defcol 8 defrow 255 guts 0 0 0 0 gridset 1"}}},
      {"poi_settings",
       "window 360 270 14940 9150 [HScroll,VScroll,Tabs] tab 1 calc 1 precision 0 objects 0 extlinks 1 1904 0 country "
       "1,1 user '' protected 0 backup 0 refresh 0 recalc 1 prot4rev 0",
       {{0, Print, "scale 70 start 5 copies 3 [LeftToRight,Portrait,NoColor,DraftQuality,Notes,RowColHeading,Gridlines,"
                   "HorizCenter] margins 0.3 0.35 0.9 0.95 hf 0.2 0.25 paper 9"},
        {0, HeaderFooter, "&CCentre &P&LPOI left&R|&C&L&R&D"},
        {0, Breaks, "h 14:0-255 v 3:0-65535"},
        {0, View, "[FrozenPanes] zoom 62/0 fixed 3,0"},
        {0, Workspace, "[ShowAutoBreaks,ColSumsRight,OutlineSymbols]"},
        {0, Misc, "calc 100 delta 0.001 defcol 12 defrow 400 guts 41 29 2 2 gridset 1"},
        {0, Merged, "26-27,0-2"},
        {1, Print, "scale 100 start 1 copies 1 [Portrait] margins -1 -1 -1 -1 hf 0.5 0.5 paper 9"},
        {1, View, "[Gridlines,RowColHeadings,ShowZeros] zoom 200/0 fixed 1000,208"},
        {1, Links, "0,0 POI home\thttps://poi.apache.org/\n0,1 Mail\tmailto:poi@example.org?subject=Hello"}}},
  };
  // One hook spans every read in the loop, so the final check covers all ten workbooks.
  Messages messages;
  for (const Fixture& f : fixtures) {
    // XLS_FIXTURES supplies the fixture directory, and each name maps to one .xls file in its
    // settings folder.
    auto book = ReadBook(std::string(XLS_FIXTURES "/settings/") + f.name + ".xls");
    EXPECT_EQ(Book(*book), f.book) << f.name;
    for (const Line& l : f.lines) {
      // ASSERT_LT stops the test before a sheet index past the count is used.
      ASSERT_LT(l.sheet, book->Sheets().Count()) << f.name;
      EXPECT_EQ(l.show(*book->Sheets()[l.sheet]), l.want) << f.name << " sheet " << l.sheet;
    }
    // Without those settings the same workbook keeps every default.
    auto plain = ReadBook(std::string(XLS_FIXTURES "/settings/") + f.name + "_plain.xls");
    // For an empty sheet, "h v" plus three separators and HeaderFooter's own "|" make "h v||||":
    // no breaks, merges, links, header or footer.
    for (int i = 0; i < plain->Sheets().Count(); ++i) {
      TSheet& s = *plain->Sheets()[i];
      EXPECT_EQ(Breaks(s) + "|" + Merged(s) + "|" + Links(s) + "|" + HeaderFooter(s), "h v||||") << f.name << i;
    }
  }
  // No fixture may trigger a message, so each header and footer a writer stored has to fit the
  // 255-character limit.
  EXPECT_TRUE(messages.shown.empty());
}
