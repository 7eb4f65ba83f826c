// The SQL statement: verbs and return codes, the column list (display
// order, calculated fields), WHERE as a filter and ORDER BY as a sort, with
// and without a handle.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// NAME C(8), CITY C(8), AGE N(3), PRICE N(6,2).
const std::vector<std::string> kRecords = {
    "SMITH   Boston   35 12.50", "JONES   Austin   25  3.00", "BROWN   Denver   45 -1.50",
    "ADAMS   Boston   29 20.00", "MILLER  Paris    31  7.25",
};

// Builds the four-field, five-record table in a scratch directory and opens it. Members are
// destroyed in reverse order, so t and its open table go before dir.
struct People {
  tt::ScratchDir dir;
  std::string path;
  std::unique_ptr<tt::Table> t;
  People() {
    path = dir.Path("people.dbf");
    tt::WriteFileBytes(path, tt::BuildTable({{"NAME", 'C', 8, 0}, {"CITY", 'C', 8, 0}, {"AGE", 'N', 3, 0},
                                             {"PRICE", 'N', 6, 2}},
                                            kRecords));
    t.reset(new tt::Table(path));
  }
  // The handle belongs to t and is valid only while this People lives.
  TableHandle* h() const { return t->h; }
};

// Returns the first n display-order entries, one fieldno call per position; in the cases below,
// unused positions come back as -1.
std::vector<int32_t> Display(TableHandle* h, int n) {
  std::vector<int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(fieldno(h, i));
  return out;
}

// The names shown at the positions of the view.
std::vector<std::string> Names(TableHandle* h) {
  std::vector<std::string> out;
  // Walks the view by position and stops at the first record that fails to read. The count comes
  // from reccount, so any filter or sort in force shapes the result.
  for (int32_t i = 0; i < reccount(h); ++i) {
    if (!ReadRecord(h, i)) break;
    std::string name = GetString(h, 0);
    // Trims the trailing blanks of the C(8) name. For an all-blank name, find_last_not_of gives
    // npos, npos + 1 wraps to 0, and the whole string is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    out.push_back(name);
  }
  return out;
}

// ExecSQL takes a non-const char pointer, so the statement is copied into a zero-terminated buffer
// of its own instead of passing c_str().
int32_t Exec(TableHandle* h, const std::string& statement, StatementCallback callback = nullptr) {
  std::vector<char> text(statement.begin(), statement.end());
  text.push_back(0);
  return ExecSQL(h, text.data(), callback);
}

// The NAME values in record order, which is what Names returns when no filter and no sort are in
// force.
const std::vector<std::string> kFileOrder = {"SMITH", "JONES", "BROWN", "ADAMS", "MILLER"};

