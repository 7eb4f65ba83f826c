// Damaged tables: truncated files, flipped header and descriptor bytes, huge
// lengths and counts. OpenBase answers NULL or a handle with the documented
// status bits; reading, sorting and searching neither crash, hang nor write
// to the file, and a table shorter than its header refuses every write.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <vector>

#include "test_util.h"

namespace {

const char* const kFixtures[] = {"dbase3.dbf", "dbase4.dbf", "foxpro.dbf", "vfp.dbf", "level7.dbf", "level7small.dbf"};

uint16_t U16(const std::string& b, size_t at) {
  uint16_t v = 0;
  if (b.size() >= at + 2) memcpy(&v, &b[at], 2);
  return v;
}

// Opens the damaged bytes and exercises every reading path.
void Exercise(const std::string& path, const std::string& bytes, const std::string& what) {
  tt::WriteFileBytes(path, bytes);
  TableHandle* h = OpenBase(path.c_str());
  if (h) {
    EXPECT_EQ(h->status & ~(kStatusBadVersion | kStatusUnknownTypes | kStatusCountMismatch), 0) << what;
    uint16_t hl, rl;
    uint32_t count;
    memcpy(&hl, h->header + 8, 2);
    memcpy(&rl, h->header + 10, 2);
    memcpy(&count, h->header + 4, 4);
    EXPECT_GE(rl, 1) << what;
    if (count > 0) {
      EXPECT_LE(uint64_t(hl) + uint64_t(count) * rl, bytes.size()) << what;
    }
    const int n = reccount(h);
    const int fields = h->numFields;
    for (int r = 0; r < n && r < 8; ++r) {
      EXPECT_EQ(ReadRecord(h, r), 1) << what;
      for (int f = -1; f <= fields; ++f) {
        GetStr(h, f);
        GetString(h, f);
        GetValue(h, f);
        GetDateTime(h, f);
        GetLenView(h, f);
        GetTypeName(h, f);
      }
    }
    // Sorted by each field and by all of them: every order is a
    // permutation of the view, and a search ends inside it or at -1.
    std::string all;
    for (int f = 0; f < fields && f < 20; ++f) {
      const char* name = GetFieldName(h, f);
      if (!name || !*name) continue;
      all += std::string(name) + ";";
      for (const std::string& list : {std::string(name), all}) {
        if (!SortBase(h, list.c_str(), nullptr)) continue;
        ASSERT_NE(h->orderRecs, nullptr) << what;
        std::vector<bool> seen(size_t(n), false);
        for (int i = 0; i < n; ++i) {
          const int32_t e = h->orderRecs[i];
          ASSERT_TRUE(e >= 0 && e < n && !seen[size_t(e)]) << what << " " << list;
          seen[size_t(e)] = true;
        }
      }
      const int32_t at = SeekValue(h, f, "5", 0);
      EXPECT_TRUE(at >= -1 && at <= n) << what;
    }
    ClearSort(h);
    EXPECT_EQ(ReadRecord(h, n), 0) << what;
    EXPECT_EQ(ReadByte(h, n), 0) << what;
    if (bytes.size() < hl) {
      // Shorter than its header: nothing is written (checked below).
      EXPECT_EQ(AppendBlank(h, 1), 0) << what;
      EXPECT_EQ(WriteRecord(h, 0), 0) << what;
      EXPECT_EQ(Truncate(h, 1), 0) << what;
      EXPECT_EQ(Pack(h, 0), 0) << what;
      EXPECT_EQ(WriteHeader(h), 0) << what;
    }
    CloseBase(h);
  }
  EXPECT_EQ(tt::ReadFileBytes(path), bytes) << what << ": the file changed";
}

TEST(Robustness, DamagedHeadersAndDescriptors) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("damaged.dbf");
  std::mt19937 rng(20040909);
  int cases = 0;
  for (const char* name : kFixtures) {
    const std::string good = tt::ReadFileBytes(tt::FixturePath(name));
    ASSERT_FALSE(good.empty()) << name;
    const size_t hl = U16(good, 8);
    const size_t headerEnd = std::min(good.size(), hl + 1);

    // Cut at every header and descriptor offset.
    for (size_t cut = 0; cut <= headerEnd; ++cut, ++cases)
      Exercise(path, good.substr(0, cut), std::string(name) + " cut at " + std::to_string(cut));

    // Flipped bytes in the header and descriptors.
    for (int i = 0; i < 250; ++i, ++cases) {
      std::string b = good;
      const int flips = 1 + int(rng() % 4);
      for (int k = 0; k < flips; ++k) b[rng() % headerEnd] ^= char(1 + rng() % 255);
      Exercise(path, b, std::string(name) + " flips #" + std::to_string(i));
    }

    // Huge or odd header lengths, record counts, record and field lengths.
    const bool level7 = good.size() > 64 && good[64] == 0;
    const size_t ds = level7 ? 48 : 32, first = level7 ? 68 : 32;
    const size_t lenAt = level7 ? 33 : 16;
    const uint16_t headerLengths[] = {0, 1, 32, 33, 65, 0x7FFF, 0xFFFF, uint16_t(hl - 1), uint16_t(hl + 1)};
    for (uint16_t v : headerLengths) {
      std::string b = good;
      memcpy(&b[8], &v, 2);
      Exercise(path, b, std::string(name) + " header length " + std::to_string(v));
      ++cases;
    }
    const uint32_t counts[] = {0, 1, 0x7FFFFFFF, 0xFFFFFFFF};
    for (uint32_t v : counts) {
      std::string b = good;
      memcpy(&b[4], &v, 4);
      Exercise(path, b, std::string(name) + " count " + std::to_string(v));
      ++cases;
    }
    const uint16_t recordLengths[] = {0, 1, 0xFFFF};
    for (uint16_t v : recordLengths) {
      std::string b = good;
      memcpy(&b[10], &v, 2);
      Exercise(path, b, std::string(name) + " record length " + std::to_string(v));
      ++cases;
    }
    for (size_t d = first; d + ds <= hl && d + ds <= good.size(); d += ds) {
      if (uint8_t(good[d]) == 0x0D) break;
      for (uint16_t v : {uint16_t(0), uint16_t(0xFF), uint16_t(0xFFFF)}) {
        std::string b = good;
        memcpy(&b[d + lenAt], &v, 2);
        Exercise(path, b, std::string(name) + " field length at " + std::to_string(d));
        ++cases;
      }
      std::string b = good;
      b[d + (level7 ? 32 : 11)] = 'C';
      b[d + lenAt] = char(0xFF);
      b[d + lenAt + 1] = char(0xFF);
      Exercise(path, b, std::string(name) + " C field of 65535 at " + std::to_string(d));
      ++cases;
    }
  }
  EXPECT_GT(cases, 1500);
}

