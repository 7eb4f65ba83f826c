/*
 * Reads a workbook file's BIFF record stream into the workbook model. ReadWorkbook opens the
 * stream and checks the leading BOF. It then reads each record into one shared buffer and calls
 * the handler that kDispatch gives for the record's id, skipping records that are longer than the
 * buffer or shorter than the handler's minimum. Handlers write to the workbook's tables or to the
 * sheet that Sheet() returns for currentSheet_. The BOUNDSHEET names gathered first are handed out
 * as each later BOF opens a sheet or chart, and EOF stops reading after the last name. The formula
 * handlers look ahead for shared-formula and STRING records, and they must leave the stream where
 * the main loop expects it.
 */
#include "XLSReader.h"

#include <cmath>
#include <cstring>

#include "AnchorObject.h"
#include "MSORead.h"
#include "SharedFormula.h"
#include "XLSResourceStrings.h"
#include "XLSWorkbook.h"
#include "platform/exceptions.h"
#include "platform/strutil.h"

namespace xls {

namespace {

using R = TXLSReader;

bool IsSharedFormulaId(uint16_t id) { return id == 0x00BC || id == 0x04BC; }
// Records that may stand between a formula and its STRING record.
bool IsFormulaCompanion(uint16_t id) {
  return IsSharedFormulaId(id) || id == 0x0221 || id == 0x0021 || id == 0x0236 || id == 0x0036;
}

} // namespace

// Records that carry nothing kept are read past.
// The minimum length is what a handler reads of a fixed layout.
#define PAST &R::ReadPast
// Each entry holds a record id, the least body length its handler needs and the handler. Order
// does not matter for lookup, but ids must be unique, because the index keeps one slot per id and
// a later duplicate overwrites the earlier one's slot.
static constexpr R::Dispatch kDispatch[] = {
    {0x0000, 8, &R::ReadDimensions},   {0x0200, 8, &R::ReadDimensions},
    {0x0002, 9, &R::ReadIntegerBIFF2}, {0x0003, 15, &R::ReadNumberBIFF2},
    {0x0004, 8, &R::ReadLabelBIFF2},   {0x0005, 9, &R::ReadBoolErrBIFF2},
    {0x0006, 17, &R::ReadFormulaRecord},
    {0x000A, 0, &R::ReadEOF},
    {0x000C, 2, &R::ReadCalcCount}, // CALCCOUNT
    {0x000D, 2, &R::ReadCalcMode}, // CALCMODE
    {0x000E, 1, &R::ReadPrecision}, // PRECISION
    {0x000F, 1, &R::ReadRefMode}, // REFMODE
    {0x0010, 8, &R::ReadDelta}, // DELTA
    {0x0011, 1, &R::ReadIteration}, // ITERATION
    {0x0012, 0, PAST}, // PROTECT: nothing kept
    {0x0013, 0, PAST}, // PASSWORD: the protection hash is not read
    {0x0014, 0, &R::ReadHeader}, // HEADER
    {0x0015, 0, &R::ReadFooter}, // FOOTER
    {0x0016, 0, &R::ReadExternCount},
    {0x0017, 0, &R::ReadExternSheet},
    {0x0018, 0, &R::ReadName}, {0x0218, 0, &R::ReadName},
    {0x0019, 1, &R::ReadWindowProtect}, // WINDOWPROTECT
    {0x001A, 2, &R::ReadVerticalPageBreaks}, // VERTICALPAGEBREAKS
    {0x001B, 2, &R::ReadHorizontalPageBreaks}, // HORIZONTALPAGEBREAKS
    {0x001C, 8, &R::ReadNote}, // NOTE
    {0x001D, 0, PAST}, // SELECTION: nothing kept
    {0x0022, 2, &R::ReadDateMode}, // DATEMODE
    {0x0023, 0, &R::ReadExternName}, {0x0223, 0, &R::ReadExternName},
    {0x0026, 8, &R::ReadLeftMargin}, // LEFTMARGIN
    {0x0027, 8, &R::ReadRightMargin}, // RIGHTMARGIN
    {0x0028, 8, &R::ReadTopMargin}, // TOPMARGIN
    {0x0029, 8, &R::ReadBottomMargin}, // BOTTOMMARGIN
    {0x002A, 1, &R::ReadPrintHeaders}, // PRINTHEADERS
    {0x002B, 1, &R::ReadPrintGridlines}, // PRINTGRIDLINES
    {0x002F, 0, &R::ReadFilePass},
    {0x0031, 0, &R::ReadFont}, {0x0231, 0, &R::ReadFont},
    {0x003D, 9, &R::ReadWindow1}, // WINDOW1
    {0x0040, 2, &R::ReadBackup}, // BACKUP
    {0x0041, 4, &R::ReadPane}, // PANE
    {0x0042, 2, &R::ReadCodepage},
    {0x004D, 0, PAST}, // PLS: nothing kept
    {0x0055, 2, &R::ReadDefColWidth}, // DEFCOLWIDTH
    {0x005C, 0, &R::ReadWriteAccess}, // WRITEACCESS
    {0x005D, 0, &R::ReadObj}, // OBJ
    {0x005F, 1, &R::ReadSaveRecalc}, // SAVERECALC
    {0x007D, 0, &R::ReadColInfo},
    {0x007E, 10, &R::ReadRK}, {0x027E, 10, &R::ReadRK},
    {0x0080, 8, &R::ReadGuts}, // GUTS
    {0x0081, 2, &R::ReadWsBool}, // WSBOOL
    {0x0082, 2, &R::ReadGridSet}, // GRIDSET
    {0x0083, 2, &R::ReadHCenter}, // HCENTER
    {0x0084, 2, &R::ReadVCenter}, // VCENTER
    {0x0085, 7, &R::ReadBoundSheet},
    {0x008C, 4, &R::ReadCountry}, // COUNTRY
    {0x008D, 2, &R::ReadHideObj}, // HIDEOBJ
    {0x00A0, 4, &R::ReadScl}, // SCL
    {0x00A1, 12, &R::ReadSetup}, // SETUP
    {0x00BD, 6, &R::ReadMulRK},
    {0x00BE, 6, &R::ReadMulBlank},
    {0x00D6, 8, &R::ReadRString},
    {0x00DA, 2, &R::ReadBookBool}, // BOOKBOOL
    {0x00E0, 0, &R::ReadXF}, {0x0243, 0, &R::ReadXF}, {0x0443, 0, &R::ReadXF},
    {0x00E1, 0, PAST}, // INTERFACEHDR: nothing kept
    {0x00E2, 0, PAST}, // INTERFACEEND: nothing kept
    {0x00E5, 2, &R::ReadMergedCells}, // MERGEDCELLS
    {0x00EB, 0, &R::ReadMSODrawingGroup},
    {0x00EC, 0, &R::ReadMSODrawing},
    {0x00ED, 0, &R::ReadMSODrawingSelection},
    {0x00FC, 0, &R::ReadSSTRecord},
    {0x00FD, 10, &R::ReadLabelSST},
    {0x00FF, 0, PAST}, // EXTSST: nothing kept
    {0x013D, 0, PAST}, // TABID: nothing kept
    {0x0160, 0, PAST}, // USESELFS: nothing kept
    {0x0161, 0, PAST}, // DSF: nothing kept
    {0x01AE, 0, &R::ReadSupBook},
    {0x01AF, 1, &R::ReadProt4Rev}, // PROT4REV
    {0x01B2, 18, &R::ReadDVal}, // DVAL
    {0x01B6, 0, &R::ReadTXO}, // TXO: a comment's is read with its OBJ
    {0x01B7, 1, &R::ReadRefreshAll}, // REFRESHALL
    {0x01B8, 32, &R::ReadHLink}, // HLINK
    {0x01BC, 0, PAST}, // PROT4REVPASS: nothing kept
    {0x0201, 6, &R::ReadBlank},
    {0x0203, 14, &R::ReadNumber},
    {0x0204, 8, &R::ReadLabel},
    {0x0205, 8, &R::ReadBoolErr},
    {0x0206, 18, &R::ReadFormulaBIFF34}, {0x0406, 18, &R::ReadFormulaBIFF34},
    {0x0208, 16, &R::ReadRow},
    {0x0225, 4, &R::ReadDefaultRowHeight}, // DEFAULTROWHEIGHT
    {0x023E, 2, &R::ReadWindow2}, // WINDOW2
    {0x0293, 0, &R::ReadStyle},
    {0x041E, 0, &R::ReadFormat},
};
#undef PAST

namespace {

// Index of each id's entry plus one, built by the compiler.
struct DispatchIndex {
  // There is one slot for every possible 16-bit id, and 0 means the id has no handler.
  uint8_t entry[65536];
};
constexpr DispatchIndex MakeDispatchIndex() {
  DispatchIndex d{};
  for (size_t i = 0; i < sizeof(kDispatch) / sizeof(kDispatch[0]); ++i)
    d.entry[kDispatch[i].id] = static_cast<uint8_t>(i + 1);
  return d;
}
constexpr DispatchIndex kDispatchIndex = MakeDispatchIndex();
// Stored values run up to the entry count, so the count must stay below 256 for i + 1 to fit in a
// uint8_t.
static_assert(sizeof(kDispatch) / sizeof(kDispatch[0]) < 256, "dispatch entries fit the index");

} // namespace

const R::Dispatch* TXLSReader::FindDispatch(uint16_t id) {
  // This is a single array lookup with no search, and it costs the same for every id.
  const uint8_t i = kDispatchIndex.entry[id];
  return i ? &kDispatch[i - 1] : nullptr;
}

// The drawing-group and drawing readers report pictures and anchored objects back to this reader
// through the callbacks set below.
TXLSReader::TXLSReader(TXLSWorkbook& owner)
    : owner_(owner), group_(std::make_unique<TMSOReadGroup>()), drawing_(std::make_unique<TMSOReadDrawing>()),
      scratchAnchor_(std::make_unique<TAnchorObject>()) {
  // The lambdas capture this, but group_ and drawing_ are owned here, so the callbacks cannot
  // outlive the reader.
  group_->OnPicture = [this](TXLSPicture& picture) { AddStorePicture(picture); };
  drawing_->OnObject = [this](TAnchorObject& object, int32_t id) { AddDrawingObject(object, id); };
}

TXLSReader::~TXLSReader() = default;

// Returns the per-read position to "before any sheet", so that a second ReadWorkbook starts fresh.
// currentSheet_ and sheetNameIndex_ at -1 make the first increment in OnBOF give 0.
void TXLSReader::ClearState() {
  // Nulling the cached pointer is enough to force Sheet() to fetch again, so sheetIndex_ is left
  // as it is.
  sheet_ = nullptr;
  currentSheet_ = -1;
  inSheet_ = false;
  sheetNames_.Clear();
  sheetNameIndex_ = -1;
  dimensioned_.clear();
}

// This caches the sheet pointer and fetches again only when currentSheet_ has moved. currentSheet_
// must name a sheet that exists, which OnBOF ensures by adding sheets up to it.
TSheet& TXLSReader::Sheet() {
  if (sheet_ && sheetIndex_ == currentSheet_)
    return *sheet_;
  TSheet* sheet = owner_.Sheets().GetItem(currentSheet_);
  sheet_ = sheet;
  sheetIndex_ = currentSheet_;
  return *sheet;
}

// Bit 1 selects a signed 30-bit integer in the upper bits, and bit 0 divides the result by 100.
// For example, 403 has both bits set, so v = 400, 400 / 4 = 100, and 100 / 100 = 1.0.
double TXLSReader::DecodeRK(uint32_t value) {
  // The two flag bits are cleared so that they enter neither the integer nor the double's bits.
  const uint32_t v = value & ~3u;
  double d;
  if (value & 2) {
    d = static_cast<double>(static_cast<int32_t>(v) / 4);
  } else {
    // The 30 bits become the high half of a double whose low 32 bits are zero. For example,
    // 0x3FF00000 gives 1.0.
    uint64_t bits = static_cast<uint64_t>(v) << 32;
    std::memcpy(&d, &bits, 8);
  }
  if (value & 1)
    d /= 100;
  return d;
}

void TXLSReader::ReadWorkbook() {
  ClearState();
  stream_.SetExtraObjects(&owner_.ExtraObjects());
  // This cleanup runs on the normal return and on every throw, including the version and BOF
  // checks below. It closes the stream, frees the buffer's memory (the swap releases its capacity,
  // which clear would keep) and drops the shared formulas.
  struct Closer {
    TXLSReader* r;
    ~Closer() {
      r->stream_.Close();
      std::vector<uint8_t>().swap(r->buffer_);
      r->ClearSharedFormulas();
    }
  } closer{this};
  // OpenRead reports the file's version, and every handler later branches on it.
  owner_.SetVersion(stream_.OpenRead(owner_.Filename));
  // A file of no known version (or whose record stream cannot be opened) is
  // not read on in some other layout.
  if (owner_.GetVersion() == xvNone || !stream_.IsOpen())
    throw platform::Exception(SNotAWorkbook);
  // Records longer than this buffer are skipped whole in the loop below, so no handler ever sees a
  // partial body.
  const uint32_t size = owner_.RecordBufferSize();
  buffer_.assign(size, 0);

  // The first record must be a BOF, meaning any id whose low byte is 9; a return below 4 means the
  // stream ended before a full header.
  if (stream_.ReadRecordHeader(header_) < 4 || (header_.id & 0xFF) != 9)
    throw platform::Exception(SBOFMissing);
  if (header_.length > 256)
    throw platform::Exception(SInvalidBOFSize);
  length_ = static_cast<uint32_t>(stream_.Read(buffer_.data(), header_.length));
  // With type 0x0010 in this first BOF, the records that follow go straight to sheet 0. Any other
  // type leaves currentSheet_ at -1 until a later BOF.
  if (Body().U16(2) == 0x0010) {
    currentSheet_ = 0;
    inSheet_ = true;
  }
  owner_.IsMac = owner_.GetVersion() == xvExcel97 && (Body().U32(8) & 0x10) != 0;
  if (owner_.OnProgress)
    owner_.OnProgress(this, 0);

  // Counts every record header read after the first BOF, including skipped ones, so that an error
  // message can say how far reading got.
  int count = 0;
  progressTick_ = 0;
  done_ = false;
  try {
    // The loop ends when ReadEOF or a chart BOF sets done_, or when the stream cannot give a full
    // header.
    while (!done_) {
      if (stream_.ReadRecordHeader(header_) < 4)
        break;
      ++count;
      if (header_.length > size) {
        // The seek is relative to the current position, so the oversized body is passed over and
        // the next header is read.
        stream_.Seek(header_.length, 1);
        continue;
      }
      length_ = static_cast<uint32_t>(stream_.Read(buffer_.data(), header_.length));
      // Progress is reported once every 100 records read, not for each one.
      if (++progressTick_ >= 100)
        Progress();
      if (const Dispatch* d = FindDispatch(header_.id)) {
        // A record shorter than its handler's minimum is dropped without notice, which is what
        // lets handlers read their fixed offsets without checks.
        if (length_ >= d->minLength)
          (this->*d->handler)();
      } else if ((header_.id & 0xFF) == 9) {
        OnBOF();
      }
    }
  } catch (const platform::Exception& e) {
    // Partly read sheets still get their LastRow before the error goes on. Only platform
    // exceptions are rewrapped with the record count; other exceptions pass through, though the
    // cleanup still runs.
    LastRowsFromCells();
    throw platform::Exception(platform::Format(SErrorOnReading, count) + "\r" + e.Message());
  }
  LastRowsFromCells();
  if (owner_.OnProgress)
    owner_.OnProgress(this, 100);
}

// Reports the stream position as a rounded percentage of its size; for example, 512000 of 2048000
// bytes gives 25. The tick is reset even when no callback is set.
void TXLSReader::Progress() {
  progressTick_ = 0;
  if (!owner_.OnProgress)
    return;
  const int32_t total = stream_.GetSize();
  const double ratio = total > 0 ? static_cast<double>(stream_.GetPosition()) / total : 0.0;
  owner_.OnProgress(this, static_cast<int>(std::nearbyint(ratio * 100)));
}

// The first BOF is read in ReadWorkbook, so only later ones arrive here. Every type other than
// 0x0020 is taken as a new sheet.
void TXLSReader::OnBOF() {
  const uint16_t type = Body().U16(2);
  if (type == 0x0020) {
    // A chart sheet (met outside a sheet substream) takes the next name; a
    // chart embedded in a sheet takes the sheet's.
    if (!inSheet_)
      ++sheetNameIndex_;
    TXLSInFileChart* chart = owner_.InFileCharts().Add();
    chart->Name = sheetNames_.Strings(sheetNameIndex_);
    // The whole chart substream, up to its EOF, is stored as raw records, so none of its records
    // reach the dispatch table. length_ is then cleared because the buffer no longer holds this
    // BOF.
    chart->Records().ReadUntilEOF(stream_, buffer_.data(), static_cast<uint32_t>(buffer_.size()));
    length_ = 0;
    // This is the same last-name test as in ReadEOF. With 3 names and a chart sheet at name index
    // 2, 2 < 2 fails and reading stops.
    if (!inSheet_ && !(sheetNames_.Count() > 0 && sheetNameIndex_ < sheetNames_.Count() - 1))
      done_ = true; // the chart sheet took the last name
    return;
  }
  // Name index and sheet index move together here, but a chart sheet moves only the name index.
  // For example, with names A, Chart1 and B, B becomes sheet 1 under name index 2.
  ++sheetNameIndex_;
  ++currentSheet_;
  inSheet_ = true;
  TSheets& sheets = owner_.Sheets();
  // The model gains sheets as needed, so a file with more sheets than the model already holds
  // still fits.
  while (sheets.Count() <= currentSheet_)
    sheets.Add();
  sheets.GetItem(currentSheet_)->SetName(sheetNames_.Strings(sheetNameIndex_));
}

// Sheets that had no DIMENSIONS record take their last row from the cell store, and a result of 0
// or below gives 0. dimensioned_ may be shorter than the sheet list, and missing slots count as
// not dimensioned.
void TXLSReader::LastRowsFromCells() {
  TSheets& sheets = owner_.Sheets();
  for (int i = 0; i < sheets.Count(); ++i) {
    if (static_cast<size_t>(i) < dimensioned_.size() && dimensioned_[static_cast<size_t>(i)])
      continue;
    TSheet* sheet = sheets.GetItem(i);
    const int32_t last = sheet->Cells().LastRow();
    sheet->LastRow = static_cast<uint16_t>(last > 0 ? last : 0);
  }
}

void TXLSReader::ReadEOF() {
  // Shared formulas apply only within their own substream, so they are dropped at each EOF.
  ClearSharedFormulas();
  inSheet_ = false;
  // Reading stops when no names were read or the last name has been used. With 2 names, the
  // globals EOF (index -1) and sheet 0's EOF (index 0 < 1) go on, and sheet 1's EOF stops.
  if (!(sheetNames_.Count() > 0 && sheetNameIndex_ < sheetNames_.Count() - 1))
    done_ = true;
}

// Keeps each name with its stream position as the list object; the names are consumed in order by
// OnBOF.
void TXLSReader::ReadBoundSheet() {
  TRecordView r = Body();
  const uint32_t position = r.U32(0);
  const int count = r.U8(6);
  std::string name;
  if (owner_.GetVersion() < xvExcel97) {
    // Names before Excel 97 are 8-bit bytes with no marker byte.
    name.assign(reinterpret_cast<const char*>(r.At(7)), std::min<size_t>(count, r.Available(7)));
  } else {
    const uint8_t option = r.U8(7);
    const size_t bytes = option == 1 ? 2u * count : static_cast<size_t>(count);
    // The option byte itself becomes the name's leading marker, as TSheet expects. For example,
    // option 1 with count 5 takes 10 bytes after it, cut to what the record holds.
    name.assign(1, static_cast<char>(option));
    name.append(reinterpret_cast<const char*>(r.At(8)), std::min(bytes, r.Available(8)));
  }
  sheetNames_.Add(name, static_cast<platform::TStringList::Object>(position));
}

// Stored bounds are one past the last row and column, so rows 0 to 9 arrive as 10 and give LastRow
// 9, while 0 gives 0. Marking the sheet in dimensioned_ keeps LastRowsFromCells from overwriting
// these bounds.
void TXLSReader::ReadDimensions() {
  TRecordView r = Body();
  int64_t firstRow, rowAfter, firstCol, colAfter;
  if (owner_.GetVersion() == xvExcel97) {
    // The Excel 97 layout needs 12 bytes, more than the table's minimum of 8, which covers the
    // older layout.
    if (r.Length() < 12)
      return;
    firstRow = r.U32(0) & 0xFFFF;
    rowAfter = r.U32(4);
    firstCol = r.U16(8);
    colAfter = r.U16(10);
  } else {
    firstRow = r.U16(0);
    rowAfter = r.U16(2);
    firstCol = r.U16(4);
    colAfter = r.U16(6);
  }
  TSheet& s = Sheet();
  if (dimensioned_.size() <= static_cast<size_t>(currentSheet_))
    dimensioned_.resize(static_cast<size_t>(currentSheet_) + 1);
  dimensioned_[static_cast<size_t>(currentSheet_)] = true;
  s.FirstRow = static_cast<uint16_t>(firstRow);
  s.FirstCol = static_cast<uint16_t>(firstCol);
  s.LastRow = static_cast<uint16_t>(rowAfter > 0 ? rowAfter - 1 : 0);
  s.LastCol = static_cast<uint16_t>(colAfter > 0 ? colAfter - 1 : 0);
}

void TXLSReader::ReadCodepage() { owner_.SetCodepage(Body().U16(0)); }

// An encrypted file is refused. The throw ends reading through the catch in ReadWorkbook, which
// adds the record count.
void TXLSReader::ReadFilePass() { throw platform::Exception(SPasswordProtected); }

void TXLSReader::ReadSSTRecord() {
  // Steps back over the body and the 4-byte header so that the SST reader meets the record from
  // its header and reads it together with its continuations.
  stream_.Seek(-static_cast<int32_t>(length_ + 4), 1);
  owner_.Sheets().ReadSST(stream_);
}

void TXLSReader::ReadFont() { ReadFontRecord(owner_.Fonts(), owner_.GetVersion(), buffer_.data(), length_); }

void TXLSReader::ReadFormat() {
  int index = 0;
  std::string text;
  ReadFormatRecord(owner_.GetVersion(), buffer_.data(), length_, index, text);
  owner_.PutNumberFormat(text, index);
}

void TXLSReader::ReadXF() { ReadXFRecord(owner_.Formats(), owner_.GetVersion(), buffer_.data(), length_); }

void TXLSReader::ReadStyle() { ReadStyleRecord(owner_.Styles(), buffer_.data(), length_); }

// Column formats belong to the current sheet, unlike the workbook-wide tables filled above.
void TXLSReader::ReadColInfo() { ReadColInfoRecord(Sheet().ColumnFormats(), buffer_.data(), length_); }

// ---- names and external references ----

void TXLSReader::ReadName() {
  ReadNameRecord(owner_.NameDefs(), owner_.AreaNames(), owner_.GetVersion(), buffer_.data(), length_);
}

void TXLSReader::ReadSupBook() { ReadSupBookRecord(owner_.NameDefs(), owner_.GetVersion(), buffer_.data(), length_); }

void TXLSReader::ReadExternName() {
  ReadExternNameRecord(owner_.NameDefs(), owner_.GetVersion(), buffer_.data(), length_);
}

void TXLSReader::ReadExternCount() {
  ReadExternCountRecord(owner_.NameDefs(), owner_.GetVersion(), buffer_.data(), length_);
}

void TXLSReader::ReadExternSheet() {
  ReadExternSheetRecord(owner_.NameDefs(), owner_.GetVersion(), buffer_.data(), length_);
}

// ---- cells ----

bool TXLSReader::CellHeader(uint16_t& row, uint16_t& col, int32_t& xf, bool biff2) {
  // In BIFF2 the column is a single byte and there is no XF index, so xf is -1 and the check below
  // never fails.
  TRecordView r = Body();
  row = r.U16(0);
  if (biff2) {
    col = r.U8(2);
    xf = -1;
  } else {
    col = r.U16(2);
    xf = r.U16(4);
  }
  // Cells of columns above 255 are dropped rather than taken modulo 256 by
  // the cell key, where they would replace the cells of columns 0 to 255.
  return col <= 255;
}

void TXLSReader::ReadBlank() {
  uint16_t row, col;
  int32_t xf;
  if (CellHeader(row, col, xf))
    Sheet().AddBlankCell(col, row, xf);
}

void TXLSReader::ReadMulBlank() {
  TRecordView r = Body();
  const uint16_t row = r.U16(0), first = r.U16(2);
  // The body holds a 4-byte row and first column, one 2-byte XF per cell and a 2-byte last column.
  // For example, a length of 12 gives 3 cells.
  const int count = static_cast<int>((length_ - 6) / 2);
  TSheet& s = Sheet();
  // Columns above 255 are dropped, as in CellHeader.
  for (int i = 0; i < count && first + i <= 255; ++i)
    s.AddBlankCell(static_cast<uint16_t>(first + i), row, r.U16(4 + 2 * i));
}

void TXLSReader::ReadNumber() {
  uint16_t row, col;
  int32_t xf;
  double d;
  // memcpy is used because the double at offset 6 need not be aligned. The minimum of 14 ensures
  // that all 8 bytes are present.
  std::memcpy(&d, buffer_.data() + 6, 8);
  if (CellHeader(row, col, xf))
    Sheet().AddFloatCell(col, row, xf, d);
}

void TXLSReader::ReadRK() {
  uint16_t row, col;
  int32_t xf;
  if (CellHeader(row, col, xf))
    Sheet().AddFloatCell(col, row, xf, DecodeRK(Body().U32(6)));
}

void TXLSReader::ReadMulRK() {
  TRecordView r = Body();
  const uint16_t row = r.U16(0), first = r.U16(2);
  // Each cell takes 6 bytes: an XF index and then a 4-byte RK value. For example, a length of 18
  // gives 2 cells.
  const int count = static_cast<int>((length_ - 6) / 6);
  TSheet& s = Sheet();
  // Columns above 255 are dropped, as in CellHeader.
  for (int i = 0; i < count && first + i <= 255; ++i)
    s.AddFloatCell(static_cast<uint16_t>(first + i), row, r.U16(4 + 6 * i), DecodeRK(r.U32(6 + 6 * i)));
}

namespace {

// The count's characters from the offset: UTF-16 units converted with the
// system code page, or 8-bit characters; cut to what the record holds.
std::string CellText(const TRecordView& r, size_t at, size_t count, bool wide) {
  if (!wide)
    return std::string(reinterpret_cast<const char*>(r.At(at)), std::min(count, r.Available(at)));
  // Only whole UTF-16 units are taken, so an odd trailing byte is dropped.
  const size_t n = std::min(count, r.Available(at) / 2);
  std::wstring units(n, L'\0');
  for (size_t i = 0; i < n; ++i)
    units[i] = static_cast<wchar_t>(r.U16(at + 2 * i));
  return platform::WideToAnsi(units.data(), n);
}

} // namespace

void TXLSReader::ReadLabel() {
  uint16_t row, col;
  int32_t xf;
  if (!CellHeader(row, col, xf))
    return;
  TRecordView r = Body();
  const size_t count = r.U16(6);
  const uint8_t option = r.U8(8);
  std::string text;
  // An option byte of 0 or 1 at offset 8 is read as a BIFF8 string starting at 9. Anything else,
  // or an empty text, is read as 8-bit characters from offset 8.
  if (count && option <= 1)
    text = CellText(r, 9, count, option == 1);
  else
    text = CellText(r, 8, count, false);
  Sheet().AddStringCell(col, row, xf, text);
}

void TXLSReader::ReadRString() {
  uint16_t row, col;
  int32_t xf;
  if (!CellHeader(row, col, xf))
    return;
  TRecordView r = Body();
  const size_t count = r.U16(6);
  std::string text;
  // BIFF8 stores the text as a BIFF8 string: an option byte (bit 0: UTF-16
  // characters) before it. The formatting runs after the text are not kept.
  if (owner_.GetVersion() == xvExcel97)
    text = CellText(r, 9, count, (r.U8(8) & 1) != 0);
  else
    text = CellText(r, 8, count, false);
  Sheet().AddStringCell(col, row, xf, text);
}

void TXLSReader::ReadLabelSST() {
  uint16_t row, col;
  int32_t xf;
  if (CellHeader(row, col, xf))
    Sheet().AddSSTCell(col, row, xf, static_cast<int32_t>(Body().U32(6)));
}

void TXLSReader::ReadBoolErr() {
  uint16_t row, col;
  int32_t xf;
  if (!CellHeader(row, col, xf))
    return;
  TRecordView r = Body();
  // Byte 7 chooses between a boolean and an error. An error's file code is turned into the index
  // that error cells store.
  if (r.U8(7) == 0)
    Sheet().AddBooleanCell(col, row, xf, r.U8(6));
  else
    Sheet().AddErrorCell(col, row, xf, static_cast<uint8_t>(ErrorCodeIndex(r.U8(6))));
}

// BIFF2 BOOLERR is dispatched and read as a boolean or error cell rather
// than passed over, so that the booleans and errors of BIFF2 sheets are not
// lost.
void TXLSReader::ReadBoolErrBIFF2() {
  uint16_t row, col;
  int32_t xf;
  // BIFF2 values start at offset 7. Because the column is one byte, CellHeader cannot refuse it,
  // so its result is not checked.
  CellHeader(row, col, xf, true);
  TRecordView r = Body();
  if (r.U8(8) == 0)
    Sheet().AddBooleanCell(col, row, xf, r.U8(7));
  else
    Sheet().AddErrorCell(col, row, xf, static_cast<uint8_t>(ErrorCodeIndex(r.U8(7))));
}

void TXLSReader::ReadIntegerBIFF2() {
  uint16_t row, col;
  int32_t xf;
  CellHeader(row, col, xf, true);
  // The unsigned 16-bit value is stored as a float cell.
  Sheet().AddFloatCell(col, row, xf, Body().U16(7));
}

void TXLSReader::ReadNumberBIFF2() {
  uint16_t row, col;
  int32_t xf;
  CellHeader(row, col, xf, true);
  double d;
  std::memcpy(&d, buffer_.data() + 7, 8);
  Sheet().AddFloatCell(col, row, xf, d);
}

void TXLSReader::ReadLabelBIFF2() {
  uint16_t row, col;
  int32_t xf;
  CellHeader(row, col, xf, true);
  TRecordView r = Body();
  std::string text(reinterpret_cast<const char*>(r.At(8)), std::min<size_t>(r.U8(7), r.Available(8)));
  Sheet().AddStringCell(col, row, xf, text);
}

void TXLSReader::ReadRow() {
  TRecordView r = Body();
  const uint16_t row = r.U16(0), height = r.U16(6), xf = r.U16(14);
  // The row entry is kept whatever the height, but only heights other than 255 are passed to
  // OnRow.
  if (owner_.OnRow && height != 255)
    owner_.OnRow(this, row, xf, height);
  Sheet().AddRowEntry(row, r.U16(2), r.U16(4), height, r.U16(12), xf);
}

// ---- formulas ----

void TXLSReader::ReadFormulaRecord() {
  TRecordView r = Body();
  // Before Excel 3.0 the layout is the BIFF2 one: a one-byte column, the result at 7, the token
  // length at 16, the tokens at 17 and no XF index, so xf is -1.
  if (owner_.GetVersion() < xvExcel30) {
    const uint16_t row = r.U16(0), col = r.U8(2);
    const int tokenLength = static_cast<int>(std::min<size_t>(r.U8(16), r.Available(17)));
    const uint8_t* result = buffer_.data() + 7;
    // Both 0xFF bytes at the end of the 8 result bytes mark a result that is not a number, and its
    // type is in the first byte.
    if (result[6] == 0xFF && result[7] == 0xFF) {
      ReadFormulaResult(col, row, tokenLength, buffer_.data() + 17, result, -1);
    } else {
      double d;
      std::memcpy(&d, result, 8);
      Sheet().AddNumberFormulaCell(col, row, tokenLength, buffer_.data() + 17, -1, d);
    }
    return;
  }
  // The later layout has a 22-byte fixed part, longer than the table's minimum of 17, which covers
  // the BIFF2 form.
  if (length_ < 22)
    return;
  uint16_t row, col;
  int32_t xf;
  if (!CellHeader(row, col, xf))
    return;
  const uint16_t flags = r.U16(14);
  int tokenLength = static_cast<int>(std::min<size_t>(r.U16(20), r.Available(22)));
  // Flag bit 3 together with a first token byte of 1 makes the code take the tokens from a shared
  // formula. If the next record is a shared-formula record, it is stored first, since it may
  // define the range this cell lies in; any other record is stepped back over so the main loop
  // reads it.
  if ((flags & 0x0008) && tokenLength > 0 && buffer_[22] == 1) {
    TBIFFHeader h;
    const int32_t n = stream_.ReadRecordHeader(h);
    if (n == 4 && IsSharedFormulaId(h.id))
      StoreSharedFormula(h.length);
    else if (n > 0)
      stream_.Seek(-n, 1);
    // Any stored range covering the cell applies, not only one stored just now. A result of -1
    // keeps the record's own tokens.
    const int applied = ApplySharedFormula(col, row);
    if (applied >= 0)
      tokenLength = applied;
  }
  uint8_t result[8];
  std::memcpy(result, buffer_.data() + 6, 8);
  const uint8_t* tokens = buffer_.data() + 22;
  // For a marked result, types 0 to 2 (string, boolean, error) go to ReadFormulaResult. Type 3
  // becomes an empty string result, and other types add no cell.
  if (result[6] == 0xFF && result[7] == 0xFF) {
    if (result[0] <= 2)
      ReadFormulaResult(col, row, tokenLength, tokens, result, xf);
    else if (result[0] == 3)
      Sheet().AddStringFormulaCell(col, row, tokenLength, tokens, xf, std::string());
    return;
  }
  // A number formula with no tokens is not stored.
  if (tokenLength == 0)
    return;
  double d;
  std::memcpy(&d, result, 8);
  Sheet().AddNumberFormulaCell(col, row, tokenLength, tokens, xf, d);
}

void TXLSReader::ReadFormulaBIFF34() {
  uint16_t row, col;
  int32_t xf;
  if (!CellHeader(row, col, xf))
    return;
  TRecordView r = Body();
  const int tokenLength = static_cast<int>(std::min<size_t>(r.U16(16), r.Available(18)));
  uint8_t result[8];
  std::memcpy(result, buffer_.data() + 6, 8);
  double d;
  std::memcpy(&d, result, 8);
  // The raw result is always stored as a number formula first. For a marked result,
  // ReadFormulaResult then adds a cell of that type at the same column and row.
  Sheet().AddNumberFormulaCell(col, row, tokenLength, buffer_.data() + 18, xf, d);
  if (result[6] == 0xFF && result[7] == 0xFF)
    ReadFormulaResult(col, row, tokenLength, buffer_.data() + 18, result, xf);
}

void TXLSReader::ReadFormulaResult(uint16_t col, uint16_t row, int tokenLength, const uint8_t* tokens,
                                   const uint8_t* resultBytes, int32_t xf) {
  // The look-ahead below overwrites the record buffer.
  std::vector<uint8_t> copy(tokens, tokens + tokenLength);
  uint8_t result[8];
  std::memcpy(result, resultBytes, 8);
  switch (result[0]) {
  case 0: {
    std::string text;
    // When no STRING record follows, no cell is added for a string result.
    if (ReadStringResult(text))
      Sheet().AddStringFormulaCell(col, row, tokenLength, copy.data(), xf, text);
    break;
  }
  case 1: Sheet().AddBooleanFormulaCell(col, row, tokenLength, copy.data(), xf, result[2]); break;
  case 2: Sheet().AddErrorFormulaCell(col, row, tokenLength, copy.data(), xf, result[2]); break;
  default: break;
  }
}

// Looks ahead for the STRING record that holds a formula's text result, returning false with the
// stream position restored when none comes next.
bool TXLSReader::ReadStringResult(std::string& text) {
  const int32_t start = stream_.GetPosition();
  const uint32_t size = static_cast<uint32_t>(buffer_.size());
  TBIFFHeader h;
  bool stepped = false;
  // Shared-formula, array and table records may stand before the STRING.
  for (;;) {
    if (stream_.ReadRecordHeader(h) < 4)
      break;
    // Companion records (shared-formula, array and table) are skipped to reach the STRING.
    if (!IsFormulaCompanion(h.id))
      break;
    stepped = true;
    stream_.Seek(h.length, 1);
  }
  const bool biff2 = h.id == 0x0007;
  // Only the BIFF2 or the later STRING id is accepted, and a body that would overrun the buffer
  // counts as absent.
  if ((h.id != 0x0207 && !biff2) || h.length > size) {
    stream_.Seek(start, 0);
    return false;
  }
  length_ = static_cast<uint32_t>(stream_.Read(buffer_.data(), h.length));
  TRecordView r = Body();
  const TExcelVersion version = owner_.GetVersion();
  if (biff2) {
    ReadBiffString(version, r.At(1), r.U8(0), r.Available(1), text);
  } else {
    const size_t count = r.U16(0);
    ReadBiffString(version, r.At(2), static_cast<int>(count), r.Available(2), text);
    // The rest of a long text follows in CONTINUE records (BIFF8: each
    // begins with its own option byte).
    size_t have = version == xvExcel97 ? (r.U8(2) ? (r.Available(3) / 2) : r.Available(3)) : r.Available(2);
    while (have < count) {
      const int32_t before = stream_.GetPosition();
      TBIFFHeader c;
      const int32_t n = stream_.ReadRecordHeader(c);
      // Reading stops at a record that is not a continuation, is oversized or is empty, and that
      // record is stepped back over so the main loop reads it.
      if (n < 4 || c.id != 0x003C || c.length > size || c.length == 0) {
        stream_.Seek(before, 0);
        break;
      }
      length_ = static_cast<uint32_t>(stream_.Read(buffer_.data(), c.length));
      TRecordView p = Body();
      std::string piece;
      size_t got;
      if (version == xvExcel97) {
        ReadBiffString(version, p.At(0), static_cast<int>(count - have), p.Length(), piece);
        // In BIFF8 each piece has its own option byte, so the encoding can change mid-text, and
        // got counts only the characters after that byte.
        got = p.U8(0) ? p.Available(1) / 2 : p.Available(1);
      } else {
        ReadBiffString(version, p.At(0), static_cast<int>(count - have), p.Length(), piece);
        got = p.Length();
      }
      text += piece;
      // A piece that adds no characters ends the loop, which otherwise would never reach count.
      if (got == 0)
        break;
      have += got;
    }
  }
  // After skipping companions, the stream goes back to before them so the main loop dispatches
  // them. The main loop then meets the STRING again, finds no entry for it and passes it by.
  // Without companions the STRING stays consumed.
  if (stepped)
    stream_.Seek(start, 0);
  return true;
}

// This is called just after the record's header was read. An oversized record is stepped back over
// by its 4 header bytes so that the main loop reads it, and there it is skipped.
void TXLSReader::StoreSharedFormula(uint16_t length) {
  // A record longer than the buffer counts as absent.
  if (length > buffer_.size()) {
    stream_.Seek(-4, 1);
    return;
  }
  std::vector<uint8_t> body(length);
  const int32_t n = stream_.Read(body.data(), length);
  TRecordView r(body.data(), static_cast<size_t>(n > 0 ? n : 0));
  SharedFormula f;
  f.row1 = r.U16(0);
  f.row2 = r.U16(2);
  f.col1 = r.U8(4);
  f.col2 = r.U8(5);
  // The range uses 16-bit rows and 8-bit columns; the token length is at offset 8 and the tokens
  // follow at 10, cut to what the body holds. Stored formulas last until ReadEOF or the end of
  // reading.
  const size_t tokenLength = std::min<size_t>(r.U16(8), r.Available(10));
  f.tokens.assign(r.At(10), r.At(10) + tokenLength);
  shared_.push_back(std::move(f));
}

// The first stored range that contains the cell wins. buffer_ must still hold that cell's formula
// record, because its tokens and token length are overwritten in place.
int TXLSReader::ApplySharedFormula(uint16_t col, uint16_t row) {
  for (const SharedFormula& f : shared_) {
    if (f.col1 <= col && col <= f.col2 && f.row1 <= row && row <= f.row2) {
      const size_t n = f.tokens.size();
      if (22 + n > buffer_.size())
        return -1; // does not fit: the record keeps its own token
      std::memcpy(buffer_.data() + 22, f.tokens.data(), n);
      // The new token length goes into bytes 20 and 21, low byte first, the same place the record
      // keeps its own.
      buffer_[20] = static_cast<uint8_t>(n);
      buffer_[21] = static_cast<uint8_t>(n >> 8);
      // The copied tokens are then rewritten relative to this cell's column and row.
      AdjustSharedFormula(owner_.GetVersion() == xvExcel97, buffer_.data() + 22, static_cast<int>(n), col, row);
      return static_cast<int>(n);
    }
  }
  return -1;
}

// Reads the next record only when it has the given id; any other record is stepped back over so
// the main loop reads it. A matching body longer than the buffer is skipped and leaves length_ at
// 0, so the handler sees an empty body. header_ then describes the followed record.
bool TXLSReader::ReadFollowing(uint16_t id) {
  TBIFFHeader h;
  const int32_t n = stream_.ReadRecordHeader(h);
  if (n < 4 || h.id != id) {
    if (n > 0)
      stream_.Seek(-n, 1);
    return false;
  }
  header_ = h;
  if (h.length > buffer_.size()) {
    stream_.Seek(h.length, 1);
    length_ = 0;
  } else {
    const int32_t got = stream_.Read(buffer_.data(), h.length);
    length_ = static_cast<uint32_t>(got > 0 ? got : 0);
  }
  return true;
}

} // namespace xls
