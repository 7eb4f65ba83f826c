// Sort and seek: orders over a table made by python3-dbf checked against the
// orders gen_sort.py computed with Python's sorted from python3-dbfread's
// reading; the key list, abort, limits, a table read through hooks, and
// SeekValue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "internal.h"
#include "test_util.h"

namespace {

// The physical record shown at each position of the view.
std::vector<int32_t> Shown(TableHandle* h) {
  std::vector<int32_t> out;
  const int32_t n = reccount(h);
  for (int32_t i = 0; i < n; ++i) out.push_back(recno(h, GetOrder(h, h->reverseOrder ? n - 1 - i : i)));
  return out;
}

int g_upperCalls = 0;
int VESKAPI AsciiUpper(char* text) {
  ++g_upperCalls;
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = char(*text - 32);
  return 1;
}

int g_hookReads = 0;
int VESKAPI CountReads(TableHandle*) {
  ++g_hookReads;
  return 0;
}

TEST(Sort, OrdersAgreeWithTheIndependentComputation) {
  std::ifstream in(tt::FixturePath("sort_expected.txt"));
  ASSERT_TRUE(in.good());
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    const std::vector<std::string> cols = tt::Split(line, '\t');
    ASSERT_GE(cols.size(), 5u) << line;
    const std::string keys = tt::Unhex(cols[3]);
    std::map<std::string, int> opt;
    if (cols[0] != "-")
      for (const std::string& kv : tt::Split(cols[0], ','))
        opt[kv.substr(0, kv.find('='))] = atoi(kv.c_str() + kv.find('=') + 1);
    std::vector<int32_t> want;
    for (const std::string& n : tt::Split(cols[4], ' ')) want.push_back(atoi(n.c_str()));
    const std::string what = cols[0] + " " + keys + (cols[1] != "-" ? " over " + tt::Unhex(cols[1]) : "");

    tt::Table t(tt::FixturePath("sort.dbf"));
    ASSERT_NE(t.h, nullptr);
    TableHandle* h = t.h;
    if (cols[2] != "-") {
      ASSERT_EQ(GetMemCalcField(h), 1);
      for (const std::string& def : tt::Split(tt::Unhex(cols[2]), ';')) {
        const size_t eq = def.find('=');
        ASSERT_EQ(AddCalcField(h, def.substr(0, eq).c_str(), def.substr(eq + 1).c_str()), 1);
      }
    }
    h->ignoreCase = opt["ic"];
    h->ansiText = opt["ansi"];
    h->descending = opt["desc"];
    h->reverseOrder = opt["rev"];
    h->dateFormat = opt["df"];
    if (opt["hooks"]) h->upperCaseHook = AsciiUpper;
    g_upperCalls = 0;
    if (cols[1] != "-") {
      ASSERT_NE(set_filter(h, tt::Unhex(cols[1]).c_str(), nullptr), nullptr) << what;
    }

    ASSERT_EQ(SortBase(h, keys.c_str(), nullptr), 1) << what;
    ASSERT_NE(h->orderRecs, nullptr) << what;
    EXPECT_EQ(Shown(h), want) << what;
    // The same order where a read hook sees every record read.
    g_hookReads = 0;
    h->afterReadHook = CountReads;
    ASSERT_EQ(SortBase(h, keys.c_str(), nullptr), 1) << what;
    h->afterReadHook = nullptr;
    EXPECT_EQ(Shown(h), want) << what << " with a read hook";
    EXPECT_GT(g_hookReads, 0) << what;
    // The positions read those records, and the options are as they were.
    const std::string file = tt::ReadFileBytes(tt::FixturePath("sort.dbf"));
    const size_t length = vesk::RecordLength(h);
    std::vector<std::string> read, stored;
    for (int32_t i = 0; i < reccount(h); ++i) {
      ASSERT_EQ(ReadRecord(h, i), 1);
      read.push_back(std::string(reinterpret_cast<char*>(h->recordBuffer), length));
      stored.push_back(file.substr(vesk::HeaderLength(h) + size_t(want[size_t(i)]) * length, length));
    }
    EXPECT_TRUE(read == stored) << what;
    EXPECT_EQ(h->dateFormat, opt["df"]) << what;
    EXPECT_EQ(h->sortKeyA, nullptr);
    EXPECT_EQ(h->sortKeyB, nullptr);
    EXPECT_EQ(h->sortAbortHook, nullptr);
    EXPECT_EQ(h->keyFields, h->sortKeys);
    EXPECT_EQ(h->keyFieldCount, h->sortKeyCount);
    if (opt["hooks"] && opt["ic"]) {
      EXPECT_GT(g_upperCalls, 0) << what;
    } else {
      EXPECT_EQ(g_upperCalls, 0) << what;
    }

    ClearSort(h);
    EXPECT_EQ(h->orderRecs, nullptr);
    EXPECT_EQ(h->sortKeyCount, 0);
    FreeMemCalcField(h);
    ++cases;
  }
  EXPECT_GT(cases, 0);
}

