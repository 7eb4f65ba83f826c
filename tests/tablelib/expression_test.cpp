// Arithmetic expressions (Evaluate), string functions (StrEval) and the
// tokenizer (veskstrtok).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "internal.h"
#include "test_util.h"

namespace {

struct Result {
  double value;
  int32_t ok;
  std::string text;  // the caller's text afterwards
};

// The 512-byte buffer is pre-filled with 'z', so a write just past the copied NUL shows up. The
// flag is preloaded with the caller's value so tests can see whether Evaluate changes it. Texts
// must stay under 511 characters; the longest used here is 400.
Result Eval(const std::string& text, int32_t ok = 1) {
  char buffer[512];
  memset(buffer, 'z', sizeof buffer);
  memcpy(buffer, text.c_str(), text.size() + 1);
  Result r;
  r.ok = ok;
  r.value = Evaluate(buffer, &r.ok);
  r.text = buffer;
  EXPECT_EQ(buffer[text.size() + 1], 'z') << "written past the text: " << text;
  return r;
}

// Every arithmetic case of expr_cases.txt against bc's value.
TEST(Evaluate, ArithmeticAgreesWithBc) {
  // Each line holds an expression, a tab and the expected value, which strtod parses.
  std::ifstream in(tt::FixturePath("expr_bc.txt"));
  ASSERT_TRUE(in.good());
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string text = line.substr(0, tab);
    const double want = strtod(line.c_str() + tab + 1, nullptr);
    const Result r = Eval(text);
    EXPECT_EQ(r.ok, 1) << text;
    // The tolerance is relative above magnitude 1 and absolute below it. For example, want 250
    // allows 2.5e-11, and want 0.5 allows 1e-13.
    EXPECT_NEAR(r.value, want, 1e-13 * std::fmax(1.0, std::fabs(want))) << text;
    ++cases;
  }
  EXPECT_GT(cases, 0);
}

TEST(Evaluate, InvalidTextsGiveZeroAndLeaveTheText) {
  // 28 nested parentheses must fail, while 27 must succeed below, which pins the nesting limit
  // between them.
  const std::string nested28 = std::string(28, '(') + "1" + std::string(28, ')');
  const char* const cases[] = {
      "--2",      "",          "   ",        "2:3",      "1\t+2",      "COS 0",     "1/0",
      "0/0",      "-1/0",      "5/(2-2)",    "1E308/1E-10", "1E1234",  ".",         "1.2.3",
      "1E999",    "-1E999",    "1E-999",     "(1+2",     "1+2)",       "SIN(1",     "FOO(1)",
      "2(3)",     "ABS",       "2 3",        "+2",       "2+",         "2**3",      "2^^3",
      "()",       "SIN()",     "x",          "1,5",      "2%3",        "SQRT(4",    "1+-",
      "-",        "(",         ")",          "1 E2",     "E2",         "POW(2)",
  };
  for (const char* text : cases) {
    // The flag is preloaded with 7 to show that a failure sets it to 0, not just leaves it alone.
    // The lower-case "x" shows that a failing text is not upper-cased either.
    const Result r = Eval(text, 7);
    EXPECT_EQ(r.ok, 0) << text;
    EXPECT_EQ(r.value, 0.0) << text;
    EXPECT_EQ(r.text, text) << text;
  }
  const Result deep = Eval(nested28);
  EXPECT_EQ(deep.ok, 0);
  EXPECT_EQ(deep.text, nested28);
  const Result fits = Eval(std::string(27, '(') + "4" + std::string(27, ')'));
  EXPECT_EQ(fits.ok, 1);
  EXPECT_EQ(fits.value, 4.0);
}

