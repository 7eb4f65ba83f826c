// The plug-in through its five exports, loaded as a host loads it: every
// peer-made fixture imports exactly as xlrd reads it, the sheet dialog, and
// the failures that answer 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "book_builder.h"
#include "expected.h"
#include "plugin.h"
#include "temp_folder.h"

using namespace xlstest;

namespace {

// One Plugin is loaded on first use and shared by every test in the process, so each test closes
// what it opens before the next one runs.
Plugin& Dll() {
  static Plugin p(SHEETFEED_DLL);
  return p;
}

// Gives the text that a field should read in its OEM form (second argument 0), converting in place
// through the system's ANSI-to-OEM mapping; an empty string is returned without the call.
std::string Oem(const std::string& ansi) {
  std::string s = ansi;
  if (!s.empty())
    CharToOemBuffA(s.data(), s.data(), static_cast<DWORD>(s.size()));
  return s;
}

// The number a field text stands for, 0 when it is none.
double NumberOf(const std::string& text) {
  // An empty field has no number, so its value is expected to be 0.
  if (text.empty())
    return 0;
  char* end = nullptr;
  // strtod parses the longest leading number and leaves end just past it; for "FALSE" nothing
  // parses and end stays at 'F'.
  double d = std::strtod(text.c_str(), &end);
  // Trailing blanks are allowed, so "1.5 " still stands for 1.5.
  while (end && *end == ' ')
    ++end;
  // Anything else after the number makes the text no number: "12 ab" gives 0, and so does "FALSE".
  if (!end || *end)
    return 0;
  // strtod also accepts hexadecimal forms and spellings of infinity and NaN; the plug-in's value
  // for such text is expected to be 0, so they are rejected here.
  if (text.find_first_of("xXpP") != std::string::npos || text.find("INF") != std::string::npos ||
      text.find("inf") != std::string::npos || text.find("NAN") != std::string::npos ||
      text.find("nan") != std::string::npos)
    return 0;
  return d;
}

// Fixture names below are appended to this folder with ".xls" for the workbook and ".expected" for
// what xlrd read from it; some names climb into the pictures folder.
const std::string kFixtures = XLS_FIXTURES "/import/";

// Opens a fixture choosing the sheet in the dialog when it has more than one.
int32_t OpenSheet(const std::string& file, int sheets, int sheet, DialogDriver::Seen* seen = nullptr,
                  bool skip = false) {
  // The driver answers the dialog by choosing this sheet index and setting the skip-first-row box.
  DialogAction a;
  a.sheet = sheet;
  a.skipFirstRow = skip;
  // The third argument is larger when a dialog is expected, that is when the workbook has more
  // than one sheet.
  DialogDriver driver(GetCurrentThreadId(), a, sheets > 1 ? 10000 : 300);
  // A null owner window is passed, as the host may do.
  int32_t rc = Dll().OpenFile(nullptr, file.c_str());
  const DialogDriver::Seen& s = driver.Stop();
  // The dialog must appear exactly when there is more than one sheet, so a one-sheet workbook
  // opens without asking.
  EXPECT_EQ(s.shown, sheets > 1) << file;
  if (seen)
    *seen = s;
  return rc;
}

} // namespace

// Ordinals 1 to 5 must resolve to the same addresses as the exports found by name, in the order
// GetField, ReadRecord, CloseFile, OpenFile, GetName.
TEST(XlsImport, ExportsByNameAndOrdinal) {
  Plugin& p = Dll();
  ASSERT_TRUE(p.Ok());
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(p.module, MAKEINTRESOURCEA(1))), reinterpret_cast<void*>(p.GetField));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(p.module, MAKEINTRESOURCEA(2))), reinterpret_cast<void*>(p.ReadRecord));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(p.module, MAKEINTRESOURCEA(3))), reinterpret_cast<void*>(p.CloseFile));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(p.module, MAKEINTRESOURCEA(4))), reinterpret_cast<void*>(p.OpenFile));
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(p.module, MAKEINTRESOURCEA(5))), reinterpret_cast<void*>(p.GetName));
  char buffer[40];
  // Filling the buffer with 'Q' shows how far GetName writes.
  memset(buffer, 'Q', sizeof buffer);
  EXPECT_EQ(p.GetName(buffer), buffer);
  EXPECT_STREQ(buffer, "Import from Excel files (*.xls)");
  // The 31 characters of the name plus the terminator make 32 bytes, so the byte at index 32 must
  // still be 'Q'.
  EXPECT_EQ(buffer[32], 'Q'); // exactly 32 bytes written
}

