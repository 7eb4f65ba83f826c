// Reading field values: encodings, display texts, dates, number texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "test_util.h"

using tt::FieldSpec;

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }
template <typename T>
std::string Raw(T v) {
  return Bytes(&v, sizeof v);
}
// Eight bytes: the day number, then milliseconds into the day; 45296000 ms is 12:34:56.
std::string DayMs(int32_t day, int32_t ms) { return Raw(day) + Raw(ms); }

// One table of one field holding the given bytes.
struct OneField {
  // Declared before t, so it is destroyed after it: the handle closes before the folder and its
  // file are removed.
  tt::ScratchDir dir;
  std::unique_ptr<tt::Table> t;
  OneField(char type, int length, int decimals, const std::string& bytes, uint8_t version = 0x03) {
    const std::string path = dir.Path("v.dbf");
    // A trailing C(1) field lets a table of one unaccepted type open.
    std::string record = bytes;
    // Pads with spaces or cuts to the declared width, so the record lines up with the descriptor.
    record.resize(size_t(length), ' ');
    tt::WriteFileBytes(path, tt::BuildTable({{"F", type, length, decimals}, {"Z", 'C', 1, 0}}, {record + "z"}, version));
    t.reset(new tt::Table(path));
    // Loads record 0 so the getters see the tested bytes; skipped when the open failed, leaving
    // h() null for the tests to assert on.
    if (t->h) ReadRecord(t->h, 0);
  }
  TableHandle* h() const { return t->h; }
};

