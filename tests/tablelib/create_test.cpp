// Creating tables and field alias files.
#include <gtest/gtest.h>

#include <cstring>

#include "internal.h"
#include "test_util.h"

namespace {

// Reads a little-endian 16-bit word from two bytes. For example, bytes 0x61 and 0x00 give 97.
uint16_t U16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// Answers true for any directory entry with that name, folders included, because
// GetFileAttributesA fails only when nothing is there.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

TEST(CreateTable, LayoutsByType) {
  tt::ScratchDir dir;
  struct Case {
    int type;
    bool memo;
    uint8_t version;
    size_t headerLength;
    const char* memoFile;
  };
  // The expected header lengths are sums. For most types it is a 32-byte header, 32 bytes per
  // field for two fields, and one terminator: 97. Type 3 adds 263 bytes. Type 7 uses a 68-byte
  // header and 96 bytes of descriptors.
  const Case cases[] = {
      {0, true, 0x83, 32 + 64 + 1, "t.dbt"}, {0, false, 0x03, 97, nullptr},
      {1, true, 0xF5, 97, "t.fpt"},          {1, false, 0x03, 97, nullptr},
      {2, true, 0x8B, 97, "t.dbt"},          {2, false, 0x03, 97, nullptr},
      {3, true, 0x30, 97 + 263, "t.fpt"},    {3, false, 0x30, 97 + 263, nullptr},
      {4, true, 0xE5, 97, "t.smt"},          {4, false, 0x03, 97, nullptr},
      {7, true, 0x8C, 68 + 96 + 1, "t.dbt"}, {9, true, 0x03, 97, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + (c.memo ? " with memo" : ""));
    FieldEntry e[2] = {};
    CreateField(&e[0], "NAME_LONGER_THAN_TEN", 'C', 20);
    CreateField(&e[1], "NOTE", c.memo ? 'M' : 'D', 3);
    const std::string path = dir.Path("t.dbf");
    for (const char* m : {"t.dbt", "t.fpt", "t.smt"}) DeleteFileA(dir.Path(m).c_str());
    ASSERT_EQ(CreateDatabase(path.c_str(), e, 2, c.type, 0, 1), 1);
    const std::string file = tt::ReadFileBytes(path);
    EXPECT_EQ(uint8_t(file[0]), c.version);
    // The table has no records yet, so the file is exactly its header.
    EXPECT_EQ(file.size(), c.headerLength);
    EXPECT_EQ(U16(file, 8), c.headerLength);
    const int noteLength = c.memo ? (c.type == 3 ? 4 : 10) : 8;
    // One byte precedes the first field, so a type 3 memo table has records of 1 + 20 + 4 = 25
    // bytes and the second field starts at offset 21.
    EXPECT_EQ(U16(file, 10), 1 + 20 + noteLength);
    EXPECT_EQ(e[1].offset, 21);
    EXPECT_EQ(e[1].length, noteLength);
    if (c.memoFile) EXPECT_TRUE(Exists(dir.Path(c.memoFile))) << c.memoFile;
    SYSTEMTIME now;
    GetSystemTime(&now);
    // Byte 1 holds the creation year minus 1900.
    EXPECT_EQ(uint8_t(file[1]), now.wYear - 1900);
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    EXPECT_EQ(t.h->numFields, 2);
    EXPECT_EQ(std::string(GetFieldName(t.h, 0)), c.type == 7 ? "NAME_LONGER_THAN_TEN" : "NAME_LONGE");
    EXPECT_EQ(GetLenField(t.h, 1), noteLength);
    EXPECT_EQ(reccount(t.h), 0);
    if (c.memoFile) {
      ASSERT_EQ(SetMemo(t.h, 1, "created"), c.type == 9 ? 0 : 1);
      // Argument 0 keeps the current record buffer, so the appended record carries the memo set
      // just before.
      ASSERT_EQ(AppendBlank(t.h, 0), 1);
      char* memo = GetMemo(t.h, 1);
      // For type 4 the memo reads back as null. Every other memo type returns "created".
      EXPECT_STREQ(memo, c.type == 4 ? nullptr : "created");
      free(memo);
    }
  }
}

TEST(CreateTable, LengthAdjustmentsAndRefusals) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("adj.dbf");
  struct Field {
    char type;
    int lengthWord;
    int want2;  // length word after creation, dBase IV
    int want3;  // Visual FoxPro
  };
  // Each length word packs decimals in its high byte. For example, 'B' with 0x0205 (length 5,
  // decimals 2) becomes 10 under type 2 but 0x0208 under type 3.
  const Field fields[] = {{'D', 3, 8, 8},       {'Y', 1, 8, 8},      {'I', 9, 4, 4},        {'+', 9, 4, 4},
                          {'L', 5, 1, 1},       {'T', 14, 14, 14},   {'T', 3, 14, 8},       {'@', 0, 14, 8},
                          {'M', 0, 10, 4},      {'G', 0, 10, 4},     {'B', 10, 10, 10},     {'B', 8, 8, 8},
                          {'B', 0x0205, 10, 0x0208}, {'O', 4, 10, 8}, {'C', 300, 300, 300}, {'N', 0x020A, 0x020A, 0x020A}};
  const int n = int(sizeof fields / sizeof fields[0]);
  for (int type : {2, 3}) {
    FieldEntry e[n] = {};
    for (int i = 0; i < n; ++i) CreateField(&e[i], ("F" + std::to_string(i)).c_str(), fields[i].type, fields[i].lengthWord);
    ASSERT_EQ(CreateDatabase(path.c_str(), e, n, type, 0, 0), 1);
    // Offsets start at 1, after the leading byte of each record.
    int offset = 1;
    for (int i = 0; i < n; ++i) {
      const int want = type == 2 ? fields[i].want2 : fields[i].want3;
      EXPECT_EQ(e[i].length | e[i].decimals << 8, want) << "type " << type << " field " << i;
      EXPECT_EQ(e[i].offset, offset);
      // Only 'C' fields use the decimals byte as the high byte of their width. So C 300 advances
      // the offset by 300, while N 0x020A advances it by 10.
      offset += e[i].type == 'C' ? (e[i].length | e[i].decimals << 8) : e[i].length;
    }
    // The record length word at offset 10 must equal the end offset of the last field.
    EXPECT_EQ(U16(tt::ReadFileBytes(path), 10), offset);
  }
  // Tables that could not be opened are not written.
  DeleteFileA(path.c_str());
  FieldEntry one = {};
  CreateField(&one, "A", 'C', 10);
  // Zero fields is refused even with a valid entry array.
  EXPECT_EQ(CreateDatabase(path.c_str(), &one, 0, 0, 0, 0), 0);
  std::vector<FieldEntry> many(2048);
  for (auto& f : many) CreateField(&f, "X", 'C', 1);
  EXPECT_EQ(CreateDatabase(path.c_str(), many.data(), 2048, 0, 0, 0), 0);
  // At 2047 fields, type 7 needs 68 + 48 × 2047 + 1 bytes, far beyond 16 bits.
  EXPECT_EQ(CreateDatabase(path.c_str(), many.data(), 2047, 7, 0, 0), 0);  // header above 65535
  std::vector<FieldEntry> wide(3);
  for (auto& f : wide) CreateField(&f, "W", 'C', 30000);
  // Three fields of 30000 bytes make a record of 90001 bytes, which the 16-bit record length
  // cannot hold.
  EXPECT_EQ(CreateDatabase(path.c_str(), wide.data(), 3, 0, 0, 0), 0);
  // None of the refused calls above leaves a file behind.
  EXPECT_FALSE(Exists(path));
  // 32 + 32 × 2047 + 1 = 65537 is refused. With 2046 fields the header is 65505 bytes and creation
  // succeeds.
  EXPECT_EQ(CreateDatabase(path.c_str(), many.data(), 2047, 0, 0, 0), 0);  // header of 65537 bytes
  EXPECT_EQ(CreateDatabase(path.c_str(), many.data(), 2046, 0, 0, 0), 1);
  // A memo file that cannot be made: the table named *.dbt is its own
  // memo path.
  FieldEntry memo = {};
  CreateField(&memo, "NOTE", 'M', 10);
  // A table named *.dbt has the same path as its memo file, so creation must fail.
  EXPECT_EQ(CreateDatabase(dir.Path("own.dbt").c_str(), &memo, 1, 0, 0, 1), 0);
  EXPECT_EQ(CreateDatabase(dir.Path("no\\such\\folder.dbf").c_str(), &memo, 1, 0, 0, 1), 0);
}

