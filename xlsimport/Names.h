#pragma once
// The workbook's defined names and references to other workbooks, the
// records that fill them (NAME, SUPBOOK, EXTERNNAME, EXTERNSHEET,
// EXTERNCOUNT), and the user-visible names (TAreaNames).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "BIFFRecs.h"
#include "DecodeFormula.h"
#include "platform/collections.h"
#include "platform/lists.h"

namespace xls {

// A name with its definition (formula tokens).
class TCustomName {
public:
  virtual ~TCustomName() = default;
  const uint8_t* Definition() const { return definition_.data(); }
  int DefinitionLength() const { return static_cast<int>(definition_.size()); }
  // Keeps a copy of the bytes.
  void SetDefinition(const uint8_t* bytes, int length);
  void SetName(const std::string& name) { Name = name; }
  void SetOptions(uint16_t flags) { OptionFlags = flags; }

  std::string Name;
  uint16_t OptionFlags = 0;

private:
  std::vector<uint8_t> definition_;
};

// A NAME record.
class TWorkbookName : public TCustomName {
public:
  void SetExternIndex(uint16_t index) { ExternIndex = index; }
  void SetTabIndex(uint16_t index) { TabIndex = index; }
  uint16_t ExternIndex = 0;
  uint16_t TabIndex = 0; // 1-based sheet of a local name; 0: the whole workbook
};

// An EXTERNNAME record.
class TExternName : public TCustomName {};

// One entry of the EXTERNSHEET record: a book and its sheets (0-based).
class TExternSheet {
public:
  uint16_t SupBook = 0;
  uint16_t FirstSheet = 0;
  uint16_t LastSheet = 0;
};

// A SUPBOOK record: another workbook, this workbook or the add-in functions.
class TSupBook {
public:
  // Appends the name; its index in this book.
  int AddExternName(TExternName* name) {
    ExternNames.Add(name);
    return ExternNames.Count() - 1;
  }
  // EListError outside the names (i counted from 0).
  TExternName* GetExternName(int i) const { return ExternNames.Get(i); }
  void ClearNames() { ExternNames.Clear(); }

  // The file name in its encoded form, or the markers kSelfBook and kAddInBook.
  std::string EncodedPath;
  platform::TStringList SheetNames;
  platform::TObjectList<TExternName> ExternNames;
};

// EncodedPath of this workbook and of the add-in functions' book.
extern const char* const kSelfBook;
extern const char* const kAddInBook;

class TNameDefs {
public:
  // Frees every name, sheet entry and book; ExternCount back to 0.
  void Clear();

  // Appends a defined name; its index.
  int AddName(uint16_t options, uint16_t externIndex, uint16_t tabIndex, const std::string& name,
              const uint8_t* definition, int length);
  // The first book without sheet names whose path is the same (compared
  // exactly) is reused; otherwise a new book is appended. Its index.
  int AddSupBook(const std::string& encodedPath, const std::vector<std::string>* sheetNames = nullptr);
  int AddExternSheet(int book, int firstSheet, int lastSheet);
  // Appends an external name to the last book; its index within that book.
  // "No SUPBOOK for EXTERNNAME" when there is no book yet.
  int AddExternName(uint16_t options, const std::string& name, const uint8_t* definition, int length);

  // EListError for an index outside the list.
  TExternSheet* GetExternSheet(int i) const { return ExternSheets.Get(i); }
  TSupBook* GetSupBook(int i) const { return SupBooks.Get(i); }
  TWorkbookName* GetName(int i) const { return DefinedNames.Get(i); }
  int GetNameCount() const { return DefinedNames.Count(); }
  // Index of the first defined name equal to the text when both are
  // lower-cased by the locale's rules; -1 when none is.
  int FindName(const std::string& text) const;

