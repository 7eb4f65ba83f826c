#pragma once
// The workbook's font table and the FONT record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "BIFFRecs.h"
#include "platform/collections.h"

namespace xls {

class TWorkbookLink;

enum TXFontStyle : uint8_t { xfsBold, xfsItalic, xfsStrikeOut };
using TXFontStyles = uint8_t; // set of TXFontStyle, bit n = member n
enum TXSubSuperscript : uint8_t { xssNone, xssSuperscript, xssSubscript };
enum TXUnderline : uint8_t { xulNone, xulSingle, xulDouble, xulSingleAccount, xulDoubleAccount };

class TXFont : public platform::TCollectionItem {
public:
  explicit TXFont(platform::TCollection* collection) : TCollectionItem(collection) {}
  void Assign(const TXFont& source);

  std::string Name = "Arial";
  uint8_t Charset = 0;
  uint8_t Color = xcBlack; // palette index
  int32_t Size = 10;       // points
  TXFontStyles Style = 0;
  TXSubSuperscript SubSuperScript = xssNone;
  uint8_t Underline = xulNone; // as the FONT record stores it
};

class TXFonts : public platform::TOwnedCollection<TXFont> {
public:
  // With 5 default fonts.
  explicit TXFonts(TWorkbookLink* owner);
  // Empties the table and adds 5 default fonts.
  void Reset();
  TWorkbookLink* GetOwner() const { return owner_; }

private:
  TWorkbookLink* owner_;
};

// FONT record (BIFF5/BIFF8 layout): appends a font; after the fourth font a
// default placeholder follows, since the file has no font index 4.
void ReadFontRecord(TXFonts& fonts, TExcelVersion version, const uint8_t* body, size_t length);

} // namespace xls
