/*
 * Wraps one enhanced-metafile handle and frees the previous one whenever another is taken over.
 * Loading from bits or from a stream first checks the header record with ValidHeader, then hands
 * the total byte count the header declares to SetEnhMetaFileBits. Every failure raises
 * EInvalidGraphic before SetHandle, so the held handle stays as it was. Width and Height read the
 * header of the held metafile and scale its frame to pixels of the reference device.
 */
#include "platform/metafile.h"

#include <cstring>
#include <vector>

#include "platform/exceptions.h"
#include "platform/streams.h"

namespace platform {

namespace {
const char kInvalidMetafile[] = "Metafile is not valid";
const uint32_t kHeaderSize = 88; // ENHMETAHEADER up to and including szlMillimeters
} // namespace

TMetafile::~TMetafile() { SetHandle(nullptr); }

// Deletes the old handle only when it differs from the new one, so setting the same handle again
// does not free it.
void TMetafile::SetHandle(HENHMETAFILE handle) {
  if (handle_ != nullptr && handle_ != handle)
    DeleteEnhMetaFile(handle_);
  handle_ = handle;
}

// Copies only the first 88 bytes into a zeroed header, so fields beyond them read as zero. It
// rejects a wrong type or signature, a record size below 88 or above the declared total, and a
// total above maxBytes.
bool TMetafile::ValidHeader(const void* header, uint32_t available, uint32_t maxBytes) {
  if (header == nullptr || available < kHeaderSize)
    return false;
  ENHMETAHEADER h;
  std::memset(&h, 0, sizeof h);
  std::memcpy(&h, header, kHeaderSize);
  if (h.iType != EMR_HEADER || h.dSignature != ENHMETA_SIGNATURE)
    return false;
  if (h.nSize < kHeaderSize || h.nSize > h.nBytes)
    return false;
  return h.nBytes <= maxBytes;
}

void TMetafile::CreateFromBits(const void* bits, uint32_t size) {
  if (!ValidHeader(bits, size, size))
    throw EInvalidGraphic(kInvalidMetafile);
  // nBytes was checked against size, so SetEnhMetaFileBits is never given more than the bytes
  // supplied.
  uint32_t total = static_cast<const ENHMETAHEADER*>(bits)->nBytes;
  HENHMETAFILE handle = SetEnhMetaFileBits(total, static_cast<const BYTE*>(bits));
  if (handle == nullptr)
    throw EInvalidGraphic(kInvalidMetafile);
  SetHandle(handle);
}

void TMetafile::SaveToStream(TStream& stream) const {
  if (handle_ == nullptr)
    return;
  // The first call only asks for the size; a zero size or a short second copy counts as an invalid
  // metafile.
  UINT size = GetEnhMetaFileBits(handle_, 0, nullptr);
  std::vector<BYTE> bits(size);
  if (size == 0 || GetEnhMetaFileBits(handle_, size, bits.data()) != size)
    throw EInvalidGraphic(kInvalidMetafile);
  stream.WriteBuffer(bits.data(), static_cast<int>(size));
}

void TMetafile::LoadFromStream(TStream& stream) {
  BYTE header[kHeaderSize];
  // left counts from the metafile's start, header included, so 1000 stream bytes with the position
  // at 200 allow nBytes up to 800.
  int start = stream.Position();
  if (stream.Read(header, kHeaderSize) != static_cast<int>(kHeaderSize))
    throw EInvalidGraphic(kInvalidMetafile);
  int left = stream.Size() - start;
  if (left < 0 || !ValidHeader(header, kHeaderSize, static_cast<uint32_t>(left)))
    throw EInvalidGraphic(kInvalidMetafile);
  uint32_t total = reinterpret_cast<const ENHMETAHEADER*>(header)->nBytes;
  std::vector<BYTE> bits(total);
  std::memcpy(bits.data(), header, kHeaderSize);
  // nBytes is at least 88 here, so rest is never negative; a stream shorter than promised throws
  // after the header has been consumed.
  int rest = static_cast<int>(total - kHeaderSize);
  if (rest > 0 && stream.Read(bits.data() + kHeaderSize, rest) != rest)
    throw EInvalidGraphic(kInvalidMetafile);
  HENHMETAFILE handle = SetEnhMetaFileBits(total, bits.data());
  if (handle == nullptr)
    throw EInvalidGraphic(kInvalidMetafile);
  SetHandle(handle);
}

namespace {
bool ReadHeader(HENHMETAFILE handle, ENHMETAHEADER& h) {
  if (handle == nullptr)
    return false;
  std::memset(&h, 0, sizeof h);
  return GetEnhMetaFileHeader(handle, sizeof h, &h) != 0;
}
// numerator / denominator rounded to nearest, ties to even.
int RoundedRatio(long long numerator, long long denominator) {
  // Makes the denominator positive and the remainder non-negative, so q is the floor: -7/2 gives
  // q=-4, r=1.
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  long long q = numerator / denominator, r = numerator % denominator;
  if (r < 0) {
    --q;
    r += denominator;
  }
  // 7/2 gives q=3, r=1; that is a tie with an odd q, so the result is 4. 5/2 gives q=2, which is
  // even, so it stays 2.
  if (2 * r > denominator || (2 * r == denominator && (q & 1) != 0))
    ++q;
  return static_cast<int>(q);
}

// A frame extent (0.01 mm) in pixels of the reference device, which has
// devicePixels pixels over deviceMm millimetres.
int FramePixels(long long extent, long long devicePixels, long long deviceMm) {
  // A zero millimetre extent would divide by zero, so such a header gives 0.
  if (deviceMm == 0)
    return 0;
  // A frame of 2540 (25.4 mm) on a device of 1024 pixels over 320 mm gives 2540*1024/32000=81.28,
  // which rounds to 81.
  return RoundedRatio(extent * devicePixels, deviceMm * 100LL);
}
} // namespace

int TMetafile::Width() const {
  ENHMETAHEADER h;
  if (!ReadHeader(handle_, h))
    return 0;
  return FramePixels(h.rclFrame.right - h.rclFrame.left, h.szlDevice.cx, h.szlMillimeters.cx);
}

int TMetafile::Height() const {
  ENHMETAHEADER h;
  if (!ReadHeader(handle_, h))
    return 0;
  return FramePixels(h.rclFrame.bottom - h.rclFrame.top, h.szlDevice.cy, h.szlMillimeters.cy);
}

} // namespace platform
