// The settings form on a real particle manager, for the tests of the form.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "physics/cPartics.h"
#include "physics/cPlanes.h"
#include "platform/uMessages.h"
#include "platform/uMsgBox.h"
#include "settings/uSettingsForm.h"

// The settings form on a real particle manager, with the window's message queue, the main
// window's focus and the message box replaced by recorders. Ticks run on this thread.
struct TFormHarness {
  struct TShown {
    std::string Caption, Text;
    TMsgIcon Icon;
  };

  explicit TFormHarness(size_t MaxLive = DefaultParticleCap()) : ParticMan(Planes, MaxLive) {
    ParticMan.OnEffWaiting = [this](cParticMan&) { Queue.push_back(WM_EFFWAITING); };
    ParticMan.OnEffCompleted = [this](cParticMan&) { Queue.push_back(WM_EFFCOMPLETED); };
    ParticMan.OnEffOutOfMemory = [this](cParticMan&) { Queue.push_back(WM_EFFOUTOFMEMORY); };
    OldHandler = SetMessageBoxHandler(
        [this](const std::string& Caption, const std::string& Text, TMsgIcon Icon) {
          Shown.push_back({Caption, Text, Icon});
        });
  }
  ~TFormHarness() { SetMessageBoxHandler(OldHandler); }

  void Pump() {
    while (!Queue.empty()) {
      const uint32_t msg = Queue.front();
      Queue.pop_front();
      Handled.push_back(msg);
      Form.HandleMessage(msg);
    }
  }
  void Tick() {
    ParticMan.Update();
    Pump();
  }
  void RunToCompletion() {
    for (int i = 0; i < 100000 && ParticMan.IsRunning(); ++i) Tick();
    ASSERT_FALSE(ParticMan.IsRunning());
  }
  int LiveParticles() {
    std::lock_guard<std::mutex> lock(ParticMan.FCriticalSection1);
    int live = 0;
    for (size_t i = 0; i < ParticMan.PartCount(); ++i) live += ParticMan.Particle(i).Move.Life > 0;
    return live;
  }

  cPlaneMan Planes;
  cParticMan ParticMan;
  std::deque<uint32_t> Queue;
  std::vector<uint32_t> Handled;
  int FocusMainCount = 0;
  std::vector<TShown> Shown;
  TMsgBoxHandler OldHandler;
  TSettingsForm Form{ParticMan, [this](uint32_t Msg) { Queue.push_back(Msg); }, [this] { ++FocusMainCount; }};
};
