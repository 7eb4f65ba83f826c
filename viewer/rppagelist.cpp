#include "rppagelist.h"

#include <windows.h>
#include <oleauto.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/exceptions.h"
#include "rpcompress.h"

using namespace platform;

namespace {

const char kInvalidReportFile[] = "Invalid report file";
const int kRecordOverhead = 12; // page number, forward link, back link
const int kEmfHeaderSize = 88;

[[noreturn]] void InvalidFile() { throw ERpError(kInvalidReportFile); }

int32_t ReadInt(TStream& stream) {
  int32_t value = 0;
  stream.ReadBuffer(&value, 4);
  return value;
}

void WriteInt(TStream& stream, int32_t value) { stream.WriteBuffer(&value, 4); }

// Text of the four bytes at offset, up to the first zero byte, is "EMF".
bool SignatureAt(TStream& stream, int offset) {
  char text[5] = {0};
  stream.SetPosition(offset);
  stream.ReadBuffer(text, 4);
  return std::strcmp(text, "EMF") == 0;
}

// The first page record after a header of headerSize bytes holds together:
// page number 1, a forward link past its fixed part and inside the stream,
// and a back link (the last 4 bytes before the forward link) to its start.
bool FirstRecordHolds(TStream& stream, int headerSize, int streamSize) {
  if (streamSize - headerSize < kRecordOverhead)
    return false;
  stream.SetPosition(headerSize);
  const int32_t number = ReadInt(stream);
  const int32_t forward = ReadInt(stream);
  if (number != 1 || forward < headerSize + kRecordOverhead || forward > streamSize)
    return false;
  stream.SetPosition(forward - 4);
  return ReadInt(stream) == headerSize;
}

double Now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  double result = 0;
  SystemTimeToVariantTime(&now, &result);
  // The variant time drops milliseconds.
  return result + now.wMilliseconds / 86400000.0;
}

} // namespace

TRpPageList::TRpPageList() : PageCount_(0), Compression_(false), Stream_(nullptr) {}

TRpPageList::~TRpPageList() { delete Stream_; }

int TRpPageList::GetFileHeaderSize(TStream& stream) {
  int position = stream.Position();
  try {
    int size = SignatureAt(stream, 173) ? kOldReportHeaderSize : kReportHeaderSize;
    if (size == kReportHeaderSize && !SignatureAt(stream, 177)) {
      // No EMF at either place: a compressed first page. The layout whose
      // first record holds together decides; with both or neither, 128.
      const int streamSize = stream.Size();
      if (FirstRecordHolds(stream, kOldReportHeaderSize, streamSize) &&
          !FirstRecordHolds(stream, kReportHeaderSize, streamSize))
        size = kOldReportHeaderSize;
    }
    stream.SetPosition(position);
    return size;
  } catch (...) {
    stream.SetPosition(position);
    throw;
  }
}

void TRpPageList::ConvertOldHeader(TStream& stream, uint8_t* buffer) {
  if (GetFileHeaderSize(stream) != kOldReportHeaderSize)
    return;
  uint8_t old[kOldReportHeaderSize];
  std::memcpy(old, buffer, sizeof old);
  std::memset(buffer, 0, kReportHeaderSize);
  std::memcpy(buffer, old, 5);           // format words, reserved byte
  std::memcpy(buffer + 8, old + 8, 4);   // page count
  std::memcpy(buffer + 16, old + 12, 8); // date and time
  buffer[24] = old[20];
  buffer[25] = old[21];                    // compression flag
  std::memcpy(buffer + 26, old + 22, 101); // reserved area
}

void TRpPageList::ReadFileHeader() {
  TStream& stream = *Stream_;
  stream.SetPosition(0);
  int size = GetFileHeaderSize(stream);
  uint8_t buffer[kReportHeaderSize] = {0};
  stream.ReadBuffer(buffer, size);
  ConvertOldHeader(stream, buffer);
  int32_t count;
  std::memcpy(&count, buffer + 8, 4);
  if (count < 0)
    InvalidFile();
  PageCount_ = count;
  Compression_ = buffer[25] != 0;
}

void TRpPageList::WriteFileHeader() {
  uint8_t buffer[kReportHeaderSize] = {0};
  uint16_t first = 3, second = 350;
  int32_t count = PageCount_;
  double date = Now();
  std::memcpy(buffer, &first, 2);
  std::memcpy(buffer + 2, &second, 2);
  std::memcpy(buffer + 8, &count, 4);
  std::memcpy(buffer + 16, &date, 8);
  buffer[25] = Compression_ ? 1 : 0;
  Stream_->SetPosition(0);
  Stream_->WriteBuffer(buffer, kReportHeaderSize);
}

void TRpPageList::BeginPageRecord(PageRecordState& state) {
  state.recordStart = Stream_->Seek(0, soFromEnd);
  WriteInt(*Stream_, PageCount_);
  state.linkSlot = Stream_->Position();
  WriteInt(*Stream_, state.linkSlot);
}

void TRpPageList::EndPageRecord(const PageRecordState& state) {
  WriteInt(*Stream_, state.recordStart);
  int end = Stream_->Position();
  Stream_->SetPosition(state.linkSlot);
  WriteInt(*Stream_, end);
  Stream_->SetPosition(end);
}

void TRpPageList::AddPage(const TMetafile& page) {
  TLockHolder hold(lock_);
  ++PageCount_;
  if (PageCount_ == 1)
    WriteFileHeader();
  PageRecordState state;
  if (!Compression_) {
    BeginPageRecord(state);
    page.SaveToStream(*Stream_);
  } else {
    TMemoryStream buffer;
    page.SaveToStream(buffer);
    // The coder writes into memory, and the page stream takes the coded
    // bytes in one write: a byte-by-byte write costs a system call each once
    // the report lives on its temporary file.
    TMemoryStream coded;
    int size = buffer.Size();
    {
      TRpCompress coder(&coded, true);
      coder.CompressBuffer(buffer.Memory(), size);
    }
    BeginPageRecord(state);
    WriteInt(*Stream_, size);
    Stream_->WriteBuffer(coded.Memory(), coded.Size());
  }
  EndPageRecord(state);
}

