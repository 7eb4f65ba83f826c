// Setters: what each stores is what the getters read back.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <random>

#include "test_util.h"

namespace {

// Fields of the setter table, by index.
enum {
  // Indexes of the fields in the order SetterTable declares them, so kCount is the number of
  // descriptors (19); adding or moving a field means changing both lists together.
  kC5, kN50, kN82, kN32, kN62, kF103, kD, kL, kY, kI, kB8, kO, kT8, kT14, kI2, kNext, kB4, kY4, kO4, kCount
};

// Builds the table all the FieldSetters tests use: one blank record holding every field type the
// setters handle. That includes short I, B, Y and O fields, which are used to check that a setter
// refuses a field too narrow for its value. The C field NEXT follows I2, so anything written past
// I2 shows up there.
std::string SetterTable(tt::ScratchDir& dir) {
  const std::string path = dir.Path("set.dbf");
  tt::WriteFileBytes(path, tt::BuildTable({{"C", 'C', 5, 0},
                                           {"N50", 'N', 5, 0},
                                           {"N82", 'N', 8, 2},
                                           {"N32", 'N', 3, 2},
                                           {"N62", 'N', 6, 2},
                                           {"F103", 'F', 10, 3},
                                           {"D", 'D', 8, 0},
                                           {"L", 'L', 1, 0},
                                           {"Y", 'Y', 8, 0},
                                           {"I", 'I', 4, 0},
                                           {"B8", 'B', 8, 2},
                                           {"O", 'O', 8, 0},
                                           {"T8", 'T', 8, 0},
                                           {"T14", 'T', 14, 0},
                                           {"I2", 'I', 2, 0},
                                           {"NEXT", 'C', 8, 0},
                                           {"B4", 'B', 4, 0},
                                           {"Y4", 'Y', 4, 0},
                                           {"O4", 'O', 4, 0}},
                                          {""}, 0x30));
  return path;
}

// Copies the field's raw bytes out of the record buffer. For C fields the decimals count adds 256
// bytes per unit to the length, so C(5) with 0 decimals gives 5 bytes; every other type uses its
// length alone.
std::string Bytes(TableHandle* h, int f) {
  return std::string(reinterpret_cast<char*>(h->recordBuffer) + h->fields[f].offset,
                     size_t(h->fields[f].type == 'C' ? h->fields[f].length + 256 * h->fields[f].decimals
                                                     : h->fields[f].length));
}

// Overwrites the start of the field with the given bytes and nothing else. The caller's string
// decides how many bytes are written, so it must not be longer than the field.
void Put(TableHandle* h, int f, const std::string& bytes) {
  memcpy(h->recordBuffer + h->fields[f].offset, bytes.data(), bytes.size());
}

// Reads the first 8 bytes of the field in host byte order. The Y tests compare this with the
// expected integer count of ten-thousandths.
int64_t Int64(TableHandle* h, int f) {
  int64_t v;
  memcpy(&v, h->recordBuffer + h->fields[f].offset, 8);
  return v;
}

// Values no text setter can store; the cases use them to check that a refused value leaves the
// field's bytes unchanged.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// Each test works on its own copy of the setter table.
class FieldSetters : public ::testing::Test {
 protected:
  // An ASSERT in SetUp ends the test before the body runs, so no test body sees a null handle.
  void SetUp() override {
    ASSERT_NE(table_.h, nullptr);
    h = table_.h;
  }
  // Declared before table_ on purpose: members are built in declaration order, and table_'s
  // initializer calls SetterTable(dir_). They are destroyed in reverse, so the table is closed
  // before its directory goes away.
  tt::ScratchDir dir_;
  tt::Table table_{SetterTable(dir_)};
  TableHandle* h = nullptr;
};

// Each case sets a field from a known starting content and checks the
// bytes stored and the display text read back.
TEST_F(FieldSetters, StoredBytesAndDisplayTexts) {
  // The enum indexes are only valid if the table opened with exactly the declared fields.
  ASSERT_EQ(h->numFields, kCount);
  struct Case {
    const char* what;
    int f;
    std::string before;
    std::function<void(TableHandle*)> set;
    std::string bytes;
    std::string display;  // empty: not checked
  };
  // Expected O bytes for 1.5 and -1.5, following the encoding checked in DoublesOfAnyValue. The
  // bits of 1.5 are 0x3FF8000000000000, and setting the sign bit gives BF F8 00…. The bits of -1.5
  // are 0xBFF8000000000000, and inverting them gives 40 07 FF….
  const std::string o15("\xBF\xF8\0\0\0\0\0\0", 8), om15("\x40\x07\xFF\xFF\xFF\xFF\xFF\xFF", 8);
  // The binary expectations are little-endian. For example, -1.23456 is cut to -12345
  // ten-thousandths, which is 0x…FFCFC7 and is stored as C7 CF FF…. Likewise 0.57 becomes 5700
  // (0x1644), stored as 44 16 00…, and 2.5 as a double is 0x4004000000000000, whose last two bytes
  // are 04 40.
  const Case cases[] = {
      {"string over old bytes", kC5, "vwxyz", [](TableHandle* h) { SetString(h, kC5, "abc"); }, "abcyz", "abcyz"},
      {"string cut to field", kC5, "     ", [](TableHandle* h) { SetString(h, kC5, "abcdefgh"); }, "abcde", ""},
      {"numeric rounds", kN50, "     ", [](TableHandle* h) { SetNumeric(h, kN50, 3.6); }, "    4", "    4"},
      {"numeric negative", kN50, "     ", [](TableHandle* h) { SetNumeric(h, kN50, -17.4); }, "  -17", ""},
      {"numeric too long", kN50, "    9", [](TableHandle* h) { SetNumeric(h, kN50, 123456); }, "    9", ""},
      {"numeric NaN", kN50, "    9", [](TableHandle* h) { SetNumeric(h, kN50, kNaN); }, "    9", ""},
      {"float", kN82, "        ", [](TableHandle* h) { SetFloat(h, kN82, 3.14159); }, "    3.14", "    3.14"},
      {"float rounds half up", kN82, "        ", [](TableHandle* h) { SetFloat(h, kN82, 2.675001); }, "    2.68", ""},
      {"float negative", kN82, "        ", [](TableHandle* h) { SetFloat(h, kN82, -1234.5); }, "-1234.50", ""},
      {"float zero point", kN32, "   ", [](TableHandle* h) { SetFloat(h, kN32, 0.5); }, ".50", ".50"},
      {"float digit kept", kN32, ".25", [](TableHandle* h) { SetFloat(h, kN32, 5.5); }, ".25", ".25"},
      {"float integer part too long", kN62, "  1.00", [](TableHandle* h) { SetFloat(h, kN62, 12345.6); }, "  1.00", ""},
      {"float infinity", kN62, "  1.00", [](TableHandle* h) { SetFloat(h, kN62, kInf); }, "  1.00", ""},
      {"F field", kF103, "          ", [](TableHandle* h) { SetValue(h, kF103, "", -12.3456); }, "   -12.346", ""},
      {"bool", kL, " ", [](TableHandle* h) { SetBool(h, kL, 2); }, "T", "T"},
      {"bool false", kL, "T", [](TableHandle* h) { SetBool(h, kL, 0); }, "F", "F"},
      {"logical y", kL, " ", [](TableHandle* h) { SetLogical(h, kL, 'y'); }, "Y", ""},
      {"logical other", kL, "T", [](TableHandle* h) { SetLogical(h, kL, 'x'); }, " ", ""},
      {"SetValue logical", kL, " ", [](TableHandle* h) { SetValue(h, kL, "n", 0); }, "N", ""},
      {"currency", kY, std::string(8, '\0'), [](TableHandle* h) { SetCurrency(h, kY, -1.23456); },
       std::string("\xC7\xCF\xFF\xFF\xFF\xFF\xFF\xFF", 8), "                 -1.2345"},
      {"currency decimal text", kY, std::string(8, '\0'), [](TableHandle* h) { SetValue(h, kY, "", 0.57); },
       std::string("\x44\x16\0\0\0\0\0\0", 8), "                  0.5700"},
      {"int", kI, std::string(4, '\0'), [](TableHandle* h) { SetInt(h, kI, -1); }, "\xFF\xFF\xFF\xFF", "        -1"},
      {"SetValue int truncates", kI, std::string(4, '\0'), [](TableHandle* h) { SetValue(h, kI, "", -2.7); },
       "\xFE\xFF\xFF\xFF", ""},
      {"SetValue int out of range", kI, "\x05\0\0\0", [](TableHandle* h) { SetValue(h, kI, "", 3e9); },
       std::string(4, '\0'), ""},
      {"SetValue int NaN", kI, std::string("\x05\0\0\0", 4), [](TableHandle* h) { SetValue(h, kI, "", kNaN); },
       std::string("\x05\0\0\0", 4), ""},
      {"double", kB8, std::string(8, '\0'), [](TableHandle* h) { SetValue(h, kB8, "", 2.5); },
       std::string("\0\0\0\0\0\0\x04\x40", 8), "                2.50"},
      {"level 7 positive", kO, std::string(8, '\0'), [](TableHandle* h) { SetInvertedDouble(h, kO, 1.5); }, o15,
       "          1.50000000"},
      {"level 7 negative", kO, std::string(8, '\0'), [](TableHandle* h) { SetValue(h, kO, "", -1.5); }, om15,
       "         -1.50000000"},
      {"date-time 8 bytes", kT8, std::string(8, '\0'),
       [](TableHandle* h) { SetDateTime(h, kT8, 2004, 9, 9, 12, 34, 56); },
       std::string("\x0A\x6F\x25\x00\x80\x29\xB3\x02", 8), ""},
      {"date-time year 0", kT8, std::string(8, '\0'), [](TableHandle* h) { SetDate(h, kT8, 0, 1, 1); },
       std::string("\xE4\x42\x1A\x00\0\0\0\0", 8), ""},
      {"date-time 14 chars", kT14, std::string(14, ' '),
       [](TableHandle* h) { SetDateTime(h, kT14, 2004, 9, 9, 12, 34, 56); }, "20040909123456", ""},
      {"date-time 14 chars, hours too wide", kT14, std::string(14, ' '),
       [](TableHandle* h) { SetDateTime(h, kT14, 2004, 9, 9, 123, 34, 56); }, std::string(14, ' '), ""},
      {"date into D", kD, "        ", [](TableHandle* h) { SetDateTime(h, kD, 2004, 9, 9, 1, 2, 3); }, "20040909",
       "20040909"},
      {"month 13 leaves the field", kD, "20040101", [](TableHandle* h) { SetDate(h, kD, 2004, 13, 1); }, "20040101",
       ""},
      {"month 0 leaves the field", kT8, std::string(8, '\x01'), [](TableHandle* h) { SetDate(h, kT8, 2004, 0, 1); },
       std::string(8, '\x01'), ""},
      {"huge year leaves the field", kT8, std::string(8, '\x01'),
       [](TableHandle* h) { SetDate(h, kT8, 2000000000, 1, 1); }, std::string(8, '\x01'), ""},
      {"negative year leaves the field", kD, "20040101", [](TableHandle* h) { SetDate(h, kD, -5, 1, 1); },
       "20040101", ""},
      {"text date cleared", kD, "20040101", [](TableHandle* h) { SetDateS(h, kD, ""); }, "        ", ""},
      {"short int field", kI2, "\x07\x07", [](TableHandle* h) { SetInt(h, kI2, -1); }, "\x07\x07", ""},
      {"short double field", kB4, "abcd", [](TableHandle* h) { SetDouble(h, kB4, 1.0); }, "abcd", ""},
      {"short currency field", kY4, "abcd", [](TableHandle* h) { SetCurrency(h, kY4, 1.0); }, "abcd", ""},
      {"short level 7 field", kO4, "abcd", [](TableHandle* h) { SetInvertedDouble(h, kO4, 1.0); }, "abcd", ""},
  };
  // Every case starts from a cleared record with a known sentinel, so no case depends on an
  // earlier one.
  for (const Case& c : cases) {
    ClearRecord(h);
    // NEXT directly follows I2, so a setter that writes past I2 changes this text. The check after
    // the setter catches that.
    Put(h, kNext, "NEXTNEXT");
    Put(h, c.f, c.before);
    c.set(h);
    EXPECT_EQ(Bytes(h, c.f), c.bytes) << c.what;
    // The display text is compared only where a case gives one; the byte comparison above always
    // runs.
    if (!c.display.empty()) EXPECT_EQ(std::string(GetStr(h, c.f)), c.display) << c.what;
    EXPECT_EQ(Bytes(h, kNext), "NEXTNEXT") << c.what;
  }
}

// Values through SetValue come back through GetValue; dates through the
// text setters come back as the display text of every date format.
TEST_F(FieldSetters, RoundTripsThroughTheGetters) {
  struct Num {
    int f;
    double x, back;
  };
  // Expected read-backs: -3.6 in N(5,0) rounds to -4, and 1.2345 in Y is cut toward zero.
  // 2147483647.5 is out of range for I, so the setter leaves the field alone and the cleared
  // record reads back 0.
  const Num nums[] = {{kN50, -3.6, -4}, {kN82, -0.005, -0.01}, {kN82, 99999.994, 99999.99}, {kN32, 0.994, 0.99},
                      {kF103, 123.4566, 123.457}, {kY, -92233720368.5477, -92233720368.5477},
                      {kY, 1.23456789, 1.2345}, {kI, 2147483647.0, 2147483647}, {kI, 2147483647.5, 0}, {kI, -2147483648.0, -2147483648.0},
                      {kB8, -1e300, -1e300}, {kB8, 5e-324, 5e-324}, {kO, 0.0, 0.0}, {kO, -1e-300, -1e-300},
                      {kO, 123456789.125, 123456789.125}};
  for (const Num& n : nums) {
    ClearRecord(h);
    SetValue(h, n.f, "", n.x);
    EXPECT_DOUBLE_EQ(GetValue(h, n.f), n.back) << h->fields[n.f].name << " " << n.x;
  }
  // Dates in each format: the display text parses back to the same bytes.
  const struct {
    int y, m, d, hh, mm, ss;
  } moments[] = {{2004, 3, 15, 0, 0, 0}, {2000, 2, 29, 23, 59, 59}, {1, 1, 1, 0, 0, 1}, {9999, 12, 31, 12, 0, 0},
                 {1900, 2, 28, 6, 7, 8}};
  // For each display format, a moment is stored with dateFormat 0 so that the stored bytes never
  // depend on the format. It is then displayed in the format under test, cleared, and parsed back
  // from that text.
  for (int format = 0; format <= 3; ++format) {
    for (const auto& mo : moments) {
      for (int f : {kD, kT8, kT14}) {
        if (f == kT8 && format == 0) continue;  // shown as its raw bytes
        h->dateFormat = 0;
        ClearRecord(h);
        SetDateTime(h, f, mo.y, mo.m, mo.d, mo.hh, mo.mm, mo.ss);
        const std::string stored = Bytes(h, f);
        h->dateFormat = format;
        const std::string text = GetStr(h, f);
        ClearRecord(h);
        // D fields are parsed through SetDateS, while T fields take the text through SetValue, so
        // both text entry points are covered.
        if (f == kD)
          SetDateS(h, f, text.c_str());
        else
          SetValue(h, f, text.c_str(), 0);
        EXPECT_EQ(Bytes(h, f), stored) << "format " << format << " " << text;
        const DTRecord dt = GetDT(h, f);
        EXPECT_EQ(dt.year, mo.y);
        // GetDT counts months from 0, so March comes back as 2.
        EXPECT_EQ(dt.month, mo.m - 1);
        EXPECT_EQ(dt.day, mo.d);
        // Only D fields have no time part. For T fields the time is compared as seconds of the
        // day, so 23:59:59 must give 86399.
        if (f != kD) EXPECT_EQ(dt.hours * 3600 + dt.minutes * 60 + dt.seconds, mo.hh * 3600 + mo.mm * 60 + mo.ss);
      }
    }
  }
  h->dateFormat = 1;
  ClearRecord(h);
  // In format 1, text after the date is ignored, and an all-zero date clears the field to blanks.
  SetDateS(h, kD, "15.03.2004 and more");
  EXPECT_EQ(Bytes(h, kD), "20040315");
  SetDateS(h, kD, "00.00.0000");
  EXPECT_EQ(Bytes(h, kD), "        ");
  h->dateFormat = 0;
  SetDateS(h, kD, "2004031599");  // cut at 8 characters
  EXPECT_EQ(Bytes(h, kD), "20040315");

  // Seconds since 1970 in local time.
  const int32_t when = 1094733296;
  time_t tt0 = when;
  // The expected text comes from the C library's localtime on the same machine, so the check holds
  // in any time zone.
  const struct tm* lt = localtime(&tt0);
  ASSERT_NE(lt, nullptr);
  ClearRecord(h);
  SetDateTimeI(h, kT14, when);
  char want[32];
  snprintf(want, sizeof want, "%04d%02d%02d%02d%02d%02d", lt->tm_year + 1900, lt->tm_mon + 1, lt->tm_mday,
           lt->tm_hour, lt->tm_min, lt->tm_sec);
  EXPECT_EQ(Bytes(h, kT14), want);
}

// The display of N fields with one integer place drops only a leading
// zero, so a digit is never lost.
TEST_F(FieldSetters, OneIntegerPlaceKeepsItsDigit) {
  Put(h, kN32, "5.5");
  EXPECT_EQ(std::string(GetStr(h, kN32)), "5.50");
  Put(h, kN32, "0.5");
  EXPECT_EQ(std::string(GetStr(h, kN32)), ".50");
  Put(h, kN32, ".25");
  // Zero has no integer digit to drop, so it fits N(3,2) as ".00".
  SetFloat(h, kN32, 0.0);
  EXPECT_EQ(Bytes(h, kN32), ".00");
  SetFloat(h, kN32, -0.5);  // "-0.50" does not fit
  EXPECT_EQ(Bytes(h, kN32), ".00");
}

// SetCurrency (and SetValue on Y): the shortest decimal text of the double,
// times 10000, cut toward zero; values beyond the 64-bit range and values
// that are no finite number leave the field as it was.
TEST_F(FieldSetters, CurrencyFromTheShortestDecimalText) {
  // Every byte of this sentinel differs, so a setter that writes only part of the field would
  // still fail the comparison.
  const int64_t unchanged = 0x0102030405060708;
  const struct {
    double x;
    int64_t stored;
  } cases[] = {
      {0.57, 5700},
      {123456789012.3456, 1234567890123456},
      {98765432109876.54, 987654321098765400},
      {10000000000000.01, 100000000000000100},
      {-1.23456, -12345},
      {-0.00009, 0},
      {0.0001, 1},
      {1e-300, 0},
      {92233720368.5477, 922337203685477},
      {922337203685477.0, 9223372036854770000},
      {-922337203685477.0, -9223372036854770000},
      {1e15, unchanged},
      {-1e300, unchanged},
      {kInf, unchanged},
      {-kInf, unchanged},
      {kNaN, unchanged},
  };
  for (const auto& c : cases) {
    // SetCurrency and SetValue on a Y field must give the same integer for every value.
    for (int viaValue = 0; viaValue <= 1; ++viaValue) {
      Put(h, kY, std::string(reinterpret_cast<const char*>(&unchanged), 8));
      if (viaValue) SetValue(h, kY, "", c.x);
      else SetCurrency(h, kY, c.x);
      EXPECT_EQ(Int64(h, kY), c.stored) << c.x << (viaValue ? " through SetValue" : "");
    }
  }
}

namespace {

// The currency integer worked out from texts: the shortest text of x (of
// several as short, the one nearest zero), times 10000, cut toward zero;
// false beyond the 64-bit range.
bool CurrencyFromText(double x, int64_t* out) {
  // The shortest round-trip text comes from std::to_chars in scientific form. Take 0.57: it prints
  // "5.7e-01", giving digits 57, count 2 and exponent -1.
  char text[64];
  *std::to_chars(text, text + 63, x, std::chars_format::scientific).ptr = 0;
  const bool negative = text[0] == '-';
  uint64_t digits = 0;
  int count = 0;
  const char* p = text + (negative ? 1 : 0);
  for (; *p != 'e'; ++p)
    if (*p != '.') digits = digits * 10 + uint64_t(*p - '0'), ++count;
  const int exponent = atoi(p + 1);
  uint64_t least = 1;
  for (int i = 1; i < count; ++i) least *= 10;
  // Among texts with the same number of digits, lower mantissas are tried while they still parse
  // back to x, which picks the one nearest zero. The loop never drops below 10^(count-1), so the
  // digit count stays the same.
  for (; digits > least; --digits) {
    const std::string other = (negative ? "-" : "") + std::to_string(digits - 1) + "e" +
                              std::to_string(exponent - (count - 1));
    double back = 0;
    std::from_chars(other.data(), other.data() + other.size(), back);
    if (back != x) break;
  }
  // The value is digits × 10^(exponent-(count-1)), and multiplying by 10000 adds 4 to the power.
  // For 0.57 the shift is -1+4-1 = 2, giving 5700. For 1.23456 the shift is 0+4-5 = -1, and
  // integer division cuts 123456 to 12345, which is a cut toward zero.
  int shift = exponent + 4 - (count - 1);
  for (; shift < 0 && digits; ++shift) digits /= 10;
  for (; shift > 0 && digits; --shift) {
    // The overflow check comes before the multiply, since an unsigned product would wrap silently.
    if (digits > UINT64_MAX / 10) return false;
    digits *= 10;
  }
  // A negative result may reach INT64_MAX+1 in magnitude, because INT64_MIN has no positive
  // counterpart.
  if (digits > (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX))) return false;
  *out = negative ? int64_t(0 - digits) : int64_t(digits);
  return true;
}

}  // namespace

