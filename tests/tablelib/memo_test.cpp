// Memo files in the four formats: layouts, round trips, damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "test_util.h"

namespace {

// One memo format under test: a name for the trace, the type passed to CreateDatabase, and the
// extension the memo file is expected to get.
struct Format {
  const char* name;
  int type;           // CreateDatabase type
  const char* memo;   // memo file extension
};

// The tests treat type 4 (SMT) apart from the rest: its memos are read as bytes only, and a field
// without a memo reads as an empty buffer rather than NULL.
const Format kFormats[] = {{"dBase III", 0, "dbt"}, {"dBase IV", 2, "dbt"}, {"FoxPro", 1, "fpt"},
                           {"Visual FoxPro", 3, "fpt"}, {"SMT", 4, "smt"}, {"level 7", 7, "dbt"}};

// A table with C(10) and M fields created with its memo file.
std::string MakeMemoTable(tt::ScratchDir& dir, int type, int blockSize, const char* name = "m.dbf") {
  // Zero-initialised so that CreateField starts from empty entries.
  FieldEntry e[2] = {};
  CreateField(&e[0], "NAME", 'C', 10);
  CreateField(&e[1], "NOTE", 'M', 10);
  const std::string path = dir.Path(name);
  // EXPECT, not ASSERT, because the helper returns a value; the path is returned even when
  // creation failed, so the caller's open then fails.
  EXPECT_EQ(CreateDatabase(path.c_str(), e, 2, type, blockSize, 1), 1);
  return path;
}

// Reads the current record's memo with its length and turns a NULL answer into "<null>", so an
// absent memo and an empty one compare differently. It also checks that the buffer has a zero byte
// just past len, and frees it with free.
std::string MemoBytes(TableHandle* h, int f) {
  int32_t len = -1;
  void* p = GetMemoBuf(h, f, &len);
  if (!p) return "<null>";
  std::string s(static_cast<char*>(p), size_t(len));
  EXPECT_EQ(static_cast<char*>(p)[len], 0);
  free(p);
  return s;
}

// GetMemo hands back text, so the std::string stops at the first zero byte: the 7-byte binary memo
// "ab\0cd…" comes back as "ab".
std::string MemoText(TableHandle* h, int f) {
  char* p = GetMemo(h, f);
  if (!p) return "<null>";
  std::string s(p);
  free(p);
  return s;
}

// Big-endian 32-bit read, used for FoxPro header fields: bytes 00 00 00 08 give 8.
uint32_t BE(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint8_t(b[at + 3]);
}
// memcpy avoids an unaligned read and takes host order, which is little-endian on Windows; used
// for the dBase and SMT fields.
uint32_t LE(const std::string& b, size_t at) {
  uint32_t v;
  memcpy(&v, b.data() + at, 4);
  return v;
}

}  // namespace

