#pragma once
// The report file: a 128-byte header (124 in old files) followed by one
// record per page, each holding the page's enhanced metafile, optionally
// coded by TRpCompress, chained by absolute file offsets:
//   int32 page number, int32 offset past the record, payload, int32 offset
//   of the record itself.
// TRpPageList appends pages to a TRpStream, reads a saved file and decodes
// one page at a time by walking the links. No page index is kept.
#include <cstdint>
#include <string>

#include "platform/metafile.h"
#include "platform/streams.h"
#include "platform/sync.h"
#include "rpstream.h"

const int kReportHeaderSize = 128;
const int kOldReportHeaderSize = 124;

class TRpPageList {
public:
  TRpPageList();
  // Frees an attached stream.
  ~TRpPageList();
  TRpPageList(const TRpPageList&) = delete;
  TRpPageList& operator=(const TRpPageList&) = delete;

  int PageCount() const { return PageCount_; }
  bool Compression() const { return Compression_; }
  void SetCompression(bool value) { Compression_ = value; }
  // The file image; the owner that attaches a stream may detach it again
  // (SetStream(nullptr)) after freeing it.
  TRpStream* Stream() const { return Stream_; }
  void SetStream(TRpStream* stream) { Stream_ = stream; }

  void Clear() { PageCount_ = 0; }
  void LockList() { lock_.Enter(); }
  void UnlockList() { lock_.Leave(); }

  // Appends one page record.
  void AddPage(const platform::TMetafile& page);
  // Rewrites the header with the final page count and the time.
  void Finish() { WriteFileHeader(); }
  void WriteFileHeader();
  // Takes the page count and the compression flag from the header; a
  // negative page count fails with ERpError "Invalid report file".
  void ReadFileHeader();
  // Attaches the file, read-only and shared, and reads its header.
  void LoadFromFile(const std::string& fileName);
  // Creates or empties the file and copies the whole stream into it.
  void SaveToFile(const std::string& fileName);

  void SeekToFirst();
  void SeekToLast();
  // Positions the stream at the first byte of page n's record, walking the
  // links from the current position. A link that does not move strictly
  // forward (backward) inside the file, a page number out of order or a walk
  // longer than the file allows fails with ERpError "Invalid report file".
  void SeekToPage(int pageNumber);
  // Decodes page n; null when n is outside 1..PageCount. The caller frees it.
  platform::TMetafile* GetPage(int pageNumber);

  // 124 for the old header, else 128 (a stream too short fails with EReadError).
  // The EMF signature of an uncompressed first page tells; without one, the
  // layout whose first page record has consistent links.
  static int GetFileHeaderSize(platform::TStream& stream);
  // Rewrites a 124-byte header read into buffer into the 128-byte layout.
  static void ConvertOldHeader(platform::TStream& stream, uint8_t* buffer);

private:
  struct PageRecordState {
    int recordStart = 0;
    int linkSlot = 0;
  };
  void BeginPageRecord(PageRecordState& state);
  void EndPageRecord(const PageRecordState& state);
  void ReadPayload(platform::TMetafile& page, int recordEnd);

  int PageCount_;
  bool Compression_;
  TRpStream* Stream_;
  platform::TCriticalSection lock_;
};