TEST(Sql, StatementsAndReturnCodes) {
  // display shows how the column list rearranges the order: "SELECT CITY;AGE" gives {1, 2, 0, 3},
  // with the chosen fields first and the rest after them in file order, while fieldcount counts
  // only the chosen two. By the expected rows, '{' and '}' in WHERE select ages below and above
  // 30. The expected codes are 1 for an unrecognised verb or empty text (a leading space, CREATE
  // without TABLE), 3 for an empty column list and 4 for a missing FROM.
  struct Case {
    const char* statement;
    int32_t code;
    std::vector<int32_t> display;  // the first six entries
    int32_t columns;               // fieldcount
    std::vector<std::string> names;
    int32_t descending;
  } const cases[] = {
      {"'SELECT * FROM orders'", 0, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"\"SELECT * FROM orders\"", 0, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"SELECT NAME, CITY FROM x", 0, {0, 1, 2, 3, -1, -1}, 2, kFileOrder, 0},
      {"SELECT CITY;AGE FROM x", 0, {1, 2, 0, 3, -1, -1}, 2, kFileOrder, 0},
      {"SELECT PRICE NAME FROM x", 0, {3, 0, 2, 1, -1, -1}, 2, kFileOrder, 0},
      {"SELECT PRICE AS COST FROM x", 0, {3, 4, 2, 0, 1, -1}, 2, kFileOrder, 0},
      {"SELECT PRICE*2 AS DOUBLE FROM x", 0, {4, 1, 2, 3, 0, -1}, 1, kFileOrder, 0},
      {"SELECT NAME, NAME FROM x", 0, {0, 1, 2, 3, -1, -1}, 1, kFileOrder, 0},
      {"SELECT AS NAME FROM x", 0, {0, 1, 2, 3, -1, -1}, 1, kFileOrder, 0},
      {"SELECT NAME AS FROM x", 0, {0, 1, 2, 3, -1, -1}, 1, kFileOrder, 0},
      {"SELECT nosuch FROM x", 0, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"SELECT * FROM x WHERE AGE{30 ORDER BY NAME DESC", 0, {0, 1, 2, 3, -1, -1}, 4, {"JONES", "ADAMS"}, 1},
      {"SELECT * FROM x WHERE AGE}30 ORDER BY NAME", 0, {0, 1, 2, 3, -1, -1}, 4, {"BROWN", "MILLER", "SMITH"}, 0},
      {"SELECT * FROM x ORDER BY AGE WHERE NAME<'M'", 0, {0, 1, 2, 3, -1, -1}, 4, {"JONES", "ADAMS", "BROWN"}, 0},
      {"SELECT * FROM x ORDER BY NAME ASC CITY DESC", 0, {0, 1, 2, 3, -1, -1}, 4,
       {"ADAMS", "BROWN", "JONES", "MILLER", "SMITH"}, 0},
      {"SELECT * FROM x ORDER BY NAME ASC, CITY DESC", 0, {0, 1, 2, 3, -1, -1}, 4,
       {"SMITH", "MILLER", "JONES", "BROWN", "ADAMS"}, 1},
      {"SELECT * FROM x ORDER BY CITY;NAME", 0, {0, 1, 2, 3, -1, -1}, 4,
       {"JONES", "ADAMS", "SMITH", "BROWN", "MILLER"}, 0},
      {"select name from x where price{5 order by age desc", 0, {0, 1, 2, 3, -1, -1}, 1, {"BROWN", "JONES"}, 1},
      {"SELECT\tCITY\nFROM\rx\tWHERE\tAGE>30\nORDER BY\tPRICE", 0, {1, 0, 2, 3, -1, -1}, 1,
       {"BROWN", "MILLER", "SMITH"}, 0},
      {"SELECTALL * FROM x", 0, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"SELECT * FROM x WHERE", 0, {0, 1, 2, 3, -1, -1}, 4, {}, 0},
      {"SELECT * FROM x ORDER BY", 0, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"SELECT * FROM", 0, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"SELECT FROM x", 3, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"SELECT ;, FROM x WHERE AGE>30", 3, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"SELECT *", 4, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"SELECTFROM x", 4, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"SELECT NAME FROMx WHERE AGE>30", 4, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"UPDATE x SET a=1", 0, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"insert into x values (1)", 0, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"DELETE FROM x WHERE AGE>30", 0, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"Create Table y (a int)", 0, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"CREATE y", 1, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"HELLO", 1, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {" SELECT * FROM x", 1, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"'", 1, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
      {"", 1, {0, 1, 2, 3, -1, -1}, 4, kFileOrder, 0},
  };
  // Each case gets a fresh People, so no display order, filter, sort or calculated field left by
  // one statement reaches the next.
  for (const Case& c : cases) {
    People p;
    TableHandle* h = p.h();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Exec(h, c.statement), c.code) << c.statement;
    EXPECT_EQ(Display(h, 6), c.display) << c.statement;
    EXPECT_EQ(fieldcount(h), c.columns) << c.statement;
    EXPECT_EQ(Names(h), c.names) << c.statement;
    EXPECT_EQ(h->descending, c.descending) << c.statement;
    // A refused statement must leave no calculated fields, filter text or sort order behind.
    if (c.code != 0) {
      EXPECT_EQ(h->calcFields, nullptr) << c.statement;
      EXPECT_EQ(h->filterText, nullptr) << c.statement;
      EXPECT_EQ(h->orderRecs, nullptr) << c.statement;
    }
    // Releases any calculated fields the statement made before People closes the table.
    FreeMemCalcField(h);
  }
  // With no handle and no text the code is 1.
  EXPECT_EQ(ExecSQL(nullptr, nullptr, nullptr), 1);
}

TEST(Sql, ColumnsFromAsExpressions) {
  People p;
  TableHandle* h = p.h();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(Exec(h, "SELECT NAME, PRICE*2 AS TWICE, TRIM(CITY) AS TOWN FROM people"), 0);
  EXPECT_EQ(fieldcount(h), 3);
  ASSERT_NE(h->calcFields, nullptr);
  EXPECT_EQ(h->calcFields->columnCount, 3);
  ASSERT_EQ(ReadRecord(h, 2), 1);
  EXPECT_STREQ(GetStr(h, fieldno(h, 0)), "BROWN   ");
  EXPECT_STREQ(GetHeader(h, fieldno(h, 1)), "TWICE");
  // BROWN's PRICE is -1.50. Doubled it is -3, shown as "-3.000000" right-aligned in 20 characters,
  // behind 11 blanks.
  EXPECT_STREQ(GetStr(h, fieldno(h, 1)), "           -3.000000");
  // TRIM removes the trailing blanks of "Denver  ".
  EXPECT_STREQ(GetStr(h, fieldno(h, 2)), "Denver");
  // Looking the calculated field up by its AS name gives the same index as display position 2.
  EXPECT_EQ(GetCalcI(h, "TOWN"), fieldno(h, 2));
  // A second statement adds its AS fields again; the earlier ones stay.
  ASSERT_EQ(Exec(h, "SELECT PRICE*2 AS TWICE FROM people ORDER BY TWICE"), 0);
  // The first statement made TWICE and TOWN at indexes 4 and 5, and this one adds a second TWICE
  // at index 6, so count is 3 and display position 0 holds 6.
  EXPECT_EQ(h->calcFields->count, 3);
  EXPECT_EQ(fieldcount(h), 1);
  EXPECT_EQ(fieldno(h, 0), 6);
  // The doubled prices -3, 6, 14.5, 25 and 40 sort ascending to BROWN, JONES, MILLER, SMITH,
  // ADAMS.
  EXPECT_EQ(Names(h), (std::vector<std::string>{"BROWN", "JONES", "MILLER", "SMITH", "ADAMS"}));
  FreeMemCalcField(h);
}

// The callback takes no arguments, so it reaches the handle and reports back through these
// globals. g_handle is null when no handle should be looked at.
TableHandle* g_handle = nullptr;
int g_calls = 0, g_columnsSeen = -1;
bool g_filterSeen = false;
// Counts the calls and, when a handle is set, records how many columns are placed and whether
// filtered records exist at that moment.
void VESKAPI OnColumns() {
  ++g_calls;
  if (g_handle) {
    g_columnsSeen = fieldcount(g_handle);
    g_filterSeen = g_handle->filterRecs != nullptr;
  }
}

// The callback comes once, with the columns placed and before the filter.
TEST(Sql, CallbackAfterTheColumns) {
  People p;
  TableHandle* h = p.h();
  ASSERT_NE(h, nullptr);
  // Set before the call so that OnColumns can read the handle while ExecSQL runs.
  g_handle = h;
  g_calls = 0;
  ASSERT_EQ(Exec(h, "SELECT NAME, AGE FROM x WHERE AGE>30 ORDER BY AGE", OnColumns), 0);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_columnsSeen, 2);
  // The statement has a WHERE, yet no filtered records exist when the callback runs.
  EXPECT_FALSE(g_filterSeen);
  // The ages above 30, sorted by age: MILLER 31, SMITH 35, BROWN 45.
  EXPECT_EQ(Names(h), (std::vector<std::string>{"MILLER", "SMITH", "BROWN"}));
  // A WHERE replaces the filter in force, stored text and all.
  ASSERT_EQ(Exec(h, "SELECT * FROM x WHERE NAME<'K'", OnColumns), 0);
  EXPECT_STREQ(h->filterText, "NAME<'K'");
  // The names come back in file order (JONES, BROWN, ADAMS). The age order of the previous
  // statement would have put ADAMS before BROWN.
  EXPECT_EQ(Names(h), (std::vector<std::string>{"JONES", "BROWN", "ADAMS"}));
  EXPECT_EQ(g_calls, 2);
  // No callback without a known verb or a FROM.
  EXPECT_EQ(Exec(h, "SELECT *", OnColumns), 4);
  // UPDATE is accepted with code 0 but, like a statement without FROM, brings no callback.
  EXPECT_EQ(Exec(h, "UPDATE", OnColumns), 0);
  EXPECT_EQ(g_calls, 2);
  // Cleared so that no later callback reads this handle after People is gone.
  g_handle = nullptr;
  FreeMemCalcField(h);
}

