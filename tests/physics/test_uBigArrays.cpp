// The storage of the particle arrays: big blocks on whole, aligned huge pages, usable to
// their last byte; prefaulting changes nothing stored; requests that cannot be met throw.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "physics/uBigArrays.h"

TEST(BigArrays, BlocksOfEverySizeAreUsableToTheirLastByteAndBigOnesSitOnHugePages) {
  // Below the threshold, at it, inside a huge page, and beyond several.
  for (size_t bytes : {size_t{1000}, BigBlock - 8, BigBlock, HugePage + 8, 5 * HugePage + 4096 + 8}) {
    auto* p = static_cast<unsigned char*>(BigAllocate(bytes));
    if (bytes >= BigBlock) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % HugePage, 0u) << bytes;
    }
    std::memset(p, 0xA5, bytes);
    p[0] = 1, p[bytes - 1] = 2;
    BigPrefault(p + 1, bytes - 2);  // inside, not page-aligned
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[bytes / 2], 0xA5);
    EXPECT_EQ(p[bytes - 1], 2);
    BigFree(p, bytes);
  }
}

TEST(BigArrays, AVectorGrowingFromTheHeapOntoHugePagesKeepsItsElements) {
  std::vector<double, TBigAlloc<double>> values(3, 1.5);
  values.reserve(HugePage);  // from a heap block to a mapped one
  values.resize(HugePage / sizeof(double));
  EXPECT_EQ(values[0], 1.5);
  EXPECT_EQ(values[2], 1.5);
  values.back() = 7;
  EXPECT_EQ(values.back(), 7);
}

TEST(BigArrays, RequestsThatCannotBeMetThrow) {
  EXPECT_THROW(BigAllocate(size_t{1} << 62), std::bad_alloc);
  TBigAlloc<double> alloc;
  EXPECT_THROW(alloc.allocate(size_t(-1) / 4), std::bad_alloc);
}

// What the particle arrays hold of the system's memory, touched or not: big blocks only.
TEST(BigArrays, MappedBytesCountTheBigBlocksHeldNow) {
  const size_t before = BigMappedBytes();
  void* small = BigAllocate(BigBlock - 8);
  EXPECT_EQ(BigMappedBytes(), before);
  void* big = BigAllocate(3 * HugePage + 8);
  EXPECT_EQ(BigMappedBytes(), before + 4 * HugePage);  // whole huge pages
  {
    std::vector<double, TBigAlloc<double>> values(HugePage / sizeof(double));
    EXPECT_EQ(BigMappedBytes(), before + 5 * HugePage);
  }
  BigFree(big, 3 * HugePage + 8);
  BigFree(small, BigBlock - 8);
  EXPECT_EQ(BigMappedBytes(), before);
}
