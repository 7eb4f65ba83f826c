#include "MSORead.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "Pictures.h"
#include "SheetData.h"
#include "XLSReader.h"
#include "XLSWorkbook.h"

namespace xls {

// ---- the walk ----

void TMSORead::Skip(size_t n) {
  n = std::min(n, left_);
  cursor_ += n;
  left_ -= n;
}

void TMSORead::ReadBSE() {
  Skip(36);
  ++bseCount_;
}

void TMSORead::ReadDgg() {
  // The file's id clusters follow the fixed part, one fewer than counted.
  const int64_t clusters = Body().U32(4);
  Skip(static_cast<size_t>(std::max<int64_t>(16 + 8 * (clusters - 1), 0)));
}

void TMSORead::ReadSp() {
  shapeType_ = instance_;
  Skip(8);
}

bool TMSORead::Dispatch(uint16_t type) {
  switch (type) {
  case 0xF013: ReadAlignRule(); break;
  case 0xF00E: ReadAnchor(); break;
  case 0xF014: ReadArcRule(); break;
  case 0xF007: ReadBSE(); break;
  case 0xF001: ReadBStoreContainer(); break;
  case 0xF017: ReadCalloutRule(); break;
  case 0xF00F: ReadChildAnchor(); break;
  case 0xF010: ReadClientAnchor(); break;
  case 0xF011: ReadClientData(); break;
  case 0xF015: ReadClientRule(); break;
  case 0xF00D: ReadClientTextbox(); break;
  case 0xF016: ReadCLSID(); break;
  case 0xF120: ReadColorScheme(); break;
  case 0xF11A: ReadColorMRU(); break;
  case 0xF012: ReadConnectorRule(); break;
  case 0xF11D: ReadDeletedPspl(); break;
  case 0xF008: ReadDg(); break;
  case 0xF002: ReadDgContainer(); break;
  case 0xF006: ReadDgg(); break;
  case 0xF000: ReadDggContainer(); break;
  case 0xF11F: ReadOleObject(); break;
  case 0xF00B: ReadOPT(); break;
  case 0xF118: ReadRegroupItems(); break;
  case 0xF119: ReadSelection(); break;
  case 0xF005: ReadSolverContainer(); break;
  case 0xF00A: ReadSp(); break;
  case 0xF004: ReadSpContainer(); break;
  case 0xF009: ReadSpgr(); break;
  case 0xF003: ReadSpgrContainer(); break;
  case 0xF11E: ReadSplitMenuColors(); break;
  case 0xF00C: ReadTextbox(); break;
  default:
    if (type < 0xF018 || type > 0xF117)
      return false;
    ReadBlip();
    break;
  }
  return true;
}

bool TMSORead::ReadDrawingRecords(const uint8_t* data, size_t length, TAnchorObject* anchor) {
  cursor_ = data;
  left_ = data ? length : 0;
  anchor_ = anchor;
  bseCount_ = 0;
  // Every record takes at least its header, so the walk ends.
  while (left_ >= 8) {
    TRecordView header(cursor_, 8);
    recordType_ = header.U16(2);
    recordLength_ = header.U32(4);
    instance_ = static_cast<uint16_t>((header.U16(0) >> 4) & 0xFFF);
    if ((recordType_ & 0xFE00) != 0xF000)
      return false;
    Skip(8);
    if (!Dispatch(recordType_))
      return false;
  }
  return true;
}

// ---- the drawing group ----

void TMSOReadGroup::ReadBSE() {
  // A name (its byte count at offset 33) lies between the fixed part and
  // the picture record.
  Skip(36 + static_cast<size_t>(Body().U8(33)));
  ++bseCount_;
}

namespace {

struct BlipKind {
  uint16_t instance;
  TPictureType type;
  const char* extension;
};
// Both metafile kinds are kept as ptWMF with the extension "emf".
constexpr BlipKind kBlipKinds[] = {
    {0x216, ptWMF, "emf"}, {0x3D4, ptWMF, "emf"}, {0x46A, ptJPEG, "jpg"}, {0x6E0, ptPNG, "png"}, {0x7A8, ptDIB, "bmp"},
};

// Passes the inflated bytes of a zlib stream to out, at most limit of them;
// false when the stream is damaged, cut short or longer than the limit.
bool Inflate(const uint8_t* in, size_t count, uint64_t limit,
             const std::function<void(const uint8_t*, size_t)>& out) {
  z_stream z = {};
  if (inflateInit(&z) != Z_OK)
    return false;
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&z};
  std::vector<uint8_t> chunk(64 * 1024);
  uint64_t total = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0 && count > 0) {
      const uInt take = static_cast<uInt>(std::min<size_t>(count, 1u << 30));
      z.next_in = const_cast<Bytef*>(in);
      z.avail_in = take;
      in += take;
      count -= take;
    }
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&z, Z_NO_FLUSH);
    const size_t produced = chunk.size() - z.avail_out;
    if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && produced > 0))
      return false;
    total += produced;
    if (total > limit)
      return false;
    if (produced)
      out(chunk.data(), produced);
    else if (rc != Z_STREAM_END && z.avail_in == 0 && count == 0)
      return false; // the data end inside the stream
  }
  return true;
}

