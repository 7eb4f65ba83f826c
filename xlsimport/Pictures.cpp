/*
 * Keeps pictures in a store and places them on sheets. A stored TXLSPicture holds its bytes either
 * in memory or as a file name, with a size and a type. A TSheetPicture anchors a stored picture
 * over cells, and Link keeps that picture's UseCount in step with the placements pointing at it,
 * including on relink and destruction. TTempPictureFile creates a new file exclusively in the
 * temporary folder and deletes it unless Keep is called after writing. BitmapFileHeader builds the
 * 14-byte header that turns a bare DIB into a bitmap file.
 */
#include "Pictures.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "XLSResourceStrings.h"
#include "XLSUtils.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/strutil.h"

namespace xls {

// ---- stored pictures ----

TXLSPicture::TXLSPicture(platform::TCollection* collection) : TCollectionItem(collection) {
  Name = "XLSPicture " + std::to_string(ID());
  // The first item of a store, with ID 0, gets picture id 1.
  PictureId = ID() + 1;
}

void TXLSPicture::SetUIDByte(int index, uint8_t value) {
  // An index outside the 16 UID bytes is ignored rather than written.
  if (index >= 0 && index < 16)
    uid_[static_cast<size_t>(index)] = value;
}

void TXLSPicture::SetMemoryData(const uint8_t* bytes, int32_t count) {
  // A negative count copies nothing; the file name is cleared so that the bytes in memory are the
  // picture's only source.
  memory_.assign(bytes, bytes + std::max(count, 0));
  filename_.clear();
  size_ = count;
}

void TXLSPicture::SetFileData(const std::string& fileName, int32_t count) {
  // Swapping with an empty vector also releases the buffer's capacity, which clear() alone would
  // keep.
  std::vector<uint8_t>().swap(memory_);
  filename_ = fileName;
  size_ = count;
}

void TXLSPicture::SetFilename(const std::string& fileName) {
  // The picture is reset first, so every early return below leaves it empty with type ptUndefined.
  size_ = 0;
  filename_.clear();
  pictureType_ = ptUndefined;
  if (fileName.empty())
    return;
  WIN32_FILE_ATTRIBUTE_DATA data;
  // One call gives existence, the directory flag and the size; a directory is reported like a
  // missing file.
  if (!GetFileAttributesExA(fileName.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    platform::ShowMessage(std::string(SCannotFindFile) + "\"" + fileName + "\"");
    return;
  }
  // The extension counts only after the last separator, so "C:\a.dir\photo" has none rather than
  // "dir\photo".
  const size_t slash = fileName.find_last_of("\\/:");
  const size_t dot = fileName.rfind('.');
  std::string extension;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    extension = platform::AnsiLowerCase(fileName.substr(dot + 1));
  TPictureType type;
  // The type is chosen by the lower-cased extension alone; the file's content is not looked at.
  if (extension == "jpg" || extension == "jpeg")
    type = ptJPEG;
  else if (extension == "png")
    type = ptPNG;
  else if (extension == "bmp")
    type = ptDIB;
  else {
    platform::ShowMessage(std::string(SUnknownPictureType) + "\"" + extension + "\"");
    return;
  }
  const uint64_t bytes = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // The 64-bit size is capped at INT32_MAX. A bitmap loses 14 bytes, the length of the file header
  // that BitmapFileHeader builds for a DIB: a 1078-byte .bmp gets size 1064.
  size_ = static_cast<int32_t>(std::min<uint64_t>(bytes, INT32_MAX)) - (type == ptDIB ? 14 : 0);
  filename_ = fileName;
  pictureType_ = type;
}

// The byte vector is copied as a whole, so the source and the copy share no memory; PictureId and
// UseCount are taken over as they are.
void TXLSPicture::AssignPicture(const TXLSPicture& source) {
  pictureType_ = source.pictureType_;
  size_ = source.size_;
  PictureId = source.PictureId;
  UseCount = source.UseCount;
  filename_ = source.filename_;
  Temporary = source.Temporary;
  uid_ = source.uid_;
  memory_ = source.memory_;
}

// A linear search, so with repeated ids the earliest item wins.
TXLSPicture* TXLSPictures::FindByPictureId(int32_t id) const {
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->PictureId == id)
      return GetItem(i);
  return nullptr;
}

// ---- placed pictures ----

TSheetPicture::TSheetPicture(platform::TCollection* collection) : TAnchorObject(collection) {
  Name = "SheetPicture " + std::to_string(ID());
}

// Unlinking gives back this placement's count on the stored picture.
TSheetPicture::~TSheetPicture() { Link(nullptr); }

// The old count drops before the new one rises, so linking the same picture again leaves its count
// unchanged.
void TSheetPicture::Link(TXLSPicture* picture) {
  if (picture_)
    --picture_->UseCount;
  picture_ = picture;
  if (picture_)
    ++picture_->UseCount;
}

void TSheetPicture::SetCol(int32_t col) {
  Col1 = col;
  // A first column reaching the last pushes the last to col + 2: with Col2 = 3, SetCol(5) gives
  // Col2 = 7. A smaller col leaves Col2 alone.
  if (col >= Col2)
    Col2 = col + 2;
}

void TSheetPicture::SetRow(int32_t row) {
  Row1 = row;
  if (row >= Row2)
    Row2 = row + 2;
}

void TSheetPicture::SetZoom(int32_t zoom) {
  // A refused value keeps the previous zoom.
  if (zoom < 1 || zoom > 999) {
    platform::MessageDialog(SZoomRange, "Error", MB_OK | MB_ICONERROR);
    return;
  }
  zoom_ = zoom;
}

void TSheetPicture::SetPictureName(const std::string& name) {
  // Unlinking first means that a name matching no stored picture leaves the placement unlinked,
  // while the name is still kept.
  Link(nullptr);
  pictureName_ = name;
  auto* placements = static_cast<TSheetPictures*>(Collection());
  if (!placements || !placements->Pictures())
    return;
  TXLSPictures& store = *placements->Pictures();
  for (int i = 0; i < store.Count(); ++i) {
    // The whole stored file name, path included, must match.
    if (lstrcmpiA(store[i]->GetFilename().c_str(), name.c_str()) == 0) {
      Link(store[i]);
      return;
    }
  }
}

void TSheetPicture::AssignPicture(const TSheetPicture& source) {
  AssignAnchor(source);
  zoom_ = source.zoom_;
  Name = source.Name;
  pictureName_ = source.pictureName_;
  // The copy counts as a placement of its own: it is let go when freed.
  Link(source.picture_);
}

// ---- temporary picture files ----

TTempPictureFile::TTempPictureFile(const std::string& extension) : handle_(INVALID_HANDLE_VALUE) {
  // Used only in the text of the exceptions.
  const std::string wanted = "XLS*." + extension;
  char folder[MAX_PATH + 1];
  // GetTempPathA returns the length without the terminating zero, or the size it would need when
  // the buffer is too small; the check below rejects both 0 and too long.
  const DWORD length = GetTempPathA(sizeof folder, folder);
  // The system makes the first name free of any file (an empty .tmp file,
  // deleted below); the picture's own name beside it may still belong to
  // someone else, so the following unique parts are tried until one is free.
  char reserved[MAX_PATH];
  // With unique part 0 the system picks a number and creates an empty file, which reserves that
  // name.
  const UINT first = length > 0 && length < sizeof folder ? GetTempFileNameA(folder, "XLS", 0, reserved) : 0;
  if (first == 0)
    throw platform::EFCreateError(std::string(SCannotCreateFile) + std::string(folder, length < sizeof folder ? length : 0) +
                                  wanted);
  // The first name is the reserved one's; then unique parts from 1 to
  // 0xFFFF, which the system only formats (0 would make it create a file).
  std::string candidate(reserved);
  // Cuts the ".tmp" ending so that the picture's own extension can follow the base name.
  candidate.resize(candidate.size() >= 4 ? candidate.size() - 4 : 0);
  // The low 16 bits of GetTempFileNameA's result are the unique number it used, so the search goes
  // on from there.
  UINT unique = first & 0xFFFF;
  for (int tries = 0; tries <= 0xFFFF; ++tries) {
    if (tries > 0) {
      // Cycles through 1 to 0xFFFF and skips 0: 5 becomes 6, and 0xFFFF wraps to 1.
      unique = unique % 0xFFFF + 1;
      char name[MAX_PATH];
      if (GetTempFileNameA(folder, "XLS", unique, name) == 0)
        break;
      candidate = name;
      candidate.resize(candidate.size() >= 4 ? candidate.size() - 4 : 0);
    }
    const std::string file = candidate + "." + extension;
    // CREATE_NEW fails when the file exists, so an existing file is never opened or overwritten;
    // share mode 0 keeps others out while it is written.
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = h;
      name_ = file;
      break;
    }
    const DWORD error = GetLastError();
    // Any other error, such as a denied access, ends the search, since another name would not
    // help.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
      break;
  }
  // The reserved .tmp file goes whether or not a picture file was made.
  DeleteFileA(reserved);
  if (handle_ == INVALID_HANDLE_VALUE)
    throw platform::EFCreateError(std::string(SCannotCreateFile) + folder + wanted);
}

