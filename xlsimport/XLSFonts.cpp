/*
 * Copies fonts and fills the workbook's font table; the table starts with 5 default fonts, and
 * each FONT record appends one font decoded from its fixed fields and its name string.
 */
#include "XLSFonts.h"

#include "XLSUtils.h"

namespace xls {

void TXFont::Assign(const TXFont& source) {
  Name = source.Name;
  Charset = source.Charset;
  Color = source.Color;
  Size = source.Size;
  Style = source.Style;
  SubSuperScript = source.SubSuperScript;
  Underline = source.Underline;
}

TXFonts::TXFonts(TWorkbookLink* owner) : owner_(owner) { Reset(); }

void TXFonts::Reset() {
  Clear();
  for (int i = 0; i < 5; ++i)
    Add();
}

void ReadFontRecord(TXFonts& fonts, TExcelVersion version, const uint8_t* body, size_t length) {
  TRecordView r(body, length);
  TXFont* font = fonts.Add();
  font->Charset = r.U8(12);
  uint16_t color = r.U16(4);
  // Colour values above 255 do not fit the palette index and become 8.
  font->Color = static_cast<uint8_t>(color <= 255 ? color : 8);
  ReadBiffString(version, r.At(15), r.U8(14), r.Available(15), font->Name);
  // The height is stored in twentieths of a point and is truncated, so 230 gives 11.
  font->Size = r.U16(0) / 20;
  uint16_t flags = r.U16(2);
  TXFontStyles style = 0;
  if (r.U16(6) >= 700)
    style |= 1 << xfsBold;
  if (flags & 0x0002)
    style |= 1 << xfsItalic;
  if (flags & 0x0008)
    style |= 1 << xfsStrikeOut;
  font->Style = style;
  font->Underline = r.U8(10);
  // The count is taken after this record's font was added, so the placeholder follows only the
  // record that made the fourth font.
  if (fonts.Count() == 4)
    fonts.Add();
}

} // namespace xls
