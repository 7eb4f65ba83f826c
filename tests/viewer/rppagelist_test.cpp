// The report file: pages appended with and without compression, reopened and
// decoded in any order; header fields and links at their offsets; the old
// 124-byte header; byte-identical saving; damaged files.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/metafile.h"
#include "rpcompress.h"
#include "rppagelist.h"
#include "rptestutil.h"

using namespace platform;
using namespace rptest;

namespace {

class PageListTest : public ::testing::Test {
protected:
  void SetUp() override { folder = ScratchFolder("pagelist"); }
  void TearDown() override {
    for (const std::string& f : files)
      DeleteFileA(f.c_str());
    RemoveDirectoryA(folder.c_str());
  }
  std::string File(const std::string& name) {
    files.push_back(folder + name);
    return folder + name;
  }

  // Produces a report of pageCount pages into a file; returns the pages' bytes.
  std::vector<Bytes> Produce(const std::string& name, int pageCount, bool compression,
                             int limit = 100000) {
    std::vector<Bytes> pages;
    TRpPageList list;
    list.SetCompression(compression);
    list.SetStream(new TRpStream(limit));
    for (int i = 1; i <= pageCount; ++i) {
      TMetafile page;
      page.SetHandle(DrawPage(i));
      pages.push_back(EmfBits(page.Handle()));
      list.AddPage(page);
      // During production the header's count stays 1.
      TRpStream& s = *list.Stream();
      s.SetPosition(8);
      int32_t count = 0;
      s.ReadBuffer(&count, 4);
      EXPECT_EQ(count, 1);
      s.Seek(0, soFromEnd);
    }
    list.Finish();
    list.SaveToFile(name);
    return pages;
  }

  std::string folder;
  std::vector<std::string> files;
};

Bytes Decode(TRpPageList& list, int n) {
  std::unique_ptr<TMetafile> page(list.GetPage(n));
  if (!page)
    return Bytes();
  return EmfBits(page->Handle());
}

// Walks the records of a file image and checks every link.
void CheckLinks(const Bytes& file, int headerSize, int pageCount) {
  size_t pos = headerSize;
  for (int n = 1; n <= pageCount; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LE(pos + 12, file.size());
    EXPECT_EQ(IntAt(file, pos), n);
    int32_t next = IntAt(file, pos + 4);
    ASSERT_LE(static_cast<size_t>(next), file.size());
    EXPECT_EQ(IntAt(file, next - 4), static_cast<int32_t>(pos));
    pos = next;
  }
  EXPECT_EQ(pos, file.size());
}

} // namespace

TEST_F(PageListTest, OnePageReportLayout) {
  std::string name = File("one.rpf");
  std::vector<Bytes> pages = Produce(name, 1, false);
  Bytes file = ReadFileBytes(name);
  ASSERT_EQ(file.size(), 128 + 12 + pages[0].size());
  EXPECT_EQ(file[0] | file[1] << 8, 3);
  EXPECT_EQ(file[2] | file[3] << 8, 350);
  EXPECT_EQ(IntAt(file, 8), 1);
  EXPECT_EQ(file[25], 0);
  // Date of writing: days since 30 December 1899, today.
  double date;
  std::memcpy(&date, file.data() + 16, 8);
  SYSTEMTIME now;
  GetLocalTime(&now);
  double today = 0;
  SystemTimeToVariantTime(&now, &today);
  EXPECT_NEAR(date, today, 1.0 / 24);
  EXPECT_EQ(IntAt(file, 128), 1);
  EXPECT_EQ(IntAt(file, 132), static_cast<int32_t>(file.size()));
  EXPECT_EQ(IntAt(file, file.size() - 4), 128);
  EXPECT_EQ(Bytes(file.begin() + 136, file.end() - 4), pages[0]);

  TRpPageList list;
  list.LoadFromFile(name);
  EXPECT_EQ(list.PageCount(), 1);
  EXPECT_FALSE(list.Compression());
  EXPECT_EQ(Decode(list, 1), pages[0]);
  EXPECT_EQ(list.GetPage(2), nullptr);
  EXPECT_EQ(list.GetPage(0), nullptr);
  EXPECT_EQ(list.GetPage(-1), nullptr);
}