struct Row {
  std::string name;
  int age;
  double price;
};

// A small table built byte by byte: NAME C(8), AGE N(3), PRICE N(8,2).
struct Small {
  tt::ScratchDir dir;
  std::string path;
  std::unique_ptr<tt::Table> t;
  explicit Small(const std::vector<Row>& rows) {
    std::vector<std::string> records;
    for (const Row& r : rows) {
      char text[40];
      snprintf(text, sizeof text, "%-8s%3d%8.2f", r.name.c_str(), r.age, r.price);
      records.push_back(text);
    }
    path = dir.Path("s.dbf");
    tt::WriteFileBytes(path, tt::BuildTable({{"NAME", 'C', 8, 0}, {"AGE", 'N', 3, 0}, {"PRICE", 'N', 8, 2}}, records));
    t.reset(new tt::Table(path));
  }
  TableHandle* h() const { return t->h; }
};

int g_abortCalls = 0, g_abortAt = 0;
int VESKAPI AbortAt() { return ++g_abortCalls >= g_abortAt ? 1 : 0; }

TEST(Sort, NegativeNumbersTiesAndTheKeyList) {
  // -12.50, -3.00, 0.50 and 12.50 in N(8,2), stored out of order.
  Small s({{"B", 1, 12.5}, {"A", 2, -12.5}, {"C", 3, 0.5}, {"A", 1, -3}, {"B", 2, 0.5}});
  TableHandle* h = s.h();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(SortBase(h, "PRICE", nullptr), 1);
  EXPECT_EQ(Shown(h), (std::vector<int32_t>{1, 3, 2, 4, 0}));  // the two 0.50 in file order
  h->descending = 1;
  ASSERT_EQ(SortBase(h, "PRICE", nullptr), 1);
  EXPECT_EQ(Shown(h), (std::vector<int32_t>{0, 4, 2, 3, 1}));  // and their tie reversed
  h->descending = 0;

  // NAME;AGE, NAME,AGE and NAME AGE are one key list; an unknown later
  // name ends it; calculated fields are found ignoring case.
  for (const char* list : {"NAME;AGE", "NAME,AGE", "NAME AGE", "name\tage\r\n", "NAME;AGE;NOSUCH;PRICE"}) {
    ASSERT_EQ(SortBase(h, list, nullptr), 1) << list;
    EXPECT_EQ(h->sortKeyCount, 2) << list;
    EXPECT_EQ(Shown(h), (std::vector<int32_t>{3, 1, 0, 4, 2})) << list;
  }
  int32_t count = -1, indexes[20];
  ASSERT_EQ(GetMemCalcField(h), 1);
  ASSERT_EQ(AddCalcField(h, "Neg", "0-AGE"), 1);
  EXPECT_EQ(get_fields(h, "price,neg", &count, indexes), 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(indexes[0], 2);
  EXPECT_EQ(indexes[1], 3);
  EXPECT_EQ(indexes[2], -1);
  ASSERT_EQ(SortBase(h, "NEG;NAME", nullptr), 1);
  EXPECT_EQ(Shown(h), (std::vector<int32_t>{2, 1, 4, 3, 0}));

  // An empty list or an unknown first name: 0, the order stays.
  const std::vector<int32_t> kept = Shown(h);
  int32_t* order = h->orderRecs;
  for (const char* list : {"", " ;, ", "NOSUCH;NAME"}) {
    EXPECT_EQ(SortBase(h, list, nullptr), 0) << list;
    EXPECT_EQ(h->orderRecs, order);
    EXPECT_EQ(Shown(h), kept);
    EXPECT_EQ(get_fields(h, list, &count, indexes), 1);
    EXPECT_EQ(count, 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(indexes[i], -1);
  }
  EXPECT_EQ(SortBase(h, nullptr, nullptr), 0);
  EXPECT_EQ(SortBase(nullptr, "NAME", nullptr), 0);
  EXPECT_EQ(get_fields(nullptr, "NAME", &count, indexes), 1);
  EXPECT_EQ(get_fields(h, "NAME", nullptr, indexes), 1);
  FreeMemCalcField(h);
}

// A text calculated key holds its own text padded to the key width and
// nothing the buffer held before: TRIM(NAME) of a blank NAME, one of zero
// bytes and another blank one are equal keys that keep their view order.
TEST(Sort, CalculatedTextKeyIsItsOwnText) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("trim.dbf");
  tt::WriteFileBytes(path, tt::BuildTable({{"NAME", 'C', 4, 0}}, {"    ", std::string(4, '\0'), "    ", "XY  "}));
  tt::Table t(path);
  TableHandle* h = t.h;
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(GetMemCalcField(h), 1);
  ASSERT_EQ(AddCalcField(h, "TN", "TRIM(NAME)"), 1);
  struct Case {
    int32_t descending;
    std::vector<int32_t> want;
  } const cases[] = {{0, {0, 1, 2, 3}}, {1, {3, 2, 1, 0}}};
  for (const Case& c : cases) {
    h->descending = c.descending;
    ASSERT_EQ(SortBase(h, "TN", nullptr), 1);
    EXPECT_EQ(Shown(h), c.want) << c.descending;
    // Where a read hook sees the records, the keys are built whole.
    h->afterReadHook = CountReads;
    ASSERT_EQ(SortBase(h, "TN", nullptr), 1);
    h->afterReadHook = nullptr;
    EXPECT_EQ(Shown(h), c.want) << c.descending << " with a read hook";
  }
}

TEST(Sort, EmptyAndOneRecordTablesNeedNoComparison) {
  for (size_t n : {0, 1}) {
    Small s(std::vector<Row>(n, Row{"A", 1, 1.0}));
    TableHandle* h = s.h();
    ASSERT_NE(h, nullptr);
    g_abortCalls = 0;
    g_abortAt = 1;
    ASSERT_EQ(SortBase(h, "NAME", AbortAt), 1);
    EXPECT_EQ(g_abortCalls, 0);
    ASSERT_NE(h->orderRecs, nullptr);
    EXPECT_EQ(Shown(h), std::vector<int32_t>(n, 0));
  }
}

TEST(Sort, AbortLeavesNoOrder) {
  std::vector<Row> rows;
  for (int i = 0; i < 40; ++i) rows.push_back({"N" + std::to_string((i * 17) % 40), i % 7, (i % 9) - 4.5});
  Small s(rows);
  TableHandle* h = s.h();
  ASSERT_NE(h, nullptr);
  // Asked after each comparison: the callback that never stops sees them
  // all, and the order is the one without a callback.
  ASSERT_EQ(SortBase(h, "PRICE;NAME", nullptr), 1);
  const std::vector<int32_t> plain = Shown(h);
  g_abortCalls = 0;
  g_abortAt = 1 << 30;
  ASSERT_EQ(SortBase(h, "PRICE;NAME", AbortAt), 1);
  EXPECT_EQ(Shown(h), plain);
  const int comparisons = g_abortCalls;
  EXPECT_GT(comparisons, 40);
  for (int at : {1, 2, comparisons / 2, comparisons}) {
    ASSERT_EQ(SortBase(h, "NAME", nullptr), 1);
    g_abortCalls = 0;
    g_abortAt = at;
    EXPECT_EQ(SortBase(h, "PRICE;NAME", AbortAt), 1) << at;
    EXPECT_EQ(g_abortCalls, at);
    EXPECT_EQ(h->orderRecs, nullptr) << at;
    EXPECT_EQ(h->sortRecA, -1);
    EXPECT_EQ(h->sortAbortHook, nullptr);
    EXPECT_EQ(h->sortKeyA, nullptr);
    ASSERT_EQ(ReadRecord(h, 0), 1);  // the file order again
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h->recordBuffer) + 1, 2), "N0");
  }
}

