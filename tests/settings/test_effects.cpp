// Clear, live edits of a running fountain, and saved effects.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/Support.h"
#include "platform/uFiles.h"
#include "settings/uEffectFile.h"
#include "tests/settings/FormHarness.h"

namespace {

namespace fs = std::filesystem;

std::string Repeat(const std::string& S, int N) {
  std::string r;
  for (int i = 0; i < N; ++i) r += S;
  return r;
}

size_t Stored(cParticMan& P) {
  std::lock_guard lock(P.FCriticalSection1);
  return P.PartCount();
}

TSettingsFields Fountain() {
  TSettingsFields f;
  f.ExplosionRadio = false;
  f.FountainRadio = true;
  f.LifeEdit = "2000";
  return f;
}

// The definition's numbers, bit for bit.
void ExpectSameDef(const TEffDef& A, const TEffDef& B) {
  const auto bits = [](const TEffDef& D) {
    return std::make_tuple(D.EffType, D.IniPos.X, D.IniPos.Y, D.IniPos.Z, D.IniVel.X, D.IniVel.Y, D.IniVel.Z,
                           D.ExploExpa, D.ExploMode, D.PartSize, D.PartNumber, D.PartLife, D.PartColor.R,
                           D.PartColor.G, D.PartColor.B, D.BounceFactor, D.GripFactor);
  };
  EXPECT_EQ(std::memcmp(&A.IniPos, &B.IniPos, sizeof A.IniPos), 0);
  EXPECT_EQ(std::memcmp(&A.IniVel, &B.IniVel, sizeof A.IniVel), 0);
  EXPECT_EQ(bits(A), bits(B));
}

// A folder of saved effects of its own, removed afterwards.
struct TEffectsFolder {
  std::string Path = ::testing::TempDir() + "sparkfall_effects_" + std::to_string(getpid()) + "/";
  TEffectsFolder() { fs::remove_all(Path); }
  ~TEffectsFolder() { fs::remove_all(Path); }
  void Write(const std::string& Name, const std::string& Text) {
    fs::create_directories(Path);
    std::ofstream(Path + Name + EffectFileExt, std::ios::binary) << Text;
  }
};

}  // namespace

// Clear ends the effect in each state it can be in: every particle goes at once, the caption
// is "Play" once the completion message is handled, and later ticks post nothing and store
// nothing.
TEST(Clear, EndsTheEffectInEveryRunState) {
  struct TCase {
    const char* State;
    bool Fountain;
    int Ticks;      // after Play
    bool StopFirst;  // the fountain's Stop pressed: "wait..."
    bool Running;
  };
  const TCase cases[] = {
      {"idle", false, -1, false, false},
      {"explosion before its burst", false, 0, false, true},
      {"explosion waiting", false, 3, false, true},
      {"fountain emitting", true, 3, false, true},
      {"fountain waiting", true, 3, true, true},
      {"completed", false, 400, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.State);
    TFormHarness h;
    if (c.Fountain) h.Form.Fields = Fountain();
    h.Form.Fields.LifeEdit = c.Fountain ? "2000" : "500";
    if (c.Ticks >= 0) {
      h.Form.StartBtClick();
      h.Pump();
      for (int i = 0; i < c.Ticks; ++i) h.Tick();
    }
    if (c.StopFirst) {
      h.Form.StartBtClick();
      h.Pump();
      ASSERT_EQ(h.Form.Fields.StartBtCaption, "wait...");
    }
    ASSERT_EQ(h.ParticMan.IsRunning(), c.Running);
    h.Handled.clear();
    h.Form.ClearBtClick();
    EXPECT_EQ(h.Queue.size(), 1u);  // the click only posts
    h.Pump();
    EXPECT_EQ(Stored(h.ParticMan), 0u);
    EXPECT_FALSE(h.ParticMan.IsRunning());
    EXPECT_EQ(h.Form.Fields.StartBtCaption, "Play");
    const std::vector<uint32_t> expected =
        c.Running ? std::vector<uint32_t>{WM_CLEAREFFECT, WM_EFFCOMPLETED} : std::vector<uint32_t>{WM_CLEAREFFECT};
    EXPECT_EQ(h.Handled, expected);
    for (int i = 0; i < 5; ++i) h.Tick();
    EXPECT_EQ(h.Handled, expected);
    EXPECT_EQ(Stored(h.ParticMan), 0u);
    EXPECT_TRUE(h.Shown.empty());

    h.Form.StartBtClick();  // and the next Play starts afresh
    h.Pump();
    h.Tick();
    EXPECT_TRUE(h.ParticMan.IsRunning());
    EXPECT_GT(Stored(h.ParticMan), 0u);
  }
}

