#include "XLSWorkbook.h"

#include "XLSReader.h"
#include "XLSResourceStrings.h"
#include "platform/messages.h"
#include "platform/strutil.h"

namespace xls {

TXLSWorkbook::TXLSWorkbook() {
  funcArgSeparator_ = platform::ListSeparator();
  Workbook.Left = 100;
  Workbook.Top = 100;
  Workbook.Width = 10000;
  Workbook.Height = 7000;
  Workbook.SelectedTab = 0;
  Workbook.Options = (1 << woHScroll) | (1 << woVScroll) | (1 << woTabs);
  fonts_ = std::make_unique<TXFonts>(this);
  formats_ = std::make_unique<TCellFormats>(this, fonts_.get());
  formats_->Add();
  sheets_ = std::make_unique<TSheets>(this);
  sheets_->Add();
  SetVersion(xvExcel97);
}

TXLSWorkbook::~TXLSWorkbook() {
  try {
    Clear();
  } catch (...) {
  }
}

void TXLSWorkbook::SetVersion(TExcelVersion version) {
  version_ = version;
  recordSize_ = version < xvExcel97 ? 2080 : 8224;
  sheets_->SetMaxRecordSize(recordSize_);
}

void TXLSWorkbook::SetFuncArgSeparator(char value) {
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

void TXLSWorkbook::ClearData() { sheets_->ClearSheets(); }

void TXLSWorkbook::Clear() {
  // Pictures are emptied here once the picture reader exists.
  ClearData();
  nameDefs_.Clear();
  formats_->Reset();
  fonts_->Reset();
  styles_.ClearStyles();
  inFileCharts_.Clear();
  extraObjects_.Clear();
}

void TXLSWorkbook::Read() {
  Clear();
  fonts_->Clear();
  formats_->Clear();
  TXLSReader reader(*this);
  reader.ReadWorkbook();
  if (AfterRead)
    AfterRead(this);
}

} // namespace xls
