// Handlers of the workbook and sheet settings records: calculation, window
// and zoom, print setup, margins, header and footer, page breaks, merged
// areas and hyperlinks. Each reads the body of the current record through
// its view (nothing past the body) and stores what it finds in the model;
// the dispatch table skips records shorter than what a handler reads of a
// fixed layout.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "XLSReader.h"
#include "XLSWorkbook.h"

namespace xls {

namespace {

template <class Set>
void Put(Set& set, int member, bool on) {
  const Set bit = static_cast<Set>(1u << member);
  set = static_cast<Set>(on ? (set | bit) : (set & ~bit));
}

// Each member of the set given by its bit of the word: added when the bit
// is 1, removed when it is 0.
template <class Set>
void PutBits(Set& set, uint16_t word, std::initializer_list<std::pair<uint16_t, int>> members) {
  for (const auto& m : members)
    Put(set, m.second, (word & m.first) != 0);
}

// The member of the enumeration at the code's place in the codes; a code
// not among them leaves the setting.
template <class E>
void PutByCode(E& setting, uint16_t code, std::initializer_list<uint16_t> codes) {
  int member = 0;
  for (uint16_t c : codes) {
    if (c == code) {
      setting = static_cast<E>(member);
      return;
    }
    ++member;
  }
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

// Page breaks of BIFF5 and BIFF8 (earlier ones are not read): a count of
// entries, then per entry the row (column) after the break, in BIFF8 with
// the first and last column (row) it spans, kept as stored; a BIFF5 break
// spans the whole sheet. Entries the body does not hold are not read.
template <class Breaks, class Break>
void ReadPageBreaks(Breaks& breaks, const TRecordView& r, TExcelVersion version, int32_t Break::*at,
                    int32_t Break::*first, int32_t Break::*last, int32_t wholeLast) {
  if (version != xvExcel97 && version != xvExcel50)
    return;
  const size_t width = version == xvExcel97 ? 6 : 2;
  const size_t count = std::min<size_t>(r.U16(0), r.Available(2) / width);
  for (size_t i = 0; i < count; ++i) {
    const size_t p = 2 + i * width;
    Break* b = breaks.Add();
    b->*at = r.U16(p) - 1;
    b->*first = version == xvExcel97 ? r.U16(p + 2) : 0;
    b->*last = version == xvExcel97 ? r.U16(p + 4) : wholeLast;
  }
}

} // namespace

// ---- workbook records ----

void TXLSReader::ReadCalcMode() { PutByCode(owner_.OptionsDialog.CalcMode, Body().U16(0), {0, 1, 0xFFFF}); }

// The record holds 1 for full precision and 0 for precision as displayed.
void TXLSReader::ReadPrecision() { owner_.OptionsDialog.PrecisionAsDisplayed = Body().U8(0) == 0; }

void TXLSReader::ReadWindowProtect() { owner_.BookProtected = Body().U8(0) == 1; }

void TXLSReader::ReadDateMode() { owner_.Date1904 = Body().U16(0) == 1; }

// The BIFF5 and BIFF8 layout for every version: an earlier record (9 or 10
// bytes) has its hidden flag where the option word begins, and what its body
// does not hold reads as 0.
void TXLSReader::ReadWindow1() {
  TRecordView r = Body();
  TWorkbookData& w = owner_.Workbook;
  w.Left = r.U16(0);
  w.Top = r.U16(2);
  w.Width = r.U16(4);
  w.Height = r.U16(6);
  w.Options = 0;
  PutBits(w.Options, r.U16(8),
          {{0x0001, woHidden}, {0x0002, woIconized}, {0x0008, woHScroll}, {0x0010, woVScroll}, {0x0020, woTabs}});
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

void TXLSReader::ReadHideObj() { PutByCode(owner_.OptionsDialog.ShowObjects, Body().U16(0), {0, 1, 2}); }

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

void TXLSReader::ReadVerticalPageBreaks() {
  ReadPageBreaks(Sheet().PrintSettings().VertPagebreaks(), Body(), owner_.GetVersion(), &TVertPagebreak::Col,
                 &TVertPagebreak::Row1, &TVertPagebreak::Row2, 65535);
}

void TXLSReader::ReadHorizontalPageBreaks() {
  ReadPageBreaks(Sheet().PrintSettings().HorizPagebreaks(), Body(), owner_.GetVersion(), &THorizPagebreak::Row,
                 &THorizPagebreak::Col1, &THorizPagebreak::Col2, 255);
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
  s.WorkspaceOptions = 0;
  PutBits(s.WorkspaceOptions, Body().U16(0),
          {{0x0001, woShowAutoBreaks}, {0x0020, woApplyStyles}, {0x0040, woRowSumsBelow}, {0x0080, woColSumsRight},
           {0x0100, woFitToPage}, {0x0400, woOutlineSymbols}});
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
  PutBits(p.Options, r.U16(10),
          {{0x0001, psoLeftToRight}, {0x0002, psoPortrait}, {0x0008, psoNoColor}, {0x0010, psoDraftQuality},
           {0x0020, psoNotes}});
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
  PutBits(s.Options, r.U16(0),
          {{0x0001, soShowFormulas}, {0x0002, soGridlines}, {0x0004, soRowColHeadings}, {0x0008, soFrozenPanes},
           {0x0010, soShowZeros}});
  if (owner_.GetVersion() == xvExcel97) {
    if (r.Has(10, 2))
      s.ZoomPreview = r.U16(10);
    if (r.Has(12, 2))
      s.Zoom = r.U16(12);
  }
}

} // namespace xls