TEST(Evaluate, TextUpperCasedAndFlagKept) {
  // On success the flag keeps its preloaded 5 and the text is upper-cased in place.
  Result r = Eval("sqrt(16)", 5);
  EXPECT_EQ(r.value, 4.0);
  EXPECT_EQ(r.ok, 5);  // left as it was on success
  EXPECT_EQ(r.text, "SQRT(16)");
  r = Eval("1e1+abs(-2)");
  EXPECT_EQ(r.value, 12.0);
  EXPECT_EQ(r.text, "1E1+ABS(-2)");

  // 79 characters are taken; the 80th is over the input's size.
  std::string sum79 = "1";
  while (sum79.size() < 79) sum79 += "+1";
  // "1" followed by 39 "+1" is 79 characters with value 40.
  ASSERT_EQ(sum79.size(), 79u);
  r = Eval(sum79);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.value, 40.0);
  // One trailing blank makes 80 characters, so blanks count toward the limit too.
  r = Eval(sum79 + " ");
  EXPECT_EQ(r.ok, 0);
  r = Eval(std::string(400, '1'));
  EXPECT_EQ(r.ok, 0);

  // A range error in one call leaves nothing behind for the next.
  EXPECT_EQ(Eval("1E999").ok, 0);
  r = Eval("2+2");
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.value, 4.0);

  // NULL text or flag.
  EXPECT_EQ(Evaluate(nullptr, nullptr), 0.0);
  int32_t ok = 1;
  EXPECT_EQ(Evaluate(nullptr, &ok), 0.0);
  EXPECT_EQ(ok, 0);
  char text[] = "2*3";
  EXPECT_EQ(Evaluate(text, nullptr), 6.0);
}

// Number texts, alone or with a sign and blanks, have the value of the
// run-time library's conversion, to the last bit.
TEST(Evaluate, NumbersAreTheConversionsValue) {
  std::mt19937_64 rng(113);
  for (int i = 0; i < 20000; ++i) {
    std::string digits;
    const int n = 1 + int(rng() % 17);
    for (int k = 0; k < n; ++k) digits += char('0' + rng() % 10);
    // A point is inserted in three of four cases at any position, including the first and the
    // last. A lone "." is skipped because it is not a number.
    if (rng() % 4) digits.insert(rng() % (digits.size() + 1), ".");
    if (digits == ".") continue;
    std::string text = std::string(rng() % 3, ' ') + (rng() % 2 ? "-" : "") + std::string(rng() % 2, ' ') + digits +
                       std::string(rng() % 3, ' ');
    // The sign is detected by any '-' in the text, since the digit string never contains one.
    const bool negative = text.find('-') != std::string::npos;
    // The sign is applied outside the conversion, so "-0" expects -0.0. The bitwise memcmp below
    // then requires Evaluate to return negative zero too.
    const double want = (negative ? -1 : 1) * vesk::StrToD(digits.c_str(), nullptr);
    const Result r = Eval(text);
    ASSERT_EQ(r.ok, 1) << text;
    ASSERT_EQ(memcmp(&r.value, &want, sizeof want), 0) << text << " " << r.value << " " << want;
  }
}

// Results of the functions are not tested: they come as they are. ROUND
// and TRUNC outside the int32 range give the x86 integer-indefinite value.
TEST(Evaluate, FunctionResultsComeAsTheyAre) {
  Result r = Eval("SQRT(-1)");
  EXPECT_EQ(r.ok, 1);
  EXPECT_TRUE(std::isnan(r.value));
  r = Eval("LOG(0)");
  EXPECT_EQ(r.ok, 1);
  EXPECT_TRUE(std::isinf(r.value) && r.value < 0);
  r = Eval("ACOS(2)");
  EXPECT_EQ(r.ok, 1);
  EXPECT_TRUE(std::isnan(r.value));
  r = Eval("1E308*10");
  EXPECT_EQ(r.ok, 1);
  EXPECT_TRUE(std::isinf(r.value));
  struct {
    const char* text;
    double value;
  } const ints[] = {
      {"ROUND(3000000000)", -2147483648.0}, {"TRUNC(-3E9)", -2147483648.0},  {"TRUNC(1E300)", -2147483648.0},
      {"ROUND(SQRT(-1))", -2147483648.0},   {"TRUNC(2147483648)", -2147483648.0},
      {"ROUND(2147483646.5)", 2147483647.0}, {"TRUNC(-2147483648)", -2147483648.0},
      {"ROUND(-2147483648.4)", -2147483647.0},
  };
  // In this table every argument out of the int32 range, and NaN, gives -2147483648. The largest
  // result shown is 2147483647, for ROUND(2147483646.5).
  for (const auto& c : ints) {
    r = Eval(c.text);
    EXPECT_EQ(r.ok, 1) << c.text;
    EXPECT_EQ(r.value, c.value) << c.text;
  }
}