TEST_F(PageListTest, PagesDecodeInAnyOrderWithAndWithoutCompression) {
  for (bool compression : {false, true}) {
    SCOPED_TRACE(compression);
    std::string name = File(compression ? "five_c.rpf" : "five.rpf");
    std::vector<Bytes> pages = Produce(name, 5, compression);
    Bytes file = ReadFileBytes(name);
    EXPECT_EQ(IntAt(file, 8), 5);
    EXPECT_EQ(file[25], compression ? 1 : 0);
    CheckLinks(file, 128, 5);
    if (compression) {
      // Each payload starts with the EMF size.
      size_t pos = 128;
      for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(IntAt(file, pos + 8), static_cast<int32_t>(pages[n].size()));
        pos = IntAt(file, pos + 4);
      }
      EXPECT_LT(file.size(), 128 + pages[0].size() * 5 / 2);
    }

    TRpPageList list;
    list.LoadFromFile(name);
    EXPECT_EQ(list.PageCount(), 5);
    EXPECT_EQ(list.Compression(), compression);
    for (int n : {3, 2, 1, 2, 4, 5, 4, 2, 5, 1, 3, 3}) {
      SCOPED_TRACE(n);
      EXPECT_EQ(Decode(list, n), pages[n - 1]);
    }
    // Saving writes the same bytes back.
    std::string copy = File(compression ? "copy_c.rpf" : "copy.rpf");
    list.SaveToFile(copy);
    EXPECT_EQ(ReadFileBytes(copy), file);
  }
}

TEST_F(PageListTest, ProducedPagesCanBeReadWhileProducingAndAfterTheMoveToDisk) {
  TRpPageList list;
  list.SetCompression(true);
  list.SetStream(new TRpStream(20000));
  std::vector<Bytes> pages;
  for (int i = 1; i <= 6; ++i) {
    TMetafile page;
    page.SetHandle(DrawPage(i, 40));
    pages.push_back(EmfBits(page.Handle()));
    list.AddPage(page);
    EXPECT_EQ(Decode(list, i), pages.back());
    EXPECT_EQ(Decode(list, 1), pages[0]);
  }
  EXPECT_FALSE(list.Stream()->InMemory());
  list.Finish();
  for (int n : {6, 2, 5, 3})
    EXPECT_EQ(Decode(list, n), pages[n - 1]);
  std::string tempName = list.Stream()->TempFileName();
  EXPECT_TRUE(FileExists(tempName));
  delete list.Stream();
  list.SetStream(nullptr);
  EXPECT_FALSE(FileExists(tempName));
}

TEST_F(PageListTest, OldHeaderIsReadAndSavedUnchanged) {
  std::vector<Bytes> pages = {PageBits(1), PageBits(2), PageBits(3)};
  std::vector<RecordSpec> records;
  for (int n = 1; n <= 3; ++n)
    records.push_back({n, pages[n - 1]});
  Bytes file = BuildReport(124, 3, false, records);
  // Date and reserved area in the old layout must not disturb the fields.
  file[12] = 0x55;
  file[22] = 0x77;
  std::string name = File("old.rpf");
  WriteFileBytes(name, file);

  TRpPageList list;
  list.LoadFromFile(name);
  EXPECT_EQ(TRpPageList::GetFileHeaderSize(*list.Stream()), 124);
  EXPECT_EQ(list.PageCount(), 3);
  EXPECT_FALSE(list.Compression());
  for (int n : {3, 2, 1, 2})
    EXPECT_EQ(Decode(list, n), pages[n - 1]);
  std::string copy = File("old_copy.rpf");
  list.SaveToFile(copy);
  EXPECT_EQ(ReadFileBytes(copy), file);

  // The conversion moves each field to its place in the new layout.
  uint8_t buffer[128] = {0};
  std::memcpy(buffer, file.data(), 124);
  buffer[21] = 1;
  buffer[20] = 9;
  TRpPageList::ConvertOldHeader(*list.Stream(), buffer);
  EXPECT_EQ(buffer[25], 1);
  EXPECT_EQ(buffer[24], 9);
  EXPECT_EQ(buffer[16], 0x55);
  EXPECT_EQ(buffer[26], 0x77);
  EXPECT_EQ(IntAt(Bytes(buffer, buffer + 128), 8), 3);
}

