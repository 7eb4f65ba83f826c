// Formula tokens to text, the function table, the defined names and
// external references, and their records read from built workbooks.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "DecodeFormula.h"
#include "ExcelFuncs.h"
#include "Names.h"
#include "XLSWorkbook.h"
#include "book_builder.h"
#include "expected.h"
#include "platform/exceptions.h"
#include "platform/strutil.h"

using namespace xls;
using namespace xlstest;

namespace {

// Parses space-separated hex byte pairs, so token streams can be written as in a dump: "1E 01 00"
// gives the three bytes 0x1E, 0x01, 0x00.
Bytes Hex(const std::string& text) {
  Bytes b;
  std::istringstream in(text);
  std::string byte;
  while (in >> byte)
    b.push_back(static_cast<uint8_t>(std::stoi(byte, nullptr, 16)));
  return b;
}

// Concatenates byte blocks in order; used to put a token id in front of an 8-byte double, or to
// join operands with their operator.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The eight bytes that Body writes for a double, as placed after the number token (1F) and after
// the number element (01) of array values below.
Bytes F64(double d) { return Body().f64(d).b; }

// Shows what it is asked: kind 0 Name<second>, 1 X<first>:<second>,
// 2 Ext<second>@<first> or Sheet<first>!, 3 S<first>.
void FakeLookup(int kind, int first, int second, std::string& text) {
  // Each kind yields a text that names its arguments, so a case shows which lookup kind and which
  // indexes the decoder asked for. E.g. kind 0 with second 2 gives "Name2" for the BIFF8 name
  // token "23 02 00 00 00".
  switch (kind) {
  case 0: text = "Name" + std::to_string(second); break;
  case 1: text = "X" + std::to_string(first) + ":" + std::to_string(second); break;
  case 2:
    // Kind 2 with second above zero is an external name, and second 9 is the one the add-in case
    // expects as MYFUNC; zero or less gives a sheet prefix, as in "Sheet1!C5" for a 3-D reference
    // to extern sheet 1.
    text = second > 0 ? (second == 9 ? "MYFUNC" : "Ext" + std::to_string(second) + "@" + std::to_string(first))
                      : "Sheet" + std::to_string(first) + "!";
    break;
  case 3: text = "S" + std::to_string(first); break;
  }
}

// Restores the formula texts after a test that changes them.
struct TextsGuard {
  // SetFormulaTexts changes state that every later decode reads; resetting it in a destructor also
  // runs when an ASSERT leaves the test early.
  ~TextsGuard() { SetFormulaTexts("TRUE", "FALSE", ','); }
};

// One decode: the tokens, the text expected from them, the cell the formula belongs to (used by
// the relative references of shared formulas) and extra bytes after the tokens, where array
// constants keep their values.
struct TokenCase {
  const char* what;
  TExcelVersion version;
  Bytes tokens;
  std::string text;
  int column = 0, row = 0;
  Bytes extra = {}; // behind the tokens
};

std::string Decode(const TokenCase& c, bool withLookup = true) {
  Bytes all = Cat({c.tokens, c.extra});
  // The token length covers only the tokens, while the last argument is the whole buffer, so array
  // values can be read from the extra bytes but tokens must end at their own length. An empty
  // buffer is passed as null, and withLookup false passes no lookup at all.
  return DecodeFormulaText(c.version, all.empty() ? nullptr : all.data(), static_cast<int>(c.tokens.size()),
                           c.column, c.row, withLookup ? TFormulaNameLookup(FakeLookup) : nullptr,
                           static_cast<int>(all.size()));
}

// Short aliases so that each case fits on one line; the versions differ in reference, string and
// function layouts, as the cases show.
const TExcelVersion v8 = xvExcel97, v5 = xvExcel50, v4 = xvExcel40, v3 = xvExcel30, v2 = xvExcel21;

} // namespace