// StrEval: each call replaced by its result, in place.
TEST(StrEval, FunctionsRewriteTheText) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("d.dbf");
  // A one-field table supplies the handle whose dateFormat each case sets.
  tt::WriteFileBytes(path, tt::BuildTable({{"A", 'C', 3, 0}}, {"abc"}));
  tt::Table t(path);
  ASSERT_NE(t.h, nullptr);
  // The date format changes how DTOS reads its argument. "09.10.2004" becomes 20041009 under
  // format 1 but 20040910 under format 2, and "2004.09.10" under format 3 becomes 20040910.
  struct Case {
    const char* text;
    int dateFormat;
    const char* want;
  } const cases[] = {
      {"TRIM(  AB  )", 0, "AB"},
      {"ltrim(  AB)", 0, "AB"},
      {"RTRIM(AB  )X", 0, "ABX"},
      {"LTRIM(  A B )|", 0, "A B |"},
      {"SUBSTR(SMITH,1,3)", 0, "MIT"},
      {"SUBSTR(SMITH,2)", 0, "ITH"},
      {"SUBSTR(SMITH,9,2)", 0, ""},
      {"SUBSTR(SMITH,5)", 0, ""},
      {"SUBSTR(SMITH,-1,2)", 0, ""},
      {"SUBSTR(SMITH,1,-1)", 0, "MITH"},
      {"SUBSTR(SMITH,3,9)", 0, "TH"},
      {"SUBSTR(SMITH, 1, 2)", 0, "MI"},
      {"SUBSTR(SMITH)", 0, "SMITH"},
      {"LEFT(SMITH,2)", 0, "SM"},
      {"LEFT(AB,5)", 0, "AB"},
      {"LEFT(SMITH,0)", 0, ""},
      {"LEFT(SMITH)", 0, "SMITH"},
      {"RIGHT(SMITH,2)", 0, "TH"},
      {"RIGHT(AB,5)", 0, "AB"},
      {"RIGHT(SMITH,0)", 0, ""},
      {"RIGHT(SMITH)", 0, "SMITH"},
      {"DTOS(09.09.2004)", 1, "20040909"},
      {"DTOS(09.09.2004 12:34:56)", 1, "20040909123456"},
      {"DTOS(09.10.2004)", 2, "20040910"},
      {"DTOS(09.10.2004)", 1, "20041009"},
      {"DTOS(2004.09.10)", 3, "20040910"},
      {"DTOS(2004/09/10 01:02:03)", 3, "20040910010203"},
      {"DTOS(20040909)", 0, "20040909"},
      {"DTOS(20040909123456)", 0, "20040909123456"},
      {"DTOS(20040909)", 7, "20040909"},
      {"DTOS(2004)", 0, "2004"},
      {"DTOS(09.09)", 1, ""},
      {"DTOS(09.09.20)", 1, "200909"},
      {"TRIM(SUBSTR(  ABCDEF,0,5))", 0, "ABC"},
      {"RIGHT(TRIM( Boston  ),3)", 0, "ton"},
      {"no calls here", 0, "no calls here"},
      {"X TRIM( a )Y", 0, "X aY"},
      {"trim(a)trim( b )", 0, "ab"},
      {"(TRIM( a ))", 0, "(a)"},
      {"TRIM(  AB  ", 0, "AB"},
      {"SUBSTR(SMITH,1,3", 0, "MIT"},
      {"SUBSTR(A(B)C,1,2)", 0, "(B"},
      {"SPACE(5)", 0, "5"},
      {"REPLICATE(AB,3)", 0, "AB,3"},
      {"TRIMX", 0, "TRIMX"},
      {"", 0, ""},
  };
  // The byte after the original terminator must remain 'z'. StrEval returns the buffer it was
  // given.
  for (const Case& c : cases) {
    char buffer[128];
    memset(buffer, 'z', sizeof buffer);
    strcpy(buffer, c.text);
    t.h->dateFormat = c.dateFormat;
    EXPECT_EQ(StrEval(buffer, t.h), buffer);
    EXPECT_STREQ(buffer, c.want) << c.text;
    EXPECT_EQ(buffer[strlen(c.text) + 1], 'z') << c.text;
  }
  // Any depth of nesting, in place.
  std::string deep;
  // 5000 nested TRIM calls are resolved in place inside the string's own storage.
  for (int i = 0; i < 5000; ++i) deep += "TRIM(";
  deep += "  x  ";
  for (int i = 0; i < 5000; ++i) deep += ")";
  deep += "|RIGHT(LEFT(SUBSTR(abcdef,1),4),2)";
  EXPECT_STREQ(StrEval(&deep[0], t.h), "x|de");
  std::string open;
  // 5000 unclosed LEFT( calls reduce to the empty text.
  for (int i = 0; i < 5000; ++i) open += "LEFT(";
  EXPECT_STREQ(StrEval(&open[0], t.h), "");

  char stored[] = "DTOS(20040909)";
  // DTOS of an eight-digit date works without a table handle, and a null text returns null.
  EXPECT_STREQ(StrEval(stored, nullptr), "20040909");
  EXPECT_EQ(StrEval(nullptr, t.h), nullptr);
}

