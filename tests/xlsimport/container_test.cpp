// Damaged compound files through the plug-in, each import run in a worker
// process under a time limit (a hang inside the system's structured storage
// would otherwise stop the test for good): broken sector chains, directory
// links and counts fail the open with 1 at once, and a run that mutates the
// container of the fixture workbooks, with a fixed seed, never hangs, never
// crashes and never reserves memory beyond reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>

#include "book_builder.h"
#include "compound_layout.h"
#include "worker_runner.h"

using namespace xlstest;

namespace {

// A sound workbook whose container uses every part: a "Workbook" stream of
// several sectors, a sub-storage (copied whole when the file is opened) with
// a small stream in the mini stream and a large one, and a small stream at
// the root.
Bytes BaseFile() {
  // Four hundred rows of cells make the record stream span several sectors, which the bookChain
  // size check in the first test relies on.
  Records cells;
  cells.add(0x0200, Body().u32(0).u32(400).u16(0).u16(1).u16(0));
  for (unsigned r = 0; r < 400; ++r)
    cells.add(0x0203, Cell(r, 0).f64(r + 0.5));
  const std::string path = TempPath("base.xls");
  // The 200- and 300-byte streams stay under the standard 4096-byte cutoff and so land in the mini
  // stream, while the 5000-byte stream takes regular sectors.
  WriteCompound(path, {{L"Workbook", BookStream(true, {{"S", cells}})}, {L"\5SummaryInformation", Bytes(200, 7)}},
                {{L"Sub", {{L"small", Bytes(300, 1)}, {L"big", Bytes(5000, 2)}}}});
  // The tests work on the bytes alone, so the temporary file is removed at once.
  Bytes b = ReadAll(path);
  DeleteFileA(path.c_str());
  return b;
}

// A workbook in a file of 4096-byte sectors, with a small stream beside it.
Bytes BaseFile4096() {
  const std::string path = TempPath("base4096.xls");
  std::wstring w(path.begin(), path.end());
  // A usVersion of 1 together with ulSectorSize 4096 asks StgCreateStorageEx for a docfile of
  // 4096-byte sectors instead of the default 512.
  STGOPTIONS options = {};
  options.usVersion = 1;
  options.ulSectorSize = 4096;
  IStorage* root = nullptr;
  Check(StgCreateStorageEx(w.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, STGFMT_DOCFILE, 0, &options,
                           nullptr, IID_IStorage, reinterpret_cast<void**>(&root)),
        "StgCreateStorageEx");
  Records cells;
  for (unsigned r = 0; r < 400; ++r)
    cells.add(0x0203, Cell(r, 0).f64(r + 0.5));
  WriteStream(root, L"Workbook", BookStream(true, {{"S", cells}}));
  WriteStream(root, L"small", Bytes(300, 1));
  // Commit before Release so that ReadAll below sees the finished file.
  Check(root->Commit(STGC_DEFAULT), "Commit");
  root->Release();
  Bytes b = ReadAll(path);
  DeleteFileA(path.c_str());
  return b;
}

} // namespace

