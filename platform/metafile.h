#pragma once
// The enhanced-metafile object of the class layer: owns one GDI enhanced
// metafile, saves it to a stream in its standard file form and loads it back.
#include <windows.h>

#include <cstdint>

namespace platform {

class TStream;

class TMetafile {
public:
  TMetafile() = default;
  ~TMetafile();
  TMetafile(const TMetafile&) = delete;
  TMetafile& operator=(const TMetafile&) = delete;

  // The metafile handle, or null while empty. The object keeps owning it.
  HENHMETAFILE Handle() const { return handle_; }
  // Takes over a metafile handle (null empties the object).
  void SetHandle(HENHMETAFILE handle);
  bool Empty() const { return handle_ == nullptr; }

  // Builds the metafile from its file form. Fails with EInvalidGraphic.
  void CreateFromBits(const void* bits, uint32_t size);
  // Writes exactly the metafile's bytes (nothing when empty).
  void SaveToStream(TStream& stream) const;
  // Reads one metafile from the stream's position, as long as its header
  // says, and leaves the stream just past it. Fails with EInvalidGraphic
  // when the bytes are no enhanced metafile or it runs past the stream.
  void LoadFromStream(TStream& stream);

  // Size in device pixels: the header's frame (0.01 mm) scaled by the
  // reference device's pixels per millimetre, rounded to nearest with ties
  // to even. 0 while empty.
  int Width() const;
  int Height() const;

  // Checks an EMF header record: type 1, size at least 88, the " EMF"
  // signature, and a total size from the record's end up to maxBytes.
  static bool ValidHeader(const void* header, uint32_t available, uint32_t maxBytes);

private:
  HENHMETAFILE handle_ = nullptr;
};

} // namespace platform