// Texts and bytes written in every format are read back exactly after the
// table was closed and opened again.
TEST(MemoFile, RoundTripInEveryFormat) {
  std::string longText;
  // 1500 bytes cycling a to z, so the memo spans many 64- or 512-byte blocks.
  for (int i = 0; i < 1500; ++i) longText += char('a' + i % 26);
  // The length argument is needed to keep the bytes after the embedded zeros.
  const std::string binary("ab\0cd\xFF\0", 7);
  for (const Format& fm : kFormats) {
    SCOPED_TRACE(fm.name);
    tt::ScratchDir dir;
    const std::string path = MakeMemoTable(dir, fm.type, fm.type == 0 ? 0 : 64);
    {
      tt::Table t(path);
      ASSERT_NE(t.h, nullptr);
      TableHandle* h = t.h;
      // Each memo is set in the record buffer before AppendBlank(h, 0) adds that buffer as a
      // record, giving records 0 to 2; record 3 is added with AppendBlank(h, 1).
      ClearRecord(h);
      SetString(h, 0, "short");
      ASSERT_EQ(SetMemo(h, 1, "first memo"), 1);
      ASSERT_EQ(AppendBlank(h, 0), 1);
      ClearRecord(h);
      SetString(h, 0, "long");
      ASSERT_EQ(SetMemo(h, 1, longText.c_str()), 1);
      ASSERT_EQ(AppendBlank(h, 0), 1);
      ClearRecord(h);
      SetString(h, 0, "binary");
      ASSERT_EQ(SetMemoBuf(h, 1, binary.data(), int32_t(binary.size())), 1);
      ASSERT_EQ(AppendBlank(h, 0), 1);
      ASSERT_EQ(AppendBlank(h, 1), 1);  // no memo
      // Replacing a memo appends a new one.
      ASSERT_EQ(ReadRecord(h, 0), 1);
      // SetValue on the memo field goes through the same memo writing as SetMemo; the record must
      // be written back for the new reference to persist.
      SetValue(h, 1, "replaced", 0);
      ASSERT_EQ(WriteRecord(h, 0), 1);
    }
    // Opened again so every check below reads what reached the disk.
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    TableHandle* h = t.h;
    ASSERT_EQ(reccount(h), 4);
    ASSERT_EQ(ReadRecord(h, 0), 1);
    EXPECT_EQ(MemoBytes(h, 1), "replaced");
    ASSERT_EQ(ReadRecord(h, 1), 1);
    EXPECT_EQ(MemoBytes(h, 1), longText);
    ASSERT_EQ(ReadRecord(h, 2), 1);
    EXPECT_EQ(MemoBytes(h, 1), binary);
    ASSERT_EQ(ReadRecord(h, 3), 1);
    EXPECT_EQ(MemoBytes(h, 1), fm.type == 4 ? "" : "<null>");
    if (fm.type != 4) {
      ASSERT_EQ(ReadRecord(h, 1), 1);
      EXPECT_EQ(MemoText(h, 1), longText);
      ASSERT_EQ(ReadRecord(h, 2), 1);
      EXPECT_EQ(MemoText(h, 1), "ab");
      // GetStr of a memo field is a 10-character marker, not the text: "Full memo " for a record
      // with a memo, "Empty memo" for one without.
      EXPECT_EQ(std::string(GetStr(h, 1)), "Full memo ");
    } else {
      EXPECT_EQ(MemoText(h, 1), "<null>");  // SMT memos are read as bytes
    }
    ASSERT_EQ(ReadRecord(h, 3), 1);
    EXPECT_EQ(std::string(GetStr(h, 1)), "Empty memo");
    // Empty text and length 0 write nothing.
    const std::string before(reinterpret_cast<char*>(h->recordBuffer), 32);
    EXPECT_EQ(SetMemo(h, 1, ""), 0);
    EXPECT_EQ(SetMemoBuf(h, 1, "x", 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(h->recordBuffer), 32), before);
    EXPECT_EQ(GetBlockSize(h), fm.type == 0 ? 512 : 64);
  }
}

