// Opening and closing tables, header and descriptors, field metadata.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "test_util.h"

using tt::FieldSpec;

namespace {

// Selectors 0, 2 and 3 return fixed numbers; selector 4 and a negative selector return 0. LibMain
// answers TRUE to process attach without a module handle.
TEST(Library, VersionQueriesAndEntry) {
  EXPECT_EQ(GetVerVESKlib(0), 276);
  EXPECT_EQ(GetVerVESKlib(2), 172926);
  EXPECT_EQ(GetVerVESKlib(3), 212);
  EXPECT_EQ(GetVerVESKlib(4), 0);
  EXPECT_EQ(GetVerVESKlib(-1), 0);
  EXPECT_EQ(LibMain(nullptr, DLL_PROCESS_ATTACH, nullptr), TRUE);
}

TEST(Open, DefaultsOfAFreshTable) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("T.DBF");
  tt::WriteFileBytes(path, tt::BuildTable({{"NAME", 'C', 10, 0}, {"QTY", 'N', 8, 2}}, {"abc", "def"}));
  tt::Table t(path);
  ASSERT_NE(t.h, nullptr);
  TableHandle* h = t.h;
  // A freshly opened table has status 0 and no memo field (firstMemoField -1), and its display
  // order holds the two fields followed by -1.
  EXPECT_EQ(h->status, 0);
  EXPECT_EQ(h->dateFormat, 0);
  EXPECT_EQ(h->useFilterMap, 1);
  EXPECT_EQ(h->reservedOption, 128);
  EXPECT_EQ(h->firstMemoField, -1);
  EXPECT_EQ(h->displayOrder[0], 0);
  EXPECT_EQ(h->displayOrder[1], 1);
  EXPECT_EQ(h->displayOrder[2], -1);
  EXPECT_STREQ(h->dateFormats[0], "%10s");
  EXPECT_STREQ(h->dateFormats[3], "%04d.%02d.%02d");
  EXPECT_STREQ(h->dateTimeFormats[1], "%02d.%02d.%04d %02d:%02d:%02d");
  EXPECT_STREQ(h->tablePath, path.c_str());
  // The backup and memo paths take the table path with its extension replaced. The new extensions
  // stay lowercase even though the table's ".DBF" is uppercase.
  EXPECT_EQ(std::string(h->backupPath), dir.Path("T.bak"));
  EXPECT_EQ(std::string(h->memoPath), dir.Path("T.dbt"));
  // C(10) and N(8,2): header length 97, record length 19, offsets 1 and 11.
  uint16_t hl, rl;
  // Header bytes 8–9 and 10–11 are copied as native 16-bit values, which are little-endian on
  // Windows. 97 = 32-byte file header + two 32-byte descriptors + 1 terminator byte, and 19 = 1
  // deletion-flag byte + 10 + 8.
  memcpy(&hl, h->header + 8, 2);
  memcpy(&rl, h->header + 10, 2);
  EXPECT_EQ(hl, 97);
  EXPECT_EQ(rl, 19);
  // The deletion flag takes offset 0, so NAME starts at 1 and QTY at 1 + 10 = 11.
  EXPECT_EQ(h->fields[0].offset, 1);
  EXPECT_EQ(h->fields[1].offset, 11);
  // The record buffer starts blank.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(h->recordBuffer), 19), std::string(19, ' '));

  // Opening the same path a second time gives a handle of its own.
  tt::Table second(path);
  ASSERT_NE(second.h, nullptr);
  EXPECT_NE(second.h, h);
}