// A burst stores its particles batch by batch and lets go of the lock in between: a Clear
// landing between two batches must not leave the later batches behind.
TEST(Clear, ClearDuringABurstOnTheTickThreadLeavesNothing) {
  cPlaneMan planes;
  cParticMan partics(planes);
  std::atomic<int> completed{0};
  partics.OnEffCompleted = [&](cParticMan&) { ++completed; };
  std::atomic<bool> quit{false};
  std::thread tick([&] {
    while (!quit) partics.Update();
  });
  TSettingsFields f;
  f.NumberEdit = "300000";
  const TEffDef def = ReadEffectDef(f);
  for (int round = 1; round <= 5; ++round) {
    partics.CreateEffect(def);
    while (Stored(partics) == 0) std::this_thread::yield();  // the burst has begun
    partics.ClearEffect();
    EXPECT_EQ(Stored(partics), 0u);
    EXPECT_FALSE(partics.IsRunning());
    EXPECT_EQ(completed, round);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // ticks go on
    EXPECT_EQ(Stored(partics), 0u);
  }
  quit = true;
  tick.join();
  EXPECT_EQ(completed, 5);
}

// A field confirmed while a fountain runs: the newborns follow it, the particles in flight keep
// their own definition, and a bad field changes nothing but shows its error.
TEST(LiveEdit, OnlyNewbornsFollowTheFields) {
  TFormHarness h;
  h.Form.Fields = Fountain();
  h.Form.StartBtClick();
  h.Pump();
  for (int i = 0; i < 3; ++i) h.Tick();
  const size_t before = Stored(h.ParticMan);
  ASSERT_EQ(before, 15u);
  const auto oldDef = h.ParticMan.Particle(0).Def;

  h.Form.Fields.ColorShape = 0x0000FF;  // red
  h.Form.Fields.BounceTrack.SetPosition(90);
  h.Form.Fields.NumberEdit = "1000";
  h.Form.Fields.SizeEdit = "3";
  h.Form.FieldConfirmed();
  h.Tick();
  {
    std::lock_guard lock(h.ParticMan.FCriticalSection1);
    ASSERT_EQ(h.ParticMan.PartCount(), before + 10);  // 1000 a second: 10 a tick
    for (size_t i = 0; i < before; ++i) {
      const TDefInfo d = h.ParticMan.Particle(i).Def;
      EXPECT_EQ(d.Color.G, oldDef.Color.G);
      EXPECT_EQ(d.BounceFactor, oldDef.BounceFactor);
      EXPECT_EQ(d.Size, oldDef.Size);
    }
    for (size_t i = before; i < before + 10; ++i) {
      const TDefInfo d = h.ParticMan.Particle(i).Def;
      EXPECT_EQ(d.Color.R, 1.0f);
      EXPECT_EQ(d.Color.G, 0.0f);
      EXPECT_EQ(d.BounceFactor, 0.9);
      EXPECT_EQ(d.Size, 3.0);
    }
  }

  h.Form.Fields.LifeEdit = "12x";
  h.Form.FieldConfirmed();
  ASSERT_EQ(h.Shown.size(), 1u);
  EXPECT_EQ(h.Shown[0].Text, "'12x' is not a valid integer value");
  h.Tick();
  {
    std::lock_guard lock(h.ParticMan.FCriticalSection1);
    ASSERT_EQ(h.ParticMan.PartCount(), before + 20);
    EXPECT_EQ(h.ParticMan.Particle(before + 19).Def.Color.G, 0.0f);
  }
  EXPECT_EQ(h.Form.Fields.StartBtCaption, "Stop");
}

