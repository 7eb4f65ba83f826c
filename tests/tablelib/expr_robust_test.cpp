// Random and mutated texts (fixed seed) through the evaluator, the string
// functions, the filter functions and a calculated field: each input within
// a time limit, nothing written past its text, the documented results on
// failure.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// Every generated or mutated character is drawn from this set; taking sizeof minus one leaves out
// the terminating NUL, so no generated text holds an embedded zero byte.
const char kAlphabet[] =
    "0123456789.+-*/^():, E eQTYPRICENAMEOKBORNtrimsubstrleftrightdtosSQRTabs'\"&|<>=~!_\t\x81\xe4\xff";

std::string RandomText(std::mt19937& rng, size_t maxLength) {
  // The length is uniform over 0..maxLength inclusive, so empty texts occur; with maxLength 120 it
  // is rng() % 121.
  std::string s(rng() % (maxLength + 1), ' ');
  for (char& c : s) c = kAlphabet[rng() % (sizeof kAlphabet - 1)];
  return s;
}

const char* const kSeeds[] = {
    "QTY>30&(PRICE<20|PRICE>90)", "TRIM(NAME)=='SMITH'", "RIGHT(TRIM(CITY),3)=='ton'", "((QTY>30)&(PRICE<20))",
    "NAME=\"O'Brien\"",           "SQRT(QTY)*-2^2>ROUND(PRICE/3)", "DTOS(BORN)>'2000'", "AMT+AMT+AMT+AMT>0",
    "SUBSTR(NAME,1,3)~'MIT'",     "LEFT(CITY,2)~'o'|OK='T'",
};

std::string Mutate(std::mt19937& rng, std::string s) {
  // Applies 1 to 4 edits. Each edit replaces, inserts or deletes one character, or copies a run of
  // 0 to 11 characters in front of itself. On an empty string the position is 0, and replacing and
  // deleting are skipped.
  const int edits = 1 + int(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    const size_t at = s.empty() ? 0 : rng() % s.size();
    const char c = kAlphabet[rng() % (sizeof kAlphabet - 1)];
    switch (rng() % 4) {
      case 0: if (!s.empty()) s[at] = c; break;
      case 1: s.insert(at, 1, c); break;
      case 2: if (!s.empty()) s.erase(at, 1); break;
      // The position is below the size, or 0 on an empty string, so substr never throws; a run
      // past the end is cut at the end.
      default: s.insert(at, s.substr(at, rng() % 12)); break;
    }
  }
  return s;
}

// The text in a buffer with a guard after it.
struct Guarded {
  std::vector<char> bytes;
  size_t length;
  // The buffer holds the text, its NUL and 64 '#' guard bytes after it.
  explicit Guarded(const std::string& s) : bytes(s.size() + 65, '#'), length(s.size()) {
    memcpy(bytes.data(), s.c_str(), s.size() + 1);
  }
  char* text() { return bytes.data(); }
  // Only the guard after the terminator is checked, because StrEval may shorten the text and move
  // its NUL forward.
  bool intact() const {
    for (size_t i = length + 1; i < bytes.size(); ++i)
      if (bytes[i] != '#') return false;
    return true;
  }
};

TEST(ExpressionRobustness, RandomAndMutatedTexts) {
  tt::Table t(tt::FixturePath("filter.dbf"));
  ASSERT_NE(t.h, nullptr);
  TableHandle* h = t.h;
  ASSERT_EQ(ReadRecord(h, 0), 1);
  ASSERT_EQ(GetMemCalcField(h), 1);
  // A fixed seed repeats the same 20000 inputs on every run, so a text printed by a failing
  // assertion can be reproduced.
  std::mt19937 rng(1115);
  std::vector<char> output(1 << 20);
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    // Odd iterations mutate one of the seed expressions. Even ones are random, and every 50th of
    // those is up to 3000 characters long instead of 120.
    if (n % 2) text = Mutate(rng, kSeeds[rng() % (sizeof kSeeds / sizeof kSeeds[0])]);
    else text = RandomText(rng, n % 50 == 0 ? 3000 : 120);
    const DWORD start = GetTickCount();

    Guarded e(text);
    int32_t ok = 1;
    const double v = Evaluate(e.text(), &ok);
    ASSERT_TRUE(e.intact()) << text;
    // Text and value are compared only on failure: on success Evaluate may have upper-cased the
    // text in place.
    if (!ok) {
      EXPECT_EQ(v, 0.0) << text;
      EXPECT_EQ(std::string(e.text()), text);
    }

    Guarded s(text);
    StrEval(s.text(), h);
    ASSERT_TRUE(s.intact()) << text;
    // StrEval rewrites in place and must never make the text longer.
    EXPECT_LE(strlen(s.text()), text.size()) << text;

    const int32_t c = cnd(h, text.c_str());
    EXPECT_TRUE(c == '0' || c == '1') << text;
    const int32_t valid = ValidRecord(h, text.c_str());
    EXPECT_TRUE(valid == 0 || valid == 1) << text;
    int32_t numeric = -1;
    makecalcstring(h, text.c_str(), output.data(), &numeric);
    EXPECT_TRUE(numeric == 0 || numeric == 1) << text;

    ASSERT_EQ(AddCalcField(h, "R", text.c_str()), 1);
    const int32_t i = GetCalcI(h, "R");
    ASSERT_NE(GetStr(h, i), nullptr) << text;
    GetCalcValueI(h, i);
    if_digit_calci(h, i);
    // The field is deleted again so that each iteration adds "R" to the same set of calculated
    // fields.
    DelCalcFieldI(h, i);

    // Every tenth text is also used as a filter. Clearing first keeps it from being combined with
    // the text stored by the previous filter. Reading record 0 afterwards restores the current
    // record for the next iteration.
    if (n % 10 == 0) {
      ClearAllFilter(h);
      ASSERT_NE(set_filter(h, text.c_str(), nullptr), nullptr) << text;
      EXPECT_LE(reccount(h), 14);
      ClearAllFilter(h);
      ASSERT_EQ(ReadRecord(h, 0), 1);
    }
    // The unsigned difference of tick counts stays correct across a wraparound of GetTickCount.
    ASSERT_LT(GetTickCount() - start, 2000u) << "slow input: " << text;
  }
  // Releases the calculated-field storage obtained before the loop.
  FreeMemCalcField(h);
}

}  // namespace