// Workbooks with pictures too: their picture files are gone once each is
// closed.
TEST(XlsImport, EveryPeerFixtureImportsExactly) {
  Plugin& p = Dll();
  ASSERT_TRUE(p.Ok());
  PrivateTempFolder temp("import");
  const char* names[] = {"sheetjs_biff2", "sheetjs_sparse2", "sheetjs_biff5", "sheetjs_biff8", "xlwt_three",
                         "xlwt_types", "writeexcel_long", "gnumeric_biff5", "gnumeric_biff8", "gnumeric_dual",
                         "gnumeric_rich5", "gnumeric_rich8", "libreoffice_shared8", "names_gnumeric",
                         "names_libreoffice", "names_poi", "../pictures/writeexcel_pictures",
                         "../pictures/poi_pictures", "../pictures/libreoffice_pictures"};
  for (const char* name : names) {
    const std::string file = kFixtures + name + ".xls";
    // Each expected sheet gives its name, row count, last column and the text of every non-empty
    // cell.
    std::vector<ExpectedSheet> sheets = ReadExpected(kFixtures + name + ".expected");
    ASSERT_FALSE(sheets.empty()) << name;
    for (size_t si = 0; si < sheets.size(); ++si) {
      const ExpectedSheet& e = sheets[si];
      DialogDriver::Seen seen;
      // Each sheet of a workbook is opened in turn by choosing index si in the dialog.
      ASSERT_EQ(OpenSheet(file, static_cast<int>(sheets.size()), static_cast<int>(si), &seen), 0) << name;
      // While a workbook is open, the private temp folder holds files only for the picture
      // workbooks.
      EXPECT_EQ(temp.Files().empty(), std::string(name).find("pictures") == std::string::npos) << name;
      if (sheets.size() > 1) {
        ASSERT_EQ(seen.items.size(), sheets.size()) << name;
        for (size_t k = 0; k < sheets.size(); ++k)
          EXPECT_EQ(seen.items[k], "Sheet #" + std::to_string(k + 1) + " / " + sheets[k].name) << name;
      }
      int rows = 0;
      while (p.ReadRecord() == 0) {
        // One column past maxCol is read too, so the row must end where xlrd says it does.
        for (int col = 0; col <= e.maxCol + 1; ++col) {
          auto it = e.cells.find({rows, col});
          const std::string want = it == e.cells.end() ? std::string() : it->second;
          // Starting at -1 makes a value that Field never wrote fail the comparison.
          double value = -1;
          std::string ansi = p.Field(col, 1, &value);
          EXPECT_EQ(ansi, want) << name << " sheet " << si << " row " << rows << " col " << col;
          EXPECT_EQ(value, NumberOf(want)) << name << " row " << rows << " col " << col << " " << want;
          double oemValue = -1;
          // The OEM form must carry the same text converted and the same number as the ANSI form.
          EXPECT_EQ(p.Field(col, 0, &oemValue), Oem(want)) << name << " row " << rows << " col " << col;
          EXPECT_EQ(oemValue, value);
        }
        ++rows;
        // Stops a ReadRecord that never answers 1 from looping without end.
        ASSERT_LE(rows, 70000);
      }
      EXPECT_EQ(rows, e.rows) << name << " sheet " << si;
      // Once the rows are used up, further reads keep answering 1 rather than starting over.
      EXPECT_EQ(p.ReadRecord(), 1); // keeps answering 1
      EXPECT_EQ(p.CloseFile(), 0);
      // Closing removes every picture file the open made.
      EXPECT_TRUE(temp.Files().empty()) << name;
    }
  }
}