// Compressed first pages show no EMF signature: the header size is the one
// whose first record has consistent links (page 1, a forward link inside the
// file, a back link to the record); when neither layout has one, 128.
TEST_F(PageListTest, HeaderSizeOfCompressedFilesFollowsTheFirstRecord) {
  std::vector<Bytes> pages = {PageBits(1), PageBits(2)};
  auto records = [&](bool compressed) {
    std::vector<RecordSpec> rs;
    for (int n = 1; n <= 2; ++n)
      rs.push_back({n, compressed ? CompressedPayload(pages[n - 1]) : pages[n - 1]});
    return rs;
  };
  auto brokenBack = records(true);
  brokenBack[0].autoBack = false;
  brokenBack[0].back = 7;
  struct Case {
    const char* name;
    Bytes file;
    int headerSize;
    bool opens;
  } cases[] = {
      {"old header, compressed", BuildReport(124, 2, true, records(true)), 124, true},
      {"header, compressed", BuildReport(128, 2, true, records(true)), 128, true},
      {"old header, uncompressed", BuildReport(124, 2, false, records(false)), 124, true},
      {"old header, compressed, first back link broken", BuildReport(124, 2, true, brokenBack), 128, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = File("sized.rpf");
    WriteFileBytes(name, c.file);
    TRpPageList list;
    list.LoadFromFile(name);
    EXPECT_EQ(TRpPageList::GetFileHeaderSize(*list.Stream()), c.headerSize);
    EXPECT_EQ(list.Stream()->Position(), c.headerSize); // the header was read, nothing more
    if (c.opens) {
      EXPECT_EQ(list.PageCount(), 2);
      for (int n : {2, 1})
        EXPECT_EQ(Decode(list, n), pages[n - 1]);
    } else {
      EXPECT_ANY_THROW(Decode(list, 1));
    }
  }
}

TEST_F(PageListTest, OpeningAndSavingFailures) {
  TRpPageList list;
  std::string missing = folder + "missing.rpf";
  EXPECT_THROW(list.LoadFromFile(missing), EFOpenError);
  EXPECT_EQ(list.Stream(), nullptr);

  // A report finished with no pages is only its header: too short to open.
  std::string empty = File("empty.rpf");
  {
    TRpPageList producer;
    producer.SetStream(new TRpStream(100000));
    producer.Finish();
    producer.SaveToFile(empty);
  }
  Bytes header = ReadFileBytes(empty);
  ASSERT_EQ(header.size(), 128u);
  EXPECT_EQ(IntAt(header, 8), 0);
  try {
    list.LoadFromFile(empty);
    ADD_FAILURE() << "opened an empty report";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
  EXPECT_NE(list.Stream(), nullptr);

  // Saving over the file that is open keeps it untouched.
  std::string name = File("keep.rpf");
  Produce(name, 2, false);
  Bytes before = ReadFileBytes(name);
  list.LoadFromFile(name);
  try {
    list.SaveToFile(name);
    ADD_FAILURE() << "saved over the open file";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + name);
  }
  EXPECT_EQ(ReadFileBytes(name), before);
  EXPECT_EQ(list.PageCount(), 2);
  EXPECT_FALSE(Decode(list, 2).empty());
}

// Damaged files made byte by byte: each ends in an exception of the family,
// and the page list still serves the good pages afterwards.
TEST_F(PageListTest, DamagedFilesFailCleanly) {
  Bytes p1 = PageBits(1), p2 = PageBits(2), p3 = PageBits(3);
  auto good = [&] {
    return std::vector<RecordSpec>{{1, p1}, {2, p2}, {3, p3}};
  };
  size_t r2 = 128 + 12 + p1.size();            // offset of record 2
  size_t r3 = r2 + 12 + p2.size();             // offset of record 3
  size_t r4 = r3 + 12 + p3.size();             // offset of record 4
  auto good4 = [&] {
    return std::vector<RecordSpec>{{1, p1}, {2, p2}, {3, p3}, {4, p1}};
  };
  struct Case {
    const char* name;
    Bytes file;
    int page;
    std::vector<int> before; // pages read fine first
  };
  std::vector<Case> cases;
  {
    auto rs = good();
    rs[1].autoForward = false;
    rs[1].forward = static_cast<int32_t>(r2); // self-link
    cases.push_back({"self link", BuildReport(128, 4, false, rs), 3, {}});
  }
  {
    auto rs = good();
    rs[1].autoForward = false;
    rs[1].forward = 128; // backward link
    cases.push_back({"backward forward link", BuildReport(128, 4, false, rs), 3, {}});
  }
  {
    auto rs = good();
    rs[1].autoForward = false;
    rs[1].forward = 0x7FFFFFF0; // outside the file
    cases.push_back({"link outside", BuildReport(128, 4, false, rs), 3, {}});
  }
  {
    // Read page 4 first, so that page 2 is reached by walking back.
    auto rs = good4();
    rs[2].autoBack = false;
    rs[2].back = static_cast<int32_t>(r4); // points at the record it ends
    cases.push_back({"self back link", BuildReport(128, 5, false, rs), 2, {4}});
  }
  {
    auto rs = good4();
    rs[2].autoBack = false;
    rs[2].back = static_cast<int32_t>(r4 + 12); // points forward
    cases.push_back({"forward back link", BuildReport(128, 5, false, rs), 2, {4}});
  }
  {
    auto rs = good4();
    rs[2].autoBack = false;
    rs[2].back = 128; // skips page 2
    cases.push_back({"back link past the page", BuildReport(128, 5, false, rs), 2, {4}});
  }
  {
    auto rs = good();
    std::swap(rs[0].number, rs[1].number); // numbers 2, 1, 3
    cases.push_back({"numbers out of order", BuildReport(128, 4, false, rs), 3, {}});
  }
  {
    auto rs = good();
    rs[1].number = 7;
    cases.push_back({"number past the page", BuildReport(128, 4, false, rs), 3, {}});
  }
  {
    // Compressed page whose size word claims 2 GB.
    Bytes payload;
    PutInt(payload, 0x7FFFFFFF);
    payload.insert(payload.end(), 40, 0x11);
    cases.push_back({"compressed size 0x7FFFFFFF", BuildReport(128, 1, true, {{1, payload}}), 1, {}});
  }
  {
    Bytes payload;
    PutInt(payload, -5);
    payload.insert(payload.end(), 40, 0x11);
    cases.push_back({"negative compressed size", BuildReport(128, 1, true, {{1, payload}}), 1, {}});
  }
  {
    Bytes payload;
    PutInt(payload, 321); // more than 8 x 40 symbols
    payload.insert(payload.end(), 40, 0x11);
    cases.push_back({"compressed size beyond its bits", BuildReport(128, 1, true, {{1, payload}}), 1, {}});
  }
  {
    Bytes page = p1;
    SetIntAt(page, 48, static_cast<int32_t>(page.size() + 1000)); // nBytes past the record
    cases.push_back({"EMF size beyond its record", BuildReport(128, 1, false, {{1, page}}), 1, {}});
  }
  {
    auto rs = good();
    SetIntAt(rs[1].payload, 48, static_cast<int32_t>(p2.size() + p3.size()));
    cases.push_back({"EMF size into the next record", BuildReport(128, 3, false, rs), 2, {}});
  }
  {
    Bytes page = p1;
    page[0] = 2; // record type
    cases.push_back({"EMF header type", BuildReport(128, 1, false, {{1, page}}), 1, {}});
  }
  {
    Bytes page = p1;
    page[41] = 'X'; // signature
    cases.push_back({"EMF signature", BuildReport(128, 1, false, {{1, page}}), 1, {}});
  }
  {
    Bytes page = p1;
    SetIntAt(page, 4, 40); // header record size below 88
    cases.push_back({"EMF header size", BuildReport(128, 1, false, {{1, page}}), 1, {}});
  }
  {
    Bytes file = BuildReport(128, 3, false, good());
    file.resize(r3 + 20); // last record cut short
    cases.push_back({"truncated", file, 3, {}});
  }
  {
    Bytes file = BuildReport(128, 3, false, good());
    file.resize(r2 + 6);
    cases.push_back({"truncated in a link", file, 2, {}});
  }

  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    std::string name = File("bad" + std::to_string(i) + ".rpf");
    WriteFileBytes(name, c.file);
    TRpPageList list;
    try {
      list.LoadFromFile(name);
    } catch (const Exception&) {
      continue;
    }
    for (int n : c.before) {
      std::unique_ptr<TMetafile> fine(list.GetPage(n));
      EXPECT_TRUE(fine) << n;
    }
    std::unique_ptr<TMetafile> page;
    EXPECT_THROW(page.reset(list.GetPage(c.page)), Exception);
    EXPECT_FALSE(page);
    // After the failure the walk starts again from the first record.
    if (c.page != 1 && IntAt(c.file, 128) == 1) {
      std::unique_ptr<TMetafile> first(list.GetPage(1));
      ASSERT_TRUE(first);
      EXPECT_EQ(EmfBits(first->Handle()), p1);
    }
  }
}