TEST(Open, FailuresLeaveNothingBehind) {
  tt::ScratchDir dir;
  EXPECT_EQ(OpenBase(dir.Path("missing.dbf").c_str()), nullptr);
  // The failed open does not create the missing file.
  EXPECT_EQ(GetFileAttributesA(dir.Path("missing.dbf").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(OpenBase(nullptr), nullptr);
  EXPECT_EQ(Open_File(dir.Path("missing.dbf").c_str()), nullptr);
  // Closing a null handle simply returns.
  CloseBase(nullptr);

  // A table that can only be read (another opener denies writing) opens all
  // the same; writes to it fail.
  const std::string ro = dir.Path("ro.dbf");
  tt::WriteFileBytes(ro, tt::BuildTable({{"A", 'C', 3, 0}}, {"abc"}));
  HANDLE other = CreateFileA(ro.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  {
    tt::Table t(ro);
    ASSERT_NE(t.h, nullptr);
    ASSERT_EQ(ReadRecord(t.h, 0), 1);
    // Reading works through the read-only open, while writing returns 0.
    EXPECT_EQ(WriteRecord(t.h, 0), 0);
  }
  // Closed only after t has left scope and closed its table.
  CloseHandle(other);
}

TEST(Open, StatusBitsAndRejectedTables) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("s.dbf");
  struct Case {
    const char* what;
    std::string bytes;
    bool opens;
    int status;
    int version;
  };
  // The third argument of BuildTable sets the version byte.
  std::string unknownVersion = tt::BuildTable({{"A", 'C', 3, 0}}, {"abc"}, 0x05);
  std::string unknownMemo = tt::BuildTable({{"A", 'C', 3, 0}, {"M", 'M', 10, 0}}, {"abc"}, 0x05);
  std::string wrongCount = tt::BuildTable({{"A", 'C', 3, 0}}, {"abc", "def"});
  // Byte 4 holds the record count. A count of 9 against two stored records brings
  // kStatusCountMismatch.
  wrongCount[4] = 9;
  // Unknown types are tolerated while there are no more of them than known ones: 'P' against 'C'
  // opens, but 'X' and 'Q' against 'C' does not. Record lengths count the deletion flag, so 1 +
  // 65000 + 534 = 65535 opens and 1 + 65000 + 535 = 65536 is refused. The 31-byte file is shorter
  // than the 32-byte file header.
  Case cases[] = {
      {"version 0x05", unknownVersion, true, kStatusBadVersion, 0x03},
      {"version 0x05 with memo", unknownMemo, true, kStatusBadVersion, 0xF5},
      {"version 0x00", tt::BuildTable({{"A", 'C', 3, 0}}, {"abc"}, 0x00), true, 0, 0x00},
      {"one unknown type", tt::BuildTable({{"A", 'C', 3, 0}, {"B", 'N', 2, 0}, {"X", 'X', 2, 0}}, {"abc"}), true,
       kStatusUnknownTypes, 0x03},
      {"as many unknown as known", tt::BuildTable({{"A", 'C', 3, 0}, {"X", 'P', 2, 0}}, {"abc"}), true,
       kStatusUnknownTypes, 0x03},
      {"more unknown than known", tt::BuildTable({{"A", 'C', 3, 0}, {"X", 'X', 2, 0}, {"Y", 'Q', 2, 0}}, {"abc"}),
       false, 0, 0},
      {"count from the file size", wrongCount, true, kStatusCountMismatch, 0x03},
      {"records of 65535 bytes", tt::BuildTable({{"A", 'C', 65000, 0}, {"B", 'C', 534, 0}}, {}), true, 0, 0x03},
      {"records of 65536 bytes", tt::BuildTable({{"A", 'C', 65000, 0}, {"B", 'C', 535, 0}}, {}), false, 0, 0},
      {"records above 65536 bytes",
       tt::BuildTable({{"A", 'C', 65535, 0}, {"B", 'C', 65535, 0}, {"C", 'N', 9, 0}}, {}), false, 0, 0},
      {"header too short", tt::BuildTable({{"A", 'C', 3, 0}}, {}).substr(0, 31), false, 0, 0},
  };
  for (const Case& c : cases) {
    tt::WriteFileBytes(path, c.bytes);
    tt::Table t(path);
    EXPECT_EQ(t.h != nullptr, c.opens) << c.what;
    // A rejected table has no handle to check.
    if (!t.h) continue;
    EXPECT_EQ(t.h->status, c.status) << c.what;
    EXPECT_EQ(t.h->header[0], c.version) << c.what;
  }
}

TEST(Open, RecordCountFromFileSize) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("c.dbf");
  // 1000 bytes, header length 97, record length 19: 47 records.
  std::string bytes = tt::BuildTable({{"NAME", 'C', 10, 0}, {"QTY", 'N', 8, 2}}, {});
  // (1000 - 97) / 19 = 903 / 19 = 47.5, so there are 47 whole records, and the stored count
  // disagrees with that.
  bytes.resize(1000, ' ');
  tt::WriteFileBytes(path, bytes);
  {
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    EXPECT_EQ(reccount(t.h), 47);
    EXPECT_EQ(t.h->status, kStatusCountMismatch);
  }
  // A file shorter than its header length has no records (not a huge count).
  bytes = tt::BuildTable({{"NAME", 'C', 10, 0}, {"QTY", 'N', 8, 2}}, {});
  // A header length of 200 lies past the end of this file, so no bytes are left for records.
  bytes[8] = char(200);
  tt::WriteFileBytes(path, bytes);
  {
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    EXPECT_EQ(reccount(t.h), 0);
    EXPECT_EQ(ReadRecord(t.h, 0), 0);
  }
}

TEST(Open, DescriptorListsWithoutTerminatorOrCutShort) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("d.dbf");
  // No terminator: the list stops where the header length ends.
  std::string bytes = tt::BuildTable({{"A", 'C', 3, 0}, {"B", 'C', 4, 0}, {"C", 'N', 5, 0}}, {"abcdefg12345"});
  // Offset 128 (32 + 3 × 32) is where the terminator after three descriptors sits, and it is
  // overwritten here.
  bytes[32 + 3 * 32] = 'Z';
  // A header length of 97 = 32 + 2 × 32 + 1 leaves room for only two descriptors, and numFields
  // follows that.
  bytes[8] = char(32 + 2 * 32 + 1);
  bytes[9] = 0;
  tt::WriteFileBytes(path, bytes);
  {
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    EXPECT_EQ(t.h->numFields, 2);
  }
  // A file that ends inside the second descriptor: the rest reads as zeros
  // (a zero type byte, which is accepted, of length 0).
  bytes = tt::BuildTable({{"A", 'C', 3, 0}, {"BBBB", 'N', 4, 0}}, {});
  // 72 bytes: the file header, the first descriptor and the first 8 bytes of the second. Those
  // bytes hold its name but not its type byte at descriptor offset 11 or its length.
  bytes.resize(32 + 32 + 8);
  tt::WriteFileBytes(path, bytes);
  {
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    EXPECT_EQ(t.h->numFields, 2);
    EXPECT_STREQ(GetFieldName(t.h, 1), "BBBB");
    EXPECT_EQ(GetFieldType(t.h, 1), 0);
    EXPECT_EQ(GetLenField(t.h, 1), 0);
    EXPECT_EQ(reccount(t.h), 0);
  }
}

