/*
 * Turns the token bytes of a formula into its text by running them on a stack of strings. Operands
 * push text, and operators and functions pop theirs and push the combined text. The result is the
 * top of the stack when the tokens end or token 0x00 is met. Array constants take their values
 * from the bytes after the tokens, tracked by extra_. References are shown relative to the cell
 * position given, and names and sheets come from the caller's lookup. TRUE, FALSE and the argument
 * separator are shared texts that SetFormulaTexts replaces.
 */
#include "DecodeFormula.h"

#include <cstring>
#include <vector>

#include "ExcelFuncs.h"
#include "SharedFormula.h"
#include "XLSUtils.h"
#include "platform/lists.h"
#include "platform/strutil.h"

namespace xls {

namespace {

// Texts shared by every decode; the separator starts as the platform list separator.
struct FormulaTexts {
  std::string trueText = "TRUE";
  std::string falseText = "FALSE";
  char separator = platform::ListSeparator();
};

// Built on the first call, so it can be used from other initializers run at load.
FormulaTexts& Texts() {
  static FormulaTexts texts;
  return texts;
}

// Set at load, not at first use.
const FormulaTexts& g_loaded = Texts();

const char* const kValMissing = "<Val missing>";
const char* const kNoName = "#NAME?";

class Decoder {
public:
  // available counts the tokens plus any array data after them and is raised to at least length;
  // array data starts right after the tokens, so extra_ begins at length.
  Decoder(TExcelVersion version, const uint8_t* tokens, int length, int available, int column, int row,
          const TFormulaNameLookup& lookup)
      : v_(version), p_(tokens), length_(length), available_(available < length ? length : available),
        column_(column), row_(row), lookup_(lookup), extra_(length) {}

  std::string Run();

private:
  bool Biff8() const { return v_ == xvExcel97; }
  uint8_t U8(int at) const { return p_[at]; }
  uint16_t U16(int at) const { return static_cast<uint16_t>(p_[at] | (p_[at + 1] << 8)); }
  // The token at pos has n bytes within the tokens.
  bool Has(int n) const { return n <= length_ - pos_; }

  void Push(std::string s) { stack_.push_back(std::move(s)); }
  std::string& Top() { return stack_.back(); }
  void Binary(const char* op);
  void Unary(const char* op);
  std::string PopArguments(int n);
  std::string ArrayConstant();
  std::string Lookup(int kind, int first, int second);
  std::string Ref(int rowWord, int colWord) const;   // BIFF8
  std::string Ref5(int rowWord, int colByte) const;  // before BIFF8
  std::string RelRef(int rowWord, int colWord) const;
  std::string RelRef5(int rowWord, int colByte) const;
  std::string Ref3dBiff5(uint8_t base);