TEST(XlsImport, OemTextAndNumbersInTheirFields) {
  Plugin& p = Dll();
  ASSERT_TRUE(p.Ok());
  ASSERT_EQ(OpenSheet(kFixtures + "gnumeric_biff8.xls", 1, 0), 0);
  ASSERT_EQ(p.ReadRecord(), 0);
  double v = 0;
  EXPECT_EQ(p.Field(0, 1, &v), "1.5");
  EXPECT_EQ(v, 1.5);
  EXPECT_EQ(p.Field(4, 1, &v), "FALSE");
  EXPECT_EQ(v, 0.0);
  // Column 256 lies past the last column and reads as empty instead of wrapping round.
  EXPECT_EQ(p.Field(256, 1, &v), ""); // no column 256, not column 0
  EXPECT_EQ(p.Field(-1, 1, &v), "");
  // Two more reads make the third row current.
  ASSERT_EQ(p.ReadRecord(), 0);
  ASSERT_EQ(p.ReadRecord(), 0);
  EXPECT_EQ(p.Field(0, 1), "caf\xE9");
  EXPECT_EQ(p.Field(0, 0), "caf\x82");    // OEM code page 437
  EXPECT_EQ(p.Field(0, 1), "caf\xE9");    // the shared text itself is not converted
  EXPECT_EQ(p.Field(3, 0), "caf\x82 cr\x8Ame");
  EXPECT_EQ(p.CloseFile(), 0);
  // A second close with nothing open still answers 0.
  EXPECT_EQ(p.CloseFile(), 0);
}

TEST(XlsImport, SheetDialogChoosesListsAndCancels) {
  Plugin& p = Dll();
  ASSERT_TRUE(p.Ok());
  // The host window is passed as owner, and the dialog must report it as its owner.
  HWND host = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  const std::string three = kFixtures + "xlwt_three.xls";
  {
    // Sheet index 1 is sheet B, and the skip box is ticked, so reading starts one row down.
    DialogAction a;
    a.sheet = 1;
    a.skipFirstRow = true;
    DialogDriver d(GetCurrentThreadId(), a);
    ASSERT_EQ(p.OpenFile(host, three.c_str()), 0);
    const DialogDriver::Seen& s = d.Stop();
    ASSERT_TRUE(s.shown);
    EXPECT_EQ(s.items, (std::vector<std::string>{"Sheet #1 / A", "Sheet #2 / B", "Sheet #3 / C"}));
    EXPECT_EQ(s.label, "Select the sheet:");
    EXPECT_EQ(s.ok, "OK");
    EXPECT_EQ(s.cancel, "Cancel");
    EXPECT_EQ(s.check, "Skip first row");
    EXPECT_TRUE(s.okDefault);
    EXPECT_EQ(s.owner, host);
    // The client area must be exactly 281 by 120.
    EXPECT_EQ(s.client.right - s.client.left, 281);
    EXPECT_EQ(s.client.bottom - s.client.top, 120);
    // The label shows its whole text on one line in its font, above the list.
    EXPECT_LE(s.labelText.cx, s.labelClient.right) << "text " << s.labelText.cx << " wide";
    EXPECT_LE(s.labelText.cy, s.labelClient.bottom) << "text " << s.labelText.cy << " high";
    EXPECT_LE(s.labelRect.bottom, s.comboRect.top);
    EXPECT_LE(s.labelRect.right, s.client.right);
    // Rows 1 to LastRow of sheet B.
    std::vector<std::string> got;
    while (p.ReadRecord() == 0)
      got.push_back(p.Field(0) + "|" + p.Field(1));
    EXPECT_EQ(got, (std::vector<std::string>{"B1|76", "B2|86", "B3|96", "B4|106", "B5|116"}));
    p.CloseFile();
  }
  // Cancel, Escape and the close box each refuse the open with 1 after the dialog was shown, and a
  // close afterwards still answers 0.
  for (auto kind : {DialogAction::Cancel, DialogAction::Escape, DialogAction::CloseBox}) {
    DialogAction a;
    a.kind = kind;
    DialogDriver d(GetCurrentThreadId(), a);
    EXPECT_EQ(p.OpenFile(host, three.c_str()), 1) << kind;
    EXPECT_TRUE(d.Stop().shown);
    EXPECT_EQ(p.CloseFile(), 0);
  }
  // A UTF-16 sheet name is listed by its marker.
  DialogAction a;
  a.kind = DialogAction::Cancel;
  DialogDriver d(GetCurrentThreadId(), a);
  EXPECT_EQ(p.OpenFile(host, (kFixtures + "xlwt_types.xls").c_str()), 1);
  EXPECT_EQ(d.Stop().items, (std::vector<std::string>{"Sheet #1 / Zahlen", "Sheet #2 / \x80uro"}));
  p.CloseFile();
  // The host window is destroyed only after every open that used it is closed.
  DestroyWindow(host);
}