TEST(Open, Level7LayoutIsRecognisedInShortFiles) {
  // 117 bytes (no end-of-file byte): fewer than 128, still level 7.
  std::string bytes = tt::ReadFileBytes(tt::FixturePath("level7small.dbf"));
  // The fixture holds 118 bytes, and dropping the last one gives the 117-byte file.
  ASSERT_EQ(bytes.size(), 118u);
  tt::ScratchDir dir;
  const std::string path = dir.Path("small.dbf");
  tt::WriteFileBytes(path, bytes.substr(0, 117));
  tt::Table t(path);
  ASSERT_NE(t.h, nullptr);
  EXPECT_EQ(t.h->level7, 1);
  EXPECT_EQ(t.h->numFields, 1);
  EXPECT_STREQ(GetFieldName(t.h, 0), "ONLY");
  EXPECT_EQ(GetLenField(t.h, 0), 5);
  EXPECT_EQ(reccount(t.h), 0);
}

TEST(Open, CloseFileReleasesAndClearsPointers) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("x.dbf");
  tt::WriteFileBytes(path, tt::BuildTable({{"A", 'C', 3, 0}}, {"abc"}));
  TableHandle* h = OpenBase(path.c_str());
  ASSERT_NE(h, nullptr);
  // The filter is set up by hand, with malloc and _strdup, to show what Close_File and the clear
  // calls release.
  h->filterRecs = static_cast<int32_t*>(malloc(4));
  h->filterRecCount = 1;
  h->filterRecs[0] = 0;
  h->filterText = _strdup("A = 1");
  // Close_File releases the file and its buffers and nulls each pointer. The handle itself stays
  // and can still be passed to the calls below.
  Close_File(h);
  EXPECT_EQ(h->tableFile, nullptr);
  EXPECT_EQ(h->recordBuffer, nullptr);
  EXPECT_EQ(h->stringBuffer, nullptr);
  EXPECT_EQ(h->backupPath, nullptr);
  EXPECT_EQ(h->savedRecord, nullptr);
  EXPECT_EQ(h->dateFormats[1], nullptr);
  EXPECT_EQ(h->dateTimeFormats[3], nullptr);
  Close_File(h);  // again: nothing to do
  EXPECT_EQ(ReadRecord(h, 0), 0);
  EXPECT_EQ(GetString(h, 0), nullptr);
  // The file is closed: it can be deleted now.
  EXPECT_TRUE(DeleteFileA(path.c_str()));
  // ClearFilter drops the filtered records but keeps the filter text; ClearAllFilter drops both.
  ClearFilter(h);
  EXPECT_EQ(h->filterRecs, nullptr);
  EXPECT_STREQ(h->filterText, "A = 1");
  ClearAllFilter(h);
  EXPECT_EQ(h->filterText, nullptr);
  // Only CloseBase releases the handle itself.
  CloseBase(h);
}

