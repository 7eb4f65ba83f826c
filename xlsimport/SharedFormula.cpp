/*
 * Rewrites a shared formula's tokens in place for one member cell. AdjustSharedFormula walks the
 * tokens, sizing each one from its id, with ids 0x40-0x7F folded onto 0x20-0x3F. Tokens with base
 * 0x2C or 0x2D have their id lowered by 8 and each corner rewritten by FixCorner8 or FixCorner5,
 * which decode it through SharedCellBIFF8 or SharedCellBIFF5. An id it cannot size, or a token
 * running past the length, throws, and tokens earlier in the walk stay rewritten.
 */
#include "SharedFormula.h"

#include "XLSResourceStrings.h"
#include "platform/exceptions.h"
#include "platform/strutil.h"

namespace xls {

// In BIFF8 the column word carries both flags: bit 0x4000 makes the column relative (low byte
// signed) and bit 0x8000 makes the row relative (the whole row word signed); e.g. column 5 with
// colWord 0x40FF gives 5 + (-1) = 4.
void SharedCellBIFF8(uint16_t rowWord, uint16_t colWord, int column, int row, int& absRow, int& absCol) {
  if (colWord & 0x4000)
    absCol = column + static_cast<int8_t>(colWord & 0xFF);
  else
    absCol = colWord & 0xFF;
  if (colWord & 0x8000)
    absRow = row + static_cast<int16_t>(rowWord);
  else
    absRow = rowWord;
}

// In BIFF5 both flags sit in the row word and a relative row is a 14-bit signed offset; e.g.
// rowWord 0xBFFF gives offset 0x3FFF, which has bit 0x2000 set, so 0x3FFF - 0x4000 = -1 and absRow
// = row - 1.
void SharedCellBIFF5(uint16_t rowWord, uint8_t colByte, int column, int row, int& absRow, int& absCol) {
  if (rowWord & 0x8000) {
    int offset = rowWord & 0x3FFF;
    if (offset & 0x2000)
      offset -= 0x4000;
    absRow = row + offset;
  } else {
    absRow = rowWord & 0x3FFF;
  }
  if (rowWord & 0x4000)
    absCol = column + static_cast<int8_t>(colByte);
  else
    absCol = colByte;
}

namespace {

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put16(uint8_t* p, unsigned v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The message names the id of the token being read, in hex.
[[noreturn]] void Unknown(uint8_t id) { throw platform::Exception(platform::Format(SUnknownSharedPtg, id)); }

// One corner at p: row word and column word (BIFF8) or row word and column byte.
void FixCorner8(uint8_t* rowP, uint8_t* colP, int column, int row) {
  uint16_t rw = Get16(rowP), cw = Get16(colP);
  int r, c;
  SharedCellBIFF8(rw, cw, column, row, r, c);
  Put16(rowP, static_cast<unsigned>(r) & 0xFFFF);
  // The column word keeps its two flag bits and takes the low 14 bits of the new column; the row
  // is written as its low 16 bits.
  Put16(colP, (cw & 0xC000) | (static_cast<unsigned>(c) & 0x3FFF));
}

void FixCorner5(uint8_t* rowP, uint8_t* colP, int column, int row) {
  uint16_t rw = Get16(rowP);
  int r, c;
  SharedCellBIFF5(rw, *colP, column, row, r, c);
  // The row word keeps its flag bits 0xC000 above the low 14 bits of the new row, and the column
  // byte takes the low 8 bits of the new column.
  Put16(rowP, (rw & 0xC000) | (static_cast<unsigned>(r) & 0x3FFF));
  *colP = static_cast<uint8_t>(c);
}

} // namespace

void AdjustSharedFormula(bool biff8, uint8_t* tokens, int length, int column, int row) {
  int pos = 0;
  while (pos < length) {
    const uint8_t id = tokens[pos];
    const int left = length - pos;
    // Throws when fewer than n bytes are left from the token's id onward; each variable-size case
    // calls it before reading its count fields.
    auto need = [&](int n) {
      if (n > left)
        Unknown(id);
    };
    int size = 0;
    uint8_t base = id;
    if (id >= 0x40 && id <= 0x7F)
      base = static_cast<uint8_t>(0x20 + (id & 0x1F));
    // These ids throw before any size is looked up.
    if (id == 0x38 || (id >= 0x50 && id <= 0x57) || id == 0x5E || id == 0x5F || (id >= 0x70 && id <= 0x77) ||
        id > 0x7D)
      Unknown(id);
    if (id == 0x58 || id == 0x78) {
      size = 3;
    } else {
      switch (base) {
      case 0x01: size = 1; break;
      case 0x02: size = 5; break;
      case 0x17:
        need(2);
        if (biff8) {
          need(3);
          // A length byte, then an option byte that, when nonzero, doubles the bytes per
          // character; e.g. length 5 with option 1 gives 3 + 10 = 13.
          size = 3 + tokens[pos + 1] * (tokens[pos + 2] ? 2 : 1);
        } else {
          size = 2 + tokens[pos + 1];
        }
        break;
      case 0x19:
        need(4);
        size = 4;
        if (tokens[pos + 1] == 0x04)
          size = 6 + 2 * Get16(tokens + pos + 2);
        break;
      case 0x1A:
      case 0x1B: size = 1; break;
      case 0x1C:
      case 0x1D: size = 2; break;
      case 0x1E: size = 3; break;
      case 0x1F: size = 9; break;
      case 0x20: size = 8; break;
      case 0x21: size = 3; break;
      case 0x22: size = 4; break;
      case 0x23: size = biff8 ? 5 : 15; break;
      case 0x24:
      case 0x2A: size = biff8 ? 5 : 4; break;
      case 0x25:
      case 0x2B: size = biff8 ? 9 : 7; break;
      case 0x26:
      case 0x27:
      case 0x28:
        need(3);
        size = 7 + Get16(tokens + pos + 1);
        break;
      case 0x29:
      case 0x2E:
      case 0x2F:
        need(3);
        size = 3 + Get16(tokens + pos + 1);
        break;
      case 0x2C:
        need(biff8 ? 5 : 4);
        // The bounds check comes before the rewrite, so the id and corner bytes it writes lie
        // inside the length.
        tokens[pos] = static_cast<uint8_t>(id - 8);
        if (biff8)
          FixCorner8(tokens + pos + 1, tokens + pos + 3, column, row);
        else
          FixCorner5(tokens + pos + 1, tokens + pos + 3, column, row);
        size = biff8 ? 5 : 4;
        break;
      case 0x2D:
        need(biff8 ? 9 : 7);
        tokens[pos] = static_cast<uint8_t>(id - 8);
        if (biff8) {
          FixCorner8(tokens + pos + 1, tokens + pos + 5, column, row);
          FixCorner8(tokens + pos + 3, tokens + pos + 7, column, row);
        } else {
          FixCorner5(tokens + pos + 1, tokens + pos + 5, column, row);
          FixCorner5(tokens + pos + 3, tokens + pos + 6, column, row);
        }
        size = biff8 ? 9 : 7;
        break;
      case 0x39: size = biff8 ? 7 : 25; break;
      case 0x3A:
      case 0x3C: size = biff8 ? 7 : 18; break;
      case 0x3B:
      case 0x3D: size = biff8 ? 11 : 21; break;
      default:
        if (base >= 0x03 && base <= 0x16)
          size = 1;
        else
          Unknown(id);
      }
    }
    // Sub-expressions of 0x26-0x28 are walked: only their fixed part is stepped over.
    if (base == 0x26 || base == 0x27 || base == 0x28) {
      if (Get16(tokens + pos + 1) == 0) {
        need(7);
        pos += 7;
        continue;
      }
    }
    // A fixed-size token whose bytes run past the end throws here, after any earlier rewrite.
    need(size);
    pos += size;
  }
}

} // namespace xls