// The byte layouts of new memo files and of appended memos.
TEST(MemoFile, FileLayouts) {
  // One folder shared by the four blocks below; each uses its own table name.
  tt::ScratchDir dir;
  {
    // A new FoxPro memo file is just its 512-byte header: next free block 8 (512 / 64) in bytes 0
    // to 3 and block size 64 in bytes 6 and 7, both big-endian.
    const std::string path = MakeMemoTable(dir, 1, 64, "fox.dbf");
    std::string memo = tt::ReadFileBytes(dir.Path("fox.fpt"));
    ASSERT_EQ(memo.size(), 512u);
    EXPECT_EQ(BE(memo, 0), 8u);
    EXPECT_EQ(uint8_t(memo[6]) << 8 | uint8_t(memo[7]), 64);
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    const std::string text(100, 'q');
    ASSERT_EQ(SetMemo(t.h, 1, text.c_str()), 1);
    // Either numeric getter may report the block number; the string form is right-aligned in the
    // 10-byte field.
    EXPECT_EQ(GetInt(t.h, 1) == 8 || GetNumeric(t.h, 1) == 8, true);
    EXPECT_EQ(std::string(GetString(t.h, 1)), "         8");
    memo = tt::ReadFileBytes(dir.Path("fox.fpt"));
    // The memo at block 8 takes an 8-byte block header (type 1 at 512, length 100 at 516) plus 100
    // bytes, 108 in all, so two 64-byte blocks: the next free block becomes 10.
    EXPECT_EQ(BE(memo, 0), 10u);
    EXPECT_EQ(BE(memo, 512), 1u);
    EXPECT_EQ(BE(memo, 516), 100u);
    EXPECT_EQ(memo.substr(520, 100), text);
    EXPECT_EQ(GetBlockSize(t.h), 64);
  }
  {
    // dBase IV with 512-byte blocks: the next free block, little-endian, starts at 1.
    const std::string path = MakeMemoTable(dir, 2, 512, "d4.dbf");
    std::string memo = tt::ReadFileBytes(dir.Path("d4.dbt"));
    EXPECT_EQ(LE(memo, 0), 1u);
    EXPECT_EQ(memo.substr(18, 4), std::string("\x02\x01\x00\x02", 4));
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    ASSERT_EQ(SetMemo(t.h, 1, std::string(600, 'z').c_str()), 1);
    memo = tt::ReadFileBytes(dir.Path("d4.dbt"));
    // A dBase IV memo begins with this block mark and then its total length, 600 data bytes plus
    // the 8-byte header, 608; that needs two 512-byte blocks from block 1, so the next free is 3.
    EXPECT_EQ(memo.substr(512, 4), std::string("\xFF\xFF\x08\x00", 4));
    EXPECT_EQ(LE(memo, 516), 608u);
    EXPECT_EQ(LE(memo, 0), 3u);
  }
  {
    const std::string path = MakeMemoTable(dir, 0, 0, "d3.dbf");
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    // 511 bytes plus the one end-mark byte fill exactly one block at 1, so the next free block is
    // 2.
    ASSERT_EQ(SetMemo(t.h, 1, std::string(511, 'a').c_str()), 1);
    EXPECT_EQ(LE(tt::ReadFileBytes(dir.Path("d3.dbt")), 0), 2u);
    // 512 bytes plus the end mark make 513, two blocks at block 2 (offset 1024), so the next free
    // becomes 4 and the field reads block 2.
    ASSERT_EQ(SetMemo(t.h, 1, std::string(512, 'b').c_str()), 1);
    const std::string memo = tt::ReadFileBytes(dir.Path("d3.dbt"));
    EXPECT_EQ(LE(memo, 0), 4u);
    EXPECT_EQ(memo.substr(1024, 513), std::string(512, 'b') + "\x1A");
    EXPECT_EQ(std::string(GetString(t.h, 1)), "         2");
    // Bytes after a zero byte are kept: the length runs to the end mark.
    const std::string zero("a\0b", 3);
    ASSERT_EQ(SetMemoBuf(t.h, 1, zero.data(), 3), 1);
    EXPECT_EQ(MemoBytes(t.h, 1), zero);
  }
  {
    // A new SMT file with 32-byte blocks is 512 bytes; its next free block is 16 (512 / 32),
    // followed by the block size as two bytes and a name string.
    const std::string path = MakeMemoTable(dir, 4, 32, "s.dbf");
    std::string memo = tt::ReadFileBytes(dir.Path("s.smt"));
    ASSERT_EQ(memo.size(), 512u);
    EXPECT_EQ(LE(memo, 0), 16u);
    EXPECT_EQ(memo.substr(4, 10), std::string("\x20\x00SIxMemo\0", 10));
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    ASSERT_EQ(SetMemoBuf(t.h, 1, "12345", 5), 1);
    // The SMT field is binary: two zero bytes, the length 5 and the block 16, each as 4
    // little-endian bytes, starting at offset 11 after the deletion byte and NAME's 10 bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t.h->recordBuffer) + 11, 10),
              std::string("\0\0\x05\0\0\0\x10\0\0\0", 10));
    // With showMemoBlock set, GetStr shows the block number and the length instead of the marker
    // text.
    t.h->showMemoBlock = 1;
    EXPECT_EQ(std::string(GetStr(t.h, 1)), "   16     5");
    memo = tt::ReadFileBytes(dir.Path("s.smt"));
    // The data sits at 16 * 32 = 512 with no header or end mark, and the next free block becomes
    // 17.
    EXPECT_EQ(memo.substr(512), "12345");
    EXPECT_EQ(LE(memo, 0), 17u);
  }
  // dBase III header of 1024 bytes still uses 512-byte blocks.
  ASSERT_EQ(CreateMemoFile(dir.Path("big.dbf").c_str(), 0, 1024), 1);
  const std::string big = tt::ReadFileBytes(dir.Path("big.dbt"));
  EXPECT_EQ(big.size(), 1024u);
  EXPECT_EQ(LE(big, 0), 1u);
}