// In a BIFF8 reference the row word counts from zero and the column word carries the two relative
// flags: "24 04 00 02 C0" is row 4 and column 2 with both flags, shown as C5, while flag 0x40
// alone keeps the row absolute (C$5). Shared-formula references add signed offsets to the cell:
// "2C 00 00 FF C0" at column 2, row 4 gives column 2-1 and row 4+0, so B5.
TEST(FormulaText, TokensInEveryLayout) {
  TextsGuard guard;
  SetFormulaTexts("TRUE", "FALSE", ',');
  // Relative references to A1 and B1 (row 0, column 0 or 1, both flags set), used as operands for
  // operator and function cases.
  const Bytes a1 = Hex("24 00 00 00 C0"), b1 = Hex("24 00 00 01 C0");
  // Tokens are in reverse Polish order: operands first, then the operator or function that takes
  // them, e.g. "1E 01 00 1E 02 00 03" pushes 1 and 2 and joins them as "1+2". Parentheses appear
  // only where a parenthesis token stands, so 1, 2, 3, times, plus shows as 1+2*3. An operator
  // short of operands shows "<Val missing>", and empty or cut-off streams give "[ERROR]".
  const std::vector<TokenCase> cases = {
      {"no tokens", v8, {}, "[ERROR]"},
      {"end token first", v8, Hex("00 1E 01 00"), "[ERROR]"},
      {"plus", v8, Hex("1E 01 00 1E 02 00 03"), "1+2"},
      {"one operand short", v8, Hex("1E 01 00 03"), "<Val missing>"},
      {"percent", v8, Hex("1E 32 00 14"), "50%"},
      {"percent of nothing", v8, Hex("14"), "<Val missing>"},
      {"unary minus", v8, Hex("1E 05 00 13"), "-5"},
      {"unary minus of nothing", v8, Hex("13"), "<Val missing>"},
      {"unary plus", v8, Hex("1E 05 00 12"), "5"},
      // The integer token is unsigned.
      {"integer 65535", v8, Hex("1E FF FF"), "65535"},
      {"integer 32768", v8, Hex("1E 00 80"), "32768"},
      {"string BIFF8", v8, Hex("17 03 00 61 62 63"), "\"abc\""},
      {"string BIFF8 UTF-16", v8, Hex("17 02 01 61 00 AC 20"), "\"a\x80\""},
      {"string BIFF5", v5, Hex("17 03 61 62 63"), "\"abc\""},
      {"empty string", v8, Hex("17 00 00"), "\"\""},
      {"intersection operator", v8, Hex("0F"), "Unknown ptg[0F]"},
      {"range operator", v8, Cat({a1, b1, Hex("11")}), "Unknown ptg[11]"},
      {"unknown above 7D", v8, Hex("1E 01 00 80"), "Unknown ptg[80]"},
      {"memory area", v8, Hex("26 00 00 00 00 00 00"), "Unknown ptg[26]"},
      {"error", v8, Hex("1C 07"), "#DIV/0!"},
      {"unknown error code", v8, Hex("1C 63"), "#???"},
      {"true", v8, Hex("1D 01"), "TRUE"},
      {"false", v8, Hex("1D 00"), "FALSE"},
      {"number", v8, Cat({Hex("1F"), F64(2.5)}), "2.5"},
      {"large number", v8, Cat({Hex("1F"), F64(1e20)}), "1E20"},
      {"missing argument", v8, Hex("16 1E 01 00 22 02 01 00"), "IF(,1)"},
      // References: BIFF8 row word and column word with its two flags.
      {"absolute", v8, Hex("24 04 00 02 00"), "$C$5"},
      {"relative", v8, Hex("24 04 00 02 C0"), "C5"},
      {"relative column", v8, Hex("24 04 00 02 40"), "C$5"},
      {"relative row", v8, Hex("24 04 00 02 80"), "$C5"},
      {"column IV, row 65536", v8, Hex("24 FF FF FF 00"), "$IV$65536"},
      {"area", v8, Hex("25 00 00 09 00 00 C0 01 00"), "A1:$B$10"},
      {"value class reference", v8, Hex("44 04 00 02 C0"), "C5"},
      {"array class area", v8, Hex("65 00 00 09 00 00 C0 01 C0"), "A1:B10"},
      // Before BIFF8: row word with the flags, column byte.
      {"BIFF5 absolute", v5, Hex("24 04 00 02"), "$C$5"},
      {"BIFF5 relative", v5, Hex("24 04 C0 02"), "C5"},
      {"BIFF5 area", v5, Hex("25 00 C0 09 00 00 01"), "A1:$B$10"},
      {"BIFF3 reference", v3, Hex("24 00 80 1B"), "$AB1"},
      {"deleted reference", v8, Hex("2A 00 00 00 00"), "#REF!"},
      {"deleted area", v8, Hex("2B 00 00 00 00 00 00 00 00"), "#REF!"},
      {"BIFF5 deleted area", v5, Hex("2B 00 00 00 00 00 00"), "#REF!"},
      // Relative references of shared formulas, shown from the formula's cell.
      {"BIFF8 relative reference at C5", v8, Hex("2C 00 00 FF C0"), "B5", 2, 4},
      {"BIFF8 relative reference, absolute parts", v8, Hex("2C 05 00 03 00"), "$D$6", 2, 4},
      {"BIFF8 relative area at B3", v8, Hex("2D 00 00 01 00 00 C0 00 C0"), "B3:B4", 1, 2},
      {"BIFF8 relative row above", v8, Hex("2C FF FF 00 80"), "$A2", 1, 2},
      {"BIFF5 relative reference at C10", v5, Hex("2C 01 80 FF"), "$IV11", 2, 9},
      {"BIFF5 relative area", v5, Hex("2D 00 C0 FF FF 00 00"), "C10:C9", 2, 9},
      // Operators, precedence and parentheses.
      {"minus", v8, Hex("1E 01 00 1E 02 00 04"), "1-2"},
      {"times", v8, Hex("1E 01 00 1E 02 00 05"), "1*2"},
      {"divide", v8, Hex("1E 01 00 1E 02 00 06"), "1/2"},
      {"power", v8, Hex("1E 01 00 1E 02 00 07"), "1^2"},
      {"concatenate", v8, Hex("1E 01 00 1E 02 00 08"), "1&2"},
      {"less", v8, Hex("1E 01 00 1E 02 00 09"), "1<2"},
      {"less or equal", v8, Hex("1E 01 00 1E 02 00 0A"), "1<=2"},
      {"equal", v8, Hex("1E 01 00 1E 02 00 0B"), "1=2"},
      {"greater or equal", v8, Hex("1E 01 00 1E 02 00 0C"), "1>=2"},
      {"greater", v8, Hex("1E 01 00 1E 02 00 0D"), "1>2"},
      {"not equal", v8, Hex("1E 01 00 1E 02 00 0E"), "1<>2"},
      {"union is a comma", v8, Cat({a1, b1, Hex("10")}), "A1,B1"},
      {"parentheses", v8, Hex("1E 01 00 1E 02 00 03 15 1E 03 00 05"), "(1+2)*3"},
      {"precedence as stored", v8, Hex("1E 01 00 1E 02 00 1E 03 00 05 03"), "1+2*3"},
      {"negated sum", v8, Hex("1E 01 00 1E 02 00 03 15 13 14"), "-(1+2)%"},
      // Attributes: SUM of one argument; choose, if, space and volatile change nothing.
      {"SUM attribute", v8, Cat({a1, Hex("19 10 00 00")}), "SUM(A1)"},
      {"choose attribute", v8, Hex("1E 01 00 19 04 02 00 00 00 00 00 00 00"), "1"},
      {"space attribute", v8, Hex("19 40 00 01 1E 01 00"), "1"},
      {"volatile attribute", v8, Hex("19 01 00 00 1E 07 00"), "7"},
      {"BIFF2 SUM attribute", v2, Hex("24 00 C0 00 19 10 00"), "SUM(A1)"},
      {"BIFF2 choose attribute", v2, Hex("1E 01 00 19 04 01 00 00 00 00"), "1"},
      // Functions with a fixed argument count take that many operands.
      {"PI", v8, Hex("21 13 00"), "PI()"},
      {"NA", v8, Hex("21 0A 00"), "NA()"},
      {"MID", v8, Hex("17 03 00 61 62 63 1E 02 00 1E 01 00 21 1F 00"), "MID(\"abc\",2,1)"},
      {"ROUND", v8, Cat({Hex("1F"), F64(2.5), Hex("1E 00 00 21 1B 00")}), "ROUND(2.5,0)"},
      {"SYD", v8, Hex("1E 01 00 1E 02 00 1E 03 00 1E 04 00 21 8F 00"), "SYD(1,2,3,4)"},
      {"ABS of a sum", v8, Hex("1E 01 00 1E 02 00 03 21 18 00"), "ABS(1+2)"},
      {"fixed function beyond the table", v8, Cat({a1, Hex("21 90 01")}), "?<400>?(A1)"},
      {"BIFF4 fixed function", v4, Hex("1E 04 00 21 14 00"), "SQRT(4)"},
      {"BIFF3 fixed function", v3, Hex("1E 04 00 21 14"), "SQRT(4)"},
      // Functions with a variable argument count.
      {"SUM of two", v8, Cat({a1, b1, Hex("22 02 04 00")}), "SUM(A1,B1)"},
      {"count byte's high bit", v8, Cat({a1, b1, Hex("22 82 04 00")}), "SUM(A1,B1)"},
      {"IF of three", v8, Hex("1D 01 1E 01 00 1E 02 00 22 03 01 00"), "IF(TRUE,1,2)"},
      {"add-in through 255", v8, Cat({Hex("39 00 00 09 00 00 00"), a1, Hex("22 02 FF 00")}), "MYFUNC(A1)"},
      {"number beyond the table", v8, Hex("17 01 00 58 1E 01 00 22 02 01 80"), "\"X\"(1)"},
      {"BIFF5 variable function", v5, Hex("1E 01 00 1E 02 00 22 02 04 00"), "SUM(1,2)"},
      {"BIFF4 variable function takes the low byte", v4, Hex("1E 01 00 22 01 04 80"), "SUM(1)"},
      {"BIFF3 variable function", v3, Hex("1E 01 00 1E 02 00 22 02 04"), "SUM(1,2)"},
      // Names of each lookup kind.
      {"BIFF8 name", v8, Hex("23 02 00 00 00"), "Name2"},
      {"BIFF5 name", v5, Hex("23 03 00 00 00 00 00 00 00 00 00 00 00 00 00"), "Name3"},
      {"BIFF4 name", v4, Hex("23 01 00 00 00 00 00 00 00 00 00"), "[NAME]"},
      {"BIFF4 name in a sheet block", v4,
       Hex("1A 00 00 00 00 00 00 00 00 00 00 23 01 00 00 00 00 00 00 00 00 00 1B 00 00 00 00"), "[EXTERNNAME]"},
      {"BIFF8 external name", v8, Hex("39 01 00 03 00 00 00"), "Ext3@1"},
      {"BIFF5 external name", v5, Hex("39 FF FF 00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00"),
       "X-1:2"},
      {"BIFF8 3-D reference", v8, Hex("3A 01 00 04 00 02 C0"), "Sheet1!C5"},
      {"BIFF8 3-D area", v8, Hex("3B 00 00 00 00 09 00 00 00 01 00"), "Sheet0!$A$1:$B$10"},
      {"BIFF8 3-D reference, value class", v8, Hex("5A 02 00 00 00 00 C0"), "Sheet2!A1"},
      {"BIFF8 deleted 3-D reference", v8, Hex("3C 01 00 00 00 00 00"), "Sheet1!#REF!"},
      {"BIFF8 deleted 3-D area, array class", v8, Hex("7D 01 00 00 00 00 00 00 00 00 00"), "Sheet1!#REF!"},
      {"BIFF5 3-D reference here", v5, Hex("3A FF FF 00 00 00 00 00 00 00 00 01 00 01 00 04 C0 02"), "S1!C5"},
      {"BIFF5 3-D reference over sheets", v5, Hex("3A FF FF 00 00 00 00 00 00 00 00 00 00 02 00 04 C0 02"),
       "S0:S2!C5"},
      {"BIFF5 3-D reference, deleted sheet", v5,
       Hex("3A FF FF 00 00 00 00 00 00 00 00 FF FF FF FF 04 C0 02"), "[DELETED]!C5"},
      {"BIFF5 3-D reference elsewhere", v5, Hex("3A 02 00 00 00 00 00 00 00 00 00 00 00 00 00 04 C0 02"),
       "Sheet2!S0!C5"},
      {"BIFF5 3-D area elsewhere", v5,
       Hex("3B 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 C0 01 C0 00 01"), "[EXTERN ???]:S0!A1:B2"},
      {"BIFF5 deleted 3-D area", v5,
       Hex("3D FF FF 00 00 00 00 00 00 00 00 01 00 01 00 00 C0 01 C0 00 01"), "S1!#REF!"},
      // Sub-expressions of a union in a name.
      {"memory function", v8, Hex("29 0B 00 24 00 00 00 00 24 01 00 01 00 10"), "$A$1,$B$2"},
      // The anchor of an array formula.
      {"array formula anchor", v8, Hex("01 02 00 01 00"), "[ARRAY B3]"},
      {"BIFF2 array formula anchor", v2, Hex("01 02 00 01"), "[ARRAY B3]"},
      // Tokens cut off by the end of the tokens.
      {"reference cut off", v8, Hex("24 00 00"), "[ERROR]"},
      {"number cut off", v8, Hex("1E 01 00 1F 00 00"), "[ERROR]"},
      {"string cut off", v8, Hex("17 05 00 61 62"), "[ERROR]"},
      {"choose cut off", v8, Hex("1E 01 00 19 04 05 00 00 00"), "[ERROR]"},
  };
  // Each case is decoded with FakeLookup, so names and sheets show as that lookup's texts; the
  // case's description labels any mismatch.
  for (const TokenCase& c : cases)
    EXPECT_EQ(Decode(c), c.text) << c.what;
}

