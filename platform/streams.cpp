/*
 * Implements the stream classes, where the base class builds Position, Size, exact transfers and
 * copying on top of the virtual Read, Write and Seek. TMemoryStream keeps the data in one
 * realloc'ed block and grows its capacity geometrically as writes pass the end. TFileStream maps
 * the mode flags onto CreateFileA and forwards reads, writes and seeks to the file handle. Short
 * transfers are reported as counts, and only ReadBuffer and WriteBuffer turn them into exceptions.
 */
#include "platform/streams.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/exceptions.h"

namespace platform {

// TStream

void TStream::SetSize(int) {}

int TStream::Position() { return Seek(0, soFromCurrent); }

void TStream::SetPosition(int position) { Seek(position, soFromBeginning); }

// Seeks to the end and returns to the saved position, so Size moves the stream position only
// briefly.
int TStream::Size() {
  int position = Seek(0, soFromCurrent);
  int size = Seek(0, soFromEnd);
  Seek(position, soFromBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int count) {
  // A zero count never calls Read, so an empty transfer succeeds even at the end of the stream.
  if (count != 0 && Read(buffer, count) != count)
    throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int count) {
  if (count != 0 && Write(buffer, count) != count)
    throw EWriteError("Stream write error");
}

int TStream::CopyFrom(TStream& source, int count) {
  if (count == 0) {
    // A count of 0 rewinds the source and copies all of it.
    source.SetPosition(0);
    count = source.Size();
  }
  const int bufferSize = 61440;
  // The buffer is at most 61440 bytes and at least 1, so data() is always valid; a count of 100000
  // copies 61440 bytes and then 38560.
  std::vector<char> buffer(count < bufferSize ? (count > 0 ? count : 1) : bufferSize);
  int result = count;
  while (count > 0) {
    int n = count > bufferSize ? bufferSize : count;
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    count -= n;
  }
  return result;
}

// TMemoryStream

TMemoryStream::~TMemoryStream() { std::free(memory_); }

void TMemoryStream::SetCapacity(int capacity) {
  if (capacity == capacity_)
    return;
  if (capacity == 0) {
    std::free(memory_);
    memory_ = nullptr;
    capacity_ = 0;
    return;
  }
  // On failure, realloc leaves the old block in place, so the stream keeps its contents and
  // capacity when this throws.
  void* block = std::realloc(memory_, static_cast<size_t>(capacity));
  if (block == nullptr)
    throw EStreamError("Out of memory while expanding memory stream");
  memory_ = static_cast<char*>(block);
  capacity_ = capacity;
}

void TMemoryStream::SetSize(int newSize) {
  if (newSize < 0)
    newSize = 0;
  int oldPosition = position_;
  // Shrinking keeps the block as it is, and only a size of 0 releases it.
  if (newSize > capacity_ || newSize == 0)
    SetCapacity(newSize);
  size_ = newSize;
  if (oldPosition > newSize)
    position_ = newSize;
}

int TMemoryStream::Read(void* buffer, int count) {
  if (count <= 0 || position_ >= size_)
    return 0;
  int n = size_ - position_;
  if (n > count)
    n = count;
  std::memcpy(buffer, memory_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

// A position past the size is allowed, so the write lands there and the size becomes its end.
int TMemoryStream::Write(const void* buffer, int count) {
  if (count <= 0 || position_ < 0)
    return 0;
  // The end is computed in 64 bits, so a write that would pass INT_MAX is refused instead of
  // overflowing.
  long long end = static_cast<long long>(position_) + count;
  if (end > 0x7FFFFFFF)
    return 0;
  if (end > size_) {
    if (end > capacity_) {
      // Capacity grows by half, or to the end rounded up to 4 KiB when that is larger; from 0, a
      // 10-byte write reserves 4096 bytes.
      long long grown = capacity_ + capacity_ / 2;
      if (grown < end)
        grown = (end + 0xFFF) & ~0xFFFLL;
      // Near the 32-bit limit, exactly the needed size is reserved instead.
      if (grown > 0x7FFFFFFF)
        grown = end;
      SetCapacity(static_cast<int>(grown));
    }
    size_ = static_cast<int>(end);
  }
  std::memcpy(memory_ + position_, buffer, static_cast<size_t>(count));
  position_ = static_cast<int>(end);
  return count;
}

int TMemoryStream::Seek(int offset, uint16_t origin) {
  // Any origin other than current or end counts as from the beginning.
  long long base = origin == soFromCurrent ? position_ : origin == soFromEnd ? size_ : 0;
  long long target = base + offset;
  // The target is clamped to 0..INT_MAX, and it may lie past the size, where Read returns 0.
  if (target < 0)
    target = 0;
  if (target > 0x7FFFFFFF)
    target = 0x7FFFFFFF;
  position_ = static_cast<int>(target);
  return position_;
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  size_ = 0;
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  int count = source.Size();
  // SetSize reallocates only when the source is larger than the current capacity.
  SetSize(count);
  if (count != 0)
    source.ReadBuffer(memory_, count);
  position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& destination) {
  // Writes the whole content, whatever the current position is.
  if (size_ != 0)
    destination.WriteBuffer(memory_, size_);
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// TFileStream

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fileName_(fileName) {
  if (mode == fmCreate) {
    // Share mode 0 and CREATE_ALWAYS create the file or empty an existing one, opened for
    // exclusive use.
    handle_ = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE)
      throw EFCreateError("Cannot create file " + fileName);
    return;
  }
  static const DWORD access[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  DWORD share;
  // Only the share nibble is examined; a value other than the three share modes, including 0,
  // opens the file exclusively.
  switch (mode & 0xF0) {
  case fmShareExclusive: share = 0; break;
  case fmShareDenyWrite: share = FILE_SHARE_READ; break;
  case fmShareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
  default: share = 0; break;
  }
  int accessMode = mode & 0x0F;
  // Access nibbles 0 to 2 index the table, and any higher value is refused before the table is
  // read.
  if (accessMode > 2)
    throw EFOpenError("Cannot open file " + fileName);
  handle_ = CreateFileA(fileName.c_str(), access[accessMode], share, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE)
    throw EFOpenError("Cannot open file " + fileName);
}

TFileStream::~TFileStream() {
  if (handle_ != INVALID_HANDLE_VALUE)
    CloseHandle(handle_);
}

void TFileStream::SetSize(int newSize) {
  int position = Position();
  Seek(newSize, soFromBeginning);
  if (!SetEndOfFile(handle_))
    throw EStreamError("Error setting stream size");
  // The old position is restored only if it still lies inside the file; otherwise the pointer
  // stays at the new end.
  if (position < newSize)
    Seek(position, soFromBeginning);
}

int TFileStream::Read(void* buffer, int count) {
  if (count <= 0)
    return 0;
  DWORD done = 0;
  // A failed read returns 0, the same as end of file, and ReadBuffer then throws EReadError.
  if (!ReadFile(handle_, buffer, static_cast<DWORD>(count), &done, nullptr))
    return 0;
  return static_cast<int>(done);
}

int TFileStream::Write(const void* buffer, int count) {
  if (count <= 0)
    return 0;
  DWORD done = 0;
  if (!WriteFile(handle_, buffer, static_cast<DWORD>(count), &done, nullptr))
    return 0;
  return static_cast<int>(done);
}

int TFileStream::Seek(int offset, uint16_t origin) {
  static const DWORD methods[3] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER moved;
  moved.QuadPart = 0;
  // An unknown origin counts as from the beginning; on failure the result is -1, and large offsets
  // are truncated to int.
  if (!SetFilePointerEx(handle_, distance, &moved, methods[origin <= 2 ? origin : 0]))
    return -1;
  return static_cast<int>(moved.QuadPart);
}

} // namespace platform
