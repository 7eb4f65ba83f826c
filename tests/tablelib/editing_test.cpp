// Record editing and maintenance: append, flags, pack, truncate, physical
// delete and insert, with memo files and with transfers that fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "test_util.h"

namespace {

int32_t* Ints(std::initializer_list<int32_t> v) {
  int32_t* a = static_cast<int32_t*>(malloc(v.size() * sizeof(int32_t)));
  int i = 0;
  for (int32_t x : v) a[i++] = x;
  return a;
}

// Records as "<flag><name>" of a C(3) table.
std::string Letters(const std::vector<std::string>& recs) {
  return tt::BuildTable({{"NAME", 'C', 3, 0}}, recs, 0x03, true);
}

std::string All(TableHandle* h) {
  std::string out;
  for (int r = 0; r < reccount(h); ++r) {
    if (!ReadRecord(h, r)) return out + "<unreadable>";
    out += std::string(reinterpret_cast<char*>(h->recordBuffer), 4) + "|";
  }
  return out;
}

std::string Memo(TableHandle* h, int f) {
  int32_t len = 0;
  void* p = GetMemoBuf(h, f, &len);
  if (!p) return "<null>";
  std::string s(static_cast<char*>(p), size_t(len));
  free(p);
  return s;
}

// A table of kinds NAME C(8), NOTE M with n records; record i has memo
// "memo i" (replaced once for even i) and every third record is marked.
std::string MemoTable(tt::ScratchDir& dir, int type, int n, const char* name = "mt.dbf") {
  FieldEntry e[2] = {};
  CreateField(&e[0], "NAME", 'C', 8);
  CreateField(&e[1], "NOTE", 'M', 10);
  const std::string path = dir.Path(name);
  EXPECT_EQ(CreateDatabase(path.c_str(), e, 2, type, 64, 1), 1);
  tt::Table t(path);
  for (int i = 0; i < n; ++i) {
    ClearRecord(t.h);
    SetString(t.h, 0, ("rec" + std::to_string(i)).c_str());
    if (i % 2 == 0) SetMemo(t.h, 1, "old text");
    if (i % 5 != 4) {
      const std::string memo = "memo " + std::to_string(i) + std::string(size_t(i * 37), 'x');
      EXPECT_EQ(SetMemo(t.h, 1, memo.c_str()), 1);
    } else {
      ClearField(t.h, 1);
    }
    EXPECT_EQ(AppendBlank(t.h, 0), 1);
    if (i % 3 == 0) EXPECT_EQ(DeleteRecord(t.h, i), 1);
  }
  return path;
}

// Every record against what MemoTable stored for its original number.
void CheckSurvivors(TableHandle* h, const std::vector<int>& originals) {
  ASSERT_EQ(reccount(h), int(originals.size()));
  for (size_t r = 0; r < originals.size(); ++r) {
    const int i = originals[r];
    ASSERT_EQ(ReadRecord(h, int(r)), 1);
    EXPECT_EQ(std::string(GetString(h, 0)), "rec" + std::to_string(i) + std::string(8 - 3 - std::to_string(i).size(), ' '));
    const std::string want = i % 5 != 4 ? "memo " + std::to_string(i) + std::string(size_t(i * 37), 'x')
                                 : h->header[0] == 0xE5 ? "" : "<null>";  // a blank SMT field reads as empty
    EXPECT_EQ(Memo(h, 1), want) << "record " << i;
  }
}

}  // namespace

TEST(TableEditing, AppendWithMapsAndSavedRecord) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("a.dbf");
  std::vector<std::string> recs;
  for (int i = 0; i < 10; ++i) recs.push_back(" r" + std::to_string(i) + " ");
  tt::WriteFileBytes(path, Letters(recs));
  tt::Table t(path);
  ASSERT_NE(t.h, nullptr);
  TableHandle* h = t.h;
  h->filterRecs = Ints({2, 5});
  h->filterRecCount = 2;
  h->orderRecs = Ints({1, 0});
  SetString(h, 0, "new");
  ASSERT_EQ(AppendBlank(h, 0), 1);
  EXPECT_EQ(reccount(h), 3);
  EXPECT_EQ(h->filterRecs[2], 10);
  EXPECT_EQ(h->orderRecs[2], 2);
  ASSERT_EQ(ReadRecord(h, 2), 1);
  EXPECT_EQ(std::string(GetString(h, 0)), "new");
  ClearAllFilter(h);
  const std::string file = tt::ReadFileBytes(path);
  EXPECT_EQ(file.back(), '\x1A');
  EXPECT_EQ(file.size(), size_t(32 + 32 + 1 + 11 * 4 + 1));
  // Saved record.
  ASSERT_EQ(ReadRecord(h, 3), 1);
  DupToRecord(h);  // no copy yet: nothing
  EXPECT_EQ(std::string(GetString(h, 0)), "r3 ");
  DupRecord(h);
  ASSERT_EQ(AppendBlank(h, 1), 1);
  EXPECT_EQ(std::string(GetString(h, 0)), "   ");
  DupToRecord(h);
  EXPECT_EQ(std::string(GetString(h, 0)), "r3 ");
}