TEST(StrTok, OneSavedPosition) {
  char text[] = ";;A,,B;";
  EXPECT_STREQ(veskstrtok(text, ";,"), "A");
  EXPECT_STREQ(veskstrtok(nullptr, ";,"), "B");
  // Once the text is exhausted, later calls keep returning null.
  EXPECT_EQ(veskstrtok(nullptr, ";,"), nullptr);
  EXPECT_EQ(veskstrtok(nullptr, ";,"), nullptr);
  char only[] = ";;,;";
  EXPECT_EQ(veskstrtok(only, ";,"), nullptr);
  char empty[] = "";
  EXPECT_EQ(veskstrtok(empty, ";,"), nullptr);

  // Delimiters may change between calls; the text is cut in place.
  char words[] = "NAME AGE;CITY\tZIP";
  EXPECT_STREQ(veskstrtok(words, " "), "NAME");
  EXPECT_STREQ(veskstrtok(nullptr, ";"), "AGE");
  EXPECT_STREQ(veskstrtok(nullptr, "\t"), "CITY");
  EXPECT_STREQ(veskstrtok(nullptr, "\t"), "ZIP");
  EXPECT_EQ(veskstrtok(nullptr, "\t"), nullptr);
  // 18 bytes cover the three NULs written over the blank, the ';' and the tab, plus the final
  // terminator.
  EXPECT_EQ(memcmp(words, "NAME\0AGE\0CITY\0ZIP", 18), 0);

  // A new text replaces the saved position; high bytes are delimiters too.
  char first[] = "a b c";
  char second[] = "x\xFFy";
  EXPECT_STREQ(veskstrtok(first, " "), "a");
  // Passing a new text discards the position saved in first.
  EXPECT_STREQ(veskstrtok(second, "\xFF"), "x");
  EXPECT_STREQ(veskstrtok(nullptr, "\xFF"), "y");
  EXPECT_EQ(veskstrtok(nullptr, "\xFF"), nullptr);
  char none[] = "abc";
  // Null delimiters return the whole remaining text as one token.
  EXPECT_STREQ(veskstrtok(none, nullptr), "abc");
}

