// Record positions, transfers, hooks and the backup copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "test_util.h"

namespace {

// Eight records "r0".."r7" in one C(2) field and one N(1) field.
std::string EightRecords() {
  // Record i is "r" plus i twice, so "r33" fills NAME with "r3" and NUM with "3"; each record is 4
  // bytes with the flag.
  std::vector<std::string> recs;
  for (int i = 0; i < 8; ++i) recs.push_back("r" + std::to_string(i) + std::to_string(i));
  return tt::BuildTable({{"NAME", 'C', 2, 0}, {"NUM", 'N', 1, 0}}, recs);
}

// EightRecords() written under the given name into a scratch folder, and
// opened.
struct EightRecordTable {
  tt::ScratchDir dir;
  const std::string original = EightRecords();
  const std::string path;
  tt::Table t;
  // Members initialise in declaration order, so the file is written by Written before t opens
  // path; moving t above path or original would open a missing file.
  explicit EightRecordTable(const std::string& name) : path(Written(dir.Path(name), original)), t(path) {}
  static std::string Written(const std::string& path, const std::string& bytes) {
    tt::WriteFileBytes(path, bytes);
    return path;
  }
};

// Bytes 1 and 2 of the buffer are the NAME field, just after the flag byte.
std::string Name(TableHandle* h) { return std::string(reinterpret_cast<char*>(h->recordBuffer) + 1, 2); }

// The array comes from malloc and is handed to the handle; the test never frees it itself.
int32_t* IntArray(std::initializer_list<int32_t> v) {
  int32_t* a = static_cast<int32_t*>(malloc(v.size() * sizeof(int32_t)));
  int i = 0;
  for (int32_t x : v) a[i++] = x;
  return a;
}

// Shared by all hooks; each test resets it before counting.
int g_hookCalls = 0;
int VESKAPI CountingHook(TableHandle*) { return ++g_hookCalls; }
int VESKAPI ScrambleHook(TableHandle* h) {
  ++g_hookCalls;
  // XOR with 0x20 flips the case of letters and turns '1' (0x31) into 0x11, in bytes 1 to 3 of the
  // buffer.
  for (int i = 1; i < 4; ++i) h->recordBuffer[i] ^= 0x20;
  return 0;
}
int VESKAPI FlagHook(TableHandle* h) {
  ++g_hookCalls;
  // Replaces whatever flag is about to be written, so the file gets '#' instead of '*'.
  h->deletedFlag = '#';
  return 0;
}

TEST(Positions, ReverseSortAndFilterMaps) {
  EightRecordTable table("p.dbf");
  ASSERT_NE(table.t.h, nullptr);
  TableHandle* h = table.t.h;
  EXPECT_EQ(reccount(h), 8);
  for (int r = 0; r < 8; ++r) {
    ASSERT_EQ(ReadRecord(h, r), 1);
    EXPECT_EQ(Name(h), "r" + std::to_string(r));
  }
  h->reverseOrder = 1;
  // In reverse order position 0 reads r7 and position 7 reads r0.
  ASSERT_EQ(ReadRecord(h, 0), 1);
  EXPECT_EQ(Name(h), "r7");
  ASSERT_EQ(ReadRecord(h, 7), 1);
  EXPECT_EQ(Name(h), "r0");

  // Filter {2, 5, 7} with reverse order.
  h->filterRecs = IntArray({2, 5, 7});
  // The filter maps positions 0 to 2 onto physical records 2, 5 and 7, and the count becomes 3;
  // reversed, position 0 reads r7.
  h->filterRecCount = 3;
  EXPECT_EQ(reccount(h), 3);
  ASSERT_EQ(ReadRecord(h, 0), 1);
  EXPECT_EQ(Name(h), "r7");
  EXPECT_EQ(ReadRecord(h, 3), 0);  // maps to index -1
  h->reverseOrder = 0;
  EXPECT_EQ(ReadRecord(h, 3), 0);
  EXPECT_EQ(ReadRecord(h, -1), 0);
  // recno gives the physical record behind a position: position 1 maps to 5, and position 3, past
  // the map, to -1.
  EXPECT_EQ(recno(h, 1), 5);
  EXPECT_EQ(recno(h, 3), -1);

  // Filter and sort order [2, 0, 1].
  h->orderRecs = IntArray({2, 0, 1});
  // Sort entries index the filter map: position 0 reads map[2] = 7, position 1 map[0] = 2,
  // position 2 map[1] = 5.
  const char* sorted[] = {"r7", "r2", "r5"};
  for (int r = 0; r < 3; ++r) {
    ASSERT_EQ(ReadRecord(h, r), 1);
    EXPECT_EQ(Name(h), sorted[r]);
  }
  EXPECT_EQ(GetOrder(h, 0), 2);
  EXPECT_EQ(recno(h, GetOrder(h, 0)), 7);
  // Entry 9 lies past the three-entry filter map, so the read at that position fails.
  h->orderRecs[1] = 9;  // a sort entry outside the filter map
  EXPECT_EQ(ReadRecord(h, 1), 0);
  ClearSort(h);
  EXPECT_EQ(h->orderRecs, nullptr);
  // With no sort order, GetOrder returns the position unchanged.
  EXPECT_EQ(GetOrder(h, 1), 1);

  // With useFilterMap 0 positions bypass the map; the count stays filtered.
  h->useFilterMap = 0;
  ASSERT_EQ(ReadRecord(h, 1), 1);
  EXPECT_EQ(Name(h), "r1");
  EXPECT_EQ(reccount(h), 3);
  h->useFilterMap = 1;
  ClearFilter(h);
  EXPECT_EQ(reccount(h), 8);
  // After ClearFilter, positions and physical records coincide again.
  EXPECT_EQ(recno(h, 6), 6);
}

TEST(Positions, ReadsAtOrPastTheEndFailWithoutHook) {
  EightRecordTable table("e.dbf");
  ASSERT_NE(table.t.h, nullptr);
  TableHandle* h = table.t.h;
  // ReadRecord runs afterReadHook and ReadByte runs afterFlagReadHook, once each; failed reads
  // below run neither, so the count stays 2.
  h->afterReadHook = CountingHook;
  h->afterFlagReadHook = CountingHook;
  g_hookCalls = 0;
  ASSERT_EQ(ReadRecord(h, 3), 1);
  EXPECT_EQ(g_hookCalls, 1);
  ASSERT_EQ(ReadByte(h, 3), 1);
  EXPECT_EQ(g_hookCalls, 2);
  // ReadByte leaves the flag in deletedFlag; record 3 is not deleted, so it is a space.
  EXPECT_EQ(h->deletedFlag, ' ');
  for (int r : {8, 9, 1000000, -1}) {
    EXPECT_EQ(ReadRecord(h, r), 0) << r;
    EXPECT_EQ(ReadByte(h, r), 0) << r;
    EXPECT_EQ(ReadField(h, r, 0), 0) << r;
  }
  EXPECT_EQ(g_hookCalls, 2);
  // The table has fields 0 and 1 only, so SeekField rejects 2 and -1.
  EXPECT_EQ(SeekRecord(h, 2), 1);
  EXPECT_EQ(SeekField(h, 2, 1), 1);
  EXPECT_EQ(SeekField(h, 2, 2), 0);
  EXPECT_EQ(SeekField(h, 2, -1), 0);
}

TEST(Positions, ReadAndWriteOneField) {
  EightRecordTable table("f.dbf");
  ASSERT_NE(table.t.h, nullptr);
  TableHandle* h = table.t.h;
  const std::string& path = table.path;
  ASSERT_EQ(ReadRecord(h, 2), 1);
  h->recordBuffer[0] = '*';
  // Only field 1's byte is replaced: the flag and NAME left from the earlier read remain, giving
  // "*r2" plus record 5's "5".
  ASSERT_EQ(ReadField(h, 5, 1), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(h->recordBuffer), 4), "*r25");
  EXPECT_EQ(ReadField(h, 5, 2), 0);
  memcpy(h->recordBuffer + 1, "zz", 2);
  ASSERT_EQ(WriteField(h, 6, 0), 1);
  EXPECT_EQ(WriteField(h, 6, 7), 0);
  const std::string bytes = tt::ReadFileBytes(path);
  // 32 header bytes, two 32-byte descriptors and one terminator byte put record 0 at 97, and
  // record 6 starts 6 * 4 bytes later; WriteField writes only the field, so the flag stays a
  // space.
  EXPECT_EQ(bytes.substr(32 + 64 + 1 + 6 * 4, 4), " zz6");
  // Flags: written as the hook leaves them.
  h->beforeFlagWriteHook = FlagHook;
  h->deletedFlag = '*';
  g_hookCalls = 0;
  ASSERT_EQ(WriteByte(h, 1), 1);
  EXPECT_EQ(g_hookCalls, 1);
  ASSERT_EQ(ReadByte(h, 1), 1);
  EXPECT_EQ(h->deletedFlag, '#');
}

