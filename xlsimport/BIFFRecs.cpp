/*
 * The error texts, indexed by the error index of error cells.
 */
#include "BIFFRecs.h"

namespace xls {

const char* const CellErrorNames[8] = {
    "[int] No error value", "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A",
};

} // namespace xls
