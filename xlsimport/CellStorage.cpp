/*
 * Implements the sparse cell store. SplitKey cuts a key into four indices. PutCell walks down by
 * them, creating any missing level-2 table, level-3 table or block on the way, and stores the
 * cell. FindCell walks the same path after first trying its cached cell and block. Lower tables
 * are carved through Place from runs of the cell pool, and ClearCells frees everything and gives
 * back what is left of the current run.
 */
#include "CellStorage.h"

#include <cstring>
#include <new>

namespace xls {

namespace {

// Size asked of the pool for each run; pieces up to kLargestPiece bytes are cut from it.
constexpr std::size_t kRunSize = 64 * 1024;

template <class T>
void FreeTable(T* table) {
  CellPoolFree(table, sizeof(T));
}

} // namespace

// The lower tables of the store, zeroed, from the store's run.
template <class T>
T* TCellStorage::NewTable() {
  return new (Place(sizeof(T))) T();
}

// The new run is taken before the rest of the old one is given back, so a failed take leaves the
// current run in use.
void TCellStorage::NewRun() {
  char* run = static_cast<char*>(CellPoolTakeRun(kRunSize));
  ReturnRun();
  runNext_ = run;
  runLeft_ = kRunSize;
}

void TCellStorage::ReturnRun() {
  const std::size_t left = runLeft_;
  runNext_ = nullptr;
  runLeft_ = 0;
  CellPoolReturnRun(left);
}

TCellStorage::TCellStorage() { std::memset(level1_, 0, sizeof level1_); }

TCellStorage::~TCellStorage() { ClearCells(); }

// Example: key 0x012345 gives l1 1, l2 0x23, l3 4, l4 5; bits above bit 23 are dropped.
TCellStorage::Split TCellStorage::SplitKey(int32_t key) {
  uint32_t k = static_cast<uint32_t>(key);
  return {static_cast<int>((k >> 16) & 255), static_cast<int>((k >> 8) & 255), static_cast<int>((k >> 4) & 15),
          static_cast<int>(k & 15)};
}

TCell* TCellStorage::FindCell(int32_t key) {
  if (lastFound_ && lastFound_->Key() == key)
    return lastFound_;
  // Keys are placed by their low 24 bits.
  const int32_t blockKey = static_cast<int32_t>(static_cast<uint32_t>(key) & 0xFFFFF0u);
  // Same block as the last lookup, so only the last index is needed; a hit also refreshes the
  // cached cell.
  if (lastBlock_ && blockKey == lastBlockKey_) {
    TCell* cell = lastBlock_->cells[key & 15];
    if (cell)
      lastFound_ = cell;
    return cell;
  }
  Split s = SplitKey(key);
  Table2* t2 = level1_[s.l1];
  if (!t2)
    return nullptr;
  Table3* t3 = t2->rows[s.l2];
  if (!t3)
    return nullptr;
  Block4* b = t3->blocks[s.l3];
  if (!b)
    return nullptr;
  // The block is cached even when its slot turns out empty.
  lastBlock_ = b;
  lastBlockKey_ = blockKey;
  TCell* cell = b->cells[s.l4];
  if (!cell)
    return nullptr;
  lastFound_ = cell;
  return cell;
}

void TCellStorage::PutCell(int32_t key, TCell* cell) {
  Split s = SplitKey(key);
  // Allocate every missing level before anything changes, so that running
  // out of memory leaves the store as it was.
  Table2*& t2 = level1_[s.l1];
  if (!t2) {
    t2 = new Table2();
    ++allocated_;
  }
  Table3*& t3 = t2->rows[s.l2];
  if (!t3) {
    t3 = NewTable<Table3>();
    ++allocated_;
  }
  Block4*& b = t3->blocks[s.l3];
  if (!b) {
    b = NewTable<Block4>();
    ++allocated_;
  }
  lastFound_ = cell;
  TCell*& slot = b->cells[s.l4];
  // Storing the same cell again keeps it. A different cell frees the old one, and lastFound_ was
  // pointed at the new cell first so it never refers to the freed one.
  if (slot && slot != cell) {
    int32_t oldFormat = slot->FormatIndex;
    delete slot;
    slot = nullptr;
    if (cell && cell->FormatIndex <= 0)
      cell->FormatIndex = oldFormat;
  }
  slot = cell;
}

// Scans rows from the highest down and stops at the first row holding any cell; l1 1, l2 2 gives
// row 258.
int32_t TCellStorage::LastRow() const {
  for (int l1 = 255; l1 >= 0; --l1) {
    const Table2* t2 = level1_[l1];
    if (!t2)
      continue;
    for (int l2 = 255; l2 >= 0; --l2) {
      const Table3* t3 = t2->rows[l2];
      if (!t3)
        continue;
      for (const Block4* b : t3->blocks)
        if (b)
          for (const TCell* c : b->cells)
            if (c)
              return l1 * 256 + l2;
    }
  }
  return -1;
}

// Blocks and level-3 tables go back to the pool by their size, and level-2 tables are deleted. The
// caches are reset because they point into freed blocks.
void TCellStorage::ClearCells() {
  for (Table2*& t2 : level1_) {
    if (!t2)
      continue;
    for (Table3*& t3 : t2->rows) {
      if (!t3)
        continue;
      for (Block4*& b : t3->blocks) {
        if (!b)
          continue;
        for (TCell*& c : b->cells) {
          delete c;
          c = nullptr;
        }
        FreeTable(b);
        b = nullptr;
      }
      FreeTable(t3);
      t3 = nullptr;
    }
    delete t2;
    t2 = nullptr;
  }
  lastFound_ = nullptr;
  lastBlock_ = nullptr;
  lastBlockKey_ = -1;
  allocated_ = 0;
  ReturnRun();
}

} // namespace xls
