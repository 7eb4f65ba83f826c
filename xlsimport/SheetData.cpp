/*
 * Holds the sheet model: print settings with title ranges, merged areas, the sheet with its cell
 * store, and the sheet collection that owns the shared-string table. Cells are built inside
 * storage from cells_.Place and handed to the store through Put. A string cell keeps only an index
 * into the collection's SST, whose reference counts grow as cells are added. CellAsText reads a
 * cell back as text, going to the workbook for booleans and formulas when there is one. Title
 * ranges are parsed from "first:last" text and then passed on to the workbook.
 */
#include "SheetData.h"

#include "WorkbookLink.h"
#include "XLSResourceStrings.h"
#include "XLSUtils.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/strutil.h"

namespace xls {

// ---- print settings ----

TPrintSettings::TPrintSettings(TSheet* owner) : owner_(owner), horiz_(this), vert_(this) {}

// Resets the page layout and both page-break lists, and leaves Options with only the portrait bit.
// The header, footer and title ranges stay as they are.
void TPrintSettings::Clear() {
  StartingPage = 1;
  Options = 1 << psoPortrait;
  HeaderMargin = 0;
  FooterMargin = 0;
  MarginLeft = MarginRight = MarginTop = MarginBottom = -1.0;
  Copies = 1;
  ScalingFactor = 100;
  horiz_.Clear();
  vert_.Clear();
}

void TPrintSettings::SetHeader(const std::string& text) {
  // A text of 256 bytes or more is refused with a message and the previous header is kept; 255
  // bytes is still accepted.
  if (text.size() >= 256) {
    platform::ShowMessage(SHeaderTooLong);
    return;
  }
  header_ = text;
}

void TPrintSettings::SetFooter(const std::string& text) {
  if (text.size() >= 256) {
    platform::ShowMessage(SFooterTooLong);
    return;
  }
  footer_ = text;
}

// E.g. title rows 0 and 2 give "0:2"; rows cleared by ParseRange give "-1:-1".
std::string TPrintSettings::GetRowsOnEachPage() const { return platform::Format("%d:%d", TitleRow1, TitleRow2); }

std::string TPrintSettings::GetColsOnEachPage() const { return platform::Format("%d:%d", TitleCol1, TitleCol2); }

namespace {

// A decimal integer (optional blanks and sign), -2 when the text is none.
int32_t DecimalOr(const std::string& text) {
  // Only leading blanks are skipped, so "12 " gives -2 while " 12" gives 12.
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  if (i == n)
    return -2;
  long long value = 0;
  for (; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9')
      return -2;
    value = value * 10 + (text[i] - '0');
    // The bound is one past INT32_MAX, so "-2147483648" passes; a positive 2147483648 is refused
    // after the sign is applied.
    if (value > 2147483648LL)
      return -2;
  }
  value = negative ? -value : value;
  if (value > 2147483647LL)
    return -2;
  return static_cast<int32_t>(value);
}

} // namespace

// E.g. "3:7" gives 3 and 7. "-1:5" passes both checks and then becomes -1 and -1. "5:3", "-3:4"
// and ":" are refused. On refusal first and last are left unchanged.
bool TPrintSettings::ParseRange(const std::string& text, int32_t& first, int32_t& last) {
  size_t colon = text.find(':');
  if (colon == std::string::npos)
    return false;
  int32_t a = DecimalOr(text.substr(0, colon));
  if (a < -1)
    return false;
  int32_t b = DecimalOr(text.substr(colon + 1));
  if (b < -1 || a > b)
    return false;
  // A range with a -1 end is stored as -1 at both ends.
  if (a < 0 || b < 0)
    a = b = -1;
  first = a;
  last = b;
  return true;
}

void TPrintSettings::SetRowsOnEachPage(const std::string& text) {
  // A refused text throws, and the workbook is not told of any change.
  if (!ParseRange(text, TitleRow1, TitleRow2))
    throw platform::Exception(SInvalidValue);
  TitlesChanged();
}

void TPrintSettings::SetColsOnEachPage(const std::string& text) {
  if (!ParseRange(text, TitleCol1, TitleCol2))
    throw platform::Exception(SInvalidValue);
  TitlesChanged();
}

// With no owning sheet, or no sheet collection or workbook above it, the new ranges stay local.
void TPrintSettings::TitlesChanged() {
  if (!owner_)
    return;
  TSheets* sheets = owner_->Sheets();
  if (sheets && sheets->GetWorkbook())
    sheets->GetWorkbook()->SetPrintTitles(owner_->Index(), TitleRow1, TitleRow2, TitleCol1, TitleCol2);
}

// ---- merged cells ----

bool TMergedCell::GetValid() const {
  // Col2 and Row2 are exclusive ends, as the inside test shows. Only this area's top-left cell and
  // its last cell are tested against each other area. E.g. this area from column 2, and another
  // area with Col1 0 and Col2 3, makes column 2 fall inside, so the area is invalid.
  if (Col2 < Col1 || Row2 < Row1)
    return false;
  auto inside = [](const TMergedCell* a, int32_t col, int32_t row) {
    return col >= a->Col1 && col < a->Col2 && row >= a->Row1 && row < a->Row2;
  };
  platform::TCollection* c = Collection();
  if (!c)
    return true;
  for (int i = 0; i < c->Count(); ++i) {
    auto* other = static_cast<const TMergedCell*>(c->GetItem(i));
    if (other == this)
      continue;
    if (inside(other, Col1, Row1) || inside(other, Col2 - 1, Row2 - 1))
      return false;
  }
  return true;
}

// ---- sheet ----

TSheet::TSheet(platform::TCollection* collection) : TCollectionItem(collection) {
  // The parts are built before SetName; the pictures take the workbook's pictures only when the
  // collection already has a workbook, and null otherwise.
  columnFormats_ = std::make_unique<TColumnFormats>(this);
  mergedCells_ = std::make_unique<TMergedCells>(this);
  printSettings_ = std::make_unique<TPrintSettings>(this);
  notes_ = std::make_unique<TNotes>(this);
  TWorkbookLink* book = Sheets() ? Sheets()->GetWorkbook() : nullptr;
  sheetPictures_ = std::make_unique<TSheetPictures>(this, book ? book->GetPictures() : nullptr);
  // The lookup finds the sheets and workbook each time it is called, so it works once the sheet is
  // inside a workbook.
  validations_ = std::make_unique<TDataValidations>(this, [this](int kind, int first, int second, std::string& text) {
    if (TSheets* sheets = Sheets())
      if (TWorkbookLink* book = sheets->GetWorkbook())
        book->FormulaNameLookup(kind, first, second, text);
  });
  SetName("Sheet " + std::to_string(ID() + 1));
}

TSheet::~TSheet() = default;

TSheets* TSheet::Sheets() const { return static_cast<TSheets*>(Collection()); }

// The first character is the marker that SetName added, and it is dropped.
std::string TSheet::GetName() const { return name_.empty() ? std::string() : name_.substr(1); }

void TSheet::SetName(const std::string& text) {
  std::string marked = text;
  // An empty name stays empty. "Data" is stored as "\0Data" and read back as "Data". A name
  // starting with '\0' or '\1' is kept as given.
  if (!marked.empty() && marked[0] != '\0' && marked[0] != '\1')
    marked.insert(marked.begin(), '\0');
  // The marked text is compared with the names without their markers, as
  // the reader's renaming relies on.
  if (TSheets* sheets = Sheets()) {
    for (int i = 0; i < sheets->Count(); ++i) {
      if (sheets->GetItem(i)->GetName() == marked) {
        // A name already used is refused with a message and the current name stays.
        platform::ShowMessage(std::string(SSheetNamePrefix) + "\"" + marked + "\"" + SSheetNameSuffix);
        return;
      }
    }
  }
  name_ = marked;
}

void TSheet::Clear() {
  // The first bounds start above the last ones, so the bounds hold no cell.
  FirstCol = 65535;
  LastCol = 0;
  FirstRow = 65535;
  LastRow = 0;
  hyperlinks_.Clear();
  mergedCells_->Clear();
  printSettings_->Clear();
  sheetPictures_->Clear();
  columnFormats_->Clear();
  rowEntries_.clear();
  notes_->Clear();
  validations_->Clear();
  inFileCharts_.Clear();
  ClearCellStorage();
}

void TSheet::Put(TCell* cell) {
  std::unique_ptr<TCell> guard(cell); // freed when the store cannot take it
  cells_.PutCell(cell->Key(), cell);
  // Ownership passes to the store only once PutCell has returned.
  guard.release();
}

void TSheet::AddBlankCell(uint16_t col, uint16_t row, int32_t formatIndex) {
  Put(new (cells_.Place(sizeof(TBlankCell))) TBlankCell(CellKey(col, row), formatIndex));
}

void TSheet::AddBooleanCell(uint16_t col, uint16_t row, int32_t formatIndex, uint8_t value) {
  Put(new (cells_.Place(sizeof(TBooleanCell))) TBooleanCell(CellKey(col, row), formatIndex, value));
}

void TSheet::AddErrorCell(uint16_t col, uint16_t row, int32_t formatIndex, uint8_t errorIndex) {
  Put(new (cells_.Place(sizeof(TErrorCell))) TErrorCell(CellKey(col, row), formatIndex, errorIndex));
}

void TSheet::AddFloatCell(uint16_t col, uint16_t row, int32_t formatIndex, double value) {
  Put(new (cells_.Place(sizeof(TFloatCell))) TFloatCell(CellKey(col, row), formatIndex, value));
}

void TSheet::AddStringCell(uint16_t col, uint16_t row, int32_t formatIndex, const std::string& text) {
  // AddSSTString raises the SST total and reuses an equal 8-bit entry, so equal texts share one
  // index.
  int index = Sheets()->SST().AddSSTString(text);
  Put(new (cells_.Place(sizeof(TStringCell))) TStringCell(CellKey(col, row), formatIndex, index));
}

void TSheet::AddSSTCell(uint16_t col, uint16_t row, int32_t formatIndex, int32_t sstIndex) {
  Put(new (cells_.Place(sizeof(TStringCell))) TStringCell(CellKey(col, row), formatIndex, sstIndex));
  // The index is one read from the file's SST; the cell is already stored when its entry's
  // reference count is raised.
  Sheets()->SST().AddReference(sstIndex);
}

// These cells come from plain new, unlike the Add methods, which build cells in the store's own
// space; any other type throws.
TFormulaCell* TSheet::CreateFormulaCell(uint8_t cellType, const uint8_t* tokens, int32_t tokenLength, int32_t key,
                                        int32_t formatIndex) {
  switch (cellType) {
  case ctNumberFormula: return new TNumberFormulaCell(key, formatIndex, tokens, tokenLength);
  case ctStringFormula: return new TStringFormulaCell(key, formatIndex, tokens, tokenLength);
  case ctBooleanFormula: return new TBooleanFormulaCell(key, formatIndex, tokens, tokenLength);
  case ctErrorFormula: return new TErrorFormulaCell(key, formatIndex, tokens, tokenLength);
  default: throw platform::Exception(SInvalidFormulaCellType);
  }
}

template <class C, class R>
void TSheet::PutFormulaCell(uint16_t col, uint16_t row, int32_t tokenLength, const uint8_t* tokens,
                            int32_t formatIndex, const R& result) {
  auto* c = new (cells_.Place(sizeof(C))) C(CellKey(col, row), formatIndex, tokens, tokenLength);
  c->Result = result;
  Put(c);
}

void TSheet::AddNumberFormulaCell(uint16_t col, uint16_t row, int32_t tokenLength, const uint8_t* tokens,
                                  int32_t formatIndex, double result) {
  PutFormulaCell<TNumberFormulaCell>(col, row, tokenLength, tokens, formatIndex, result);
}

void TSheet::AddStringFormulaCell(uint16_t col, uint16_t row, int32_t tokenLength, const uint8_t* tokens,
                                  int32_t formatIndex, const std::string& result) {
  PutFormulaCell<TStringFormulaCell>(col, row, tokenLength, tokens, formatIndex, result);
}

void TSheet::AddBooleanFormulaCell(uint16_t col, uint16_t row, int32_t tokenLength, const uint8_t* tokens,
                                   int32_t formatIndex, uint8_t result) {
  PutFormulaCell<TBooleanFormulaCell>(col, row, tokenLength, tokens, formatIndex, result);
}

void TSheet::AddErrorFormulaCell(uint16_t col, uint16_t row, int32_t tokenLength, const uint8_t* tokens,
                                 int32_t formatIndex, uint8_t errorCode) {
  // The cell keeps the index from ErrorCodeIndex, not the raw code; CellAsText turns it into a
  // name through CellErrorNames.
  PutFormulaCell<TErrorFormulaCell>(col, row, tokenLength, tokens, formatIndex,
                                    static_cast<uint8_t>(ErrorCodeIndex(errorCode)));
}

void TSheet::AddRowEntry(uint16_t row, uint16_t col1, uint16_t col2, uint16_t height, uint16_t options, uint16_t xf) {
  rowEntries_.push_back({row, col1, col2, height, options, xf});
}

// Returns true only for a number that NumberText formats when the caller passed number; then
// *number is set. Every other case returns false and leaves its text, which is empty for a missing
// or blank cell.
bool TSheet::CellAsText(int column, int row, std::string& text, double* number) {
  text.clear();
  TCell* cell = cells_.FindCell(CellKey(column, row));
  if (!cell)
    return false;
  TWorkbookLink* book = Sheets() ? Sheets()->GetWorkbook() : nullptr;
  auto boolText = [&](uint8_t value) {
    static const std::string kTrue = "TRUE", kFalse = "FALSE";
    if (book)
      return value ? book->GetStrTRUE() : book->GetStrFALSE();
    return value ? kTrue : kFalse;
  };
  auto errorText = [](uint8_t index) { return std::string(CellErrorNames[index & 7]); };
  // The top bit of the type is masked off before the type is compared.
  const uint8_t type = cell->CellType() & 0x7F;
  // With the workbook showing formulas, a formula cell gives its decoded formula, worked out at
  // its own column and row, in place of its result.
  if (type >= ctNumberFormula && type <= ctErrorFormula && book && book->GetShowFormulas()) {
    auto* f = static_cast<TFormulaCell*>(cell);
    text = book->DecodeFormula(f->Tokens(), f->TokenLength(), KeyColumn(f->Key()), KeyRow(f->Key()));
    return false;
  }
  auto numberText = [&](double value) {
    if (!NumberText(value, text) || !number)
      return false;
    *number = value;
    return true;
  };
  switch (type) {
  case ctFloat: return numberText(static_cast<TFloatCell*>(cell)->Value);
  case ctString:
    if (Sheets())
      Sheets()->SST().GetSSTString(static_cast<TStringCell*>(cell)->SSTIndex, text);
    break;
  case ctBoolean: text = boolText(static_cast<TBooleanCell*>(cell)->Value); break;
  case ctError: text = errorText(static_cast<TErrorCell*>(cell)->ErrorIndex); break;
  case ctNumberFormula: return numberText(static_cast<TNumberFormulaCell*>(cell)->Result);
  case ctStringFormula: text = static_cast<TStringFormulaCell*>(cell)->Result; break;
  case ctBooleanFormula: text = boolText(static_cast<TBooleanFormulaCell*>(cell)->Result); break;
  case ctErrorFormula: text = errorText(static_cast<TErrorFormulaCell*>(cell)->Result); break;
  default: break; // blank
  }
  return false;
}

// ---- sheets ----

TSheets::~TSheets() {
  // The string table is emptied before the sheets.
  sst_.Clear();
  TCollection::Clear();
}

void TSheets::ClearSheets() {
  sst_.Clear();
  // Each sheet is cleared before the collection is emptied. One new item is then added, so the
  // collection is never left empty.
  for (int i = 0; i < Count(); ++i)
    GetItem(i)->Clear();
  TCollection::Clear();
  Add();
}

} // namespace xls
