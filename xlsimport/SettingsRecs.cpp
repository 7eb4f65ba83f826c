// Handlers of the workbook and sheet settings records: calculation, window
// and zoom, print setup, margins, header and footer, page breaks, merged
// areas and hyperlinks. Each reads the body of the current record through
// its view (nothing past the body) and stores what it finds in the model;
// the dispatch table skips records shorter than what a handler reads of a
// fixed layout.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "XLSReader.h"
#include "XLSWorkbook.h"

namespace xls {

namespace {

template <class Set>
void Put(Set& set, int member, bool on) {
  const Set bit = static_cast<Set>(1u << member);
  set = static_cast<Set>(on ? (set | bit) : (set & ~bit));
}

// Class id of the URL moniker {79EAC9E0-BAF9-11CE-8C82-00AA004BA90B} as stored.
constexpr uint8_t kUrlMoniker[16] = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                     0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};

// A HEADER or FOOTER text; false for an empty record, which changes nothing.
bool HeaderFooterText(const TRecordView& r, TExcelVersion version, std::string& text) {
  if (r.Length() == 0)
    return false;
  if (version == xvExcel97)
    ReadBiffString(version, r.At(2), r.U16(0), r.Available(2), text);
  else
    ReadBiffString(version, r.At(1), r.U8(0), r.Available(1), text);
  return true;
}

} // namespace

// ---- workbook records ----

void TXLSReader::ReadCalcMode() {
  switch (Body().U16(0)) {
  case 0: owner_.OptionsDialog.CalcMode = cmManual; break;
  case 1: owner_.OptionsDialog.CalcMode = cmAutomatic; break;
  case 0xFFFF: owner_.OptionsDialog.CalcMode = cmAutoExTables; break;
  default: break;
  }
}

// The record holds 1 for full precision and 0 for precision as displayed.
void TXLSReader::ReadPrecision() { owner_.OptionsDialog.PrecisionAsDisplayed = Body().U8(0) == 0; }

void TXLSReader::ReadWindowProtect() { owner_.BookProtected = Body().U8(0) == 1; }

void TXLSReader::ReadDateMode() { owner_.Date1904 = Body().U16(0) == 1; }

// The BIFF5 and BIFF8 layout for every version; an earlier record's hidden
// byte stands where the option word begins.
void TXLSReader::ReadWindow1() {
  TRecordView r = Body();
  TWorkbookData& w = owner_.Workbook;
  w.Left = r.U16(0);
  w.Top = r.U16(2);
  w.Width = r.U16(4);
  w.Height = r.U16(6);
  const uint16_t options = r.U16(8);
  TWorkbookOptions o = 0;
  Put(o, woHidden, options & 0x0001);
  Put(o, woIconized, options & 0x0002);
  Put(o, woHScroll, options & 0x0008);
  Put(o, woVScroll, options & 0x0010);
  Put(o, woTabs, options & 0x0020);
  w.Options = o;
  w.SelectedTab = r.U16(10);
}

void TXLSReader::ReadBackup() { owner_.Backup = Body().U16(0) != 0; }

// BIFF8 names are not read. Earlier ones: the first 31 bytes, length byte
// included, trimmed of blanks and control characters at both ends.
void TXLSReader::ReadWriteAccess() {
  if (owner_.GetVersion() == xvExcel97) {
    owner_.UserName.clear();
    return;
  }
  TRecordView r = Body();
  const char* p = reinterpret_cast<const char*>(r.Data());
  size_t first = 0, last = std::min<size_t>(31, r.Length());
  while (first < last && static_cast<uint8_t>(p[first]) <= ' ')
    ++first;
  while (last > first && static_cast<uint8_t>(p[last - 1]) <= ' ')
    --last;
  owner_.UserName.assign(p + first, last - first);
}

void TXLSReader::ReadSaveRecalc() { owner_.SaveRecalc = Body().U8(0); }

void TXLSReader::ReadCountry() {
  owner_.DefaultCountry = Body().U16(0);
  owner_.SystemCountry = Body().U16(2);
}

void TXLSReader::ReadHideObj() {
  switch (Body().U16(0)) {
  case 0: owner_.OptionsDialog.ShowObjects = soShowAll; break;
  case 1: owner_.OptionsDialog.ShowObjects = soPlaceholders; break;
  case 2: owner_.OptionsDialog.ShowObjects = soHideAll; break;
  default: break;
  }
}

// The record holds 1 when external link values are not saved.
void TXLSReader::ReadBookBool() { owner_.OptionsDialog.SaveExtLinkVal = Body().U16(0) == 0; }

void TXLSReader::ReadProt4Rev() { owner_.Prot4Rev = Body().U8(0); }

void TXLSReader::ReadRefreshAll() { owner_.RefreshAll = Body().U8(0) == 1; }