TEST(XlsContainer, DamagedChainsLinksAndCountsFailAtOnce) {
  const Bytes base = BaseFile();
  // All offsets are taken from the undamaged file; each case edits its own copy, so these stay
  // valid.
  const CompoundLayout L(base);
  ASSERT_GE(L.directory.size(), 2u);
  ASSERT_FALSE(L.miniFat.empty());
  // Entry 0 of a compound directory is the root; Find returns -1 for a missing name, so the check
  // below also rules out a name found at the root.
  const int root = 0, book = L.Find(base, L"Workbook"), sub = L.Find(base, L"Sub"), small = L.Find(base, L"small"),
            big = L.Find(base, L"big");
  ASSERT_TRUE(book > 0 && sub > 0 && small > 0 && big > 0);
  auto entry = [&](int e, size_t field) { return L.entries[static_cast<size_t>(e)] + field; };
  // The root entry's start sector begins the mini stream, while small starts a chain in the
  // mini-FAT, so it is walked with MiniChain.
  const std::vector<uint32_t> bookChain = L.Chain(base, GetU32(base, entry(book, kEntryStart)));
  const std::vector<uint32_t> miniStream = L.Chain(base, GetU32(base, entry(root, kEntryStart)));
  const std::vector<uint32_t> smallChain = L.MiniChain(base, GetU32(base, entry(small, kEntryStart)));
  // The cases index bookChain[3] and smallChain[1], so the chains must be at least this long.
  ASSERT_GE(bookChain.size(), 8u);
  ASSERT_FALSE(miniStream.empty());
  ASSERT_GE(smallChain.size(), 2u);

  struct Case {
    std::string what;
    std::function<void(Bytes&)> damage;
    // The return code the import must give, 1 being a failed open; the last two cases expect 0.
    int rc = 1;
  };
  const int summary = L.Find(base, L"\5SummaryInformation");
  ASSERT_GT(summary, 0);
  // The FAT has slots for sector numbers beyond the file's end, so the last case writes into a
  // real, unused FAT entry.
  ASSERT_NE(L.FatEntry(L.sectors + 3), 0u); // the FAT goes on past the file
  const std::vector<Case> cases = {
      {"a FAT chain looping on itself", [&](Bytes& b) { PutU32(b, L.FatEntry(bookChain[3]), bookChain[3]); }},
      {"a FAT chain looping to its start", [&](Bytes& b) { PutU32(b, L.FatEntry(bookChain.back()), bookChain[0]); }},
      {"a directory chain looping",
       [&](Bytes& b) { PutU32(b, L.FatEntry(L.directory.back()), L.directory.front()); }},
      {"a sector number past the end", [&](Bytes& b) { PutU32(b, L.FatEntry(bookChain[2]), L.sectors + 40); }},
      {"a first directory sector past the end", [&](Bytes& b) { PutU32(b, kFirstDirectory, L.sectors + 1); }},
      {"a huge FAT sector count", [&](Bytes& b) { PutU32(b, kFatCount, 0x7FFFFFFFu); }},
      {"a huge DIFAT sector count", [&](Bytes& b) { PutU32(b, kDifatCount, 0x20000000u); }},
      {"a huge mini-FAT sector count", [&](Bytes& b) { PutU32(b, kMiniFatCount, 0x40000000u); }},
      {"a DIFAT chain looping",
       [&](Bytes& b) {
         // The last workbook sector is reused as a DIFAT sector whose final four bytes, the link
         // to the next DIFAT sector, point back to itself; a count of 2 makes the reader follow
         // that link.
         const uint32_t s = bookChain.back();
         PutU32(b, L.Offset(s) + L.sectorSize - 4, s);
         PutU32(b, kFirstDifat, s);
         PutU32(b, kDifatCount, 2);
       }},
      {"a record stream running past the file", [&](Bytes& b) { PutU32(b, entry(book, kEntrySize), 0x7FFFFFF0u); }},
      {"a copied stream running past the file", [&](Bytes& b) { PutU32(b, entry(big, kEntrySize), 0x40000000u); }},
      {"a mini-stream loop", [&](Bytes& b) { PutU32(b, L.FatEntry(miniStream.back()), miniStream.front()); }},
      {"a mini-FAT chain looping",
       [&](Bytes& b) { PutU32(b, L.MiniFatEntry(smallChain[1]), smallChain[0]); }},
      {"a sibling link to the entry itself", [&](Bytes& b) { PutU32(b, entry(book, kEntryLeft), book); }},
      {"a child link back to its storage", [&](Bytes& b) { PutU32(b, entry(small, kEntryRight), sub); }},
      {"a child link to the root", [&](Bytes& b) { PutU32(b, entry(sub, kEntryChild), root); }},
      {"a link past the directory", [&](Bytes& b) { PutU32(b, entry(book, kEntryRight), 0x02000000u); }},
      // Damage where the import never reads is left alone.
      {"a root stream other than the record stream running past the file",
       [&](Bytes& b) { PutU32(b, entry(summary, kEntrySize), 0x7FFFFFF0u); }, 0},
      {"a free FAT entry past the chains", [&](Bytes& b) { PutU32(b, L.FatEntry(L.sectors + 3), 5); }, 0},
  };
  // files[0] is the sound file, so case i is found at inputs[i + 1].
  std::vector<std::string> files = {TempPath("sound.xls")};
  WriteFile(files[0], base);
  for (const Case& c : cases) {
    Bytes b = base;
    c.damage(b);
    // Guards against a damage step that leaves the bytes as they were and so tests nothing.
    ASSERT_NE(b, base) << c.what;
    files.push_back(TempPath("damaged.xls"));
    WriteFile(files.back(), b);
  }
  // A workbook in a file of 4096-byte sectors.
  files.push_back(TempPath("sound4096.xls"));
  WriteFile(files.back(), BaseFile4096());
  // All files run in one worker; 10.0 is the limit given for each file.
  const WorkerRun run = RunInWorker(files, 10.0);
  ASSERT_EQ(run.error, "");
  EXPECT_EQ(run.inputs[0].rc, 0) << "the sound file";
  EXPECT_EQ(run.inputs.back().rc, 0) << "the sound file of 4096-byte sectors";
  for (size_t i = 0; i < cases.size(); ++i) {
    const InputResult& r = run.inputs[i + 1];
    EXPECT_FALSE(r.hung) << cases[i].what;
    EXPECT_EQ(r.crash, 0u) << cases[i].what;
    EXPECT_EQ(r.rc, cases[i].rc) << cases[i].what;
    // Failing "at once" means each damaged file must return within a second.
    EXPECT_LT(r.ms, 1000) << cases[i].what;
  }
  // 256u << 20 is 256 MiB of address space growth over the whole run.
  EXPECT_LT(run.addressSpaceGrowth, 256u << 20);
  for (const std::string& f : files)
    DeleteFileA(f.c_str());
}

