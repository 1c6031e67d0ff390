// sqlite_memory.cpp: a heap of size classes, and SQLite's allocator over it.
#include "registry/sqlite_memory.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace vek::registry {
namespace {

// Each block begins with its size, header included: a class's size, or what the C
// library was asked for.
constexpr std::size_t kHeader = 8;
constexpr std::size_t kLargestBlock = SizeClassHeap::kLargestClass + kHeader;

// Blocks up to 256 bytes come in steps of 16; above that, each doubling is cut in eight
// steps, so that a block wastes at most an eighth of its size (a page of the page cache,
// 4096 bytes and SQLite's few hundred, takes 4608).
std::size_t ClassOf(std::size_t block) {
  if (block <= 256) return (block + 15) / 16 - 1;
  const int power = 63 - __builtin_clzll(block - 1);
  const std::size_t step = (block - 1 - (std::size_t{1} << power)) >> (power - 3);
  return 16 + static_cast<std::size_t>(power - 8) * 8 + step;
}

std::size_t SizeOfClass(std::size_t index) {
  if (index < 16) return (index + 1) * 16;
  const int power = static_cast<int>((index - 16) / 8) + 8;
  const std::size_t step = (index - 16) % 8;
  return (std::size_t{1} << power) + ((step + 1) << (power - 3));
}

std::size_t& HeaderOf(const void* payload) {
  return *reinterpret_cast<std::size_t*>(static_cast<unsigned char*>(const_cast<void*>(payload)) - kHeader);
}

}  // namespace

SizeClassHeap::~SizeClassHeap() {
  while (chunks_) std::free(std::exchange(chunks_, chunks_->next));
}

void* SizeClassHeap::Allocate(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  unsigned char* block = nullptr;
  std::size_t size = 0;
  if (bytes > kLargestClass) {
    if (bytes > SIZE_MAX - kHeader) return nullptr;
    size = bytes + kHeader;
    block = static_cast<unsigned char*>(std::malloc(size));
  } else {
    const std::size_t index = ClassOf(bytes + kHeader);
    size = SizeOfClass(index);
    if (FreeBlock* free = lists_[index]) {
      lists_[index] = free->next;
      block = reinterpret_cast<unsigned char*>(free) - kHeader;
    } else {
      block = Carve(size);
    }
  }
  if (!block) return nullptr;
  *reinterpret_cast<std::size_t*>(block) = size;
  return block + kHeader;
}

unsigned char* SizeClassHeap::Carve(std::size_t block_bytes) {
  if (static_cast<std::size_t>(end_ - next_) < block_bytes) {
    // What is left of the chunk (less than a block of this class) stays unused.
    auto* chunk = static_cast<unsigned char*>(std::malloc(kChunkBytes));
    if (!chunk) return nullptr;
    chunks_ = new (chunk) Chunk{chunks_};
    next_ = chunk + 16;
    end_ = chunk + kChunkBytes;
  }
  return std::exchange(next_, next_ + block_bytes);
}

void SizeClassHeap::Free(void* payload) {
  if (!payload) return;
  const std::size_t size = HeaderOf(payload);
  if (size > kLargestBlock) {
    std::free(static_cast<unsigned char*>(payload) - kHeader);
    return;
  }
  const std::size_t index = ClassOf(size);
  lists_[index] = new (payload) FreeBlock{lists_[index]};
}

void* SizeClassHeap::Reallocate(void* payload, std::size_t bytes) {
  if (!payload) return Allocate(bytes);
  const std::size_t capacity = Capacity(payload);
  if (bytes <= capacity) return payload;
  void* moved = Allocate(bytes);
  if (!moved) return nullptr;
  std::memcpy(moved, payload, capacity);
  Free(payload);
  return moved;
}

std::size_t SizeClassHeap::Capacity(const void* payload) { return payload ? HeaderOf(payload) - kHeader : 0; }

std::size_t SizeClassHeap::Roundup(std::size_t bytes) {
  if (bytes == 0 || bytes > kLargestClass) return bytes;
  return SizeOfClass(ClassOf(bytes + kHeader)) - kHeader;
}

namespace {

// Never destroyed: SQLite may free into it until the process ends.
SizeClassHeap& SqliteHeap() {
  alignas(SizeClassHeap) static unsigned char storage[sizeof(SizeClassHeap)];
  static SizeClassHeap* heap = new (storage) SizeClassHeap;
  return *heap;
}

}  // namespace

void UseSqliteMemory() {
  static const bool used = [] {
    if (sqlite3_threadsafe() != 0) return false;
    static const sqlite3_mem_methods methods = {
        [](int bytes) { return SqliteHeap().Allocate(static_cast<std::size_t>(bytes)); },
        [](void* block) { SqliteHeap().Free(block); },
        [](void* block, int bytes) {
          return SqliteHeap().Reallocate(block, static_cast<std::size_t>(bytes));
        },
        [](void* block) { return static_cast<int>(SizeClassHeap::Capacity(block)); },
        [](int bytes) { return static_cast<int>(SizeClassHeap::Roundup(static_cast<std::size_t>(bytes))); },
        [](void*) { return SQLITE_OK; },
        [](void*) {},
        nullptr,
    };
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
  }();
  (void)used;
}

}  // namespace vek::registry