// An array token holds only its id and seven unused bytes. Its values are read from the bytes
// after all tokens, one block per array token in token order, so the two arrays under SUM take the
// first block and then the second.
TEST(FormulaText, ArrayConstantsFromTheBytesBehindTheTokens) {
  TextsGuard guard;
  SetFormulaTexts("TRUE", "FALSE", ',');
  const Bytes array = Hex("20 00 00 00 00 00 00 00");
  // Three columns, one row: 1, "a", TRUE.
  const Bytes threeValues = Cat({Hex("02 00 00"), Hex("01"), F64(1), Hex("02 01 00 00 61"),
                                 Hex("04 01 00 00 00 00 00 00 00")});
  // Two columns, two rows: empty, #N/A, FALSE, UTF-16 "b".
  const Bytes fourValues = Cat({Hex("01 01 00"), Hex("00 00 00 00 00 00 00 00 00"),
                                Hex("10 2A 00 00 00 00 00 00 00"), Hex("04 00 00 00 00 00 00 00 00"),
                                Hex("02 01 00 01 62 00")});
  // Each block starts with the column count minus one in a byte and the row count minus one in a
  // word, so "02 00 00" is three columns in one row. Elements follow, each with a kind byte: 01 a
  // double, 02 a string (length word, flag byte, characters), 04 a boolean, 10 an error code, 00
  // empty. A string running past the end stops the array with the values read so far; an unknown
  // kind ends it with a message.
  const std::vector<TokenCase> cases = {
      {"three values", v8, array, "{1,\"a\",TRUE}", 0, 0, threeValues},
      {"empty, error and boolean elements", v8, array, "{,#N/A,FALSE,\"b\"}", 0, 0, fourValues},
      {"two arrays read one after the other", v8, Cat({array, array, Hex("22 02 04 00")}),
       "SUM({1,\"a\",TRUE},{,#N/A,FALSE,\"b\"})", 0, 0, Cat({threeValues, fourValues})},
      {"no values kept behind the tokens", v8, array, "{}"},
      {"values cut off", v8, array, "{1}", 0, 0, Cat({Hex("02 00 00"), Hex("01"), F64(1), Hex("02 05 00 00 61")})},
      {"unknown element", v8, array, "{1,Bad element ID#7 in array}", 0, 0,
       Cat({Hex("02 00 00"), Hex("01"), F64(1), Hex("07 00 00 00 00 00 00 00 00 01"), F64(2)})},
      {"header cut off", v8, array, "{}", 0, 0, Hex("02 00")},
  };
  for (const TokenCase& c : cases)
    EXPECT_EQ(Decode(c), c.text) << c.what;
}

