#pragma once
// Cell formats (XF records, kept in the BIFF8 layout), number-format strings,
// column formats, and the FORMAT, XF, STYLE and COLINFO records.
// windows.h first: GetNumberFormat is one of its macros, so every unit sees the same name.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BIFFRecs.h"
#include "platform/collections.h"

namespace xls {

class TWorkbookLink;
class TXFonts;
class TSheet;
class TStyles;
class TCellFormats;

enum TCellProtection : uint8_t { cpLocked, cpHidden };
using TCellProtections = uint8_t;
enum TFormatOption : uint8_t { foWrapText, foShrinkToFit };
using TFormatOptions = uint8_t;
enum TDiagLines : uint8_t { dlNone, dlDown, dlUp, dlBoth };

class TCellFormat : public platform::TCollectionItem {
public:
  explicit TCellFormat(platform::TCollection* collection);

  std::string Name;
  int32_t FontIndex = 0;
  int32_t NumberFormatIndex = -1;
  uint16_t ProtectionWord = 1;
  uint16_t AlignmentWord = 0x0020;
  uint16_t IndentWord = 0;
  uint16_t BorderStyleWord = 0;
  uint16_t BorderColorWord = 0x2040;
  uint32_t BorderPatternValue = 0x00102040;
  uint16_t FillColorWord = 0x20C0;

  void AssignXF8(const uint8_t* body, size_t length);
  void AssignXF5(const uint8_t* body, size_t length);

  TCellProtections Protection() const { return ProtectionWord & 3; }
  int HorizAlignment() const { return AlignmentWord & 7; }
  int VertAlignment() const { return (AlignmentWord >> 4) & 7; }
  TFormatOptions FormatOptions() const {
    return static_cast<TFormatOptions>(((AlignmentWord >> 3) & 1) | (((IndentWord >> 4) & 1) << 1));
  }
  int Indent() const { return IndentWord & 15; }
  int Rotation() const;
  int BorderLeftStyle() const { return BorderStyleWord & 15; }
  int BorderRightStyle() const { return (BorderStyleWord >> 4) & 15; }
  int BorderTopStyle() const { return (BorderStyleWord >> 8) & 15; }
  int BorderBottomStyle() const { return (BorderStyleWord >> 12) & 15; }
  int BorderLeftColor() const { return BorderColorWord & 0x7F; }
  int BorderRightColor() const { return (BorderColorWord >> 7) & 0x7F; }
  TDiagLines BorderDiagLines() const { return static_cast<TDiagLines>((BorderColorWord >> 14) & 3); }
  int BorderTopColor() const { return BorderPatternValue & 0x7F; }
  int BorderBottomColor() const { return (BorderPatternValue >> 7) & 0x7F; }
  int BorderDiagColor() const { return (BorderPatternValue >> 14) & 0x7F; }
  int BorderDiagStyle() const { return (BorderPatternValue >> 21) & 15; }
  int FillPatternPattern() const { return (BorderPatternValue >> 26) & 63; }
  int FillPatternForeColor() const { return FillColorWord & 0x7F; }
  int FillPatternBackColor() const { return (FillColorWord >> 7) & 0x7F; }

  // The number-format text; empty when the index is below 0.
  std::string GetNumberFormat() const;
  // Empty: no number format. Else the index of an equal text of the list,
  // the text appended when there is none.
  void SetNumberFormat(const std::string& text);
  void SetName(const std::string& name) { Name = name; }
  std::string GetDisplayName() const override { return Name; }

private:
  TCellFormats* Formats() const;
};

class TCellFormats : public platform::TOwnedCollection<TCellFormat> {
public:
  // Empty XF table, the 50 built-in number formats.
  TCellFormats(TWorkbookLink* owner, TXFonts* fonts);
  // Empties the XF table; the number formats back to the built-ins.
  void Clear();
  // Clear, then one default XF.
  void Reset();
  void AddDefaultNumberFormats();
  // Grows the list with empty texts up to the index, then sets the text there.
  void PutNumberFormat(int index, const std::string& text);
  std::vector<std::string>& NumberFormats() { return numberFormats_; }
  const std::vector<std::string>& NumberFormats() const { return numberFormats_; }
  TWorkbookLink* GetOwner() const { return owner_; }
  TXFonts* Fonts() const { return fonts_; }

private:
  TWorkbookLink* owner_;
  TXFonts* fonts_;
  std::vector<std::string> numberFormats_;
};

class TColumnFormat : public platform::TCollectionItem {
public:
  explicit TColumnFormat(platform::TCollection* collection) : TCollectionItem(collection) {}
  int32_t Col1() const { return col1_; }
  int32_t Col2() const { return col2_; }
  int32_t Width() const { return width_; }
  int32_t FormatIndex() const { return formatIndex_; }
  int32_t OutlineLevel() const { return outlineLevel_; }
  // 0..65535 (the outline level 0..16); "Invalid value" otherwise.
  void SetCol1(int32_t value);
  void SetCol2(int32_t value);
  void SetWidth(int32_t value);
  void SetFormatIndex(int32_t value);
  void SetOutlineLevel(int32_t value);
  bool Hidden = false;
  bool CollapsedOutline = false;

private:
  int32_t col1_ = 0, col2_ = 0, width_ = 2500, formatIndex_ = 0, outlineLevel_ = 0;
};

class TColumnFormats : public platform::TOwnedCollection<TColumnFormat> {
public:
  explicit TColumnFormats(TSheet* owner) : owner_(owner) {}
  TSheet* GetOwner() const { return owner_; }

private:
  TSheet* owner_;
};

// FORMAT record: the number-format index and its text.
void ReadFormatRecord(TExcelVersion version, const uint8_t* body, size_t length, int& index, std::string& text);
// XF record: a format appended by the version's layout (none before BIFF3).
void ReadXFRecord(TCellFormats& formats, TExcelVersion version, const uint8_t* body, size_t length);
// STYLE record: built-in styles keep their first 4 bytes.
void ReadStyleRecord(TStyles& styles, const uint8_t* body, size_t length);
// COLINFO record: a column format appended.
void ReadColInfoRecord(TColumnFormats& columns, const uint8_t* body, size_t length);

} // namespace xls