TTempPictureFile::~TTempPictureFile() {
  if (handle_ != INVALID_HANDLE_VALUE)
    CloseHandle(handle_);
  // A file never kept may be part-written, so it is removed after its handle is closed.
  if (!kept_ && !name_.empty())
    DeleteFileA(name_.c_str());
}

void TTempPictureFile::Write(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    // WriteFile takes a DWORD count, so 1 MiB chunks keep each call in range even for sizes above
    // 4 GiB.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(handle_, bytes, chunk, &written, nullptr) || written != chunk)
      throw platform::EWriteError(SStreamWriteError);
    bytes += chunk;
    count -= chunk;
  }
}

void TTempPictureFile::Keep() {
  // The handle is cleared before closing so the destructor never closes it twice. If closing
  // fails, kept_ stays false and the destructor deletes the file.
  HANDLE h = handle_;
  handle_ = INVALID_HANDLE_VALUE;
  if (!CloseHandle(h))
    throw platform::EWriteError(SStreamWriteError);
  kept_ = true;
}

std::array<uint8_t, 14> BitmapFileHeader(const uint8_t* dib, size_t count) {
  TRecordView r(dib, count);
  const uint32_t headerSize = r.U32(0);
  uint64_t palette;
  if (headerSize == 12) {
    // The old core header: three bytes a colour.
    const uint16_t bits = r.U16(10);
    // 3 << bits is 2^bits entries of three bytes each: 8 bits give 768 bytes, more than 8 bits
    // give no palette.
    palette = bits <= 8 ? (3ull << bits) : 0;
  } else {
    const uint16_t bits = r.U16(14);
    const uint32_t compression = r.U32(16);
    const uint32_t used = headerSize >= 36 ? r.U32(32) : 0;
    // A nonzero used-colour count wins; otherwise 2^bits entries of four bytes for up to 8 bits. A
    // 4-bit bitmap gets 64 bytes.
    palette = 4ull * (used ? used : bits <= 8 ? (1u << bits) : 0);
    // Colour masks follow a plain info header of a bit-fields bitmap.
    if (headerSize == 40)
      palette += compression == 3 ? 12 : compression == 6 ? 16 : 0;
  }
  const uint64_t fileSize = 14 + static_cast<uint64_t>(count);
  // Capped at the file size so the offset never points past the end. A 40-byte header at 8 bits
  // with no used count gives 14 + 40 + 1024 = 1078.
  const uint64_t bits = std::min<uint64_t>(14 + static_cast<uint64_t>(headerSize) + palette, fileSize);
  std::array<uint8_t, 14> h = {'B', 'M'};
  for (int i = 0; i < 4; ++i) {
    // Both values are written little-endian, truncated to 32 bits, at offsets 2 and 10.
    h[2 + i] = static_cast<uint8_t>(static_cast<uint32_t>(fileSize) >> (8 * i));
    h[10 + i] = static_cast<uint8_t>(static_cast<uint32_t>(bits) >> (8 * i));
  }
  return h;
}

} // namespace xls