// A live edit is held to the live-particle bound as Play is, with Play's message, and the
// field to correct is the count.
TEST(LiveEdit, TheLiveBoundHoldsAsForPlay) {
  TFormHarness h(2000);
  h.Form.Fields = Fountain();  // 500 a second living 2 s: 1000 alive
  h.Form.StartBtClick();
  h.Pump();
  h.Tick();
  const size_t before = Stored(h.ParticMan);
  h.Form.Fields.NumberEdit = "5000";  // 10000 alive
  std::string playMessage;
  try {
    ReadEffectDef(h.Form.Fields, h.ParticMan.LiveBound());
  } catch (const EConvertError& e) {
    playMessage = e.what();
  }
  ASSERT_NE(playMessage, "");
  h.Form.FieldConfirmed();
  ASSERT_EQ(h.Shown.size(), 1u);
  EXPECT_EQ(h.Shown[0].Text, playMessage);
  EXPECT_EQ(h.Form.FocusFieldPending, &TSettingsFields::NumberEdit);
  h.Tick();
  EXPECT_EQ(Stored(h.ParticMan), before + 5);  // still 500 a second
}

// An effect is drawn at one size: a size confirmed while a fountain runs shows at once on
// every particle, the older ones too.
TEST(LiveEdit, ASizeEditShowsAtOnce) {
  TFormHarness h;
  h.ParticMan.MaxParSize = 10;
  h.Form.Fields = Fountain();
  h.Form.StartBtClick();
  h.Pump();
  for (int i = 0; i < 3; ++i) h.Tick();
  ASSERT_TRUE(h.ParticMan.CopyForDrawing());
  EXPECT_EQ(h.ParticMan.DrawnSize(), 10.0f);
  h.Form.Fields.SizeEdit = "3";
  h.Form.FieldConfirmed();
  h.Tick();
  ASSERT_TRUE(h.ParticMan.CopyForDrawing());
  EXPECT_EQ(h.ParticMan.DrawnSize(), 30.0f);
  EXPECT_EQ(h.ParticMan.DrawnCount(), 20u);  // the 15 older ones are drawn with the 5 newborns
}

// Outside a running fountain a confirmed field waits for Play: nothing changes, nothing shows.
TEST(LiveEdit, NothingWhileNoFountainEmits) {
  TFormHarness h;
  h.Form.StartBtClick();  // an explosion
  h.Pump();
  h.Tick();
  const size_t burst = Stored(h.ParticMan);
  h.Form.Fields.LifeEdit = "bad";
  h.Form.Fields.FountainRadio = true;
  h.Form.Fields.ExplosionRadio = false;
  h.Form.FieldConfirmed();
  h.Tick();
  EXPECT_TRUE(h.Shown.empty());
  EXPECT_EQ(Stored(h.ParticMan), burst);
  h.Form.Fields.LifeEdit = "100";
  h.Form.FieldConfirmed();  // the explosion does not turn into a fountain
  h.Tick();
  EXPECT_EQ(Stored(h.ParticMan), burst);
}

// Saving and loading gives back every field, and the effect they describe bit for bit; numbers
// are written with '.'.
TEST(EffectFile, RoundTripOfEveryField) {
  TSettingsFields changed;
  changed.ExplosionRadio = false;
  changed.FountainRadio = true;
  changed.PosXEdit = "-12.5";
  changed.PosYEdit = "0,1";
  changed.PosZEdit = "1e2";
  changed.VelXEdit = "33.333333333333336";
  changed.VelYEdit = "-45";
  changed.VelZEdit = "2.5";
  changed.RandomRadio = false;
  changed.HomogenRadio = true;
  changed.ExpansionEdit = "0.7";
  changed.NumberEdit = "1234.5";
  changed.LifeEdit = "65535";
  changed.SizeEdit = "0.30000000000000004";
  changed.BounceTrack.SetPosition(100);
  changed.GripTrack.SetPosition(50);
  changed.ColorShape = 0x01FF7F;
  for (const TSettingsFields& fields : {TSettingsFields(), changed}) {
    const std::string text = EffectFileText(fields);
    EXPECT_EQ(text.find(','), text.find(", "));  // only the colour's separators
    TSettingsFields other;
    other.StartBtCaption = CaptionWait;
    const TSettingsFields back = ReadEffectFileText(text, other);
    EXPECT_EQ(back.StartBtCaption, CaptionWait);  // the caption is not part of an effect
    TSettingsFields expected = fields;
    expected.PosYEdit = FixDecimalSeparator(fields.PosYEdit);
    expected.StartBtCaption = CaptionWait;
    EXPECT_EQ(back, expected) << text;
    ExpectSameDef(ReadEffectDef(back), ReadEffectDef(fields));
  }
  // Hand-written: any order, blanks, comments and CR LF line ends.
  const std::string hand =
      "# mine\r\ncolor=127,255 ,1\r\n  grip = 50\r\nbounce=100\r\nsize=0.30000000000000004\r\nlife=65535\r\n"
      "number=1234.5\r\nexpansion=0.7\r\nexpansion_mode=homogeneous\r\nmagnitude=2.5\r\npitch=-45\r\n"
      "yaw=33.333333333333336\r\n\r\nposition_z=1e2\r\nposition_y=0.1\r\nposition_x=-12.5\r\ntype=fountain";
  ExpectSameDef(ReadEffectDef(ReadEffectFileText(hand, TSettingsFields())), ReadEffectDef(changed));
}

