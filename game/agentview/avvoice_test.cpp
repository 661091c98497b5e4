// The character view's voice and lip sync, through the sound system on its
// mute device (sounds last as long as their data, the level meter reads
// what plays), and its splash and water models on entering and leaving the
// map's water.
#include <thread>

#include "base/os/exe/time.h"
#include "engine/map/environment/envapi.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/water/mapwater.h"
#include "engine/model/mdlinst.h"
#include "engine/sound/musicgen/musicgen.h"
#include "engine/sound/sndmain.h"
#include "engine/sound/sndsound.h"
#include "engine/sound/sndthread.h"
#include "engine/sound/sndtypes.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avchartest_util.h"
#include "game/agentview/avcharpresent.h"
#include "game/agentview/avghost.h"
#include "platform/sys/clock.h"

#include <fstream>
#include <iterator>

namespace avvoice_test {

using namespace CharFight;

constexpr u32 LIP_SYNC = 0x339EC012;
constexpr u32 AGENT = 5;

std::vector<u8> VoiceFile() {
  std::ifstream in(std::string(QV_TESTDATA_DIR) + "/voice.mp3", std::ios::binary);
  return std::vector<u8>(std::istreambuf_iterator<char>(in), {});
}

bool NoMusicPlugin(char16_t* folder, u32) {
  folder[0] = 0;
  return false;
}

// A character view over a body with the lip-sync layer, the sound system
// on its mute device under the simulated platform clock, and the voice file
// (one second of a 1 kHz tone at half full scale) on disk.
class VoiceTest : public CharFightTest {
 protected:
  void SetUp() override {
    CharFightTest::SetUp();
    SysClockSimulate(0x7FFF0000);
    ExeTimeResetOffset();
    SndSetWindow(&m_window);
    SndPluginSetFolderProc(&NoMusicPlugin);
    SndSetDeviceType(SND_DEVICE_MUTE);
    SndInitialize(1);
    const std::vector<u8> voice = VoiceFile();
    ASSERT_FALSE(voice.empty());
    Put(u"/snd/voice.mp3", voice);
    Put(u"/snd/other.mp3", voice);
    Start({{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {0, 1.0f, {}, LIP_SYNC, true}});
    view = Create(AGENT);
  }
  void TearDown() override {
    // The views close their sounds before the sound system goes.
    if (m_started)
      AvShutdown();
    m_started = false;
    SndShutdown();
    SndResetSettings();
    SndSetDeviceType(SND_DEVICE_AUTO);
    SndFrameUpdate();
    SndPluginSetFolderProc(nullptr);
    SysClockUseReal();
    CharFightTest::TearDown();
  }
  // Lets file reads finish and the decode thread finish its pass.
  void Settle() {
    io.RunAll();
    while (SndDecodeIsRunning() && SysClockSettledWaiters() < 1)
      std::this_thread::yield();
  }
  // `ms` of sound and agent-view frames in steps of 10 ms.
  void Run(u32 ms) {
    for (u32 t = 0; t < ms; t += 10) {
      SysClockAdvance(10);
      Settle();
      SndFrameUpdate();
      Settle();
      AvUpdate(0.01f);
    }
  }
  // The voice starts playing (its file read and decoded).
  bool RunUntilPlaying(HSound sound) {
    for (u32 t = 0; t < 500; t += 10) {
      if (sound && SndIsPlaying(sound) && SndGetStat(0) > 0)
        return true;
      Run(10);
    }
    return false;
  }
  const ModelInstance* Body() const { return ModelFromHandle(view->m_model); }
  bool LipSyncLayer() const {
    for (const ModelDeformerEntry& e : Body()->deformers)
      if (e.slot.seq && e.slot.seq->id == LIP_SYNC)
        return true;
    return false;
  }
  float LipSyncSpeed() const {
    for (const ModelDeformerEntry& e : Body()->deformers)
      if (e.slot.seq && e.slot.seq->id == LIP_SYNC)
        return e.speed;
    return -1;
  }

  int m_window = 0;
  CCharData* view = nullptr;
};

// What a voice does with the flags it is given and the voice before it.
TEST_F(VoiceTest, AVoiceAndItsFlags) {
  struct Case {
    const char* what;
    u32 flags;
    bool player;
    u32 soundFlagsSet, soundFlagsClear;
    bool lipSync;
  } cases[] = {
      {"a monster's plain voice", 0, false, 0, SND_FLAG_PRIORITY, false},
      {"a player's voice takes priority", 0, true, SND_FLAG_PRIORITY, 0, false},
      {"the no-handle flag is removed: the view keeps its voice", SND_FLAG_NO_HANDLE, false, 0,
       SND_FLAG_NO_HANDLE, false},
      {"the level meter drives the lip sync", SND_FLAG_FILTER, false, SND_FLAG_FILTER, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view->m_playerId = c.player ? 77 : 0;
    AvCharPlayVoice(AGENT, u"/snd/voice.mp3", c.flags);
    ASSERT_NE(view->m_voice, nullptr);
    ASSERT_TRUE(RunUntilPlaying(view->m_voice));
    const u32 flags = SndSoundOf(view->m_voice)->m_info.flags;
    EXPECT_EQ(flags & c.soundFlagsSet, c.soundFlagsSet);
    EXPECT_EQ(flags & c.soundFlagsClear, 0u);
    EXPECT_NE(flags & SND_FLAG_3D, 0u) << "played at the character";
    EXPECT_EQ(view->m_lipSyncSound != nullptr, c.lipSync);
    EXPECT_EQ(LipSyncLayer(), c.lipSync);
    // The voice ends with its data; the view lets it go, and the lip sync
    // with it.
    Run(1200);
    EXPECT_EQ(view->m_voice, nullptr);
    EXPECT_EQ(view->m_lipSyncSound, nullptr);
    EXPECT_FALSE(LipSyncLayer());
  }
  // No view, no name: nothing happens.
  AvCharPlayVoice(9, u"/snd/voice.mp3", 0);
  AvCharPlayVoice(AGENT, u"", 0);
  EXPECT_EQ(view->m_voice, nullptr);
}

// A voice while the previous one still plays is dropped, lip-sync flag or
// not; once the previous one has ended the next one plays.
TEST_F(VoiceTest, AVoiceWaitsForNoneButIsDroppedWhileTheLastOnePlays) {
  AvCharPlayVoice(AGENT, u"/snd/voice.mp3", 0);
  HSound first = view->m_voice;
  ASSERT_TRUE(RunUntilPlaying(first));
  AvCharPlayVoice(AGENT, u"/snd/other.mp3", SND_FLAG_FILTER);
  EXPECT_EQ(view->m_voice, first);
  EXPECT_EQ(view->m_lipSyncSound, nullptr) << "the dropped voice drives nothing";
  EXPECT_FALSE(LipSyncLayer());
  // The voice has ended but the frame has not let it go yet: the next one
  // replaces it.
  for (u32 t = 0; t < 1500 && SndIsPlaying(first); t += 10) {
    SysClockAdvance(10);
    Settle();
    SndFrameUpdate();
    Settle();
  }
  ASSERT_FALSE(SndIsPlaying(first));
  AvCharPlayVoice(AGENT, u"/snd/other.mp3", SND_FLAG_FILTER);
  EXPECT_NE(view->m_voice, nullptr);
  EXPECT_NE(view->m_lipSyncSound, nullptr);
  EXPECT_TRUE(LipSyncLayer());
}

// A movable voice follows the character while it plays.
TEST_F(VoiceTest, TheVoiceFollowsTheCharacter) {
  AvCharPlayVoice(AGENT, u"/snd/voice.mp3", SND_FLAG_LOOPING | SND_FLAG_MOVABLE);
  ASSERT_TRUE(RunUntilPlaying(view->m_voice));
  AgentTest::Place(AGENT, {300, -200, 0}, {1, 0}, 1);
  Run(20);
  const SndVec3 p = SndSoundOf(view->m_voice)->m_info.position;
  EXPECT_FLOAT_EQ(p.x, view->m_position.x);
  EXPECT_FLOAT_EQ(p.y, view->m_position.y);
  EXPECT_FLOAT_EQ(p.x, 300.0f);
  EXPECT_FLOAT_EQ(p.y, -200.0f);
}

// The lip-sync layer runs at the speed of the meter's level (at most 1),
// while the sound plays; a second lip-sync sound replaces the first, which
// stops; the view holds its own handle of the sound.
TEST_F(VoiceTest, LipSyncFollowsTheLevelAndStopsWithItsSound) {
  SndInfo info;
  info.flags = SND_FLAG_LOOPING | SND_FLAG_FILTER;
  HSound first = SndCreate(u"/snd/voice.mp3", &info);
  ASSERT_TRUE(RunUntilPlaying(first));
  AvCharSetLipSyncSound(AGENT, first);
  ASSERT_TRUE(LipSyncLayer());
  Run(300);
  const float level = SndGetScriptValue(first);
  EXPECT_GT(level, 0.0f) << "the tone is heard by the meter";
  EXPECT_FLOAT_EQ(LipSyncSpeed(), std::min(level, 1.0f));

  HSound second = SndCreate(u"/snd/other.mp3", &info);
  ASSERT_TRUE(RunUntilPlaying(second));
  AvCharSetLipSyncSound(AGENT, second);
  EXPECT_FALSE(SndIsPlaying(first)) << "the running lip sync is stopped first";
  EXPECT_TRUE(LipSyncLayer());
  HandleClose(second);  // the caller's handle; the view keeps its own
  Run(50);
  ASSERT_NE(view->m_lipSyncSound, nullptr);
  EXPECT_TRUE(SndIsPlaying(view->m_lipSyncSound));
  EXPECT_TRUE(LipSyncLayer());

  AvCharStopLipSync(AGENT);
  EXPECT_EQ(view->m_lipSyncSound, nullptr);
  EXPECT_FALSE(LipSyncLayer());
  AvCharStopLipSync(AGENT);  // twice: nothing left to stop
  AvCharSetLipSyncSound(9, first);  // no view
  AvCharStopLipSync(9);
  HandleClose(first);
}

// A character view that goes closes its voice and lip sync: the sound
// system keeps no sound of it.
TEST_F(VoiceTest, AGoingViewLetsItsVoiceGo) {
  AvCharPlayVoice(AGENT, u"/snd/voice.mp3", SND_FLAG_LOOPING | SND_FLAG_FILTER);
  ASSERT_TRUE(RunUntilPlaying(view->m_voice));
  ASSERT_EQ(SndGetStat(0), 1u);
  AvCharDestroy(AGENT);
  view = nullptr;
  Run(20);
  EXPECT_EQ(SndGetStat(0), 0u) << "the looping voice was stopped with its view";
}

// ---- water ----

// The default map, whose environment the test sets to a water kind and
// whose water surface it sets to a level.
class WaterTest : public CharFightTest {
 protected:
  static constexpr u32 SPLASH_SEQUENCE = 0x5A1A5001;  // the splash model's own
  void SetUp() override {
    CharFightTest::SetUp();
    // Every splash and water model: the two water sequences and one of
    // the splash.
    MdlSkeletonOut s = MdlTestSkeleton();
    s.sequences.clear();
    for (u32 id : {CHAR_WATER_MOVE_SEQUENCE, SPLASH_SEQUENCE, CHAR_WATER_STAND_SEQUENCE}) {
      MdlSequenceOut q;
      q.id = id;
      q.end = 100000;
      s.sequences.push_back(q);
    }
    const std::vector<u8> model = MdlTestFile(MdlTestGeometry({MdlTestTriangle()}), s);
    for (u32 file : {43043u, 42631u, 74047u, 74046u, 143790u}) {
      StoreBloated(file, model);
      Store(file, {1});
    }
    ASSERT_TRUE(MapCreate(u"(null)", 0, nullptr, 0));
    Start({{0, 1.0f}, {1, 1.0f}, {2, 1.0f}});
  }
  void TearDown() override {
    if (m_started)
      AvShutdown();
    m_started = false;
    MapDestroy();
    CharFightTest::TearDown();
  }
  static void SetWaterKind(u32 kind) {
    MapContext* map = MapGetContext();
    EnvValues values = EnvDefaultValues();
    values.water.kind = kind;
    TArray<EnvRecord*> regions;
    const TArray<EnvTag> tags;
    EnvDestroy(map->environment);
    map->environment = EnvCreate(map->params.rect, values, &regions, tags);
  }
  // The water surface `depth` units above the character's feet (down is
  // positive: the level is the feet's height less the depth).
  static void SetDepth(const CCharData* view, float depth) {
    MapGetContext()->water->level = view->m_position.z - depth;
  }
  // Frames, the pending models' files read between them.
  void Frames(u32 count) {
    for (u32 i = 0; i < count; ++i) {
      io.RunAll();
      ModelUpdateAll(0.01f);
      AvUpdate(0.01f);
    }
  }
  static u32 SequenceOf(const Ghost* g) {
    const ModelInstance* m = ModelFromHandle(GhostGetModel(g));
    return m && m->current.seq ? m->current.seq->id : 0;
  }
};

TEST_F(WaterTest, EnteringAndLeavingTheWater) {
  struct Case {
    const char* what;
    u32 kind;
    bool local;
    float depth;
    u32 ghosts;  // splash and water ghosts made on entering
    bool water;  // a water ghost follows the character
  } cases[] = {
      {"kind 1: splash and water", 1, true, 10, 2, true},
      {"kind 2: splash and water", 2, true, 30, 2, true},
      {"kind 3: water only", 3, true, 10, 1, true},
      {"kind 0: nothing", 0, true, 10, 0, false},
      {"another character's feet make nothing", 1, false, 10, 0, false},
      {"feet at the surface are dry", 1, true, 0, 0, false},
  };
  u32 agent = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetWaterKind(c.kind);
    CCharData* view = Create(++agent);
    ASSERT_NE(view, nullptr);
    view->SetLocal(c.local);
    Frames(2);
    SetDepth(view, -1.0f);  // dry: the surface below the feet
    Frames(2);
    const u32 before = GhostActiveCount();
    SetDepth(view, c.depth);
    Frames(3);
    EXPECT_EQ((view->m_viewFlags & CHAR_VIEW_IN_WATER) != 0, c.depth > 0);
    EXPECT_EQ((view->m_viewFlags & CHAR_VIEW_DEEP) != 0, c.depth > 24);
    EXPECT_EQ(GhostActiveCount(), before + c.ghosts);
    Ghost* water = GhostFindByAgent(agent);
    EXPECT_EQ(water != nullptr, c.water);
    if (water) {
      EXPECT_EQ(SequenceOf(water), CHAR_WATER_STAND_SEQUENCE) << "a standing character";
    }
    // Staying in the water makes no more.
    Frames(3);
    EXPECT_EQ(GhostFindByAgent(agent), water);
    // Out of the water the water ghost ends at once.
    SetDepth(view, -1.0f);
    Frames(3);
    EXPECT_EQ(view->m_viewFlags & (CHAR_VIEW_IN_WATER | CHAR_VIEW_DEEP), 0u);
    EXPECT_EQ(GhostFindByAgent(agent), nullptr);
    AvCharDestroy(agent);
    Frames(200);  // the splashes live their sequence
    EXPECT_EQ(GhostActiveCount(), before) << "nothing of this character is left";
  }
}

// The water ring follows the walk: a character starting to walk in the
// water has it play its walking sequence, one stopping its standing one.
TEST_F(WaterTest, TheWaterRingSwitchesBetweenWalkingAndStanding) {
  SetWaterKind(1);
  CCharData* view = Create(30);
  ASSERT_NE(view, nullptr);
  view->SetLocal(true);
  Frames(2);
  SetDepth(view, 10);
  Frames(3);
  Ghost* water = GhostFindByAgent(30);
  ASSERT_NE(water, nullptr);
  EXPECT_EQ(SequenceOf(water), CHAR_WATER_STAND_SEQUENCE) << "standing in the water";
  struct Step {
    const char* what;
    float speed;
    u32 sequence;
  } steps[] = {
      {"walks east", 200, CHAR_WATER_MOVE_SEQUENCE},
      {"keeps walking", 200, CHAR_WATER_MOVE_SEQUENCE},
      {"stops", 0, CHAR_WATER_STAND_SEQUENCE},
      {"walks again", 200, CHAR_WATER_MOVE_SEQUENCE},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Place(30, view->m_position.x + step.speed * 0.01f, view->m_position.y, 1, 0, step.speed, 0);
    Frames(1);
    Place(30, view->m_position.x + step.speed * 0.01f, view->m_position.y, 1, 0, step.speed, 0);
    Frames(1);
    EXPECT_EQ(GhostFindByAgent(30), water) << "the same ring";
    EXPECT_EQ(SequenceOf(water), step.sequence);
  }
}

// A character that dies in the water lets its water ghost go.
TEST_F(WaterTest, DyingInTheWaterEndsTheWaterGhost) {
  SetWaterKind(1);
  CCharData* view = Create(20);
  view->SetLocal(true);
  Frames(2);
  SetDepth(view, 10);
  Frames(3);
  ASSERT_NE(GhostFindByAgent(20), nullptr);
  AvCharSetStatus(20, CHAR_STATUS_DEAD);
  Frames(3);
  EXPECT_EQ(GhostFindByAgent(20), nullptr);
}

}  // namespace avvoice_test
