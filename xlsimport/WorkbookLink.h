#pragma once
// What the sheets and the format tables ask of the workbook that owns them.
// The workbook object implements it.
#include <cstdint>
#include <string>

#include "BIFFRecs.h"

namespace xls {

class TXLSPictures;

class TWorkbookLink {
public:
  virtual ~TWorkbookLink() = default;
  virtual TExcelVersion GetVersion() const = 0;
  // Texts of true and false boolean cells.
  virtual const std::string& GetStrTRUE() const = 0;
  virtual const std::string& GetStrFALSE() const = 0;
  // Formula cells show their formula text instead of the cached result.
  virtual bool GetShowFormulas() const = 0;
  // Formula tokens of a cell as text (the formula decoder with the
  // workbook's name lookup).
  virtual std::string DecodeFormula(const uint8_t* tokens, int length, int column, int row) = 0;
  // A sheet's print titles changed; the defined names rebuild its
  // print-titles name.
  virtual void SetPrintTitles(int sheetIndex, int firstRow, int lastRow, int firstCol, int lastCol) {}
  // Texts of the names and sheets that formula tokens index (see
  // TFormulaNameLookup); none by default.
  virtual void FormulaNameLookup(int kind, int first, int second, std::string& text) {}
  // The picture store that placed pictures link to; none by default.
  virtual TXLSPictures* GetPictures() { return nullptr; }
};

} // namespace xls