TEST(Open, WriteHeaderAndRefresh) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("w.dbf");
  tt::WriteFileBytes(path, tt::BuildTable({{"A", 'C', 3, 0}}, {"abc", "def"}));
  tt::Table t(path);
  ASSERT_NE(t.h, nullptr);
  // Returns 0 while the file is unchanged.
  EXPECT_EQ(RefreshDatabase(t.h), 0);
  // Another writer appends a record behind our back.
  std::string bytes = tt::ReadFileBytes(path);
  // Drops the trailing 0x1A end-of-file byte, appends a record made of a blank deletion flag and
  // "ghi", and puts the end byte back.
  bytes.pop_back();
  bytes += " ghi\x1a";
  tt::WriteFileBytes(path, bytes);
  // Returns 1 once the file has grown, and the record count is then read again.
  EXPECT_EQ(RefreshDatabase(t.h), 1);
  EXPECT_EQ(reccount(t.h), 3);
  // WriteHeader stamps the current UTC date from GetSystemTime into bytes 1–3 as year - 1900,
  // month and day, and puts the record count in byte 4.
  ASSERT_EQ(WriteHeader(t.h), 1);
  SYSTEMTIME now;
  GetSystemTime(&now);
  bytes = tt::ReadFileBytes(path);
  EXPECT_EQ(uint8_t(bytes[1]), now.wYear - 1900);  // 126 for 2026, as CreateDatabase writes it
  EXPECT_EQ(uint8_t(bytes[2]), now.wMonth);
  EXPECT_EQ(uint8_t(bytes[3]), now.wDay);
  EXPECT_EQ(uint8_t(bytes[4]), 3);
  EXPECT_EQ(bytes.back(), '\x1a');
  // 78 bytes = 32 header + 32 descriptor + 1 terminator + three 4-byte records + the end byte,
  // which stays last.
  EXPECT_EQ(bytes.size(), 32u + 32 + 1 + 3 * 4 + 1);
}

TEST(Paths, MakeExtAndMemoPaths) {
  char out[MAX_PATH];
  // MakeExt replaces the extension of the last path part, adds one when there is none, and with a
  // fourth argument replaces the whole file name. A dot in a directory name such as "a.b" is not
  // taken as the extension.
  EXPECT_STREQ(MakeExt(out, "C:\\DATA\\CUSTOMER.DBF", ".bak", nullptr), "C:\\DATA\\CUSTOMER.bak");
  EXPECT_STREQ(MakeExt(out, "C:\\DATA\\CUSTOMER", ".bak", nullptr), "C:\\DATA\\CUSTOMER.bak");
  EXPECT_STREQ(MakeExt(out, "C:\\DATA\\CUSTOMER.DBF", ".bak", "ALIAS.TXT"), "C:\\DATA\\ALIAS.TXT");
  EXPECT_STREQ(MakeExt(out, "rel\\a.b\\t.dbf", ".x", nullptr), "rel\\a.b\\t.x");
  // Results that would not fit MAX_PATH leave the destination empty.
  const std::string longPath = "C:\\" + std::string(253, 'd') + "\\T.DBF";
  EXPECT_STREQ(MakeExt(out, longPath.c_str(), ".bak", nullptr), "");
  const std::string hugeName = "C:\\" + std::string(300, 'n') + ".DBF";
  // 3 + 300 + 4 = 307 characters, well past the limit.
  EXPECT_STREQ(MakeExt(out, hugeName.c_str(), ".bak", nullptr), "");

  tt::ScratchDir dir;
  // The memo extension follows the table extension (.DBC and .dbc give .dct) or else the version
  // byte (0x30 gives .fpt, 0x8B and 0x83 give .dbt, 0xE5 gives .smt), with .dbt when neither
  // decides. type is the number GetMemoType returns.
  struct Case {
    const char* file;
    uint8_t version;
    const char* memo;
    int type;
  } cases[] = {
      {"orders.DBC", 0x30, "orders.dct", 3}, {"orders.dbf", 0x30, "orders.fpt", 3},
      {"fox.dbc", 0xF5, "fox.dct", 1},       {"d4.dbf", 0x8B, "d4.dbt", 2},
      {"d3.dbf", 0x83, "d3.dbt", 0},         {"smt.dbf", 0xE5, "smt.smt", 4},
      {"noext", 0x03, "noext.dbt", 0},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Path(c.file);
    tt::WriteFileBytes(path, tt::BuildTable({{"A", 'C', 3, 0}}, {"abc"}, c.version));
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr) << c.file;
    EXPECT_EQ(GetMemoType(t.h), c.type) << c.file;
    EXPECT_EQ(std::string(t.h->memoPath), dir.Path(c.memo)) << c.file;
  }
}

