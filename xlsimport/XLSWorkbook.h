#pragma once
// The workbook: sheets with their cells and shared strings, cell formats,
// fonts and the other tables read from a workbook file by TXLSReader.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BIFFRecs.h"
#include "CellFormats.h"
#include "Names.h"
#include "Pictures.h"
#include "SheetData.h"
#include "WorkbookLink.h"
#include "XLSChart.h"
#include "XLSFonts.h"
#include "XLSStream.h"
#include "XLSUtils.h"

namespace xls {

class TXLSReader;

enum TPictureOption : uint8_t { poInMemory, poDeleteTempFiles };
using TPictureOptions = uint8_t; // set of TPictureOption, bit n = member n

class TXLSWorkbook : public TWorkbookLink {
public:
  TXLSWorkbook();
  ~TXLSWorkbook() override;
  TXLSWorkbook(const TXLSWorkbook&) = delete;
  TXLSWorkbook& operator=(const TXLSWorkbook&) = delete;

  // Empties every table: one empty sheet, default fonts, one cell format.
  void Clear();
  // Sheets back to one empty sheet.
  void ClearData();
  // Reads Filename; exceptions of the read propagate.
  void Read();

  TExcelVersion GetVersion() const override { return version_; }
  void SetVersion(TExcelVersion version);
  uint32_t RecordBufferSize() const { return recordSize_; }

  const std::string& GetStrTRUE() const override { return StrTRUE; }
  const std::string& GetStrFALSE() const override { return StrFALSE; }
  bool GetShowFormulas() const override { return ShowFormulas; }
  // The formula text of a cell's tokens, names shown through FormulaNameLookup.
  std::string DecodeFormula(const uint8_t* tokens, int length, int column, int row) override;
  // The print titles of a sheet changed (a negative value: not given).
  void SetPrintTitles(int sheetIndex, int firstRow, int lastRow, int firstCol, int lastCol) override;
  // The lookup of names, external sheets and sheet names that the formula
  // decoder asks (see TFormulaNameLookup). Index errors leave it.
  void FormulaNameLookup(int kind, int first, int second, std::string& text) override;
  TXLSPictures* GetPictures() override { return pictures_.get(); }

  uint16_t GetCodepage() const { return codepage_; }
  void SetCodepage(uint16_t value) { codepage_ = value == 0 ? 1252 : value; }
  char GetFuncArgSeparator() const { return funcArgSeparator_; }
  void SetFuncArgSeparator(char value);
  // The first font; "No Fonts" in a message box and null when there is none.
  TXFont* GetFont();
  void SetFont(const TXFont& font);
  void PutNumberFormat(const std::string& text, int index) { formats_->PutNumberFormat(index, text); }

  TSheets& Sheets() { return *sheets_; }
  TCellFormats& Formats() { return *formats_; }
  TXFonts& Fonts() { return *fonts_; }
  TStyles& Styles() { return styles_; }
  TXLSInFileCharts& InFileCharts() { return inFileCharts_; }
  TExtraObjects& ExtraObjects() { return extraObjects_; }
  TNameDefs& NameDefs() { return nameDefs_; }
  TAreaNames& AreaNames() { return *areaNames_; }
  // The picture store.
  TXLSPictures& Pictures() { return *pictures_; }
  // Every placed picture links again the stored picture its PictureName names.
  void Loaded();

  TWorkbookData Workbook;
  TOptionsDialog OptionsDialog;
  std::string UserName;
  bool BookProtected = false;
  bool Backup = false;
  bool RefreshAll = false;
  bool WriteUnicodeStrings = false;
  std::string StrTRUE = "TRUE";
  std::string StrFALSE = "FALSE";
  bool ShowFormulas = false;
  TPictureOptions PictureOptions = 1 << poDeleteTempFiles;
  std::string Filename;
  bool IsMac = false;
  // Read progress 0 to 100, with the reader as sender.
  std::function<void(void* sender, int value)> OnProgress;

  bool Date1904 = false;
  int32_t DefaultCountry = 0, SystemCountry = 0;
  uint8_t Prot4Rev = 0, SaveRecalc = 1;
  // Called after a read, and per ROW record with (reader, row, XF word, height).
  std::function<void(TXLSWorkbook*)> AfterRead;
  std::function<void(TXLSReader*, int row, int xf, int height)> OnRow;

private:
  TExtraObjects extraObjects_;
  // Before the sheets, so that it outlives their placed pictures.
  std::unique_ptr<TXLSPictures> pictures_;
  std::unique_ptr<TXFonts> fonts_;
  std::unique_ptr<TCellFormats> formats_;
  TStyles styles_;
  TXLSInFileCharts inFileCharts_;
  TNameDefs nameDefs_;
  std::unique_ptr<TAreaNames> areaNames_;
  std::unique_ptr<TSheets> sheets_;
  TExcelVersion version_ = xvExcel97;
  uint32_t recordSize_ = 8224;
  uint16_t codepage_ = 1200;
  char funcArgSeparator_ = ',';
};

} // namespace xls
