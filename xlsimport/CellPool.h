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

} // namespace xls
