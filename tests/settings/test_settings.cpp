/*
 * Checks how the settings form turns its text fields into an effect definition, and how the form,
 * the particle manager and the message queue react to Play, Stop and preset buttons. Most tests
 * build a TFormHarness, edit Form.Fields, press a button, then call Pump to deliver the posted
 * messages and Tick or RunToCompletion to advance the effect. Shown records every message box and
 * Handled every message processed, which the tests compare against expected sequences. Some tests
 * change the globals TicksPerSecond and TickInterval and put them back afterwards. Further tests
 * cover the start-speed bound, colour round trips, track bar limits, encoded texts and settings
 * window placement.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/uAbout.h"
#include "core/Support.h"
#include "core/uTicks.h"
#include "physics/cPartics.h"
#include "physics/cPlanes.h"
#include "platform/uMsgBox.h"
#include "render/ogl_sup.h"
#include "settings/uPresets.h"
#include "settings/uSettingsForm.h"
#include "settings/uSettingsWindow.h"
#include "tests/settings/FormHarness.h"

namespace {

// Restores the tick rate a test changes.
struct TTickRate {
  // Saves the global rate before overwriting it; the destructor puts it back when the test's scope
  // ends, including after a failed EXPECT, so later tests see the usual rate.
  explicit TTickRate(uint8_t Rate) : Saved(TicksPerSecond) { TicksPerSecond = Rate; }
  ~TTickRate() { TicksPerSecond = Saved; }
  uint8_t Saved;
};

// Compares each component with an absolute tolerance; the default 1e-12 absorbs rounding from sin
// and cos, and callers pass 0 where the value must be exact.
void ExpectVertexNear(TVertex Actual, TVertex Expected, double Tol = 1e-12) {
  EXPECT_NEAR(Actual.X, Expected.X, Tol);
  EXPECT_NEAR(Actual.Y, Expected.Y, Tol);
  EXPECT_NEAR(Actual.Z, Expected.Z, Tol);
}

}  // namespace

// A default-constructed TSettingsFields must give these values; blue is checked both exactly as
// 128/255 and as the decimal 0.50196, and the running count _PartCount starts at zero.
TEST(ReadEffectDef, DefaultFieldsMakeTheStandardExplosion) {
  const TEffDef def = ReadEffectDef(TSettingsFields());
  EXPECT_EQ(def.EffType, EffExplosion);
  ExpectVertexNear(def.IniPos, {800, 0, 400}, 0);
  ExpectVertexNear(def.IniVel, {-1, 0, 0});
  ExpectVertexNear(def.IniAcc, {0, 0, 0}, 0);
  EXPECT_EQ(def.ExploExpa, 1.0);
  EXPECT_FALSE(def.ExploMode);
  EXPECT_EQ(def.PartSize, 1.0);
  EXPECT_EQ(def.PartNumber, 500.0f);
  EXPECT_EQ(def.PartLife, 4000);
  EXPECT_EQ(def.PartColor.R, 1.0f);
  EXPECT_EQ(def.PartColor.G, 1.0f);
  EXPECT_EQ(def.PartColor.B, 128.0f / 255.0f);
  EXPECT_NEAR(def.PartColor.B, 0.50196f, 1e-5);
  EXPECT_EQ(def.PartColor.A, 1.0f);
  EXPECT_DOUBLE_EQ(def.BounceFactor, 0.4);
  EXPECT_DOUBLE_EQ(def.GripFactor, 0.8);
  EXPECT_EQ(def._PartCount, 0.0f);
}

// For a fountain the number field is read as particles per second and divided by TicksPerSecond,
// so the default field gives 5 a tick and, at 62 ticks a second, 500 gives 500/62 ≈ 8.06 a tick; a
// zero count is raised to 0.01 a tick instead of stopping emission.
TEST(ReadEffectDef, FountainCountIsPerTick) {
  TSettingsFields f;
  f.ExplosionRadio = false;
  f.FountainRadio = true;
  EXPECT_EQ(ReadEffectDef(f).EffType, EffFountain);
  EXPECT_EQ(ReadEffectDef(f).PartNumber, 5.0f);
  f.NumberEdit = "0";
  EXPECT_FLOAT_EQ(ReadEffectDef(f).PartNumber, 0.01f);
  const TTickRate slow(62);
  f.NumberEdit = "500";
  EXPECT_FLOAT_EQ(ReadEffectDef(f).PartNumber, 500.0f / 62);
}

TEST(ReadEffectDef, FieldValuesAsTheEffectSeesThem) {
  // Expected components for a pitch of 100 degrees, which folds back to 80 degrees over the top.
  const double c80 = std::cos(80 * DegFactor), s80 = std::sin(80 * DegFactor);
  struct TCase {
    std::string TSettingsFields::*Field;
    const char* Text;
    TVertex Vel;
  };
  // Yaw is a heading folded to 0..360, pitch folds back over the top; a comma is a decimal
  // separator; a negative magnitude reverses the direction.
  const TCase velocities[] = {
      {&TSettingsFields::VelXEdit, "450", {1, 0, 0}},     {&TSettingsFields::VelXEdit, "-90", {-1, 0, 0}},
      {&TSettingsFields::VelXEdit, "0", {0, 1, 0}},       {&TSettingsFields::VelYEdit, "100", {-c80, 0, s80}},
      {&TSettingsFields::VelYEdit, "-90", {0, 0, -1}},    {&TSettingsFields::VelZEdit, "1,5", {-1.5, 0, 0}},
      {&TSettingsFields::VelZEdit, "-2", {2, 0, 0}},      {&TSettingsFields::VelZEdit, "0", {0, 0, 0}},
  };
  // Each case starts from default fields and changes a single edit through the member pointer, so
  // the other two velocity fields keep their defaults.
  for (const TCase& c : velocities) {
    TSettingsFields f;
    f.*c.Field = c.Text;
    SCOPED_TRACE(c.Text);
    ExpectVertexNear(ReadEffectDef(f).IniVel, c.Vel);
  }

  // A size of zero, written either way, becomes 0.1, while tiny positive and negative sizes pass
  // through unchanged.
  const std::pair<const char*, double> sizes[] = {{"0", 0.1}, {"0.0", 0.1}, {"0.0001", 0.0001}, {"2,5", 2.5},
                                                  {"-1", -1}};
  for (auto [text, size] : sizes) {
    TSettingsFields f;
    f.SizeEdit = text;
    EXPECT_EQ(ReadEffectDef(f).PartSize, size) << text;
  }
  // An explosion count at or below zero, or too small to be one particle, is raised to 1;
  // fractional counts above that are kept, and a comma reads as a decimal point.
  const std::pair<const char*, float> counts[] = {{"0", 1}, {"-5", 1}, {"1e-8", 1}, {"0.5", 0.5f}, {"2,5", 2.5f}};
  for (auto [text, count] : counts) {
    TSettingsFields f;
    f.NumberEdit = text;
    EXPECT_EQ(ReadEffectDef(f).PartNumber, count) << text;
  }
  // The life field wraps to 16 bits: 70000 − 65536 = 4464, 65536 becomes 0 and −1 becomes 65535.
  const std::pair<const char*, uint16_t> lives[] = {{"70000", 4464}, {"65535", 65535}, {"65536", 0}, {"-1", 65535}};
  for (auto [text, life] : lives) {
    TSettingsFields f;
    f.LifeEdit = text;
    EXPECT_EQ(ReadEffectDef(f).PartLife, life) << text;
  }

  TSettingsFields f;
  f.PosXEdit = "-12,25";
  f.ExpansionEdit = "0,01";
  f.HomogenRadio = true;
  f.RandomRadio = false;
  // Track positions are percentages: 73 gives a bounce factor of 0.73 and 50 a grip factor of 0.5;
  // choosing the homogeneous radio sets ExploMode.
  f.BounceTrack.SetPosition(73);
  f.GripTrack.SetPosition(50);
  f.ColorShape = 0x00FF8000;  // blue 255, green 128, red 0
  const TEffDef def = ReadEffectDef(f);
  EXPECT_EQ(def.IniPos.X, -12.25);
  EXPECT_EQ(def.ExploExpa, 0.01);
  EXPECT_TRUE(def.ExploMode);
  EXPECT_DOUBLE_EQ(def.BounceFactor, 0.73);
  EXPECT_EQ(def.GripFactor, 0.5);
  EXPECT_EQ(def.PartColor.R, 0.0f);
  EXPECT_EQ(def.PartColor.G, 128.0f / 255.0f);
  EXPECT_EQ(def.PartColor.B, 1.0f);
}

// For each of the 45 pairs of fields in window order, both hold unparsable text and the error must
// name the earlier one, both in the quoted text that opens the message and in the Field member
// pointer.
TEST(ReadEffectDef, TheFirstBadFieldInTheWindowsOrderIsNamed) {
  std::string TSettingsFields::*const order[] = {
      &TSettingsFields::PosXEdit,      &TSettingsFields::PosYEdit,   &TSettingsFields::PosZEdit,
      &TSettingsFields::VelXEdit,      &TSettingsFields::VelYEdit,   &TSettingsFields::VelZEdit,
      &TSettingsFields::ExpansionEdit, &TSettingsFields::NumberEdit, &TSettingsFields::LifeEdit,
      &TSettingsFields::SizeEdit};
  for (size_t first = 0; first < std::size(order); ++first)
    for (size_t later = first + 1; later < std::size(order); ++later) {
      TSettingsFields f;
      f.*order[first] = "first";
      f.*order[later] = "later";
      try {
        ReadEffectDef(f);
        // Reached only when ReadEffectDef returns without throwing.
        ADD_FAILURE() << "accepted";
      } catch (const EFieldError& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, 7), "'first'") << first << " " << later << ": " << e.what();
        EXPECT_EQ(e.Field, order[first]) << first << " " << later;
      }
    }
}

// Below the bound, one tick slows a particle in every direction, so its speed only falls
// and it stays finite; a little above it, a particle on a diagonal overflows within a few
// ticks. Directions: a grid of headings and elevations through all eight diagonals.
TEST(StartSpeed, TheBoundIsWhereTheIntegratorStopsSlowingDiagonals) {
  // The bound depends on TickInterval, so it is recomputed for each of three intervals; the saved
  // interval is restored at the end of each pass.
  for (int interval : {10, 16, 40}) {
    const uint8_t saved = TickInterval;
    TickInterval = static_cast<uint8_t>(interval);
    const double bound = MaxStartSpeed();
    SCOPED_TRACE(interval);
    // 24 headings × 9 elevations; the 45 degree offset puts heading 0 on a diagonal, and ±35.264
    // degrees is the elevation of a cube diagonal, so all eight diagonals are included.
    for (int yaw = 0; yaw < 360; yaw += 15)
      for (double pitch : {-90.0, -60.0, -35.264, -20.0, 0.0, 20.0, 35.264, 60.0, 90.0}) {
        const double c = std::cos(pitch * DegFactor);
        TMoveInfo m{};
        m.Speed = VecScale(MakeVertex(c * std::sin((yaw + 45) * DegFactor), c * std::cos((yaw + 45) * DegFactor),
                                      std::sin(pitch * DegFactor)),
                           bound);
        double fastest = 0;
        // Over 500 ticks the speed must never reach the bound, which means it never rises above
        // its start.
        for (int tick = 0; tick < 500; ++tick) {
          MoveParticle(m);
          fastest = std::max(fastest, VecLength(m.Speed));
        }
        EXPECT_TRUE(std::isfinite(m.Speed.X + m.Speed.Y + m.Speed.Z)) << yaw << " " << pitch;
        EXPECT_LT(fastest, bound) << yaw << " " << pitch;
      }
    // 1% above the bound along (1, 1, ±1), scaled by 1/√3 so the start speed is exactly 1.01 ×
    // bound, the speed must stop being a finite number within ten ticks.
    for (double z : {1.0, -1.0}) {
      TMoveInfo m{};
      m.Speed = VecScale(MakeVertex(1, 1, z), bound * 1.01 / std::sqrt(3.0));
      for (int tick = 0; tick < 10; ++tick) MoveParticle(m);
      EXPECT_FALSE(std::isfinite(VecLength(m.Speed))) << z;
    }
    TickInterval = saved;
  }
}

// What the issue saw: a magnitude of 500 emptied the room without a word. Now the fields are
// refused, naming the bound, and nothing starts; up to the bound the particles stay finite.
TEST(SettingsForm, TooFastIsRefusedNamingTheBound) {
  // Formatted as the message formats it, so the expected text can be built from it.
  const std::string bound = FormatOneDecimal(MaxStartSpeed());
  // Pairs of magnitude and expansion; each exceeds the bound once half the expansion is added: 500
  // + 0.5, 0 + 300, 400 + 0 for the negative magnitude, 150 + 60 = 210, and a huge pair.
  const std::pair<const char*, const char*> tooFast[] = {{"500", "1.0"}, {"0", "600"}, {"-400", "0"},
                                                         {"150", "120"}, {"1e300", "1e308"}};
  for (auto [magn, spread] : tooFast) {
    SCOPED_TRACE(magn);
    TFormHarness h;
    h.Form.Fields.VelZEdit = magn;
    h.Form.Fields.ExpansionEdit = spread;
    h.Form.StartBtClick();
    h.Pump();
    // One message box only; the effect must not start and the main window must not receive focus.
    ASSERT_EQ(h.Shown.size(), 1u);
    EXPECT_EQ(h.Shown[0].Text, "The magnitude plus half the particle expansion must be at most " + bound +
                                   ": faster particles cannot be simulated.");
    EXPECT_FALSE(h.ParticMan.IsRunning());
    EXPECT_EQ(h.FocusMainCount, 0);
  }
  // Just under the bound (199.7 with 10 ms ticks), along a diagonal and with a spread as
  // large: every particle stays a number.
  ASSERT_EQ(bound, "199.7");
  TFormHarness h;
  h.Form.Fields.VelXEdit = "45";
  h.Form.Fields.VelYEdit = "-35.264";
  h.Form.Fields.VelZEdit = "99.8";
  h.Form.Fields.ExpansionEdit = "199.6";
  h.Form.Fields.HomogenRadio = true;
  h.Form.Fields.RandomRadio = false;
  h.Form.Fields.LifeEdit = "300";
  h.Form.StartBtClick();
  h.Pump();
  // The streamed Shown[0] is evaluated only when Shown is not empty, that is, when the assertion
  // fails.
  ASSERT_TRUE(h.Shown.empty()) << h.Shown[0].Text;
  for (int tick = 0; tick < 30; ++tick) {
    h.Tick();
    // Particles are read under the manager's FCriticalSection1, the same lock the manager holds
    // while changing them.
    std::lock_guard<std::mutex> lock(h.ParticMan.FCriticalSection1);
    for (size_t i = 0; i < h.ParticMan.PartCount(); ++i) {
      const TVertex v = h.ParticMan.Particle(i).Move.Speed;
      ASSERT_TRUE(std::isfinite(v.X + v.Y + v.Z)) << "tick " << tick << " particle " << i;
    }
  }
}

// A count beyond the live-particle bound is refused when the fields are read, before the
// manager allocates anything, with a message that gives the bound.
TEST(SettingsForm, MoreParticlesThanTheBoundAreRefused) {
  // The harness is built with a live bound of 1000. Explosions of 1000.4 are accepted and 1000.6
  // refused, so the count is rounded before comparing; for fountains, 250 a second is 2.5 a tick
  // over 400 ticks of life, 1000 alive, while 251 gives 2.51 × 400 ≈ 1004.
  struct TCase {
    bool Fountain;
    const char* Number;
    const char* Life;
    const char* Message;  // empty: accepted
  } cases[] = {
      {false, "1e9", "4000", "An explosion of '1e9' particles is more than the 1000 particles that can be alive at once."},
      {false, "1000.4", "4000", ""},
      {false, "1000.6", "4000", "An explosion of '1000.6' particles is more than the 1000 particles that can be alive at once."},
      {true, "250", "4000", ""},  // 2.5 a tick for 400 ticks
      {true, "251", "4000",
       "A fountain of '251' particles per second living 4000 ms keeps about 1004 particles alive, more than the "
       "1000 that can be alive at once."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Number);
    TFormHarness h(1000);
    h.Form.Fields.ExplosionRadio = !c.Fountain;
    h.Form.Fields.FountainRadio = c.Fountain;
    h.Form.Fields.NumberEdit = c.Number;
    h.Form.Fields.LifeEdit = c.Life;
    h.Form.StartBtClick();
    h.Pump();
    if (*c.Message == 0) {
      EXPECT_TRUE(h.Shown.empty());
      EXPECT_TRUE(h.ParticMan.IsRunning());
      continue;
    }
    ASSERT_EQ(h.Shown.size(), 1u);
    EXPECT_EQ(h.Shown[0].Text, c.Message);
    EXPECT_FALSE(h.ParticMan.IsRunning());
    // A tick after the refusal must still leave the manager with no storage allocated.
    h.Tick();
    EXPECT_EQ(h.ParticMan.PartCapacity(), 0u);
  }
  // With the program's own bound, a count of a billion is refused at once and costs nothing.
  TFormHarness h;
  h.Form.Fields.NumberEdit = "1e9";
  h.Form.StartBtClick();
  h.Pump();
  ASSERT_EQ(h.Shown.size(), 1u);
  EXPECT_EQ(h.Shown[0].Text, "An explosion of '1e9' particles is more than the " +
                                 std::to_string(h.ParticMan.LiveBound()) + " particles that can be alive at once.");
  EXPECT_EQ(h.ParticMan.PartCapacity(), 0u);
}

// Defaults are 40% and 80%; SetPosition clamps, so grip cannot go below 50 and bounce cannot go
// above 100.
TEST(TrackBar, LabelAndRange) {
  TSettingsFields f;
  EXPECT_EQ(TrackLabel(f.BounceTrack), "40%");
  EXPECT_EQ(TrackLabel(f.GripTrack), "80%");
  f.BounceTrack.SetPosition(73);
  EXPECT_EQ(TrackLabel(f.BounceTrack), "73%");
  f.GripTrack.SetPosition(30);
  EXPECT_EQ(f.GripTrack.Position, 50);
  f.BounceTrack.SetPosition(101);
  EXPECT_EQ(f.BounceTrack.Position, 100);
}

// Each swatch value must survive conversion to GL components and back; components outside 0..1 are
// clamped, so red 1.2 gives 0xFF, green −0.1 gives 0 and blue 0.5 gives 0x80, with red in the low
// byte.
TEST(Color, SwatchColourSurvivesTheChooser) {
  // The chooser works in 0..1 components; a colour it hands back unchanged must be the same.
  for (uint32_t color : {0u, 0xFFFFFFu, DefaultPartColor, 0x123456u, 0x010203u, 0xFE7F80u}) {
    float r, g, b;
    ColorToGl(color, r, g, b);
    EXPECT_EQ(GlToColor(r, g, b), color) << color;
  }
  EXPECT_EQ(GlToColor(1.2f, -0.1f, 0.5f), 0x8000FFu);
}

// Each bad field must give one error box quoting the text; "4000,5" is quoted as "4000.5", so the
// comma becomes a point before parsing, and "1e39" fails because it is beyond float range.
TEST(SettingsForm, BadFieldAbandonsPlay) {
  struct TCase {
    std::string TSettingsFields::*Field;
    const char* Text;
    const char* Message;
  };
  const TCase cases[] = {
      {&TSettingsFields::PosXEdit, "abc", "'abc' is not a valid floating point value"},
      {&TSettingsFields::PosZEdit, "", "'' is not a valid floating point value"},
      {&TSettingsFields::VelXEdit, "nan", "'nan' is not a valid floating point value"},
      {&TSettingsFields::VelYEdit, "  12abc", "'  12abc' is not a valid floating point value"},
      {&TSettingsFields::VelZEdit, ".", "'.' is not a valid floating point value"},
      {&TSettingsFields::ExpansionEdit, "inf", "'inf' is not a valid floating point value"},
      {&TSettingsFields::NumberEdit, "1e39", "'1e39' is not a valid floating point value"},
      {&TSettingsFields::LifeEdit, "4000.5", "'4000.5' is not a valid integer value"},
      {&TSettingsFields::LifeEdit, "4000,5", "'4000.5' is not a valid integer value"},
      {&TSettingsFields::LifeEdit, "99999999999", "'99999999999' is not a valid integer value"},
      {&TSettingsFields::SizeEdit, "1e308x", "'1e308x' is not a valid floating point value"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TFormHarness h;
    h.Form.Fields.*c.Field = c.Text;
    h.Form.StartBtClick();
    h.Pump();
    ASSERT_EQ(h.Shown.size(), 1u);
    EXPECT_EQ(h.Shown[0].Caption, "Error");
    EXPECT_EQ(h.Shown[0].Text, c.Message);
    EXPECT_EQ(h.Shown[0].Icon, TMsgIcon::Error);
    EXPECT_FALSE(h.ParticMan.IsRunning());
    EXPECT_EQ(h.Form.Fields.StartBtCaption, "Play");
    // Only the Play message is handled: no focus message follows a refusal, and FocusFieldPending
    // keeps the bad field.
    EXPECT_EQ(h.Handled, std::vector<uint32_t>{WM_PLAYSTOP});
    EXPECT_EQ(h.FocusMainCount, 0);
    EXPECT_EQ(h.Form.FocusFieldPending, c.Field);  // for the window to put the keyboard there
  }
}

// The click only posts WM_PLAYSTOP, and the caption changes once Pump handles it; a successful
// start is followed by WM_FOCUSMAIN.
TEST(SettingsForm, ExplosionCaptionFollowsTheManager) {
  TFormHarness h;
  h.Form.Fields.LifeEdit = "100";
  h.Form.StartBtClick();
  EXPECT_EQ(h.Form.Fields.StartBtCaption, "Play");  // the click only posts
  h.Pump();
  EXPECT_EQ(h.Handled, (std::vector<uint32_t>{WM_PLAYSTOP, WM_FOCUSMAIN}));
  EXPECT_EQ(h.FocusMainCount, 1);
  EXPECT_EQ(h.Form.Fields.StartBtCaption, "Stop");
  EXPECT_TRUE(h.ParticMan.IsRunning());

  // An explosion emits its whole count of 500 in its first tick and then waits for the particles
  // to die.
  h.Tick();  // the burst
  EXPECT_EQ(h.Form.Fields.StartBtCaption, "wait...");
  EXPECT_EQ(h.LiveParticles(), 500);

  // Play while waiting: nothing changes but the main window comes to the front.
  h.Form.StartBtClick();
  h.Pump();
  EXPECT_EQ(h.Form.Fields.StartBtCaption, "wait...");
  EXPECT_EQ(h.FocusMainCount, 2);
  EXPECT_TRUE(h.ParticMan.IsRunning());
  EXPECT_EQ(h.LiveParticles(), 500);

  // Completion is reported with WM_EFFCOMPLETED, and Play becomes available again.
  h.RunToCompletion();
  EXPECT_EQ(h.Form.Fields.StartBtCaption, "Play");
  EXPECT_EQ(h.Handled.back(), WM_EFFCOMPLETED);

  h.Form.StartBtClick();  // a completed effect can be played again
  h.Pump();
  EXPECT_EQ(h.Form.Fields.StartBtCaption, "Stop");
  EXPECT_TRUE(h.Shown.empty());
}

// A fountain at the default 5 a tick has 15 live particles after three ticks, none having reached
// its 1000 ms life.
TEST(SettingsForm, FountainStopsOnSecondPress) {
  TFormHarness h;
  h.Form.Fields.ExplosionRadio = false;
  h.Form.Fields.FountainRadio = true;
  h.Form.Fields.LifeEdit = "1000";
  h.Form.StartBtClick();
  h.Pump();
  for (int i = 0; i < 3; ++i) h.Tick();
  EXPECT_EQ(h.Form.Fields.StartBtCaption, "Stop");
  EXPECT_EQ(h.LiveParticles(), 15);

  h.Handled.clear();
  h.Form.StartBtClick();
  h.Pump();
  // The manager reports the end of emission while Play is handled, before the focus moves.
  EXPECT_EQ(h.Handled, (std::vector<uint32_t>{WM_PLAYSTOP, WM_EFFWAITING, WM_FOCUSMAIN}));
  EXPECT_EQ(h.Form.Fields.StartBtCaption, "wait...");
  // After the stop no new particles are emitted, so the count stays at 15.
  h.Tick();
  EXPECT_EQ(h.LiveParticles(), 15);
  h.RunToCompletion();
  EXPECT_EQ(h.Form.Fields.StartBtCaption, "Play");
}

// A fountain of 10 particles a tick living 10 ticks fits the bound of 100 when the fields are
// read, but the dead wait for the purge of every fifth tick: the store runs out at run time.
TEST(SettingsForm, OutOfMemoryWarnsOncePerEffect) {
  // The harness allows 100 live particles; the play lambda starts the fountain and runs 20 ticks,
  // long enough for the store to run out.
  TFormHarness h(100);
  h.Form.Fields.ExplosionRadio = false;
  h.Form.Fields.FountainRadio = true;
  h.Form.Fields.NumberEdit = "1000";
  h.Form.Fields.LifeEdit = "100";
  const auto play = [&h] {
    h.Form.StartBtClick();
    h.Pump();
    for (int i = 0; i < 20; ++i) h.Tick();
  };
  play();
  EXPECT_LE(h.LiveParticles(), 100);
  ASSERT_EQ(h.Shown.size(), 1u);
  EXPECT_EQ(h.Shown[0].Caption, "Error");
  EXPECT_EQ(h.Shown[0].Text, OutOfMemoryText);
  // A second out-of-memory message within the same effect must show no further box.
  h.Form.HandleMessage(WM_EFFOUTOFMEMORY);
  EXPECT_EQ(h.Shown.size(), 1u);

  h.Form.StartBtClick();  // stop
  h.Pump();
  h.RunToCompletion();
  // After stopping and completing, a new effect warns again, making two boxes in all.
  play();
  EXPECT_EQ(h.Shown.size(), 2u);
}

TEST(Presets, EveryPresetFillsTheFieldsAndPlays) {
  // The radios are set opposite to the preset's kind, and the colour and a velocity field are
  // changed, so the checks prove the preset overwrites all of them, the colour being reset to
  // DefaultPartColor.
  for (int tag = 1; tag <= PresetCount; ++tag) {
    SCOPED_TRACE(tag);
    const TPreset& p = PresetOfTag(tag);
    TFormHarness h;
    h.Form.Fields.ExplosionRadio = p.Kind != EffExplosion;
    h.Form.Fields.FountainRadio = p.Kind == EffExplosion;
    h.Form.Fields.ColorShape = 0x123456;
    h.Form.Fields.VelXEdit = "typed";
    h.Form.FocusDemoGroupPending = false;
    h.Form.StartDemoBtClick(tag);
    const TSettingsFields& f = h.Form.Fields;
    EXPECT_EQ(f.ExplosionRadio, p.Kind == EffExplosion);
    EXPECT_EQ(f.FountainRadio, p.Kind == EffFountain);
    EXPECT_EQ(f.HomogenRadio, p.Homogen);
    EXPECT_EQ(f.RandomRadio, !p.Homogen);
    const std::pair<const std::string*, const char*> texts[] = {
        {&f.PosXEdit, p.PosX},           {&f.PosYEdit, p.PosY},     {&f.PosZEdit, p.PosZ},
        {&f.VelXEdit, p.Yaw},            {&f.VelYEdit, p.Pitch},    {&f.VelZEdit, p.Magn},
        {&f.ExpansionEdit, p.Expansion}, {&f.NumberEdit, p.Number}, {&f.LifeEdit, p.Life},
        {&f.SizeEdit, p.Size}};
    for (auto [field, text] : texts) EXPECT_EQ(*field, text);
    EXPECT_EQ(f.BounceTrack.Position, p.Bounce);
    EXPECT_EQ(f.GripTrack.Position, p.Grip);
    EXPECT_EQ(f.ColorShape, DefaultPartColor);
    EXPECT_TRUE(h.Form.FocusDemoGroupPending);
    // StartDemoBtClick only fills the fields and posts WM_PLAYSTOP; the effect starts when Pump
    // handles it.
    EXPECT_FALSE(h.ParticMan.IsRunning());  // the preset plays through the queue
    EXPECT_EQ(h.Queue, std::deque<uint32_t>{WM_PLAYSTOP});

    h.Pump();
    EXPECT_EQ(h.Form.Fields.StartBtCaption, "Stop");
    EXPECT_EQ(h.FocusMainCount, 1);
    h.Tick();
    // In their first tick, explosion presets emit 1000 particles and fountain presets 5.
    EXPECT_EQ(h.LiveParticles(), p.Kind == EffExplosion ? 1000 : 5);
    EXPECT_TRUE(h.Shown.empty());
  }
  // Captions are looked up by tag, so tag 10 is labelled "5"; tags 0 and 11 throw
  // std::out_of_range.
  EXPECT_STREQ(PresetCaption(1), "1");
  EXPECT_STREQ(PresetCaption(10), "5");
  EXPECT_THROW(PresetOfTag(0), std::out_of_range);
  EXPECT_THROW(PresetOfTag(11), std::out_of_range);
}

// Preset 2 is a burst with zero velocity; preset 10 is a homogeneous fountain whose direction has
// no X component and a pitch of −13.2 degrees.
TEST(Presets, StillBurstAndHomogeneousFountain) {
  TFormHarness h;
  h.Form.StartDemoBtClick(2);
  const TEffDef burst = ReadEffectDef(h.Form.Fields);
  EXPECT_EQ(burst.EffType, EffExplosion);
  ExpectVertexNear(burst.IniPos, {230, 0, 240}, 0);
  ExpectVertexNear(burst.IniVel, {0, 0, 0}, 0);
  EXPECT_EQ(burst.ExploExpa, 2.0);
  EXPECT_FALSE(burst.ExploMode);
  EXPECT_EQ(burst.PartNumber, 1000.0f);
  EXPECT_EQ(burst.PartLife, 5000);
  EXPECT_DOUBLE_EQ(burst.BounceFactor, 0.5);

  h.Form.StartDemoBtClick(10);
  const TEffDef spray = ReadEffectDef(h.Form.Fields);
  EXPECT_EQ(spray.EffType, EffFountain);
  EXPECT_TRUE(spray.ExploMode);
  EXPECT_EQ(spray.PartNumber, 5.0f);
  EXPECT_EQ(spray.ExploExpa, 0.01);
  const double p = -13.2 * DegFactor;
  ExpectVertexNear(spray.IniVel, {0, std::cos(p), std::sin(p)});
  EXPECT_EQ(spray.PartLife, 1000);
  EXPECT_EQ(spray.BounceFactor, 1.0);
  EXPECT_EQ(spray.GripFactor, 0.5);
}

// While preset 6 runs, pressing another preset only ends emission: the sole message handled is
// WM_EFFWAITING, and no field changes except the caption.
TEST(Presets, WhileRunningAPresetOnlyStops) {
  TFormHarness h;
  h.Form.StartDemoBtClick(6);
  h.Pump();
  h.Tick();
  const TSettingsFields before = h.Form.Fields;
  h.Handled.clear();
  h.Form.StartDemoBtClick(1);
  h.Pump();
  EXPECT_EQ(h.Handled, std::vector<uint32_t>{WM_EFFWAITING});
  EXPECT_EQ(h.Form.Fields.StartBtCaption, "wait...");
  TSettingsFields expected = before;
  expected.StartBtCaption = "wait...";
  EXPECT_EQ(h.Form.Fields, expected);

  // While waiting, a preset press posts nothing and leaves the fields untouched.
  h.Form.StartDemoBtClick(1);  // waiting counts as running too
  EXPECT_TRUE(h.Queue.empty());
  EXPECT_EQ(h.Form.Fields, expected);

  // Once the effect completes, preset 1 loads its fields and plays.
  h.RunToCompletion();
  h.Form.StartDemoBtClick(1);
  h.Pump();
  EXPECT_EQ(h.Form.Fields.ExplosionRadio, true);
  EXPECT_EQ(h.Form.Fields.PosXEdit, "330");
  EXPECT_EQ(h.Form.Fields.StartBtCaption, "Stop");
}

// Fields edited between two runs of one preset, including the radios and the grip track, are all
// rewritten, so both runs end with equal fields.
TEST(Presets, SamePresetTwiceGivesSameFields) {
  TFormHarness h;
  h.Form.StartDemoBtClick(3);
  h.Pump();
  const TSettingsFields first = h.Form.Fields;
  h.RunToCompletion();
  h.Form.Fields.PosXEdit = std::string("1");  // from a literal, GCC 12 -O3 warns falsely (-Wrestrict)
  h.Form.Fields.HomogenRadio = true;
  h.Form.Fields.RandomRadio = false;
  h.Form.Fields.GripTrack.SetPosition(99);
  h.Form.StartDemoBtClick(3);
  h.Pump();
  EXPECT_EQ(h.Form.Fields, first);
}

// Only the start of the URL is checked.
TEST(EncodedTexts, DecodeToTheShownTexts) {
  EXPECT_EQ(AppTitle(), "Sparkfall");
  EXPECT_EQ(MainWindowCaption(), "Sparkfall  -  Particles in a room");
  EXPECT_EQ(DemoVideoUrl().rfind("https://", 0), 0u) << DemoVideoUrl();
}

// Beside the main window as at start, wherever the main window goes; over it only when the
// display leaves no room, and then below its options button.
TEST(SettingsWindow, PlaceFollowsTheMainWindow) {
  // Beside means 10 pixels right of the main window's right edge and 5 below its top: 240 + 800 +
  // 10 = 1050 and 100 + 5 = 105; an empty display rectangle gives the same place, and the other
  // cases yield the values in the table.
  struct TCase {
    TScreenRect Main, Display;
    int Left, Top;
  };
  const TCase cases[] = {
      {{240, 100, 800, 600}, {0, 0, 1280, 800}, 1050, 105},   // at start
      {{10, 20, 500, 400}, {0, 0, 1280, 800}, 520, 25},       // moved and made smaller
      {{240, 100, 800, 600}, {}, 1050, 105},                  // no display known
      {{0, 0, 1280, 800}, {0, 0, 1280, 800}, 1080, 40},       // full screen
      {{400, 300, 800, 600}, {0, 0, 1280, 800}, 1080, 220},   // reaching past the display
      {{1300, 0, 600, 400}, {1280, 0, 1920, 1080}, 1910, 5},  // on a second display
  };
  for (const TCase& c : cases) {
    int left = 0, top = 0;
    SettingsWindowPlace(c.Main, c.Display, left, top);
    EXPECT_EQ(std::make_pair(left, top), std::make_pair(c.Left, c.Top)) << c.Main.Left << "," << c.Main.Top;
  }
}