// A dBase III memo without an end mark is cut at 65535 bytes.
TEST(MemoFile, DbaseThreeWithoutEndMark) {
  tt::ScratchDir dir;
  const std::string path = MakeMemoTable(dir, 0, 0, "n.dbf");
  std::string memo = tt::ReadFileBytes(dir.Path("n.dbt"));
  // Data runs on from block 1 for 70000 bytes with no end mark.
  memo += std::string(70000, 'k');
  tt::WriteFileBytes(dir.Path("n.dbt"), memo);
  tt::Table t(path);
  ASSERT_NE(t.h, nullptr);
  SetNumeric(t.h, 1, 1);
  EXPECT_EQ(MemoBytes(t.h, 1), std::string(65535, 'k'));
  // 500 * 512 = 256000 lies past the 70512-byte file.
  SetNumeric(t.h, 1, 500);  // beyond the end: empty text
  EXPECT_EQ(MemoBytes(t.h, 1), "");
}

// Damaged memo files: readers answer NULL, writers 0, and nothing on disk
// changes.
TEST(MemoFile, DamagedFilesAreRefused) {
  // reference replaces the memo field's 10 bytes in the buffer; empty keeps what SetMemo wrote.
  // readNull and writeZero pick which sides of the API are checked.
  struct Case {
    const char* what;
    int type;
    size_t at;             // bytes patched into the memo file
    std::string patch;
    std::string reference;  // field bytes (10); empty: as written
    bool readNull, writeZero;
  };
  // 4000000000 times the 64-byte block lies far beyond 4 GiB; 9999 times 64 lies past the small
  // file.
  const std::string ref1 = "         1", refHuge = "4000000000";
  const Case cases[] = {
      {"FoxPro block size 0", 1, 6, std::string("\0\0", 2), ref1, true, true},
      {"FoxPro huge length", 1, 512, std::string("\0\0\0\1\xFF\xFF\xFF\xF8", 8), "", true, false},
      {"FoxPro type above 255", 1, 512, std::string("\0\0\1\1\0\0\0\1", 8), "", true, false},
      {"FoxPro block past the end", 1, 0, "", "      9999", true, false},
      {"FoxPro block beyond 4 GiB", 1, 0, "", refHuge, true, false},
      {"dBase IV block size 0", 2, 20, std::string("\0\0", 2), ref1, true, true},
      {"dBase IV total length below 8", 2, 512, std::string("\xFF\xFF\x08\x00\x07\0\0\0", 8), "", true, false},
      {"dBase IV huge total length", 2, 512, std::string("\xFF\xFF\x08\x00\xFF\xFF\xFF\xFF", 8), "", true, false},
      {"dBase IV bad block mark", 2, 512, std::string("\xFF\xFE\x08\x00\x10\0\0\0", 8), "", true, false},
      {"dBase IV short header", 2, 0, "", ref1, true, true},  // file cut below
      {"dBase III short file", 0, 0, "", ref1, false, true},  // file cut below
      {"SMT block size 0", 4, 4, std::string("\0\0", 2), "", true, true},
      {"SMT huge length", 4, 0, "", "", true, false},
      {"SMT block past the end", 4, 0, "", "", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tt::ScratchDir dir;
    const std::string path = MakeMemoTable(dir, c.type, 64);
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    TableHandle* h = t.h;
    ASSERT_EQ(SetMemo(h, 1, "existing memo text"), 1);
    const std::string memoPath = h->memoPath;
    std::string memo = tt::ReadFileBytes(memoPath);
    // The patch goes into the file after the memo was written, so the record's reference points at
    // the damaged bytes.
    if (!c.patch.empty()) memo.replace(c.at, c.patch.size(), c.patch);
    // Cases whose name contains "short" are truncated to 3 bytes, below any header; the match is
    // by the name text.
    if (std::string(c.what).find("short") != std::string::npos) memo.resize(3);
    tt::WriteFileBytes(memoPath, memo);
    // SMT references are binary, so the damage is written straight into the length (and, for "past
    // the end", the block) after the field's two leading bytes.
    if (c.type == 4) {
      if (std::string(c.what).find("huge") != std::string::npos)
        memcpy(h->recordBuffer + h->fields[1].offset + 2, "\xFF\xFF\xFF\xFF", 4);
      if (std::string(c.what).find("past the end") != std::string::npos)
        memcpy(h->recordBuffer + h->fields[1].offset + 2, "\xF0\xFF\xFF\x7F\xFF\xFF\x00\x00", 8);
    } else if (!c.reference.empty()) {
      memcpy(h->recordBuffer + h->fields[1].offset, c.reference.data(), 10);
    }
    // The whole 21-byte record: deletion byte, NAME and NOTE.
    const std::string fieldBefore(reinterpret_cast<char*>(h->recordBuffer), 21);
    if (c.readNull) {
      EXPECT_EQ(MemoBytes(h, 1), "<null>");
      EXPECT_EQ(MemoText(h, 1), "<null>");
    }
    if (c.writeZero) {
      EXPECT_EQ(SetMemo(h, 1, "new text"), 0);
      EXPECT_EQ(SetMemoBuf(h, 1, "new", 3), 0);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(h->recordBuffer), 21), fieldBefore);
    }
    // Compared with the patched bytes, so neither a refused read nor a refused write may have
    // touched the file.
    EXPECT_EQ(tt::ReadFileBytes(memoPath), memo);
  }
}

