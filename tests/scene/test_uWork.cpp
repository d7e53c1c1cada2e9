#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "scene/uWork.h"

namespace {
TEffDef Fountain(float PerTick, uint16_t LifeMs = 10000) {
  TEffDef e;
  e.EffType = EffFountain;
  e.IniPos = MakeVertex(230, 0, 240);
  e.ExploExpa = 2;
  e.PartNumber = PerTick;
  e.PartLife = LifeMs;
  e.BounceFactor = 0.5;
  e.GripFactor = 0.8;
  return e;
}

TEffDef Explosion(float Number, uint16_t LifeMs) {
  TEffDef e = Fountain(Number, LifeMs);
  e.EffType = EffExplosion;
  return e;
}

struct Posted {
  std::mutex m;
  std::vector<uint32_t> msgs;
  void operator()(uint32_t Msg) {
    std::lock_guard lock(m);
    msgs.push_back(Msg);
  }
  std::vector<uint32_t> Take() {
    std::lock_guard lock(m);
    return std::exchange(msgs, {});
  }
};

struct Work : testing::Test {
  TCtrl ctrl;
  std::atomic<bool> fixedCam{false};
  Posted posted;
  cWork work{ctrl, fixedCam, [this](uint32_t m) { posted(m); }};

  size_t Live() {
    std::lock_guard lock(ParticMan->FCriticalSection1);
    return ParticMan->PartCount();
  }
};
}  // namespace

TEST(WorkLifetime, PublishesAndClearsTheManagers) {
  TCtrl ctrl;
  std::atomic<bool> cam{false};
  {
    cWork w(ctrl, cam, [](uint32_t) {});
    ASSERT_NE(PlaneMan, nullptr);
    ASSERT_NE(ParticMan, nullptr);
    EXPECT_EQ(PlaneMan->Planes[0].Name, "floor");
    EXPECT_EQ(PlaneMan->Planes[9].Name, "plbk");
  }
  EXPECT_EQ(PlaneMan, nullptr);
  EXPECT_EQ(ParticMan, nullptr);
}

TEST_F(Work, EffectEventsArePostedAsMessages) {
  ParticMan->CreateEffect(Explosion(50, 30));
  work.Update();
  EXPECT_EQ(posted.Take(), std::vector<uint32_t>{WM_EFFWAITING});
  for (int i = 0; i < 10; ++i) work.Update();
  EXPECT_EQ(posted.Take(), std::vector<uint32_t>{WM_EFFCOMPLETED});
  ParticMan->CreateEffect(Fountain(1));
  work.Update();
  ParticMan->StopEffect();  // fires on this thread
  EXPECT_EQ(posted.Take(), std::vector<uint32_t>{WM_EFFWAITING});
}

TEST_F(Work, PauseHoldsAndStepAdvancesOneTickEach) {
  ParticMan->CreateEffect(Fountain(2));
  work.Pause = true;
  for (int i = 0; i < 3; ++i) work.Update();
  EXPECT_EQ(work.TickCount(), 0);
  EXPECT_EQ(Live(), 0u);
  for (int press = 1; press <= 3; ++press) {
    work.Step = true;
    work.Update();
    EXPECT_FALSE(work.Step);
    work.Update();  // a timer tick while paused, nothing pending
    EXPECT_EQ(work.TickCount(), press);
    EXPECT_EQ(Live(), 2u * press);
  }
  work.Pause = false;
  work.Update();
  EXPECT_EQ(work.TickCount(), 4);
}

TEST_F(Work, StepRequestedDuringATickIsCarriedToTheNext) {
  work.Pause = true;
  work.Step = true;
  work.Updating = true;  // a tick is running on the other thread
  work.Update();
  EXPECT_TRUE(work.Step);
  EXPECT_EQ(work.TickCount(), 0);
  work.Updating = false;
  work.Update();
  EXPECT_FALSE(work.Step);
  EXPECT_EQ(work.TickCount(), 1);
  work.Update();
  EXPECT_EQ(work.TickCount(), 1);
}