// Key lists beyond the handle's 20 fields, and keys beyond 65535 bytes, are
// refused: SortBase answers 0 and the order in force stays.
TEST(Sort, LimitsAreRefused) {
  tt::ScratchDir dir;
  std::vector<tt::FieldSpec> fields;
  std::string record;
  for (int i = 0; i < 21; ++i) {
    fields.push_back({"F" + std::to_string(i), 'C', 1, 0});
    record += char('a' + i % 3);
  }
  fields.push_back({"BIG1", 'C', 29900, 0});
  fields.push_back({"BIG2", 'C', 29900, 0});
  fields.push_back({"BIG3", 'C', 5600, 0});
  std::vector<std::string> records;
  for (int i = 0; i < 6; ++i) {
    std::string r = record;
    r[0] = char('z' - i);
    r += std::string(29899, 'x') + char('0' + i % 2) + std::string(29899, 'x') + char('0' + i % 3) +
         std::string(5600, 'y');
    records.push_back(r);
  }
  const std::string path = dir.Path("wide.dbf");
  tt::WriteFileBytes(path, tt::BuildTable(fields, records));
  tt::Table t(path);
  TableHandle* h = t.h;
  ASSERT_NE(h, nullptr);

  std::string twenty, twentyOne;
  for (int i = 0; i < 21; ++i) (i < 20 ? twenty : twentyOne) += "F" + std::to_string(i) + ";";
  twentyOne = twenty + twentyOne;
  ASSERT_EQ(SortBase(h, twenty.c_str(), nullptr), 1);
  EXPECT_EQ(h->sortKeyCount, 20);
  EXPECT_EQ(Shown(h), (std::vector<int32_t>{5, 4, 3, 2, 1, 0}));
  int32_t* order = h->orderRecs;
  EXPECT_EQ(SortBase(h, twentyOne.c_str(), nullptr), 0);
  EXPECT_EQ(h->sortKeyCount, 0);
  EXPECT_EQ(h->orderRecs, order);
  // The 21st name unknown: the list ends at 20.
  EXPECT_EQ(SortBase(h, (twenty + "NOSUCH").c_str(), nullptr), 1);

  // Keys of 65535 bytes with the index fit; longer ones do not.
  ASSERT_EQ(SortBase(h, "BIG2;BIG1", nullptr), 1);
  EXPECT_EQ(Shown(h), (std::vector<int32_t>{0, 3, 4, 1, 2, 5}));
  ASSERT_EQ(SortBase(h, "BIG1;BIG2;BIG3", nullptr), 1);  // 65410 bytes
  EXPECT_EQ(Shown(h), (std::vector<int32_t>{0, 4, 2, 3, 1, 5}));
  order = h->orderRecs;
  EXPECT_EQ(SortBase(h, "BIG1;BIG2;BIG1", nullptr), 0);
  EXPECT_EQ(h->orderRecs, order);
  // A calculated key is measured over the view: 11201 bytes here.
  ASSERT_EQ(GetMemCalcField(h), 1);
  ASSERT_EQ(AddCalcField(h, "LONG", "BIG3+BIG3"), 1);
  EXPECT_EQ(SortBase(h, "BIG1;BIG2;LONG", nullptr), 0);
  EXPECT_EQ(h->orderRecs, order);
  ASSERT_EQ(SortBase(h, "BIG2;LONG", nullptr), 1);
  order = h->orderRecs;

  // real_sort with the host's own list: unknown fields and lists longer
  // than 20 change nothing.
  int32_t list[24] = {0, 1, 5000};
  h->keyFields = list;
  h->keyFieldCount = 3;
  int32_t* result = reinterpret_cast<int32_t*>(1);
  real_sort(h, &result, nullptr);
  EXPECT_EQ(result, reinterpret_cast<int32_t*>(1));
  EXPECT_EQ(h->orderRecs, order);
  for (int i = 0; i < 24; ++i) list[i] = i % 20;
  h->keyFieldCount = 24;
  real_sort(h, &result, nullptr);
  EXPECT_EQ(result, reinterpret_cast<int32_t*>(1));
  h->keyFieldCount = 1;
  list[0] = 0;
  real_sort(h, &h->orderRecs, nullptr);
  EXPECT_EQ(Shown(h), (std::vector<int32_t>{5, 4, 3, 2, 1, 0}));
  real_sort(h, nullptr, nullptr);
  EXPECT_NE(h->orderRecs, nullptr);
  FreeMemCalcField(h);
}