// The texts come from the locale until SetFormulaTexts replaces them; with ';' the separator
// splits both function arguments and array columns, and WAHR and FALSCH replace the boolean texts.
TEST(FormulaText, SeparatorBooleanTextsAndNoLookup) {
  TextsGuard guard;
  // Loaded from the locale: the list separator of this test run's locale.
  EXPECT_EQ(FormulaArgSeparator(), platform::ListSeparator());
  EXPECT_EQ(FormulaTrueText(), "TRUE");
  SetFormulaTexts("WAHR", "FALSCH", ';');
  const Bytes sum = Hex("24 00 00 00 C0 24 00 00 01 C0 22 02 04 00");
  EXPECT_EQ(Decode({"", v8, sum, ""}), "SUM(A1;B1)");
  EXPECT_EQ(Decode({"", v8, Hex("1D 01 1D 00 22 02 24 00"), ""}), "AND(WAHR;FALSCH)");
  EXPECT_EQ(Decode({"", v8, Hex("20 00 00 00 00 00 00 00"), "", 0, 0, Cat({Hex("01 00 00 01"), F64(1), Hex("01"), F64(2)})}),
            "{1;2}");
  SetFormulaTexts("TRUE", "FALSE", ',');
  // Without a lookup every name and sheet shows as #NAME?, except the
  // workbook part of a BIFF5 area elsewhere.
  const std::vector<TokenCase> noLookup = {
      {"name", v8, Hex("23 02 00 00 00"), "#NAME?"},
      {"external name", v8, Hex("39 01 00 03 00 00 00"), "#NAME?"},
      {"3-D reference", v8, Hex("3A 01 00 04 00 02 C0"), "#NAME?C5"},
      {"BIFF5 3-D area elsewhere", v5,
       Hex("3B 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 C0 01 C0 00 01"), "[EXTERN ???]:#NAME?!A1:B2"},
  };
  // With no lookup every name and sheet prefix becomes "#NAME?"; a 3-D reference shows it directly
  // before the cell, because the '!' came from the lookup's own sheet text.
  for (const TokenCase& c : noLookup)
    EXPECT_EQ(Decode(c, false), c.text) << c.what;
}

// A function that finds fewer operands than its count raises platform::EListError instead of
// returning a text, unlike an operator, which shows "<Val missing>"; an add-in call with a count
// of zero has no operand for its name.
TEST(FormulaText, TooFewOperandsForAFunctionRaise) {
  const std::vector<TokenCase> cases = {
      {"ROUND of nothing", v8, Hex("21 1B 00"), ""},
      {"SUM of two over one", v8, Hex("1E 01 00 22 02 04 00"), ""},
      {"add-in without arguments", v8, Hex("22 00 FF 00"), ""},
  };
  for (const TokenCase& c : cases)
    EXPECT_THROW(Decode(c), platform::EListError) << c.what;
}

// Every token, whole or cut anywhere, in a buffer that ends at an
// inaccessible page: nothing beyond the given bytes is read.
TEST(FormulaText, ReadsNothingBeyondItsBytes) {
  // One page stays read-write and the next is made inaccessible, so a buffer copied to end exactly
  // at the boundary raises an access violation on any read past its last byte; that is not a
  // platform::Exception, so the catch below does not swallow it.
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const size_t page = si.dwPageSize;
  auto* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  DWORD old;
  ASSERT_TRUE(VirtualProtect(base + page, page, PAGE_NOACCESS, &old));
  // A fixed seed keeps the 20000 inputs the same on every run, so a failure repeats.
  std::mt19937 rng(1717);
  auto lookup = [](int, int, int, std::string& text) { text = "n"; };
  for (int round = 0; round < 20000; ++round) {
    Bytes b(1 + rng() % 40);
    for (auto& x : b)
      x = static_cast<uint8_t>(rng());
    // Mostly known token ids, so that the decoder goes deep.
    if (rng() % 2)
      b[0] = static_cast<uint8_t>(0x17 + rng() % 0x27);
    // The token length may be anything from one byte to the whole buffer, so cut-offs land at
    // every position while the buffer length stays the true end.
    const int tokens = 1 + static_cast<int>(rng() % b.size());
    // The buffer is placed at the top of the first page, so its last byte sits just before the
    // inaccessible page.
    uint8_t* at = base + page - b.size();
    std::memcpy(at, b.data(), b.size());
    // Each version takes its own layout path over the same bytes; decode errors are expected for
    // random input, and only reads out of bounds count.
    for (TExcelVersion v : {v2, v3, v4, v5, v8}) {
      try {
        DecodeFormulaText(v, at, tokens, 3, 3, lookup, static_cast<int>(b.size()));
      } catch (const platform::Exception&) {
      }
    }
  }
  VirtualFree(base, 0, MEM_RELEASE);
}

// Function numbers index this table directly: the tokens above use 0x1F for MID with three fixed
// arguments and 0x13 for PI with none, and 0x190 (400), past the 368 entries, shows as ?<400>?.
TEST(ExcelFunctionTable, EntriesTheDecoderRelieson) {
  EXPECT_STREQ(ExcelFunctions[0].Name, "COUNT");
  EXPECT_EQ(ExcelFunctions[19].MinArgs, 0);
  EXPECT_EQ(ExcelFunctions[19].MaxArgs, 0);
  EXPECT_STREQ(ExcelFunctions[255].Name, "255");
  EXPECT_STREQ(ExcelFunctions[31].Name, "MID");
  EXPECT_EQ(ExcelFunctions[31].MinArgs, 1);
  EXPECT_EQ(ExcelFunctions[31].MaxArgs, 3);
  EXPECT_EQ(ExcelFunctions[31].FixedArgs, 3);
  EXPECT_EQ(ExcelFunctions[10].FixedArgs, 0);
  EXPECT_EQ(ExcelFunctions[4].MaxArgs, 99);
  EXPECT_STREQ(ExcelFunctions[kExcelFunctionCount - 1].Name, "VARA");
  EXPECT_EQ(kExcelFunctionCount, 368);
  // Numbers without a function of their own are named by their decimal number; 255 is the add-in
  // slot, whose shown name comes from the external name token before its arguments.
  for (int n : {202, 203, 217, 218, 249, 250, 255, 333})
    EXPECT_EQ(std::to_string(n), ExcelFunctions[n].Name);
}

// ---- names and external references ----

namespace {

// Upper-case hex bytes separated by single spaces, the form in which definitions are compared
// below.
std::string HexOf(const uint8_t* p, int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += platform::Format(i ? " %02X" : "%02X", p[i]);
  return s;
}

// Starts from an empty text, so a kind for which GetNameText writes nothing yields "".
std::string NameText(const TNameDefs& d, int kind, int first, int second) {
  std::string text;
  d.GetNameText(kind, first, second, text);
  return text;
}

} // namespace