// Invalid dates and date-times, such as 30 February or hour 24, are expected as spaces of the
// display width: 8 as stored, 10 when formatted, 14 or 19 for date-times.
TEST(Values, DisplayTextByType) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    char type;
    int length, decimals;
    std::string bytes;
    int dateFormat, rawNumbers, showMemoBlock;
    std::string want;
    uint8_t version;
  } cases[] = {
      {"date format 1", 'D', 8, 0, "20040315", 1, 0, 0, "15.03.2004"},
      {"date format 2", 'D', 8, 0, "20040315", 2, 0, 0, "03.15.2004"},
      {"date format 3", 'D', 8, 0, "20040315", 3, 0, 0, "2004.03.15"},
      {"date as stored", 'D', 8, 0, "20040315", 0, 0, 0, "20040315"},
      {"date as stored (format 5)", 'D', 8, 0, "20040315", 5, 0, 0, "20040315"},
      {"empty date", 'D', 8, 0, "        ", 0, 0, 0, "        "},
      {"empty date formatted", 'D', 8, 0, "        ", 1, 0, 0, "          "},
      {"30 February 2004", 'D', 8, 0, "20040230", 1, 0, 0, "          "},
      {"29 February 2004", 'D', 8, 0, "20040229", 1, 0, 0, "29.02.2004"},
      {"29 February 1900", 'D', 8, 0, "19000229", 0, 0, 0, "        "},
      {"month 13", 'D', 8, 0, "20041301", 1, 0, 0, "          "},
      {"binary date-time", 'T', 8, 0, DayMs(2453258, 45296000), 1, 0, 0, "09.09.2004 12:34:56"},
      {"binary date-time format 3", 'T', 8, 0, DayMs(2453258, 45296000), 3, 0, 0, "2004.09.09 12:34:56"},
      {"binary date-time past 9999", 'T', 8, 0, DayMs(5373485, 0), 1, 0, 0, std::string(19, ' ')},
      {"binary date-time 9999-12-31", 'T', 8, 0, DayMs(5373484, 86399000), 1, 0, 0, "31.12.9999 23:59:59"},
      {"binary date-time of day 0", 'T', 8, 0, DayMs(0, 0), 0, 0, 0, std::string(14, ' ')},
      {"text date-time", 'T', 14, 0, "20040909123456", 1, 0, 0, "09.09.2004 12:34:56"},
      {"text date-time as stored", 'T', 14, 0, "20040909123456", 0, 0, 0, "20040909123456"},
      {"text date-time 24 hours", 'T', 14, 0, "20040909240000", 2, 0, 0, std::string(19, ' ')},
      {"N(10,2)", 'N', 10, 2, "      3.14", 0, 0, 0, "      3.14"},
      {"N(10,2) raw", 'N', 10, 2, "   3.14000", 0, 1, 0, "   3.14000"},
      {"N(10,2) reformatted", 'N', 10, 2, "   3.14000", 0, 0, 0, "      3.14"},
      {"N(3,2)", 'N', 3, 2, ".50", 0, 0, 0, ".50"},
      {"N(3,0) too big", 'N', 3, 0, "  7", 0, 0, 0, "  7"},
      {"N no number", 'N', 5, 1, "abc  ", 0, 0, 0, "  0.0"},
      {"F(8,3) negative", 'F', 8, 3, "  -1.5  ", 0, 0, 0, "  -1.500"},
      {"currency", 'Y', 8, 0, Raw(int64_t(-12345)), 0, 0, 0, "                 -1.2345"},
      {"integer", 'I', 4, 0, Raw(int32_t(-1)), 0, 0, 0, "        -1"},
      {"autoincrement", '+', 4, 0, Raw(int32_t(123456)), 0, 0, 0, "    123456"},
      {"double", 'B', 8, 2, Raw(2.5), 0, 0, 0, "                2.50"},
      {"double infinite", 'B', 8, 6, Raw(inf), 0, 0, 0, "            1.#INF00"},
      {"level 7 double", 'O', 8, 0, std::string("\xBF\xF8\0\0\0\0\0\0", 8), 0, 0, 0, "          1.50000000"},
      {"level 7 negative", 'O', 8, 0, std::string("\x40\x07\xFF\xFF\xFF\xFF\xFF\xFF", 8), 0, 0, 0,
       "         -1.50000000"},
      {"memo", 'M', 10, 0, "        12", 0, 0, 0, "Full memo "},
      {"memo block", 'M', 10, 0, "        12", 0, 0, 1, "        12"},
      {"empty memo", 'M', 10, 0, "          ", 0, 0, 0, "Empty memo"},
      {"empty memo block", 'M', 10, 0, "          ", 0, 0, 1, "         0"},
      {"general 4-byte", 'G', 4, 0, Raw(int32_t(7)), 0, 0, 1, "         7"},
      {"binary memo", 'B', 10, 0, "         5", 0, 0, 0, "Full memo "},
      {"SMT memo block", 'M', 10, 0, std::string("\0\0\5\0\0\0\3\0\0\0", 10), 0, 0, 1, "    3     5", 0xE5},
      {"SMT memo", 'M', 10, 0, std::string("\0\0\5\0\0\0\3\0\0\0", 10), 0, 0, 0, "Full memo ", 0xE5},
      {"SMT empty memo", 'M', 10, 0, std::string(10, '\0'), 0, 0, 0, "Empty memo", 0xE5},
      {"logical", 'L', 1, 0, "T", 0, 0, 0, "T"},
      {"character", 'C', 6, 0, " ab   ", 0, 0, 0, " ab   "},
      {"system", '0', 3, 0, "xyz", 0, 0, 0, "xyz"},
      {"picture", 'P', 4, 0, "abcd", 0, 0, 0, ""},
  };
  // Each case builds its own file in its own folder, so nothing carries over between cases.
  for (const Case& c : cases) {
    OneField t(c.type, c.length, c.decimals, c.bytes, c.version ? c.version : 0x03);
    ASSERT_NE(t.h(), nullptr) << c.what;
    // The display options are plain handle fields, set after the record is read and before GetStr
    // formats it.
    t.h()->dateFormat = c.dateFormat;
    t.h()->rawNumbers = c.rawNumbers;
    t.h()->showMemoBlock = c.showMemoBlock;
    EXPECT_EQ(std::string(GetStr(t.h(), 0)), c.want) << c.what;
  }
}

