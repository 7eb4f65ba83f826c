#pragma once
// The workbook's sheets: each with its sparse cell store, print settings,
// merged cells, column formats and row entries; the collection owns the
// shared-string table. TSheet::CellAsText gives the field text of a cell.
#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BIFFRecs.h"
#include "CellFormats.h"
#include "CellStorage.h"
#include "Note.h"
#include "Pictures.h"
#include "SST.h"
#include "Validate.h"
#include "XLSChart.h"
#include "platform/collections.h"
#include "platform/lists.h"

namespace xls {

class TWorkbookLink;
class TXLSStream;
class TSheet;
class TSheets;
class TPrintSettings;

// Paper sizes by their code in the file (69 values, 0..68).
enum TPaperSize : uint8_t {
  psNone = 0,
  psLetter = 1,
  psLetterSmall = 2,
  psA4 = 9,
  psA3ExtraTransverse = 68,
};

enum TPrintSetupOption : uint8_t {
  psoLeftToRight, psoPortrait, psoNoColor, psoDraftQuality, psoNotes,
  psoRowColHeading, psoGridlines, psoHorizCenter, psoVertCenter,
};
using TPrintSetupOptions = uint16_t; // set of TPrintSetupOption, bit n = member n

class THorizPagebreak : public platform::TCollectionItem {
public:
  explicit THorizPagebreak(platform::TCollection* c) : TCollectionItem(c) {}
  int32_t Row = 0, Col1 = 0, Col2 = 255;
};

class TVertPagebreak : public platform::TCollectionItem {
public:
  explicit TVertPagebreak(platform::TCollection* c) : TCollectionItem(c) {}
  int32_t Col = 0, Row1 = 0, Row2 = 65535;
};

class THorizPagebreaks : public platform::TOwnedCollection<THorizPagebreak> {
public:
  explicit THorizPagebreaks(TPrintSettings* owner) : owner_(owner) {}
  TPrintSettings* GetOwner() const { return owner_; }

private:
  TPrintSettings* owner_;
};

class TVertPagebreaks : public platform::TOwnedCollection<TVertPagebreak> {
public:
  explicit TVertPagebreaks(TPrintSettings* owner) : owner_(owner) {}
  TPrintSettings* GetOwner() const { return owner_; }

private:
  TPrintSettings* owner_;
};

class TPrintSettings {
public:
  explicit TPrintSettings(TSheet* owner);
  TPrintSettings(const TPrintSettings&) = delete;
  TPrintSettings& operator=(const TPrintSettings&) = delete;

  // Back to the defaults; the header, footer, paper size and print titles stay.
  void Clear();

  const std::string& Header() const { return header_; }
  const std::string& Footer() const { return footer_; }
  // Texts of 256 characters or more are refused with a message box.
  void SetHeader(const std::string& text);
  void SetFooter(const std::string& text);

  // "first:last" of the print-title rows (columns); -1:-1 when none.
  std::string GetRowsOnEachPage() const;
  std::string GetColsOnEachPage() const;
  // "Invalid value" for a text ParseRange refuses.
  void SetRowsOnEachPage(const std::string& text);
  void SetColsOnEachPage(const std::string& text);
  static bool ParseRange(const std::string& text, int32_t& first, int32_t& last);

  TSheet* GetOwner() const { return owner_; }
  THorizPagebreaks& HorizPagebreaks() { return horiz_; }
  TVertPagebreaks& VertPagebreaks() { return vert_; }

  uint16_t ScalingFactor = 100;
  uint16_t StartingPage = 1;
  TPrintSetupOptions Options = 1 << psoPortrait;
  double HeaderMargin = 0, FooterMargin = 0;
  uint16_t Copies = 1;
  double MarginLeft = -1.0, MarginRight = -1.0, MarginTop = -1.0, MarginBottom = -1.0;
  TPaperSize PaperSize = psA4;
  int32_t TitleRow1 = -1, TitleRow2 = -1, TitleCol1 = -1, TitleCol2 = -1;

private:
  void TitlesChanged();
  TSheet* owner_;
  std::string header_, footer_;
  THorizPagebreaks horiz_;
  TVertPagebreaks vert_;
};

class TMergedCell : public platform::TCollectionItem {
public:
  explicit TMergedCell(platform::TCollection* c) : TCollectionItem(c) {}
  int32_t Col1 = 0, Row1 = 0, Col2 = 0, Row2 = 0;
  RECT GetRect() const { return RECT{Col1, Row1, Col2, Row2}; }
  // False for a reversed area, or when its corner or its point (Col2 - 1,
  // Row2 - 1) lies inside another area of the collection.
  bool GetValid() const;
  std::string GetDisplayName() const override { return "MergedCell " + std::to_string(ID()); }
};

class TMergedCells : public platform::TOwnedCollection<TMergedCell> {
public:
  explicit TMergedCells(TSheet* owner) : owner_(owner) {}
  TSheet* GetOwner() const { return owner_; }

private:
  TSheet* owner_;
};

enum TSheetOption : uint8_t {
  soGridlines, soRowColHeadings, soProtected, soR1C1Mode, soIteration, soShowFormulas, soFrozenPanes, soShowZeros,
};
using TSheetOptions = uint8_t;
enum TWorkspaceOption : uint8_t {
  woShowAutoBreaks, woApplyStyles, woRowSumsBelow, woColSumsRight, woFitToPage, woOutlineSymbols,
};
using TWorkspaceOptions = uint8_t;

// row, first column, last column + 1, height, option flags, XF index.
using TRowEntry = std::array<uint16_t, 6>;

class TSheet : public platform::TCollectionItem {
public:
  explicit TSheet(platform::TCollection* collection);
  ~TSheet() override;