// A memo file that cannot be written, or a memo path naming the table,
// leaves every file as it was.
TEST(MemoFile, WritesThatCannotHappen) {
  tt::ScratchDir dir;
  const std::string path = MakeMemoTable(dir, 1, 64);
  {
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    ASSERT_EQ(SetMemo(t.h, 1, "kept"), 1);
    ASSERT_EQ(AppendBlank(t.h, 0), 1);
  }
  const std::string memoPath = dir.Path("m.fpt");
  const std::string memo = tt::ReadFileBytes(memoPath);
  // Another program holds the memo file and lets others only read it.
  HANDLE holder = CreateFileA(memoPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  {
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    ASSERT_EQ(ReadRecord(t.h, 0), 1);
    EXPECT_EQ(SetMemo(t.h, 1, "never"), 0);
    // The refused write leaves the old reference, which still reads.
    EXPECT_EQ(MemoBytes(t.h, 1), "kept");
  }
  CloseHandle(holder);
  EXPECT_EQ(tt::ReadFileBytes(memoPath), memo);
  // Without its memo file the table still opens; memo reads give NULL, writes 0 and the block size
  // 0.
  DeleteFileA(memoPath.c_str());
  {
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    ASSERT_EQ(ReadRecord(t.h, 0), 1);
    EXPECT_EQ(MemoBytes(t.h, 1), "<null>");
    EXPECT_EQ(SetMemo(t.h, 1, "x"), 0);
    EXPECT_EQ(GetBlockSize(t.h), 0);
  }
  // A dBase III table named *.dbt is its own memo path.
  const std::string self = dir.Path("self.dbt");
  // The derived memo path for a table named *.dbt is the table itself, so every memo call must
  // refuse rather than write into the table.
  tt::WriteFileBytes(self, tt::BuildTable({{"NOTE", 'M', 10, 0}}, {"         1"}, 0x83));
  const std::string table = tt::ReadFileBytes(self);
  {
    tt::Table t(self);
    ASSERT_NE(t.h, nullptr);
    ASSERT_EQ(ReadRecord(t.h, 0), 1);
    EXPECT_EQ(MemoBytes(t.h, 1 - 1), "<null>");
    EXPECT_EQ(SetMemo(t.h, 0, "overwrite?"), 0);
    EXPECT_EQ(CreateMemoFile(self.c_str(), 0, 512), 0);
  }
  EXPECT_EQ(tt::ReadFileBytes(self), table);
  // A memo field too narrow for the block number: the memo cannot be
  // referenced, so SetMemo answers 0 and the field keeps its reference.
  const std::string narrow = dir.Path("narrow.dbf");
  // A one-character memo field holds only block numbers 1 to 9.
  tt::WriteFileBytes(narrow, tt::BuildTable({{"NOTE", 'M', 1, 0}}, {"1"}, 0x83));
  ASSERT_EQ(CreateMemoFile(narrow.c_str(), 0, 512), 1);
  {
    tt::Table t(narrow);
    ASSERT_NE(t.h, nullptr);
    ASSERT_EQ(ReadRecord(t.h, 0), 1);
    // Each short memo takes one 512-byte block, so these nine writes use blocks 1 to 9 and the
    // field ends at "9".
    for (int block = 1; block <= 9; ++block) ASSERT_EQ(SetMemo(t.h, 0, "fits"), 1);
    EXPECT_EQ(SetMemo(t.h, 0, "too far"), 0);  // block 10
    // Still the block-9 memo, since the refused write left the reference.
    EXPECT_EQ(MemoBytes(t.h, 0), "fits");
  }
  // Versions without a memo format.
  const std::string other = dir.Path("other.dbf");
  // Same layout as the tables above but another version byte; memo calls fail the same way as
  // without a memo file.
  tt::WriteFileBytes(other, tt::BuildTable({{"NOTE", 'M', 10, 0}}, {"         1"}, 0xFB));
  tt::Table t(other);
  ASSERT_NE(t.h, nullptr);
  EXPECT_EQ(MemoBytes(t.h, 0), "<null>");
  EXPECT_EQ(SetMemo(t.h, 0, "x"), 0);
  EXPECT_EQ(GetBlockSize(t.h), 0);
}

// The block-level operations on a memo file the caller opened.
TEST(MemoFile, BlockLevelOperations) {
  tt::ScratchDir dir;
  // Per format, the low-level entry points, the block where the first memo lands in a fresh file
  // and the block size; dBase III has no block-size call here.
  struct Case {
    int type;
    int32_t (VESKAPI* set)(TableHandle*, const char*);
    int32_t (VESKAPI* setBuf)(TableHandle*, const void*, int32_t);
    char* (VESKAPI* get)(TableHandle*, int32_t);
    int32_t (VESKAPI* blockSize)(TableHandle*);
    int32_t first, size;
  };
  const Case cases[] = {{0, Set_dBase3, Set_dBase3Buf, Get_dBase3, nullptr, 1, 512},
                        {2, Set_dBase4, Set_dBase4Buf, Get_dBase4, dBase4_BlockSize, 8, 64},
                        {1, Set_FoxPro, Set_FoxProBuf, Get_FoxPro, FoxPro_BlockSize, 8, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string path = MakeMemoTable(dir, c.type, 64, ("b" + std::to_string(c.type) + ".dbf").c_str());
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    TableHandle* h = t.h;
    // These functions work on h->memoFile, which the test opens itself and closes at the end,
    // setting the pointer back to nullptr.
    h->memoFile = Open_File(h->memoPath);
    ASSERT_NE(h->memoFile, nullptr);
    if (c.blockSize) EXPECT_EQ(c.blockSize(h), c.size);
    // Called before writing and again before reading, so each call starts from the file's start.
    EXPECT_EQ(SeekMemoZero(h), 1);
    const int32_t block = c.set(h, "block text");
    // 1 for dBase III (512-byte header over 512-byte blocks), 8 for the others (512 / 64).
    EXPECT_EQ(block, c.first);
    // "block text" plus its header or end mark fits one block, so the next memo gets the following
    // block.
    EXPECT_EQ(c.setBuf(h, "more", 4), block + 1);
    EXPECT_EQ(SeekMemoZero(h), 1);
    char* text = c.get(h, block);
    EXPECT_STREQ(text, "block text");
    free(text);
    EXPECT_EQ(SeekMemo(h, c.size, block + 1), 1);
    // 65536 * 65536 is 2^32, an offset the call must refuse.
    EXPECT_EQ(SeekMemo(h, 65536, 65536), 0);  // beyond 4 GiB
    CloseHandle(h->memoFile);
    h->memoFile = nullptr;
  }
}

// An SMT memo file built byte by byte from the format: header with block
// size 32, the memo's bytes at block 3, the length kept in the field.
TEST(MemoFile, SmtFileFromItsLayout) {
  tt::ScratchDir dir;
  const std::string path = dir.Path("sx.dbf");
  // Record 0 references length 5 at block 3, its NAME is "ok"; record 1 has a zeroed memo field.
  tt::WriteFileBytes(path, tt::BuildTable({{"NOTE", 'M', 10, 0}, {"NAME", 'C', 2, 0}},
                                          {std::string("\0\0\x05\0\0\0\x03\0\0\0ok", 12),
                                           std::string(10, '\0') + "no"},
                                          0xE5));
  std::string memo(14, '\0');
  memo[0] = 4;     // next free block
  memo[4] = 32;    // block size
  memo.replace(6, 8, std::string("SIxMemo\0", 8));
  // Padding to 96 = 3 * 32 bytes puts the data at block 3; the file ends at 101, below the next
  // free block 4 (offset 128).
  memo.resize(96, '\0');
  memo += std::string("he\0lo", 5);
  tt::WriteFileBytes(dir.Path("sx.smt"), memo);
  tt::Table t(path);
  ASSERT_NE(t.h, nullptr);
  EXPECT_EQ(GetBlockSize(t.h), 32);
  ASSERT_EQ(ReadRecord(t.h, 0), 1);
  EXPECT_EQ(MemoBytes(t.h, 0), std::string("he\0lo", 5));
  t.h->showMemoBlock = 1;
  EXPECT_EQ(std::string(GetStr(t.h, 0)), "    3     5");
  ASSERT_EQ(ReadRecord(t.h, 1), 1);
  EXPECT_EQ(MemoBytes(t.h, 0), "");  // a blank SMT field
  ASSERT_EQ(SetMemoBuf(t.h, 0, "new", 3), 1);
  // The new memo goes to the next free block 4 (offset 128) with length 3; NOTE is the first
  // field, hence offset 1.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.h->recordBuffer) + 1, 10),
            std::string("\0\0\x03\0\0\0\x04\0\0\0", 10));
  const std::string after = tt::ReadFileBytes(dir.Path("sx.smt"));
  EXPECT_EQ(after.substr(128), "new");
  EXPECT_EQ(after[0], 5);
  // Only the next free block changes in the header; the old memo bytes stay.
  EXPECT_EQ(after.substr(4, memo.size() - 4), memo.substr(4));
}

// A header whose next free block is damaged: the new memo goes to the end
// of the file rounded up to a whole block, and the header is set from
// there. Every memo already in the file reads as before and keeps its
// bytes, the new one reads back, and the file grows by at most the memo
// plus one block.
TEST(MemoFile, DamagedNextFreeBlock) {
  // overhead is what each format stores beside the data: dBase III's end mark, the 8-byte block
  // header of dBase IV and FoxPro, nothing for SMT, whose length lives in the field.
  struct Fmt {
    const char* name;
    int type;
    uint32_t blockSize;
    uint32_t overhead;  // stored bytes beside the data
    bool bigEndian;
  };
  const Fmt formats[] = {{"dBase III", 0, 512, 1, false},
                         {"dBase IV", 2, 64, 8, false},
                         {"FoxPro", 1, 64, 8, true},
                         {"SMT", 4, 64, 0, false}};
  enum Where { kZero, kInHeader, kInLiveMemo, kJustPastEnd, kFarPastEnd, kWrapsIntoMemo };
  const char* whereNames[] = {"0", "inside the header", "inside a live memo", "just past the end",
                              "far past the end", "wrapping in 32 bits into a live memo"};
  const std::string memos[] = {std::string(100, 'a'), std::string(700, 'b'), std::string(30, 'c')};
  const std::string added = "the new memo" + std::string(200, 'n');
  for (const Fmt& fm : formats) {
    for (Where where : {kZero, kInHeader, kInLiveMemo, kJustPastEnd, kFarPastEnd, kWrapsIntoMemo}) {
      SCOPED_TRACE(std::string(fm.name) + ", next free block " + whereNames[where]);
      const DWORD started = GetTickCount();
      tt::ScratchDir dir;
      const std::string path = MakeMemoTable(dir, fm.type, int(fm.blockSize));
      std::string memoPath;
      {
        tt::Table t(path);
        ASSERT_NE(t.h, nullptr);
        memoPath = t.h->memoPath;
        for (const std::string& m : memos) {
          ClearRecord(t.h);
          ASSERT_EQ(SetMemoBuf(t.h, 1, m.data(), int32_t(m.size())), 1);
          ASSERT_EQ(AppendBlank(t.h, 0), 1);
        }
        ASSERT_EQ(AppendBlank(t.h, 1), 1);  // gets the new memo
      }
      std::string memo = tt::ReadFileBytes(memoPath);
      // The header's next free block before damage, checked to point at or past the file's end.
      const uint32_t sound = fm.bigEndian ? BE(memo, 0) : LE(memo, 0);
      ASSERT_GE(uint64_t(sound) * fm.blockSize, memo.size());
      uint32_t next = 0;
      switch (where) {
        case kZero: next = 0; break;
        // The header's last block: 7 with 64-byte blocks, but 0 for dBase III, the same as kZero.
        case kInHeader: next = 512 / fm.blockSize - 1; break;
        // FoxPro example: the memos take blocks 8–9 (108 bytes), 10–21 (708) and 22 (38), so sound
        // is 23 and 21 is the last block of the 700-byte memo.
        case kInLiveMemo: next = sound - 2; break;  // the 700-byte memo's last block
        case kJustPastEnd: next = sound + 1; break;
        case kFarPastEnd: next = 0x00100006; break;
        // Times the block size this is 2^32 plus (sound - 2) * blockSize, so 32-bit arithmetic
        // lands on a live block: with 64-byte blocks 2^26 + 21 wraps to offset 1344, block 21.
        case kWrapsIntoMemo: next = uint32_t(0x100000000ull / fm.blockSize) + sound - 2; break;
      }
      // The damaged value replaces bytes 0 to 3 in the format's byte order; nothing else is
      // touched.
      for (int i = 0; i < 4; ++i) memo[size_t(i)] = char(next >> (fm.bigEndian ? 24 - 8 * i : 8 * i));
      tt::WriteFileBytes(memoPath, memo);
      {
        tt::Table t(path);
        ASSERT_NE(t.h, nullptr);
        ASSERT_EQ(ReadRecord(t.h, 3), 1);
        if (fm.type == 4) {
          ASSERT_EQ(SetMemoBuf(t.h, 1, added.data(), int32_t(added.size())), 1);
        } else {
          ASSERT_EQ(SetMemo(t.h, 1, added.c_str()), 1);
        }
        ASSERT_EQ(WriteRecord(t.h, 3), 1);
      }
      const std::string after = tt::ReadFileBytes(memoPath);
      // The new memo may be placed at the end rounded up to a block, hence at most one extra
      // block.
      EXPECT_LE(after.size(), memo.size() + added.size() + fm.overhead + fm.blockSize);
      ASSERT_GE(after.size(), memo.size());
      // Bytes 0 to 3 are skipped because the header's next free block is rewritten.
      EXPECT_TRUE(after.compare(4, memo.size() - 4, memo, 4, memo.size() - 4) == 0) << "existing bytes overwritten";
      // The header is sound again: its next free block follows the new memo.
      const uint64_t nextAt = uint64_t(fm.bigEndian ? BE(after, 0) : LE(after, 0)) * fm.blockSize;
      EXPECT_GE(nextAt, after.size());
      EXPECT_LT(nextAt, after.size() + fm.blockSize);
      tt::Table t(path);
      ASSERT_NE(t.h, nullptr);
      for (int r = 0; r < 4; ++r) {
        ASSERT_EQ(ReadRecord(t.h, r), 1);
        const std::string want = r < 3 ? memos[r] : added;
        EXPECT_EQ(MemoBytes(t.h, 1), want) << "record " << r;
        // SMT memos have no text form, so only the byte read is checked there.
        if (fm.type != 4) EXPECT_EQ(MemoText(t.h, 1), want) << "record " << r;
      }
      EXPECT_LT(GetTickCount() - started, 2000u);
    }
  }
}

// An SMT field stating a length beyond the memo file: the memo cannot be
// read whole, so Pack answers 0 at once and both files keep their bytes.
TEST(MemoFile, SmtLengthBeyondTheFileStopsPack) {
  tt::ScratchDir dir;
  const std::string path = MakeMemoTable(dir, 4, 32);
  {
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr);
    for (const char* text : {"first", "second"}) {
      ClearRecord(t.h);
      ASSERT_EQ(SetMemoBuf(t.h, 1, text, int32_t(strlen(text))), 1);
      ASSERT_EQ(AppendBlank(t.h, 0), 1);
    }
    ASSERT_EQ(ReadRecord(t.h, 1), 1);
    // The length after the field's two leading bytes is set far beyond the file, and the record is
    // written back.
    memcpy(t.h->recordBuffer + t.h->fields[1].offset + 2, "\xF0\xFF\xFF\xFF", 4);
    ASSERT_EQ(WriteRecord(t.h, 1), 1);
  }
  const std::string table = tt::ReadFileBytes(path), memo = tt::ReadFileBytes(dir.Path("m.smt"));
  tt::Table t(path);
  ASSERT_NE(t.h, nullptr);
  for (int mode : {0, 2}) {
    const DWORD started = GetTickCount();
    // Both modes must refuse quickly; the time limit rules out reading toward the stated length.
    EXPECT_EQ(Pack(t.h, mode), 0) << "mode " << mode;
    EXPECT_LT(GetTickCount() - started, 1000u);
  }
  EXPECT_TRUE(tt::ReadFileBytes(path) == table);
  EXPECT_TRUE(tt::ReadFileBytes(dir.Path("m.smt")) == memo);
  // No working file is left beside the table and its memo.
  EXPECT_EQ(tt::Names(dir.dir()), std::vector<std::string>({"m.dbf", "m.smt"}));
  ASSERT_EQ(ReadRecord(t.h, 0), 1);
  EXPECT_EQ(MemoBytes(t.h, 1), "first");
  ASSERT_EQ(ReadRecord(t.h, 1), 1);
  // The damaged record still reads NULL after the refused Pack, while record 0 keeps its memo.
  EXPECT_EQ(MemoBytes(t.h, 1), "<null>");
}
