// Calculated fields: the table of slots, values through every getter and
// the metadata, failing expressions and the limits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "test_util.h"

namespace {

// NAME C(10), PRICE N(5,2), QTY N(3), NOTE C(40000); two records.
struct Priced {
  tt::ScratchDir dir;
  std::unique_ptr<tt::Table> t;
  Priced() {
    const std::string path = dir.Path("p.dbf");
    tt::WriteFileBytes(path, tt::BuildTable({{"NAME", 'C', 10, 0}, {"PRICE", 'N', 5, 2}, {"QTY", 'N', 3, 0},
                                             {"NOTE", 'C', 40000, 0}},
                                            {"SMITH      5.50  3" + std::string(40000, 'y'),
                                             "M\x81ller    10.25 10 short"}));
    t.reset(new tt::Table(path));
    if (t->h) ReadRecord(t->h, 0);
  }
  TableHandle* h() const { return t->h; }
};

int VESKAPI OemToQuestionMarks(const char* src, char* dst, uint32_t len) {
  for (uint32_t i = 0; i < len; ++i) dst[i] = uint8_t(src[i]) >= 0x80 ? '?' : src[i];
  return 1;
}

TEST(CalcField, NumericAndTextFieldsThroughEveryGetter) {
  Priced p;
  TableHandle* h = p.h();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(GetMemCalcField(h), 1);
  ASSERT_EQ(AddCalcField(h, "TOTAL", "PRICE*QTY"), 1);
  ASSERT_EQ(AddCalcField(h, "FULL", "TRIM(NAME)"), 1);
  const int32_t total = GetCalcI(h, "total"), full = GetCalcI(h, "FULL");
  EXPECT_EQ(total, 4);  // the first index after the table's fields
  EXPECT_EQ(full, 5);
  EXPECT_EQ(h->calcFields->count, 2);
  const CalcFieldSlot& slot = h->calcFields->slots[total];
  EXPECT_EQ(slot.added1, 1);
  EXPECT_EQ(slot.added2, 1);
  EXPECT_EQ(slot.used, 1);

  EXPECT_STREQ(GetCalcStringI(h, total), "           16.500000");
  EXPECT_STREQ(GetCalcString(h, "Total"), "           16.500000");
  EXPECT_EQ(GetCalcValueI(h, total), 16.5);
  EXPECT_EQ(GetCalcValue(h, "TOTAL"), 16.5);
  EXPECT_STREQ(GetStr(h, total), "           16.500000");
  EXPECT_EQ(GetValue(h, total), 16.5);
  EXPECT_EQ(GetSign(h, total), 1);
  EXPECT_EQ(if_digit_type(h, total), 1);
  EXPECT_EQ(if_digit_calci(h, total), 1);
  EXPECT_EQ(if_digit_calc(h, "total"), 1);

  EXPECT_STREQ(GetCalcStringI(h, full), "SMITH");
  EXPECT_STREQ(GetStr(h, full), "SMITH");
  EXPECT_EQ(GetCalcValueI(h, full), 0.0);
  EXPECT_EQ(GetValue(h, full), 0.0);
  EXPECT_EQ(GetSign(h, full), 0);
  EXPECT_EQ(if_digit_type(h, full), 0);

  // Metadata of a calculated index.
  for (int32_t i : {total, full}) {
    EXPECT_EQ(GetFieldType(h, i), '#');
    EXPECT_EQ(GetLowLen(h, i), 0);
    EXPECT_EQ(GetHighLen(h, i), 0);
    EXPECT_EQ(GetLenField(h, i), 0);
    EXPECT_EQ(GetAllLen(h, i), 0);
    EXPECT_EQ(GetLenView(h, i), 20);
    EXPECT_EQ(GetLenMax(h, i), 20);
    EXPECT_STREQ(GetTypeName(h, i), "Unknown");
    EXPECT_EQ(if_memo_type(h, i), 0);
  }
  EXPECT_STREQ(GetFieldName(h, total), "TOTAL");
  EXPECT_STREQ(GetHeader(h, full), "FULL");
  EXPECT_EQ(GetLenHeader(h, full), 4);
  EXPECT_EQ(GetFieldNum(h, "TOTAL"), -1);  // calculated fields are not table fields
  EXPECT_EQ(fieldcount(h), 4);
  h->calcFields->columnCount = 2;
  EXPECT_EQ(fieldcount(h), 2);
  h->calcFields->columnCount = 0;

  // Values follow the record buffer.
  ASSERT_EQ(ReadRecord(h, 1), 1);
  EXPECT_EQ(GetCalcValueI(h, total), 102.5);
  EXPECT_STREQ(GetStr(h, full), "M\xFCller");  // OEM to ANSI with ansiText 0
  h->ansiText = 1;
  EXPECT_STREQ(GetStr(h, full), "M\x81ller");
  h->ansiText = 0;
  h->oemToAnsiHook = OemToQuestionMarks;
  EXPECT_STREQ(GetStr(h, full), "M?ller");
  h->oemToAnsiHook = nullptr;

  FreeMemCalcField(h);
  EXPECT_EQ(h->calcFields, nullptr);
}

// A failing expression: NULL and 0.0 from the calculated-field functions,
// "" from GetStr.
TEST(CalcField, FailingExpressionsAndLimits) {
  Priced p;
  TableHandle* h = p.h();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(GetMemCalcField(h), 1);
  struct Case {
    const char* expression;
    const char* text;  // NULL: the expression does not evaluate
    double value;
  } const cases[] = {
      {"PRICE*", nullptr, 0.0},
      {"PRICE/(QTY-3)", nullptr, 0.0},
      {"PRICE+PRICE+PRICE+PRICE+PRICE+PRICE+PRICE+PRICE+PRICE+PRICE+PRICE+PRICE+PRICE+PRICE", nullptr, 0.0},
      {"PRICE+PRICE+PRICE+PRICE+PRICE+PRICE+PRICE+PRICE+PRICE+PRICE+PRICE+PRICE+PRICE", "           71.500000", 71.5},
      {"(PRICE+1)*2", "           13.000000", 13.0},
      {"-QTY", "           -3.000000", -3.0},
      {"NOTE", nullptr, 0.0},  // 40000 characters: over the 32 KiB work buffer
      {"LEFT(NOTE,3)", nullptr, 0.0},
      {"'PRICE'*2", "PRICE*2", 0.0},
      {"(NAME", "SMITH     ", 0.0},
      {"((NAME)", "(SMITH     )", 0.0},
      {"SUBSTR(NAME,1,3)", "MIT", 0.0},
      {"", "", 0.0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(AddCalcField(h, "F", c.expression), 1) << c.expression;
    const int32_t i = GetCalcI(h, "F");
    ASSERT_EQ(i, 4);
    const char* text = GetCalcStringI(h, i);
    if (c.text) EXPECT_STREQ(text, c.text) << c.expression;
    else EXPECT_EQ(text, nullptr) << c.expression;
    EXPECT_STREQ(GetStr(h, i), c.text ? c.text : "") << c.expression;
    EXPECT_EQ(GetCalcValueI(h, i), c.value) << c.expression;
    EXPECT_EQ(GetValue(h, i), c.value) << c.expression;
    EXPECT_EQ(GetSign(h, i), c.value > 0 ? 1 : c.value < 0 ? -1 : 0) << c.expression;
    DelCalcField(h, "f");
    EXPECT_EQ(GetCalcI(h, "F"), -1);
  }
  EXPECT_EQ(h->calcFields->count, 0);

  // if_digit_calci splits at + - * / ( ) and blanks and looks for a
  // numeric field among the words.
  struct Kind {
    const char* expression;
    int numeric;
  } const kinds[] = {{"price + 1", 1}, {"(QTY)", 1}, {"NAME", 0}, {"'PRICE'", 0}, {"NAME,QTY", 0}, {"1+2", 0}};
  for (const Kind& k : kinds) {
    ASSERT_EQ(AddCalcField(h, "K", k.expression), 1);
    EXPECT_EQ(if_digit_calci(h, 4), k.numeric) << k.expression;
    EXPECT_EQ(if_digit_calc(h, "k"), k.numeric) << k.expression;
    DelCalcFieldI(h, 4);
  }
  FreeMemCalcField(h);
}

TEST(CalcField, SlotsNamesAndTheTable) {
  Priced p;
  TableHandle* h = p.h();
  ASSERT_NE(h, nullptr);
  // No table: nothing is added or found; getters answer as for no field.
  EXPECT_EQ(AddCalcField(h, "A", "QTY"), 0);
  EXPECT_EQ(GetCalcI(h, "A"), -1);
  EXPECT_EQ(GetCalcStringI(h, 4), nullptr);
  EXPECT_EQ(GetCalcString(h, "A"), nullptr);
  EXPECT_EQ(GetCalcValueI(h, 4), 0.0);
  EXPECT_EQ(if_digit_calci(h, 4), 0);
  EXPECT_EQ(GetStr(h, 4), nullptr);
  EXPECT_EQ(GetFieldName(h, 4), nullptr);
  EXPECT_EQ(GetLenView(h, 4), 0);
  EXPECT_EQ(GetLenHeader(h, 4), 0);
  EXPECT_EQ(GetMemCalcField(nullptr), 0);
  FreeMemCalcField(h);
  FreeMemCalcField(nullptr);

  ASSERT_EQ(GetMemCalcField(h), 1);
  EXPECT_EQ(AddCalcField(h, nullptr, "QTY"), 0);
  EXPECT_EQ(AddCalcField(h, "A", nullptr), 0);
  // An empty slot reads as an empty text.
  EXPECT_STREQ(GetCalcStringI(h, 4), "");
  EXPECT_STREQ(GetStr(h, 4), "");
  EXPECT_EQ(GetCalcValueI(h, 4), 0.0);
  EXPECT_EQ(GetFieldName(h, 4), nullptr);
  EXPECT_EQ(GetLenView(h, 4), 20);
  // Indexes of the table's own fields and past the slots are no calculated fields.
  EXPECT_EQ(GetCalcStringI(h, 0), nullptr);
  EXPECT_EQ(GetCalcStringI(h, 2048), nullptr);
  EXPECT_EQ(GetCalcStringI(h, -1), nullptr);
  EXPECT_EQ(GetCalcValueI(h, 2048), 0.0);
  DelCalcFieldI(h, 1);
  DelCalcFieldI(h, 2048);
  DelCalcFieldI(h, 4);
  EXPECT_EQ(h->calcFields->count, 0);

  // Names of any length, also longer than a field name may be; the same
  // name twice is found at its lower index.
  const std::string longName(300, 'L');
  ASSERT_EQ(AddCalcField(h, longName.c_str(), "QTY*2"), 1);
  ASSERT_EQ(AddCalcField(h, "twice", "1"), 1);
  ASSERT_EQ(AddCalcField(h, "TWICE", "2"), 1);
  EXPECT_EQ(GetCalcI(h, longName.c_str()), 4);
  EXPECT_STREQ(GetFieldName(h, 4), longName.c_str());
  EXPECT_EQ(GetLenHeader(h, 4), 300);
  EXPECT_EQ(GetLenMax(h, 4), 20);
  EXPECT_EQ(GetCalcI(h, "Twice"), 5);
  DelCalcField(h, "nothing");
  EXPECT_EQ(h->calcFields->count, 3);

  // Every slot from the field count to 2047 taken: the next add fails; a
  // freed slot is taken again.
  for (int i = 7; i < kMaxFields; ++i) ASSERT_EQ(AddCalcField(h, "X", "QTY"), 1) << i;
  EXPECT_EQ(h->calcFields->count, kMaxFields - 4);
  EXPECT_EQ(AddCalcField(h, "Y", "QTY"), 0);
  DelCalcFieldI(h, 1000);
  EXPECT_EQ(GetFieldName(h, 1000), nullptr);
  ASSERT_EQ(AddCalcField(h, "Y", "QTY+1"), 1);
  EXPECT_EQ(GetCalcI(h, "Y"), 1000);
  EXPECT_EQ(GetCalcValueI(h, 2047), 3.0);
  EXPECT_EQ(GetCalcValueI(h, 1000), 4.0);

  // A new table replaces the old one, whose fields are released.
  ASSERT_EQ(GetMemCalcField(h), 1);
  EXPECT_EQ(h->calcFields->count, 0);
  EXPECT_EQ(GetCalcI(h, "Y"), -1);

  FreeMemCalcField(h);
  EXPECT_EQ(h->calcFields, nullptr);
  EXPECT_EQ(GetStr(h, 1000), nullptr);
  EXPECT_EQ(GetCalcI(h, "Y"), -1);
  EXPECT_EQ(AddCalcField(h, "Y", "QTY"), 0);
  EXPECT_EQ(GetLenView(h, 1000), 0);
}

}  // namespace