TEST(XlsImport, FailuresAnswerOneWithoutAWindow) {
  Plugin& p = Dll();
  ASSERT_TRUE(p.Ok());
  std::vector<std::string> files;
  files.push_back(TempPath("missing.xls")); // never written
  {
    std::string text = TempPath("text.xls");
    // A short text file is no workbook in any form.
    WriteFile(text, Bytes{'h', 'e', 'l', 'l', 'o', '\r', '\n'});
    files.push_back(text);
  }
  // Encrypted workbooks: BIFF8 XOR, RC4 and RC4 CryptoAPI, BIFF5 and BIFF4 FILEPASS.
  const std::vector<Bytes> biff8Kinds = {
      Body().u16(0).u16(0x1234).u16(0x5678).b,
      Body().u16(1).u16(1).u16(1).zeros(48).b,
      Body().u16(1).u16(2).u16(2).zeros(200).b,
  };
  for (const Bytes& body : biff8Kinds) {
    Records g;
    // Each kind of FILEPASS body goes into the globals of a BIFF8 book that otherwise holds one
    // readable cell.
    g.add(0x002F, body);
    Records cells;
    cells.add(0x0203, Cell(0, 0).f64(1));
    files.push_back(WriteBook(true, {{"S", cells}}, g));
  }
  {
    Records g;
    // The same two-word FILEPASS body in a BIFF5 book and in a plain BIFF4 record file.
    g.add(0x002F, Body().u16(0x1234).u16(0x5678));
    files.push_back(WriteBook(false, {{"S", Records()}}, g));
    Records r;
    r.add(0x002F, Body().u16(0x1234).u16(0x5678));
    files.push_back(WritePlain(0x0409, r));
  }
  // A readable workbook with a shared formula holding a token the fix-up does not know.
  {
    Records r;
    r.add(0x0006, Formula(0, 0, NumberResult(1), 0x0008, {0x01, 0, 0, 0, 0}));
    r.add(0x04BC, Body().u16(0).u16(0).u8(0).u8(0).u16(0).u16(2).u8(0x03).u8(0x18));
    files.push_back(WriteBook(true, {{"A", r}, {"B", Records()}}));
  }
  // A plain record file beginning with a BIFF8 BOF.
  {
    Records r;
    // A plain record stream with a BIFF8 BOF, not inside a compound file, must be refused.
    r.add(0x0809, Bof8(0x0010)).add(0x0203, Cell(0, 0).f64(1)).add(0x000A, Bytes{});
    std::string path = TempPath("plain8.xls");
    WriteFile(path, r.bytes);
    files.push_back(path);
  }
  for (const std::string& f : files) {
    DialogAction a;
    a.kind = DialogAction::Cancel;
    // The driver would cancel a dialog if one appeared, so a wrong prompt fails the check instead
    // of hanging the test.
    DialogDriver d(GetCurrentThreadId(), a, 200);
    EXPECT_EQ(p.OpenFile(nullptr, f.c_str()), 1) << f;
    // Every failure must answer 1 before any sheet dialog is shown.
    EXPECT_FALSE(d.Stop().shown) << f;
    EXPECT_EQ(p.CloseFile(), 0);
    // Each file is removed so the temp folder stays empty for later tests.
    DeleteFileA(f.c_str());
  }
  // A null path answers 1 as well.
  EXPECT_EQ(p.OpenFile(nullptr, nullptr), 1);
  EXPECT_EQ(p.CloseFile(), 0);
}

