// The class layer the plug-in builds on: collections, lists, the general
// float format, text-to-number and the locale's separators.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <limits>

#include "platform/collections.h"
#include "platform/exceptions.h"
#include "platform/lists.h"
#include "platform/strutil.h"

using namespace platform;

namespace {

// Minimal collection item with an int payload; its constructor hands the owning collection to the
// base class, which `Collection()` later reports.
struct Item : TCollectionItem {
  explicit Item(TCollection* c) : TCollectionItem(c) {}
  int value = 0;
};

// Restores the separators after a test changes them.
struct SeparatorGuard {
  // The default member initializers capture both separators when the guard is declared. The
  // destructor writes them back when the test's scope ends, even after a failed check, so later
  // tests see the locale values.
  char decimal = DecimalSeparator(), list = ListSeparator();
  ~SeparatorGuard() {
    SetDecimalSeparator(decimal);
    SetListSeparator(list);
  }
};

} // namespace

// IDs come from a counter that neither `Delete` nor `Clear` rewinds, while `Index` is the current
// position and shifts down when an earlier item goes.
TEST(XlsCollections, ItemsKnowTheirCollectionAndIdsAreNeverReset) {
  TOwnedCollection<Item> c;
  Item* a = c.Add();
  Item* b = c.Add();
  EXPECT_EQ(a->Collection(), &c);
  EXPECT_EQ(a->ID(), 0);
  EXPECT_EQ(b->ID(), 1);
  EXPECT_EQ(b->Index(), 1);
  // Removing item 0 moves `b` from index 1 to index 0, but its ID stays 1.
  c.Delete(0);
  EXPECT_EQ(c.Count(), 1);
  EXPECT_EQ(b->Index(), 0);
  delete b; // an item freed by itself leaves its collection
  EXPECT_EQ(c.Count(), 0);
  c.Add();
  c.Clear();
  EXPECT_EQ(c.Count(), 0);
  // IDs 0 and 1 went to `a` and `b`, and the item added before `Clear` took 2. The next `Add` gets
  // 3, and `NextID` then reports 4.
  EXPECT_EQ(c.Add()->ID(), 3);
  EXPECT_EQ(c.NextID(), 4);
  // The out-of-range message carries the requested index, and a negative index throws the same
  // error type.
  try {
    c.GetItem(5);
    ADD_FAILURE();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (5)");
  }
  EXPECT_THROW(c.GetItem(-1), EListError);
}

TEST(XlsLists, OwningListAndStringList) {
  // `static` because a local class's destructor cannot reach the test's automatic variables.
  static int freed = 0;
  struct Counted {
    ~Counted() { ++freed; }
  };
  {
    TObjectList<Counted> list;
    list.Add(new Counted);
    list.Add(new Counted);
    // `Delete` frees the object it removes, so the count becomes 1 at once, and only index 0 is
    // left for `Get`.
    list.Delete(0);
    EXPECT_EQ(freed, 1);
    EXPECT_THROW(list.Get(1), EListError);
  }
  // Leaving the inner scope destroys the list, which frees its remaining object and brings the
  // count to 2.
  EXPECT_EQ(freed, 2);

  TStringList s;
  // The `std::string` constructor with an explicit length keeps the embedded NUL, so `Strings(0)`
  // has size 3. The second argument is an int stored beside the text, and it may be negative.
  s.Add(std::string("a\0b", 3), 512); // length-counted texts
  s.Add("c", -7);
  EXPECT_EQ(s.Strings(0).size(), 3u);
  EXPECT_EQ(s.Objects(0), 512);
  EXPECT_EQ(s.Objects(1), -7);
  EXPECT_EQ(s.IndexOf("c"), 1);
  // `IndexOf` compares whole texts, so "a" does not match the three-byte entry that starts with
  // 'a'.
  EXPECT_EQ(s.IndexOf("a"), -1);
  try {
    s.Strings(2);
    ADD_FAILURE();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (2)");
  }
}

// The expected value is the first character of the thread locale's string, or '.' and ','
// respectively when that string is empty.
TEST(XlsStrUtil, SeparatorsReadFromTheLocaleAndSettable) {
  char buffer[8] = {};
  GetLocaleInfoA(GetThreadLocale(), LOCALE_SDECIMAL, buffer, sizeof buffer);
  EXPECT_EQ(DecimalSeparator(), buffer[0] ? buffer[0] : '.');
  GetLocaleInfoA(GetThreadLocale(), LOCALE_SLIST, buffer, sizeof buffer);
  EXPECT_EQ(ListSeparator(), buffer[0] ? buffer[0] : ',');
  // The guard is declared after both reads, so it restores the values the reads checked.
  SeparatorGuard guard;
  SetListSeparator(';');
  EXPECT_EQ(ListSeparator(), ';');
}