// Books, extern names and extern sheets are numbered in the order they are added. An extern sheet
// index past the table gives #NAME!, but an existing entry that points at a book, sheet or extern
// name that does not exist raises EListError.
TEST(NameDefs, BooksSheetsAndTheirTexts) {
  TNameDefs d;
  EXPECT_EQ(d.AddSupBook(kSelfBook), 0);
  EXPECT_EQ(d.AddSupBook(kSelfBook), 0); // the same internal book again
  const std::vector<std::string> data = {"Data", "More"};
  EXPECT_EQ(d.AddSupBook("\x01\x01" "Cd\x03" "B.xls", &data), 1);
  EXPECT_EQ(d.AddSupBook("\x01\x01" "Cd\x03" "B.xls", &data), 2); // books with sheets are not reused
  EXPECT_EQ(d.AddSupBook("S\x03T"), 3);
  // Extern names attach to the last book added (index 3); they are added from 0 but the lookup
  // asks for them from 1. Their flags choose the text: 0x0002 quotes the name after the book,
  // 0x0010 gives [OLE] and 0x0001 the plain name.
  EXPECT_EQ(d.AddExternName(0x0002, "item", nullptr, 0), 0);
  EXPECT_EQ(d.AddExternName(0x0010, "obj", nullptr, 0), 1);
  EXPECT_EQ(d.AddExternName(0x0001, "plain", nullptr, 0), 2);
  EXPECT_EQ(d.AddExternSheet(1, 0, 0), 0);
  // Entries are (book, first sheet, last sheet); with 0xFFFE at both ends the lookup without a
  // name shows only the book's decoded path.
  EXPECT_EQ(d.AddExternSheet(3, 0xFFFE, 0xFFFE), 1);
  EXPECT_EQ(d.AddExternSheet(1, 0, 1), 2);
  EXPECT_EQ(d.AddExternSheet(4, 0, 0), 3); // no such book
  EXPECT_EQ(d.AddExternSheet(1, 7, 7), 4); // no such sheet
  d.AddName(0, 0, 0, "Total", nullptr, 0);
  // The one-character name "\x07" with flag 0x0020 is the form SetPrintTitles gives the
  // print-titles name below.
  d.AddName(0x0020, 0, 1, "\x07", nullptr, 0);

  // Extern sheet 0 is sheet 0 of book 1, whose path decodes to C:\d\B.xls with its sheet name
  // appended in brackets form.
  EXPECT_EQ(NameText(d, 2, 0, -1), "[C:\\d\\B.xls]Data!");
  EXPECT_EQ(NameText(d, 2, 2, -1), "[C:\\d\\B.xls]Data:More!"); // both ends of a sheet range
  // Book 3's path is decoded as DDE in front of a name, its \x03 becoming '|', while without a
  // name the same path shows with a backslash.
  EXPECT_EQ(NameText(d, 2, 1, 1), "S|T!'item'");
  EXPECT_EQ(NameText(d, 2, 1, 2), "[OLE]");
  EXPECT_EQ(NameText(d, 2, 1, 3), "plain");
  EXPECT_EQ(NameText(d, 2, 1, -1), "S\\T"); // no sheet of the book
  EXPECT_EQ(NameText(d, 2, 5, -1), "#NAME!");
  // Kind 0 counts names from 1: 1 is Total, 3 is past the two names and gives #NAME!, as does
  // first index 5.
  EXPECT_EQ(NameText(d, 0, -1, 1), "Total");
  EXPECT_EQ(NameText(d, 0, -1, 3), "#NAME!");
  EXPECT_EQ(NameText(d, 0, 5, 1), "#NAME!");
  std::string kept = "kept";
  // Kind 1 writes nothing, so the caller's text stays as it was.
  d.GetNameText(1, 0, 1, kept);
  EXPECT_EQ(kept, "kept");
  EXPECT_THROW(NameText(d, 2, 1, 4), platform::EListError);
  EXPECT_THROW(NameText(d, 2, 3, -1), platform::EListError);
  EXPECT_THROW(NameText(d, 2, 4, -1), platform::EListError);
  EXPECT_THROW(d.GetExternSheet(5), platform::EListError);
  EXPECT_THROW(d.GetSupBook(5), platform::EListError);

  // Names are found ignoring case but only as a whole, so "tot" matches nothing.
  EXPECT_EQ(d.FindName("TOTAL"), 0);
  EXPECT_EQ(d.FindName("tot"), -1);
  // Set by hand so that Clear is seen to reset it along with the three tables.
  d.ExternCount = 4;
  d.Clear();
  EXPECT_EQ(d.GetNameCount(), 0);
  EXPECT_EQ(d.SupBooks.Count(), 0);
  EXPECT_EQ(d.ExternSheets.Count(), 0);
  EXPECT_EQ(d.ExternCount, 0);
  // After Clear no book is left for an extern name to attach to, so adding one raises with this
  // message.
  try {
    d.AddExternName(0, "EDATE", nullptr, 0);
    ADD_FAILURE() << "an external name without a book";
  } catch (const platform::Exception& e) {
    EXPECT_EQ(e.Message(), "No SUPBOOK for EXTERNNAME");
  }
}

// Per these expectations: after a leading \x01, \x01 and a letter give a drive such as C:\, \x02 a
// backslash, \x03 a separator ('|' for DDE, a backslash otherwise), \x04 an up-level ..\, and \x05
// to \x08 nothing. A path without a leading control byte is kept as it is, and a leading NUL is
// dropped.
TEST(NameDefs, DecodedFilePaths) {
  struct {
    std::string encoded;
    bool dde;
    std::string text;
  } cases[] = {
      {"\x01\x01" "Cd\x03" "B.xls", false, "C:\\d\\B.xls"},
      {"\x01\x02" "x\x02y.xls", false, "\\x\\y.xls"},
      {"\x01\x04\x04" "a.xls", false, "..\\..\\a.xls"},
      {"\x01\x05\x06\x07\x08" "b.xls", false, "b.xls"},
      {"S\x03T", true, "S|T"},
      {"S\x03T", false, "S\\T"},
      {"plain.xls", false, "plain.xls"},
      {"\x01\x01", false, ""},
      {std::string("\0other.xls", 10), false, "other.xls"}, // as Apache POI writes a plain file name
  };
  for (const auto& c : cases) {
    // DecodeFilePath appends to its output, so the '>' must survive in front of each result.
    std::string text = ">";
    TNameDefs::DecodeFilePath(c.encoded, c.dde, text);
    EXPECT_EQ(text, ">" + c.text) << c.text;
  }
}