namespace {

// Values that damage a sector number, a link or a count.
uint32_t BadValue(std::mt19937& rng, uint32_t sectors, uint32_t self) {
  // pick(n) is uniform over 0 to n - 1, so n must be at least 1.
  auto pick = [&](uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); };
  switch (pick(9)) {
  case 0: return self;                  // itself
  case 1: return pick(sectors + 8);     // anywhere, or just past the end
  case 2: return sectors + pick(64);    // past the end
  // The six values from 0xFFFFFFFA to 0xFFFFFFFF, among them kEndOfChain.
  case 3: return 0xFFFFFFFAu + pick(6); // the special values
  // Either 0x40000000 or 0x80000000.
  case 4: return 0x40000000u << pick(2);
  // One of 0x7FFFFFFC to 0x7FFFFFFF.
  case 5: return 0x7FFFFFFFu - pick(4);
  case 6: return pick(2) ? 0 : 1;
  // One step back from the current value, which can turn a chain into a loop.
  case 7: return self ? self - 1 : 0;
  default: return static_cast<uint32_t>(rng());
  }
}

Bytes MutateContainer(const Bytes& in, std::mt19937& rng) {
  Bytes b = in;
  const CompoundLayout L(in);
  // For n of 0 this returns 0 instead of building a distribution over 0 to SIZE_MAX.
  auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
  // One to three edits are stacked on each file.
  const int edits = 1 + static_cast<int>(pick(3));
  for (int e = 0; e < edits; ++e) {
    // Choices 1 and 2, and 4 and 5, share a branch, so FAT and directory edits are twice as likely
    // as the others.
    switch (pick(8)) {
    case 0: { // a header field
      const size_t fields[] = {kSectorShift, kFatCount, kFirstDirectory, kFirstMiniFat, kMiniFatCount,
                               kFirstDifat, kDifatCount, kHeaderFat, kHeaderFat + 4, 0x38, 0x28};
      const size_t at = fields[pick(sizeof fields / sizeof fields[0])];
      if (at == kSectorShift)
        b[at] = static_cast<uint8_t>(pick(2) ? 12 : pick(32));
      else
        PutU32(b, at, BadValue(rng, L.sectors, GetU32(b, at)));
      break;
    }
    case 1:
    case 2: { // a FAT entry on a chain
      const uint32_t s = static_cast<uint32_t>(pick(L.sectors));
      if (const size_t at = L.FatEntry(s)) {
        std::vector<uint32_t> chain = L.Chain(b, s);
        // Half the time the entry is pointed at a sector already on the chain, forming a loop; the
        // chain is walked in b, so it reflects earlier edits.
        PutU32(b, at, pick(2) && !chain.empty() ? chain[pick(chain.size())] : BadValue(rng, L.sectors, s));
      }
      break;
    }
    case 3: { // a mini-FAT entry
      // m ranges over every slot of the mini-FAT sectors; one 512-byte sector gives 128 slots.
      const uint32_t m = static_cast<uint32_t>(pick(L.miniFat.size() * L.sectorSize / 4));
      if (const size_t at = L.MiniFatEntry(m))
        PutU32(b, at, pick(2) ? m - pick(3) : BadValue(rng, 64, m));
      break;
    }
    case 4:
    case 5: { // a directory entry's links, type, start or size
      if (L.entries.empty())
        break;
      const size_t entry = L.entries[pick(L.entries.size())];
      const size_t fields[] = {kEntryLeft, kEntryRight, kEntryChild, kEntryStart, kEntrySize, kEntrySize + 4, kEntryType};
      const size_t field = fields[pick(sizeof fields / sizeof fields[0])];
      if (field == kEntryType)
        b[entry + field] = static_cast<uint8_t>(pick(7));
      else if (field <= kEntryChild)
        PutU32(b, entry + field, pick(2) ? static_cast<uint32_t>(pick(L.entries.size() + 2)) : BadValue(rng, 64, 0));
      else
        PutU32(b, entry + field, BadValue(rng, L.sectors, GetU32(b, entry + field)));
      break;
    }
    case 6: { // a sector copied over another, or the file cut short
      if (pick(2) && L.sectors > 1) {
        const size_t from = L.Offset(static_cast<uint32_t>(pick(L.sectors))), to = L.Offset(static_cast<uint32_t>(pick(L.sectors)));
        // The source is the unedited input; n is clipped to the bytes left after both offsets, so
        // a short last sector still fits.
        const size_t n = std::min<size_t>(L.sectorSize, std::min(b.size() - from, b.size() - to));
        std::copy(in.begin() + static_cast<long>(from), in.begin() + static_cast<long>(from + n),
                  b.begin() + static_cast<long>(to));
      } else {
        // Truncation keeps at least 512 bytes, the header, so later header edits stay in range.
        b.resize(std::max<size_t>(512, pick(b.size())));
      }
      break;
    }
    default: // any byte of a structure: header, FAT or directory
      // XOR with 1 to 255 always changes the byte, in a directory sector or in the 512-byte
      // header.
      if (pick(2) && !L.directory.empty())
        b[L.Offset(L.directory[pick(L.directory.size())]) + pick(L.sectorSize)] ^= static_cast<uint8_t>(1 + pick(255));
      else
        b[pick(512)] ^= static_cast<uint8_t>(1 + pick(255));
      break;
    }
  }
  return b;
}

} // namespace