// ---- sheet records ----

void TXLSReader::ReadCalcCount() { Sheet().CalcCount = Body().U16(0); }

void TXLSReader::ReadRefMode() { Put(Sheet().Options, soR1C1Mode, Body().U8(0) == 0); }

void TXLSReader::ReadDelta() { Sheet().Delta = Body().F64(0); }

void TXLSReader::ReadIteration() { Put(Sheet().Options, soIteration, Body().U8(0) != 0); }

void TXLSReader::ReadHeader() {
  TPrintSettings& p = Sheet().PrintSettings();
  std::string text;
  if (HeaderFooterText(Body(), owner_.GetVersion(), text))
    p.SetHeader(text);
}

void TXLSReader::ReadFooter() {
  TPrintSettings& p = Sheet().PrintSettings();
  std::string text;
  if (HeaderFooterText(Body(), owner_.GetVersion(), text))
    p.SetFooter(text);
}

// A count of entries, then per entry the column after the break (BIFF8:
// with the first and last row it spans). Entries the body does not hold
// are not read.
void TXLSReader::ReadVerticalPageBreaks() {
  const TExcelVersion version = owner_.GetVersion();
  if (version != xvExcel97 && version != xvExcel50)
    return;
  TVertPagebreaks& breaks = Sheet().PrintSettings().VertPagebreaks();
  TRecordView r = Body();
  const size_t width = version == xvExcel97 ? 6 : 2;
  const size_t count = std::min<size_t>(r.U16(0), r.Available(2) / width);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 2 + i * width;
    TVertPagebreak* b = breaks.Add();
    b->Col = r.U16(at) - 1;
    if (version == xvExcel97) {
      b->Row1 = r.U16(at + 2);
      b->Row2 = r.U16(at + 4);
    } else {
      b->Row1 = 0;
      b->Row2 = 65535;
    }
  }
}

// As the vertical breaks, with rows and columns exchanged.
void TXLSReader::ReadHorizontalPageBreaks() {
  const TExcelVersion version = owner_.GetVersion();
  if (version != xvExcel97 && version != xvExcel50)
    return;
  THorizPagebreaks& breaks = Sheet().PrintSettings().HorizPagebreaks();
  TRecordView r = Body();
  const size_t width = version == xvExcel97 ? 6 : 2;
  const size_t count = std::min<size_t>(r.U16(0), r.Available(2) / width);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 2 + i * width;
    THorizPagebreak* b = breaks.Add();
    b->Row = r.U16(at) - 1;
    if (version == xvExcel97) {
      b->Col1 = r.U16(at + 2);
      b->Col2 = r.U16(at + 4);
    } else {
      b->Col1 = 0;
      b->Col2 = 255;
    }
  }
}

void TXLSReader::ReadLeftMargin() { Sheet().PrintSettings().MarginLeft = Body().F64(0); }

void TXLSReader::ReadRightMargin() { Sheet().PrintSettings().MarginRight = Body().F64(0); }

void TXLSReader::ReadTopMargin() { Sheet().PrintSettings().MarginTop = Body().F64(0); }

void TXLSReader::ReadBottomMargin() { Sheet().PrintSettings().MarginBottom = Body().F64(0); }

void TXLSReader::ReadPrintHeaders() { Put(Sheet().PrintSettings().Options, psoRowColHeading, Body().U8(0) != 0); }

void TXLSReader::ReadPrintGridlines() { Put(Sheet().PrintSettings().Options, psoGridlines, Body().U8(0) != 0); }

// Frozen or split, the two positions are taken as they are.
void TXLSReader::ReadPane() {
  TSheet& s = Sheet();
  TRecordView r = Body();
  s.FixedRows = r.U16(2);
  s.FixedCols = r.U8(0);
}

void TXLSReader::ReadDefColWidth() { Sheet().DefaultColWidth = Body().U16(0); }

void TXLSReader::ReadGuts() {
  TSheet& s = Sheet();
  TRecordView r = Body();
  s.RowGutter = r.U16(0);
  s.ColGutter = r.U16(2);
  s.RowOutlineLevels = r.U16(4);
  s.ColOutlineLevels = r.U16(6);
}

void TXLSReader::ReadWsBool() {
  TSheet& s = Sheet();
  const uint16_t v = Body().U16(0);
  TWorkspaceOptions o = 0;
  Put(o, woShowAutoBreaks, v & 0x0001);
  Put(o, woApplyStyles, v & 0x0020);
  Put(o, woRowSumsBelow, v & 0x0040);
  Put(o, woColSumsRight, v & 0x0080);
  Put(o, woFitToPage, v & 0x0100);
  Put(o, woOutlineSymbols, v & 0x0400);
  s.WorkspaceOptions = o;
}