// Deflate makes at most 1032 bytes of each compressed byte (258 for every 2
// bits), so a metafile stating more than that, with a little slack, is
// damaged. All of one workbook's metafiles together inflate to no more than
// the workbook's limit.
constexpr uint64_t kMetafileRatio = 1032;
constexpr uint64_t kMetafileSlack = 16;
constexpr uint64_t kWorkbookMetafileLimit = 256u << 20;

} // namespace

bool TMSOReadGroup::TakeMetafile(TXLSPicture& picture, const TRecordView& body, size_t uidEnd,
                                 const char* extension) {
  // The picture record's metafile header: uncompressed size, bounds, size in
  // EMUs, stored size, compression (0: deflate), filter; then the data.
  const size_t header = uidEnd, data = uidEnd + 34;
  if (!body.Has(header, 34))
    return false;
  const uint32_t size = body.U32(header), stored = body.U32(header + 28);
  const bool deflated = body.U8(header + 32) == 0;
  const uint8_t* bytes = body.At(data);
  const size_t available = body.Available(data);
  // A deflated metafile is inflated only to a size the compressed bytes in
  // hand can make, and within what is left of the workbook's limit: any
  // other is taken as damaged before anything is made for it. Stated sizes
  // count against the limit as they are read.
  if (deflated) {
    const uint64_t compressed = std::min<uint64_t>(stored, available);
    if (compressed == 0 || size > kMetafileRatio * compressed + kMetafileSlack ||
        size > kWorkbookMetafileLimit - inflated_)
      return false;
    inflated_ += size;
  }
  std::unique_ptr<TTempPictureFile> file;
  std::vector<uint8_t> memory;
  std::function<void(const uint8_t*, size_t)> out;
  uint64_t held = 0;
  if (InMemory) {
    if (deflated)
      memory.reserve(size);
    out = [&](const uint8_t* p, size_t n) {
      memory.insert(memory.end(), p, p + n);
      held += n;
    };
  } else {
    file = std::make_unique<TTempPictureFile>(extension);
    out = [&](const uint8_t* p, size_t n) {
      file->Write(p, n);
      held += n;
    };
  }
  if (deflated) {
    if (!Inflate(bytes, std::min<size_t>(stored, available), size, out))
      return false; // the part-written file goes with its object
  } else {
    out(bytes, std::min<size_t>(size, available));
  }
  // The size is the count of the metafile's bytes held. Within the
  // workbook's limit or the record's bytes, it fits.
  const int32_t count = static_cast<int32_t>(std::min<uint64_t>(held, INT32_MAX));
  if (InMemory) {
    picture.SetMemoryData(memory.data(), count);
  } else {
    file->Keep();
    picture.SetFileData(file->Name(), count);
    picture.Temporary = true;
  }
  return true;
}

void TMSOReadGroup::ReadBlip() {
  const uint16_t instance = instance_ & ~0x0801;
  const BlipKind* kind = nullptr;
  for (const BlipKind& k : kBlipKinds)
    if (k.instance == instance)
      kind = &k;
  // A record with a second UID (instance bit 0) has its data after both.
  const size_t uidEnd = (instance_ & 1) ? 32 : 16;
  const TRecordView body = Body();
  if (!kind || body.Length() < uidEnd + 1) {
    SkipBody();
    return;
  }
  TXLSPicture picture;
  picture.PictureId = static_cast<int32_t>(bseCount_);
  picture.SetPictureType(kind->type);
  bool taken = true;
  if (kind->type == ptWMF) {
    for (int i = 0; i < 16; ++i)
      picture.SetUIDByte(i, body.U8(static_cast<size_t>(i)));
    taken = TakeMetafile(picture, body, uidEnd, kind->extension);
  } else {
    // A bitmap's data follow the UIDs and a tag byte.
    const uint8_t* bytes = body.At(uidEnd + 1);
    const size_t count = body.Available(uidEnd + 1);
    if (InMemory) {
      picture.SetMemoryData(bytes, static_cast<int32_t>(count));
    } else {
      TTempPictureFile file(kind->extension);
      if (kind->type == ptDIB) {
        const std::array<uint8_t, 14> header = BitmapFileHeader(bytes, count);
        file.Write(header.data(), header.size());
      }
      file.Write(bytes, count);
      file.Keep();
      picture.SetFileData(file.Name(), static_cast<int32_t>(count));
      picture.Temporary = true;
    }
  }
  if (taken) {
    // The file is the store's once it holds the picture; else it goes.
    struct Owner {
      std::string name;
      ~Owner() {
        if (!name.empty())
          DeleteFileA(name.c_str());
      }
    } owner{picture.GetFilename()};
    if (OnPicture) {
      OnPicture(picture);
      owner.name.clear();
    }
  }
  SkipBody();
}