TEST(TableEditing, FlagsPackTruncateDeleteInsert) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("f.dbf");
  tt::WriteFileBytes(path, Letters({" A", "*B", " C"}));
  {
    tt::Table t(path);
    TableHandle* h = t.h;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(DeleteRecord(h, 1), 1);  // already marked: nothing written
    EXPECT_EQ(DeleteRecord(h, 3), 0);  // flag cannot be read
    EXPECT_EQ(RecallRecord(h, 3), 0);
    EXPECT_EQ(InverseRecord(h, 3), 0);
    EXPECT_EQ(InverseRecord(h, 0), 1);
    EXPECT_EQ(InverseRecord(h, 0), 1);
    EXPECT_EQ(RecallRecord(h, 2), 1);
    EXPECT_EQ(All(h), " A  |*B  | C  |");
    h->filterRecs = Ints({0});
    h->filterRecCount = 1;
    EXPECT_EQ(Pack(h, 0), 0);
    EXPECT_EQ(Truncate(h, 0), 0);
    EXPECT_EQ(Delete(h, 0), 0);
    EXPECT_EQ(Insert(h, 0, 1), 0);
    ClearAllFilter(h);
    h->reverseOrder = 1;
    EXPECT_EQ(Truncate(h, 0), 0);
    EXPECT_EQ(Delete(h, 0), 0);
    EXPECT_EQ(Pack(h, 1), 1);
    EXPECT_EQ(h->reverseOrder, 1);
    h->reverseOrder = 0;
    EXPECT_EQ(All(h), " A  | C  |");
    EXPECT_EQ(Pack(h, 7), 1);
    const std::string before = tt::ReadFileBytes(path);
    EXPECT_EQ(Pack(h, 1), 1);  // nothing marked: nothing written
    EXPECT_EQ(tt::ReadFileBytes(path), before);
  }
  tt::WriteFileBytes(path, Letters({" A", " B", " C"}));
  {
    tt::Table t(path);
    TableHandle* h = t.h;
    EXPECT_EQ(Delete(h, 0), 1);
    EXPECT_EQ(All(h), " B  | C  |");
    EXPECT_EQ(Delete(h, 2), 0);
    EXPECT_EQ(Delete(h, -1), 0);
    EXPECT_EQ(Insert(h, 1, 1), 1);
    EXPECT_EQ(All(h), " B  |    | C  |");
    SetString(h, 0, "end");
    EXPECT_EQ(Insert(h, 3, 0), 1);
    EXPECT_EQ(All(h), " B  |    | C  | end|");
    EXPECT_EQ(Truncate(h, -1), 0);
    EXPECT_EQ(Truncate(h, 1), 1);
    EXPECT_EQ(All(h), " B  |");
    EXPECT_EQ(Zap(h), 1);
    EXPECT_EQ(reccount(h), 0);
    EXPECT_EQ(Delete(h, 0), 0);
  }
  std::string file = tt::ReadFileBytes(path);
  EXPECT_EQ(file.size(), 66u);
  EXPECT_EQ(file.back(), '\x1A');
  // Insert with reverse order at the record count lands at the physical
  // start, and the descriptors stay whole.
  tt::WriteFileBytes(path, Letters({" A", " B"}));
  {
    tt::Table t(path);
    TableHandle* h = t.h;
    h->reverseOrder = 1;
    SetString(h, 0, "new");
    EXPECT_EQ(Insert(h, 2, 0), 1);
    h->reverseOrder = 0;
    EXPECT_EQ(All(h), " new| A  | B  |");
  }
  tt::Table t(path);
  ASSERT_NE(t.h, nullptr);
  EXPECT_EQ(std::string(GetFieldName(t.h, 0)), "NAME");
}

