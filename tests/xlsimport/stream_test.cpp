// Workbook file access: version detection, compound files through the
// system's structured storage, the copied sub-storages, and the error texts.
#include <gtest/gtest.h>

#include "XLSStream.h"
#include "exception_text.h"
#include "platform/exceptions.h"
#include "record_builder.h"

using namespace xls;
using namespace xlstest;

namespace {

// A record with the given id and an 8-byte body, then an empty EOF record: 16 bytes in all.
Bytes Bof(uint16_t id) {
  Records r;
  r.add(id, Body().u16(0x0600).u16(0x0010).zeros(4));
  r.add(0x000A, Bytes{});
  return r.bytes;
}

} // namespace

// A plain file's version comes from its first record id. Only 0x0009, 0x0209 and 0x0409 are known,
// and the file stays open at position 0 even when the answer is xvNone.
TEST(XlsXLSStream, PlainFileVersionByFirstRecord) {
  struct Case {
    Bytes data;
    TExcelVersion expected;
  } cases[] = {
      {Bof(0x0009), xvExcel21},
      {Bof(0x0209), xvExcel30},
      {Bof(0x0409), xvExcel40},
      {Bof(0x0809), xvNone},      // BIFF5/BIFF8 BOF in a plain file
      {Bof(0x0609), xvNone},
      {Bof(0x0010), xvNone},      // low byte not 9
      {Bof(0x0208), xvNone},
      {Bytes{0x09, 0x00, 0x04}, xvNone}, // shorter than one header
      {Bytes{}, xvNone},
  };
  for (const Case& c : cases) {
    std::string path = TempPath("plain.xls");
    WriteFile(path, c.data);
    TXLSStream s;
    EXPECT_EQ(s.OpenRead(path), c.expected) << c.data.size();
    EXPECT_TRUE(s.IsOpen());
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(s.GetSize(), static_cast<int32_t>(c.data.size()));
    s.Close();
    DeleteFileA(path.c_str());
  }
}

// The file is 26 bytes: an 8-byte BOF, then a 4-byte header and a 14-byte body.
TEST(XlsXLSStream, PlainFileRecordsAndEnd) {
  Records r;
  r.add(0x0009, Body().u16(2).u16(0x10));
  r.add(0x0203, Body().u16(1).u16(2).u16(15).f64(2.5));
  std::string path = TempPath("plain2.xls");
  WriteFile(path, r.bytes);
  TXLSStream s;
  ASSERT_EQ(s.OpenRead(path), xvExcel21);
  TBIFFHeader h;
  ASSERT_EQ(s.ReadRecordHeader(h), 4);
  EXPECT_EQ(h.id, 0x0009);
  EXPECT_EQ(h.length, 4);
  // Seeking 4 bytes past the BOF header at offset 4 lands on 8, the second header.
  EXPECT_EQ(s.Seek(4, 1), 8);
  ASSERT_EQ(s.ReadRecordHeader(h), 4);
  EXPECT_EQ(h.id, 0x0203);
  uint8_t body[32];
  EXPECT_EQ(s.Read(body, 32), 14); // fewer only at the end
  EXPECT_LT(s.ReadRecordHeader(h), 4);
  // Origin 2 seeks from the end: 26 - 14 = 12, the start of the second body.
  EXPECT_EQ(s.Seek(-14, 2), 12);
  // The file is held without sharing while open.
  HANDLE other = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  if (other != INVALID_HANDLE_VALUE)
    CloseHandle(other);
  s.Close();
  DeleteFileA(path.c_str());
}

// A failed open throws with the path in the message and leaves the stream closed.
TEST(XlsXLSStream, MissingFileFails) {
  TXLSStream s;
  std::string path = TempPath("missing.xls");
  EXPECT_THROW(s.OpenRead(path), platform::EFOpenError);
  EXPECT_EQ(ExceptionText([&] { s.OpenRead(path); }), "Cannot open file " + path);
  EXPECT_FALSE(s.IsOpen());
}

// A "Workbook" stream opens as BIFF8 and "Book" as BIFF5; with both, Workbook is taken. The Book
// BOF body has 12 bytes, so it is 20 bytes long against the other's 16, and the size shows which
// stream was opened.
TEST(XlsXLSStream, CompoundFileStreamsAndVersion) {
  const Bytes workbook = Bof(0x0809);
  Records bookRecords; // a longer BOF tells the streams apart
  bookRecords.add(0x0809, Body().u16(0x0500).u16(0x0005).zeros(8));
  bookRecords.add(0x000A, Bytes{});
  const Bytes book = bookRecords.bytes;
  struct Case {
    std::vector<StreamSpec> streams;
    TExcelVersion expected;
    size_t size;
  } cases[] = {
      {{{L"Workbook", workbook}}, xvExcel97, workbook.size()},
      {{{L"Book", book}}, xvExcel50, book.size()},
      {{{L"Book", book}, {L"Workbook", workbook}}, xvExcel97, workbook.size()},
      {{{L"Workbook", workbook}, {L"Book", book}, {L"\x05SummaryInformation", Bytes(100, 1)}}, xvExcel97,
       workbook.size()},
  };
  for (const Case& c : cases) {
    std::string path = TempPath("book.xls");
    WriteCompound(path, c.streams);
    TExtraObjects extra;
    TXLSStream s;
    // Sub-storages are copied only into the object set before OpenRead.
    s.SetExtraObjects(&extra);
    EXPECT_EQ(s.OpenRead(path), c.expected);
    EXPECT_EQ(s.GetSize(), static_cast<int32_t>(c.size));
    EXPECT_EQ(s.GetPosition(), 0);
    // Ten spare bytes check that Read stops at the stream's end.
    Bytes got(c.size + 10);
    EXPECT_EQ(s.Read(got.data(), static_cast<int32_t>(got.size())), static_cast<int32_t>(c.size));
    got.resize(c.size);
    EXPECT_EQ(got, c.expected == xvExcel97 ? workbook : book);
    // The last 4 bytes are the EOF record's header.
    EXPECT_EQ(s.Seek(-4, 2), static_cast<int32_t>(c.size) - 4);
    TBIFFHeader h;
    EXPECT_EQ(s.ReadRecordHeader(h), 4);
    EXPECT_EQ(h.id, 0x000A);
    EXPECT_LT(s.ReadRecordHeader(h), 4);
    EXPECT_EQ(extra.Count(), 0); // streams are not copied
    s.Close();
    DeleteFileA(path.c_str());
  }
}

