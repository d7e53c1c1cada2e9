#include <gtest/gtest.h>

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

// The tick on its own thread while the user-interface side starts and stops effects, walks
// the list under the lock, single-steps and switches the camera. Run under ThreadSanitizer.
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
    ParticMan->StopEffect();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  stop = true;
  timer.join();
  EXPECT_GT(seen, 0u);
  EXPECT_GT(work.TickCount(), 0);
}
