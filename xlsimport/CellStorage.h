#pragma once
// Sparse four-level store of a sheet's cells, keyed by the cell key
// (row high byte, row low byte, column high nibble, column low nibble).
#include <cstddef>
#include <cstdint>

#include "Cell.h"

namespace xls {

class TCellStorage {
public:
  struct Split {
    int l1, l2, l3, l4;
  };

  TCellStorage();
  ~TCellStorage();
  TCellStorage(const TCellStorage&) = delete;
  TCellStorage& operator=(const TCellStorage&) = delete;

  // The cell at the key, or null; allocates nothing.
  TCell* FindCell(int32_t key);
  // Stores the cell (owned from now on) at the key, freeing a different cell
  // that was there; a new cell without a format (index 0 or less) takes the
  // old cell's. A null cell empties the slot.
  void PutCell(int32_t key, TCell* cell);
  void ClearCells();
  // The highest row that holds a cell; -1 when the store is empty.
  int32_t LastRow() const;
  static Split SplitKey(int32_t key);

  // Memory for a cell of the given size from the store's run of the cell
  // pool (no lock per cell); the cell is freed as any other, with delete.
  void* Place(std::size_t size) {
    const std::size_t piece = CellPoolPieceSize(size);
    if (piece > kLargestPiece)
      return CellPoolAllocate(size);
    if (runLeft_ < piece)
      NewRun();
    void* p = runNext_;
    runNext_ += piece;
    runLeft_ -= piece;
    return p;
  }

  // Tables and blocks allocated below level 1 (for tests of the memory use).
  int AllocatedTables() const { return allocated_; }

private:
  struct Block4 {
    TCell* cells[16];
  };
  struct Table3 {
    Block4* blocks[16];
  };
  struct Table2 {
    Table3* rows[256];
  };
  static constexpr std::size_t kLargestPiece = 128;
  void NewRun();
  void ReturnRun();
  template <class T>
  T* NewTable();

  Table2* level1_[256];
  TCell* lastFound_ = nullptr;
  // The block of the last lookup and its first key (fields of one row are
  // looked up in turn); blocks live until ClearCells.
  Block4* lastBlock_ = nullptr;
  int32_t lastBlockKey_ = -1;
  char* runNext_ = nullptr;
  std::size_t runLeft_ = 0;
  int allocated_ = 0;
};

} // namespace xls