TEST(Positions, BeforeWriteHookWorksOnACopy) {
  EightRecordTable table("h.dbf");
  ASSERT_NE(table.t.h, nullptr);
  TableHandle* h = table.t.h;
  const std::string& path = table.path;
  ASSERT_EQ(ReadRecord(h, 0), 1);
  memcpy(h->recordBuffer + 1, "ab1", 3);
  h->beforeWriteHook = ScrambleHook;
  g_hookCalls = 0;
  // Writing the same buffer twice stores the same scrambled record twice.
  ASSERT_EQ(WriteRecord(h, 0), 1);
  ASSERT_EQ(WriteRecord(h, 1), 1);
  EXPECT_EQ(g_hookCalls, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(h->recordBuffer), 4), " ab1");
  const std::string bytes = tt::ReadFileBytes(path);
  // Byte 97 starts record 0; the hook scrambles a copy, so the file holds "AB" with 0x11 while the
  // buffer keeps " ab1".
  EXPECT_EQ(bytes.substr(97, 4), " AB\x11");
  EXPECT_EQ(bytes.substr(101, 4), " AB\x11");
  h->beforeWriteHook = nullptr;
  ASSERT_EQ(WriteRecord(h, 2), 1);
  EXPECT_EQ(tt::ReadFileBytes(path).substr(105, 4), " ab1");
  EXPECT_EQ(WriteRecord(h, -1), 0);
}

