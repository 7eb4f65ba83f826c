#pragma once
// Shared formulas: the relative-reference tokens of a shared formula's copy
// turned into ordinary references for one member cell.
#include <cstdint>

namespace xls {

// Rewrites the tokens in place; "Unknown ptg[%.2X] in Shared Formula" for a
// token it does not know (also for one whose fixed part runs past the end).
void AdjustSharedFormula(bool biff8, uint8_t* tokens, int length, int column, int row);

// Absolute row and column of one relative corner for the member cell.
void SharedCellBIFF8(uint16_t rowWord, uint16_t colWord, int column, int row, int& absRow, int& absCol);
void SharedCellBIFF5(uint16_t rowWord, uint8_t colByte, int column, int row, int& absRow, int& absCol);

} // namespace xls
