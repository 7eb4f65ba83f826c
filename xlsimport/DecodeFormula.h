#pragma once
// Formula tokens (reverse Polish BIFF tokens) back to formula text, without
// the leading equals sign: SUM(A1:B2)*2.
#include <cstdint>
#include <functional>
#include <string>

#include "BIFFRecs.h"

namespace xls {

// Texts of names and external references that the tokens only index. The
// decoder asks in four kinds and shows the text the lookup leaves in text
// (which it passes empty):
//   0: a defined name (BIFF5, BIFF8): first -1, second the 1-based name index;
//   1: an external name before BIFF8: the external-sheet index, the 1-based name index;
//   2: a BIFF8 external sheet or external name, a BIFF5 3-D reference into
//      another workbook: the external-sheet index, the 1-based name index or
//      -1 for a 3-D reference (whose text then ends with its "!");
//   3: a sheet name (BIFF5 3-D references): the 0-based sheet index, -1.
// It may raise; the error leaves the decoder.
using TFormulaNameLookup = std::function<void(int kind, int first, int second, std::string& text)>;

// The formula text of length token bytes. Relative references (shared
// formulas) are shown at their position from the formula's cell (column,
// row; 0 and 0 without a cell). Array constants take their values from the
// bytes behind the tokens, up to available bytes from tokens on in all; an
// array whose values are not there shows what is. Nothing beyond the given
// bytes is read. Without a lookup every name shows as "#NAME?". Too few
// operands for a function raise EListError.
std::string DecodeFormulaText(TExcelVersion version, const uint8_t* tokens, int length, int column, int row,
                              const TFormulaNameLookup& lookup = nullptr, int available = 0);

// Texts of boolean tokens ("TRUE", "FALSE") and the separator of function
// arguments and array elements (the locale's list separator), set when the
// module is loaded; tests replace them.
const std::string& FormulaTrueText();
const std::string& FormulaFalseText();
char FormulaArgSeparator();
void SetFormulaTexts(const std::string& trueText, const std::string& falseText, char argSeparator);

} // namespace xls
