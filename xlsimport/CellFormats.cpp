/*
 * Keeps cell formats in one layout: BIFF8 XF bodies are read field by field, and BIFF5 bodies are
 * rebuilt into the same words, so every accessor in the header works for both. Number-format texts
 * live in a list owned by TCellFormats, starting with the 50 built-ins, and cell formats refer to
 * them by index. The record readers append formats, styles and column formats as records are met,
 * so XF order follows record order.
 */
#include "CellFormats.h"

#include "XLSResourceStrings.h"
#include "XLSUtils.h"
#include "platform/exceptions.h"
#include "platform/lists.h"

namespace xls {

namespace {

const char* const kBuiltInFormats[50] = {
    "",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    "_($#,##0_);($#,##0)",
    "_($#,##0_);[Red]($#,##0)",
    "_($#,##0.00_);($#,##0.00)",
    "_($#,##0.00_);[Red]($#,##0.00)",
    "0%",
    "0.00%",
    "0.00E+00",
    "# ?/?",
    "# ?\?/?\?",
    "m/d/yy",
    "d-mmm-y",
    "d-mmm",
    "mmmm-yy",
    "h:mm AM/PM",
    "h:mm:ss AM/PM",
    "h:mm",
    "h:mm:SS",
    "m/d/yy h:mm",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "#,##0_);(#,##0)",
    "#,##0_);[Red](#,##0)",
    "#,##0.00_);(#,##0.00)",
    "#,##0.00_);[Red](#,##0.00)",
    "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)",
    "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)",
    "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)",
    "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)",
    "mm:ss",
    "[h]:mm:ss",
    "mm:ss.0",
    "# #0.0E+0",
    "@",
};

// Thrown by every TColumnFormat setter before it assigns, so a rejected value leaves the field
// unchanged.
[[noreturn]] void InvalidValue() { throw platform::Exception(SInvalidValue); }

} // namespace

TCellFormat::TCellFormat(platform::TCollection* collection) : TCollectionItem(collection) {
  // Index() is taken at construction, so the name reflects the position the item had when it was
  // added.
  Name = "Format " + std::to_string(Index());
}

TCellFormats* TCellFormat::Formats() const { return static_cast<TCellFormats*>(Collection()); }

void TCellFormat::AssignXF8(const uint8_t* body, size_t length) {
  TRecordView r(body, length);
  FontIndex = r.U16(0);
  NumberFormatIndex = r.U16(2);
  ProtectionWord = r.U16(4);
  AlignmentWord = r.U16(6);
  IndentWord = r.U16(8);
  BorderStyleWord = r.U16(10);
  BorderColorWord = r.U16(12);
  BorderPatternValue = r.U32(14);
  FillColorWord = r.U16(18);
}

void TCellFormat::AssignXF5(const uint8_t* body, size_t length) {
  TRecordView r(body, length);
  const uint32_t w6 = r.U16(6), w8 = r.U16(8), w10 = r.U16(10), w12 = r.U16(12), w14 = r.U16(14);
  FontIndex = r.U16(0);
  NumberFormatIndex = r.U16(2);
  ProtectionWord = r.U16(4);
  static const uint16_t kRotation[4] = {0, 255, 90, 180};
  // The low byte of word 6 is kept. Its 2-bit field at bits 8–9 is mapped through kRotation into
  // the rotation byte; for example, field 2 gives a rotation of 90.
  AlignmentWord = static_cast<uint16_t>((w6 & 0xFF) | (kRotation[(w6 >> 8) & 3] << 8));
  IndentWord = static_cast<uint16_t>(w6 & 0xFC00);
  // The border styles are moved into 4-bit slots: bits 3–5 of word 12 become left, bits 6–8 right,
  // bits 0–2 top, and bits 6–8 of word 10 bottom.
  BorderStyleWord = static_cast<uint16_t>(((w12 & 0x38) >> 3) | ((w12 & 0x1C0) >> 2) | ((w12 & 7) << 8) |
                                          ((w10 & 0x1C0) << 6));
  BorderColorWord = static_cast<uint16_t>(w14 & 0x3FFF);
  // The top colour comes from bits 9–15 of word 12 and the bottom colour from bits 9–15 of word
  // 10. The fill pattern comes from bits 0–5 of word 10. The diagonal colour and style stay 0.
  BorderPatternValue = ((w12 & 0xFE00) >> 9) + ((w10 & 0xFE00) >> 2) + ((w10 & 0x3F) << 26);
  // Bits 0–12 of word 8 keep their places, and bit 13 moves to bit 14.
  FillColorWord = static_cast<uint16_t>((w8 & 0x7F) + (w8 & 0x1F80) + ((w8 & 0x2000) << 1));
}

// Values up to 90, and 255, are returned as they are. Any other value r gives 90 − r: a stored 135
// gives −45, and 180 gives −90.
int TCellFormat::Rotation() const {
  int r = AlignmentWord >> 8;
  if (r <= 90 || r == 255)
    return r;
  return 90 - r;
}

std::string TCellFormat::GetNumberFormat() const {
  if (NumberFormatIndex < 0)
    return std::string();
  const auto& list = Formats()->NumberFormats();
  // An index past the list end reports a list index error instead of returning text.
  if (static_cast<size_t>(NumberFormatIndex) >= list.size())
    platform::ListIndexError(NumberFormatIndex);
  return list[static_cast<size_t>(NumberFormatIndex)];
}

// Searches the list for the first equal text; the empty built-in entries can never match, since
// empty text returns early. With only the 50 built-ins, a new text is appended at index 50. Texts
// of 256 characters or more are rejected before the list is touched.
void TCellFormat::SetNumberFormat(const std::string& text) {
  if (text.empty()) {
    NumberFormatIndex = -1;
    return;
  }
  if (text.size() >= 256)
    throw platform::Exception(SFormatTooLong);
  auto& list = Formats()->NumberFormats();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == text) {
      NumberFormatIndex = static_cast<int32_t>(i);
      return;
    }
  }
  list.push_back(text);
  NumberFormatIndex = static_cast<int32_t>(list.size()) - 1;
}