  TExcelVersion v_;
  const uint8_t* p_;
  int length_, available_;
  int column_, row_;
  const TFormulaNameLookup& lookup_;
  int pos_ = 0;
  int extra_;
  bool sheetBlock_ = false;
  std::vector<std::string> stack_;
};

// Joins the two top entries with the operator, so "A1", "2" and "*" give "A1*2"; with fewer than
// two operands it pushes a marker and pops nothing.
void Decoder::Binary(const char* op) {
  if (stack_.size() >= 2) {
    std::string right = std::move(stack_.back());
    stack_.pop_back();
    Top() += op;
    Top() += right;
  } else {
    Push(kValMissing);
  }
}

void Decoder::Unary(const char* op) {
  if (stack_.empty())
    Push(kValMissing);
  else
    Top().insert(0, op);
}

// Joins the top n entries with the separator, oldest first, and removes them. An n of 0 gives an
// empty text, and an n above the stack size goes to ListIndexError.
std::string Decoder::PopArguments(int n) {
  const long long first = static_cast<long long>(stack_.size()) - n;
  if (first < 0)
    platform::ListIndexError(first);
  std::string out;
  for (size_t i = static_cast<size_t>(first); i < stack_.size(); ++i) {
    if (i > static_cast<size_t>(first))
      out += Texts().separator;
    out += stack_[i];
  }
  stack_.resize(static_cast<size_t>(first));
  return out;
}

// Without a lookup every name, sheet or external reference reads as #NAME?.
std::string Decoder::Lookup(int kind, int first, int second) {
  if (!lookup_)
    return kNoName;
  std::string text;
  lookup_(kind, first, second, text);
  return text;
}

// A1 text; a relative part shows without "$".
std::string RefText(int column, int row, bool columnRelative, bool rowRelative) {
  std::string s;
  CellRefText(column, row, !columnRelative, s, !rowRelative);
  return s;
}

// BIFF8 keeps the column in the low 14 bits of the column word, with bit 14 marking the column
// relative and bit 15 the row; column word 0x8003 is column 3 with a relative row.
std::string Decoder::Ref(int rowWord, int colWord) const {
  return RefText(colWord & 0x3FFF, rowWord, colWord & 0x4000, colWord & 0x8000);
}

// Before BIFF8 the two flags sit in the row word and the column is a single byte.
std::string Decoder::Ref5(int rowWord, int colByte) const {
  return RefText(colByte, rowWord & 0x3FFF, rowWord & 0x4000, rowWord & 0x8000);
}

// Turns the stored values into a cell by way of the decoder's column and row, keeping the relative
// flags for the display.
std::string Decoder::RelRef(int rowWord, int colWord) const {
  int r, c;
  SharedCellBIFF8(static_cast<uint16_t>(rowWord), static_cast<uint16_t>(colWord), column_, row_, r, c);
  return RefText(c, r, colWord & 0x4000, colWord & 0x8000);
}

std::string Decoder::RelRef5(int rowWord, int colByte) const {
  int r, c;
  SharedCellBIFF5(static_cast<uint16_t>(rowWord), static_cast<uint8_t>(colByte), column_, row_, r, c);
  return RefText(c, r, rowWord & 0x4000, rowWord & 0x8000);
}

// Elements in stored order, each number, text, empty, boolean or error
// element as its text, joined by the separator; reading stops where the
// available bytes end.
std::string Decoder::ArrayConstant() {
  // The first byte holds the number of columns less one and the word after it the rows less one,
  // so 1 and 2 give 2 * 3 = 6 elements.
  std::string out = "{";
  if (available_ - extra_ >= 3) {
    const long long count = (static_cast<long long>(p_[extra_]) + 1) * (U16(extra_ + 1) + 1);
    int at = extra_ + 3;
    bool first = true;
    for (long long i = 0; i < count && at < available_; ++i) {
      const uint8_t type = p_[at];
      const int left = available_ - at;
      std::string element;
      // Each element takes 9 bytes except a string, which takes 4 plus its characters.
      int size = 9;
      switch (type) {
      case 0x00: break;
      case 0x01: {
        if (left < 9)
          break;
        double d;
        std::memcpy(&d, p_ + at + 1, 8);
        element = NumberText(d);
        break;
      }
      case 0x02: {
        if (left < 4) {
          // Too short for a string header; a size past the end makes the cut below end the array.
          size = left + 1;
          break;
        }
        const int n = p_[at + 1] | (p_[at + 2] << 8);
        const int width = p_[at + 3] ? 2 : 1;
        size = 4 + n * width;
        std::string s;
        ReadBiffString(xvExcel97, p_ + at + 3, n, static_cast<size_t>(left - 3), s);
        element = "\"" + s + "\"";
        break;
      }
      case 0x04:
        if (left >= 2)
          element = p_[at + 1] ? Texts().trueText : Texts().falseText;
        break;
      case 0x10:
        if (left >= 2)
          ErrorCodeText(p_[at + 1], element);
        break;
      default:
        // An unknown element ends the array: its size is not known.
        element = "Bad element ID#" + std::to_string(type) + " in array";
        // Consumes the rest of the data so that no later array constant reads from it.
        size = left;
        break;
      }
      if (size > left) {
        at = available_; // cut off: nothing more to read
        break;
      }
      if (!first)
        out += Texts().separator;
      first = false;
      out += element;
      at += size;
    }
    // The next array constant of the formula starts where this one ended.
    extra_ = at;
  } else {
    // Too few bytes for the dimensions: the array shows as {} and later arrays find nothing.
    extra_ = available_;
  }
  out += "}";
  return out;
}

// Prefix of a BIFF5 3-D reference or area, then the reference itself.
std::string Decoder::Ref3dBiff5(uint8_t base) {
  // A negative first word adds no external prefix. The sheet words at offsets 11 and 13 name one
  // sheet or a range, and 0xFFFF in either shows the sheet as deleted.
  const int16_t index = static_cast<int16_t>(U16(pos_ + 1));
  const uint16_t sheet1 = U16(pos_ + 11), sheet2 = U16(pos_ + 13);
  const bool area = base == 0x3B || base == 0x3D;
  std::string prefix;
  if (index >= 0)
    prefix = area ? "[EXTERN ???]:" : Lookup(2, index, -1);
  if (sheet1 == 0xFFFF || sheet2 == 0xFFFF)
    prefix += "[DELETED]";
  else if (sheet1 == sheet2)
    prefix += Lookup(3, sheet1, -1);
  else
    prefix += Lookup(3, sheet1, -1) + ":" + Lookup(3, sheet2, -1);
  if (base == 0x3C || base == 0x3D)
    return prefix + "!#REF!";
  // The cell part starts 15 bytes into the token. A reference has a row word and a column byte
  // there; an area has two row words, then two column bytes.
  const int at = pos_ + 15;
  if (base == 0x3A)
    return prefix + "!" + Ref5(U16(at), U8(at + 2));
  return prefix + "!" + Ref5(U16(at), U8(at + 4)) + ":" + Ref5(U16(at + 2), U8(at + 5));
}

std::string Decoder::Run() {
  static const char* const kBinary[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>"};
  const bool b8 = Biff8();
  while (pos_ < length_) {
    const uint8_t id = U8(pos_);
    // Ids 0x40 to 0x7F are handled by their low five bits as 0x20 to 0x3F, so 0x44 decodes as
    // 0x24.
    const uint8_t base = id >= 0x40 && id <= 0x7F ? static_cast<uint8_t>(0x20 + (id & 0x1F)) : id;
    int size = 1;
    if (id >= 0x80)
      goto unknown;
    switch (base) {
    case 0x00: return stack_.empty() ? "[ERROR]" : stack_.back();
    case 0x01:
      // The anchor of an array or shared formula (its row and column follow).
      size = v_ <= xvExcel21 ? 4 : 5;
      if (!Has(size))
        goto cut;
      Push("[ARRAY " + RefText(v_ <= xvExcel21 ? U8(pos_ + 3) : U16(pos_ + 3), U16(pos_ + 1), true, true) + "]");
      break;
    case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08:
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E:
      // Ids 0x03 to 0x0E index kBinary in order, so 0x05 is "*".
      Binary(kBinary[base - 0x03]);
      break;
    case 0x10: Binary(","); break;
    case 0x12: break;
    case 0x13: Unary("-"); break;
    case 0x14:
      if (stack_.empty())
        Push(kValMissing);
      else
        Top() += "%";
      break;
    case 0x15:
      if (stack_.empty())
        Push(kValMissing);
      else
        Top() = "(" + Top() + ")";
      break;
    case 0x16: Push(std::string()); break;
    case 0x17: {
      // In BIFF8 a flag byte follows the length, and a nonzero flag means two bytes per character;
      // 3 characters with the flag set take 3 + 6 = 9 bytes.
      if (!Has(b8 ? 3 : 2))
        goto cut;
      const int n = U8(pos_ + 1);
      const int width = b8 && U8(pos_ + 2) ? 2 : 1;
      size = (b8 ? 3 : 2) + n * width;
      if (!Has(size))
        goto cut;
      std::string s;
      ReadBiffString(v_, p_ + pos_ + 2, n, static_cast<size_t>(length_ - pos_ - 2), s);
      Push("\"" + s + "\"");
      break;
    }
    case 0x19: {
      const bool biff2 = v_ <= xvExcel21;
      if (!Has(biff2 ? 3 : 4))
        goto cut;
      const uint8_t attr = U8(pos_ + 1);
      // Bit 0x04 carries a table of n words that is counted in the size, and bit 0x10 wraps the
      // top in SUM; other attributes are only skipped.
      if (attr & 0x04) {
        const int n = biff2 ? U8(pos_ + 2) : U16(pos_ + 2);
        size = (biff2 ? 5 : 6) + 2 * n;
      } else {
        size = biff2 ? 3 : 4;
        if (attr & 0x10) {
          if (stack_.empty())
            Push(kValMissing);
          else
            Top() = "SUM(" + Top() + ")";
        }
      }
      if (!Has(size))
        goto cut;
      break;
    }
    // These two tokens switch sheetBlock_, which makes names before BIFF5 read as external names.
    case 0x1A: size = 11; sheetBlock_ = true; break;
    case 0x1B: size = 5; sheetBlock_ = false; break;
    case 0x1C: {
      size = 2;
      if (!Has(size))
        goto cut;
      std::string s;
      ErrorCodeText(U8(pos_ + 1), s);
      Push(s);
      break;
    }
    case 0x1D:
      size = 2;
      if (!Has(size))
        goto cut;
      Push(U8(pos_ + 1) ? Texts().trueText : Texts().falseText);
      break;
    case 0x1E:
      size = 3;
      if (!Has(size))
        goto cut;
      Push(std::to_string(U16(pos_ + 1)));
      break;
    case 0x1F: {
      size = 9;
      if (!Has(size))
        goto cut;
      double d;
      std::memcpy(&d, p_ + pos_ + 1, 8);
      Push(NumberText(d));
      break;
    }
    case 0x20:
      size = 8;
      if (!Has(size))
        goto cut;
      Push(ArrayConstant());
      break;
    case 0x21: {
      size = v_ >= xvExcel40 ? 3 : 2;
      if (!Has(size))
        goto cut;
      const int number = v_ >= xvExcel40 ? U16(pos_ + 1) : U8(pos_ + 1);
      // Fixed-argument functions pop as many entries as the table gives; numbers past the table
      // show as ?<number>? with one argument.
      if (number < kExcelFunctionCount) {
        const TExcelFunctions& f = ExcelFunctions[number];
        Push(std::string(f.Name) + "(" + PopArguments(f.FixedArgs) + ")");
      } else {
        Push("?<" + std::to_string(number) + ">?(" + PopArguments(1) + ")");
      }
      break;
    }
    case 0x22: {
      size = v_ >= xvExcel40 ? 4 : 3;
      if (!Has(size))
        goto cut;
      // The low seven bits count the arguments.
      int n = U8(pos_ + 1) & 0x7F;
      std::string name;
      if (v_ >= xvExcel50) {
        const int number = U16(pos_ + 2);
        name = number < kExcelFunctionCount ? ExcelFunctions[number].Name : "1";
      } else {
        // BIFF4: the low byte of the word; before: the byte.
        name = ExcelFunctions[U8(pos_ + 2)].Name;
      }
      // A name starting with a digit, including the "1" given for numbers past the table, means
      // the function's name is the first of the n entries. It is taken out and the remaining n - 1
      // become its arguments: "MYF", "A1" with n 2 give MYF(A1).
      if (!name.empty() && name[0] >= '0' && name[0] <= '9') {
        const long long at = static_cast<long long>(stack_.size()) - n;
        if (n == 0 || at < 0)
          platform::ListIndexError(n == 0 ? static_cast<long long>(stack_.size()) : at);
        name = std::move(stack_[static_cast<size_t>(at)]);
        stack_.erase(stack_.begin() + at);
        --n;
      }
      Push(name + "(" + PopArguments(n) + ")");
      break;
    }
    case 0x23:
      // A name token takes 5 bytes in BIFF8, 15 in BIFF5 and 11 in earlier versions.
      size = b8 ? 5 : v_ == xvExcel50 ? 15 : 11;
      if (!Has(size))
        goto cut;
      if (v_ >= xvExcel50)
        Push(Lookup(0, -1, U16(pos_ + 1)));
      else
        Push(sheetBlock_ ? "[EXTERNNAME]" : "[NAME]");
      break;
    case 0x24:
    case 0x2C:
      size = b8 ? 5 : 4;
      if (!Has(size))
        goto cut;
      // 0x24 is a plain reference; 0x2C is resolved against the formula's cell.
      if (b8)
        Push(base == 0x24 ? Ref(U16(pos_ + 1), U16(pos_ + 3)) : RelRef(U16(pos_ + 1), U16(pos_ + 3)));
      else
        Push(base == 0x24 ? Ref5(U16(pos_ + 1), U8(pos_ + 3)) : RelRef5(U16(pos_ + 1), U8(pos_ + 3)));
      break;
    case 0x25:
    case 0x2D:
      size = b8 ? 9 : 7;
      if (!Has(size))
        goto cut;
      if (b8) {
        const int r1 = U16(pos_ + 1), r2 = U16(pos_ + 3), c1 = U16(pos_ + 5), c2 = U16(pos_ + 7);
        Push(base == 0x25 ? Ref(r1, c1) + ":" + Ref(r2, c2) : RelRef(r1, c1) + ":" + RelRef(r2, c2));
      } else {
        const int r1 = U16(pos_ + 1), r2 = U16(pos_ + 3), c1 = U8(pos_ + 5), c2 = U8(pos_ + 6);
        Push(base == 0x25 ? Ref5(r1, c1) + ":" + Ref5(r2, c2) : RelRef5(r1, c1) + ":" + RelRef5(r2, c2));
      }
      break;
    // Advances three bytes and leaves the stack alone.
    case 0x29: size = 3; break;
    // Deleted references still take their full size but show as #REF!; the size check after the
    // switch catches one cut off by the end.
    case 0x2A: size = b8 ? 5 : 4; Push("#REF!"); break;
    case 0x2B: size = b8 ? 9 : 7; Push("#REF!"); break;
    case 0x39:
      size = b8 ? 7 : 25;
      if (!Has(size))
        goto cut;
      // BIFF8 passes its two words under kind 2; earlier versions pass the signed first word and
      // the word 11 bytes in under kind 1.
      if (b8)
        Push(Lookup(2, U16(pos_ + 1), U16(pos_ + 3)));
      else
        Push(Lookup(1, static_cast<int16_t>(U16(pos_ + 1)), U16(pos_ + 11)));
      break;
    case 0x3A:
    case 0x3C:
      size = b8 ? 7 : 18;
      if (!Has(size))
        goto cut;
      if (b8) {
        // The sheet prefix comes from the lookup by the word after the id; 0x3C shows only #REF!
        // after it.
        std::string prefix = Lookup(2, U16(pos_ + 1), -1);
        Push(prefix + (base == 0x3C ? "#REF!" : Ref(U16(pos_ + 3), U16(pos_ + 5))));
      } else {
        Push(Ref3dBiff5(base));
      }
      break;
    case 0x3B:
    case 0x3D:
      size = b8 ? 11 : 21;
      if (!Has(size))
        goto cut;
      if (b8) {
        std::string prefix = Lookup(2, U16(pos_ + 1), -1);
        if (base == 0x3D)
          Push(prefix + "#REF!");
        else
          Push(prefix + Ref(U16(pos_ + 3), U16(pos_ + 7)) + ":" + Ref(U16(pos_ + 5), U16(pos_ + 9)));
      } else {
        Push(Ref3dBiff5(base));
      }
      break;
    default:
      goto unknown;
    }
    // Catches tokens whose size was set without a check inside the switch.
    if (!Has(size))
      goto cut;
    pos_ += size;
    continue;
  // An unknown token and a cut-off token both end decoding, leaving their text on top as the
  // result.
  unknown:
    Push(platform::Format("Unknown ptg[%.2X]", id));
    break;
  cut:
    // A token cut off by the end of the tokens.
    Push("[ERROR]");
    break;
  }
  // The tokens ran out without an end token, so the top of the stack is the text.
  return stack_.empty() ? "[ERROR]" : stack_.back();
}

} // namespace

const std::string& FormulaTrueText() { return Texts().trueText; }
const std::string& FormulaFalseText() { return Texts().falseText; }
char FormulaArgSeparator() { return Texts().separator; }

// Replaces the shared texts for every later decode.
void SetFormulaTexts(const std::string& trueText, const std::string& falseText, char argSeparator) {
  FormulaTexts& t = Texts();
  t.trueText = trueText;
  t.falseText = falseText;
  t.separator = argSeparator;
}

std::string DecodeFormulaText(TExcelVersion version, const uint8_t* tokens, int length, int column, int row,
                              const TFormulaNameLookup& lookup, int available) {
  // A null token pointer or a length of zero or less yields [ERROR] without decoding.
  if (!tokens || length <= 0)
    return "[ERROR]";
  Decoder d(version, tokens, length, available, column, row, lookup);
  return d.Run();
}

} // namespace xls