TEST_F(PageListTest, AFailedPageLeavesTheNextWalkOnTheRecords) {
  std::vector<Bytes> pages = {PageBits(1), PageBits(2), PageBits(3), PageBits(4), PageBits(5)};
  std::vector<RecordSpec> records;
  for (int n = 1; n <= 5; ++n)
    records.push_back({n, pages[n - 1]});
  records[3].payload[41] = 'X'; // page 4 is no metafile
  std::string name = File("page4.rpf");
  WriteFileBytes(name, BuildReport(128, 5, false, records));
  TRpPageList list;
  list.LoadFromFile(name);
  EXPECT_EQ(Decode(list, 3), pages[2]);
  EXPECT_THROW(list.GetPage(4), EInvalidGraphic);
  // The failure stopped inside page 4's payload; walking on from there would
  // read EMF bytes as links.
  EXPECT_EQ(Decode(list, 2), pages[1]);
  EXPECT_EQ(Decode(list, 3), pages[2]);
  EXPECT_THROW(list.GetPage(4), EInvalidGraphic);
  EXPECT_EQ(Decode(list, 5), pages[4]);
  EXPECT_EQ(Decode(list, 2), pages[1]);
}

TEST_F(PageListTest, MetafileSizeAndSaving) {
  TMetafile page;
  page.SetHandle(DrawPage(1));
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(page.Handle(), sizeof h, &h);
  int w = static_cast<int>(std::nearbyint(double(h.rclFrame.right - h.rclFrame.left) * h.szlDevice.cx /
                                          (h.szlMillimeters.cx * 100.0)));
  int ht = static_cast<int>(std::nearbyint(double(h.rclFrame.bottom - h.rclFrame.top) * h.szlDevice.cy /
                                           (h.szlMillimeters.cy * 100.0)));
  EXPECT_EQ(page.Width(), w);
  EXPECT_EQ(page.Height(), ht);
  // An A4 frame on a screen of 72 to 200 dpi.
  EXPECT_GT(page.Width(), 590);
  EXPECT_LT(page.Width(), 1660);
  EXPECT_GT(page.Height(), page.Width());

  TMemoryStream stream;
  page.SaveToStream(stream);
  uint8_t tail = 0x5A;
  stream.WriteBuffer(&tail, 1);
  stream.SetPosition(0);
  TMetafile loaded;
  loaded.LoadFromStream(stream);
  EXPECT_EQ(stream.Position(), stream.Size() - 1);
  EXPECT_EQ(EmfBits(loaded.Handle()), EmfBits(page.Handle()));

  TMemoryStream junk;
  junk.WriteBuffer("not a metafile at all, just some text that is long enough to be read as header", 80);
  junk.WriteBuffer(Bytes(20, 0).data(), 20);
  junk.SetPosition(0);
  try {
    loaded.LoadFromStream(junk);
    ADD_FAILURE() << "loaded junk";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Metafile is not valid");
  }
  TMetafile empty;
  EXPECT_EQ(empty.Width(), 0);
}
