#pragma once
// Small shared routines of the workbook reader: BIFF strings, the string
// hash, cell keys, error codes, A1 references, hexadecimal text, the built-in
// style entries and the calculation and window options of a workbook.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BIFFRecs.h"

namespace xls {

// Decodes a BIFF string body of count characters: BIFF8 has an option byte
// first (0: 8-bit characters, anything else: UTF-16 units, converted with
// the system code page); earlier versions hold 8-bit characters only.
void ReadBiffString(TExcelVersion version, const uint8_t* p, int count, std::string& text);
// The same, reading no more than the available bytes from p (a longer count
// is cut to what they hold).
void ReadBiffString(TExcelVersion version, const uint8_t* p, int count, size_t available,
                    std::string& text);

// The general float format with 15 significant digits of the class layer
// (platform::FloatToStr), the same text made without its slow digit expansion.
std::string NumberText(double value);
// The same into out (its storage kept where it suffices); true when the
// text reads back as the value itself.
bool NumberText(double value, std::string& out);

uint32_t StringHash16(const uint8_t* bytes, size_t count);

// A sheet name as stored (marker #0 and 8-bit text, or #1 and the raw
// UTF-16 bytes) as 8-bit text in the system code page.
std::string StoredNameText(const std::string& storedName);

// row * 256 + (column and 255).
inline int32_t CellKey(int column, int row) {
  return static_cast<int32_t>(static_cast<uint32_t>(row) * 256u + (static_cast<uint32_t>(column) & 255u));
}
inline int KeyColumn(int32_t key) { return key & 255; }
inline int KeyRow(int32_t key) { return static_cast<int>(static_cast<uint32_t>(key) >> 8); }

int ErrorCodeIndex(int code);
void ErrorCodeText(int code, std::string& text);

void CellRefText(int column, int row, bool absColumn, std::string& text, bool absRow);

int HexStringToBytes(const std::string& text, std::vector<uint8_t>& buffer);

// 1-based position of the character in the text, -1 when absent.
int CharPos(char ch, const std::string& text);

// Copies of the first 4 bytes of the built-in STYLE records.
class TStyles {
public:
  using Entry = std::array<uint8_t, 4>;
  void AddStyle(const uint8_t* bytes);
  void ClearStyles() { entries_.clear(); }
  int Count() const { return static_cast<int>(entries_.size()); }
  const Entry& Get(int index) const;

private:
  std::vector<Entry> entries_;
};

enum TCalcMode : uint8_t { cmManual, cmAutomatic, cmAutoExTables };
enum TShowObjects : uint8_t { soShowAll, soPlaceholders, soHideAll };

// Calculation and display options of a workbook.
class TOptionsDialog {
public:
  bool SaveExtLinkVal = false;
  uint16_t CalcCount = 0;
  TCalcMode CalcMode = cmAutomatic;
  double Delta = 0.0;
  TShowObjects ShowObjects = soShowAll;
  bool Iteration = false;
  bool PrecisionAsDisplayed = false;
  bool R1C1Mode = false;
  bool RecalcBeforeSave = false;
  bool Uncalced = false;

  const std::string& GetUserName() const { return userName_; }
  // Keeps the first 255 characters.
  void SetUserName(const std::string& name);

private:
  std::string userName_;
};

enum TWorkbookOption : uint8_t { woHidden, woIconized, woHScroll, woVScroll, woTabs };
using TWorkbookOptions = uint8_t; // set of TWorkbookOption, bit n = member n

// Workbook window data (WINDOW1).
class TWorkbookData {
public:
  uint16_t Left = 0;
  uint16_t Top = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint16_t SelectedTab = 0;
  TWorkbookOptions Options = 0;
};

// Little-endian fields of a record body; bytes beyond the given length read
// as 0, so a short record never reads past its buffer.
class TRecordView {
public:
  TRecordView(const uint8_t* body, size_t length) : body_(body), length_(length) {}
  size_t Length() const { return length_; }
  const uint8_t* Data() const { return body_; }
  uint8_t U8(size_t offset) const { return offset < length_ ? body_[offset] : 0; }
  uint16_t U16(size_t offset) const { return static_cast<uint16_t>(U8(offset) | (U8(offset + 1) << 8)); }
  uint32_t U32(size_t offset) const { return U16(offset) | (static_cast<uint32_t>(U16(offset + 2)) << 16); }
  double F64(size_t offset) const;
  // Bytes available from the offset on.
  size_t Available(size_t offset) const { return offset < length_ ? length_ - offset : 0; }
  // The body holds count bytes from the offset on.
  bool Has(uint64_t offset, uint64_t count) const { return offset <= length_ && count <= length_ - offset; }
  // count UTF-16 units from the offset, converted with the system code page;
  // the text ends at a zero unit or at the end of the body.
  std::string Utf16Text(size_t offset, size_t count) const;
  const uint8_t* At(size_t offset) const { return body_ + (offset < length_ ? offset : length_); }

private:
  const uint8_t* body_;
  size_t length_;
};

} // namespace xls