TEST(XlsImport, CallsOutOfOrderAndASecondOpen) {
  Plugin& p = Dll();
  ASSERT_TRUE(p.Ok());
  // A close first ensures nothing is left open, so the reads below meet a plugin with no file.
  p.CloseFile();
  double v = 5;
  EXPECT_EQ(p.ReadRecord(), 1);
  EXPECT_EQ(p.Field(0, 1, &v), "");
  // With no file open, Field returns empty text and writes 0 over the caller's 5.
  EXPECT_EQ(v, 0.0);
  const std::string one = kFixtures + "gnumeric_biff5.xls";
  ASSERT_EQ(OpenSheet(one, 1, 0), 0);
  // Right after an open no row is current until the first ReadRecord.
  EXPECT_EQ(p.Field(0), ""); // no row current yet
  ASSERT_EQ(p.ReadRecord(), 0);
  EXPECT_EQ(p.Field(0), "1.5");
  // A second open without a close frees the first and starts over.
  ASSERT_EQ(OpenSheet(kFixtures + "sheetjs_biff2.xls", 1, 0), 0);
  ASSERT_EQ(p.ReadRecord(), 0);
  EXPECT_EQ(p.Field(0), "Name");
  // No DIMENSIONS record: the rows up to the last that holds a cell.
  for (int row = 1; row <= 5; ++row)
    EXPECT_EQ(p.ReadRecord(), 0) << row;
  EXPECT_EQ(p.Field(0), "12.5");
  // The sixth row read was the last, so the next read answers 1.
  EXPECT_EQ(p.ReadRecord(), 1);

  EXPECT_EQ(p.CloseFile(), 0);
}

// BIFF3 and BIFF4 worksheet files (made by the record builder) through the exports.
TEST(XlsImport, Biff3AndBiff4Files) {
  Plugin& p = Dll();
  ASSERT_TRUE(p.Ok());
  for (uint16_t bof : {uint16_t(0x0209), uint16_t(0x0409)}) {
    // BIFF3 and BIFF4 use different FORMULA record numbers, chosen by the BOF.
    const uint16_t formula = bof == 0x0209 ? 0x0206 : 0x0406;
    Records r;
    r.add(0x0200, Body().u16(0).u16(3).u16(0).u16(3));
    r.add(0x0204, Cell(0, 0).u16(4).str("caf\xE9"));
    r.add(0x027E, Cell(0, 1).u32(0x3FF00001u));
    r.add(0x0205, Cell(1, 0).u8(1).u8(0));
    r.add(0x0203, Cell(1, 1).f64(-2.75));
    r.add(formula, Cell(2, 0).f64(12).u16(0).u16(1).u8(0x1E));
    // This formula's cached result is a string, which the following record supplies: its text "ok"
    // is what the cell reads as.
    r.add(formula, Cell(2, 1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0xFF).u8(0xFF).u16(0).u16(1).u8(0x1E));
    r.add(0x0207, Body().u16(2).str("ok"));
    r.add(formula, Cell(2, 2).u8(2).u8(0).u8(0x07).u8(0).u8(0).u8(0).u8(0xFF).u8(0xFF).u16(0).u16(1).u8(0x1E));
    std::string path = WritePlain(bof, r);
    ASSERT_EQ(OpenSheet(path, 1, 0), 0);
    std::vector<std::string> rows;
    double v = 0;
    while (p.ReadRecord() == 0) {
      // Column 2 is read in its OEM form.
      std::string row = p.Field(0, 1, &v) + "|" + p.Field(1, 1, &v) + "|" + p.Field(2, 0, &v);
      rows.push_back(row);
    }
    // The third row holds three formulas whose results read as 12, "ok" and the error text
    // #DIV/0!.
    EXPECT_EQ(rows, (std::vector<std::string>{"caf\xE9|0.01|", "TRUE|-2.75|", "12|ok|#DIV/0!"})) << bof;
    // After ReadRecord has answered 1, fields still come from the last row read.
    EXPECT_EQ(p.Field(1, 0, &v), "ok");
    EXPECT_EQ(p.CloseFile(), 0);
    DeleteFileA(path.c_str());
  }
}