TEST(Fields, MetadataByType) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("m.dbf");
  std::vector<FieldSpec> fields = {
      {"WIDE", 'C', 300, 0}, {"NUM", 'N', 12, 4}, {"BORN", 'D', 8, 0}, {"STAMP", 'T', 8, 0},
      {"ACTIVE", 'L', 1, 0}, {"MEMO", 'M', 10, 0}, {"CASH", 'Y', 8, 0}, {"DBL", 'B', 8, 2},
      {"BIN", 'B', 10, 0},   {"CNT", 'I', 4, 0},  {"AUTO", '+', 4, 0}, {"SYS", '0', 3, 0},
      {"PIC", 'P', 4, 0},    {"ODD", 'X', 2, 0},  {"DT14", 'T', 14, 0}, {"LVL", 'O', 8, 0},
  };
  tt::WriteFileBytes(path, tt::BuildTable(fields, {""}));
  tt::Table t(path);
  ASSERT_NE(t.h, nullptr);
  TableHandle* h = t.h;
  // 'P' and 'X' are unknown types, which sets kStatusUnknownTypes while the table still opens.
  EXPECT_EQ(h->status, kStatusUnknownTypes);
  // MEMO at index 5 is the first memo field; BIN at index 8 is memo-like too.
  EXPECT_EQ(h->firstMemoField, 5);
  // GetHighLen gives the descriptor's length byte and GetLowLen its decimal byte, so NUM(12,4)
  // gives 12 and 4. WIDE's length word is 300 = 1 × 256 + 44, so it gives 44 and 1, while
  // GetLenField gives the whole 300.
  struct Case {
    int f;
    const char* typeName;
    int len, high, low, view0, view1, blank, digit, memo;
  } cases[] = {
      {0, "Character", 300, 44, 1, 300, 300, ' ', 0, 0},
      {1, "Numeric", 12, 12, 4, 12, 12, ' ', 1, 0},
      {2, "Date", 8, 8, 0, 8, 10, ' ', 0, 0},
      {3, "DateTime", 8, 8, 0, 8, 19, 0, 0, 0},
      {4, "Logical", 1, 1, 0, 1, 1, ' ', 0, 0},
      {5, "Memo", 10, 10, 0, 10, 10, ' ', 0, 1},
      {6, "Currency", 8, 8, 0, 24, 24, 0, 1, 0},
      {7, "Double", 8, 8, 2, 20, 20, 0, 1, 0},
      {8, "Binary", 10, 10, 0, 10, 10, ' ', 0, 1},
      {9, "Integer", 4, 4, 0, 10, 10, 0, 1, 0},
      {10, "Integer", 4, 4, 0, 10, 10, 0, 1, 0},
      {11, "System", 3, 3, 0, 3, 3, 0, 0, 0},
      {12, "Picture", 4, 4, 0, 4, 4, 0, 0, 0},
      {13, "Unknown", 2, 2, 0, 2, 2, 0, 0, 0},
      {14, "DateTime", 14, 14, 0, 14, 19, ' ', 0, 0},
      {15, "Double", 8, 8, 0, 20, 20, 0, 1, 0},
  };
  for (const Case& c : cases) {
    // view0 and view1 are the view widths with dateFormat 0 and 1. Only D and T fields change: D
    // from 8 to 10, and T to 19.
    h->dateFormat = 0;
    EXPECT_STREQ(GetTypeName(h, c.f), c.typeName) << c.f;
    EXPECT_EQ(GetLenField(h, c.f), c.len) << c.f;
    EXPECT_EQ(GetAllLen(h, c.f), c.len) << c.f;
    EXPECT_EQ(GetHighLen(h, c.f), c.high) << c.f;
    EXPECT_EQ(GetLowLen(h, c.f), c.low) << c.f;
    EXPECT_EQ(GetLenView(h, c.f), c.view0) << c.f;
    EXPECT_EQ(FieldBlankChar(h, c.f), c.blank) << c.f;
    EXPECT_EQ(if_digit_type(h, c.f), c.digit) << c.f;
    EXPECT_EQ(if_memo_type(h, c.f), c.memo) << c.f;
    h->dateFormat = 1;
    EXPECT_EQ(GetLenView(h, c.f), c.view1) << c.f;
  }
  h->dateFormat = 0;
  // GetLenMax of the logical field gives 7 instead of its length of 1; for WIDE it is the field
  // length.
  EXPECT_EQ(GetLenMax(h, 4), 7);  // ACTIVE
  EXPECT_EQ(GetLenMax(h, 0), 300);
  // Field names are looked up without regard to case. Unknown or null names give -1.
  EXPECT_EQ(GetFieldNum(h, "active"), 4);
  EXPECT_EQ(GetFieldNum(h, "nosuch"), -1);
  EXPECT_EQ(GetFieldNum(h, nullptr), -1);

  // Indexes outside the fields: the calculated-field answers with no table.
  const int outside[] = {16, 2047, 2048, -1, 100000};
  for (int f : outside) {
    EXPECT_EQ(GetFieldType(h, f), '#') << f;
    EXPECT_EQ(GetFieldName(h, f), nullptr) << f;
    EXPECT_EQ(GetHeader(h, f), nullptr) << f;
    EXPECT_EQ(GetLenHeader(h, f), 0) << f;
    EXPECT_EQ(GetLenField(h, f), 0) << f;
    EXPECT_EQ(GetLenView(h, f), 0) << f;
    EXPECT_EQ(GetLenMax(h, f), 0) << f;
    EXPECT_STREQ(GetTypeName(h, f), "Unknown") << f;
    EXPECT_EQ(FieldBlankChar(h, f), 0) << f;
    EXPECT_EQ(if_digit_type(h, f), 0) << f;
    EXPECT_EQ(if_memo_type(h, f), 0) << f;
    ClearField(h, f);
  }

  // Headers: the alias when asked for and not empty.
  strcpy(h->aliases[0], "Customer name");
  EXPECT_STREQ(GetHeader(h, 0), "WIDE");
  h->useAliases = 1;
  EXPECT_STREQ(GetHeader(h, 0), "Customer name");
  EXPECT_EQ(GetLenHeader(h, 0), 13);
  EXPECT_STREQ(GetHeader(h, 1), "NUM");
  // An alias of 32 non-zero bytes runs on into the next entry: the length
  // is that of the text GetHeader gives.
  memset(h->aliases[0], 'A', 32);
  strcpy(h->aliases[1], "next");
  EXPECT_EQ(std::string(GetHeader(h, 0)), std::string(32, 'A') + "next");
  // 32 'A' bytes plus "next" give a length of 36.
  EXPECT_EQ(GetLenHeader(h, 0), 36);
}

