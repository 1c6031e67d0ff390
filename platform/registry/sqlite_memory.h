// sqlite_memory.h: the memory of vek's own SQLite. A run stopped at a gate makes a few
// hundred small allocations while SQLite reads its schema and compiles a few statements,
// and the C library's first carving of each one from a fresh heap cost more than the
// statements' queries. SQLite takes an allocator of its own (SQLITE_CONFIG_MALLOC); this
// one keeps freed blocks in lists by size class and carves new ones from chunks.
#pragma once

#include <cstddef>

namespace vek::registry {

// Blocks of a few size classes, each with its size in an 8-byte header: a freed block goes
// to its class's list and comes back for the next request of that class; a list that is
// empty takes a block from the current chunk, and a chunk that is used up gives way to a
// new one (the first lies in the heap object itself, so a short run asks the C library
// for none). Requests larger than the largest class go to the C library whole. Nothing is
// given back before the process ends, which holds what SQLite uses for one hive at its
// high-water mark. Not safe for threads: it serves a SQLite built without them.
class SizeClassHeap {
 public:
  SizeClassHeap() = default;
  SizeClassHeap(const SizeClassHeap&) = delete;
  SizeClassHeap& operator=(const SizeClassHeap&) = delete;
  ~SizeClassHeap();

  // At least `bytes` bytes, aligned for any of SQLite's records (8 bytes); null when
  // memory runs out or for 0.
  void* Allocate(std::size_t bytes);
  // Takes null.
  void Free(void* block);
  // The contents kept up to the smaller size; the block itself when it is large enough.
  // On failure the old block stays as it was and null is returned.
  void* Reallocate(void* block, std::size_t bytes);
  // The bytes a block can hold, at least what was asked for it.
  static std::size_t Capacity(const void* block);
  // What a request of `bytes` gets.
  static std::size_t Roundup(std::size_t bytes);

  // The largest request served from the classes.
  static constexpr std::size_t kLargestClass = 16 * 1024 - 8;

 private:
  static constexpr std::size_t kClasses = 64;
  static constexpr std::size_t kChunkBytes = 64 * 1024;

  struct FreeBlock {
    FreeBlock* next;
  };
  struct Chunk {
    Chunk* next;  // the chunk before it
  };

  unsigned char* Carve(std::size_t block_bytes);

  FreeBlock* lists_[kClasses] = {};
  Chunk* chunks_ = nullptr;       // those taken from the C library, the newest first
  unsigned char* next_ = first_;  // where the current chunk's unused part begins
  unsigned char* end_ = first_ + sizeof first_;
  alignas(16) unsigned char first_[kChunkBytes];
};

// Gives SQLite a heap of this kind when SQLite was built without threads (vek's own
// build); a thread-safe SQLite (the system's, used by the tools and tests) keeps its
// default. Call it before SQLite's first use; later calls change nothing.
void UseSqliteMemory();

}  // namespace vek::registry