TEST(CreateTable, BackLinkCopy) {
  tt::ScratchDir dir;
  FieldEntry e = {};
  CreateField(&e, "A", 'C', 5);
  const std::string a = dir.Path("a.dbf"), b = dir.Path("b.dbf"), c = dir.Path("c.dbf");
  ASSERT_EQ(CreateDatabase(a.c_str(), &e, 1, 3, 0, 0), 1);
  ASSERT_EQ(CreateDatabase(b.c_str(), &e, 1, 3, 0, 0), 1);
  ASSERT_EQ(CreateDatabase(c.c_str(), &e, 1, 0, 0, 0), 1);
  // 328 is 32 + 32 + 1 + 263: one field plus the 263-byte area that type 3 appends.
  EXPECT_EQ(tt::ReadFileBytes(a).size(), 328u);
  std::string bytes = tt::ReadFileBytes(a);
  // This overwrites the start of that 263-byte area at offset 65. The explicit count 13 keeps the
  // embedded zero bytes.
  bytes.replace(65, 13, "..\\data.dbc\0\0", 13);
  tt::WriteFileBytes(a, bytes);
  {
    tt::Table ta(a), tb(b), tc(c);
    EXPECT_NE(WriteBackLink(tb.h, ta.h), 0);
    EXPECT_EQ(WriteBackLink(tc.h, ta.h), 0);
    EXPECT_EQ(WriteBackLink(ta.h, tc.h), 0);
  }
  EXPECT_EQ(tt::ReadFileBytes(b).substr(65, 263), bytes.substr(65, 263));
}