// B fields: memo-like only with a length word of 10, so a B field of
// length 10 and decimal count 1 (length word 266) holds a double.
TEST(Fields, BinaryFieldsByTheLengthWord) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("b.dbf");
  tt::WriteFileBytes(path, tt::BuildTable({{"B8", 'B', 8, 0}, {"B8D2", 'B', 8, 2}, {"B10D1", 'B', 10, 1},
                                           {"B10", 'B', 10, 0}, {"B4", 'B', 4, 0}, {"B12", 'B', 12, 0}},
                                          {""}, 0x8B));
  // Creates a memo file beside the table with arguments 2 and 512, so the memo-like B10 field has
  // somewhere to write.
  ASSERT_EQ(CreateMemoFile(path.c_str(), 2, 512), 1);
  tt::Table t(path);
  ASSERT_NE(t.h, nullptr);
  TableHandle* h = t.h;
  // B10 at index 3 is the first memo-like field.
  EXPECT_EQ(h->firstMemoField, 3);
  const double x = 2.5;
  const std::string dbl(reinterpret_cast<const char*>(&x), 8);
  struct Case {
    int f;
    const char* typeName;
    int memo, digit, view, blank;
    // The B fields of length 8 store the 8 bytes of 2.5, and the longer non-memo ones add blanks
    // after those bytes. B4 is too short and stays zero, and B10 holds the memo's block number
    // right-aligned.
    std::string afterSetValue;  // field bytes after SetValue(h, f, "abc", 2.5)
  } cases[] = {
      {0, "Double", 0, 1, 20, 0, dbl},
      {1, "Double", 0, 1, 20, 0, dbl},
      {2, "Binary", 0, 0, 20, ' ', dbl + "  "},
      {3, "Binary", 1, 0, 10, ' ', "         1"},  // a memo of 2 bytes in block 1
      {4, "Binary", 0, 0, 20, 0, std::string(4, '\0')},
      {5, "Binary", 0, 0, 20, ' ', dbl + "    "},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(GetTypeName(h, c.f), c.typeName) << c.f;
    EXPECT_EQ(if_memo_type(h, c.f), c.memo) << c.f;
    EXPECT_EQ(if_digit_type(h, c.f), c.digit) << c.f;
    EXPECT_EQ(GetLenView(h, c.f), c.view) << c.f;
    EXPECT_EQ(FieldBlankChar(h, c.f), c.blank) << c.f;
    // Each field starts from a cleared record, so only SetValue's bytes are compared.
    ClearRecord(h);
    SetValue(h, c.f, "abc", 2.5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h->recordBuffer) + h->fields[c.f].offset, size_t(h->fields[c.f].length)),
              c.afterSetValue)
        << c.f;
  }
}

TEST(Fields, ClearRecordAndFields) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("c.dbf");
  tt::WriteFileBytes(path, tt::BuildTable({{"A", 'C', 5, 0}, {"B", 'N', 3, 0}, {"C", 'I', 4, 0}}, {"xxxxx999\1\2\3\4"}));
  {
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    ASSERT_EQ(ReadRecord(t.h, 0), 1);
    t.h->recordBuffer[0] = '*';
    ClearRecord(t.h);
    // The flag, C(5) and N(3) clear to 9 blanks, and I(4) clears to 4 zero bytes; the '*' flag is
    // blanked too.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t.h->recordBuffer), 13), std::string(9, ' ') + std::string(4, '\0'));
  }
  // The same D, M and T fields under two versions. Only the memo field's blank differs: blanks for
  // 0x03, zeros for 0xE5.
  for (uint8_t version : {uint8_t(0x03), uint8_t(0xE5)}) {
    tt::WriteFileBytes(path, tt::BuildTable({{"D", 'D', 8, 0}, {"M", 'M', 10, 0}, {"T", 'T', 8, 0}},
                                            {std::string(26, 'x')}, version));
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    ASSERT_EQ(ReadRecord(t.h, 0), 1);
    for (int f = 0; f < 3; ++f) ClearField(t.h, f);
    const std::string memo = version == 0xE5 ? std::string(10, '\0') : std::string(10, ' ');
    // The deletion flag, which lies outside every field, keeps its blank; D clears to blanks and T
    // to zeros.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t.h->recordBuffer), 27),
              " " + std::string(8, ' ') + memo + std::string(8, '\0'));
  }
}

