#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "physics/uBigArrays.h"
#include "tests/physics/ParticsFixture.h"
using namespace partics_test;

namespace {
// Address ranges [first, second) in ascending order.
using TRanges = std::vector<std::pair<uintptr_t, uintptr_t>>;

// The process's mappings now.
TRanges Mapped() {
  TRanges out;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long first = 0, end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &first, &end) == 2) out.emplace_back(first, end);
  }
  return out;
}

// The parts of A that overlap B (Keep) or lie outside it (!Keep).
TRanges Overlap(const TRanges& A, const TRanges& B, bool Keep) {
  TRanges out;
  for (auto [first, end] : A) {
    uintptr_t at = first;  // what is left of this range to sort out
    for (auto [bFirst, bEnd] : B) {
      if (bEnd <= at || bFirst >= end) continue;
      if (!Keep && bFirst > at) out.emplace_back(at, bFirst);
      if (Keep) out.emplace_back(std::max(at, bFirst), std::min(end, bEnd));
      at = std::min(end, bEnd);
    }
    if (!Keep && at < end) out.emplace_back(at, end);
  }
  return out;
}

// Bytes of R resident in memory now (the parts still mapped, page by page).
size_t ResidentIn(const TRanges& R) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  size_t bytes = 0;
  for (auto [first, end] : Overlap(R, Mapped(), true)) {
    std::vector<unsigned char> pages((end - first + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(first), end - first, pages.data()) != 0) continue;  // gone meanwhile
    for (unsigned char p : pages) bytes += (p & 1) * page;
  }
  return bytes;
}
}  // namespace

// A big effect takes hundreds of megabytes; once it completes they go back to the system,
// those of the drawing copy at the next frame. Counted in the address ranges the effect
// mapped, not in the whole process: a sanitizer keeps the shadow of memory long released
// resident, in ranges of its own reserved at start.
TEST_F(Partics, ABigEffectGivesItsMemoryBackWhenItCompletes) {
  const TRanges before = Mapped();
  pm.CreateEffect(Effect(EffExplosion, 1e6f, 50));
  pm.Update();
  ASSERT_TRUE(pm.CopyForDrawing());
  const TRanges taken = Overlap(Mapped(), before, false);
  const size_t peak = ResidentIn(taken);
  ASSERT_GT(peak, 50'000'000u) << "a million particles should take their room";
  for (int i = 0; i < 100 && pm.IsRunning(); ++i) pm.Update();
  ASSERT_EQ(pm.State(), rsCompleted);
  EXPECT_FALSE(pm.CopyForDrawing());
  EXPECT_EQ(pm.PartCapacity(), 0u);
  EXPECT_LT(ResidentIn(taken), peak / 10) << peak;

  // The next effect gets its memory again.
  pm.CreateEffect(Effect(EffExplosion, 1000, 50));
  pm.Update();
  EXPECT_EQ(Count(pm), 1000u);
  EXPECT_TRUE(pm.CopyForDrawing());
}

// Clear gives the memory back as completion does: the store's at once, the drawing copy's at
// the next frame; and the next effect gets it again.
TEST_F(Partics, ClearGivesTheMemoryBack) {
  const size_t before = BigMappedBytes();
  pm.CreateEffect(Effect(EffExplosion, 1e6f));
  pm.Update();
  ASSERT_TRUE(pm.CopyForDrawing());
  ASSERT_GT(BigMappedBytes(), before + 50'000'000) << "a million particles should take their room";
  pm.ClearEffect();
  EXPECT_EQ(Count(pm), 0u);
  EXPECT_EQ(pm.PartCapacity(), 0u);
  EXPECT_FALSE(pm.CopyForDrawing());
  EXPECT_EQ(BigMappedBytes(), before);
  EXPECT_EQ(events, (std::vector<std::string>{"waiting", "completed"}));

  pm.CreateEffect(Effect(EffExplosion, 1000));
  pm.Update();
  EXPECT_EQ(Count(pm), 1000u);
  EXPECT_TRUE(pm.CopyForDrawing());
}