TEST_F(Work, JoystickButtonOnePlaysOnlyWhenNothingRuns) {
  ctrl.Button1 = true;
  work.Update();
  EXPECT_EQ(posted.Take(), std::vector<uint32_t>{WM_PLAYSTOP});
  EXPECT_FALSE(ctrl.Button1);

  ParticMan->CreateEffect(Fountain(1, 20));
  ctrl.Button1 = true;
  work.Update();
  EXPECT_TRUE(posted.Take().empty());
  EXPECT_FALSE(ctrl.Button1);
  ParticMan->StopEffect();
  for (int i = 0; i < 10; ++i) work.Update();
  ASSERT_FALSE(ParticMan->IsRunning());
  posted.Take();
  work.Update();
  EXPECT_TRUE(posted.Take().empty());  // the press during the effect was not kept
}

TEST_F(Work, JoystickButtonTwoSwitchesTheCameraOncePerPress) {
  for (int i = 0; i < 5; ++i) {
    ctrl.Button2 = true;  // the joystick re-latches it while held
    work.Update();
    EXPECT_TRUE(fixedCam);
    EXPECT_FALSE(ctrl.Button2);
  }
  work.Update();  // released
  ctrl.Button2 = true;
  work.Update();
  EXPECT_FALSE(fixedCam);
}

TEST_F(Work, ClosingKeepsEveryLaterTickOut) {
  work.StopTicks();
  work.Pause = true;
  work.Step = true;
  work.Update();
  work.Pause = false;
  work.Update();
  EXPECT_EQ(work.TickCount(), 0);
  EXPECT_TRUE(work.Step);
  work.StopTicks();  // a second call must not wait for itself
}