TCellFormats::TCellFormats(TWorkbookLink* owner, TXFonts* fonts) : owner_(owner), fonts_(fonts) {
  AddDefaultNumberFormats();
}

// Custom number formats are dropped along with the XF table. Indices kept elsewhere above 49 no
// longer name the same text.
void TCellFormats::Clear() {
  TCollection::Clear();
  numberFormats_.clear();
  AddDefaultNumberFormats();
}

void TCellFormats::Reset() {
  Clear();
  // The added XF has the default field values from the header.
  Add();
}

void TCellFormats::AddDefaultNumberFormats() {
  for (const char* f : kBuiltInFormats)
    numberFormats_.emplace_back(f);
}

// With 50 entries, index 60 first appends 11 empty texts and then sets entry 60. A negative index
// reports a list index error.
void TCellFormats::PutNumberFormat(int index, const std::string& text) {
  if (index < 0)
    platform::ListIndexError(index);
  while (numberFormats_.size() < static_cast<size_t>(index) + 1)
    numberFormats_.emplace_back();
  numberFormats_[static_cast<size_t>(index)] = text;
}

void TColumnFormat::SetCol1(int32_t value) {
  if (value < 0 || value > 65535)
    InvalidValue();
  col1_ = value;
}

void TColumnFormat::SetCol2(int32_t value) {
  if (value < 0 || value > 65535)
    InvalidValue();
  col2_ = value;
}

void TColumnFormat::SetWidth(int32_t value) {
  if (value < 0 || value > 65535)
    InvalidValue();
  width_ = value;
}

void TColumnFormat::SetFormatIndex(int32_t value) {
  if (value < 0 || value > 65535)
    InvalidValue();
  formatIndex_ = value;
}

void TColumnFormat::SetOutlineLevel(int32_t value) {
  if (value < 0 || value > 16)
    InvalidValue();
  outlineLevel_ = value;
}

void ReadFormatRecord(TExcelVersion version, const uint8_t* body, size_t length, int& index, std::string& text) {
  TRecordView r(body, length);
  index = r.U16(0);
  // Every version other than BIFF8 is read by the BIFF5 rules. The length byte is always at offset
  // 2, and only the text offset differs.
  if (version == xvExcel97)
    ReadBiffString(version, r.At(4), r.U8(2), r.Available(4), text);
  else
    ReadBiffString(xvExcel50, r.At(3), r.U8(2), r.Available(3), text);
}

void ReadXFRecord(TCellFormats& formats, TExcelVersion version, const uint8_t* body, size_t length) {
  TRecordView r(body, length);
  switch (version) {
  case xvExcel97: formats.Add()->AssignXF8(body, length); break;
  case xvExcel50: formats.Add()->AssignXF5(body, length); break;
  // BIFF3 and BIFF4 records supply only the font index from byte 0; every other field keeps its
  // default. Other versions append nothing.
  case xvExcel30:
  case xvExcel40: formats.Add()->FontIndex = r.U8(0); break;
  default: break;
  }
}

void ReadStyleRecord(TStyles& styles, const uint8_t* body, size_t length) {
  TRecordView r(body, length);
  // Only records with bit 15 of the first word set are kept; all others are skipped.
  if (r.U16(0) & 0x8000) {
    uint8_t bytes[4] = {r.U8(0), r.U8(1), r.U8(2), r.U8(3)};
    styles.AddStyle(bytes);
  }
}

void ReadColInfoRecord(TColumnFormats& columns, const uint8_t* body, size_t length) {
  TRecordView r(body, length);
  // The item is appended before the setters run. The values come from 16-bit fields and a 3-bit
  // outline level of 0..7, so no range check here can fail.
  TColumnFormat* c = columns.Add();
  c->SetCol1(r.U16(0));
  c->SetCol2(r.U16(2));
  c->SetWidth(r.U16(4));
  c->SetFormatIndex(r.U16(6));
  uint16_t flags = r.U16(8);
  c->Hidden = flags & 1;
  c->SetOutlineLevel((flags >> 8) & 7);
  c->CollapsedOutline = (flags & 0x1000) != 0;
}

} // namespace xls