// Text, date and memo fields, blanks and text that does not parse give value 0 with sign 0;
// otherwise GetSign gives -1 or 1.
TEST(Values, NumbersByType) {
  struct Case {
    const char* what;
    char type;
    int length, decimals;
    std::string bytes;
    double value;
    int sign;
  } cases[] = {
      {"N(10,2)", 'N', 10, 2, "      3.14", 3.14, 1},
      {"N negative", 'N', 6, 2, " -0.01", -0.01, -1},
      {"N zero", 'N', 6, 0, "     0", 0.0, 0},
      {"N blank", 'N', 6, 0, "      ", 0.0, 0},
      {"N prefix", 'N', 8, 0, "  12abc ", 12.0, 1},
      {"N exponent", 'N', 8, 0, "  1.5e3 ", 1500.0, 1},
      {"N of 40 characters, 31 taken", 'N', 40, 0, std::string(30, ' ') + "1234567890", 1.0, 1},
      {"F", 'F', 12, 4, "   -123.4567", -123.4567, -1},
      {"Y", 'Y', 8, 0, Raw(int64_t(-12345)), -1.2345, -1},
      {"I", 'I', 4, 0, Raw(int32_t(-2147483647 - 1)), -2147483648.0, -1},
      {"+", '+', 4, 0, Raw(int32_t(42)), 42.0, 1},
      {"B double", 'B', 8, 0, Raw(-0.25), -0.25, -1},
      {"B binary", 'B', 10, 0, "        12", 0.0, 0},
      {"O 1.5", 'O', 8, 0, std::string("\xBF\xF8\0\0\0\0\0\0", 8), 1.5, 1},
      {"O -1.5", 'O', 8, 0, std::string("\x40\x07\xFF\xFF\xFF\xFF\xFF\xFF", 8), -1.5, -1},
      {"O not a number", 'O', 8, 0, std::string("\xFF\xF8\0\0\0\0\0\0", 8), 0.0, 0},
      {"C", 'C', 4, 0, "12  ", 0.0, 0},
      {"D", 'D', 8, 0, "20040101", 0.0, 0},
  };
  for (const Case& c : cases) {
    OneField t(c.type, c.length, c.decimals, c.bytes);
    ASSERT_NE(t.h(), nullptr) << c.what;
    // Only the first 31 characters are parsed: for the 40-character case that is 30 spaces and
    // "1", so the value is 1, not 1234567890.
    EXPECT_DOUBLE_EQ(GetValue(t.h(), 0), c.value) << c.what;
    EXPECT_EQ(GetSign(t.h(), 0), c.sign) << c.what;
  }
  // The typed getters return the same numbers as GetValue for their own field types.
  OneField y('Y', 8, 0, Raw(int64_t(-12345)));
  EXPECT_DOUBLE_EQ(GetCurrency(y.h(), 0), -1.2345);
  OneField b('B', 8, 0, Raw(6.25));
  EXPECT_EQ(GetDouble(b.h(), 0), 6.25);
  // A width of 31 is the most that is parsed whole, as the 40-character case above shows.
  OneField n('N', 31, 0, "  7");
  EXPECT_EQ(GetNumeric(n.h(), 0), 7.0);
  EXPECT_EQ(GetFloat(n.h(), 0), 7.0);
}