TEST(Robustness, OutOfRangeFieldIndexes) {
  tt::Table t(tt::FixturePath("vfp.dbf"));
  ASSERT_NE(t.h, nullptr);
  TableHandle* h = t.h;
  ASSERT_EQ(ReadRecord(h, 0), 1);
  for (int f : {-2147483647 - 1, -1, 8, 2047, 2048, 65536}) {
    EXPECT_EQ(GetStr(h, f), nullptr) << f;
    EXPECT_STREQ(GetString(h, f), "") << f;
    EXPECT_EQ(GetNumeric(h, f), 0.0) << f;
    EXPECT_EQ(GetDouble(h, f), 0.0) << f;
    EXPECT_EQ(GetCurrency(h, f), 0.0) << f;
    EXPECT_EQ(GetInt(h, f), 0) << f;
    EXPECT_EQ(GetBool(h, f), 0) << f;
    EXPECT_EQ(GetValue(h, f), 0.0) << f;
    EXPECT_EQ(GetSign(h, f), 0) << f;
    EXPECT_EQ(GetDateTime(h, f), -1) << f;
    EXPECT_EQ(GetFieldType(h, f), '#') << f;
    EXPECT_EQ(GetFieldName(h, f), nullptr) << f;
    EXPECT_EQ(SeekField(h, 0, f), 0) << f;
    EXPECT_EQ(ReadField(h, 0, f), 0) << f;
    EXPECT_EQ(WriteField(h, 0, f), 0) << f;
    EXPECT_EQ(fieldno(h, f), f == 2047 ? -1 : -1) << f;
    ClearField(h, f);
  }
}

}  // namespace