// The currency setter against the same rule worked out from texts, for
// values of every size and for the doubles next to ten-thousandths.
TEST_F(FieldSetters, CurrencyAgreesWithTheDecimalTexts) {
  std::mt19937_64 rng(20040909);
  std::vector<double> values;
  for (int i = 0; i < 20000; ++i) {
    // Magnitudes are spread evenly in the exponent from 1e-6 up to 1e15. Multiplying by 1 to 2
    // spreads the mantissas, so values both within and beyond the 64-bit range are covered.
    const double magnitude = std::pow(10.0, -6.0 + 21.0 * double(rng() % 1000000) / 1e6);
    values.push_back((rng() & 1 ? -1 : 1) * magnitude * (1.0 + double(rng() % 1000) / 1000));
  }
  for (int i = 0; i < 5000; ++i) {
    // The rng result is first reduced below INT64_MAX, so the integer is never negative. Dividing
    // by 10000 then gives the double nearest a ten-thousandth, and its two neighbours test the
    // truncation on each side of it.
    const double tenThousandths = double(int64_t(rng() % 9223372036854775807ull) >> (rng() % 63));
    const double exact = tenThousandths / 10000;
    values.push_back(std::nextafter(exact, 0.0));
    values.push_back(exact);
    values.push_back(std::nextafter(exact, 1e300));
  }
  for (double x : {0.0, -0.0, 5e-324, 1e-4, 0.00015, 922337203685477.5, 922337203685477.625, -922337203685477.625,
                   std::ldexp(1.0, 49), std::nextafter(std::ldexp(1.0, 49), 0.0), std::ldexp(1.0, 50)})
    values.push_back(x);
  const int64_t unchanged = 0x0102030405060708;
  for (double x : values) {
    // CurrencyFromText leaves want as the sentinel when it refuses a value, so a refusal is
    // expected to leave the field unchanged.
    int64_t want = unchanged;
    CurrencyFromText(x, &want);
    Put(h, kY, std::string(reinterpret_cast<const char*>(&unchanged), 8));
    SetCurrency(h, kY, x);
    // ASSERT stops at the first disagreement rather than reporting thousands. Printing with
    // hexfloat shows the exact double.
    ASSERT_EQ(Int64(h, kY), want) << std::hexfloat << x;
  }
}

