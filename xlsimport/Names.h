#pragma once
// The workbook's defined names and references to other workbooks.
//
// The import road needs only two decisions from the NAME, SUPBOOK and
// EXTERNNAME records: an external name needs a book before it, and a user
// name needs a text. So far the table keeps the count of books read; the
// names, external sheets, book paths and the user-visible names join here
// with the formula text of names.
#include <cstdint>
#include <string>

namespace xls {

class TNameDefs {
public:
  // Forgets every book and name.
  void Clear() { supBooks_ = 0; }

  // A SUPBOOK record read; its index among the books.
  int32_t AddSupBook();
  // An EXTERNNAME record, which belongs to the last book read; raises
  // "No SUPBOOK for EXTERNNAME" when there is none yet.
  void AddExternName();
  int32_t SupBookCount() const { return supBooks_; }

  // The checks of a user name's text: "Name is missing" for a text that is
  // empty after trimming spaces and control characters.
  static void CheckUserName(const std::string& name);

private:
  int32_t supBooks_ = 0;
};

} // namespace xls
