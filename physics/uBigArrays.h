// Storage for the particle arrays, which reach hundreds of megabytes.
//
// Large blocks are mapped straight from the system and marked for huge pages: a burst of a
// million particles then costs a few hundred page faults instead of tens of thousands (on a
// virtual machine each fault is expensive). Elements are default-initialised, so that growing
// an array of numbers writes nothing: the pages are touched only where values are stored.
#pragma once

#include <cstddef>
#include <new>

constexpr size_t HugePage = size_t{1} << 21;
// Blocks of at least this many bytes are mapped as whole huge pages (rounded up, so at most
// three quarters wasted) and advised for them; smaller ones come from the ordinary heap.
constexpr size_t BigBlock = HugePage / 4;

// Throws std::bad_alloc when the memory cannot be had.
void* BigAllocate(size_t Bytes);
// Bytes must be what the block was allocated with.
void BigFree(void* P, size_t Bytes);
// Hands the heap's free memory back to the system (big blocks go back as they are freed).
void BigTrim();
// Bytes of big blocks mapped now, by every thread: what the particle arrays hold of the
// system's memory whether or not their pages were touched.
size_t BigMappedBytes();
// Has the system back the pages of P..P+Bytes-1 with writable memory now, changing no byte of
// it: the cost of the first writes (clearing fresh pages) moves to the calling thread, so
// another thread can take it while this one computes what it will write. Advice only.
void BigPrefault(void* P, size_t Bytes);

template <class T>
struct TBigAlloc {
  using value_type = T;
  TBigAlloc() = default;
  template <class U>
  TBigAlloc(const TBigAlloc<U>&) {}

  T* allocate(size_t N) {
    if (N > size_t(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(BigAllocate(N * sizeof(T)));
  }
  void deallocate(T* P, size_t N) { BigFree(P, N * sizeof(T)); }
  // Default-initialisation: no zeroes written for plain numbers.
  template <class U>
  void construct(U* P) {
    ::new (static_cast<void*>(P)) U;
  }
  template <class U, class... A>
  void construct(U* P, A&&... Args) {
    ::new (static_cast<void*>(P)) U(static_cast<A&&>(Args)...);
  }
  template <class U>
  bool operator==(const TBigAlloc<U>&) const { return true; }
};
