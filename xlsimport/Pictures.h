#pragma once
// Pictures of a workbook: the store, which keeps each picture once with its
// bytes in memory or in a temporary file, and the placements of pictures on
// a sheet, each an anchor over the cells that links a stored picture.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AnchorObject.h"
#include "platform/collections.h"

namespace xls {

class TSheet;
class TXLSPictures;

enum TPictureType : uint8_t { ptUndefined, ptUndefined2, ptWMF, ptEMF, ptPICT, ptJPEG, ptPNG, ptDIB };

class TXLSPicture : public platform::TCollectionItem {
public:
  // Without a collection the picture stands alone.
  explicit TXLSPicture(platform::TCollection* collection = nullptr);

  std::string GetDisplayName() const override { return Name; }

  TPictureType GetPictureType() const { return pictureType_; }
  void SetPictureType(TPictureType type) { pictureType_ = type; }
  int32_t GetSize() const { return size_; }
  // The published setter: the size follows the picture's bytes only.
  void SetSize(int32_t) {}
  void SetUIDByte(int index, uint8_t value);
  const std::array<uint8_t, 16>& UID() const { return uid_; }

  // The picture's bytes in memory (a copy); no file.
  void SetMemoryData(const uint8_t* bytes, int32_t count);
  // The picture's bytes are in the file; none in memory.
  void SetFileData(const std::string& fileName, int32_t count);
  // The bytes kept in memory, empty for a picture in a file.
  const std::vector<uint8_t>& MemoryData() const { return memory_; }

  const std::string& GetFilename() const { return filename_; }
  // The published setter: a JPEG, PNG or bitmap file by its extension, with
  // its size; a missing file or another extension is reported in a message
  // box and leaves the picture empty.
  void SetFilename(const std::string& fileName);

  // The picture's type, size, id, use count, file, temporary flag, UID and
  // a copy of its bytes; not its name, width or height.
  void AssignPicture(const TXLSPicture& source);

  std::string Name;
  int32_t Width = 0, Height = 0;
  // The ordinal of the picture's entry in the workbook's store, from 1.
  int32_t PictureId = 0;
  // Placed pictures that link this one.
  int32_t UseCount = 0;
  // The file was written by the reader and goes when the workbook is cleared.
  bool Temporary = false;

private:
  TPictureType pictureType_ = ptUndefined;
  int32_t size_ = 0;
  std::vector<uint8_t> memory_;
  std::string filename_;
  std::array<uint8_t, 16> uid_ = {};
};

class TXLSPictures : public platform::TOwnedCollection<TXLSPicture> {
public:
  explicit TXLSPictures(void* owner = nullptr) : owner_(owner) {}
  // The workbook.
  void* GetOwner() const { return owner_; }
  // The first picture with the id, or null.
  TXLSPicture* FindByPictureId(int32_t id) const;

private:
  void* owner_;
};

class TSheetPicture : public TAnchorObject {
public:
  // Without a collection the placement stands alone.
  explicit TSheetPicture(platform::TCollection* collection = nullptr);
  ~TSheetPicture() override;

  std::string GetDisplayName() const override { return Name; }

  int32_t GetCol() const { return Col1; }
  int32_t GetRow() const { return Row1; }
  // The first column; a last column not beyond it moves two further.
  void SetCol(int32_t col);
  void SetRow(int32_t row);
  int32_t GetZoom() const { return zoom_; }
  // 1 to 999; another value is refused in a message box.
  void SetZoom(int32_t zoom);
  const std::string& GetPictureName() const { return pictureName_; }
  // Links the first stored picture whose file has this name (any letter case).
  void SetPictureName(const std::string& name);

  // The anchor, zoom, name, picture name and linked picture of the source
  // (whose use count counts this placement too).
  void AssignPicture(const TSheetPicture& source);
  TXLSPicture* GetXLSPicture() const { return picture_; }
  // Links the picture (or none), raising its use count; the old link's drops.
  void Link(TXLSPicture* picture);

  std::string Name;

private:
  int32_t zoom_ = 100;
  std::string pictureName_;
  TXLSPicture* picture_ = nullptr;
};

class TSheetPictures : public platform::TOwnerCollection<TSheetPicture, TSheet> {
public:
  TSheetPictures(TSheet* owner, TXLSPictures* pictures) : TOwnerCollection(owner), pictures_(pictures) {}
  // The workbook's store.
  TXLSPictures* Pictures() const { return pictures_; }

private:
  TXLSPictures* pictures_;
};

// A new file in the temporary folder, named "XLS", a unique part, a point and
// the extension, made with nothing of anyone else's in its place. A file that
// is not kept (Keep) is deleted when this object goes, so no part-written
// file stays behind.
class TTempPictureFile {
public:
  // Throws EFCreateError when no such file can be made.
  explicit TTempPictureFile(const std::string& extension);
  ~TTempPictureFile();
  TTempPictureFile(const TTempPictureFile&) = delete;
  TTempPictureFile& operator=(const TTempPictureFile&) = delete;

  const std::string& Name() const { return name_; }
  // Throws EWriteError when the bytes are not all written.
  void Write(const uint8_t* bytes, size_t count);
  // Closes the file and keeps it; throws EWriteError when closing fails.
  void Keep();

private:
  std::string name_;
  void* handle_;
  bool kept_ = false;
};

// The 14-byte file header of a bitmap file holding the DIB: "BM", the file
// size, the offset of the pixel bits after the DIB's header and palette.
std::array<uint8_t, 14> BitmapFileHeader(const uint8_t* dib, size_t count);

} // namespace xls