TEST(XlsContainer, MutatedContainersNeverHang) {
  const std::string folder = XLS_FIXTURES;
  std::vector<Bytes> sources;
  for (const char* n : {"import/sheetjs_biff5", "import/sheetjs_biff8", "import/xlwt_three", "import/xlwt_types",
                        "import/gnumeric_dual", "import/libreoffice_shared8", "import/writeexcel_long",
                        "import/gnumeric_rich8", "xlwt_strings"})
    sources.push_back(ReadAll(folder + "/" + n + ".xls"));
  sources.push_back(BaseFile());
  sources.push_back(BaseFile4096());
  // Shift 12 confirms the file really has 4096-byte sectors.
  ASSERT_EQ(sources.back()[kSectorShift], 12);
  for (const Bytes& s : sources)
    ASSERT_GE(s.size(), 1024u);
  int rounds = 1500;
  // XLS_CONTAINER_ROUNDS overrides the 1500 rounds.
  if (const char* r = getenv("XLS_CONTAINER_ROUNDS"))
    rounds = atoi(r);
  // A fixed seed makes the same files each run, so a failing input index can be reproduced.
  std::mt19937 rng(20261215);
  std::vector<std::string> files;
  for (int i = 0; i < rounds; ++i) {
    files.push_back(TempPath("container.xls"));
    // Sources are used in turn, so input i comes from source i % sources.size(), as the message
    // below reports.
    WriteFile(files.back(), MutateContainer(sources[static_cast<size_t>(i) % sources.size()], rng));
  }
  const WorkerRun run = RunInWorker(files, 5.0);
  ASSERT_EQ(run.error, "");
  int opened = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const InputResult& r = run.inputs[i];
    EXPECT_FALSE(r.hung) << "input " << i << " (source " << i % sources.size() << ") hangs";
    EXPECT_EQ(r.crash, 0u) << "input " << i << " crashes";
    // Apart from hangs and crashes, only 0 and 1 are acceptable return codes.
    EXPECT_TRUE(r.rc == 0 || r.rc == 1 || r.hung || r.crash) << "input " << i;
    opened += r.rc == 0;
    // Files that hung or crashed are left on disk for inspection.
    if (!r.hung && !r.crash)
      DeleteFileA(files[i].c_str());
  }
  EXPECT_LT(run.addressSpaceGrowth, 512u << 20);
  // The number of mutated files that still opened is reported as a test property.
  RecordProperty("opened", opened);
}
