#pragma once
// Memory for cells and their formula tokens. A sheet holds many small cells
// and a heap allocation per cell costs more than reading it: pieces of up to
// 128 bytes come from large blocks, one free list per size in steps of 8
// bytes. The blocks go back to the heap when no piece is in use any more.
#include <cstddef>

namespace xls {

void* CellPoolAllocate(std::size_t size);
// size: the size given when the piece was allocated.
void CellPoolFree(void* p, std::size_t size) noexcept;

// A run of bytes that its taker cuts into pieces itself (in steps of 8
// bytes, none above 128), without a call here for each; every piece is
// freed with CellPoolFree. The part of the run left uncut is handed back.
void* CellPoolTakeRun(std::size_t bytes);
void CellPoolReturnRun(std::size_t unusedBytes) noexcept;
constexpr std::size_t CellPoolPieceSize(std::size_t size) { return (size + 7) & ~static_cast<std::size_t>(7); }

} // namespace xls
