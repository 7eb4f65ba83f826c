/*
 * Each cell kind returns its type code from CellType and a new copy from Clone, allocated in the
 * cell pool. Formula cells also own their token bytes, and each subclass holds a cached result of
 * its own type. Copying is deleted, so Clone is the only way to duplicate a cell. The destructor
 * is virtual, so deleting through a TCell pointer passes the dynamic type's size to the sized
 * delete, and CellPoolFree then picks the same size class that allocation used.
 */
#pragma once
// Cells of a sheet, one class per kind, with their type codes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "CellPool.h"

namespace xls {

enum : uint8_t {
  ctBlank = 1,
  ctFloat = 4,
  ctString = 5,
  ctBoolean = 6,
  ctError = 7,
  ctNumberFormula = 8,
  ctStringFormula = 9,
  ctBooleanFormula = 10,
  ctErrorFormula = 11,
};

class TCell {
public:
  TCell(int32_t key, int32_t formatIndex) : FormatIndex(formatIndex), key_(key) {}
  virtual ~TCell() = default;
  TCell(const TCell&) = delete;
  TCell& operator=(const TCell&) = delete;

  // Cells live in the cell pool.
  static void* operator new(std::size_t size) { return CellPoolAllocate(size); }
  // Because the destructor is virtual, size is the size of the most derived cell. That is the size
  // operator new received.
  static void operator delete(void* p, std::size_t size) noexcept { CellPoolFree(p, size); }
  // Placed in memory cut by the cell store from the pool.
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  // Runs only if a constructor throws after placement new; the memory belongs to the cell store,
  // so nothing is freed.
  static void operator delete(void*, void*) noexcept {}

  virtual uint8_t CellType() const = 0;
  // The caller owns the returned cell and deletes it, which returns its memory to the pool.
  virtual TCell* Clone() const = 0;
  int32_t Key() const { return key_; }

  // XF index; 0 or less: no format given.
  int32_t FormatIndex;

private:
  int32_t key_;
};

class TBlankCell : public TCell {
public:
  using TCell::TCell;
  uint8_t CellType() const override { return ctBlank; }
  TCell* Clone() const override { return new TBlankCell(Key(), FormatIndex); }
};

class TFloatCell : public TCell {
public:
  TFloatCell(int32_t key, int32_t formatIndex, double value) : TCell(key, formatIndex), Value(value) {}
  uint8_t CellType() const override { return ctFloat; }
  TCell* Clone() const override { return new TFloatCell(Key(), FormatIndex, Value); }
  double Value;
};

class TStringCell : public TCell {
public:
  TStringCell(int32_t key, int32_t formatIndex, int32_t sstIndex) : TCell(key, formatIndex), SSTIndex(sstIndex) {}
  uint8_t CellType() const override { return ctString; }
  // The clone refers to the same shared string; its reference count is left as it is.
  TCell* Clone() const override { return new TStringCell(Key(), FormatIndex, SSTIndex); }
  int32_t SSTIndex;
};

class TBooleanCell : public TCell {
public:
  TBooleanCell(int32_t key, int32_t formatIndex, uint8_t value) : TCell(key, formatIndex), Value(value) {}
  uint8_t CellType() const override { return ctBoolean; }
  TCell* Clone() const override { return new TBooleanCell(Key(), FormatIndex, Value); }
  uint8_t Value;
};

class TErrorCell : public TCell {
public:
  TErrorCell(int32_t key, int32_t formatIndex, uint8_t errorIndex) : TCell(key, formatIndex), ErrorIndex(errorIndex) {}
  uint8_t CellType() const override { return ctError; }
  TCell* Clone() const override { return new TErrorCell(Key(), FormatIndex, ErrorIndex); }
  uint8_t ErrorIndex; // 0..7
};

// A formula: its token bytes (owned copy) and, in the subclasses, the cached result.
class TFormulaCell : public TCell {
public:
  // Null tokens or a length of 0 or less leave the cell without tokens. Up to 16 bytes go into the
  // inline buffer. Longer strings get a pool piece of exactly tokenLength bytes: 40 bytes come
  // from the 40-byte class, and 200 bytes go to the global heap through CellPoolAllocate.
  TFormulaCell(int32_t key, int32_t formatIndex, const uint8_t* tokens, int32_t tokenLength)
      : TCell(key, formatIndex) {
    if (tokens && tokenLength > 0) {
      uint8_t* to = inline_;
      if (tokenLength > kInline)
        outside_ = to = static_cast<uint8_t*>(CellPoolAllocate(static_cast<std::size_t>(tokenLength)));
      std::memcpy(to, tokens, static_cast<std::size_t>(tokenLength));
      length_ = tokenLength;
    }
  }
  // Frees with the same length used to allocate, so CellPoolFree finds the matching size class or
  // the global heap.
  ~TFormulaCell() override {
    if (length_ > kInline)
      CellPoolFree(outside_, static_cast<std::size_t>(length_));
  }
  // length_ decides which union member is live: none at 0, inline_ at 1..16, outside_ above 16.
  const uint8_t* Tokens() const { return length_ == 0 ? nullptr : length_ > kInline ? outside_ : inline_; }
  int32_t TokenLength() const { return length_; }

protected:
  // The static_cast requires this to be a T, which holds because each subclass calls it only from
  // its own Clone. Result is assigned after construction because the constructor takes only the
  // tokens.
  template <class T>
  T* CloneAs() const {
    auto* c = new T(Key(), FormatIndex, Tokens(), length_);
    c->Result = static_cast<const T*>(this)->Result;
    return c;
  }

private:
  // Short token strings (most formulas) are kept in the cell itself, longer
  // ones in the cell pool.
  static constexpr int32_t kInline = 16;
  int32_t length_ = 0;
  union {
    uint8_t inline_[kInline];
    uint8_t* outside_;
  };
};

class TNumberFormulaCell : public TFormulaCell {
public:
  using TFormulaCell::TFormulaCell;
  uint8_t CellType() const override { return ctNumberFormula; }
  TCell* Clone() const override { return CloneAs<TNumberFormulaCell>(); }
  double Result = 0;
};

class TStringFormulaCell : public TFormulaCell {
public:
  using TFormulaCell::TFormulaCell;
  uint8_t CellType() const override { return ctStringFormula; }
  TCell* Clone() const override { return CloneAs<TStringFormulaCell>(); }
  std::string Result;
};

class TBooleanFormulaCell : public TFormulaCell {
public:
  using TFormulaCell::TFormulaCell;
  uint8_t CellType() const override { return ctBooleanFormula; }
  TCell* Clone() const override { return CloneAs<TBooleanFormulaCell>(); }
  uint8_t Result = 0;
};

class TErrorFormulaCell : public TFormulaCell {
public:
  using TFormulaCell::TFormulaCell;
  uint8_t CellType() const override { return ctErrorFormula; }
  TCell* Clone() const override { return CloneAs<TErrorFormulaCell>(); }
  uint8_t Result = 0; // error index 0..7
};

} // namespace xls