void TRpPageList::SeekToFirst() { Stream_->SetPosition(GetFileHeaderSize(*Stream_)); }

void TRpPageList::SeekToLast() {
  int size = Stream_->Seek(0, soFromEnd);
  int headerSize = GetFileHeaderSize(*Stream_);
  if (size - headerSize < kRecordOverhead)
    InvalidFile();
  Stream_->Seek(-4, soFromEnd);
  int32_t last = ReadInt(*Stream_);
  if (last < headerSize || last > size - kRecordOverhead)
    InvalidFile();
  Stream_->SetPosition(last);
}

void TRpPageList::SeekToPage(int n) {
  if (n == 1) {
    SeekToFirst();
    return;
  }
  if (n == PageCount_) {
    SeekToLast();
    return;
  }
  TStream& stream = *Stream_;
  int position = stream.Position();
  int size = stream.Size();
  int headerSize = GetFileHeaderSize(stream);
  if (position >= size) {
    SeekToLast();
    position = stream.Position();
  }
  if (position < headerSize || position > size - kRecordOverhead)
    InvalidFile();
  int32_t p = ReadInt(stream);
  stream.SetPosition(position);
  // Every step passes at least one whole record.
  int steps = (size - headerSize) / kRecordOverhead + 1;
  if (steps > PageCount_)
    steps = PageCount_;
  // Page numbers must rise along forward links and fall along back links.
  int32_t last = p;
  bool first = true;
  if (p < n) {
    for (;;) {
      p = ReadInt(stream);
      if (p == n)
        break;
      if (p > n || (!first && p <= last) || --steps < 0)
        InvalidFile();
      first = false;
      last = p;
      int32_t next = ReadInt(stream);
      if (next < position + kRecordOverhead || next > size - kRecordOverhead)
        InvalidFile();
      stream.SetPosition(next);
      position = next;
    }
  } else if (p > n) {
    for (;;) {
      p = ReadInt(stream);
      if (p == n)
        break;
      if (p < n || (!first && p >= last) || --steps < 0 || position - 4 < headerSize)
        InvalidFile();
      first = false;
      last = p;
      stream.SetPosition(position - 4);
      int32_t previous = ReadInt(stream);
      if (previous < headerSize || previous > position - kRecordOverhead)
        InvalidFile();
      stream.SetPosition(previous);
      position = previous;
    }
  }
  stream.SetPosition(position);
}

void TRpPageList::ReadPayload(TMetafile& page, int recordEnd) {
  TStream& stream = *Stream_;
  int left = recordEnd - 4 - stream.Position(); // payload bytes before the back link
  if (!Compression_) {
    // The EMF header decides the length: check it against the record first.
    uint8_t header[kEmfHeaderSize];
    int start = stream.Position();
    if (left < kEmfHeaderSize || stream.Read(header, kEmfHeaderSize) != kEmfHeaderSize ||
        !TMetafile::ValidHeader(header, kEmfHeaderSize, static_cast<uint32_t>(left)))
      throw EInvalidGraphic("Metafile is not valid");
    stream.SetPosition(start);
    page.LoadFromStream(stream);
    return;
  }
  int32_t count = ReadInt(stream);
  left -= 4;
  // Every symbol takes at least one bit.
  if (count < 0 || left < 0 || static_cast<int64_t>(count) > 8 * static_cast<int64_t>(left))
    InvalidFile();
  // The coded bytes lie inside the record: read them in one piece and let
  // the coder work on memory, then step past exactly what it consumed.
  int codedStart = stream.Position();
  TMemoryStream coded;
  coded.SetSize(left);
  if (left > 0)
    stream.ReadBuffer(coded.Memory(), left);
  TMemoryStream buffer;
  buffer.SetSize(count);
  {
    TRpCompress coder(&coded, false);
    coder.ExpandBuffer(buffer.Memory(), count);
  }
  stream.SetPosition(codedStart + coded.Position());
  buffer.SetPosition(0);
  page.LoadFromStream(buffer);
}

TMetafile* TRpPageList::GetPage(int n) {
  if (n > PageCount_ || n < 1 || Stream_ == nullptr)
    return nullptr;
  TLockHolder hold(lock_);
  std::unique_ptr<TMetafile> page;
  try {
    SeekToPage(n);
    int start = Stream_->Position();
    int size = Stream_->Size();
    int32_t number = ReadInt(*Stream_);
    int32_t end = ReadInt(*Stream_);
    if (number != n || end < start + kRecordOverhead || end > size)
      InvalidFile();
    page.reset(new TMetafile);
    ReadPayload(*page, end);
    int32_t back = ReadInt(*Stream_);
    if (back != start || Stream_->Position() != end)
      InvalidFile();
  } catch (...) {
    // Leave the stream on a record boundary for the next walk.
    try {
      SeekToFirst();
    } catch (...) {
      Stream_->Seek(0, soFromEnd);
    }
    throw;
  }
  return page.release();
}

void TRpPageList::LoadFromFile(const std::string& fileName) {
  delete Stream_;
  Stream_ = nullptr;
  Stream_ = new TRpStream(fileName);
  ReadFileHeader();
}

void TRpPageList::SaveToFile(const std::string& fileName) {
  if (Stream_ == nullptr)
    throw ERpError("No report to save");
  TFileStream file(fileName, fmCreate);
  Stream_->SaveToStream(file);
}