TEST(Fields, CharacterLengthsOfOneByte) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("o.dbf");
  // C field with length byte 5 and decimal count 1; the stored record length
  // (6) counts only the length byte.
  std::string bytes = tt::BuildTable({{"A", 'C', 5, 0}, {"B", 'N', 2, 0}}, {"abcde12"});
  // Byte 17 of the first descriptor is its decimal count. Setting it to 1 makes the length word 5
  // + 256 = 261, which the record length does not match, so only the length byte 5 is used.
  bytes[32 + 17] = 1;
  tt::WriteFileBytes(path, bytes);
  {
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    EXPECT_EQ(t.h->charLengthOneByte, 1);
    EXPECT_EQ(GetLenField(t.h, 0), 5);
    EXPECT_EQ(GetLowLen(t.h, 0), 0);
    ASSERT_EQ(ReadRecord(t.h, 0), 1);
    EXPECT_STREQ(GetString(t.h, 0), "abcde");
    EXPECT_EQ(GetValue(t.h, 1), 12.0);
  }
  // A C field of length word 300 whose record length counts all 300 keeps it.
  tt::WriteFileBytes(path, tt::BuildTable({{"W", 'C', 300, 0}}, {std::string(300, 'w')}));
  tt::Table t(path);
  ASSERT_NE(t.h, nullptr);
  EXPECT_EQ(t.h->charLengthOneByte, 0);
  EXPECT_EQ(GetLenField(t.h, 0), 300);
}

TEST(Fields, Predicates) {
  // ValidField rejects 'P' and 'X'. 'C' + 0x100 is accepted just as 'C' is.
  EXPECT_EQ(ValidField('P'), 0);
  EXPECT_EQ(ValidField('@'), 1);
  EXPECT_EQ(ValidField(0), 1);
  EXPECT_EQ(ValidField('C' + 0x100), 1);
  EXPECT_EQ(ValidField('X'), 0);
  for (char c : std::string("CNFDLMTGYBI0@+O")) EXPECT_EQ(ValidField(c), 1) << c;
  // Century years are leap years only when divisible by 400: 1900 is not, 2000 and 0 are.
  EXPECT_EQ(if_leap_year(1900), 0);
  EXPECT_EQ(if_leap_year(2000), 1);
  EXPECT_EQ(if_leap_year(2004), 1);
  EXPECT_EQ(if_leap_year(0), 1);
  EXPECT_EQ(if_leap_year(2003), 0);
}

