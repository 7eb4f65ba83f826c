/*
 * Hands out cell-sized pieces from 256 KB blocks under one spin lock. There are 16 free lists, one
 * per size from 8 to 128 bytes; larger requests go to the global heap. Carve takes bytes from the
 * current block and opens a new one when it runs short. The leftover tail of the old block stays
 * unused. live counts the bytes out, and when it drops to 0 every block and free list is released
 * at once.
 */
#include "CellPool.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace xls {

namespace {

constexpr std::size_t kGrain = 8;
constexpr std::size_t kLargest = 128;
// 16 size classes, for 8, 16, … 128 bytes.
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kBlockSize = 256 * 1024;

struct FreePiece {
  FreePiece* next;
};

struct Block {
  Block* next;
  // Pieces follow, aligned to 16 bytes.
};
constexpr std::size_t kBlockHeader = 16;
static_assert(sizeof(Block) <= kBlockHeader, "block header");

// Plain data with constant initialisation, never destroyed: cells freed
// while the module unloads still find it.
struct Pool {
  std::atomic_flag busy;
  FreePiece* free[kClasses];
  Block* blocks;
  char* next;
  char* end;
  std::size_t live; // bytes handed out and not freed
};
Pool g_pool = {ATOMIC_FLAG_INIT, {}, nullptr, nullptr, nullptr, 0};

class Lock {
public:
  // Spins until the flag is free. The destructor clears it, so each scope that holds a Lock holds
  // the pool.
  Lock() {
    while (g_pool.busy.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Lock() { g_pool.busy.clear(std::memory_order_release); }
};

// Frees every block; only when no piece is in use.
void ReleaseBlocks() {
  for (Block* b = g_pool.blocks; b;) {
    Block* next = b->next;
    std::free(b);
    b = next;
  }
  g_pool.blocks = nullptr;
  g_pool.next = g_pool.end = nullptr;
  for (FreePiece*& f : g_pool.free)
    f = nullptr;
}

// bytes (a multiple of 8) from the current block or a new one; under the lock.
void* Carve(std::size_t bytes) {
  if (static_cast<std::size_t>(g_pool.end - g_pool.next) < bytes) {
    auto* b = static_cast<Block*>(std::malloc(kBlockSize));
    if (!b)
      throw std::bad_alloc();
    b->next = g_pool.blocks;
    g_pool.blocks = b;
    g_pool.next = reinterpret_cast<char*>(b) + kBlockHeader;
    g_pool.end = reinterpret_cast<char*>(b) + kBlockSize;
  }
  void* p = g_pool.next;
  g_pool.next += bytes;
  g_pool.live += bytes;
  return p;
}

} // namespace

void* CellPoolAllocate(std::size_t size) {
  if (size == 0)
    size = 1;
  if (size > kLargest)
    return ::operator new(size);
  // A request of 20 bytes rounds to 24 and uses list index 2. A size of 0 counts as 1 and uses the
  // 8-byte class.
  const std::size_t rounded = (size + kGrain - 1) & ~(kGrain - 1);
  const std::size_t index = rounded / kGrain - 1;
  Lock lock;
  if (FreePiece* f = g_pool.free[index]) {
    g_pool.free[index] = f->next;
    g_pool.live += rounded;
    return f;
  }
  return Carve(rounded);
}

void* CellPoolTakeRun(std::size_t bytes) {
  bytes = CellPoolPieceSize(bytes);
  // A run must fit after the header of one block, so at most 262128 bytes can be taken.
  if (bytes > kBlockSize - kBlockHeader)
    throw std::bad_alloc();
  Lock lock;
  return Carve(bytes);
}

// The unused tail is only taken out of the count and is not reused. The whole run was counted as
// live when taken, and each piece cut from it is subtracted by CellPoolFree.
void CellPoolReturnRun(std::size_t unusedBytes) noexcept {
  if (unusedBytes == 0)
    return;
  Lock lock;
  g_pool.live -= unusedBytes;
  if (g_pool.live == 0)
    ReleaseBlocks();
}

void CellPoolFree(void* p, std::size_t size) noexcept {
  if (!p)
    return;
  if (size == 0)
    size = 1;
  if (size > kLargest) {
    ::operator delete(p);
    return;
  }
  // The size must be the one given at allocation. It is rounded the same way so the piece joins
  // the list it came from.
  const std::size_t rounded = CellPoolPieceSize(size);
  const std::size_t index = rounded / kGrain - 1;
  Lock lock;
  auto* f = static_cast<FreePiece*>(p);
  f->next = g_pool.free[index];
  g_pool.free[index] = f;
  g_pool.live -= rounded;
  if (g_pool.live == 0)
    ReleaseBlocks();
}

} // namespace xls