void TXLSReader::ReadGridSet() { Sheet().GridSet = Body().U16(0); }

void TXLSReader::ReadHCenter() { Put(Sheet().PrintSettings().Options, psoHorizCenter, Body().U16(0) != 0); }

void TXLSReader::ReadVCenter() { Put(Sheet().PrintSettings().Options, psoVertCenter, Body().U16(0) != 0); }

// Numerator over denominator in percent, halves to even; a zero
// denominator leaves the zoom.
void TXLSReader::ReadScl() {
  TSheet& s = Sheet();
  TRecordView r = Body();
  const uint16_t numerator = r.U16(0), denominator = r.U16(2);
  if (denominator == 0)
    return;
  s.Zoom = static_cast<uint16_t>(std::nearbyint(static_cast<double>(numerator) / denominator * 100));
}

// Scale, first page and the print options every version holds; the header
// and footer margins and the copies only when the body holds them (BIFF5
// on). The paper size stays as it is.
void TXLSReader::ReadSetup() {
  TPrintSettings& p = Sheet().PrintSettings();
  TRecordView r = Body();
  p.ScalingFactor = r.U16(2);
  p.StartingPage = r.U16(4);
  const uint16_t options = r.U16(10);
  Put(p.Options, psoLeftToRight, options & 0x0001);
  Put(p.Options, psoPortrait, options & 0x0002);
  Put(p.Options, psoNoColor, options & 0x0008);
  Put(p.Options, psoDraftQuality, options & 0x0010);
  Put(p.Options, psoNotes, options & 0x0020);
  if (r.Has(16, 8))
    p.HeaderMargin = r.F64(16);
  if (r.Has(24, 8))
    p.FooterMargin = r.F64(24);
  if (r.Has(32, 2))
    p.Copies = r.U16(32);
}

// A count, then per area its first and last row and first and last column;
// areas the body does not hold are not read.
void TXLSReader::ReadMergedCells() {
  TMergedCells& cells = Sheet().MergedCells();
  TRecordView r = Body();
  const size_t count = std::min<size_t>(r.U16(0), r.Available(2) / 8);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = 2 + i * 8;
    TMergedCell* m = cells.Add();
    m->Row1 = r.U16(at);
    m->Row2 = r.U16(at + 2);
    m->Col1 = r.U16(at + 4);
    m->Col2 = r.U16(at + 6);
  }
}

// Two layouts are known, both of an absolute link through a URL moniker:
// option flags 0x03 (the moniker at 32) and 0x17 (a description of c
// characters, zero included, at 36, the moniker after it). The moniker is
// its class id, the byte count of its text and the UTF-16 text. Any other
// layout, a moniker of another class (a file, say) and texts that run past
// the body store nothing.
void TXLSReader::ReadHLink() {
  TSheet& s = Sheet();
  TRecordView r = Body();
  const uint32_t flags = r.U32(28);
  uint64_t moniker;
  std::string first;
  if (flags == 0x03) {
    moniker = 32;
  } else if (flags == 0x17) {
    const uint64_t c = r.U32(32);
    if (!r.Has(36, 2 * c))
      return;
    first = r.Utf16Text(36, c > 0 ? c - 1 : 0);
    moniker = 36 + 2 * c;
  } else {
    return;
  }
  if (!r.Has(moniker, 20) || std::memcmp(r.At(moniker), kUrlMoniker, sizeof kUrlMoniker) != 0)
    return;
  const uint64_t bytes = r.U32(moniker + 16);
  if (!r.Has(moniker + 20, bytes))
    return;
  std::string url = r.Utf16Text(moniker + 20, bytes >= 2 ? bytes / 2 - 1 : 0);
  if (flags == 0x03)
    first = url;
  s.Hyperlinks().Add(first + "\t" + url, CellKey(r.U16(4), r.U16(0)));
}

void TXLSReader::ReadDefaultRowHeight() { Sheet().DefaultRowHeight = Body().U16(2); }

// The view options; the others (R1C1 mode, iteration, protection) stay. A
// BIFF8 record also holds the page-break preview zoom and the normal zoom.
void TXLSReader::ReadWindow2() {
  TSheet& s = Sheet();
  TRecordView r = Body();
  const uint16_t options = r.U16(0);
  Put(s.Options, soShowFormulas, options & 0x0001);
  Put(s.Options, soGridlines, options & 0x0002);
  Put(s.Options, soRowColHeadings, options & 0x0004);
  Put(s.Options, soFrozenPanes, options & 0x0008);
  Put(s.Options, soShowZeros, options & 0x0010);
  if (owner_.GetVersion() == xvExcel97) {
    if (r.Has(10, 2))
      s.ZoomPreview = r.U16(10);
    if (r.Has(12, 2))
      s.Zoom = r.U16(12);
  }
}

} // namespace xls