// The library splits its own texts (sort key lists, column lists,
// calculated-field expressions) without touching the host's saved
// position: the host's sequence goes on in the host's text between the
// library's calls, and the host's text keeps its bytes.
TEST(StrTok, HostSequenceSurvivesTheLibrarysOwnSplitting) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("t.dbf");
  tt::WriteFileBytes(path, tt::BuildTable({{"NAME", 'C', 6, 0}, {"AGE", 'N', 3, 0}},
                                          {"SMITH  35", "JONES  25", "BROWN  45"}));
  tt::Table t(path);
  TableHandle* h = t.h;
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(GetMemCalcField(h), 1);
  // OLD and LOW let the sort and if_digit tests below split calculated-field expressions.
  ASSERT_EQ(AddCalcField(h, "OLD", "AGE+1"), 1);
  ASSERT_EQ(AddCalcField(h, "LOW", "LEFT(NAME,2)"), 1);
  int32_t count = 0, indexes[20];
  // The count and index array are used only by get_fields; the other entries ignore them.
  struct Call {
    const char* what;
    void (*run)(TableHandle*, int32_t*, int32_t*);
  } const calls[] = {
      {"SortBase", [](TableHandle* h, int32_t*, int32_t*) { EXPECT_EQ(SortBase(h, "NAME;AGE", nullptr), 1); }},
      {"SortBase by calculated fields",
       [](TableHandle* h, int32_t*, int32_t*) { EXPECT_EQ(SortBase(h, "OLD,LOW", nullptr), 1); }},
      {"get_fields", [](TableHandle* h, int32_t* n, int32_t* f) { EXPECT_EQ(get_fields(h, "AGE NAME", n, f), 0); }},
      {"ExecSQL",
       [](TableHandle* h, int32_t*, int32_t*) {
         char statement[] = "SELECT NAME, AGE*2 AS TWICE FROM x WHERE AGE>20 ORDER BY TWICE DESC";
         EXPECT_EQ(ExecSQL(h, statement, nullptr), 0);
       }},
      {"if_digit_calc", [](TableHandle* h, int32_t*, int32_t*) { EXPECT_EQ(if_digit_calc(h, "OLD"), 1); }},
      {"if_digit_calci", [](TableHandle* h, int32_t*, int32_t*) { EXPECT_EQ(if_digit_calci(h, 3), 0); }},
  };
  // One host token per call, and one before them all.
  std::string text;
  // For the six calls this builds "T0, T1;T2, T3;T4, T5;T6, ", seven tokens with mixed delimiters.
  for (size_t i = 0; i <= sizeof calls / sizeof calls[0]; ++i) text += "T" + std::to_string(i) + (i % 2 ? ";" : ", ");
  std::vector<char> host(text.begin(), text.end());
  host.push_back(0);
  const char* const kDelimiters = ";, ";
  // Taking T0 first leaves the saved position inside the host text before any library call.
  ASSERT_STREQ(veskstrtok(host.data(), kDelimiters), "T0");
  size_t next = 1;
  for (const Call& c : calls) {
    // A copy taken before each call shows whether the library wrote into the host text.
    const std::vector<char> before = host;
    c.run(h, &count, indexes);
    EXPECT_TRUE(host == before) << c.what << " wrote into the host's text";
    const char* token = veskstrtok(nullptr, kDelimiters);
    ASSERT_NE(token, nullptr) << c.what;
    EXPECT_EQ(token, std::string("T") + std::to_string(next++)) << "after " << c.what;
    // The token must point into the host buffer, not into any text the library split.
    EXPECT_TRUE(token >= host.data() && token < host.data() + host.size()) << c.what;
  }
  // After T6 only delimiters remain, so the sequence ends.
  EXPECT_EQ(veskstrtok(nullptr, kDelimiters), nullptr);
  FreeMemCalcField(h);
}

}  // namespace
