#pragma once
// The Office drawing records of a BIFF8 workbook: a walker with one
// operation per record type over one cursor that never leaves the data it
// was given, the drawing group's reader that takes the stored pictures out,
// and the sheet drawing's reader that finds placed pictures and the anchors
// of chart and control shapes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "XLSUtils.h"

namespace xls {

class TAnchorObject;
class TXLSPicture;

class TMSORead {
public:
  TMSORead() = default;
  virtual ~TMSORead() = default;
  TMSORead(const TMSORead&) = delete;
  TMSORead& operator=(const TMSORead&) = delete;

  // One operation per record type; each leaves the cursor at the next
  // record (an atom's after its body, a container's at its first child).
  virtual void ReadAlignRule() { SkipBody(); }
  virtual void ReadAnchor() { SkipBody(); }
  virtual void ReadArcRule() { SkipBody(); }
  virtual void ReadBSE();
  virtual void ReadBStoreContainer() {}
  virtual void ReadCalloutRule() { SkipBody(); }
  virtual void ReadChildAnchor() { SkipBody(); }
  virtual void ReadClientAnchor() { Skip(18); }
  virtual void ReadClientData() {}
  virtual void ReadClientRule() { SkipBody(); }
  virtual void ReadClientTextbox() { SkipBody(); }
  virtual void ReadCLSID() { SkipBody(); }
  virtual void ReadColorScheme() { SkipBody(); }
  virtual void ReadColorMRU() { SkipBody(); }
  virtual void ReadConnectorRule() { SkipBody(); }
  virtual void ReadDeletedPspl() { SkipBody(); }
  virtual void ReadDg() { Skip(8); }
  virtual void ReadDgContainer() {}
  virtual void ReadDgg();
  virtual void ReadDggContainer() {}
  virtual void ReadOleObject() { SkipBody(); }
  virtual void ReadOPT() { SkipBody(); }
  virtual void ReadRegroupItems() { SkipBody(); }
  virtual void ReadSelection() { SkipBody(); }
  // Its children are not walked.
  virtual void ReadSolverContainer() { SkipBody(); }
  virtual void ReadSp();
  virtual void ReadSpContainer() {}
  virtual void ReadSpgr() { Skip(16); }
  virtual void ReadSpgrContainer() {}
  virtual void ReadSplitMenuColors() { Skip(16); }
  virtual void ReadTextbox() { SkipBody(); }
  // The picture records, 0xF018 to 0xF117.
  virtual void ReadBlip() { SkipBody(); }
  // Walks the records of length bytes at data; client anchors go to the
  // anchor. True when the data ran out, false when the walk stopped at a
  // record type it does not know.
  virtual bool ReadDrawingRecords(const uint8_t* data, size_t length, TAnchorObject* anchor);

  // Moves the cursor by n bytes, no further than the end of the data.
  void Skip(size_t n);

  uint16_t ShapeType() const { return shapeType_; }

protected:
  // The current record's body, as far as the data hold it.
  TRecordView Body() const { return TRecordView(cursor_, recordLength_ < left_ ? recordLength_ : left_); }
  void SkipBody() { Skip(recordLength_); }
  // The operation of the record type; false for a type none serves.
  bool Dispatch(uint16_t type);

  uint16_t recordType_ = 0;
  uint32_t recordLength_ = 0;
  uint16_t instance_ = 0;
  uint16_t shapeType_ = 0;
  const uint8_t* cursor_ = nullptr;
  size_t left_ = 0;
  uint32_t bseCount_ = 0;
  TAnchorObject* anchor_ = nullptr;
};

// The drawing group: each stored picture is handed to OnPicture (which keeps
// a copy), with its bytes in memory or in a temporary file.
class TMSOReadGroup : public TMSORead {
public:
  void ReadBSE() override;
  void ReadBlip() override;

  std::function<void(TXLSPicture& picture)> OnPicture;
  bool InMemory = false;

private:
  // The metafile of a metafile picture record in memory or in a file; false
  // when its data are damaged or would inflate beyond the bound (nothing is
  // kept then).
  bool TakeMetafile(TXLSPicture& picture, const TRecordView& body, size_t uidEnd, const char* extension);

  // The sizes stated by the deflated metafiles taken so far, over every walk
  // of this reader (one workbook read).
  uint64_t inflated_ = 0;
};

// A sheet drawing: each shape that shows a stored picture goes to OnObject as
// a placed picture (a TSheetPicture) with the picture's id, each chart or
// control shape as a plain anchor with id -1.
class TMSOReadDrawing : public TMSORead {
public:
  TMSOReadDrawing();
  ~TMSOReadDrawing() override;

  bool ReadDrawingRecords(const uint8_t* data, size_t length, TAnchorObject* anchor) override;
  void ReadOPT() override;
  void ReadClientAnchor() override;

  std::function<void(TAnchorObject& object, int32_t id)> OnObject;
  int32_t PictureId() const { return pictureId_; }
  const std::string& PictureName() const { return pictureName_; }

private:
  int32_t pictureId_ = -1;
  std::string pictureName_;
  std::unique_ptr<TAnchorObject> object_;
};

} // namespace xls