// Each bad file shows its error through the form and leaves the fields as they were; a bad
// number shows the very message Play shows for that text in its field.
TEST(EffectFile, BadFilesShowTheirErrorAndChangeNothing) {
  TEffectsFolder folder;
  const std::string good = EffectFileText(TSettingsFields());
  const auto with = [&](const std::string& Name, const std::string& Value) {
    const size_t at = good.find("\n" + Name + " = ") + 1;
    return good.substr(0, at) + Name + " = " + Value + good.substr(good.find('\n', at));
  };
  const auto playMessage = [](std::string TSettingsFields::*Field, const char* Text) {
    TSettingsFields f;
    f.*Field = Text;
    try {
      ReadEffectDef(f);
    } catch (const EConvertError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  struct TCase {
    const char* What;
    std::string Text;
    std::string Message;
  };
  const TCase cases[] = {
      {"bad number", with("position_x", "abc"), playMessage(&TSettingsFields::PosXEdit, "abc")},
      {"empty number", with("size", ""), playMessage(&TSettingsFields::SizeEdit, "")},
      {"float life", with("life", "4000.5"), playMessage(&TSettingsFields::LifeEdit, "4000.5")},
      {"huge count", with("number", "1e39"), playMessage(&TSettingsFields::NumberEdit, "1e39")},
      {"nan", with("yaw", "nan"), playMessage(&TSettingsFields::VelXEdit, "nan")},
      {"type", with("type", "rocket"), "'rocket' is neither 'explosion' nor 'fountain'"},
      {"mode", with("expansion_mode", "x"), "'x' is neither 'random' nor 'homogeneous'"},
      {"bounce range", with("bounce", "101"), "'101' is not a valid bounce factor (0 to 100)"},
      {"grip range", with("grip", "49"), "'49' is not a valid grip factor (50 to 100)"},
      {"grip text", with("grip", "5o"), "'5o' is not a valid integer value"},
      {"colour", with("color", "1, 2"), "'1, 2' is not a valid colour (red, green, blue: 0 to 255 each)"},
      {"colour range", with("color", "1, 2, 256"), "'1, 2, 256' is not a valid colour (red, green, blue: 0 to 255 each)"},
      {"no equals", good + "life 4000\n", "Line 16 of the effect file is not a 'name = value' line: 'life 4000'"},
      {"unknown name", good + "speed = 3\n", "'speed' is not a setting of an effect"},
      {"twice", good + "life = 10\n", "'life' is set twice in the effect file"},
      {"missing", good.substr(0, good.find("color")), "The effect file does not set 'color'."},
      {"two missing", good.substr(good.find("position_x"), good.find("color") - good.find("position_x")),
       "The effect file does not set 'type' and 'color'."},
      {"only a comment", "# nothing\n",
       "The effect file does not set 'type', 'position_x', 'position_y', 'position_z', 'yaw', 'pitch', 'magnitude', "
       "'expansion_mode', 'expansion', 'number', 'life', 'size', 'bounce', 'grip' and 'color'."},
      {"junk", "\x89PNG\r\n\x1a\n", "Line 1 of the effect file is not a 'name = value' line: '\x89PNG'"},
      // A NUL byte is shown, not taken for the end of the message.
      {"NUL", good + std::string("li\0fe 4000\n", 11), "Line 16 of the effect file is not a 'name = value' line: 'li?fe 4000'"},
      // A long name is cut between characters, never inside one.
      {"long name", good + "a" + Repeat("\u00e9", 40) + " = 1\n", "'a" + Repeat("\u00e9", 29) + "...' is not a setting of an effect"},
      {"too large", good + std::string(MaxEffectFileBytes, '#'),
       "Cannot read file \"" + folder.Path + "bad.txt\": it is larger than " + std::to_string(MaxEffectFileBytes) +
           " bytes"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_NE(c.Message, "no error");
    TFormHarness h;
    h.Form.EffectsFolder = folder.Path;
    h.Form.Fields.PosXEdit = "17";
    const TSettingsFields before = h.Form.Fields;
    folder.Write("bad", c.Text);
    std::vector<std::string> notices;
    h.Form.Notice = [&](const std::string& T) { notices.push_back(T); };
    EXPECT_FALSE(h.Form.LoadEffect("bad"));
    ASSERT_EQ(h.Shown.size(), 1u);
    EXPECT_EQ(h.Shown[0].Text, c.Message);
    EXPECT_EQ(h.Shown[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(h.Form.Fields, before);
    EXPECT_TRUE(notices.empty());
  }
}

TEST(EffectFile, UnreadableFilesAndBadNames) {
  TEffectsFolder folder;
  TFormHarness h;
  h.Form.EffectsFolder = folder.Path;
  const TSettingsFields before = h.Form.Fields;
  EXPECT_FALSE(h.Form.LoadEffect("missing"));
  fs::create_directories(folder.Path + "folder.txt");  // not a file
  EXPECT_FALSE(h.Form.LoadEffect("folder"));
  ASSERT_EQ(h.Shown.size(), 2u);
  EXPECT_EQ(h.Shown[0].Text, "Cannot open file \"" + folder.Path + "missing.txt\": No such file or directory");
  EXPECT_EQ(h.Shown[1].Text, "Cannot read file \"" + folder.Path + "folder.txt\": Is a directory");

  // Names stay plain names inside the folder, for saving and for loading.
  const std::string outside = ::testing::TempDir() + "sparkfall_outside_" + std::to_string(getpid());
  for (const std::string& name : {std::string(""), std::string(".."), std::string("../sparkfall_outside_") +
                                     std::to_string(getpid()), std::string("a/b"), std::string("a\\b"),
                                 std::string(".hidden"), std::string(" x"), std::string("x "),
                                 std::string("tab\tname"), std::string("c:x"), std::string(65, 'n')}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(EffectNameError(name).empty());
    h.Shown.clear();
    EXPECT_EQ(h.Form.SaveEffect(name, true), TSettingsForm::TSaveResult::Failed);
    EXPECT_FALSE(h.Form.LoadEffect(name));
    ASSERT_EQ(h.Shown.size(), 2u);
    EXPECT_EQ(h.Shown[0].Text, EffectNameError(name));
  }
  EXPECT_FALSE(fs::exists(outside + EffectFileExt));
  EXPECT_EQ(h.Form.Fields, before);
  for (const char* name : {"My fountain 2", "a..b", "Über-effect_(1)", "x.y"}) EXPECT_EQ(EffectNameError(name), "") << name;
}

// A file saved by an editor of another system: a byte-order mark, CR LF line ends, blanks.
TEST(EffectFile, AFileFromAnotherSystemLoads) {
  TEffectsFolder folder;
  TSettingsFields fields = Fountain();
  fields.SizeEdit = "2.5";
  std::string text = "\xEF\xBB\xBF";
  for (char c : EffectFileText(fields)) text += c == '\n' ? std::string(" \t\r\n") : std::string(1, c);
  folder.Write("windows", text);
  TFormHarness h;
  h.Form.EffectsFolder = folder.Path;
  ASSERT_TRUE(h.Form.LoadEffect("windows")) << (h.Shown.empty() ? "" : h.Shown[0].Text);
  EXPECT_EQ(h.Form.Fields, fields);
}

// Save creates the folder, lists what it saved, refuses fields Play would refuse, and keeps an
// older file whole when it fails.
TEST(EffectFile, SaveThenLoadThroughTheForm) {
  TEffectsFolder folder;
  TFormHarness h;
  h.Form.EffectsFolder = folder.Path;
  std::vector<std::string> notices;
  h.Form.Notice = [&](const std::string& T) { notices.push_back(T); };
  h.Form.Fields.PosXEdit = "1,5";
  h.Form.Fields.GripTrack.SetPosition(66);
  ASSERT_EQ(h.Form.SaveEffect("b", false), TSettingsForm::TSaveResult::Saved);
  h.Form.Fields.PosXEdit = "2";
  ASSERT_EQ(h.Form.SaveEffect("a", false), TSettingsForm::TSaveResult::Saved);
  std::ofstream(folder.Path + "not an effect.png") << "x";
  EXPECT_EQ(h.Form.SavedEffectNames(), (std::vector<std::string>{"a", "b"}));

  h.Form.Fields.LifeEdit = "oops";
  // Play's error rather than the question of replacing, and b stays as it was.
  EXPECT_EQ(h.Form.SaveEffect("b", false), TSettingsForm::TSaveResult::Failed);
  ASSERT_EQ(h.Shown.size(), 1u);
  EXPECT_EQ(h.Shown[0].Text, "'oops' is not a valid integer value");

  h.Form.Fields = TSettingsFields();
  ASSERT_TRUE(h.Form.LoadEffect("b"));
  EXPECT_EQ(h.Form.Fields.PosXEdit, "1.5");
  EXPECT_EQ(h.Form.Fields.GripTrack.Position, 66);
  EXPECT_EQ(h.Form.Fields.LifeEdit, "4000");
  EXPECT_EQ(notices, (std::vector<std::string>{"Effect saved: " + folder.Path + "b.txt",
                                               "Effect saved: " + folder.Path + "a.txt", "Effect loaded: b"}));
}

// An effect saved before is replaced only when the user has said so.
TEST(EffectFile, SavingOverAnEffectAsksFirst) {
  TEffectsFolder folder;
  TFormHarness h;
  h.Form.EffectsFolder = folder.Path;
  std::vector<std::string> notices;
  h.Form.Notice = [&](const std::string& T) { notices.push_back(T); };
  ASSERT_EQ(h.Form.SaveEffect("mine", false), TSettingsForm::TSaveResult::Saved);
  const std::string first = EffectFileText(h.Form.Fields);
  h.Form.Fields.PosXEdit = "-5";
  EXPECT_EQ(h.Form.SaveEffect("mine", false), TSettingsForm::TSaveResult::Exists);
  EXPECT_EQ(ReadFileBytes(folder.Path + "mine.txt", MaxEffectFileBytes), first);
  EXPECT_TRUE(h.Shown.empty());
  EXPECT_EQ(notices.size(), 1u);
  EXPECT_EQ(h.Form.SaveEffect("mine", true), TSettingsForm::TSaveResult::Saved);
  EXPECT_EQ(ReadFileBytes(folder.Path + "mine.txt", MaxEffectFileBytes), EffectFileText(h.Form.Fields));
  EXPECT_EQ(notices.size(), 2u);
}

// Loading while a fountain runs is a confirmed edit: the newborns follow the loaded effect.
TEST(EffectFile, LoadingIntoARunningFountainReachesTheNewborns) {
  TEffectsFolder folder;
  TFormHarness h;
  h.Form.EffectsFolder = folder.Path;
  h.Form.Fields = Fountain();
  h.Form.Fields.SizeEdit = "4";
  ASSERT_EQ(h.Form.SaveEffect("big", false), TSettingsForm::TSaveResult::Saved);
  h.Form.Fields.SizeEdit = "1";
  h.Form.StartBtClick();
  h.Pump();
  h.Tick();
  ASSERT_TRUE(h.Form.LoadEffect("big"));
  h.Tick();
  std::lock_guard lock(h.ParticMan.FCriticalSection1);
  ASSERT_EQ(h.ParticMan.PartCount(), 10u);
  EXPECT_EQ(h.ParticMan.Particle(0).Def.Size, 1.0);
  EXPECT_EQ(h.ParticMan.Particle(9).Def.Size, 4.0);
}
