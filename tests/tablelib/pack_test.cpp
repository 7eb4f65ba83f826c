// Pack on tables made by other programs, with every step that can fail
// failing: afterwards, and after a later Pack that succeeds, every record
// reads its own memo as python3-dbfread read the table before.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "internal.h"
#include "pack_check.h"

namespace {

struct PackRun {
  pk::Format format;
  int mode;
  int reverse;
};

std::string Describe(const PackRun& r) {
  return std::string(r.format.table) + " mode " + std::to_string(r.mode) + (r.reverse ? " reverse" : "");
}

std::vector<PackRun> AllRuns() {
  std::vector<PackRun> runs;
  for (const pk::Format& f : pk::kFormats)
    for (int mode = 0; mode <= 2; ++mode)
      for (int reverse = 0; reverse <= 1; ++reverse) runs.push_back({f, mode, reverse});
  return runs;
}

int32_t PackAs(TableHandle* h, const PackRun& r) {
  h->reverseOrder = r.reverse;
  const int32_t result = Pack(h, r.mode);
  EXPECT_EQ(h->reverseOrder, r.reverse);
  return result;
}

// Nothing changed on disk: the table and its memo file hold their bytes and
// nothing else lies beside them (extra names: what the test put there).
void ExpectUntouched(const tt::ScratchDir& dir, const pk::Format& f, std::vector<std::string> extra = {}) {
  EXPECT_TRUE(tt::ReadFileBytes(dir.Path(f.table)) == tt::ReadFileBytes(tt::FixturePath(std::string("pack/") + f.table)))
      << "table changed";
  EXPECT_TRUE(tt::ReadFileBytes(dir.Path(f.memo)) == tt::ReadFileBytes(tt::FixturePath(std::string("pack/") + f.memo)))
      << "memo file changed";
  extra.push_back(f.table);
  extra.push_back(f.memo);
  std::sort(extra.begin(), extra.end());
  EXPECT_EQ(tt::Names(dir.dir()), extra);
}

// A Pack that succeeds after the failure, then the table read through a
// new handle as well; the old memo file keeps the memos under its "~" name.
void ExpectLaterPack(tt::Table& t, const std::string& path, const PackRun& r, const std::vector<pk::Record>& before) {
  ASSERT_EQ(PackAs(t.h, r), 1);
  EXPECT_TRUE(pk::ReadsPacked(t.h, before, r.mode));
  tt::Table again(path);
  EXPECT_TRUE(pk::ReadsPacked(again.h, before, r.mode));
}

// The table handle can only read when another program holds the table
// without sharing writes (a read-only mark does not stop root under Wine).
enum Obstacle { kTableHeldForReading, kMemoHeldWithoutSharing, kFolderUnderOldName };

}  // namespace