// O fields (level 7 doubles) and I fields order by value, negative values
// and values wider than their usual text included.
TEST(Sort, BinaryNumbersOrderByValue) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("bin.dbf");
  const std::vector<double> values = {3.5, -1e15, 2e12, -0.25, 0.0, -7.0, 1e15, -2e12, 12.0};
  const std::vector<int32_t> ints = {5, -2147483647 - 1, -1000000000, 999999999, -999999999, 0, -1, 2147483647, -5};
  tt::WriteFileBytes(path, tt::BuildTable({{"V", 'O', 8, 0}, {"N", 'I', 4, 0}},
                                          std::vector<std::string>(values.size(), std::string(12, '\0'))));
  tt::Table t(path);
  TableHandle* h = t.h;
  ASSERT_NE(h, nullptr);
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(ReadRecord(h, int32_t(i)), 1);
    SetInvertedDouble(h, 0, values[i]);
    SetInt(h, 1, ints[i]);
    ASSERT_EQ(WriteRecord(h, int32_t(i)), 1);
  }
  auto byValue = [](const auto& v) {
    std::vector<int32_t> order(v.size());
    for (size_t i = 0; i < v.size(); ++i) order[i] = int32_t(i);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return v[size_t(a)] < v[size_t(b)]; });
    return order;
  };
  ASSERT_EQ(SortBase(h, "V", nullptr), 1);
  EXPECT_EQ(Shown(h), byValue(values));
  ASSERT_EQ(SortBase(h, "N", nullptr), 1);
  EXPECT_EQ(Shown(h), byValue(ints));
  h->descending = 1;
  ASSERT_EQ(SortBase(h, "N", nullptr), 1);
  std::vector<int32_t> down = byValue(ints);
  std::reverse(down.begin(), down.end());
  EXPECT_EQ(Shown(h), down);
}

