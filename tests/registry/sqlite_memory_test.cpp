// Tests of the heap that vek's own SQLite allocates from: sizes and alignment across the
// classes and the C library's blocks, reuse of freed blocks, growth that keeps the
// contents, and chunks beyond the first.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "registry/sqlite_memory.h"

using vek::registry::SizeClassHeap;

namespace {

constexpr std::size_t kLargest = SizeClassHeap::kLargestClass;

// Fills a block with a pattern of its own and says whether it still holds it.
void Fill(void* block, std::size_t bytes, unsigned char seed) {
  auto* p = static_cast<unsigned char*>(block);
  for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(seed + i * 7);
}
bool Holds(const void* block, std::size_t bytes, unsigned char seed) {
  const auto* p = static_cast<const unsigned char*>(block);
  for (std::size_t i = 0; i < bytes; ++i) {
    if (p[i] != static_cast<unsigned char>(seed + i * 7)) return false;
  }
  return true;
}

TEST(SizeClassHeap, BlocksHoldWhatWasAskedWithoutOverlapping) {
  auto heap = std::make_unique<SizeClassHeap>();
  const std::size_t sizes[] = {1,   7,   8,    9,    16,   17,           248,      249,          256,  257,
                               504, 505, 1000, 4096, 4360, kLargest - 1, kLargest, kLargest + 1, 70000};
  std::vector<void*> blocks;
  for (std::size_t bytes : sizes) {
    void* block = heap->Allocate(bytes);
    ASSERT_NE(block, nullptr) << bytes;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u) << bytes;
    EXPECT_GE(SizeClassHeap::Capacity(block), bytes);
    EXPECT_EQ(SizeClassHeap::Capacity(block), SizeClassHeap::Roundup(bytes)) << bytes;
    // A class wastes at most an eighth of its block, the header aside.
    EXPECT_LE(SizeClassHeap::Capacity(block), bytes + bytes / 8 + 16) << bytes;
    blocks.push_back(block);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    Fill(blocks[i], SizeClassHeap::Capacity(blocks[i]), static_cast<unsigned char>(i));
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_TRUE(Holds(blocks[i], SizeClassHeap::Capacity(blocks[i]), static_cast<unsigned char>(i)))
        << sizes[i];
    heap->Free(blocks[i]);
  }
}

TEST(SizeClassHeap, AFreedBlockServesTheNextRequestOfItsClassOnly) {
  auto heap = std::make_unique<SizeClassHeap>();
  void* block = heap->Allocate(100);
  heap->Free(block);
  void* other_class = heap->Allocate(300);
  EXPECT_NE(other_class, block);
  EXPECT_EQ(heap->Allocate(97), block);
  heap->Free(other_class);
  heap->Free(block);
}

TEST(SizeClassHeap, GrowingKeepsTheContents) {
  struct Case {
    std::size_t from, to;
    bool same_block;
  };
  const Case cases[] = {
      {10, 12, true},                  // within its class
      {10, 1000, false},               // to a larger class
      {1000, 10, true},                // shrinking keeps the block
      {1000, kLargest + 100, false},   // from a class to the C library
      {kLargest + 100, 40000, false},  // within the C library's blocks
  };
  auto heap = std::make_unique<SizeClassHeap>();
  for (const Case& c : cases) {
    void* block = heap->Allocate(c.from);
    ASSERT_NE(block, nullptr);
    Fill(block, c.from, 3);
    void* grown = heap->Reallocate(block, c.to);
    ASSERT_NE(grown, nullptr) << c.from << " to " << c.to;
    EXPECT_EQ(grown == block, c.same_block) << c.from << " to " << c.to;
    EXPECT_GE(SizeClassHeap::Capacity(grown), c.to);
    EXPECT_TRUE(Holds(grown, std::min(c.from, c.to), 3)) << c.from << " to " << c.to;
    heap->Free(grown);
  }
}

TEST(SizeClassHeap, ChunksBeyondTheFirstAreTakenAndTheirBlocksReused) {
  auto heap = std::make_unique<SizeClassHeap>();
  std::vector<void*> blocks;
  for (int i = 0; i < 300; ++i) {  // 300 KB: several chunks
    blocks.push_back(heap->Allocate(1000));
    ASSERT_NE(blocks.back(), nullptr);
    Fill(blocks.back(), 1000, static_cast<unsigned char>(i));
  }
  const std::set<void*> first(blocks.begin(), blocks.end());
  EXPECT_EQ(first.size(), blocks.size());
  for (int i = 0; i < 300; ++i) {
    EXPECT_TRUE(Holds(blocks[i], 1000, static_cast<unsigned char>(i))) << i;
    heap->Free(blocks[i]);
  }
  for (int i = 0; i < 300; ++i) EXPECT_EQ(first.count(heap->Allocate(1000)), 1u) << i;
}

TEST(SizeClassHeap, NothingAskedOrTooMuchGivesNull) {
  auto heap = std::make_unique<SizeClassHeap>();
  EXPECT_EQ(heap->Allocate(0), nullptr);
  EXPECT_EQ(heap->Allocate(SIZE_MAX), nullptr);
  EXPECT_EQ(heap->Allocate(SIZE_MAX - 4), nullptr);
  heap->Free(nullptr);
  void* block = heap->Reallocate(nullptr, 50);
  ASSERT_NE(block, nullptr);
  EXPECT_GE(SizeClassHeap::Capacity(block), 50u);
  heap->Free(block);
}

}  // namespace
