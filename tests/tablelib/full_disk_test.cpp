// Pack and CreateDatabase on a disk that fills up: a small tmpfs mounted
// for the run (run_full_disk.sh), filled up to a few pages of room.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "../full_disk.h"
#include "pack_check.h"

namespace {

// A folder of the tmpfs; everything in it is removed first.
std::string Fresh() {
  const char* root = getenv("TABLELIB_FULL_DISK");
  if (!root) return "";
  const std::string dir = std::string(root) + "\\work";
  CreateDirectoryA(dir.c_str(), nullptr);
  for (const std::string& n : tt::Names(dir)) {
    SetFileAttributesA((dir + "\\" + n).c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA((dir + "\\" + n).c_str());
  }
  return dir;
}

// Fills the disk up to room bytes of free space with the file "filler".
void Fill(const std::string& dir, uint64_t room) { ASSERT_TRUE(FillDisk(dir, dir + "\\filler", room)); }

bool Same(const std::string& file, const std::string& fixture) {
  return tt::ReadFileBytes(file) == tt::ReadFileBytes(tt::FixturePath("pack/" + fixture));
}

}  // namespace

// Each format, mode and order with the room growing a page at a time, from
// none until Pack succeeds: a Pack that fails changes nothing; after room
// is made, Pack succeeds and every record reads its own memo.
TEST(FullDisk, PackLosesNothing) {
  ASSERT_FALSE(Fresh().empty()) << "TABLELIB_FULL_DISK names no folder";
  for (const pk::Format& f : pk::kFormats) {
    const std::vector<pk::Record> before = pk::Before(f);
    for (int mode = 0; mode <= 2; ++mode) {
      for (int reverse = 0; reverse <= 1; ++reverse) {
        for (uint64_t room = 0; room <= 128 * 1024; room += 4096) {
          SCOPED_TRACE(std::string(f.table) + " mode " + std::to_string(mode) + (reverse ? " reverse" : "") +
                       ", room " + std::to_string(room));
          const std::string dir = Fresh();
          const std::string path = pk::CopyInto(f, dir);
          Fill(dir, room);
          int32_t result = 0;
          {
            tt::Table t(path);
            ASSERT_NE(t.h, nullptr);
            t.h->reverseOrder = reverse;
            result = Pack(t.h, mode);
            EXPECT_EQ(t.h->reverseOrder, reverse);
            // With no room a new memo file cannot be made.
            if (room == 0 && mode != 1) {
              EXPECT_EQ(result, 0);
            }
            if (result == 0) {
              EXPECT_TRUE(Same(path, f.table));
              EXPECT_TRUE(Same(dir + "\\" + f.memo, f.memo));
              std::vector<std::string> names = {f.table, f.memo, "filler"};
              std::sort(names.begin(), names.end());
              EXPECT_EQ(tt::Names(dir), names);
              EXPECT_TRUE(pk::ReadsAsBefore(t.h, before));
            } else {
              EXPECT_TRUE(pk::ReadsPacked(t.h, before, mode));
            }
            DeleteFileA((dir + "\\filler").c_str());
            ASSERT_EQ(Pack(t.h, mode), 1);
            EXPECT_TRUE(pk::ReadsPacked(t.h, before, mode));
          }
          tt::Table again(path);
          EXPECT_TRUE(pk::ReadsPacked(again.h, before, mode));
          if (result == 1 || HasFailure()) break;
        }
      }
    }
  }
}

// CreateDatabase with a memo file, the room growing a page at a time: an
// answer of 0 leaves neither file.
TEST(FullDisk, CreateDatabaseLeavesNothingOfItsOwn) {
  ASSERT_FALSE(Fresh().empty()) << "TABLELIB_FULL_DISK names no folder";
  std::vector<FieldEntry> e(600);
  for (size_t i = 0; i < e.size(); ++i) CreateField(&e[i], ("F" + std::to_string(i)).c_str(), 'C', 4);
  CreateField(&e[0], "NOTE", 'M', 10);
  const char* memos[] = {"made.dbt", "made.fpt", "made.dbt"};
  for (int type : {0, 1, 2}) {
    bool made = false;
    for (uint64_t room = 0; !made && room <= 128 * 1024; room += 4096) {
      SCOPED_TRACE("type " + std::to_string(type) + ", room " + std::to_string(room));
      const std::string dir = Fresh();
      Fill(dir, room);
      const std::string path = dir + "\\made.dbf";
      made = CreateDatabase(path.c_str(), e.data(), int32_t(e.size()), type, 8192, 1) == 1;
      if (room == 0) {
        EXPECT_FALSE(made);
      }
      if (made) {
        tt::Table t(path);
        EXPECT_NE(t.h, nullptr);
        EXPECT_EQ(tt::Names(dir), std::vector<std::string>({"filler", "made.dbf", memos[type]}));
      } else {
        EXPECT_EQ(tt::Names(dir), std::vector<std::string>({"filler"}));
      }
    }
    EXPECT_TRUE(made);
  }
}