// Without a handle the table after FROM is opened, the statement applied
// and the table closed again.
TEST(Sql, WithoutAHandle) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("people.dbf");
  const std::string table = tt::BuildTable({{"NAME", 'C', 8, 0}, {"CITY", 'C', 8, 0}, {"AGE", 'N', 3, 0},
                                            {"PRICE", 'N', 6, 2}},
                                           kRecords);
  // The path may have blanks, tabs or line breaks around it, and the whole statement may be
  // quoted.
  const std::vector<std::string> statements = {
      "SELECT * FROM " + path,
      "SELECT NAME, PRICE*2 AS TWICE FROM \t " + path + " \r\n",
      "SELECT * FROM " + path + " WHERE AGE>30 ORDER BY NAME DESC",
      "'SELECT * FROM " + path + " ORDER BY NAME WHERE AGE>30'",
  };
  for (const std::string& s : statements) {
    // Written again each round because the round before deleted the file.
    tt::WriteFileBytes(path, table);
    g_handle = nullptr;
    g_calls = 0;
    EXPECT_EQ(Exec(nullptr, s, OnColumns), 0) << s;
    EXPECT_EQ(g_calls, 1) << s;
    // Closed: the file can be removed at once, and it is unchanged.
    EXPECT_EQ(tt::ReadFileBytes(path), table);
    EXPECT_TRUE(DeleteFileA(path.c_str())) << s;
  }
  // From here on the file is gone or the FROM names nothing, so each statement fails with 5 and
  // the callback never runs.
  g_calls = 0;
  EXPECT_EQ(Exec(nullptr, "SELECT * FROM " + path, OnColumns), 5);
  EXPECT_EQ(Exec(nullptr, "SELECT * FROM", OnColumns), 5);
  EXPECT_EQ(Exec(nullptr, "SELECT * FROM WHERE AGE>1", OnColumns), 5);
  EXPECT_EQ(Exec(nullptr, "SELECT * FROM  ORDER BY AGE", OnColumns), 5);
  // Without FROM the code is 4, as it is with a handle.
  EXPECT_EQ(Exec(nullptr, "SELECT *", OnColumns), 4);
  EXPECT_EQ(g_calls, 0);
  tt::WriteFileBytes(path, table);
  // With the table present but an empty column list, the code is 3.
  EXPECT_EQ(Exec(nullptr, "SELECT FROM " + path), 3);
  EXPECT_TRUE(DeleteFileA(path.c_str()));
  // A handle without a table.
  TableHandle closed;
  // A stack handle that has only its options set and no open table gives code 5.
  SetDefOptions(&closed);
  EXPECT_EQ(Exec(&closed, "SELECT * FROM " + path), 5);
  // No CloseBase runs on this handle, so the four date and four date-time format strings it was
  // given are freed here.
  for (int i = 0; i < 4; ++i) {
    free(closed.dateFormats[i]);
    free(closed.dateTimeFormats[i]);
  }
}