// Months count from 0, so March is 2, and a blank date gives month -1. Invalid text dates still
// report their parsed parts, binary date-times out of range give all zeros, and only GetDateTime's
// -1 marks them invalid.
TEST(Values, DatesAndValidity) {
  struct Case {
    const char* what;
    char type;
    int length;
    std::string bytes;
    int year, month, day, hours, minutes, seconds;
    int valid;
  } cases[] = {
      {"D", 'D', 8, "20040315", 2004, 2, 15, 0, 0, 0, 0},
      {"D blank", 'D', 8, "        ", 0, -1, 0, 0, 0, 0, -1},
      {"D leap day", 'D', 8, "20040229", 2004, 1, 29, 0, 0, 0, 0},
      {"D 30 February", 'D', 8, "20040230", 2004, 1, 30, 0, 0, 0, -1},
      {"D month 13", 'D', 8, "20041301", 2004, 12, 1, 0, 0, 0, -1},
      {"D year 0 leap", 'D', 8, "00000229", 0, 1, 29, 0, 0, 0, 0},
      {"T binary", 'T', 8, DayMs(2453258, 45296000), 2004, 8, 9, 12, 34, 56, 0},
      {"T binary 2000-01-01", 'T', 8, DayMs(2451545, 0), 2000, 0, 1, 0, 0, 0, 0},
      {"T binary year 0", 'T', 8, DayMs(1721060, 1000), 0, 0, 1, 0, 0, 1, 0},
      {"T binary past 9999", 'T', 8, DayMs(5373485, 45296000), 0, 0, 0, 0, 0, 0, -1},
      {"T binary before year 0", 'T', 8, DayMs(1721059, 0), 0, 0, 0, 0, 0, 0, -1},
      {"T text", 'T', 14, "20040909123456", 2004, 8, 9, 12, 34, 56, 0},
      {"T text 60 seconds", 'T', 14, "20040909123460", 2004, 8, 9, 12, 34, 60, -1},
      {"@ text", '@', 14, "20040909123456", 2004, 8, 9, 12, 34, 56, 0},
  };
  for (const Case& c : cases) {
    OneField t(c.type, c.length, 0, c.bytes);
    ASSERT_NE(t.h(), nullptr) << c.what;
    const DTRecord d = GetDT(t.h(), 0);
    EXPECT_EQ(d.year, c.year) << c.what;
    EXPECT_EQ(d.month, c.month) << c.what;
    EXPECT_EQ(d.day, c.day) << c.what;
    EXPECT_EQ(d.hours, c.hours) << c.what;
    EXPECT_EQ(d.minutes, c.minutes) << c.what;
    EXPECT_EQ(d.seconds, c.seconds) << c.what;
    // The padding bytes of DTRecord must come back cleared.
    EXPECT_EQ(d.zero[0] | d.zero[1] | d.zero[2], 0) << c.what;
    // GetDateTime returns 0 for a valid value and -1 otherwise.
    EXPECT_EQ(GetDateTime(t.h(), 0), c.valid) << c.what;
  }
}

TEST(Values, DateSeparator) {
  OneField t('D', 8, 0, "20040315");
  ASSERT_NE(t.h(), nullptr);
  TableHandle* h = t.h();
  // The separator replaces the dot in the date and date-time patterns kept on the handle.
  SetDateSeparator(h, '/');
  h->dateFormat = 3;
  EXPECT_STREQ(GetStr(h, 0), "2004/03/15");
  h->dateFormat = 1;
  EXPECT_STREQ(GetStr(h, 0), "15/03/2004");
  // The date-time pattern changes too, while dateFormats[0], a plain string pattern, stays as it
  // was.
  EXPECT_STREQ(h->dateTimeFormats[2], "%02d/%02d/%04d %02d:%02d:%02d");
  EXPECT_STREQ(h->dateFormats[0], "%10s");
  // Only the low byte counts: 0x100 + '-' sets '-'.
  SetDateSeparator(h, 0x100 + '-');
  EXPECT_STREQ(GetStr(h, 0), "15-03-2004");
  // Zero restores the dot.
  SetDateSeparator(h, 0);
  EXPECT_STREQ(GetStr(h, 0), "15.03.2004");
}

