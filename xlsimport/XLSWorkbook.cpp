/*
 * Holds a read workbook and its tables. The constructor builds them in dependency order: the
 * picture store, the fonts, the cell formats that use the fonts, the area names, and one empty
 * sheet. Read empties everything and hands the workbook to TXLSReader. FormulaNameLookup answers
 * the formula decoder's questions about sheet, external-sheet and defined names. Clear releases
 * placed pictures before the picture store and may delete temporary picture files.
 */
#include "XLSWorkbook.h"

#include <windows.h>

#include "XLSReader.h"
#include "XLSResourceStrings.h"
#include "platform/messages.h"
#include "platform/strutil.h"

namespace xls {

TXLSWorkbook::TXLSWorkbook() {
  pictures_ = std::make_unique<TXLSPictures>(this);
  funcArgSeparator_ = platform::ListSeparator();
  Workbook.Left = 100;
  Workbook.Top = 100;
  Workbook.Width = 10000;
  Workbook.Height = 7000;
  Workbook.SelectedTab = 0;
  // Bits 2, 3 and 4 give 4 + 8 + 16 = 28: scroll bars and tabs shown, window neither hidden nor
  // iconized.
  Workbook.Options = (1 << woHScroll) | (1 << woVScroll) | (1 << woTabs);
  fonts_ = std::make_unique<TXFonts>(this);
  // The formats keep a pointer to the fonts, so the fonts must be created first.
  formats_ = std::make_unique<TCellFormats>(this, fonts_.get());
  // Starts with one cell format.
  formats_->Add();
  areaNames_ = std::make_unique<TAreaNames>(
      this, [this](int kind, int first, int second, std::string& text) { FormulaNameLookup(kind, first, second, text); });
  sheets_ = std::make_unique<TSheets>(this);
  sheets_->Add();
  SetVersion(xvExcel97);
}

TXLSWorkbook::~TXLSWorkbook() {
  // A destructor must not throw, so failures of Clear are swallowed here.
  try {
    Clear();
  } catch (...) {
  }
}

void TXLSWorkbook::SetVersion(TExcelVersion version) {
  version_ = version;
  // The sheets are given the largest record body size of the chosen version.
  recordSize_ = version < xvExcel97 ? 2080 : 8224;
  sheets_->SetMaxRecordSize(recordSize_);
}

void TXLSWorkbook::SetFuncArgSeparator(char value) {
  // Zero selects the system list separator.
  funcArgSeparator_ = value == 0 ? platform::ListSeparator() : value;
}

TXFont* TXLSWorkbook::GetFont() {
  if (fonts_->Count() == 0) {
    platform::ShowMessage(SNoFonts);
    return nullptr;
  }
  return fonts_->GetItem(0);
}

void TXLSWorkbook::SetFont(const TXFont& font) {
  if (TXFont* f = GetFont())
    f->Assign(font);
}

void TXLSWorkbook::ClearData() {
  sheets_->ClearSheets();
  nameDefs_.Clear();
}

void TXLSWorkbook::Clear() {
  // The placed pictures let go of the stored ones before these go.
  for (int i = 0; i < sheets_->Count(); ++i)
    sheets_->GetItem(i)->SheetPictures().Clear();
  if (PictureOptions & (1 << poDeleteTempFiles)) {
    for (int i = 0; i < pictures_->Count(); ++i) {
      const TXLSPicture* picture = pictures_->GetItem(i);
      // Only files marked Temporary whose names are longer than 4 characters are deleted; the
      // result of DeleteFileA is not checked.
      if (picture->GetFilename().size() > 4 && picture->Temporary)
        DeleteFileA(picture->GetFilename().c_str());
    }
  }
  pictures_->Clear();
  areaNames_->Clear();
  ClearData();
  formats_->Reset();
  fonts_->Reset();
  styles_.ClearStyles();
  inFileCharts_.Clear();
  extraObjects_.Clear();
}

std::string TXLSWorkbook::DecodeFormula(const uint8_t* tokens, int length, int column, int row) {
  return DecodeFormulaText(version_, tokens, length, column, row,
                           [this](int kind, int first, int second, std::string& text) {
                             FormulaNameLookup(kind, first, second, text);
                           });
}

void TXLSWorkbook::SetPrintTitles(int sheetIndex, int firstRow, int lastRow, int firstCol, int lastCol) {
  nameDefs_.SetPrintTitles(sheetIndex, firstCol, lastCol, firstRow, lastRow);
}

void TXLSWorkbook::FormulaNameLookup(int kind, int first, int second, std::string& text) {
  auto sheetName = [this](int index) { return StoredNameText(sheets_->GetItem(index)->StoredName()); };
  // Kind 3 names a sheet by index; kind 2 is an external-sheet entry, which falls through to the
  // name table unless it points at this workbook.
  if (kind == 3) {
    text = sheetName(first);
    return;
  }
  if (kind == 2) {
    const TExternSheet* entry = nameDefs_.GetExternSheet(first);
    const TSupBook* book = nameDefs_.GetSupBook(entry->SupBook);
    if (book->EncodedPath == kSelfBook) {
      // A range of sheets shows both ends.
      const bool range = entry->LastSheet != entry->FirstSheet;
      text = TNameDefs::SheetPart(sheetName(entry->FirstSheet), range ? sheetName(entry->LastSheet) : std::string(),
                                  range);
      return;
    }
  }
  // A kind 0 index past the defined names selects an area name: with 5 names, second 7 gives area
  // name 1.
  if (kind == 0 && second > nameDefs_.GetNameCount()) {
    text = areaNames_->GetItem(second - nameDefs_.GetNameCount() - 1)->AreaName();
    return;
  }
  nameDefs_.GetNameText(kind, first, second, text);
}

void TXLSWorkbook::Loaded() {
  for (int i = 0; i < sheets_->Count(); ++i) {
    TSheetPictures& placed = sheets_->GetItem(i)->SheetPictures();
    for (int k = 0; k < placed.Count(); ++k)
      placed[k]->SetPictureName(std::string(placed[k]->GetPictureName()));
  }
}

void TXLSWorkbook::Read() {
  Clear();
  // Beyond Clear's Reset, fonts and formats are also emptied so the reader fills them only from
  // the file.
  fonts_->Clear();
  formats_->Clear();
  TXLSReader reader(*this);
  reader.ReadWorkbook();
  if (AfterRead)
    AfterRead(this);
}

} // namespace xls