// With ignoreCase and OEM texts, the OEM letters 0xA0-0xAF and 0xE0-0xEF
// sort with their capitals 0x80-0x9F.
TEST(Sort, OemLettersWithTheirCapitals) {
  Small s({{"\xE0\xA0", 1, 1}, {"\x90\x81", 2, 1}, {"\x90\xA0", 3, 1}, {"\xE0\x80", 4, 1}});
  TableHandle* h = s.h();
  ASSERT_NE(h, nullptr);
  h->ignoreCase = 1;
  ASSERT_EQ(SortBase(h, "NAME;AGE", nullptr), 1);
  EXPECT_EQ(Shown(h), (std::vector<int32_t>{0, 2, 3, 1}));
  h->ignoreCase = 0;
  ASSERT_EQ(SortBase(h, "NAME;AGE", nullptr), 1);
  EXPECT_EQ(Shown(h), (std::vector<int32_t>{1, 2, 3, 0}));
}

int VESKAPI SortAgain();
TableHandle* g_host = nullptr;
int g_againResult = -1;
int VESKAPI SortAgain() {
  g_againResult = SortBase(g_host, "AGE", nullptr);
  return 0;
}
int VESKAPI ClearFromCallback() {
  ClearAllFilter(g_host);
  return 0;
}

// What a host's callback does in the middle of a sort: a second sort of the
// same handle is refused; a filter released leaves the sort reading the
// records in file order or stopping, never past a map.
TEST(Sort, HostCallbacksDuringTheSort) {
  Small s({{"D", 4, 1}, {"C", 3, 1}, {"B", 2, 1}, {"A", 1, 1}, {"E", 5, 1}, {"F", 6, 1}, {"G", 7, 1},
           {"H", 8, 1}, {"I", 9, 1}, {"J", 10, 1}});
  TableHandle* h = s.h();
  ASSERT_NE(h, nullptr);
  g_host = h;
  g_againResult = -1;
  ASSERT_EQ(SortBase(h, "NAME", SortAgain), 1);
  EXPECT_EQ(g_againResult, 0);
  EXPECT_EQ(Shown(h), (std::vector<int32_t>{3, 2, 1, 0, 4, 5, 6, 7, 8, 9}));

  ASSERT_NE(set_filter(h, "AGE>2", nullptr), nullptr);
  EXPECT_EQ(SortBase(h, "NAME", ClearFromCallback), 0);
  EXPECT_EQ(h->filterRecs, nullptr);
  EXPECT_EQ(h->orderRecs, nullptr);
  EXPECT_EQ(h->sortKeyA, nullptr);
}