// A column list of more than 2048 words is refused; the display order never
// grows past its 2048 entries.
TEST(Sql, ColumnListLimits) {
  tt::ScratchDir dir;
  std::vector<tt::FieldSpec> fields;
  // 1500 one-byte C fields, F0 to F1499.
  for (int i = 0; i < 1500; ++i) fields.push_back({"F" + std::to_string(i), 'C', 1, 0});
  const std::string path = dir.Path("wide.dbf");
  tt::WriteFileBytes(path, tt::BuildTable(fields, {std::string(1500, 'a'), std::string(1500, 'b')}));
  tt::Table t(path);
  TableHandle* h = t.h;
  ASSERT_NE(h, nullptr);

  std::string words;
  // 2049 words, one past the limit; the names repeat after F1499.
  for (int i = 0; i < 2049; ++i) words += "F" + std::to_string(i % 1500) + " ";
  EXPECT_EQ(Exec(h, "SELECT " + words + "FROM x"), 3);
  EXPECT_EQ(h->calcFields, nullptr);
  // The refused list leaves the display order as it was.
  EXPECT_EQ(fieldno(h, 0), 0);
  EXPECT_EQ(fieldno(h, 1), 1);

  // "*", then 682 calculated fields (2047 words): 548 slots are free, so
  // the order fills all its 2048 entries and nothing beyond.
  std::string list = "* ";
  for (int i = 0; i < 682; ++i) list += "F0 AS X" + std::to_string(i) + " ";
  EXPECT_EQ(Exec(h, "SELECT " + list + "FROM x"), 0);
  EXPECT_EQ(fieldcount(h), 2048);
  // 548 = 2048 - 1500, so only 548 of the 682 calculated fields are created.
  EXPECT_EQ(h->calcFields->count, 548);
  EXPECT_EQ(fieldno(h, 1499), 1499);
  EXPECT_EQ(fieldno(h, 1500), 1500);
  EXPECT_EQ(fieldno(h, 2047), 2047);
  // These options still hold the values they had when the table was opened.
  EXPECT_EQ(h->dateFormat, 0);
  EXPECT_EQ(h->showMemoBlock, 0);
  FreeMemCalcField(h);
}