// Pack in each mode on tables with memos: survivors and their memos are
// intact, replaced memos are gone from the new memo file, the old file
// stays under its "~" name.
TEST(TableEditing, PackRebuildsTheMemoFile) {
  const int n = 20;
  std::vector<int> all, kept;
  for (int i = 0; i < n; ++i) {
    all.push_back(i);
    if (i % 3 != 0) kept.push_back(i);
  }
  struct Case {
    int type;
    const char* memo;
    const char* old;
  };
  const Case types[] = {{0, "mt.dbt", "mt.~bt"}, {2, "mt.dbt", "mt.~bt"}, {1, "mt.fpt", "mt.~pt"},
                        {3, "mt.fpt", "mt.~pt"}, {4, "mt.smt", "mt.~mt"}};
  for (const Case& c : types) {
    for (int mode = 0; mode <= 2; ++mode) {
      SCOPED_TRACE("type " + std::to_string(c.type) + " mode " + std::to_string(mode));
      tt::ScratchDir dir;
      const std::string path = MemoTable(dir, c.type, n);
      const size_t memoBefore = tt::ReadFileBytes(dir.Path(c.memo)).size();
      tt::Table t(path);
      ASSERT_NE(t.h, nullptr);
      ASSERT_EQ(Pack(t.h, mode), 1);
      CheckSurvivors(t.h, mode == 2 ? all : kept);
      if (mode != 1) {
        EXPECT_LT(tt::ReadFileBytes(dir.Path(c.memo)).size(), memoBefore);
        EXPECT_EQ(tt::ReadFileBytes(dir.Path(c.old)).size(), memoBefore);
      }
      EXPECT_EQ(GetBlockSize(t.h), c.type == 0 ? 512 : 64);
    }
  }
}

