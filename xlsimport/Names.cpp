/*
 * Turns the name-related records of a BIFF8 workbook into defined names, external workbook
 * entries, external sheet entries and external names held in TNameDefs, and resolves the indexes
 * that formula tokens carry back to text through GetNameText. Formula index k (1-based) of a
 * defined name is entry k-1 of DefinedNames, because ReadNameRecord adds every record in order.
 * TAreaNames keeps per-text counts in lower and upper case that every TAreaName updates on
 * construction, destruction and each rename, so lookups and the uniqueness check can miss fast.
 * SetPrintTitles writes its own token bytes and reuses the book and sheet entries it finds.
 */
#include "Names.h"

#include "XLSResourceStrings.h"
#include "XLSUtils.h"
#include "platform/exceptions.h"
#include "platform/strutil.h"

namespace xls {

// Encoded path that SetPrintTitles registers for its own book; ReadSupBookRecord builds the same
// kind of two-byte path from the record's marker bytes, so AddSupBook can match them.
const char* const kSelfBook = "\x01\x04";
const char* const kAddInBook = "\x01\x3A";

namespace {

// Shown for a defined-name or external-sheet index outside the lists.
const char* const kBadName = "#NAME!";
const char kPrintTitles[] = "\x07";
constexpr uint16_t kBuiltIn = 0x0020;

} // namespace

// A null pointer or a length of zero or less leaves the definition empty.
void TCustomName::SetDefinition(const uint8_t* bytes, int length) {
  if (bytes && length > 0)
    definition_.assign(bytes, bytes + length);
  else
    definition_.clear();
}

// ---- TNameDefs ----

void TNameDefs::Clear() {
  DefinedNames.Clear();
  ExternSheets.Clear();
  SupBooks.Clear();
  ExternCount = 0;
}

int TNameDefs::AddName(uint16_t options, uint16_t externIndex, uint16_t tabIndex, const std::string& name,
                       const uint8_t* definition, int length) {
  auto* n = new TWorkbookName;
  DefinedNames.Add(n);
  n->SetOptions(options);
  n->SetExternIndex(externIndex);
  n->SetTabIndex(tabIndex);
  n->SetName(name);
  n->SetDefinition(definition, length);
  return DefinedNames.Count() - 1;
}

// Reuses the first entry that has no sheet names and an equal path; an entry with sheet names is
// never matched, so each such call adds a new one.
int TNameDefs::AddSupBook(const std::string& encodedPath, const std::vector<std::string>* sheetNames) {
  for (int i = 0; i < SupBooks.Count(); ++i) {
    const TSupBook* b = SupBooks.Get(i);
    if (b->SheetNames.Count() == 0 && b->EncodedPath == encodedPath)
      return i;
  }
  auto* b = new TSupBook;
  SupBooks.Add(b);
  b->EncodedPath = encodedPath;
  if (sheetNames)
    for (const std::string& s : *sheetNames)
      b->SheetNames.Add(s);
  return SupBooks.Count() - 1;
}

int TNameDefs::AddExternSheet(int book, int firstSheet, int lastSheet) {
  auto* e = new TExternSheet;
  ExternSheets.Add(e);
  e->SupBook = static_cast<uint16_t>(book);
  e->FirstSheet = static_cast<uint16_t>(firstSheet);
  e->LastSheet = static_cast<uint16_t>(lastSheet);
  return ExternSheets.Count() - 1;
}

// The name belongs to the most recently added book, and the index returned is its place in that
// book's list; with no book yet it throws.
int TNameDefs::AddExternName(uint16_t options, const std::string& name, const uint8_t* definition, int length) {
  if (SupBooks.Count() == 0)
    throw platform::Exception(SNoSupBook);
  auto* n = new TExternName;
  const int index = SupBooks.Get(SupBooks.Count() - 1)->AddExternName(n);
  n->SetOptions(options);
  n->SetName(name);
  n->SetDefinition(definition, length);
  return index;
}

// Compares in lower case and returns the first match, or -1.
int TNameDefs::FindName(const std::string& text) const {
  const std::string lower = platform::AnsiLowerCase(text);
  for (int i = 0; i < DefinedNames.Count(); ++i)
    if (platform::AnsiLowerCase(DefinedNames.Get(i)->Name) == lower)
      return i;
  return -1;
}

// Example: "Sheet1", "Sheet3", true gives "Sheet1:Sheet3!"; with range false, "Sheet1!".
std::string TNameDefs::SheetPart(const std::string& first, const std::string& last, bool range) {
  return range ? first + ":" + last + "!" : first + "!";
}

// Kinds 1 and 3, and any other kind, leave text as passed.
void TNameDefs::GetNameText(int kind, int first, int second, std::string& text) const {
  switch (kind) {
  case 0:
    // Second is 1-based, so second equal to the count still indexes the last name.
    if (first >= ExternSheets.Count() || second > DefinedNames.Count())
      text = kBadName;
    else
      text = DefinedNames.Get(second - 1)->Name;
    break;
  case 2: {
    if (first >= ExternSheets.Count()) {
      text = kBadName;
      break;
    }
    const TExternSheet* entry = ExternSheets.Get(first);
    const TSupBook* book = SupBooks.Get(entry->SupBook);
    // Flags with nothing but bit 0 set show the plain name; bit 0x0010 shows "[OLE]"; any other
    // flags show the decoded link path, then "!'", the name and "'".
    if (second > 0) {
      const TExternName* name = book->GetExternName(second - 1);
      if ((name->OptionFlags & ~1) == 0) {
        text = name->Name;
      } else if (name->OptionFlags & 0x0010) {
        text = "[OLE]";
      } else {
        std::string path;
        DecodeFilePath(book->EncodedPath, true, path);
        text = path + "!'" + name->Name + "'";
      }
      break;
    }
    std::string path;
    if (!book->EncodedPath.empty())
      DecodeFilePath(book->EncodedPath, false, path);
    text = path;
    // A first sheet above 255 leaves only the path. Example: path Book.xls, sheets 0 to 2 named
    // Jan and Mar gives "[Book.xls]Jan:Mar!".
    if (entry->FirstSheet <= 255) {
      // A range of sheets shows both ends.
      const bool range = entry->LastSheet != entry->FirstSheet && entry->LastSheet <= 255;
      text = "[" + path + "]" +
             SheetPart(book->SheetNames.Strings(entry->FirstSheet),
                       range ? book->SheetNames.Strings(entry->LastSheet) : std::string(), range);
    }
    break;
  }
  default: break;
  }
}

// Appends to text without clearing it. Example: 0x01, 0x01, 'C', 0x03, "dir", 0x03, "B.xls" skips
// the leading 0x01, turns 0x01 'C' into "C:\" and each 0x03 into a backslash, giving C:\dir\B.xls;
// with dde the 0x03 become '|'.
void TNameDefs::DecodeFilePath(const std::string& encodedPath, bool dde, std::string& text) {
  size_t i = !encodedPath.empty() && encodedPath[0] == '\x01' ? 1 : 0;
  for (; i < encodedPath.size(); ++i) {
    const char c = encodedPath[i];
    switch (c) {
    case '\x01':
      // A trailing 0x01 with no character after it is dropped.
      if (i + 1 < encodedPath.size()) {
        text += encodedPath[++i];
        text += ":\\";
      }
      break;
    case '\x02': text += '\\'; break;
    case '\x03': text += dde ? '|' : '\\'; break;
    case '\x04': text += "..\\"; break;
    case '\0': // a text holds no zero character
    case '\x05':
    case '\x06':
    case '\x07':
    case '\x08': break;
    default: text += c; break;
    }
  }
}

// A negative first or last bound means no columns, or no rows; the name is found by its built-in
// flags, its text and the 1-based tab index sheet + 1.
void TNameDefs::SetPrintTitles(int sheet, int firstCol, int lastCol, int firstRow, int lastRow) {
  TWorkbookName* current = nullptr;
  for (int i = 0; i < DefinedNames.Count(); ++i) {
    TWorkbookName* n = DefinedNames.Get(i);
    if (n->OptionFlags == kBuiltIn && n->Name == kPrintTitles && n->TabIndex == sheet + 1) {
      current = n;
      break;
    }
  }
  const bool cols = firstCol >= 0 && lastCol >= 0;
  const bool rows = firstRow >= 0 && lastRow >= 0;
  if (!cols && !rows) {
    // The name keeps its place (later names keep their indexes) without a definition.
    if (current)
      current->SetDefinition(nullptr, 0);
    return;
  }
  // The entry of this sheet in this workbook, reused when there is one.
  const int book = AddSupBook(kSelfBook);
  int sheetEntry = -1;
  for (int i = 0; i < ExternSheets.Count(); ++i) {
    const TExternSheet* e = ExternSheets.Get(i);
    if (e->SupBook == book && e->FirstSheet == sheet && e->LastSheet == sheet) {
      sheetEntry = i;
      break;
    }
  }
  if (sheetEntry < 0)
    sheetEntry = AddExternSheet(book, sheet, sheet);

  // Each area token is 11 bytes: type byte, sheet entry, first and last row, first and last column
  // with the two high bits set.
  std::vector<uint8_t> t;
  auto u16 = [&t](unsigned v) {
    t.push_back(static_cast<uint8_t>(v));
    t.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto area = [&](unsigned r1, unsigned r2, unsigned c1, unsigned c2) {
    t.push_back(0x3B);
    u16(static_cast<unsigned>(sheetEntry));
    u16(r1);
    u16(r2);
    u16(c1 | 0xC000);
    u16(c2 | 0xC000);
  };
  // With both parts, the leading token's 23 counts the two areas (11 + 11) and the closing byte,
  // making 26 bytes in all.
  if (cols && rows) {
    t.push_back(0x29);
    u16(23);
  }
  // Columns span every row 0 to 65535; rows below span every column 0 to 255.
  if (cols)
    area(0, 65535, static_cast<unsigned>(firstCol), static_cast<unsigned>(lastCol));
  if (rows)
    area(static_cast<unsigned>(firstRow), static_cast<unsigned>(lastRow), 0, 255);
  if (cols && rows)
    t.push_back(0x10);
  if (current)
    current->SetDefinition(t.data(), static_cast<int>(t.size()));
  else
    AddName(kBuiltIn, 0, static_cast<uint16_t>(sheet + 1), kPrintTitles, t.data(), static_cast<int>(t.size()));
}

// ---- user-visible names ----

TAreaName::TAreaName(platform::TCollection* collection) : TCollectionItem(collection) {
  // The default text is "Area" and the item's ID plus one, for example Area3 for ID 2.
  areaName_ = "Area" + std::to_string(ID() + 1);
  lower_ = platform::AnsiLowerCase(areaName_);
  upper_ = platform::AnsiUpperCase(areaName_);
  if (TAreaNames* names = Names())
    names->Tally(*this, 1);
}

TAreaName::~TAreaName() {
  if (TAreaNames* names = Names())
    names->Tally(*this, -1);
}

TAreaNames* TAreaName::Names() const { return static_cast<TAreaNames*>(Collection()); }

void TAreaName::SetText(const std::string& text) {
  TAreaNames* names = Names();
  if (names)
    names->Tally(*this, -1);
  areaName_ = text;
  lower_ = platform::AnsiLowerCase(text);
  upper_ = platform::AnsiUpperCase(text);
  if (names)
    names->Tally(*this, 1);
}

// With Options zero the text needs a byte above a space and no other item of the same upper-case
// text; the item's own current text is not counted, so renaming to a different case of itself
// passes. Other Options skip both checks.
void TAreaName::SetAreaName(const std::string& text) {
  if (Options == 0) {
    bool visible = false;
    for (char c : text)
      visible = visible || static_cast<unsigned char>(c) > ' ';
    if (!visible)
      throw platform::Exception(SNameMissing);
    if (TAreaNames* names = Names()) {
      const std::string upper = platform::AnsiUpperCase(text);
      auto it = names->upper_.find(upper);
      // Example: two items hold "SALES", this item among them, so others is 2 - 1 = 1 and the name
      // is refused.
      const int others = (it == names->upper_.end() ? 0 : it->second) - (upper == upper_ ? 1 : 0);
      if (others > 0)
        throw platform::Exception(std::string(SNameExists) + " \"" + text + "\"");
    }
  }
  SetText(text);
}

// Decoded as BIFF8 tokens at cell 0, 0, with the collection's lookup when the item has one.
std::string TAreaName::GetNameDef() const {
  if (tokens_.empty())
    return std::string();
  TAreaNames* names = Names();
  return DecodeFormulaText(xvExcel97, tokens_.data(), static_cast<int>(tokens_.size()), 0, 0,
                           names ? names->Lookup() : TFormulaNameLookup());
}

// Counts at or below zero are erased, so a key present in either map means at least one item holds
// that text.
void TAreaNames::Tally(const TAreaName& item, int delta) {
  auto count = [delta](std::unordered_map<std::string, int>& map, const std::string& key) {
    if ((map[key] += delta) <= 0)
      map.erase(key);
  };
  count(lower_, item.lower_);
  count(upper_, item.upper_);
}

TAreaName* TAreaNames::FindByName(const std::string& text) const {
  const int i = IndexOfName(text);
  return i < 0 ? nullptr : GetItem(i);
}

// The map miss answers quickly; a hit still scans for the first item's index.
int TAreaNames::IndexOfName(const std::string& text) const {
  const std::string lower = platform::AnsiLowerCase(text);
  if (lower_.find(lower) == lower_.end())
    return -1;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->lower_ == lower)
      return i;
  return -1;
}

// ---- records ----

namespace {

// A BIFF8 string of count characters at the option byte at: its text, and
// the offset behind it.
size_t ReadString(const TRecordView& r, size_t at, int count, std::string& text) {
  ReadBiffString(xvExcel97, r.At(at), count, r.Available(at), text);
  // Only an option byte of exactly 1 doubles the width. Example: 5 characters at 14 with option 1
  // end at 14 + 1 + 10 = 25.
  return at + 1 + static_cast<size_t>(count) * (r.U8(at) == 1 ? 2 : 1);
}

} // namespace

// Layout read here: flags at 0, name length at 3, definition length at 4, extern index at 6, tab
// index at 8, name text at 14, definition after it, clipped to the bytes present.
void ReadNameRecord(TNameDefs& names, TAreaNames& areaNames, TExcelVersion version, const uint8_t* body,
                    size_t length) {
  if (version != xvExcel97)
    return;
  TRecordView r(body, length);
  const uint16_t flags = r.U16(0);
  const int count = r.U8(3);
  std::string name;
  const size_t at = ReadString(r, 14, count, name);
  const int defLength = static_cast<int>(std::min<size_t>(r.U16(4), r.Available(at)));
  // Every record is a defined name, so that formulas find each by its index.
  names.AddName(flags, r.U16(6), r.U16(8), name, r.At(at), defLength);
  // A visible user name (neither built-in nor a function) is also a
  // user-visible name, unless one of that text is there already.
  if (flags != 0 || areaNames.FindByName(name))
    return;
  // On a refused name the new item is deleted and the error goes on to the caller.
  TAreaName* item = areaNames.Add();
  try {
    item->SetAreaName(name);
  } catch (...) {
    delete item;
    throw;
  }
  item->SetNameDefTokens(r.At(at), defLength);
  item->FromFile = true;
}

// A byte at offset 2 below 3 marks the two-byte marker form; otherwise the path and up to the
// counted sheet names follow, each with a 16-bit count, stopping at the record's end.
void ReadSupBookRecord(TNameDefs& names, TExcelVersion, const uint8_t* body, size_t length) {
  TRecordView r(body, length);
  const int sheets = r.U16(0);
  if (r.U8(2) < 3) {
    // This workbook or the add-in functions: two marker characters.
    std::string path;
    path += static_cast<char>(r.U8(2));
    path += static_cast<char>(r.U8(3));
    names.AddSupBook(path);
    return;
  }
  // A string at pos: its character count, option byte and characters.
  auto text = [&r](size_t& pos) {
    std::string s;
    pos = ReadString(r, pos + 2, r.U16(pos), s);
    return s;
  };
  size_t pos = 2;
  const std::string path = text(pos);
  std::vector<std::string> sheetNames;
  for (int i = 0; i < sheets && pos < length; ++i)
    sheetNames.push_back(text(pos));
  names.AddSupBook(path, &sheetNames);
}

// Name length at 6, text at 7; a plain name (flags with at most bit 0) has a 16-bit definition
// length then the tokens, clipped to the bytes present.
void ReadExternNameRecord(TNameDefs& names, TExcelVersion version, const uint8_t* body, size_t length) {
  if (version != xvExcel97)
    return;
  TRecordView r(body, length);
  const uint16_t flags = r.U16(0);
  const int count = r.U8(6);
  std::string name;
  const size_t behind = ReadString(r, 7, count, name);
  if ((flags & ~1) == 0) {
    const int defLength = static_cast<int>(std::min<size_t>(r.U16(behind), r.Available(behind + 2)));
    names.AddExternName(flags, name, r.At(behind + 2), defLength);
  } else {
    // A DDE or OLE link: the rest of the record.
    names.AddExternName(flags, name, r.At(behind), static_cast<int>(r.Available(behind)));
  }
}

void ReadExternCountRecord(TNameDefs& names, TExcelVersion version, const uint8_t* body, size_t length) {
  if (version == xvExcel97)
    names.ExternCount = TRecordView(body, length).U16(0);
}

// Each 6-byte entry holds book, first and last sheet; reading stops at the count or at the first
// entry that does not fit.
void ReadExternSheetRecord(TNameDefs& names, TExcelVersion version, const uint8_t* body, size_t length) {
  // Earlier versions hold encoded sheet names here, which are not kept.
  if (version != xvExcel97)
    return;
  TRecordView r(body, length);
  const int count = r.U16(0);
  for (int i = 0; i < count && 2 + 6 * static_cast<size_t>(i) + 6 <= length; ++i) {
    const size_t at = 2 + 6 * static_cast<size_t>(i);
    names.AddExternSheet(r.U16(at), r.U16(at + 2), r.U16(at + 4));
  }
}

} // namespace xls