TEST(AliasFile, PathsFilesAndRefusals) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("CUSTOMER.DBF");
  tt::WriteFileBytes(path, tt::BuildTable({{"A", 'C', 1, 0}, {"B", 'C', 1, 0}, {"C", 'C', 1, 0}}, {}));
  tt::Table t(path);
  TableHandle* h = t.h;
  ASSERT_NE(h, nullptr);
  // With no alias path set, reading answers 0 and writing answers -1.
  EXPECT_EQ(ReadAlias(h), 0);
  EXPECT_EQ(WriteAlias(h), -1);
  // A null name builds the path from the table's own name with the .hdr extension, in the same
  // folder.
  SetAliasName(h, nullptr);
  ASSERT_NE(h->aliasPath, nullptr);
  EXPECT_EQ(std::string(h->aliasPath), dir.Path("CUSTOMER.hdr"));
  SetAliasName(h, "labels.txt");
  EXPECT_EQ(std::string(h->aliasPath), dir.Path("labels.txt"));
  SetAliasName(h, std::string(300, 'n').c_str());  // does not fit: kept
  EXPECT_EQ(std::string(h->aliasPath), dir.Path("labels.txt"));
  // The table file's name, matched regardless of case, is refused and the previous path stays.
  SetAliasName(h, "customer.dbf");  // the table itself: kept
  EXPECT_EQ(std::string(h->aliasPath), dir.Path("labels.txt"));
  EXPECT_EQ(ReadAlias(h), 0);  // no file yet

  strcpy(h->aliases[0], "First long header");
  strcpy(h->aliases[2], "Third");
  EXPECT_GT(WriteAlias(h), 0);
  const std::string file = tt::ReadFileBytes(dir.Path("labels.txt"));
  // The file is 128 bytes: a 32-byte block starting with the signature, then 32 bytes for each of
  // the three fields, with entry 0 at offset 32.
  ASSERT_EQ(file.size(), 128u);
  EXPECT_EQ(file.substr(0, 17), std::string("Header file VESK\0", 17));
  EXPECT_EQ(file.substr(32, 18), std::string("First long header\0", 18));
  // Once useAliases is set, GetHeader returns the alias instead of the field name.
  h->useAliases = 1;
  EXPECT_EQ(std::string(GetHeader(h, 0)), "First long header");

  // Into a table of 5 fields: entries 0-2 loaded, 3 and 4 kept.
  const std::string five = dir.Path("five.dbf");
  tt::WriteFileBytes(five, tt::BuildTable({{"A", 'C', 1, 0}, {"B", 'C', 1, 0}, {"C", 'C', 1, 0}, {"D", 'C', 1, 0},
                                           {"E", 'C', 1, 0}},
                                          {}));
  tt::Table t5(five);
  ASSERT_NE(t5.h, nullptr);
  strcpy(t5.h->aliases[1], "was here");
  strcpy(t5.h->aliases[4], "stays");
  SetAliasName(t5.h, "labels.txt");
  // Only the three stored entries are loaded. The empty entry 1 overwrites "was here", while
  // entries 3 and 4 are untouched.
  EXPECT_NE(ReadAlias(t5.h), 0);
  EXPECT_STREQ(t5.h->aliases[0], "First long header");
  EXPECT_STREQ(t5.h->aliases[1], "");
  EXPECT_STREQ(t5.h->aliases[2], "Third");
  EXPECT_STREQ(t5.h->aliases[4], "stays");
  // A header without its zero byte is not recognised.
  std::string bad = file;
  // With the zero byte after the signature replaced, ReadAlias answers nonzero but loads nothing.
  bad[16] = 'X';
  tt::WriteFileBytes(dir.Path("labels.txt"), bad);
  strcpy(t5.h->aliases[0], "unchanged");
  EXPECT_NE(ReadAlias(t5.h), 0);
  EXPECT_STREQ(t5.h->aliases[0], "unchanged");
  // A path that cannot be created.
  CreateDirectoryA(dir.Path("folder.hdr").c_str(), nullptr);
  SetAliasName(h, "folder.hdr");
  EXPECT_EQ(WriteAlias(h), -1);
}

