/*
 * Keeps report data in a memory stream until a write pushes its size past the memory limit, then
 * moves the data to a temporary file. That file is deleted when the stream is destroyed. The
 * file-name constructor reads an existing file instead. Every read, write and seek goes through
 * lock_ to whichever stream is active.
 */
#include "rpstream.h"

#include <windows.h>

#include <vector>

#include "platform/exceptions.h"

using namespace platform;

std::string TempFilename() {
  char folder[MAX_PATH + 1];
  // GetTempPathA returns the needed size when the buffer is too small, so a length above MAX_PATH
  // fails just as 0 does.
  DWORD length = GetTempPathA(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH)
    throw EFCreateError("Cannot create file RPF*.TMP");
  char name[MAX_PATH + 1];
  // With 0 as the unique number, GetTempFileNameA both makes the name and creates the empty file.
  if (GetTempFileNameA(folder, "RPF", 0, name) == 0)
    throw EFCreateError(std::string("Cannot create file ") + folder + "RPF*.TMP");
  return name;
}

TRpStream::TRpStream(int memoryLimit)
    : memoryStream_(new TMemoryStream), inMemory_(true), memoryLimit_(memoryLimit) {}

// An opened file has no temp name, so the destructor leaves it on disk.
TRpStream::TRpStream(const std::string& fileName)
    : fileStream_(new TFileStream(fileName, fmOpenRead | fmShareDenyNone)), inMemory_(false),
      memoryLimit_(0) {}

TRpStream::~TRpStream() {
  TLockHolder hold(lock_);
  if (inMemory_) {
    memoryStream_.reset();
  } else {
    fileStream_.reset();
    if (!tempFileName_.empty())
      DeleteFileA(tempFileName_.c_str());
  }
}

std::unique_ptr<TStream> TRpStream::CreateTempStream(const std::string& fileName) {
  return std::unique_ptr<TStream>(new TFileStream(fileName, fmCreate));
}

void TRpStream::MoveToTempFile() {
  std::string name = TempFilename();
  std::unique_ptr<TStream> file;
  try {
    file = CreateTempStream(name);
    file->WriteBuffer(memoryStream_->Memory(), memoryStream_->Size());
  } catch (...) {
    // Stay in memory and leave nothing behind.
    file.reset();
    DeleteFileA(name.c_str());
    throw;
  }
  // The stream's state changes only once the copy has succeeded.
  tempFileName_ = name;
  fileStream_ = std::move(file);
  memoryStream_.reset();
  inMemory_ = false;
}

int TRpStream::Read(void* buffer, int count) {
  TLockHolder hold(lock_);
  return inMemory_ ? memoryStream_->Read(buffer, count) : fileStream_->Read(buffer, count);
}

int TRpStream::Write(const void* buffer, int count) {
  TLockHolder hold(lock_);
  if (!inMemory_)
    return fileStream_->Write(buffer, count);
  int written = memoryStream_->Write(buffer, count);
  // The limit is checked after each write: with a limit of 1000, the write that brings the size to
  // 1200 moves the data to a file.
  if (memoryStream_->Size() > memoryLimit_)
    MoveToTempFile();
  return written;
}

int TRpStream::Seek(int offset, uint16_t origin) {
  TLockHolder hold(lock_);
  return inMemory_ ? memoryStream_->Seek(offset, origin) : fileStream_->Seek(offset, origin);
}

void TRpStream::SaveToStream(TStream& destination) {
  TLockHolder hold(lock_);
  // Copies from the start in 10240-byte chunks until Read returns 0, which leaves the position at
  // the end.
  SetPosition(0);
  std::vector<char> buffer(10240);
  for (;;) {
    int n = Read(buffer.data(), static_cast<int>(buffer.size()));
    if (n <= 0)
      break;
    destination.WriteBuffer(buffer.data(), n);
  }
}
