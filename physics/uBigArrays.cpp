#include "physics/uBigArrays.h"

#include <malloc.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr uintptr_t PageSize = 4096;  // the boundaries a mapping can be cut at

// The bytes a big block maps: whole huge pages.
size_t Rounded(size_t Bytes) { return (Bytes + HugePage - 1) & ~(HugePage - 1); }

std::atomic<size_t> Mapped{0};
}  // namespace

void* BigAllocate(size_t Bytes) {
  if (Bytes < BigBlock) {
    void* p = std::malloc(Bytes == 0 ? 1 : Bytes);
    if (!p) throw std::bad_alloc();
    return p;
  }
  // Mapped with a huge page of slack and trimmed to whole, aligned huge pages: only those can
  // back the block. A block that ends inside a huge page is backed by small pages there, and
  // on a virtual machine the first writes to such a block are several times slower, even
  // after BigPrefault.
  const size_t mapped = Rounded(Bytes) + HugePage;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + HugePage - 1) & ~uintptr_t{HugePage - 1};
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t used = aligned + Rounded(Bytes);
  if (start + mapped > used) munmap(reinterpret_cast<void*>(used), start + mapped - used);
  void* p = reinterpret_cast<void*>(aligned);
  madvise(p, Rounded(Bytes), MADV_HUGEPAGE);  // advice only: without huge pages the block still works
  Mapped.fetch_add(Rounded(Bytes), std::memory_order_relaxed);
  return p;
}

void BigFree(void* P, size_t Bytes) {
  if (!P) return;
  if (Bytes < BigBlock) {
    std::free(P);
    return;
  }
  munmap(P, Rounded(Bytes));
  Mapped.fetch_sub(Rounded(Bytes), std::memory_order_relaxed);
}

void BigTrim() { malloc_trim(0); }

size_t BigMappedBytes() { return Mapped.load(std::memory_order_relaxed); }

void BigPrefault(void* P, size_t Bytes) {
  const auto start = reinterpret_cast<uintptr_t>(P) & ~(PageSize - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(P) + Bytes;
  madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}