namespace {

Body SupBookSelf() { return Body().u16(1).u8(0x01).u8(0x04); }
// A book in another file with one sheet named Data.
Body SupBookFile() { return Body().u16(1).u16(5).u8(0).str("B.xls").u16(4).u8(0).str("Data"); }

} // namespace

// Names and external references decide two failures of a readable workbook:
// an external name before any external book, and a user name without text.
TEST(XlsImport, NamesAndExternalBooks) {
  Plugin& p = Dll();
  ASSERT_TRUE(p.Ok());
  const Bytes area = {0x3B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; // a 3-D area token
  // Each case names itself for failure messages, picks the BIFF version, supplies the global
  // records and gives the answer OpenFile must return.
  struct Case {
    const char* what;
    bool biff8;
    Records globals;
    int32_t answer;
  };
  // Builds one Records from a list of record number and body pairs, in list order.
  auto recs = [](std::initializer_list<std::pair<uint16_t, Body>> list) {
    Records r;
    for (const auto& x : list)
      r.add(x.first, x.second);
    return r;
  };
  const std::vector<Case> cases = {
      {"EXTERNNAME first", true, recs({{0x0023, ExternNameRecord("ADDIN")}}), 1},
      {"EXTERNNAME (0x0223) first", true, recs({{0x0223, ExternNameRecord("ADDIN")}}), 1},
      {"EXTERNNAME before its SUPBOOK", true,
       recs({{0x0023, ExternNameRecord("A")}, {0x01AE, SupBookSelf()}}), 1},
      {"SUPBOOK then EXTERNNAME", true,
       recs({{0x01AE, SupBookSelf()}, {0x0023, ExternNameRecord("ADDIN")}, {0x0023, ExternNameRecord("B")}}), 0},
      {"file SUPBOOK then EXTERNNAME", true,
       recs({{0x01AE, SupBookFile()}, {0x0023, ExternNameRecord("Rate")}}), 0},
      {"user NAME, empty", true, recs({{0x0018, NameRecord(0, "", false, area)}}), 1},
      {"user NAME, blanks and controls", true, recs({{0x0018, NameRecord(0, " \t\x01 ", false, area)}}), 1},
      {"user NAME, UTF-16 blanks", true, recs({{0x0218, NameRecord(0, "  ", true, area)}}), 1},
      {"user NAME after a good one", true,
       recs({{0x0018, NameRecord(0, "Total", false, area)}, {0x0018, NameRecord(0, "")}}), 1},
      {"user NAME with text", true,
       recs({{0x0018, NameRecord(0, "Total", false, area)}, {0x0018, NameRecord(0, " Net ", true, area)},
             {0x0018, NameRecord(0, "total", false, area)}}),
       0},
      {"built-in NAME", true, recs({{0x0018, NameRecord(0x0020, "\x06", false, area)}}), 0},
      {"hidden NAME without text", true, recs({{0x0018, NameRecord(0x0001, "")}}), 0},
      {"BIFF5: EXTERNNAME first, empty NAME", false,
       recs({{0x0023, Body().u16(0).u32(0).u8(1).str("A").u16(0)}, {0x0018, Body().u16(0).zeros(12)}}), 0},
  };
  for (const Case& c : cases) {
    Records cells;
    cells.add(0x0203, Cell(0, 0).f64(4.5));
    // Each case's book has one sheet S holding the single number 4.5, so only the globals decide
    // the answer.
    const std::string path = WriteBook(c.biff8, {{"S", cells}}, c.globals);
    DialogAction a;
    a.kind = DialogAction::Cancel;
    // One sheet means no dialog is expected; the Cancel action only guards against one appearing.
    DialogDriver d(GetCurrentThreadId(), a, 200);
    EXPECT_EQ(p.OpenFile(nullptr, path.c_str()), c.answer) << c.what;
    EXPECT_FALSE(d.Stop().shown) << c.what;
    // A workbook that opens must still read its one cell.
    if (c.answer == 0) {
      EXPECT_EQ(p.ReadRecord(), 0) << c.what;
      EXPECT_EQ(p.Field(0), "4.5") << c.what;
    }
    EXPECT_EQ(p.CloseFile(), 0);
    // Nothing of the file stays open after the close.
    EXPECT_TRUE(DeleteFileA(path.c_str())) << c.what;
  }
}

// Workbooks that carry page setup, margins, header and footer, page breaks,
// merged cells, hyperlinks, panes, zoom and calculation settings import
// every sheet as the same workbooks without them do, and as xlrd reads them.
TEST(XlsImport, SettingsLeaveTheFieldsAlone) {
  Plugin& p = Dll();
  ASSERT_TRUE(p.Ok());
  const std::string folder = XLS_FIXTURES "/settings/";
  for (const char* name :
       {"writeexcel_settings", "libreoffice_settings", "gnumeric_settings5", "gnumeric_settings8", "poi_settings"}) {
    // The expected text comes from the plain workbooks, those without the settings.
    const std::vector<ExpectedSheet> sheets = ReadExpected(folder + name + "_plain.expected");
    ASSERT_FALSE(sheets.empty()) << name;
    const int count = static_cast<int>(sheets.size());
    for (int si = 0; si < count; ++si) {
      const ExpectedSheet& e = sheets[static_cast<size_t>(si)];
      // Opens sheet si of a file and turns every row into "text=value|" for columns 0 through
      // maxCol+1, capping the rows at 70000 and closing the file at the end.
      auto rows = [&](const std::string& file) {
        std::vector<std::string> out;
        EXPECT_EQ(OpenSheet(file, count, si), 0) << file;
        while (p.ReadRecord() == 0 && out.size() < 70000) {
          std::string row;
          for (int col = 0; col <= e.maxCol + 1; ++col) {
            double value = -1;
            const std::string text = p.Field(col, 1, &value);
            // std::to_string prints six decimals, so 1.5 becomes "1.500000" here and in the
            // expected line alike.
            row += text + "=" + std::to_string(value) + "|";
          }
          out.push_back(row);
        }
        EXPECT_EQ(p.CloseFile(), 0);
        return out;
      };
      const std::vector<std::string> with = rows(folder + name + ".xls");
      std::vector<std::string> want;
      for (int row = 0; row < e.rows; ++row) {
        std::string line;
        for (int col = 0; col <= e.maxCol + 1; ++col) {
          auto it = e.cells.find({row, col});
          const std::string text = it == e.cells.end() ? std::string() : it->second;
          // The expected value is the number the text stands for, worked out as for the fields.
          line += text + "=" + std::to_string(NumberOf(text)) + "|";
        }
        want.push_back(line);
      }
      EXPECT_EQ(with, want) << name << " sheet " << si;
      // The plain workbook must import every row exactly as the one with settings does.
      EXPECT_EQ(rows(folder + name + "_plain.xls"), with) << name << " sheet " << si;
    }
  }
}
