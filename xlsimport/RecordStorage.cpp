/*
 * Stores records copied as read from a stream, each with its id, its length and its own copy of
 * the body, and gives them out by index.
 */
#include "RecordStorage.h"

#include "XLSStream.h"
#include "platform/lists.h"

namespace xls {

int TRecordStorage::AddRecord(uint16_t id, uint16_t length, const uint8_t* bytes) {
  Record r;
  r.id = id;
  r.length = length;
  // A zero length or a null pointer leaves the body empty, while length keeps the given value.
  if (length && bytes)
    r.body.assign(bytes, bytes + length);
  records_.push_back(std::move(r));
  return Count() - 1;
}

const TRecordStorage::Record& TRecordStorage::GetRecord(int index) const {
  if (index < 0 || index >= Count())
    platform::ListIndexError(index);
  return records_[static_cast<size_t>(index)];
}

void TRecordStorage::ReadUntilEOF(TXLSStream& stream, uint8_t* buffer, uint32_t bufferSize) {
  for (;;) {
    TBIFFHeader h;
    // A short header means the stream has ended.
    if (stream.ReadRecordHeader(h) < 4 || h.id == 0x000A)
      return;
    if (h.length > bufferSize) {
      // An oversized record is seeked past from the current position.
      stream.Seek(h.length, 1);
      continue;
    }
    int32_t n = stream.Read(buffer, h.length);
    if (n < h.length)
      return; // the stream ends inside the record
    AddRecord(h.id, h.length, buffer);
  }
}

} // namespace xls