// Delete while the tick stores a burst of millions: the window's thread waits for the batch in
// progress at most, the burst stops there, and nothing of it survives, memory included.
TEST_F(Partics, ClearDuringABurstStopsIt) {
  const size_t before = BigMappedBytes();
  const float births = 3e6f;
  const TEffDef burst = Effect(EffExplosion, births);
  pm.SetStepThreads(2, 1);  // as in the program: a helper prepares the burst's memory
  RandomSeed(5);
  pm.CreateEffect(burst);
  std::thread tick([&] { pm.Update(); });
  while (Count(pm) == 0) std::this_thread::yield();  // a first batch is in
  pm.ClearEffect();
  EXPECT_EQ(Count(pm), 0u);
  tick.join();
  EXPECT_EQ(Count(pm), 0u);  // no later batch of it either
  // The burst made its draws from the generator only up to the batch the Clear found.
  const double next = RandomUniform();
  RandomSeed(5);
  for (size_t i = 0; i < size_t(births); ++i) DrawSpeed(burst);
  EXPECT_NE(next, RandomUniform()) << "the whole burst was made before the Clear came in";

  for (int i = 0; i < 3; ++i) pm.Update();
  EXPECT_EQ(pm.State(), rsCompleted);
  EXPECT_EQ(events, (std::vector<std::string>{"waiting", "completed"}));
  EXPECT_EQ(pm.PartCapacity(), 0u);
  EXPECT_FALSE(pm.CopyForDrawing());
  EXPECT_EQ(BigMappedBytes(), before);
}

// A live edit while the tick stores a fountain's big share of a tick lands between two of its
// batches: the newborns stored before it are all the old effect's, those after it the new one's.
TEST_F(Partics, ChangeDuringABurstLandsBetweenBatches) {
  const TEffDef before = Effect(EffFountain, 1e6f);
  TEffDef after = before;
  after.PartSize = 0.3;
  pm.SetStepThreads(2, 1);
  pm.CreateEffect(before);
  std::thread tick([&] { pm.Update(); });
  while (Count(pm) == 0) std::this_thread::yield();
  EXPECT_TRUE(pm.EmitsFountain());
  EXPECT_TRUE(pm.ChangeEffect(after));
  tick.join();
  {
    std::lock_guard lock(pm.FCriticalSection1);
    ASSERT_EQ(pm.PartCount(), 1'000'000u);
    size_t old = 0, changed = 0;
    while (old < pm.PartCount() && pm.Particle(old).Def.Size == before.PartSize) ++old;
    for (size_t i = old; i < pm.PartCount(); ++i) changed += pm.Particle(i).Def.Size == after.PartSize;
    EXPECT_GT(old, 0u);
    EXPECT_LT(old, pm.PartCount()) << "the whole share was stored before the edit came in";
    EXPECT_EQ(old + changed, pm.PartCount());
  }
  pm.ClearEffect();
}

// A burst large enough for its memory to be prepared by a helper thread, stepped on two
// threads, holds exactly the particles the plain emission and move make from the same seed.
TEST_F(Partics, LargeBurstOnTwoThreadsIsTheFreshParticlesMovedOnce) {
  constexpr size_t n = 120000;
  pm.SetStepThreads(2, 1);
  const TEffDef e = Effect(EffExplosion, static_cast<float>(n));
  RandomSeed(11);
  pm.CreateEffect(e);
  pm.Update();
  const auto parts = Snapshot(pm);
  ASSERT_EQ(parts.size(), n);
  RandomSeed(11);
  for (size_t i = 0; i < n; ++i) {
    TParticle want = NewParticle(e);
    --want.Move.Life;
    MoveParticle(want.Move);
    const TMoveInfo& got = parts[i].Move;
    ASSERT_EQ(got.Life, want.Move.Life);
    for (auto [g, w] : {std::pair{got.CurPos, want.Move.CurPos}, {got.Speed, want.Move.Speed}})
      ASSERT_TRUE(g.X == w.X && g.Y == w.Y && g.Z == w.Z) << "particle " << i;
  }
}