// trimMode 0 keeps the text, 1 trims the right, 2 the left, 3 both, and 4 again keeps it;
// GetString and GetStr agree for C fields.
TEST(Values, TextsTrimsAndLogicals) {
  OneField t('C', 8, 0, "  ab    ");
  ASSERT_NE(t.h(), nullptr);
  TableHandle* h = t.h();
  const char* want[] = {"  ab    ", "  ab", "ab    ", "ab", "  ab    "};
  for (int mode = 0; mode < 5; ++mode) {
    h->trimMode = mode;
    EXPECT_STREQ(GetString(h, 0), want[mode]) << mode;
    EXPECT_STREQ(GetStr(h, 0), want[mode]) << mode;
  }
  h->trimMode = 0;
  strcpy(h->stringBuffer, "   x y   ");
  // DStrTrim trims the text already in stringBuffer; with 3 both ends go.
  EXPECT_STREQ(DStrTrim(h, 3), "x y");
  // The table has two fields, F and Z, so index 2 is past them: GetString gives an empty text
  // where GetStr gives null, and the numeric getters give 0 or -1.
  EXPECT_STREQ(GetString(h, 2), "");
  EXPECT_STREQ(GetString(h, -1), "");
  EXPECT_EQ(GetStr(h, 2), nullptr);  // a calculated-field index with no table
  EXPECT_EQ(GetValue(h, 2), 0.0);
  EXPECT_EQ(GetSign(h, 2), 0);
  EXPECT_EQ(GetDateTime(h, 5000), -1);

  struct Case {
    const char* bytes;
    int value;
  } logicals[] = {{"T", 1}, {"t", 1}, {"Y", 1}, {"y", 1}, {"F", 0}, {"N", 0}, {" ", 0}, {"?", 0}};
  // Only T, t, Y and y count as true; anything else, a blank included, reads as false.
  for (const Case& c : logicals) {
    OneField l('L', 1, 0, c.bytes);
    ASSERT_NE(l.h(), nullptr);
    EXPECT_EQ(GetBool(l.h(), 0), c.value) << c.bytes;
  }
}

TEST(Values, CalculatedFieldSlotsWithoutEvaluator) {
  OneField t('N', 5, 0, "   42");
  ASSERT_NE(t.h(), nullptr);
  TableHandle* h = t.h();
  // calloc leaves every slot zeroed; slot 2 is the first index after the two real fields.
  CalcFieldTable* table = static_cast<CalcFieldTable*>(calloc(1, sizeof(CalcFieldTable)));
  table->slots[2].name = _strdup("TOTAL");
  table->slots[2].used = 1;
  table->count = 1;
  h->calcFields = table;
  EXPECT_STREQ(GetFieldName(h, 2), "TOTAL");
  EXPECT_STREQ(GetHeader(h, 2), "TOTAL");
  // The header width is the name's length, 5 for "TOTAL", and the view width is 20; an index far
  // past the slots, 2048, gives 0.
  EXPECT_EQ(GetLenHeader(h, 2), 5);
  EXPECT_EQ(GetLenView(h, 2), 20);
  EXPECT_EQ(GetLenView(h, 2048), 0);
  EXPECT_EQ(GetFieldName(h, 3), nullptr);
  EXPECT_EQ(GetFieldType(h, 2), '#');
  // fieldcount counts the real fields while columnCount is 0, then reports columnCount.
  EXPECT_EQ(fieldcount(h), 2);
  table->columnCount = 3;
  EXPECT_EQ(fieldcount(h), 3);
  // The handle is cut loose from the table before it is freed, since the Table destructor closes
  // the handle afterwards.
  h->calcFields = nullptr;
  free(table->slots[2].name);
  free(table);
}

}  // namespace

#include <random>

#include "internal.h"