// Failing steps answer 0 and leave the table and its memo file readable.
TEST(TableEditing, FailedStepsLoseNothing) {
  const int n = 9;
  std::vector<int> all;
  for (int i = 0; i < n; ++i) all.push_back(i);
  tt::ScratchDir dir;
  const std::string path = MemoTable(dir, 1, n);
  const std::string memoPath = dir.Path("mt.fpt");
  const std::string table = tt::ReadFileBytes(path), memo = tt::ReadFileBytes(memoPath);
  {
    // The memo file cannot be renamed while another program holds it.
    HANDLE holder = CreateFileA(memoPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    EXPECT_EQ(Pack(t.h, 2), 0);
    CloseHandle(holder);
    CheckSurvivors(t.h, all);
  }
  EXPECT_EQ(tt::ReadFileBytes(memoPath), memo);
  {
    // The old name is taken by a folder that cannot be removed.
    CreateDirectoryA(dir.Path("mt.~pt").c_str(), nullptr);
    tt::WriteFileBytes(dir.Path("mt.~pt\\inside"), "x");
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    EXPECT_EQ(Pack(t.h, 2), 0);
    CheckSurvivors(t.h, all);
  }
  EXPECT_EQ(tt::ReadFileBytes(path), table);
  EXPECT_EQ(tt::ReadFileBytes(memoPath), memo);
  {
    // A table another program lets us only read: every writer answers 0.
    HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    EXPECT_EQ(Delete(t.h, 0), 0);
    EXPECT_EQ(Insert(t.h, 0, 1), 0);
    EXPECT_EQ(Insert(t.h, n, 1), 0);
    EXPECT_EQ(AppendBlank(t.h, 1), 0);
    EXPECT_EQ(Truncate(t.h, 2), 0);
    EXPECT_EQ(Pack(t.h, 1), 0);
    EXPECT_EQ(DeleteRecord(t.h, 1), 0);
    CheckSurvivors(t.h, all);
    CloseHandle(holder);
  }
  EXPECT_EQ(tt::ReadFileBytes(path), table);
  // A version byte without a memo format keeps every memo reference.
  std::string other = table;
  other[0] = char(0xFB);
  tt::WriteFileBytes(path, other);
  {
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    EXPECT_EQ(Pack(t.h, 2), 1);
  }
  EXPECT_EQ(tt::ReadFileBytes(path), other);
  EXPECT_EQ(tt::ReadFileBytes(memoPath), memo);
}

// When the new memo file cannot be created, the old one goes back under
// its own name and the table still reads it.
TEST(TableEditing, PackPutsTheMemoFileBack) {
  tt::ScratchDir dir;
  const int n = 6;
  const std::string path = MemoTable(dir, 1, n);
  std::vector<int> all;
  for (int i = 0; i < n; ++i) all.push_back(i);
  const std::string custom = dir.Path("elsewhere.fpt");
  ASSERT_TRUE(MoveFileA(dir.Path("mt.fpt").c_str(), custom.c_str()));
  const std::string memo = tt::ReadFileBytes(custom);
  CreateDirectoryA(dir.Path("mt.fpt").c_str(), nullptr);  // the table's own memo name is taken
  tt::Table t(path);
  ASSERT_NE(t.h, nullptr);
  free(t.h->memoPath);
  t.h->memoPath = _strdup(custom.c_str());
  EXPECT_EQ(Pack(t.h, 2), 0);
  EXPECT_EQ(std::string(t.h->memoPath), custom);
  EXPECT_EQ(tt::ReadFileBytes(custom), memo);
  CheckSurvivors(t.h, all);
}

// A table whose name is the old memo name that Pack would use is not
// deleted by the rebuild.
TEST(TableEditing, PackNeverRemovesTheTableItself) {
  tt::ScratchDir dir;
  const std::string path = MemoTable(dir, 0, 4, "mt.~bt");
  const std::string table = tt::ReadFileBytes(path);
  tt::Table t(path);
  ASSERT_NE(t.h, nullptr);
  EXPECT_EQ(Pack(t.h, 2), 0);
  EXPECT_EQ(tt::ReadFileBytes(path), table);
  CheckSurvivors(t.h, {0, 1, 2, 3});
}

// A table file shorter than its header length (cut or damaged) reads as
// having no records; every writing operation answers 0 and leaves the file
// as it was.
TEST(TableEditing, TableShorterThanItsHeaderIsNeverWritten) {
  tt::ScratchDir dir;
  const std::string source = dir.Path("source.dbf");
  tt::WriteFileBytes(source, tt::BuildTable({{"NAME", 'C', 10, 0}}, {"a"}));
  tt::Table other(source);
  ASSERT_NE(other.h, nullptr);
  struct Cut {
    const char* what;
    std::string bytes;
  } cuts[] = {
      {"33 bytes, header length 97", tt::BuildTable({{"NAME", 'C', 10, 0}, {"QTY", 'N', 8, 2}}, {"a"}).substr(0, 33)},
      {"64 bytes, header length 193",
       tt::BuildTable({{"A", 'C', 1, 0}, {"B", 'C', 1, 0}, {"C", 'C', 1, 0}, {"D", 'C', 1, 0}, {"E", 'C', 1, 0}}, {})
           .substr(0, 64)},
  };
  const struct {
    const char* what;
    int32_t (*write)(TableHandle* h, TableHandle* other);
  } writes[] = {
      {"WriteRecord", [](TableHandle* h, TableHandle*) { return WriteRecord(h, 0); }},
      {"WriteByte", [](TableHandle* h, TableHandle*) { return WriteByte(h, 0); }},
      {"WriteField", [](TableHandle* h, TableHandle*) { return WriteField(h, 0, 0); }},
      {"AppendBlank", [](TableHandle* h, TableHandle*) { return AppendBlank(h, 1); }},
      {"DeleteRecord", [](TableHandle* h, TableHandle*) { return DeleteRecord(h, 0); }},
      {"InverseRecord", [](TableHandle* h, TableHandle*) { return InverseRecord(h, 0); }},
      {"Pack 0", [](TableHandle* h, TableHandle*) { return Pack(h, 0); }},
      {"Pack 1", [](TableHandle* h, TableHandle*) { return Pack(h, 1); }},
      {"Pack 2", [](TableHandle* h, TableHandle*) { return Pack(h, 2); }},
      {"Truncate", [](TableHandle* h, TableHandle*) { return Truncate(h, 2); }},
      {"Zap", [](TableHandle* h, TableHandle*) { return Zap(h); }},
      {"Delete", [](TableHandle* h, TableHandle*) { return Delete(h, 0); }},
      {"Insert", [](TableHandle* h, TableHandle*) { return Insert(h, 0, 1); }},
      {"WriteHeader", [](TableHandle* h, TableHandle*) { return WriteHeader(h); }},
      {"WriteBackLink", [](TableHandle* h, TableHandle* o) { return WriteBackLink(h, o); }},
  };
  for (const Cut& c : cuts) {
    const std::string path = dir.Path("cut.dbf");
    tt::WriteFileBytes(path, c.bytes);
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr) << c.what;
    EXPECT_EQ(reccount(t.h), 0) << c.what;
    t.h->makeBackup = 1;
    for (const auto& w : writes) {
      EXPECT_EQ(w.write(t.h, other.h), 0) << c.what << ": " << w.what;
      EXPECT_TRUE(tt::ReadFileBytes(path) == c.bytes) << c.what << ": " << w.what;
    }
  }
}