TEST(Backup, MadeOnceBeforeTheFirstWrite) {
  EightRecordTable table("TABLE.DBF");
  ASSERT_NE(table.t.h, nullptr);
  TableHandle* h = table.t.h;
  const std::string& path = table.path;
  const std::string& original = table.original;
  const std::string bak = table.dir.Path("TABLE.bak");
  EXPECT_EQ(MakeBakFile(h, 0), 1);  // option off: nothing to do
  EXPECT_EQ(GetFileAttributesA(bak.c_str()), INVALID_FILE_ATTRIBUTES);
  h->makeBackup = 1;
  ASSERT_EQ(ReadRecord(h, 0), 1);
  memcpy(h->recordBuffer + 1, "XX", 2);
  ASSERT_EQ(WriteRecord(h, 0), 1);
  EXPECT_EQ(h->backupMade, 1);
  // The backup holds the table before the first write; later writes leave it alone because
  // backupMade is set.
  EXPECT_EQ(tt::ReadFileBytes(bak), original);
  const std::string afterFirst = tt::ReadFileBytes(path);
  EXPECT_NE(afterFirst, original);
  ASSERT_EQ(WriteByte(h, 1), 1);
  ASSERT_EQ(WriteField(h, 2, 0), 1);
  EXPECT_EQ(tt::ReadFileBytes(bak), original);
  // A forced call copies again, so the backup now matches the changed table.
  EXPECT_EQ(MakeBakFile(h, 1), 1);
  EXPECT_EQ(tt::ReadFileBytes(bak), tt::ReadFileBytes(path));
}