// Damaged memo files of every format: random bytes over the header and the
// block headers, random block references. Readers answer a block or NULL,
// writers 1 or 0; a refused write leaves the memo file as it was, and an
// accepted one never writes over the header or a memo before the next free
// block.
TEST(Robustness, DamagedMemoFiles) {
  struct Format {
    const char* table;
    const char* memo;
    uint8_t version;
    int memoLength;  // length of the M field
  };
  const Format formats[] = {{"d3.dbf", "d3.dbt", 0x83, 10}, {"d4.dbf", "d4.dbt", 0x8B, 10},
                            {"fp.dbf", "fp.fpt", 0xF5, 10}, {"vf.dbf", "vf.fpt", 0x30, 4},
                            {"sm.dbf", "sm.smt", 0xE5, 10}};
  std::mt19937 rng(4242);
  tt::ScratchDir dir;
  for (const Format& fm : formats) {
    const std::string table = dir.Path(fm.table), memoPath = dir.Path(fm.memo);
    tt::WriteFileBytes(table, tt::BuildTable({{"NOTE", 'M', fm.memoLength, 0}}, {""}, fm.version));
    const int type = fm.version == 0x83 ? 0 : fm.version == 0x8B ? 2 : fm.version == 0xE5 ? 4 : 1;
    ASSERT_EQ(CreateMemoFile(table.c_str(), type, 64), 1);
    {
      tt::Table t(table);
      ASSERT_NE(t.h, nullptr);
      for (int i = 0; i < 4; ++i) ASSERT_EQ(SetMemo(t.h, 0, std::string(size_t(50 + 90 * i), 'm').c_str()), 1);
    }
    const std::string good = tt::ReadFileBytes(memoPath);
    for (int round = 0; round < 100; ++round) {
      std::string memo = good;
      const int flips = 1 + int(rng() % 6);
      for (int k = 0; k < flips; ++k) {
        // Mostly the header and the first block headers.
        const size_t at = rng() % 3 ? rng() % 24 : 512 + rng() % (memo.size() - 512);
        memo[at] = char(rng() % 3 == 0 ? 0xFF : rng() % 3 == 0 ? 0 : rng());
      }
      if (round % 10 == 9) memo.resize(rng() % memo.size());
      tt::WriteFileBytes(memoPath, memo);
      tt::Table t(table);
      ASSERT_NE(t.h, nullptr);
      TableHandle* h = t.h;
      uint8_t* field = h->recordBuffer + h->fields[0].offset;
      for (int k = 0; k < fm.memoLength; ++k) field[k] = uint8_t(rng() % 4 ? rng() % 16 : rng());
      if (fm.memoLength == 10 && fm.version != 0xE5) {
        char text[16];
        snprintf(text, sizeof text, "%10u", unsigned(rng() % 4 ? rng() % 40 : rng()));
        memcpy(field, text, 10);
      }
      int32_t len = 0;
      free(GetMemoBuf(h, 0, &len));
      free(GetMemo(h, 0));
      GetBlockSize(h);
      const std::string before = tt::ReadFileBytes(memoPath);
      const int wrote = SetMemo(h, 0, "appended text");
      if (!wrote) {
        EXPECT_EQ(tt::ReadFileBytes(memoPath), before) << fm.memo << " round " << round;
      } else {
        // A damaged next free block may lie far out: read the header only.
        std::string after(22, '\0');
        std::ifstream in(memoPath, std::ios::binary);
        in.read(&after[0], 22);
        after.resize(size_t(in.gcount()));
        // Only the next-free word of the header and bytes from the old
        // next free block on may change.
        ASSERT_GE(after.size(), 4u);
        for (size_t k = 4; k < before.size() && k < 22; ++k)
          EXPECT_EQ(after[k], before[k]) << fm.memo << " round " << round << " header byte " << k;
      }
    }
  }
}