TEST(NullHandle, EveryExportAnswersItsFailure) {
  // Every call with a null handle returns its failure value: 0 for counts and sizes, -1 for
  // indexes, WriteAlias and GetDateTime, null for pointers and '#' for GetFieldType. The void
  // calls simply return.
  TableHandle* h = nullptr;
  CloseBase(h);
  SetDefOptions(h);
  Close_File(h);
  ClearSort(h);
  ClearFilter(h);
  ClearAllFilter(h);
  EXPECT_EQ(ReadHeader(h), 0);
  EXPECT_EQ(ReadFields(h), 0);
  EXPECT_EQ(WriteHeader(h), 0);
  EXPECT_EQ(RefreshDatabase(h), 0);
  EXPECT_EQ(GetMemoType(h), 0);
  EXPECT_EQ(MakeExt(nullptr, "a.dbf", ".bak", nullptr), nullptr);
  EXPECT_EQ(SeekRecord(h, 0), 0);
  EXPECT_EQ(ReadRecord(h, 0), 0);
  EXPECT_EQ(WriteRecord(h, 0), 0);
  EXPECT_EQ(ReadByte(h, 0), 0);
  EXPECT_EQ(WriteByte(h, 0), 0);
  EXPECT_EQ(SeekField(h, 0, 0), 0);
  EXPECT_EQ(ReadField(h, 0, 0), 0);
  EXPECT_EQ(WriteField(h, 0, 0), 0);
  EXPECT_EQ(reccount(h), 0);
  EXPECT_EQ(recno(h, 0), -1);
  EXPECT_EQ(GetOrder(h, 0), -1);
  EXPECT_EQ(fieldcount(h), 0);
  EXPECT_EQ(fieldno(h, 0), -1);
  EXPECT_EQ(MakeBakFile(h, 1), 0);
  EXPECT_EQ(GetFieldNum(h, "A"), -1);
  EXPECT_EQ(GetFieldName(h, 0), nullptr);
  EXPECT_EQ(GetFieldType(h, 0), '#');
  EXPECT_EQ(GetLowLen(h, 0), 0);
  EXPECT_EQ(GetHighLen(h, 0), 0);
  EXPECT_EQ(GetAllLen(h, 0), 0);
  EXPECT_EQ(GetLenField(h, 0), 0);
  EXPECT_EQ(GetLenView(h, 0), 0);
  EXPECT_EQ(GetLenMax(h, 0), 0);
  EXPECT_EQ(GetLenHeader(h, 0), 0);
  EXPECT_EQ(GetHeader(h, 0), nullptr);
  EXPECT_STREQ(GetTypeName(h, 0), "Unknown");
  EXPECT_EQ(FieldBlankChar(h, 0), 0);
  ClearField(h, 0);
  ClearRecord(h);
  EXPECT_EQ(if_digit_type(h, 0), 0);
  EXPECT_EQ(if_memo_type(h, 0), 0);
  EXPECT_EQ(GetString(h, 0), nullptr);
  EXPECT_EQ(GetStr(h, 0), nullptr);
  EXPECT_EQ(GetNumeric(h, 0), 0.0);
  EXPECT_EQ(GetFloat(h, 0), 0.0);
  EXPECT_EQ(GetValue(h, 0), 0.0);
  EXPECT_EQ(GetDouble(h, 0), 0.0);
  EXPECT_EQ(GetCurrency(h, 0), 0.0);
  EXPECT_EQ(GetInt(h, 0), 0);
  EXPECT_EQ(GetBool(h, 0), 0);
  EXPECT_EQ(GetSign(h, 0), 0);
  DTRecord d = GetDT(h, 0);
  EXPECT_EQ(d.year, 0);
  EXPECT_EQ(d.day, 0);
  EXPECT_EQ(GetDateTime(h, 0), -1);
  EXPECT_EQ(DStrTrim(h, 3), nullptr);
  SetDateSeparator(h, '/');
  // Writing families.
  SetString(h, 0, "x");
  SetNumeric(h, 0, 1);
  SetFloat(h, 0, 1);
  SetBool(h, 0, 1);
  SetLogical(h, 0, 'T');
  SetInt(h, 0, 1);
  SetDouble(h, 0, 1);
  SetInvertedDouble(h, 0, 1);
  SetCurrency(h, 0, 1);
  SetDateS(h, 0, "20040101");
  SetDateTimeS(h, 0, "20040101");
  SetDate(h, 0, 2004, 1, 1);
  SetDateTime(h, 0, 2004, 1, 1, 0, 0, 0);
  SetDateTimeI(h, 0, 0);
  SetValue(h, 0, "x", 1);
  EXPECT_EQ(AppendBlank(h, 1), 0);
  DupRecord(h);
  DupToRecord(h);
  EXPECT_EQ(DeleteRecord(h, 0), 0);
  EXPECT_EQ(RecallRecord(h, 0), 0);
  EXPECT_EQ(InverseRecord(h, 0), 0);
  EXPECT_EQ(Pack(h, 0), 0);
  EXPECT_EQ(Zap(h), 0);
  EXPECT_EQ(Truncate(h, 0), 0);
  EXPECT_EQ(Delete(h, 0), 0);
  EXPECT_EQ(Insert(h, 0, 1), 0);
  SetAliasName(h, nullptr);
  EXPECT_EQ(ReadAlias(h), 0);
  EXPECT_EQ(WriteAlias(h), -1);
  // The creation calls with null names return 0 or do nothing.
  EXPECT_EQ(CreateDatabase(nullptr, nullptr, 1, 0, 0, 1), 0);
  CreateField(nullptr, "A", 'C', 1);
  EXPECT_EQ(WriteBackLink(h, h), 0);
  EXPECT_EQ(GetBlockSize(h), 0);
  EXPECT_EQ(GetMemo(h, 0), nullptr);
  EXPECT_EQ(GetMemoBuf(h, 0, nullptr), nullptr);
  EXPECT_EQ(SetMemo(h, 0, "x"), 0);
  EXPECT_EQ(SetMemoBuf(h, 0, "x", 1), 0);
  FreeMemo(h);
  EXPECT_EQ(SeekMemo(h, 512, 1), 0);
  EXPECT_EQ(SeekMemoZero(h), 0);
  EXPECT_EQ(Get_dBase3(h, 1), nullptr);
  EXPECT_EQ(Get_dBase4(h, 1), nullptr);
  EXPECT_EQ(Get_FoxPro(h, 1), nullptr);
  EXPECT_EQ(Set_dBase3(h, "x"), 0);
  EXPECT_EQ(Set_dBase4(h, "x"), 0);
  EXPECT_EQ(Set_FoxPro(h, "x"), 0);
  EXPECT_EQ(Set_dBase3Buf(h, "x", 1), 0);
  EXPECT_EQ(Set_dBase4Buf(h, "x", 1), 0);
  EXPECT_EQ(Set_FoxProBuf(h, "x", 1), 0);
  EXPECT_EQ(CreateMemoFile(nullptr, 0, 0), 0);
}

}  // namespace