// The print-titles name refers to its own sheet's entry and is replaced in
// place, so names after it keep their indexes.
TEST(NameDefs, PrintTitlesKeepTheirPlaceAndSheet) {
  // SetPrintTitles takes the sheet and two index pairs, -1 marking a pair that is not used. The
  // name it makes is "\x07" with flag 0x0020 and a TabIndex one above the sheet, defined by a 3-D
  // area on the sheet's own extern sheet entry.
  TNameDefs d;
  d.SetPrintTitles(0, 1, 2, -1, -1);
  ASSERT_EQ(d.GetNameCount(), 1);
  const TWorkbookName* t0 = d.GetName(0);
  EXPECT_EQ(HexOf(t0->Definition(), t0->DefinitionLength()), "3B 00 00 00 00 FF FF 01 C0 02 C0");
  EXPECT_EQ(t0->TabIndex, 1);
  EXPECT_EQ(t0->OptionFlags, 0x0020);
  EXPECT_EQ(t0->Name, "\x07");

  // Another book and entries before the sheet's own.
  const std::vector<std::string> other = {"X"};
  d.AddSupBook("\x01" "o.xls", &other);
  d.AddExternSheet(1, 0, 0);
  d.AddName(0, 0, 0, "After", nullptr, 0);
  // Sheet 2 has no entry yet, so one for sheet 2 of the internal book is added after the other
  // book's entry, at index 2, and the definition starts "3B 02 00".
  d.SetPrintTitles(2, -1, -1, 0, 1);
  ASSERT_EQ(d.GetNameCount(), 3);
  const TWorkbookName* t2 = d.GetName(2);
  EXPECT_EQ(t2->TabIndex, 3);
  EXPECT_EQ(HexOf(t2->Definition(), t2->DefinitionLength()), "3B 02 00 00 00 01 00 00 C0 FF C0");
  const TExternSheet* e = d.GetExternSheet(2);
  EXPECT_EQ(d.GetSupBook(e->SupBook)->EncodedPath, kSelfBook);
  EXPECT_EQ(e->FirstSheet, 2);
  EXPECT_EQ(e->LastSheet, 2);

  // Both ranges: the same name and entry, a new definition.
  d.SetPrintTitles(0, 0, 0, 3, 4);
  // No name or extern sheet entry is added: sheet 0's name and entry are reused.
  ASSERT_EQ(d.GetNameCount(), 3);
  EXPECT_EQ(d.ExternSheets.Count(), 3);
  // The same object, now defined by one memory-function token (29, length 0x17) around two 3-D
  // areas joined by a union, the layout that the memory-function case decodes as a comma list.
  EXPECT_EQ(d.GetName(0), t0);
  EXPECT_EQ(HexOf(t0->Definition(), t0->DefinitionLength()),
            "29 17 00 3B 00 00 00 00 FF FF 00 C0 00 C0 3B 00 00 03 00 04 00 00 C0 FF C0 10");
  EXPECT_EQ(d.GetName(1)->Name, "After");

  // Neither range: the name stays, without a definition.
  d.SetPrintTitles(0, -1, -1, -1, 5);
  // Each pair here contains a -1, so neither range is set: the name stays, with an empty
  // definition, and the names after it keep their indexes.
  EXPECT_EQ(d.GetName(0), t0);
  EXPECT_EQ(t0->DefinitionLength(), 0);
  EXPECT_EQ(d.GetName(1)->Name, "After");
  // Kind 0 counts from 1, so 2 is still the second name.
  EXPECT_EQ(NameText(d, 0, -1, 2), "After");
}

// Each Add names its item Area<n> from a counter that neither Delete nor Clear resets (the fourth
// Add gives Area4); the display name uses the item's index from 0.
TEST(AreaNames, NamesChecksAndDefinitions) {
  TAreaNames names(nullptr, FakeLookup);
  TAreaName* a = names.Add();
  EXPECT_EQ(a->AreaName(), "Area1");
  EXPECT_EQ(a->GetDisplayName(), "AreaName 0");
  TAreaName* b = names.Add();
  EXPECT_EQ(b->AreaName(), "Area2");
  EXPECT_EQ(b->GetDisplayName(), "AreaName 1");
  // Names are stored as given, spaces included, and compared with case ignored but spaces kept, so
  // " TOTAL " clashes with " Total " while "Total" matches nothing.
  a->SetAreaName(" Total ");
  EXPECT_EQ(a->AreaName(), " Total "); // kept as given
  struct {
    std::string text;
    std::string error;
  } refused[] = {
      {"", "Name is missing"},
      {" \t\x01 ", "Name is missing"},
      {" TOTAL ", "There is allready an area named \" TOTAL \""},
      {"area2", ""}, // its own name in other letters
  };
  // A refused text raises with the message shown; an empty expected message means the rename must
  // succeed, as it does for b's own name in lower case.
  for (const auto& r : refused) {
    try {
      b->SetAreaName(r.text);
      EXPECT_EQ(r.error, "") << r.text;
    } catch (const platform::Exception& e) {
      EXPECT_EQ(e.Message(), r.error) << r.text;
    }
  }
  // Options 1 turns the checks off, so even an empty name is taken.
  b->Options = 1;
  b->SetAreaName(""); // unchecked
  EXPECT_EQ(b->AreaName(), "");
  EXPECT_EQ(names.IndexOfName(" total "), 0);
  EXPECT_EQ(names.FindByName(" TOTAL "), a);
  EXPECT_EQ(names.FindByName("Total"), nullptr);
  EXPECT_EQ(a->GetNameDef(), "");
  const Bytes def = Hex("3B 01 00 00 00 02 00 00 00 00 00");
  a->SetNameDefTokens(def.data(), static_cast<int>(def.size()));
  EXPECT_EQ(a->GetNameDef(), "Sheet1!$A$1:$A$3");
  // Renamed, deleted and cleared items free their names.
  TAreaName* c = names.Add();
  // c cannot take a's name while a holds it; once a is renamed the name is free for c.
  EXPECT_THROW(c->SetAreaName(" total "), platform::Exception);
  a->SetAreaName("Net");
  c->SetAreaName(" total ");
  EXPECT_EQ(names.FindByName("NET"), a);
  // Deleting item 0 removes "Net", and c moves from index 2 to 1.
  names.Delete(0);
  EXPECT_EQ(names.FindByName("net"), nullptr);
  EXPECT_EQ(names.IndexOfName(" TOTAL "), 1);
  names.Clear();
  // After Clear the counter goes on, and " total " is free again.
  TAreaName* d = names.Add();
  EXPECT_EQ(d->AreaName(), "Area4");
  d->SetAreaName(" total ");
  EXPECT_EQ(names.FindByName(" Total "), d);
}

// ---- the records in a workbook, and formula text through the workbook ----