// B fields of 8 bytes and O fields take every double, infinities and NaN
// included, and read back exactly; the text setters of N, F and Y fields
// keep refusing what is no finite number.
TEST_F(FieldSetters, DoublesOfAnyValue) {
  const std::string previous(8, '\x11');
  const double values[] = {kInf, -kInf, kNaN, 1.5, -0.25, 5e-324};
  for (double x : values) {
    uint64_t bits;
    memcpy(&bits, &x, 8);
    for (int way = 0; way < 2; ++way) {
      SCOPED_TRACE(std::to_string(x) + (way ? " through SetValue" : ""));
      Put(h, kB8, previous);
      if (way) SetValue(h, kB8, "", x);
      else SetDouble(h, kB8, x);
      EXPECT_EQ(Bytes(h, kB8), std::string(reinterpret_cast<const char*>(&bits), 8));
      const double back = GetDouble(h, kB8);
      EXPECT_EQ(memcmp(&back, &x, 8), 0);
      Put(h, kO, previous);
      if (way) SetValue(h, kO, "", x);
      else SetInvertedDouble(h, kO, x);
      // O fields store a negative double with all bits inverted, and any other value with its sign
      // bit set, as big-endian bytes. For non-NaN values, an unsigned byte comparison then orders
      // them by value.
      const uint64_t encoded = x < 0 ? ~bits : bits | (uint64_t(1) << 63);
      std::string be;
      for (int i = 0; i < 8; ++i) be += char(uint8_t(encoded >> (56 - 8 * i)));
      EXPECT_EQ(Bytes(h, kO), be);
      // Decoded as every level 7 reader does.
      uint64_t v = 0;
      for (unsigned char b : Bytes(h, kO)) v = v << 8 | b;
      // A set top bit marks a non-negative value. Clearing that bit, or inverting the bits of a
      // negative value first, recovers the magnitude.
      const bool positive = v >> 63;
      v = (positive ? v : ~v) & ~(uint64_t(1) << 63);
      double decoded;
      memcpy(&decoded, &v, 8);
      if (!positive) decoded = -decoded;
      // NaN never compares equal to itself, so only its NaN-ness is checked.
      if (std::isnan(x)) EXPECT_TRUE(std::isnan(decoded));
      else EXPECT_EQ(decoded, x);
    }
  }
  // After a finite value is stored, infinities and NaN must change no byte of these text and
  // currency fields.
  for (int f : {kN82, kF103, kY})
    for (double x : {kInf, -kInf, kNaN}) {
      ClearRecord(h);
      SetValue(h, f, "", 1.0);
      const std::string before = Bytes(h, f);
      SetValue(h, f, "", x);
      EXPECT_EQ(Bytes(h, f), before) << h->fields[f].name << " " << x;
    }
}
