// Nothing is written into a freed block when a workbook with placed pictures
// is cleared or freed: this program's own operator new and delete keep the
// blocks freed while a watch is on, filled with a mark, and the watch finds
// any byte of them changed afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "XLSWorkbook.h"
#include "drawing_builder.h"
#include "book_builder.h"

namespace {

constexpr uint8_t kFreed = 0xDD;
constexpr size_t kHeader = 16; // the block's size, before what the caller gets
bool g_watching = false;
// Freed blocks while watching (a plain array: no allocation of its own).
void* g_quarantine[1 << 16];
size_t g_quarantined = 0;
bool g_overflow = false;

void* Allocate(size_t n) {
  void* block = std::malloc(n + kHeader);
  if (!block)
    throw std::bad_alloc();
  std::memcpy(block, &n, sizeof n);
  return static_cast<char*>(block) + kHeader;
}

void Release(void* p) {
  if (!p)
    return;
  char* block = static_cast<char*>(p) - kHeader;
  if (!g_watching) {
    std::free(block);
    return;
  }
  size_t n;
  std::memcpy(&n, block, sizeof n);
  std::memset(p, kFreed, n);
  if (g_quarantined < sizeof g_quarantine / sizeof g_quarantine[0])
    g_quarantine[g_quarantined++] = block;
  else
    g_overflow = true;
}

// Starts keeping freed blocks.
void Watch() {
  g_quarantined = 0;
  g_overflow = false;
  g_watching = true;
}

// Stops, frees the kept blocks and tells how many had a byte changed after
// they were freed.
size_t Written() {
  g_watching = false;
  size_t written = 0;
  for (size_t i = 0; i < g_quarantined; ++i) {
    char* block = static_cast<char*>(g_quarantine[i]);
    size_t n;
    std::memcpy(&n, block, sizeof n);
    for (size_t k = 0; k < n; ++k) {
      if (static_cast<uint8_t>(block[kHeader + k]) != kFreed) {
        ++written;
        break;
      }
    }
    std::free(block);
  }
  g_quarantined = 0;
  return written;
}

} // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

using namespace xls;
using namespace xlstest;

TEST(XlsPictureLifetime, PlacedPicturesLetGoBeforeTheStore) {
  PrivateTempFolder temp("lifetime");
  // Two stored pictures, each placed on both sheets.
  const Records group = DrawingGroupRecords(DrawingGroup(
      {Bse(5, BitmapBlip(5, 0x46A, Bytes(300, 1))), Bse(6, BitmapBlip(6, 0x6E0, Bytes(200, 2)))}));
  auto sheet = [] {
    Records r;
    for (unsigned id = 1; id <= 2; ++id) {
      r.add(0x00EC, Shape({Sp(75, 0x400 + id), Opt({{0x4104, id}}), ClientAnchor(id, 0, id, 0, id + 2, 0, id + 3, 0),
                           ClientData()}));
      r.add(0x005D, ObjRecord(8, id));
    }
    r.add(0x0203, Cell(0, 0).f64(1));
    return r;
  };
  const std::string path = WriteBook(true, {{"A", sheet()}, {"B", sheet()}}, group);
  for (int freeing = 0; freeing < 2; ++freeing) {
    auto* book = new TXLSWorkbook;
    book->Filename = path;
    book->Read();
    ASSERT_EQ(book->Pictures().Count(), 2);
    ASSERT_EQ(book->Pictures()[0]->UseCount, 2);
    Watch();
    if (freeing)
      delete book;
    else
      book->Clear();
    const bool overflow = g_overflow;
    EXPECT_EQ(Written(), 0u) << (freeing ? "freed" : "cleared");
    EXPECT_FALSE(overflow);
    if (!freeing) {
      EXPECT_EQ(book->Pictures().Count(), 0);
      delete book;
    }
  }
  EXPECT_TRUE(temp.Files().empty());
  DeleteFileA(path.c_str());
}