namespace {

// Globals of the named workbook: three books (this workbook with two sheets, B.xls with sheet Data
// followed by its extern name Rate, and the add-in book followed by EDATE), a table of five extern
// sheet entries, a count read into ExternCount, and six names.
Records NamedGlobals() {
  Records g;
  g.add(0x01AE, Body().u16(2).u8(0x01).u8(0x04));                                       // this workbook
  g.add(0x01AE, Body().u16(1).u16(6).u8(0).str("\x01" "B.xls").u16(4).u8(0).str("Data")); // another file
  g.add(0x0023, ExternNameRecord("Rate"));
  g.add(0x01AE, Body().u16(1).u8(0x01).u8(0x3A)); // add-in functions
  g.add(0x0223, ExternNameRecord("EDATE"));
  // Entries: (0,0,0) sheet A, (0,1,1) sheet B, (0,0,1) A through B, (1,0,0) Data of B.xls,
  // (2,0xFFFE,0xFFFE) the add-in book; the formula cases refer to entries 1 to 4.
  g.add(0x0017, Body().u16(5).u16(0).u16(0).u16(0).u16(0).u16(1).u16(1).u16(0).u16(0).u16(1).u16(1).u16(0).u16(0)
                    .u16(2).u16(0xFFFE).u16(0xFFFE));
  g.add(0x0016, Body().u16(3));
  g.add(0x0018, NameRecord(0, "Total", false, Hex("3B 00 00 00 00 02 00 00 00 00 00")));
  g.add(0x0018, NameRecord(0, "Rate", false, Hex("3A 01 00 00 00 01 00"), 2));
  g.add(0x0218, NameRecord(0, "rate", true, Hex("1E 02 00"), 1)); // the same text, local to the first sheet
  // The print-titles name of sheet 0 (TabIndex 1), which the print-titles check finds at name
  // index 3.
  g.add(0x0018, NameRecord(0x0020, "\x07", false, Hex("3B 00 00 00 00 FF FF 00 C0 00 C0"), 1));
  g.add(0x0018, NameRecord(0, "Last", false, Hex("1E 07 00")));
  // Flag 0x0001 marks a hidden name: it stays in the name table, but as the user-name count of 3
  // shows, it is not a user name.
  g.add(0x0018, NameRecord(0x0001, "_hidden", false, Hex("1E 01 00")));
  return g;
}

struct FormulaCellCase {
  int col, row;
  Bytes tokens;
  std::string text;   // with ShowFormulas
  std::string cached; // without
};

// Name tokens count from 1 over the six names: 5 is Last (defined as 7, so Last+1 caches 8) and 3
// the sheet-local rate. Extern name tokens give the extern sheet entry and the name's number
// within its book, e.g. entry 4 and name 1 for EDATE.
const std::vector<FormulaCellCase>& NamedFormulas() {
  static const std::vector<FormulaCellCase> cases = {
      {0, 0, Hex("23 05 00 00 00 1E 01 00 03"), "Last+1", "8"},
      {0, 1, Hex("23 03 00 00 00"), "rate", "2"},
      {0, 2, Hex("3A 03 00 00 00 00 C0"), "[B.xls]Data!A1", "5"},
      {0, 3, Hex("39 04 00 01 00 00 00 24 00 00 00 C0 1E 01 00 22 03 FF 00"), "EDATE(A1,1)", "40000"},
      {0, 4, Hex("3A 02 00 00 00 00 C0 22 01 04 00"), "SUM(A:B!A1)", "3"},
      {0, 5, Hex("39 03 00 01 00 00 00"), "Rate", "0.5"},
      {0, 6, Hex("23 07 00 00 00"), "Total", "6"}, // beyond the defined names: a user name
      {0, 7, Hex("3A 01 00 01 00 01 00"), "B!$B$2", "4"},
      {1, 0, Hex("2C 01 00 FF C0"), "A2", "2"},
  };
  return cases;
}

// Sheet A gets each case as a formula whose cached number is parsed from the expected text, and
// sheet B the single number 4 that B!$B$2 reads; biff8 false writes the earlier layout read by the
// next test.
std::string WriteNamedBook(bool biff8) {
  Records a;
  for (const FormulaCellCase& c : NamedFormulas())
    a.add(0x0006, Formula(c.row, c.col, NumberResult(std::stod(c.cached)), 0, c.tokens));
  Records b;
  b.add(0x0203, Cell(1, 1).f64(4));
  return WriteBook(biff8, {{"A", a}, {"B", b}}, NamedGlobals());
}

// One "name@tab/flags" string per name table entry, so order, local tab and flags are compared in
// one vector.
std::vector<std::string> DefinedNameTexts(TXLSWorkbook& book) {
  std::vector<std::string> names;
  for (int i = 0; i < book.NameDefs().GetNameCount(); ++i) {
    const TWorkbookName* n = book.NameDefs().GetName(i);
    names.push_back(n->Name + "@" + std::to_string(n->TabIndex) + "/" + std::to_string(n->OptionFlags));
  }
  return names;
}

} // namespace

// Read runs twice on one object; the second run must rebuild the tables instead of adding to them,
// or counts such as the six names would double.
TEST(NameRecords, ReadIntoTheWorkbookAndShownInFormulas) {
  const std::string path = WriteNamedBook(true);
  TXLSWorkbook book;
  book.Filename = path;
  for (int pass = 0; pass < 2; ++pass) { // a second read gives the same tables
    book.ShowFormulas = false;
    book.Read();
    TNameDefs& d = book.NameDefs();
    EXPECT_EQ(DefinedNameTexts(book), (std::vector<std::string>{"Total@0/0", "Rate@2/0", "rate@1/0", "\x07@1/32",
                                                                "Last@0/0", "_hidden@0/1"}));
    ASSERT_EQ(d.SupBooks.Count(), 3);
    EXPECT_EQ(d.GetSupBook(0)->EncodedPath, kSelfBook);
    EXPECT_EQ(d.GetSupBook(1)->EncodedPath, "\x01" "B.xls");
    EXPECT_EQ(d.GetSupBook(1)->SheetNames.Strings(0), "Data");
    EXPECT_EQ(d.GetSupBook(1)->GetExternName(0)->Name, "Rate");
    EXPECT_EQ(d.GetSupBook(2)->EncodedPath, kAddInBook);
    EXPECT_EQ(d.GetSupBook(2)->GetExternName(0)->Name, "EDATE");
    EXPECT_EQ(d.ExternSheets.Count(), 5);
    EXPECT_EQ(d.GetExternSheet(4)->FirstSheet, 0xFFFE);
    EXPECT_EQ(d.ExternCount, 3);
    // User names: the second "Rate" is not one of its own.
    TAreaNames& areas = book.AreaNames();
    // Only Total, Rate and Last become user names; the local rate, the print-titles name and the
    // hidden name are not among them.
    ASSERT_EQ(areas.Count(), 3);
    EXPECT_EQ(areas.GetItem(0)->AreaName(), "Total");
    EXPECT_EQ(areas.GetItem(0)->GetNameDef(), "A!$A$1:$A$3");
    EXPECT_EQ(areas.GetItem(1)->AreaName(), "Rate");
    EXPECT_EQ(areas.GetItem(1)->GetNameDef(), "B!$B$1");
    EXPECT_TRUE(areas.GetItem(1)->FromFile);
    EXPECT_EQ(areas.GetItem(2)->AreaName(), "Last");
    TSheet* a = book.Sheets().GetItem(0);
    for (const FormulaCellCase& c : NamedFormulas())
      EXPECT_EQ(a->CellAsText(c.col, c.row), c.cached) << c.text;
    // Without ShowFormulas each cell shows its cached number, with it the decoded formula; the
    // same sheet object serves both.
    book.ShowFormulas = true;
    for (const FormulaCellCase& c : NamedFormulas())
      EXPECT_EQ(a->CellAsText(c.col, c.row), c.text);
  }
  // Print titles set on the first sheet replace its name in place.
  book.Sheets().GetItem(0)->PrintSettings().SetRowsOnEachPage("0:1");
  // Print titles set through the sheet's settings replace name 3 in place: the count stays six,
  // and the formula that uses name 5 still reads Last+1.
  EXPECT_EQ(book.NameDefs().GetNameCount(), 6);
  const TWorkbookName* titles = book.NameDefs().GetName(3);
  // Rows 0 to 1 across all columns of sheet A give A!A1:IV2.
  EXPECT_EQ(DecodeFormulaText(xvExcel97, titles->Definition(), titles->DefinitionLength(), 0, 0,
                              [&book](int k, int f, int s, std::string& t) { book.FormulaNameLookup(k, f, s, t); }),
            "A!A1:IV2");
  EXPECT_EQ(book.Sheets().GetItem(0)->CellAsText(0, 0), "Last+1");
  DeleteFileA(path.c_str());
}

