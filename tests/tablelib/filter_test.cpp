// Filters: selections over a table made by python3-dbf, checked against the
// same conditions computed by gen_filter.py from python3-dbfread's reading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "internal.h"
#include "test_util.h"

namespace {

std::vector<int32_t> Map(TableHandle* h) {
  return h->filterRecs ? std::vector<int32_t>(h->filterRecs, h->filterRecs + h->filterRecCount)
                       : std::vector<int32_t>();
}

int g_oemCalls = 0, g_upperCalls = 0;

// Hooks of the host: the OEM conversion leaves the bytes as they are, the
// upper-casing changes ASCII letters only.
int VESKAPI KeepOem(const char* src, char* dst, uint32_t len) {
  ++g_oemCalls;
  if (dst != src) memmove(dst, src, len);
  return 1;
}

int VESKAPI AsciiUpper(char* text) {
  ++g_upperCalls;
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = char(*text - 32);
  return 1;
}

const char* const kAll = reinterpret_cast<const char*>(intptr_t(-1));

TEST(Filter, SelectionsAgreeWithTheIndependentComputation) {
  std::ifstream in(tt::FixturePath("filter_expected.txt"));
  ASSERT_TRUE(in.good());
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    const std::vector<std::string> cols = tt::Split(line, '\t');
    ASSERT_GE(cols.size(), 3u) << line;
    const std::string what = cols.size() > 3 ? cols[3] : "";
    std::map<std::string, int> opt;
    if (cols[0] != "-")
      for (const std::string& kv : tt::Split(cols[0], ',')) opt[kv.substr(0, kv.find('='))] = atoi(kv.c_str() + kv.find('=') + 1);
    std::vector<int32_t> want;
    if (cols[2] != "-")
      for (const std::string& n : tt::Split(cols[2], ' ')) want.push_back(atoi(n.c_str()));

    tt::Table t(tt::FixturePath("filter.dbf"));
    ASSERT_NE(t.h, nullptr);
    TableHandle* h = t.h;
    h->ignoreCase = opt["ic"];
    h->ansiText = opt["ansi"];
    h->hideDeleted = opt["hd"];
    h->skipBracketCheck = opt["sb"];
    h->trimMode = opt["tm"];
    h->reverseOrder = opt["rev"];
    if (opt["hooks"]) {
      h->oemToAnsiHook = KeepOem;
      h->upperCaseHook = AsciiUpper;
    }
    g_oemCalls = g_upperCalls = 0;

    std::string stored;
    bool anyStored = false;
    int32_t* result = nullptr;
    std::vector<std::string> texts = tt::Split(cols[1], ',');
    if (texts.empty()) texts.push_back("");  // the empty filter text
    for (const std::string& hex : texts) {
      if (hex == "*") {
        result = set_filter(h, kAll, nullptr);
      } else if (hex == "null") {
        result = set_filter(h, nullptr, nullptr);
      } else {
        const std::string text = tt::Unhex(hex);
        result = set_filter(h, text.c_str(), nullptr);
        stored = anyStored ? "(" + stored + ")&(" + text + ")" : text;
        anyStored = true;
      }
      ASSERT_NE(result, nullptr) << what;
    }
    EXPECT_EQ(result, h->filterRecs) << what;
    EXPECT_EQ(Map(h), want) << what;
    EXPECT_EQ(reccount(h), int32_t(want.size())) << what;
    EXPECT_EQ(h->filterWork, nullptr) << what;
    if (!anyStored) EXPECT_EQ(h->filterText, nullptr) << what;
    else EXPECT_STREQ(h->filterText, stored.c_str()) << what;
    if (opt["hooks"]) {
      EXPECT_GT(g_oemCalls, 0) << what;
      EXPECT_GT(g_upperCalls, 0) << what;
    }
    // The positions now read the selected records.
    h->reverseOrder = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(ReadRecord(h, int32_t(i)), 1) << what;
      EXPECT_EQ(recno(h, int32_t(i)), want[i]) << what;
    }
    ++cases;
  }
  EXPECT_GT(cases, 0);
}