// Each obstacle in the way of each format, mode and order.
TEST(PackFailures, ObstaclesLoseNothing) {
  const char* names[] = {"table held by a reader sharing no writes", "memo file held without sharing",
                         "folder under the old memo name"};
  for (const PackRun& r : AllRuns()) {
    const std::vector<pk::Record> before = pk::Before(r.format);
    ASSERT_FALSE(before.empty());
    for (Obstacle o : {kTableHeldForReading, kMemoHeldWithoutSharing, kFolderUnderOldName}) {
      SCOPED_TRACE(Describe(r) + ", " + names[o]);
      tt::ScratchDir dir;
      const std::string path = pk::CopyInto(r.format, dir.dir());
      HANDLE holder = INVALID_HANDLE_VALUE;
      std::vector<std::string> extra;
      if (o == kTableHeldForReading)
        holder = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      if (o == kMemoHeldWithoutSharing)
        holder = CreateFileA(dir.Path(r.format.memo).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (o == kFolderUnderOldName) {
        ASSERT_TRUE(CreateDirectoryA(dir.Path(r.format.oldMemo).c_str(), nullptr));
        tt::WriteFileBytes(dir.Path(r.format.oldMemo) + "\\inside", "x");
        extra.push_back(r.format.oldMemo);
      }
      if (o == kTableHeldForReading || o == kMemoHeldWithoutSharing) {
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
      }
      auto t = std::make_unique<tt::Table>(path);
      ASSERT_NE(t->h, nullptr);
      const bool memoOnly = o == kMemoHeldWithoutSharing || o == kFolderUnderOldName;
      const int32_t result = PackAs(t->h, r);
      if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
      if (memoOnly && r.mode == 1) {
        // Removing records only does not touch the memo file.
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(pk::ReadsPacked(t->h, before, 1));
      } else {
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(pk::ReadsAsBefore(t->h, before));
        ExpectUntouched(dir, r.format, extra);
      }
      if (o == kTableHeldForReading) t = std::make_unique<tt::Table>(path);  // a handle that may write
      if (o == kFolderUnderOldName) {
        DeleteFileA((dir.Path(r.format.oldMemo) + "\\inside").c_str());
        RemoveDirectoryA(dir.Path(r.format.oldMemo).c_str());
      }
      const std::string memo = tt::ReadFileBytes(dir.Path(r.format.memo));
      ExpectLaterPack(*t, path, r, before);
      if (r.mode != 1) {
        EXPECT_TRUE(tt::ReadFileBytes(dir.Path(r.format.oldMemo)) == memo);
      }
    }
  }
}

// The n-th file change of a Pack fails, for every n of the run (the table
// written back, the new memo file, the renames, the records, the cut).
class PackEveryWrite : public ::testing::TestWithParam<int> {};

TEST_P(PackEveryWrite, FailingLosesNothing) {
  for (const PackRun& r : AllRuns()) {
    if (std::string(r.format.table) != pk::kFormats[GetParam()].table) continue;
    const std::vector<pk::Record> before = pk::Before(r.format);
    int changes = 0;
    {
      tt::ScratchDir dir;
      tt::Table t(pk::CopyInto(r.format, dir.dir()));
      vesk::ArmChangeFault(0);
      const int32_t result = PackAs(t.h, r);
      changes = vesk::ChangesCounted();
      vesk::DisarmChangeFault();
      ASSERT_EQ(result, 1) << Describe(r);
      ASSERT_TRUE(pk::ReadsPacked(t.h, before, r.mode)) << Describe(r);
    }
    for (int n = 1; n <= changes; ++n) {
      SCOPED_TRACE(Describe(r) + ", change " + std::to_string(n) + " of " + std::to_string(changes) + " fails");
      tt::ScratchDir dir;
      const std::string path = pk::CopyInto(r.format, dir.dir());
      tt::Table t(path);
      ASSERT_NE(t.h, nullptr);
      vesk::ArmChangeFault(n);
      const int32_t result = PackAs(t.h, r);
      vesk::DisarmChangeFault();
      if (result == 0) {
        EXPECT_TRUE(pk::ReadsAsBefore(t.h, before));
        ExpectUntouched(dir, r.format);
      } else {
        EXPECT_TRUE(pk::ReadsPacked(t.h, before, r.mode));
      }
      ExpectLaterPack(t, path, r, before);
      if (HasFailure()) return;
    }
  }
}

std::string FormatName(const ::testing::TestParamInfo<int>& i) {
  static const char* const names[] = {"DbaseThree", "DbaseFour", "FoxPro"};
  return names[i.param];
}

INSTANTIATE_TEST_SUITE_P(PackFailures, PackEveryWrite, ::testing::Values(0, 1, 2), FormatName);

namespace {

// Block of memo field f of physical record r and the memo file's block size.
int64_t MemoOffset(const std::string& path, int r, int f) {
  tt::Table t(path);
  if (!t.h || !ReadRecord(t.h, r)) return -1;
  const int64_t block = int64_t(GetNumeric(t.h, f));
  return block * GetBlockSize(t.h);
}

// The kept record's memo that lies last in the memo file.
int64_t LastKeptMemo(const std::string& path, const std::vector<pk::Record>& before) {
  int64_t last = -1;
  for (size_t r = 0; r < before.size(); ++r)
    for (int f = 1; f <= 2; ++f)
      if (!before[r].deleted && before[r].memos[size_t(f - 1)] != "empty")
        last = std::max(last, MemoOffset(path, int(r), f));
  return last;
}

}  // namespace

// A memo that cannot be read whole (cut short by the end of its file, a
// stated length beyond the file, a damaged block header, a block past the
// end) stops Pack with 0, at once, and
// nothing changed; Pack never drops its bytes. A damaged memo that only a
// record marked deleted refers to does not stop mode 0, which drops that
// record anyway. dBase III memos have no stored length: one cut short is
// the bytes up to the end of the file, and Pack carries them over.
TEST(PackFailures, MemoThatCannotBeReadWhole) {
  enum Damage { kCutShort, kLengthBeyondFile, kBlockHeader, kDeletedRecordsBlockHeader, kBlockPastTheEnd };
  struct Case {
    int format;
    Damage damage;
    int want0, want2;  // results of modes 0 and 2
  } cases[] = {
      {1, kCutShort, 0, 0},        {2, kCutShort, 0, 0},        {0, kCutShort, 1, 1},
      {1, kLengthBeyondFile, 0, 0}, {2, kLengthBeyondFile, 0, 0},
      {1, kBlockHeader, 0, 0},     {2, kBlockHeader, 0, 0},     {1, kDeletedRecordsBlockHeader, 1, 0},
      {2, kDeletedRecordsBlockHeader, 1, 0}, {0, kBlockPastTheEnd, 0, 0},
  };
  for (const Case& c : cases) {
    const pk::Format& f = pk::kFormats[c.format];
    const std::vector<pk::Record> before = pk::Before(f);
    for (int mode : {0, 2}) {
      SCOPED_TRACE(std::string(f.table) + " damage " + std::to_string(c.damage) + " mode " + std::to_string(mode));
      tt::ScratchDir dir;
      const std::string path = pk::CopyInto(f, dir.dir());
      std::string table = tt::ReadFileBytes(path), memo = tt::ReadFileBytes(dir.Path(f.memo));
      switch (c.damage) {
        case kCutShort: memo.resize(size_t(LastKeptMemo(path, before) + 8 + 5)); break;
        case kLengthBeyondFile:
          // dBase IV total length, FoxPro data length: close to 4 GiB.
          memo.replace(size_t(MemoOffset(path, 1, 1)) + 4, 4, "\xF0\xFF\xFF\xFF");
          break;
        case kBlockHeader: memo[size_t(MemoOffset(path, 1, 1))] ^= 1; break;
        case kDeletedRecordsBlockHeader:
          ASSERT_TRUE(before[0].deleted);
          memo[size_t(MemoOffset(path, 0, 1))] ^= 1;
          break;
        case kBlockPastTheEnd: {
          // Record 1's first memo field names a block past the end.
          const size_t at = size_t(uint8_t(table[8]) | uint8_t(table[9]) << 8) + size_t(uint8_t(table[10]) | uint8_t(table[11]) << 8) + 9;
          table.replace(at, 10, "      9999");
          break;
        }
      }
      tt::WriteFileBytes(path, table);
      tt::WriteFileBytes(dir.Path(f.memo), memo);
      tt::Table t(path);
      ASSERT_NE(t.h, nullptr);
      const std::vector<pk::Record> reading = pk::ReadAll(t.h);
      const DWORD started = GetTickCount();
      const int32_t result = Pack(t.h, mode);
      EXPECT_LT(GetTickCount() - started, 1000u);
      EXPECT_EQ(result, mode == 0 ? c.want0 : c.want2);
      if (result == 0) {
        EXPECT_TRUE(tt::ReadFileBytes(path) == table);
        EXPECT_TRUE(tt::ReadFileBytes(dir.Path(f.memo)) == memo);
        EXPECT_EQ(tt::Names(dir.dir()), std::vector<std::string>({f.table, f.memo}));
        EXPECT_TRUE(pk::ReadsAsBefore(t.h, reading));
      } else {
        EXPECT_TRUE(pk::ReadsPacked(t.h, reading, mode));
      }
    }
  }
}