// In the earlier layout only the books are read: no names, extern sheet entries, extern count or
// extern names.
TEST(NameRecords, EarlierVersionsKeepOnlyBooks) {
  const std::string path = WriteNamedBook(false);
  TXLSWorkbook book;
  book.Filename = path;
  book.Read();
  EXPECT_EQ(book.NameDefs().GetNameCount(), 0);
  EXPECT_EQ(book.AreaNames().Count(), 0);
  EXPECT_EQ(book.NameDefs().ExternSheets.Count(), 0);
  EXPECT_EQ(book.NameDefs().ExternCount, 0);
  ASSERT_EQ(book.NameDefs().SupBooks.Count(), 3); // SUPBOOK records are read in every version
  EXPECT_EQ(book.NameDefs().GetSupBook(2)->ExternNames.Count(), 0);
  // A name token asks for a name that is not kept.
  const Bytes name = Hex("23 01 00 00 00 00 00 00 00 00 00 00 00 00 00");
  // Name 1 is asked of an empty table, which raises EListError through the workbook's own formula
  // decoding.
  EXPECT_THROW(book.DecodeFormula(name.data(), static_cast<int>(name.size()), 0, 0), platform::EListError);
  DeleteFileA(path.c_str());
}

// Each bad global record makes Read raise a message with the record's number and, after a CR, the
// cause; no user names are left behind.
TEST(NameRecords, FailuresOfTheRead) {
  struct Case {
    const char* what;
    Records globals;
    std::string message;
  };
  auto one = [](uint16_t id, const Body& body) {
    Records r;
    r.add(id, body);
    return r;
  };
  const std::vector<Case> cases = {
      {"external name first", one(0x0023, ExternNameRecord("EDATE")), "No SUPBOOK for EXTERNNAME"},
      {"user name without text", one(0x0018, NameRecord(0, " ", false, Hex("1E 01 00"))), "Name is missing"},
  };
  for (const Case& c : cases) {
    // A workbook with one empty sheet A whose globals hold only the bad record.
    const std::string path = WriteBook(true, {{"A", Records()}}, c.globals);
    TXLSWorkbook book;
    book.Filename = path;
    try {
      book.Read();
      ADD_FAILURE() << c.what;
    } catch (const platform::Exception& e) {
      EXPECT_EQ(e.Message(), "Error on reading record # 1\r" + c.message) << c.what;
    }
    EXPECT_EQ(book.AreaNames().Count(), 0) << c.what;
    DeleteFileA(path.c_str());
  }
}

// Workbooks with names written by Gnumeric, LibreOffice and Apache POI: each
// defined name and each formula shows as its source declared it.
TEST(NamedWorkbooks, NamesAndFormulasAsDeclared) {
  // Beside each fixture lies a .formulas file: "name" lines give tab, hex name and hex definition
  // text, and "formula" lines give sheet, row, column and hex cell text.
  for (const char* fixture : {"names_gnumeric", "names_libreoffice", "names_poi"}) {
    const std::string base = std::string(XLS_FIXTURES "/import/") + fixture;
    std::ifstream in(base + ".formulas");
    ASSERT_TRUE(in.good()) << fixture;
    TXLSWorkbook book;
    book.Filename = base + ".xls";
    ASSERT_NO_THROW(book.Read()) << fixture;
    book.ShowFormulas = true;
    auto lookup = [&book](int k, int f, int s, std::string& t) { book.FormulaNameLookup(k, f, s, t); };
    std::string line;
    bool names = false, formulas = false;
    while (std::getline(in, line)) {
      std::istringstream ls(line);
      std::string kind;
      ls >> kind;
      if (kind == "name") {
        int tab;
        std::string name, definition;
        ls >> tab >> name >> definition;
        name = FromHex(name);
        definition = FromHex(definition);
        const TWorkbookName* found = nullptr;
        // A defined name is matched by both its text and its TabIndex, and its definition is
        // decoded with the workbook's own lookup.
        for (int i = 0; i < book.NameDefs().GetNameCount() && !found; ++i) {
          const TWorkbookName* n = book.NameDefs().GetName(i);
          if (n->Name == name && n->TabIndex == tab)
            found = n;
        }
        ASSERT_NE(found, nullptr) << fixture << " " << name << "@" << tab;
        EXPECT_EQ(DecodeFormulaText(xvExcel97, found->Definition(), found->DefinitionLength(), 0, 0, lookup),
                  definition)
            << fixture << " " << name;
        // The print-titles name has no user name; user names are looked up by text alone, so only
        // global ones (tab 0) have their definition compared.
        if (name[0] != '\x07') {
          const TAreaName* area = book.AreaNames().FindByName(name);
          ASSERT_NE(area, nullptr) << fixture << " " << name;
          if (tab == 0) {
            EXPECT_EQ(area->GetNameDef(), definition) << fixture << " " << name;
          }
        }
        names = true;
      } else if (kind == "formula") {
        int sheet, row, col;
        std::string text;
        ls >> sheet >> row >> col >> text;
        EXPECT_EQ(book.Sheets().GetItem(sheet)->CellAsText(col, row), FromHex(text))
            << fixture << " sheet " << sheet << " row " << row << " col " << col;
        formulas = true;
      }
    }
    // Fails when the file held no line of either kind, so an empty or cut-short file cannot pass.
    EXPECT_TRUE(names && formulas) << fixture;
  }
}