// The text of a filter and of the filters before it, applied to the map.
TEST(Filter, AccumulatedTextReappliedAndCleared) {
  tt::Table t(tt::FixturePath("filter.dbf"));
  ASSERT_NE(t.h, nullptr);
  TableHandle* h = t.h;
  // Nothing stored: NULL applies nothing and changes nothing.
  EXPECT_EQ(set_filter(h, nullptr, nullptr), nullptr);
  EXPECT_EQ(h->filterRecs, nullptr);
  EXPECT_EQ(reccount(h), 14);

  ASSERT_NE(set_filter(h, "QTY>30", nullptr), nullptr);
  const std::vector<int32_t> first = Map(h);
  ASSERT_NE(set_filter(h, "NAME='S'", nullptr), nullptr);
  EXPECT_STREQ(h->filterText, "(QTY>30)&(NAME='S')");
  const std::vector<int32_t> second = Map(h);
  EXPECT_LT(second.size(), first.size());
  // Applying the stored text again to its own selection keeps it.
  ASSERT_NE(set_filter(h, nullptr, nullptr), nullptr);
  EXPECT_EQ(Map(h), second);
  EXPECT_STREQ(h->filterText, "(QTY>30)&(NAME='S')");

  // A filter drops the sort order.
  h->orderRecs = static_cast<int32_t*>(malloc(sizeof(int32_t) * 2));
  h->orderRecs[0] = 1;
  h->orderRecs[1] = 0;
  ASSERT_NE(set_filter(h, "QTY>0", nullptr), nullptr);
  EXPECT_EQ(h->orderRecs, nullptr);

  ClearFilter(h);
  EXPECT_EQ(h->filterRecs, nullptr);
  EXPECT_EQ(h->filterRecCount, 0);
  EXPECT_STREQ(h->filterText, "((QTY>30)&(NAME='S'))&(QTY>0)");
  EXPECT_EQ(reccount(h), 14);
  ClearAllFilter(h);
  EXPECT_EQ(h->filterText, nullptr);

  // A host's own map, then a filter over it.
  int32_t* own = ExternalFilter(h, 3);
  ASSERT_NE(own, nullptr);
  own[0] = 2;
  own[1] = 5;
  own[2] = 7;
  h->filterRecs = own;
  h->filterRecCount = 3;
  EXPECT_EQ(reccount(h), 3);
  ASSERT_NE(set_filter(h, "QTY>30", nullptr), nullptr);
  EXPECT_EQ(Map(h), (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(ExternalFilter(h, -1), nullptr);
  free(ExternalFilter(nullptr, 0));
}

int g_abortCalls = 0, g_abortAt = 0;
int VESKAPI AbortAt() { return ++g_abortCalls >= g_abortAt ? 1 : 0; }

TEST(Filter, AbortStopsTheScanAndLeavesNoFilter) {
  tt::Table t(tt::FixturePath("filter.dbf"));
  ASSERT_NE(t.h, nullptr);
  TableHandle* h = t.h;
  // Asked after every record.
  g_abortCalls = 0;
  g_abortAt = 1000;
  ASSERT_NE(set_filter(h, "QTY>0", AbortAt), nullptr);
  EXPECT_EQ(g_abortCalls, 14);
  const int32_t kept = h->filterRecCount;
  for (int at : {1, 5, kept}) {
    ASSERT_NE(set_filter(h, kAll, nullptr), nullptr);
    g_abortCalls = 0;
    g_abortAt = at;
    EXPECT_EQ(set_filter(h, "QTY>30", AbortAt), nullptr) << at;
    EXPECT_EQ(g_abortCalls, at);
    EXPECT_EQ(h->filterRecs, nullptr);
    EXPECT_EQ(h->filterRecCount, 0);
    EXPECT_EQ(h->filterWork, nullptr);
    EXPECT_EQ(reccount(h), 14);
  }
  // The text was stored before the scan.
  EXPECT_STREQ(h->filterText, "(((QTY>0)&(QTY>30))&(QTY>30))&(QTY>30)");
}

// A host that releases the filter from its abort callback.
TEST(Filter, ClearedFromTheCallback) {
  tt::Table t(tt::FixturePath("filter.dbf"));
  ASSERT_NE(t.h, nullptr);
  static TableHandle* h;
  h = t.h;
  ASSERT_NE(set_filter(h, "QTY>0", nullptr), nullptr);
  struct Host {
    static int VESKAPI Clear() {
      ClearAllFilter(h);
      return 0;
    }
  };
  EXPECT_NE(set_filter(h, "QTY>30", Host::Clear), nullptr);
  EXPECT_EQ(h->filterWork, nullptr);
}

// The pieces of the scan called one by one on the record buffer.
TEST(Filter, DirectCallsOnTheCurrentRecord) {
  tt::Table t(tt::FixturePath("filter.dbf"));
  ASSERT_NE(t.h, nullptr);
  TableHandle* h = t.h;
  ASSERT_EQ(ReadRecord(h, 0), 1);  // SMITH, Boston, 35, 12.50

  char out[512];
  int32_t numeric = -1;
  EXPECT_EQ(makecalcstring(h, "QTY>30", out, &numeric), 5);
  EXPECT_STREQ(out, "   35>30");
  EXPECT_EQ(numeric, 1);
  EXPECT_EQ(makecalcstring(h, "name='qty'~\"x>\"", out, &numeric), 12);
  EXPECT_STREQ(out, "SMITH       =qty~x>");
  EXPECT_EQ(numeric, 0);
  EXPECT_EQ(makecalcstring(h, "NAMES QTYX _QTY QTY1", out, &numeric), -1);
  EXPECT_STREQ(out, "NAMES QTYX _QTY QTY1");
  EXPECT_EQ(makecalcstring(h, "(QTY)*PRICE", out, &numeric), -1);
  EXPECT_STREQ(out, "(   35)*    12.50");
  EXPECT_EQ(makecalcstring(h, "BORN STAMP", out, &numeric), -1);
  EXPECT_EQ(std::string(out, 9), "20040909 ");
  EXPECT_EQ(makecalcstring(nullptr, "QTY", out, &numeric), -1);
  EXPECT_STREQ(out, "");

  EXPECT_EQ(cnd(h, "QTY>30"), '1');
  EXPECT_EQ(cnd(h, "QTY<30"), '0');
  EXPECT_EQ(cnd(h, "NAME='SMI'"), '1');
  EXPECT_EQ(cnd(h, "no operator"), '0');
  EXPECT_EQ(cnd(h, "(QTY)>(30)"), '1');

  EXPECT_EQ(ValidRecord(h, "QTY>30&NAME='SMI'"), 1);
  EXPECT_EQ(ValidRecord(h, "QTY>30&NAME='X'"), 0);
  EXPECT_EQ(ValidRecord(h, kAll), 1);
  EXPECT_EQ(ValidRecord(h, nullptr), 0);

  EXPECT_EQ(analizator(h, "A=1&B=2|C=3"), 3);
  ASSERT_NE(h->filterWork, nullptr);
  const int32_t* separators = reinterpret_cast<const int32_t*>(static_cast<char*>(h->filterWork) + 2048);
  EXPECT_EQ(separators[0], 3);
  EXPECT_EQ(separators[1], 7);
  EXPECT_EQ(separators[2], 11);
  EXPECT_EQ(analizator(h, "(A=1"), 0);
  h->skipBracketCheck = 1;
  EXPECT_EQ(analizator(h, "(A=1"), 1);
  h->skipBracketCheck = 0;

  // eval appends one part's contribution to the combined text.
  char* work = static_cast<char*>(h->filterWork);
  int32_t* writeIndex = reinterpret_cast<int32_t*>(work + 6144);
  *writeIndex = 0;
  strcpy(work + 1024, "(QTY>30");
  eval(h, '|');
  strcpy(work + 1024, "NAME='X')");
  eval(h, '&');
  strcpy(work + 1024, "PRICE<20");
  eval(h, 0);
  EXPECT_STREQ(work, "(1+0)*1");

  // The deletion flag.
  h->recordBuffer[0] = '*';
  EXPECT_EQ(ValidRecord(h, kAll), 1);
  h->hideDeleted = 1;
  EXPECT_EQ(ValidRecord(h, kAll), 0);
  EXPECT_EQ(ValidRecord(h, "QTY>30"), 0);

  ClearAllFilter(h);
  EXPECT_EQ(h->filterWork, nullptr);
}

// Texts beyond the fixed buffers fail the record's test; nothing is written
// past a buffer.
TEST(Filter, TextsBeyondTheBuffersFail) {
  tt::Table t(tt::FixturePath("filter.dbf"));
  ASSERT_NE(t.h, nullptr);
  TableHandle* h = t.h;
  ASSERT_EQ(ReadRecord(h, 0), 1);

  // 1023 separators fit the work area, 1024 do not.
  std::string many = "QTY>30";
  for (int i = 0; i < 1023; ++i) many += "|QTY>30";
  EXPECT_EQ(analizator(h, many.c_str()), 1024);
  EXPECT_EQ(ValidRecord(h, many.c_str()), 0);  // the combined text is over the evaluator's limit
  many += "|QTY>30";
  EXPECT_EQ(analizator(h, many.c_str()), 0);
  ASSERT_NE(set_filter(h, many.c_str(), nullptr), nullptr);
  EXPECT_EQ(reccount(h), 0);

  // Parts: one whose comparison fits its 254 characters passes; longer
  // ones (also past the part buffer's 1023) fail.
  const std::string fitting = "NAME>'A'" + std::string(240, ' ');  // "SMITH       >A" and 240 blanks
  EXPECT_EQ(ValidRecord(h, (fitting + "&QTY>0").c_str()), 1);
  EXPECT_EQ(ValidRecord(h, (fitting + " &QTY>0").c_str()), 0);
  const std::string part1023 = "NAME>'A'" + std::string(1015, ' ');
  ASSERT_EQ(part1023.size(), 1023u);
  EXPECT_EQ(ValidRecord(h, (part1023 + "&QTY>0").c_str()), 0);
  EXPECT_EQ(ValidRecord(h, (part1023 + " &QTY>0").c_str()), 0);
  EXPECT_EQ(ValidRecord(h, (std::string(70000, ' ') + "&QTY>0").c_str()), 0);

  // One comparison: 254 characters after substitution are taken, 255 not.
  const std::string name = "SMITH       ";
  std::string cmp = "NAME='" + std::string(254 - name.size() - 1, 'x') + "'";
  EXPECT_EQ(cnd(h, cmp.c_str()), '0');  // compared, no match
  cmp = "NAME<'" + std::string(254 - name.size() - 1, 'x') + "'";
  EXPECT_EQ(cnd(h, cmp.c_str()), '1');
  cmp = "NAME<'" + std::string(254 - name.size(), 'x') + "'";
  EXPECT_EQ(cnd(h, cmp.c_str()), '0');
  cmp = "NAME<'" + std::string(5000, 'x') + "'";
  EXPECT_EQ(cnd(h, cmp.c_str()), '0');
  EXPECT_EQ(cnd(h, "LONGTXT='long'"), '0');

  // Many parts: the combined text is bounded by its buffer.
  std::string parts = "QTY>0";
  for (int i = 0; i < 800; ++i) parts += "&QTY>0";
  EXPECT_EQ(ValidRecord(h, parts.c_str()), 0);
  // The evaluator's 79 characters: 39 parts fit, 41 do not.
  std::string fits = "QTY>0";
  for (int i = 0; i < 38; ++i) fits += "&QTY>0";
  EXPECT_EQ(ValidRecord(h, fits.c_str()), 1);
  EXPECT_EQ(ValidRecord(h, (fits + "&QTY>0").c_str()), 1);  // 79 characters
  EXPECT_EQ(ValidRecord(h, (fits + "&QTY>0&QTY>0").c_str()), 0);
  EXPECT_EQ(ValidRecord(h, ("(" + fits + "&QTY>0)").c_str()), 0);  // 81 with the parentheses
}

int g_hookReads = 0;
// An after-read hook that changes the record as a cipher would: the filter
// sees the record as the hook leaves it.
int VESKAPI LowerNames(TableHandle* h) {
  ++g_hookReads;
  for (int i = 1; i <= 12; ++i)
    if (h->recordBuffer[i] >= 'A' && h->recordBuffer[i] <= 'Z') h->recordBuffer[i] += 32;
  return 0;
}
int VESKAPI NeverAbort() { return 0; }

TEST(Filter, RecordsAsTheReadHookLeavesThem) {
  for (int reverse = 0; reverse < 2; ++reverse) {
    std::vector<int32_t> maps[2];
    for (int withCallback = 0; withCallback < 2; ++withCallback) {
      tt::Table t(tt::FixturePath("filter.dbf"));
      ASSERT_NE(t.h, nullptr);
      TableHandle* h = t.h;
      h->reverseOrder = reverse;
      ASSERT_NE(set_filter(h, "QTY>0", nullptr), nullptr);
      h->afterReadHook = LowerNames;
      g_hookReads = 0;
      ASSERT_NE(set_filter(h, "NAME='smith'", withCallback ? NeverAbort : nullptr), nullptr);
      EXPECT_EQ(g_hookReads, 12);  // one read per position of the view
      maps[withCallback] = Map(h);
    }
    EXPECT_EQ(maps[0], maps[1]);
    // Reversed twice, the second map comes in ascending order again.
    EXPECT_EQ(maps[0], (std::vector<int32_t>{0, 1, 2})) << "reverse " << reverse;
  }
}

// A table file cut short after it was opened: the scan stops at the first
// record that cannot be read, as an abort does.
TEST(Filter, ATableCutShortStopsTheScan) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("cut.dbf");
  tt::WriteFileBytes(path, tt::ReadFileBytes(tt::FixturePath("filter.dbf")));
  for (int withCallback = 0; withCallback < 2; ++withCallback) {
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    TableHandle* h = t.h;
    ASSERT_NE(set_filter(h, "QTY>30", nullptr), nullptr);
    const uint32_t end = uint32_t(vesk::HeaderLength(h) + 5 * vesk::RecordLength(h));
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    ASSERT_NE(SetFilePointer(f, LONG(end), nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    ASSERT_TRUE(SetEndOfFile(f));
    CloseHandle(f);
    EXPECT_EQ(set_filter(h, kAll, withCallback ? NeverAbort : nullptr), nullptr);
    EXPECT_EQ(h->filterRecs, nullptr);
    EXPECT_EQ(h->filterRecCount, 0);
    tt::WriteFileBytes(path, tt::ReadFileBytes(tt::FixturePath("filter.dbf")));
  }
}

// Field names longer than 10 characters (level 7 tables) are never put in.
TEST(Filter, LongFieldNamesAndLevel7Types) {
  tt::Table t(tt::FixturePath("level7.dbf"));
  ASSERT_NE(t.h, nullptr);
  TableHandle* h = t.h;
  // The long name stays a word, so the comparison is one of texts.
  ASSERT_NE(set_filter(h, "LONGNAME_WITH_THIRTY_TWO_CHARS_X>0", nullptr), nullptr);
  EXPECT_EQ(Map(h), (std::vector<int32_t>{0, 1, 2, 3}));
  ClearAllFilter(h);
  ASSERT_NE(set_filter(h, "LONGNAME_WITH_THIRTY_TWO_CHARS_X<0", nullptr), nullptr);
  EXPECT_EQ(Map(h), std::vector<int32_t>());
  ClearAllFilter(h);
  // O, + and I fields compare as numbers (values as gen_handmade.py wrote them).
  struct Case {
    const char* text;
    std::vector<int32_t> want;
  } const cases[] = {
      {"VAL>0", {0}},
      {"VAL<0", {1, 3}},
      {"VAL=0", {2}},
      {"ID>=2", {1, 2, 3}},
      {"CNT<0|ID>3", {1, 3}},
      {"BORN='2000'", {3}},
      {"NAME='f'", {0, 3}},
  };
  for (const Case& c : cases) {
    ASSERT_NE(set_filter(h, c.text, nullptr), nullptr) << c.text;
    EXPECT_EQ(Map(h), c.want) << c.text;
    ClearAllFilter(h);
  }
}

// Upper-casing: the ANSI rule, the code page 866 rule and the host's hook.
TEST(Filter, FoldCase) {
  tt::Table t(tt::FixturePath("filter.dbf"));
  ASSERT_NE(t.h, nullptr);
  TableHandle* h = t.h;
  std::string all;
  for (int c = 1; c < 256; ++c) all += char(c);
  std::string text = all;
  vesk::FoldCase(h, &text[0], 0);
  EXPECT_EQ(text, all);  // ignoreCase clear: nothing
  h->ignoreCase = 1;
  vesk::FoldCase(h, &text[0], 0);
  for (int c = 1; c < 256; ++c) {
    int want = c;
    if (c >= 'a' && c <= 'z') want = c - 32;
    if (c >= 0xA0 && c <= 0xAF) want = c - 0x20;
    if (c >= 0xE0 && c <= 0xEF) want = c - 0x50;
    EXPECT_EQ(uint8_t(text[size_t(c - 1)]), want) << c;
  }
  char oem[] = "abc\xA0\xE5";
  EXPECT_EQ(vesk::OemUpper(oem), 5);
  EXPECT_STREQ(oem, "ABC\x80\x95");
  char ansi[] = "m\xFCller \xE4";
  vesk::FoldCase(h, ansi, 1);
  EXPECT_STREQ(ansi, "M\xDCLLER \xC4");
  h->upperCaseHook = AsciiUpper;
  char hooked[] = "m\xFCller";
  g_upperCalls = 0;
  vesk::FoldCase(h, hooked, 0);
  EXPECT_STREQ(hooked, "M\xFCLLER");
  EXPECT_EQ(g_upperCalls, 1);
}

}  // namespace
