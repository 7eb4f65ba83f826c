#include "Note.h"

#include <algorithm>

#include "XLSReader.h"
#include "XLSUtils.h"
#include "XLSWorkbook.h"
#include "platform/strutil.h"

namespace xls {

TNote::TNote(platform::TCollection* collection) : TAnchorObject(collection), text_{"Note"} {
  Name = "Note " + std::to_string(ID());
  cellKey_ = xls::CellKey(0, 0);
}

void TNote::SetCellRow(int32_t row) {
  cellRow_ = row;
  cellKey_ = xls::CellKey(cellCol_, cellRow_);
  UpdateAnchor();
}

void TNote::SetCellCol(int32_t col) {
  cellCol_ = col;
  cellKey_ = xls::CellKey(cellCol_, cellRow_);
  UpdateAnchor();
}

void TNote::UpdateAnchor() {
  Row1 = cellRow_ - 1 < 0 ? 0 : cellRow_ - 1;
  Col1 = cellCol_ + 1 < 0 ? 0 : cellCol_ + 1;
  Row2 = Row1 + 2;
  Col2 = Col1 + 2;
}

void TNote::SetTextLines(const std::string& text) {
  text_.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      text_.push_back(text.substr(start));
      break;
    }
    text_.push_back(text.substr(start, end - start));
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
}

void TNote::AssignNote(const TNote& source) {
  AssignAnchor(source);
  ObjectId = source.ObjectId;
  text_ = source.text_;
}

// ---- the comment records of a BIFF8 sheet ----

TObjRecord ReadObjSubRecords(const uint8_t* body, size_t length) {
  // Sub-records: type, size, data; the common object data come first.
  TRecordView r(body, length);
  TObjRecord obj;
  for (size_t at = 0; r.Available(at) >= 4; at += 4u + r.U16(at + 2)) {
    const uint16_t type = r.U16(at);
    if (type == 0x0015 && r.Available(at) >= 8) {
      obj.objectType = r.U16(at + 4);
      obj.objectId = r.U16(at + 6);
    } else if (type == 0x000D) {
      obj.note = true;
      break;
    }
  }
  return obj;
}

void TXLSReader::ReadObj() {
  // Objects of earlier versions are laid out otherwise.
  if (owner_.GetVersion() != xvExcel97)
    return;
  const TObjRecord obj = ReadObjSubRecords(buffer_.data(), length_);
  if (obj.note)
    ReadNoteObject(obj.objectId);
}

void TXLSReader::ReadNoteObject(int32_t objectId) {
  // The drawing of the comment's text box, then its TXO, the CONTINUE
  // records with the text and those with the formatting runs. Each is read
  // only when it is there, so a record of something else stays for the loop.
  std::string text;
  ReadFollowing(0x00EC);
  if (ReadFollowing(0x01B6)) {
    TRecordView txo = Body();
    const size_t count = txo.U16(10);
    size_t runs = txo.U16(12);
    for (size_t have = 0; have < count && ReadFollowing(0x003C);)
      have += ReadTXOTextPart(text, count - have);
    while (runs > 0 && ReadFollowing(0x003C))
      runs -= std::min<size_t>(runs, length_);
  }
  TNote* note = Sheet().Notes().Add();
  // Without a common object sub-record, the n-th comment takes id n + 1.
  note->ObjectId = objectId >= 0 ? objectId : note->ID() + 1;
  note->SetTextLines(text);
}

size_t TXLSReader::ReadTXOTextPart(std::string& text, size_t want) {
  TRecordView p = Body();
  if (p.Length() == 0)
    return 0;
  if (p.U8(0) == 0) {
    const size_t n = std::min(want, p.Available(1));
    text.append(reinterpret_cast<const char*>(p.At(1)), n);
    return n;
  }
  const size_t n = std::min(want, p.Available(1) / 2);
  std::wstring units(n, L'\0');
  for (size_t i = 0; i < n; ++i)
    units[i] = static_cast<wchar_t>(p.U16(1 + 2 * i));
  text += platform::WideToAnsi(units.data(), n);
  return n;
}

void TXLSReader::ReadNote() {
  TRecordView r = Body();
  const uint16_t row = r.U16(0), col = r.U16(2), id = r.U16(6);
  TNotes& notes = Sheet().Notes();
  for (int i = 0; i < notes.Count(); ++i) {
    TNote* note = notes[i];
    if (note->ObjectId == id) {
      note->SetCellRow(row);
      note->SetCellCol(col);
      return;
    }
  }
}

} // namespace xls