// Fragments for random statements: verbs, clauses, field names, conditions, quotes, separators,
// whitespace and operator characters.
const char* const kWords[] = {"SELECT", "select", "FROM", "WHERE", "ORDER BY", "ORDER", "BY", "ASC", "DESC",
                               "AS", "*", "NAME", "CITY", "AGE", "PRICE", "x", "AGE{30", "PRICE}5", "NAME='S'",
                               "PRICE*2", "TRIM(CITY)", "'", "\"", ",", ";", " ", "\t", "\r\n", "(", ")",
                               "UPDATE", "INSERT", "CREATE TABLE", "&", "|", "{", "}"};

// Random statements from the statement words, and mutated ones, each run
// on a handle within a time limit: a known code, nothing written past the
// statement, and a view whose positions all read.
TEST(Sql, RandomAndMutatedStatements) {
  People p;
  TableHandle* h = p.h();
  ASSERT_NE(h, nullptr);
  // A fixed seed, so a failing statement comes back on the next run.
  std::mt19937 rng(1117);
  const std::vector<std::string> seeds = {
      "SELECT * FROM x WHERE AGE{30 ORDER BY NAME DESC", "SELECT PRICE*2 AS TWICE, NAME FROM x ORDER BY TWICE ASC",
      "'SELECT NAME, CITY FROM x WHERE CITY='Boston' ORDER BY AGE'", "SELECT * FROM x ORDER BY AGE WHERE NAME<'M'"};
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    // Odd rounds take a seed statement and apply 1 to 4 edits. Even rounds join 0 to 15 random
    // words.
    if (n % 2) {
      text = seeds[rng() % seeds.size()];
      for (int e = 1 + int(rng() % 4); e > 0; --e) {
        // An empty text is edited at position 0. An insert works there, and the other two edits
        // are skipped.
        const size_t at = text.empty() ? 0 : rng() % text.size();
        switch (rng() % 3) {
          case 0: text.insert(at, kWords[rng() % (sizeof kWords / sizeof kWords[0])]); break;
          // erase clamps the count at the end of the text.
          case 1: if (!text.empty()) text.erase(at, 1 + rng() % 6); break;
          // Any byte from 0 to 255 may land, including zero, which ends the statement early as
          // ExecSQL sees it.
          default: if (!text.empty()) text[at] = char(rng() % 256); break;
        }
      }
    } else {
      for (int w = int(rng() % 16); w > 0; --w) text += std::string(kWords[rng() % (sizeof kWords / sizeof kWords[0])]) + " ";
    }
    // The buffer holds text.size() + 65 bytes of '#'. The copy takes the text and its terminator,
    // leaving 64 '#' bytes after it to catch writes past the statement.
    std::vector<char> bytes(text.size() + 65, '#');
    memcpy(bytes.data(), text.c_str(), text.size() + 1);
    const DWORD start = GetTickCount();
    const int32_t code = ExecSQL(h, bytes.data(), nullptr);
    // Unsigned subtraction keeps the elapsed time right even if the tick count wraps.
    EXPECT_LT(GetTickCount() - start, 2000u) << text;
    // Code 5 is not among the accepted codes, because a table is open.
    EXPECT_TRUE(code == 0 || code == 1 || code == 3 || code == 4) << text << " " << code;
    for (size_t i = text.size() + 1; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], '#') << text;
    ASSERT_LE(fieldcount(h), 2048) << text;
    // Every position of the view, filtered or sorted, must still read.
    for (int32_t i = 0; i < reccount(h); ++i) ASSERT_EQ(ReadRecord(h, i), 1) << text;
    // Each display-order entry must be -1 or an index below kMaxFields.
    for (int32_t i = 0; i < kMaxFields; ++i) ASSERT_TRUE(fieldno(h, i) >= -1 && fieldno(h, i) < kMaxFields) << text;
  }
  FreeMemCalcField(h);
}

}  // namespace
