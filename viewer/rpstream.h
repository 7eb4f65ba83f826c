#pragma once
// The byte store under a report file: a report being produced lives in memory
// until it grows past a limit, then moves once to a temporary file ("RPF"
// prefix) that is deleted with the stream; an opened report file is read
// straight from disk, read-only and shared.
#include <memory>
#include <string>

#include "platform/streams.h"
#include "platform/sync.h"

// The name of a new, empty temporary file in the system's temporary folder,
// with the prefix "RPF". Fails with EFCreateError.
std::string TempFilename();

class TRpStream : public platform::TStream {
public:
  // In memory; the data moves to a temporary file once its size exceeds limit.
  explicit TRpStream(int memoryLimit);
  // On an existing file, read-only, others may read and write it.
  explicit TRpStream(const std::string& fileName);
  ~TRpStream() override;

  int Read(void* buffer, int count) override;
  int Write(const void* buffer, int count) override;
  int Seek(int offset, uint16_t origin) override;

  void LockStream() { lock_.Enter(); }
  void UnlockStream() { lock_.Leave(); }

  // Copies the whole content, from offset 0 to the end, into destination.
  void SaveToStream(platform::TStream& destination);

  bool InMemory() const { return inMemory_; }
  int MemoryLimit() const { return memoryLimit_; }
  // The temporary file's name once the data has moved there; empty otherwise.
  const std::string& TempFileName() const { return tempFileName_; }

protected:
  // Opens the freshly made temporary file for the move (create mode).
  virtual std::unique_ptr<platform::TStream> CreateTempStream(const std::string& fileName);

private:
  void MoveToTempFile();

  platform::TCriticalSection lock_;
  std::unique_ptr<platform::TMemoryStream> memoryStream_;
  std::string tempFileName_;
  std::unique_ptr<platform::TStream> fileStream_;
  bool inMemory_;
  int memoryLimit_;
};