TEST(Backup, EachWritingOperationTakesIt) {
  for (int op = 0; op < 3; ++op) {
    EightRecordTable table("T.DBF");
    tt::Table& t = table.t;
    ASSERT_NE(t.h, nullptr);
    t.h->makeBackup = 1;
    ASSERT_EQ(ReadRecord(t.h, 0), 1);
    t.h->deletedFlag = '*';
    t.h->recordBuffer[1] = 'Q';
    // op 0, 1 and 2 select WriteRecord, WriteByte and WriteField; each must take the backup on its
    // own.
    const int ok = op == 0 ? WriteRecord(t.h, 0) : op == 1 ? WriteByte(t.h, 0) : WriteField(t.h, 0, 0);
    ASSERT_EQ(ok, 1) << op;
    EXPECT_EQ(tt::ReadFileBytes(table.dir.Path("T.bak")), table.original) << op;
  }
}

TEST(Backup, RefusedWhenItCannotBeMadeSafely) {
  tt::ScratchDir dir;
  // A table named *.bak would be copied onto itself.
  const std::string self = dir.Path("SELF.BAK");
  const std::string original = EightRecords();
  tt::WriteFileBytes(self, original);
  {
    tt::Table t(self);
    ASSERT_NE(t.h, nullptr);
    // Refused whether forced or called with makeBackup on, and the table bytes stay unchanged.
    EXPECT_EQ(MakeBakFile(t.h, 1), 0);
    t.h->makeBackup = 1;
    EXPECT_EQ(MakeBakFile(t.h, 0), 0);
    EXPECT_EQ(t.h->backupMade, 0);
    ASSERT_EQ(ReadRecord(t.h, 0), 1);
    EXPECT_EQ(tt::ReadFileBytes(self), original);
  }
  // The backup file cannot be created (a folder has its name).
  const std::string path = dir.Path("T.DBF");
  tt::WriteFileBytes(path, original);
  ASSERT_TRUE(CreateDirectoryA(dir.Path("T.bak").c_str(), nullptr));
  {
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    EXPECT_EQ(MakeBakFile(t.h, 1), 0);
    EXPECT_EQ(t.h->backupMade, 0);
    t.h->makeBackup = 1;
    ASSERT_EQ(ReadRecord(t.h, 0), 1);
    EXPECT_EQ(WriteRecord(t.h, 0), 1);  // the write goes on without it
    EXPECT_EQ(t.h->backupMade, 0);
  }
  // A path whose backup name would not fit MAX_PATH: no backup path.
  std::string deep = dir.dir();
  // Nests folders of at most 40 'd' characters until the path reaches 225, never growing it beyond
  // 230.
  while (deep.size() < 225) {
    deep += "\\" + std::string(std::min<size_t>(40, 230 - deep.size()), 'd');
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr)) << deep;
  }
  // Pads the file name so that the full path is exactly 257 characters; with that path the handle
  // sets no backupPath, yet writes still succeed.
  const std::string longName = deep + "\\" + std::string(257 - deep.size() - 1, 't');
  ASSERT_EQ(longName.size(), 257u);
  tt::WriteFileBytes(longName, original);
  {
    tt::Table t(longName);
    ASSERT_NE(t.h, nullptr);
    EXPECT_EQ(t.h->backupPath, nullptr);
    EXPECT_EQ(MakeBakFile(t.h, 1), 0);
    t.h->makeBackup = 1;
    ASSERT_EQ(ReadRecord(t.h, 0), 1);
    EXPECT_EQ(WriteRecord(t.h, 0), 1);
  }
}

}  // namespace