namespace {

// The display texts that skip the run-time library's conversions (number
// texts already in their printed form, currency and integer fields) are
// what the run-time library prints.
TEST(Values, ShortcutsPrintWhatTheRunTimePrints) {
  // N(w,d) for every width 1 to 20 and decimals up to 8 but below the width: 144 fields, then Y
  // and I.
  std::vector<FieldSpec> fields;
  for (int w = 1; w <= 20; ++w)
    for (int d = 0; d <= 8 && d < w; ++d) fields.push_back({"N", 'N', w, d});
  fields.push_back({"Y", 'Y', 8, 0});
  fields.push_back({"I", 'I', 4, 0});
  tt::ScratchDir dir;
  const std::string path = dir.Path("n.dbf");
  // One empty record, so the buffer starts as spaces; each round then writes field texts straight
  // into recordBuffer.
  tt::WriteFileBytes(path, tt::BuildTable(fields, {""}));
  tt::Table t(path);
  ASSERT_NE(t.h, nullptr);
  TableHandle* h = t.h;
  // A fixed seed, so a failure repeats from run to run.
  std::mt19937_64 rng(276);
  char want[128];
  const int numbers = int(fields.size()) - 2;
  for (int round = 0; round < 400; ++round) {
    for (int f = 0; f < numbers; ++f) {
      const int w = fields[size_t(f)].length, d = fields[size_t(f)].decimals;
      // Digits right-aligned, sometimes with a sign, leading zeros, a
      // missing point or too few decimals.
      std::string text;
      // kind 0 adds a minus, 1 allows a leading zero, 2 drops the point, 3 writes one decimal too
      // few, 4 turns everything into zeros; 5 to 7 are plain.
      const int kind = int(rng() % 8);
      const int intDigits = 1 + int(rng() % 17);
      if (kind == 0) text += '-';
      for (int i = 0; i < intDigits; ++i) text += char('0' + (i == 0 && kind != 1 ? 1 + rng() % 9 : rng() % 10));
      if (d > 0 && kind != 2) {
        text += '.';
        for (int i = 0; i < d - (kind == 3 ? 1 : 0); ++i) text += char('0' + rng() % 10);
      }
      // The point is replaced as well, so kind 4 gives only zeros with no point.
      if (kind == 4) text = std::string(text.size(), '0');
      // Keeps the rightmost w characters: "123456" in width 4 becomes "3456".
      if (text.size() > size_t(w)) text = text.substr(text.size() - size_t(w));
      text = std::string(size_t(w) - text.size(), ' ') + text;
      // Written at the field's offset in the record buffer, which GetStr then formats.
      memcpy(h->recordBuffer + h->fields[f].offset, text.data(), size_t(w));
      char pattern[32];
      // For w 6 and d 2 the pattern is "%6.2f".
      snprintf(pattern, sizeof pattern, "%%%d.%df", w, d);
      // The expected text is the run-time conversion of the first 31 characters, the same limit
      // NumbersByType shows.
      vesk::Format(want, sizeof want, pattern, vesk::StrToD(std::string(text, 0, 31).c_str(), nullptr));
      std::string expected = want;
      // One integer place: only a leading zero is dropped.
      if (d != 0 && w - d == 1 && expected[0] == '0') expected.erase(0, 1);
      ASSERT_EQ(std::string(GetStr(h, f)), expected) << "N(" << w << "," << d << ") \"" << text << "\"";
    }
    // Even rounds use a full 64-bit value, odd rounds one under 10^15 in size, and rounds 1, 5, 9
    // and so on one under 100000.
    int64_t money = int64_t(rng());
    if (round % 2) money %= 1000000000000000LL;
    if (round % 4 == 1) money %= 100000;
    memcpy(h->recordBuffer + h->fields[numbers].offset, &money, 8);
    // Currency is an integer in ten-thousandths, so -12345 prints as -1.2345 in 24 columns.
    vesk::Format(want, sizeof want, "%24.4f", double(money) / 10000.0);
    ASSERT_EQ(std::string(GetStr(h, numbers)), want) << money;
    int32_t count = int32_t(rng());
    // Round 0 checks the smallest int32 and round 1 checks zero; the rest are random.
    if (round == 0) count = -2147483647 - 1;
    if (round == 1) count = 0;
    memcpy(h->recordBuffer + h->fields[numbers + 1].offset, &count, 4);
    vesk::Format(want, sizeof want, "%10ld", long(count));
    ASSERT_EQ(std::string(GetStr(h, numbers + 1)), want) << count;
  }
}

}  // namespace
