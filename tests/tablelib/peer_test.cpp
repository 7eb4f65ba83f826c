// Every field of every record of the peer-made fixtures, read through the
// library, against what python3-dbfread reads from the same files
// (fixtures/expected.txt, made by make_fixtures.sh).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "test_util.h"

namespace {

// The month is held from 0, so month 0 prints as "01"; the text matches the listing's date or
// date-time form.
std::string DateText(const DTRecord& d, bool withTime) {
  char buf[64];
  if (withTime)
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month + 1, d.day, d.hours, d.minutes,
             d.seconds);
  else
    snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month + 1, d.day);
  return buf;
}

TEST(PeerFixtures, EveryFieldMatchesDbfread) {
  // Each line is tab-separated: file, record, field, kind, value.
  std::ifstream in(tt::FixturePath("expected.txt"));
  ASSERT_TRUE(in.good());
  std::map<std::string, std::unique_ptr<tt::Table>> tables;
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string file, kind, value;
    int rec = 0, f = 0;
    std::getline(ls, file, '\t');
    ls >> rec;
    ls.ignore();
    ls >> f;
    ls.ignore();
    std::getline(ls, kind, '\t');
    std::getline(ls, value);
    // One handle per file, opened at its first line and kept for every later line of that file.
    auto& t = tables[file];
    if (!t) t.reset(new tt::Table(tt::FixturePath(file)));
    TableHandle* h = t->h;
    ASSERT_NE(h, nullptr) << file;
    ASSERT_EQ(ReadRecord(h, rec), 1) << file << " record " << rec;
    const std::string where = file + " record " + std::to_string(rec) + " field " + std::to_string(f) + " (" +
                              char(GetFieldType(h, f)) + ")";
    // Set again on every line because the null and memo branches change it on a handle that later
    // lines share.
    h->trimMode = 1;
    ASSERT_NE(GetStr(h, f), nullptr) << where;
    if (kind == "S") {
      EXPECT_EQ(tt::Hex(GetString(h, f)), value) << where;
    } else if (kind == "N" || kind == "I") {
      // A null number reads as value 0 and, with trimMode 3, as an empty string.
      if (value == "null") {
        EXPECT_EQ(GetValue(h, f), 0.0) << where;
        h->trimMode = 3;
        EXPECT_STREQ(GetString(h, f), "") << where;
      } else {
        const double want = strtod(value.c_str(), nullptr);
        // The tolerance scales with the value but never falls below 1e-12: a wanted 2.5e6 allows
        // 2.5e-6.
        EXPECT_NEAR(GetValue(h, f), want, 1e-12 * std::fmax(1.0, std::fabs(want))) << where;
        if (kind == "I") {
          EXPECT_EQ(GetInt(h, f), atol(value.c_str())) << where;
        }
      }
    } else if (kind == "D" || kind == "T") {
      if (value == "null") {
        // GetDateTime returns -1 for a null date and 0 for one it read.
        EXPECT_EQ(GetDateTime(h, f), -1) << where;
      } else {
        EXPECT_EQ(GetDateTime(h, f), 0) << where;
        EXPECT_EQ(DateText(GetDT(h, f), kind == "T"), value) << where;
      }
    } else if (kind == "L") {
      EXPECT_EQ(GetBool(h, f), value == "1" ? 1 : 0) << where;
    } else if (kind == "M") {
      h->trimMode = 0;
      // Memo fields are checked by the library's own text; trimMode 0 keeps the trailing space of
      // "Full memo ".
      EXPECT_STREQ(GetStr(h, f), value == "empty" ? "Empty memo" : "Full memo ") << where;
    } else {
      ADD_FAILURE() << "unknown kind " << kind;
    }
    ++checked;
  }
  // Guards against an empty or unread listing passing with nothing checked.
  EXPECT_GT(checked, 0);
}