TEST(XlsXLSStream, SubStoragesCopiedIntoMemory) {
  std::string path = TempPath("objects.xls");
  WriteCompound(path, {{L"Workbook", Bof(0x0809)}, {L"Ctls", Bytes(20, 2)}},
                {{L"_VBA_PROJECT_CUR", {{L"PROJECT", Bytes{'v', 'b', 'a'}}}},
                 {L"MBD0001", {{L"Contents", Bytes{1, 2, 3, 4}}}}});
  TExtraObjects extra;
  {
    TXLSStream s;
    s.SetExtraObjects(&extra);
    ASSERT_EQ(s.OpenRead(path), xvExcel97);
  }
  // The copies outlive the file.
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  ASSERT_EQ(extra.Count(), 2);
  std::vector<std::wstring> names{extra.Get(0).name, extra.Get(1).name};
  EXPECT_EQ(names, (std::vector<std::wstring>{L"MBD0001", L"_VBA_PROJECT_CUR"})); // enumeration order
  IStream* contents = nullptr;
  // Structured storage requires STGM_SHARE_EXCLUSIVE to open a stream inside a storage.
  ASSERT_EQ(extra.Get(0).storage->OpenStream(L"Contents", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &contents),
            S_OK);
  uint8_t buf[8] = {};
  ULONG read = 0;
  contents->Read(buf, sizeof buf, &read);
  contents->Release();
  // The copy holds the 4 bytes written, ending with 4.
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(buf[3], 4);
  extra.Clear();
  EXPECT_EQ(extra.Count(), 0);
}

// With no workbook stream the open fails with this exact text, and the one sub-storage is already
// copied by then.
TEST(XlsXLSStream, CompoundFileWithoutWorkbookFails) {
  std::string path = TempPath("nobook.xls");
  WriteCompound(path, {{L"WordDocument", Bytes(10, 0)}}, {{L"ObjectPool", {{L"x", Bytes{1}}}}});
  TExtraObjects extra;
  TXLSStream s;
  s.SetExtraObjects(&extra);
  EXPECT_EQ(ExceptionText([&] { s.OpenRead(path); }), "File is not a Excel Workbook");
  EXPECT_FALSE(s.IsOpen());
  EXPECT_EQ(extra.Count(), 1); // sub-storages are copied first
  // Names are compared exactly.
  std::string lower = TempPath("lower.xls");
  WriteCompound(lower, {{L"workbook", Bof(0x0809)}});
  // The same stream object is reused after a failed open.
  EXPECT_EQ(ExceptionText([&] { s.OpenRead(lower); }), "File is not a Excel Workbook");
  DeleteFileA(path.c_str());
  DeleteFileA(lower.c_str());
}

// Nothing is copied, and reads answer 0 or a short header.
TEST(XlsXLSStream, RecordStreamThatCannotBeOpened) {
  // "Workbook" is a storage here: the open answers xvNone and leaves
  // nothing open.
  std::string path = TempPath("storagebook.xls");
  WriteCompound(path, {}, {{L"Workbook", {{L"x", Bytes{1}}}}});
  TExtraObjects extra;
  TXLSStream s;
  s.SetExtraObjects(&extra);
  EXPECT_EQ(s.OpenRead(path), xvNone);
  EXPECT_FALSE(s.IsOpen());
  uint8_t b[4];
  EXPECT_EQ(s.Read(b, 4), 0);
  TBIFFHeader h;
  EXPECT_LT(s.ReadRecordHeader(h), 4);
  EXPECT_EQ(extra.Count(), 0);
  DeleteFileA(path.c_str());
}

// Another opener holds the file exclusively, so the open fails with the storage error code, shown
// in hex in the message.
TEST(XlsXLSStream, StorageErrorsAreOleErrors) {
  std::string path = TempPath("locked.xls");
  WriteCompound(path, {{L"Workbook", Bof(0x0809)}});
  std::wstring wpath(path.begin(), path.end());
  IStorage* writer = nullptr;
  ASSERT_EQ(StgOpenStorage(wpath.c_str(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, &writer), S_OK);
  TXLSStream s;
  try {
    s.OpenRead(path);
    ADD_FAILURE() << "opened a file held exclusively";
  } catch (const platform::EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), STG_E_SHAREVIOLATION);
    EXPECT_EQ(e.Message(), "OLE error 80030020");
  }
  // The stream stays closed after the throw.
  EXPECT_FALSE(s.IsOpen());
  writer->Release();
  DeleteFileA(path.c_str());
}
