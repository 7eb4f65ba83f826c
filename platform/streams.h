#pragma once
// Streams of the class layer: the abstract base, a growable memory stream and
// a stream over a Windows file. Positions and sizes are 32-bit, as in the
// report and workbook formats that use them.
#include <windows.h>

#include <cstdint>
#include <string>

namespace platform {

// Seek origins.
enum : uint16_t { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

// File stream modes: one access mode or'ed with one share mode, or fmCreate.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFFFF, // create or empty the file, read-write, exclusive
};

class TStream {
public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
  virtual ~TStream() = default;

  // The size setter; the base does nothing.
  virtual void SetSize(int newSize);
  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual int Read(void* buffer, int count) = 0;
  // Writes up to count bytes; returns how many were taken.
  virtual int Write(const void* buffer, int count) = 0;
  // Moves the position; returns the new position.
  virtual int Seek(int offset, uint16_t origin) = 0;

  int Position();
  void SetPosition(int position);
  // Size by seeking to the end; the position is restored.
  int Size();

  // Exact transfers: a short count fails with EReadError / EWriteError.
  void ReadBuffer(void* buffer, int count);
  void WriteBuffer(const void* buffer, int count);
  // Copies count bytes from the source's position (count 0: the whole
  // source, from its start). Returns the bytes copied.
  int CopyFrom(TStream& source, int count);
};

// The data in one heap block that grows as it is written.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  void SetSize(int newSize) override;
  int Read(void* buffer, int count) override;
  int Write(const void* buffer, int count) override;
  int Seek(int offset, uint16_t origin) override;

  void Clear();
  void* Memory() const { return memory_; }
  void LoadFromStream(TStream& source);
  void SaveToStream(TStream& destination);
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName);

private:
  void SetCapacity(int capacity);

  char* memory_ = nullptr;
  int size_ = 0;
  int position_ = 0;
  int capacity_ = 0;
};

// A stream over a Windows file. Fails with EFOpenError ("Cannot open file
// <name>") or, in fmCreate mode, EFCreateError ("Cannot create file <name>").
class TFileStream : public TStream {
public:
  TFileStream(const std::string& fileName, uint16_t mode);
  ~TFileStream() override;

  void SetSize(int newSize) override;
  int Read(void* buffer, int count) override;
  int Write(const void* buffer, int count) override;
  int Seek(int offset, uint16_t origin) override;

  HANDLE Handle() const { return handle_; }
  const std::string& FileName() const { return fileName_; }

private:
  std::string fileName_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

} // namespace platform