TEST(PeerFixtures, HeadersAndStatus) {
  struct Case {
    const char* file;
    int status;
    int version;  // as the handle holds it
    int memoType;
    const char* memoExt;
    int level7;
    int fields;
    int records;
  } cases[] = {
      {"dbase3.dbf", 0, 0x83, 0, ".dbt", 0, 8, 6},
      {"dbase4.dbf", kStatusBadVersion, 0xF5, 1, ".fpt", 0, 8, 6},  // XBase writes 0x84
      {"foxpro.dbf", 0, 0xF5, 1, ".fpt", 0, 7, 4},
      {"vfp.dbf", 0, 0x30, 3, ".fpt", 0, 8, 4},
      {"level7.dbf", 0, 0x04, 7, ".dbt", 1, 7, 4},
      {"level7small.dbf", 0, 0x8C, 7, ".dbt", 1, 1, 0},
  };
  for (const Case& c : cases) {
    tt::Table t(tt::FixturePath(c.file));
    ASSERT_NE(t.h, nullptr) << c.file;
    TableHandle* h = t.h;
    EXPECT_EQ(h->status, c.status) << c.file;
    // header[0] is the version byte as the handle holds it, which for dbase4.dbf differs from the
    // file's byte per the case's comment.
    EXPECT_EQ(h->header[0], c.version) << c.file;
    EXPECT_EQ(GetMemoType(h), c.memoType) << c.file;
    const std::string memo = h->memoPath;
    EXPECT_EQ(memo.substr(memo.size() - 4), c.memoExt) << c.file;
    EXPECT_EQ(h->level7, c.level7) << c.file;
    // Level 7 tables use a 68-byte header and 48-byte field descriptors; the others use 32 for
    // both.
    EXPECT_EQ(h->headerSize, c.level7 ? 68 : 32) << c.file;
    EXPECT_EQ(h->descriptorSize, c.level7 ? 48 : 32) << c.file;
    EXPECT_EQ(fieldcount(h), c.fields) << c.file;
    EXPECT_EQ(reccount(h), c.records) << c.file;
    // fieldno accepts the last field index and gives -1 one past it.
    EXPECT_EQ(fieldno(h, c.fields - 1), c.fields - 1) << c.file;
    EXPECT_EQ(fieldno(h, c.fields), -1) << c.file;
    // Offsets start at 1 because byte 0 of a record is the deletion flag; after the loop offset
    // equals the record length.
    int offset = 1;
    for (int f = 0; f < c.fields; ++f) {
      EXPECT_EQ(h->fields[f].offset, offset) << c.file << " field " << f;
      offset += GetLenField(h, f);
    }
    uint16_t recordLength;
    // Header bytes 10 and 11 hold the record length, read in host order, which matches the
    // little-endian file on Windows.
    memcpy(&recordLength, h->header + 10, 2);
    EXPECT_EQ(recordLength, offset) << c.file;
  }
}

TEST(PeerFixtures, Level7Fields) {
  tt::Table t(tt::FixturePath("level7.dbf"));
  ASSERT_NE(t.h, nullptr);
  TableHandle* h = t.h;
  // A 32-character level 7 name is cut to 31 and terminated.
  EXPECT_STREQ(GetFieldName(h, 6), "LONGNAME_WITH_THIRTY_TWO_CHARS_");
  // The lower-case lookup finds the upper-case name, so the search ignores case.
  EXPECT_EQ(GetFieldNum(h, "longname_with_thirty_two_chars_"), 6);
  const double values[] = {1.5, -1.5, 0.0, -123456.789};
  const int ids[] = {1, 2, 3, 2147483647};
  for (int r = 0; r < 4; ++r) {
    ASSERT_EQ(ReadRecord(h, r), 1);
    EXPECT_EQ(GetValue(h, 2), values[r]) << r;
    char want[64];
    // GetStr shows a Double with width 20 and 8 decimals, so 1.5 becomes "1.50000000" padded on
    // the left to 20 characters.
    snprintf(want, sizeof want, "%20.8f", values[r]);
    EXPECT_STREQ(GetStr(h, 2), want) << r;
    EXPECT_EQ(GetInt(h, 1), ids[r]);
    EXPECT_STREQ(GetTypeName(h, 1), "Integer");
    EXPECT_STREQ(GetTypeName(h, 2), "Double");
    EXPECT_STREQ(GetTypeName(h, 3), "DateTime");
    // '@' values are displayed from an all-zero record in formats 1-3.
    h->dateFormat = 1;
    EXPECT_STREQ(GetStr(h, 3), "00.01.0000 00:00:00");
    h->dateFormat = 0;
    // With dateFormat 0 the shown value is the same as the field's raw string.
    const std::string shown = GetStr(h, 3);
    EXPECT_EQ(shown, std::string(GetString(h, 3)));
  }
}

}  // namespace
