#pragma once
// Byte source of the workbook reader: the "Workbook" (BIFF8) or "Book"
// (BIFF5) stream of a compound file, or a plain BIFF2 to BIFF4 record file,
// read in blocks of 64 KB so that the many small record reads stay cheap.
// Sub-storages of a compound file are copied into memory and kept in the
// workbook's TExtraObjects, so that they outlive the file.
#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BIFFRecs.h"
#include "platform/streams.h"

namespace xls {

// One copied sub-storage per entry: its name, the in-memory byte array and
// the storage opened on it.
class TExtraObjects {
public:
  struct Entry {
    std::wstring name; // without the terminating zero
    ILockBytes* bytes;
    IStorage* storage;
  };

  TExtraObjects() = default;
  ~TExtraObjects();
  TExtraObjects(const TExtraObjects&) = delete;
  TExtraObjects& operator=(const TExtraObjects&) = delete;

  // Appends an entry, taking a reference to both interfaces.
  void Add(const wchar_t* name, ILockBytes* bytes, IStorage* storage);
  // Releases both interfaces of every entry and empties the list.
  void Clear();
  int Count() const { return static_cast<int>(entries_.size()); }
  const Entry& Get(int index) const;

private:
  std::vector<Entry> entries_;
};

// A BIFF record header: id, then body length, as stored.
struct TBIFFHeader {
  uint16_t id;
  uint16_t length;
};

class TXLSStream {
public:
  TXLSStream() = default;
  ~TXLSStream();
  TXLSStream(const TXLSStream&) = delete;
  TXLSStream& operator=(const TXLSStream&) = delete;

  // The workbook's list that receives the copied sub-storages (not owned).
  void SetExtraObjects(TExtraObjects* list) { extra_ = list; }

  // Opens the file (closing anything open before) and tells its version.
  // xvNone: not a BIFF2 to BIFF4 plain file, or a compound file whose record
  // stream cannot be opened (then nothing is open).
  TExcelVersion OpenRead(const std::string& fileName);
  // Up to count bytes; fewer only at the end of the data.
  int32_t Read(void* buffer, int32_t count);
  // 4 when a whole header was read.
  int32_t ReadRecordHeader(TBIFFHeader& header);
  // origin 0: from the start, 1: from the current position, 2: from the end.
  int32_t Seek(int32_t offset, uint16_t origin);
  int32_t GetPosition() { return Seek(0, 1); }
  // Size of the record stream (the file length for a plain file).
  int32_t GetSize() const { return size_; }
  bool IsOpen() const { return stream_ != nullptr || file_ != nullptr; }
  void Close();

private:
  // Reads from the record stream or the plain file, past the read-ahead.
  int32_t RawRead(void* buffer, int32_t count);
  int32_t RawSeek(int64_t offset, uint16_t origin);
  void DropAhead();
  TExcelVersion OpenCompoundFile(const std::wstring& name);
  TExcelVersion OpenPlainFile(const std::string& fileName);
  void CopySubStorage(const wchar_t* name);

  IStorage* root_ = nullptr;
  IStream* stream_ = nullptr;
  std::unique_ptr<platform::TFileStream> file_; // the plain file, exclusive
  int32_t size_ = 0;
  TExtraObjects* extra_ = nullptr;
  // Read-ahead: bytes of the source from position aheadStart_ on, of which
  // aheadUsed_ have been handed out.
  std::vector<uint8_t> ahead_;
  size_t aheadUsed_ = 0;
  int64_t aheadStart_ = 0;
};

// Raises EOleSysError "OLE error %.8x" for a failed HRESULT.
void OleCheck(HRESULT hr);

} // namespace xls

static_assert(sizeof(xls::TBIFFHeader) == 4, "a BIFF record header is 4 bytes");
static_assert(sizeof(xls::TExcelVersion) == 1, "TExcelVersion is held in one byte");