// A table file cut short after it was opened: the sort fails with 0 and
// leaves no order in force.
TEST(Sort, ATableCutShortFailsTheSort) {
  std::vector<Row> rows;
  for (int i = 0; i < 30; ++i) rows.push_back({std::string(1, char('Z' - i % 26)), 1, 1});
  Small s(rows);
  TableHandle* h = s.h();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(SortBase(h, "NAME", nullptr), 1);
  HANDLE f = CreateFileA(s.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  ASSERT_NE(SetFilePointer(f, LONG(vesk::HeaderLength(h) + 5 * vesk::RecordLength(h)), nullptr, FILE_BEGIN),
            INVALID_SET_FILE_POINTER);
  ASSERT_TRUE(SetEndOfFile(f));
  CloseHandle(f);
  EXPECT_EQ(SortBase(h, "NAME", nullptr), 0);
  EXPECT_EQ(h->orderRecs, nullptr);
  EXPECT_EQ(h->sortKeyA, nullptr);
}

// An enciphered table sorts and seeks by its plain values.
TEST(Sort, EncipheredTableSortsAndSeeksItsPlainValues) {
  Small s({{"D", 4, 1}, {"B", 2, 1}, {"C", 3, 1}, {"A", 1, 1}});
  TableHandle* h = s.h();
  ASSERT_NE(h, nullptr);
  // Encipher every record: read plain, write through the cipher's hooks.
  std::vector<std::string> plain;
  for (int32_t i = 0; i < 4; ++i) {
    ASSERT_EQ(ReadRecord(h, i), 1);
    plain.push_back(std::string(reinterpret_cast<char*>(h->recordBuffer), vesk::RecordLength(h)));
  }
  ASSERT_EQ(PreparePassword(h, "secret"), 1);
  for (int32_t i = 0; i < 4; ++i) {
    memcpy(h->recordBuffer, plain[size_t(i)].data(), plain[size_t(i)].size());
    ASSERT_EQ(WriteRecord(h, i), 1);
  }
  ASSERT_EQ(SortBase(h, "NAME", nullptr), 1);
  EXPECT_EQ(Shown(h), (std::vector<int32_t>{3, 1, 2, 0}));
  EXPECT_EQ(SeekValue(h, 0, "C", 1), 2);
  EXPECT_EQ(SeekValue(h, 1, "  4", 1), 3);
  RemovePassword(h);
}

// SeekValue over A, C, E; one record; none.
TEST(Seek, HitsMissesExactAndInexact) {
  Small s({{"E", 3, 1}, {"A", 1, 1}, {"C", 2, 1}});
  TableHandle* h = s.h();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(SortBase(h, "NAME", nullptr), 1);
  struct Case {
    const char* text;
    int32_t exact;
    int32_t want;
  } const cases[] = {
      {"C", 0, 1}, {"C", 1, 1}, {"A", 1, 0}, {"E", 0, 2}, {"D", 0, 2}, {"D", 1, -1}, {"F", 0, 3}, {"F", 1, -1},
      {"0", 0, -1}, {"0", 1, -1}, {"B", 0, 1}, {"C       ", 1, 1}, {"C  X", 1, -1}, {"", 1, 1}, {"c", 1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(SeekValue(h, 0, c.text, c.exact), c.want) << c.text << " " << c.exact;
  // Case ignored as the sort keys ignore it.
  h->ignoreCase = 1;
  EXPECT_EQ(SeekValue(h, 0, "c", 1), 1);
  EXPECT_EQ(SeekValue(h, 0, "e", 1), 2);
  h->ignoreCase = 0;
  // By a numeric field and by a calculated one.
  ASSERT_EQ(SortBase(h, "AGE", nullptr), 1);
  EXPECT_EQ(SeekValue(h, 1, "  2", 1), 1);
  ASSERT_EQ(GetMemCalcField(h), 1);
  ASSERT_EQ(AddCalcField(h, "LOW", "SUBSTR(NAME,0,1)"), 1);
  ASSERT_EQ(SortBase(h, "LOW", nullptr), 1);
  EXPECT_EQ(SeekValue(h, 3, "E", 1), 2);
  EXPECT_EQ(SeekValue(h, 4, "E", 1), -1);  // no such field
  EXPECT_EQ(SeekValue(h, -1, "E", 1), -1);
  EXPECT_EQ(SeekValue(h, 0, nullptr, 0), -1);
  EXPECT_EQ(SeekValue(nullptr, 0, "E", 0), -1);
  FreeMemCalcField(h);

  // One record: 0 on equality, else -1 whatever exact says.
  ASSERT_NE(set_filter(h, "AGE=2", nullptr), nullptr);
  EXPECT_EQ(SeekValue(h, 0, "C", 0), 0);
  EXPECT_EQ(SeekValue(h, 0, "D", 0), -1);
  EXPECT_EQ(SeekValue(h, 0, "B", 1), -1);
  // No record: nothing is compared; the search ends at 0.
  ASSERT_NE(set_filter(h, "AGE=9", nullptr), nullptr);
  EXPECT_EQ(SeekValue(h, 0, "C", 0), 0);
  EXPECT_EQ(SeekValue(h, 0, "C", 1), -1);
}

// Searches over larger views agree with a search of the values.
TEST(Seek, AgreesWithALowerBoundSearch) {
  std::vector<Row> rows;
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) {
    char name[16];
    snprintf(name, sizeof name, "K%05d", (i * 37) % 400 * 2);
    rows.push_back({name, i % 10, 0});
    names.push_back(name);
  }
  Small s(rows);
  TableHandle* h = s.h();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(SortBase(h, "NAME", nullptr), 1);
  std::sort(names.begin(), names.end());
  for (int v = 0; v < 810; v += 7) {
    char key[16];
    snprintf(key, sizeof key, "K%05d", v);
    const auto it = std::lower_bound(names.begin(), names.end(), std::string(key));
    const bool hit = it != names.end() && *it == key;
    const int32_t found = SeekValue(h, 0, key, 1);
    if (hit) {
      ASSERT_GE(found, 0) << key;
      EXPECT_EQ(names[size_t(found)], key);
    } else {
      EXPECT_EQ(found, -1) << key;
      // Inexact: a position next to where the value would stand.
      const int32_t at = SeekValue(h, 0, key, 0);
      const int32_t where = int32_t(it - names.begin());
      EXPECT_TRUE(at == where || at == where - 1) << key << " " << at << " " << where;
    }
  }
}

}  // namespace
