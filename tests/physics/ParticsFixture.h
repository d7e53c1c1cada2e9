// What the particle manager's tests share: a plain effect, a look at the stored particles and a
// manager with no quads that counts its events.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/uTicks.h"
#include "physics/cPartics.h"
#include "physics/cPlanes.h"

namespace partics_test {
inline TVertex V(double X, double Y, double Z) { return MakeVertex(X, Y, Z); }

inline std::vector<TParticle> Snapshot(cParticMan& pm) {
  std::vector<TParticle> out;
  std::lock_guard lock(pm.FCriticalSection1);
  for (size_t i = 0; i < pm.PartCount(); ++i) out.push_back(pm.Particle(i));
  return out;
}

inline size_t Count(cParticMan& pm) {
  std::lock_guard lock(pm.FCriticalSection1);
  return pm.PartCount();
}

inline TEffDef Effect(TEffType Type, float Number, uint16_t LifeMs = 10000) {
  TEffDef e;
  e.EffType = Type;
  e.IniPos = V(0, 0, 500);
  e.ExploExpa = 2;
  e.ExploMode = false;
  e.PartSize = 0.1;
  e.PartNumber = Number;
  e.PartLife = LifeMs;
  e.PartColor = {1, 0.5f, 0.25f, 1};
  e.BounceFactor = 0.5;
  e.GripFactor = 0.8;
  return e;
}

// A manager with no quads, counting its events in the order they fire.
struct Fixture : testing::Test {
  cPlaneMan planes;
  cParticMan pm{planes};
  std::vector<std::string> events;
  size_t countAtWaiting = 0;

  void SetUp() override {
    RandomSeed(7);
    pm.OnEffWaiting = [this](cParticMan& s) {
      EXPECT_EQ(&s, &pm);
      countAtWaiting = Count(pm);  // fires outside the lock
      events.push_back("waiting");
    };
    pm.OnEffCompleted = [this](cParticMan&) { events.push_back("completed"); };
    pm.OnEffOutOfMemory = [this](cParticMan&) { events.push_back("oom"); };
  }
};
using Partics = Fixture;
}  // namespace partics_test