  TSheets* Sheets() const;
  // The name without its marker (#0: 8-bit, #1: raw UTF-16 bytes).
  std::string GetName() const;
  const std::string& StoredName() const { return name_; }
  // Adds the #0 marker to a text without one; a name that clashes (see the
  // comparison in the code) is reported in a message box and not taken.
  void SetName(const std::string& text);
  std::string GetDisplayName() const override { return GetName(); }

  void Clear();
  void ClearCellStorage() { cells_.ClearCells(); }
  TCellStorage& Cells() { return cells_; }

  void AddBlankCell(uint16_t col, uint16_t row, int32_t formatIndex);
  void AddBooleanCell(uint16_t col, uint16_t row, int32_t formatIndex, uint8_t value);
  void AddErrorCell(uint16_t col, uint16_t row, int32_t formatIndex, uint8_t errorIndex);
  void AddFloatCell(uint16_t col, uint16_t row, int32_t formatIndex, double value);
  void AddStringCell(uint16_t col, uint16_t row, int32_t formatIndex, const std::string& text);
  void AddSSTCell(uint16_t col, uint16_t row, int32_t formatIndex, int32_t sstIndex);
  void AddNumberFormulaCell(uint16_t col, uint16_t row, int32_t tokenLength, const uint8_t* tokens,
                            int32_t formatIndex, double result);
  void AddStringFormulaCell(uint16_t col, uint16_t row, int32_t tokenLength, const uint8_t* tokens,
                            int32_t formatIndex, const std::string& result);
  void AddBooleanFormulaCell(uint16_t col, uint16_t row, int32_t tokenLength, const uint8_t* tokens,
                             int32_t formatIndex, uint8_t result);
  void AddErrorFormulaCell(uint16_t col, uint16_t row, int32_t tokenLength, const uint8_t* tokens,
                           int32_t formatIndex, uint8_t errorCode);
  // A formula cell of type 8 to 11, not stored; "Invalid Formula cell type" otherwise.
  static TFormulaCell* CreateFormulaCell(uint8_t cellType, const uint8_t* tokens, int32_t tokenLength, int32_t key,
                                         int32_t formatIndex);
  void AddRowEntry(uint16_t row, uint16_t col1, uint16_t col2, uint16_t height, uint16_t options, uint16_t xf);
  const std::vector<TRowEntry>& RowEntries() const { return rowEntries_; }

  // The field text of the cell at (column, row). With number given, a
  // number cell whose text reads back as its value sets it and answers true.
  bool CellAsText(int column, int row, std::string& text, double* number = nullptr);
  std::string CellAsText(int column, int row) {
    std::string s;
    CellAsText(column, row, s);
    return s;
  }

  TPrintSettings& PrintSettings() { return *printSettings_; }
  TMergedCells& MergedCells() { return *mergedCells_; }
  TColumnFormats& ColumnFormats() { return *columnFormats_; }
  // Hyperlink texts, each with its cell key as the object.
  platform::TStringList& Hyperlinks() { return hyperlinks_; }
  TNotes& Notes() { return *notes_; }
  TDataValidations& Validations() { return *validations_; }
  // The anchors of the chart and control shapes of the sheet's drawing.
  TXLSInFileCharts& InFileCharts() { return inFileCharts_; }
  // The pictures placed on the sheet, linked to the workbook's store.
  TSheetPictures& SheetPictures() { return *sheetPictures_; }

  uint16_t DefaultColWidth = 8;
  uint16_t DefaultRowHeight = 0;
  TSheetOptions Options = 131;
  TWorkspaceOptions WorkspaceOptions = 45;
  uint16_t CalcCount = 100;
  bool RecalcFormulas = true;
  double Delta = 0.001;
  uint16_t Zoom = 100, ZoomPreview = 100;
  uint16_t FirstCol = 0, LastCol = 0, FirstRow = 0, LastRow = 0;
  uint16_t FixedRows = 0;
  uint8_t FixedCols = 0;
  int32_t GridSet = 1;
  int32_t RowGutter = 0, ColGutter = 0, RowOutlineLevels = 0, ColOutlineLevels = 0;

private:
  void Put(TCell* cell);
  // A formula cell of type C with its result, put in the store.
  template <class C, class R>
  void PutFormulaCell(uint16_t col, uint16_t row, int32_t tokenLength, const uint8_t* tokens, int32_t formatIndex,
                      const R& result);
  std::string name_;
  TCellStorage cells_;
  std::unique_ptr<TColumnFormats> columnFormats_;
  std::unique_ptr<TMergedCells> mergedCells_;
  std::unique_ptr<TPrintSettings> printSettings_;
  platform::TStringList hyperlinks_;
  std::vector<TRowEntry> rowEntries_;
  std::unique_ptr<TNotes> notes_;
  std::unique_ptr<TDataValidations> validations_;
  TXLSInFileCharts inFileCharts_;
  std::unique_ptr<TSheetPictures> sheetPictures_;
};

class TSheets : public platform::TOwnedCollection<TSheet> {
public:
  explicit TSheets(TWorkbookLink* owner) : owner_(owner) {}
  ~TSheets() override;
  // Empties the shared strings, frees every sheet and adds one new sheet.
  void ClearSheets();
  void SetMaxRecordSize(uint32_t size) { sst_.SetMaxRecordSize(size); }
  void ReadSST(TXLSStream& stream) { sst_.ReadSST(stream); }
  TSST2& SST() { return sst_; }
  TWorkbookLink* GetOwner() const { return owner_; }
  TWorkbookLink* GetWorkbook() const { return owner_; }

private:
  TWorkbookLink* owner_;
  TSST2 sst_;
};

} // namespace xls