// Closing waits for a tick that is still running instead of freeing the managers under it.
TEST(WorkLifetime, ClosingWaitsForTheRunningTick) {
  TCtrl ctrl;
  std::atomic<bool> cam{false};
  std::promise<void> inTick, release;
  auto released = release.get_future().share();
  cWork w(ctrl, cam, [&](uint32_t Msg) {
    if (Msg == WM_EFFWAITING) {
      inTick.set_value();
      released.wait();
    }
  });
  ParticMan->CreateEffect(Explosion(10, 1000));
  // Button 2 switches the camera in the tick's last step, after the particles: seeing the
  // switch once closing returns shows the whole tick ran first. (A flag set by the thread
  // after Update returned could still be unset then, with the tick long finished.)
  ctrl.Button2 = true;
  std::thread tick([&] { w.Update(); });
  inTick.get_future().wait();
  auto closing = std::async(std::launch::async, [&] {
    w.StopTicks();
    return cam.load();
  });
  EXPECT_EQ(closing.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  release.set_value();
  EXPECT_TRUE(closing.get());
  tick.join();
}

// The tick on its own thread while the user-interface side starts, stops and clears effects,
// walks the list under the lock, copies it for drawing, single-steps and switches the camera.
// Run under ThreadSanitizer.
TEST_F(Work, TickThreadAndInterfaceThreadShareTheManagers) {
  std::atomic<bool> stop{false};
  std::thread timer([&] {
    while (!stop) {
      work.Update();
      ctrl.Button2 = true;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  size_t seen = 0;
  for (int round = 0; round < 200; ++round) {
    ParticMan->CreateEffect(round % 2 ? Fountain(3, 100) : Explosion(40, 80));
    {
      std::lock_guard lock(ParticMan->FCriticalSection1);
      for (size_t i = 0; i < ParticMan->PartCount(); ++i) {
        const TParticle p = ParticMan->Particle(i);
        if (p.Move.Life > 0 && p.Def.Color.A >= 0) ++seen;
      }
    }
    if (round % 7 == 0) {
      work.Step = true;
      work.Update();
    }
    if (round % 5 == 0) {  // the C key
      bool v = fixedCam.load();
      while (!fixedCam.compare_exchange_weak(v, !v)) {
      }
      ctrl.Button1 = true;
    }
    ParticMan->CopyForDrawing();
    if (round % 3 == 0)
      ParticMan->ClearEffect();
    else
      ParticMan->StopEffect();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  stop = true;
  timer.join();
  EXPECT_GT(seen, 0u);
  EXPECT_GT(work.TickCount(), 0);
}

namespace {
struct TFaceCase {
  TSceneFace Face;
  const char* Name;
  TVertex Outward;  // the side the face is seen from
};
const TFaceCase FaceCases[] = {
    {sfCubeTop, "cube top", {0, 0, 1}},          {sfCubeFront, "cube front", {0, -1, 0}},
    {sfCubeBack, "cube back", {0, 1, 0}},        {sfCubeRight, "cube right", {1, 0, 0}},
    {sfCubeLeft, "cube left", {-1, 0, 0}},       {sfPanelUpper, "panel upper", {0, -1, 1}},
    {sfPanelLower, "panel underside", {0, 1, -1}},
};

// How the picture lies on a cell: the world directions in which u and v grow.
std::pair<TVertex, TVertex> TextureAxes(const std::vector<TFaceVertex>& Strip) {
  const TFaceVertex &p0 = Strip[0], &p1 = Strip[1], &p2 = Strip[2];
  const TVertex alongA = VecSub(p1.Pos, p0.Pos), alongB = VecSub(p2.Pos, p0.Pos);
  // u changes along a only, v along b only.
  return {VecScale(alongA, 1 / (p1.U - p0.U)), VecScale(alongB, 1 / (p2.V - p0.V))};
}
}  // namespace

// Every face is a 10 x 10 grid wound counter-clockwise seen from its outer side, its texture
// spanning it once.
TEST(SceneFaces, StripsCoverTheFaceWoundTowardsItsOuterSide) {
  for (const TFaceCase& c : FaceCases) {
    SCOPED_TRACE(c.Name);
    const auto strips = FaceStrips(c.Face);
    ASSERT_EQ(strips.size(), size_t(CellCount));
    double lo = 1, hi = 0;
    for (const auto& strip : strips) {
      ASSERT_EQ(strip.size(), size_t(2 * (CellCount + 1)));
      // Triangle k of a strip is (k, k+1, k+2), every other one taken in reverse.
      for (size_t k = 0; k + 2 < strip.size(); ++k) {
        const TVertex n =
            VecCross(VecSub(strip[k + 1].Pos, strip[k].Pos), VecSub(strip[k + 2].Pos, strip[k].Pos));
        EXPECT_GT(VecDot(n, c.Outward) * (k % 2 ? -1 : 1), 0) << "triangle " << k;
      }
      for (const TFaceVertex& v : strip) lo = std::min({lo, v.U, v.V}), hi = std::max({hi, v.U, v.V});
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1);
  }
}

// Seen from outside, a cube face's picture reads as drawn, not mirrored: u to the right of v,
// as x is of y looking down at the floor.
TEST(SceneFaces, CubePicturesReadUnmirroredFromOutside) {
  for (const TFaceCase& c : FaceCases) {
    if (c.Face == sfPanelUpper || c.Face == sfPanelLower) continue;
    SCOPED_TRACE(c.Name);
    for (const auto& strip : FaceStrips(c.Face)) {
      const auto [u, v] = TextureAxes(strip);
      EXPECT_GT(VecDot(VecCross(u, v), c.Outward), 0);
    }
  }
}

// The panel is one slab of stone: its underside shows, at every point, the texture the upper
// face shows at the point above it (both faces lie on Z = Y in the panel's coordinates).
TEST(SceneFaces, PanelUndersideShowsTheStoneAboveIt) {
  std::vector<TFaceVertex> upper;
  for (const auto& strip : FaceStrips(sfPanelUpper)) upper.insert(upper.end(), strip.begin(), strip.end());
  const auto above = [&](TVertex At) {
    for (const TFaceVertex& v : upper)
      if (v.Pos.X == At.X && v.Pos.Y == At.Y) return v;
    ADD_FAILURE() << "no upper vertex at " << At.X << ", " << At.Y;
    return TFaceVertex{};
  };
  int unlike = 0, seen = 0;
  for (const auto& strip : FaceStrips(sfPanelLower))
    for (const TFaceVertex& v : strip) {
      const TFaceVertex top = above(v.Pos);
      unlike += v.U != top.U || v.V != top.V;
      ++seen;
    }
  EXPECT_EQ(seen, CellCount * 2 * (CellCount + 1));
  EXPECT_EQ(unlike, 0) << "of " << seen << " vertices";
}