TEST(XlsStrUtil, GeneralFloatFormatWith15Digits) {
  SeparatorGuard guard;
  const double inf = std::numeric_limits<double>::infinity();
  // Only the decimal mark follows the separator; the exponent marker, INF and NAN do not. The 15
  // significant digits switch to exponent form from 1E15 upward and below 1E-4. For example, 2^60
  // = 1152921504606846976 keeps the digits 1.15292150460685 and becomes …E18, while
  // 999999999999999 stays plain.
  struct Case {
    double value;
    const char* dot;
    const char* comma;
  } cases[] = {
      {1, "1", "1"},
      {0, "0", "0"},
      {-0.0, "0", "0"},
      {0.1, "0.1", "0,1"},
      {2.5, "2.5", "2,5"},
      {-2.5, "-2.5", "-2,5"},
      {100, "100", "100"},
      {1.0 / 3, "0.333333333333333", "0,333333333333333"},
      {2.0 / 3, "0.666666666666667", "0,666666666666667"},
      {std::pow(2.0, 60), "1.15292150460685E18", "1,15292150460685E18"},
      {1e20, "1E20", "1E20"},
      {-1e20, "-1E20", "-1E20"},
      {1e15, "1E15", "1E15"},
      {999999999999999.0, "999999999999999", "999999999999999"},
      {123456789012345.6, "123456789012346", "123456789012346"},
      {0.0001, "0.0001", "0,0001"},
      {0.00012345, "0.00012345", "0,00012345"},
      {0.00001, "1E-5", "1E-5"},
      {-0.00001, "-1E-5", "-1E-5"},
      {1.5e-10, "1.5E-10", "1,5E-10"},
      {1.7976931348623157e308, "1.79769313486232E308", "1,79769313486232E308"},
      {4.9406564584124654e-324, "4.94065645841247E-324", "4,94065645841247E-324"},
      {0.1 + 0.2, "0.3", "0,3"},
      {1000000000000005.0, "1.00000000000001E15", "1,00000000000001E15"}, // halves round away from zero
      {inf, "INF", "INF"},
      {-inf, "-INF", "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN"},
      {-std::numeric_limits<double>::quiet_NaN(), "-NAN", "-NAN"},
  };
  for (const Case& c : cases) {
    // Each value is formatted twice within one iteration, once under each separator.
    SetDecimalSeparator('.');
    EXPECT_EQ(FloatToStr(c.value), c.dot);
    SetDecimalSeparator(',');
    EXPECT_EQ(FloatToStr(c.value), c.comma);
  }
}

TEST(XlsStrUtil, TextToNumber) {
  SeparatorGuard guard;
  // Leading and trailing blanks, a sign, an exponent and a bare leading or trailing point are
  // accepted. Grouping commas, the other separator, INF, NAN, a dangling exponent and an overflow
  // such as 1E400 are rejected.
  struct Case {
    char sep;
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {'.', "2.5", true, 2.5},       {'.', " -2.5 ", true, -2.5},  {'.', "+3", true, 3},
      {'.', "1E20", true, 1e20},     {'.', "1.5e-3", true, 0.0015}, {'.', ".5", true, 0.5},
      {'.', "5.", true, 5},          {'.', "2,5", false, 0},       {',', "2,5", true, 2.5},
      {',', "2.5", false, 0},        {'.', "", false, 0},          {'.', " ", false, 0},
      {'.', "abc", false, 0},        {'.', "1e", false, 0},        {'.', "1x", false, 0},
      {'.', "INF", false, 0},        {'.', "NAN", false, 0},       {'.', "1E400", false, 0},
      {'.', "1,000", false, 0},      {'.', "TRUE", false, 0},      {'.', "-", false, 0},
      {'.', "0.333333333333333", true, 0.333333333333333},
  };
  for (const Case& c : cases) {
    SetDecimalSeparator(c.sep);
    double v = -1;
    // Streaming the text names the failing case in the report.
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
      // `StrToFloat` must agree with `TryStrToFloat` on every text that converts.
      EXPECT_DOUBLE_EQ(StrToFloat(c.text), c.value);
    } else {
      try {
        // On rejected text `StrToFloat` throws `EConvertError`, whose message quotes the text.
        StrToFloat(c.text);
        ADD_FAILURE() << c.text;
      } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), std::string("'") + c.text + "' is not a valid floating point value");
      }
    }
  }
}

TEST(XlsStrUtil, WideAnsiConversion) {
  // The expected bytes assume an ANSI code page where é is 0xE9 and the euro sign is 0x80. A
  // character that has no mapping there, like the CJK unit, becomes '?'.
  const wchar_t units[] = {L'a', 0x00E9, 0x20AC, 0x4E2D, 0};
  // The count of 4 leaves out the terminator, and a count of 0 gives an empty string.
  EXPECT_EQ(WideToAnsi(units, 4), "a\xe9\x80?");
  EXPECT_EQ(WideToAnsi(units, 0), "");
  EXPECT_EQ(AnsiToWide("a\xe9"), std::wstring(L"a\u00e9"));
  // Because the length is passed explicitly, the embedded NUL survives the conversion.
  EXPECT_EQ(WideToAnsi(L"x\0y", 3), std::string("x\0y", 3));
}