  // The text of a formula's name or external reference (the kinds of
  // TFormulaNameLookup): "#NAME!" for an index beyond the external sheets
  // or the defined names; kind 1 and 3 leave the text as it is.
  void GetNameText(int kind, int first, int second, std::string& text) const;
  // Appends the path that an encoded path stands for to text; with dde set
  // the 0x03 separator is "|" (server|topic), else "\". Zero characters
  // are left out.
  static void DecodeFilePath(const std::string& encodedPath, bool dde, std::string& text);
  // The sheet part of a 3-D reference through an entry: "First!" or
  // "First:Last!" with the given names.
  static std::string SheetPart(const std::string& first, const std::string& last, bool range);

  // A sheet's print titles: columns and rows, each range given when both of
  // its values are 0 or more. The sheet's print-titles name (built-in 0x07)
  // gets the new definition in place, or is appended; with neither range
  // given it keeps no definition.
  void SetPrintTitles(int sheet, int firstCol, int lastCol, int firstRow, int lastRow);

  platform::TObjectList<TWorkbookName> DefinedNames;
  platform::TObjectList<TExternSheet> ExternSheets;
  platform::TObjectList<TSupBook> SupBooks;
  int32_t ExternCount = 0;
};

class TAreaNames;
class TXLSWorkbook;

// A user-visible name.
class TAreaName : public platform::TCollectionItem {
public:
  // Named "Area" + (ID + 1).
  explicit TAreaName(platform::TCollection* collection);
  ~TAreaName() override;
  std::string GetDisplayName() const override { return "AreaName " + std::to_string(ID()); }

  const std::string& AreaName() const { return areaName_; }
  // While Options is 0: "Name is missing" for a text without a visible
  // character, "There is allready an area named \"<text>\"" for a text that
  // another item has (compared upper-cased). The text is kept as given.
  void SetAreaName(const std::string& text);
  // The definition as formula text; empty without one.
  std::string GetNameDef() const;
  void SetNameDefTokens(const uint8_t* bytes, int length) { tokens_.assign(bytes, bytes + length); }
  const std::vector<uint8_t>& NameDefTokens() const { return tokens_; }

  bool FromFile = false;
  uint16_t Options = 0;

private:
  friend class TAreaNames;
  TAreaNames* Names() const;
  void SetText(const std::string& text);
  std::vector<uint8_t> tokens_;
  std::string areaName_;
  // The name lower-cased and upper-cased, as the lookups compare it.
  std::string lower_, upper_;
};

class TAreaNames : public platform::TOwnedCollection<TAreaName> {
public:
  TAreaNames(TXLSWorkbook* owner, TFormulaNameLookup lookup) : owner_(owner), lookup_(std::move(lookup)) {}
  TXLSWorkbook* GetOwner() const { return owner_; }
  // Frees every item.
  void Clear() {
    TCollection::Clear();
    lower_.clear();
    upper_.clear();
  }
  const TFormulaNameLookup& Lookup() const { return lookup_; }
  // The first item whose name equals the text after lower-casing both; null when none.
  TAreaName* FindByName(const std::string& text) const;
  int IndexOfName(const std::string& text) const;

private:
  friend class TAreaName;
  // How many items have each lower-cased and upper-cased name, so that a
  // name is looked up without going through every item.
  void Tally(const TAreaName& item, int delta);
  TXLSWorkbook* owner_;
  TFormulaNameLookup lookup_;
  std::unordered_map<std::string, int> lower_, upper_;
};

// The records, given their body: BIFF8 only, except SUPBOOK (every version).
// NAME: "Name is missing" for a user name without text; EXTERNNAME: "No
// SUPBOOK for EXTERNNAME" before any book.
void ReadNameRecord(TNameDefs& names, TAreaNames& areaNames, TExcelVersion version, const uint8_t* body,
                    size_t length);
void ReadSupBookRecord(TNameDefs& names, TExcelVersion version, const uint8_t* body, size_t length);
void ReadExternNameRecord(TNameDefs& names, TExcelVersion version, const uint8_t* body, size_t length);
void ReadExternCountRecord(TNameDefs& names, TExcelVersion version, const uint8_t* body, size_t length);
void ReadExternSheetRecord(TNameDefs& names, TExcelVersion version, const uint8_t* body, size_t length);

} // namespace xls