// ---- sheet drawings ----

TMSOReadDrawing::TMSOReadDrawing() = default;
TMSOReadDrawing::~TMSOReadDrawing() = default;

bool TMSOReadDrawing::ReadDrawingRecords(const uint8_t* data, size_t length, TAnchorObject* anchor) {
  object_.reset();
  pictureId_ = -1;
  pictureName_.clear();
  return TMSORead::ReadDrawingRecords(data, length, anchor);
}

void TMSOReadDrawing::ReadOPT() {
  // The instance counts the 6-byte property entries; the data of complex
  // properties follow the table in entry order.
  const TRecordView body = Body();
  const size_t count = instance_;
  uint64_t complex = 6ull * count;
  for (size_t i = 0; i < count && body.Has(6 * i, 6); ++i) {
    const uint16_t id = body.U16(6 * i);
    const uint32_t op = body.U32(6 * i + 2);
    const uint16_t number = id & 0x3FFF;
    // The picture's id: marked as a BLIP id, or (as some writers store it)
    // a plain value without the mark.
    if (number == 0x104 && ((id & 0x4000) || !(id & 0x8000)))
      pictureId_ = static_cast<int32_t>(op);
    else if (number == 0x105 && complex < body.Length())
      pictureName_ = body.Utf16Text(static_cast<size_t>(complex), body.Available(static_cast<size_t>(complex)) / 2);
    if (id & 0x8000)
      complex += op;
  }
  SkipBody();
}

void TMSOReadDrawing::ReadClientAnchor() {
  object_.reset();
  const TRecordView a(cursor_, std::min<size_t>(18, left_));
  TAnchorObject fallback;
  TAnchorObject& anchor = anchor_ ? *anchor_ : fallback;
  anchor.Col1 = a.U16(2);
  anchor.Col1Offset = a.U16(4);
  anchor.Row1 = a.U16(6);
  anchor.Row1Offset = a.U16(8);
  anchor.Col2 = a.U16(10);
  anchor.Col2Offset = a.U16(12);
  anchor.Row2 = a.U16(14);
  anchor.Row2Offset = a.U16(16);
  // 201: the shape of charts and form controls.
  if (pictureId_ >= 0) {
    auto picture = std::make_unique<TSheetPicture>();
    picture->AssignAnchor(anchor);
    picture->Name = pictureName_;
    picture->Anchored = true;
    object_ = std::move(picture);
  } else if (shapeType_ == 201) {
    object_ = std::make_unique<TAnchorObject>();
    object_->AssignAnchor(anchor);
  }
  if (object_ && OnObject)
    OnObject(*object_, pictureId_ >= 0 ? pictureId_ : -1);
  Skip(18);
}

// ---- the reader's records and callbacks ----

void TXLSReader::ReadMSODrawingGroup() {
  if (owner_.GetVersion() != xvExcel97)
    return;
  // The group goes on in the CONTINUE and MSODRAWINGGROUP records after it.
  std::vector<uint8_t> data(buffer_.begin(), buffer_.begin() + length_);
  for (;;) {
    TBIFFHeader h;
    const int32_t n = stream_.ReadRecordHeader(h);
    if (n < 4 || (h.id != 0x003C && h.id != 0x00EB)) {
      if (n > 0)
        stream_.Seek(-n, 1);
      break;
    }
    const size_t at = data.size();
    data.resize(at + h.length);
    const int32_t got = stream_.Read(data.data() + at, h.length);
    data.resize(at + static_cast<size_t>(std::max(got, 0)));
    if (got < h.length)
      break;
  }
  group_->InMemory = (owner_.PictureOptions & (1 << poInMemory)) != 0;
  group_->ReadDrawingRecords(data.data(), data.size(), scratchAnchor_.get());
}

void TXLSReader::ReadMSODrawing() {
  scratchAnchor_->ClearAnchor();
  drawing_->ReadDrawingRecords(buffer_.data(), length_, scratchAnchor_.get());
}

void TXLSReader::AddStorePicture(TXLSPicture& picture) { owner_.Pictures().Add()->AssignPicture(picture); }

void TXLSReader::AddDrawingObject(TAnchorObject& object, int32_t id) {
  TSheet& sheet = Sheet();
  if (auto* picture = dynamic_cast<TSheetPicture*>(&object)) {
    TSheetPicture* placed = sheet.SheetPictures().Add();
    placed->AssignPicture(*picture);
    placed->Link(owner_.Pictures().FindByPictureId(id));
  } else {
    sheet.InFileCharts().Add()->Records().Anchor().AssignAnchor(object);
  }
}

} // namespace xls
