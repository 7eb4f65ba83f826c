#pragma once
// Cell comments of a sheet. A comment's box lies one column right of its
// cell, from the row above, two rows high and two columns wide.
#include <cstdint>
#include <string>
#include <vector>

#include "AnchorObject.h"

namespace xls {

class TSheet;

// What the sub-records of a BIFF8 OBJ record tell, read up to the note
// structure of a comment: the object's type and id from its common data (-1
// without them) and whether the object is a comment.
struct TObjRecord {
  int32_t objectType = -1;
  int32_t objectId = -1;
  bool note = false;
};
TObjRecord ReadObjSubRecords(const uint8_t* body, size_t length);

class TNote : public TAnchorObject {
public:
  explicit TNote(platform::TCollection* collection);

  std::string GetDisplayName() const override { return Name; }

  int32_t GetCellRow() const { return cellRow_; }
  int32_t GetCellCol() const { return cellCol_; }
  // Each also sets the cell key and the anchor.
  void SetCellRow(int32_t row);
  void SetCellCol(int32_t col);
  int32_t CellKey() const { return cellKey_; }
  void UpdateAnchor();

  const std::vector<std::string>& Text() const { return text_; }
  void SetText(const std::vector<std::string>& lines) { text_ = lines; }
  // The lines of a text broken at CR, LF or CR LF.
  void SetTextLines(const std::string& text);

  // The anchor, the object id and the text lines of the source.
  void AssignNote(const TNote& source);

  std::string Name;
  // The id of the drawing object that holds the comment; -1 when none.
  int32_t ObjectId = -1;

private:
  int32_t cellRow_ = 0, cellCol_ = 0, cellKey_ = 0;
  std::vector<std::string> text_;
};

class TNotes : public platform::TOwnerCollection<TNote, TSheet> {
public:
  using TOwnerCollection::TOwnerCollection;
};

} // namespace xls