// CreateDatabase that answers 0 leaves no table file of its own making:
// neither when the memo file cannot be made nor when any one of its file
// changes fails.
TEST(CreateTable, FailureLeavesNoTableBehind) {
  tt::ScratchDir dir;
  FieldEntry e[2] = {};
  CreateField(&e[0], "NAME", 'C', 10);
  CreateField(&e[1], "NOTE", 'M', 10);
  // The memo name is taken by a folder; the table is named as its own memo.
  ASSERT_TRUE(CreateDirectoryA(dir.Path("t.dbt").c_str(), nullptr));
  EXPECT_EQ(CreateDatabase(dir.Path("t.dbf").c_str(), e, 2, 0, 0, 1), 0);
  EXPECT_FALSE(Exists(dir.Path("t.dbf")));
  EXPECT_EQ(CreateDatabase(dir.Path("own.dbt").c_str(), e, 2, 0, 0, 1), 0);
  EXPECT_FALSE(Exists(dir.Path("own.dbt")));
  RemoveDirectoryA(dir.Path("t.dbt").c_str());
  for (int type : {0, 1, 2, 3, 7}) {
    // The run armed with 0 must succeed, and the count it yields bounds the loop. Each n from 1 to
    // that count is then armed in turn, and every such creation must answer 0 and leave neither
    // the table nor a memo file.
    vesk::ArmChangeFault(0);
    ASSERT_EQ(CreateDatabase(dir.Path("t.dbf").c_str(), e, 2, type, 64, 1), 1);
    const int changes = vesk::ChangesCounted();
    vesk::DisarmChangeFault();
    for (int n = 1; n <= changes; ++n) {
      // Leftovers are removed so the Exists checks reflect only the current failing run.
      DeleteFileA(dir.Path("t.dbf").c_str());
      DeleteFileA(dir.Path("t.dbt").c_str());
      DeleteFileA(dir.Path("t.fpt").c_str());
      vesk::ArmChangeFault(n);
      EXPECT_EQ(CreateDatabase(dir.Path("t.dbf").c_str(), e, 2, type, 64, 1), 0) << "type " << type << " change " << n;
      vesk::DisarmChangeFault();
      EXPECT_FALSE(Exists(dir.Path("t.dbf"))) << "type " << type << " change " << n;
      EXPECT_FALSE(Exists(dir.Path("t.dbt")) || Exists(dir.Path("t.fpt"))) << "type " << type << " change " << n;
    }
  }
}
