// Cut-scene sequences on character views: what the cut-scene client's
// scripts make a character play, the extra layers a scene loads on the
// model, and what the end of the scene undoes.
#include "engine/model/mdlinst.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avchartest_util.h"
#include "game/cinematic/cinecli.h"
#include "net/gamemsg/cinemsg.h"
#include "tools/constwrite/cinewrite.h"

int ICineMsgDispatch(const void* msg, void* param);

using namespace CharFight;

namespace {

constexpr u32 BOW = 0x3A10B0E1;    // a sequence the body has (2 s)
constexpr u32 SHRUG = 0x3A10B0E2;  // a layer of the body (1 s)
constexpr u32 SCRIPT = 36865;
constexpr u32 ANIMATION_CINEMATIC = 59, ANIMATION_CINEMATIC_LOOP = 60, ANIMATION_DEAD = 61;

class CutSceneTest : public CharFightTest {
 protected:
  void SetUp() override {
    CharFightTest::SetUp();
    Start({{0, 1.0f}, {1, 1.0f}, {2, 1.0f}, {0, 2.0f, {}, BOW}, {0, 1.0f, {}, SHRUG, true}});
    view = Create(5);
    AvUpdate(0.01f);
  }
  void TearDown() override {
    CinematicCliReset();
    CharFightTest::TearDown();
  }
  // The server starts the scene of `source` now.
  void StartScene(const std::string& source) {
    CineWriteScript script;
    std::string error;
    ASSERT_TRUE(CineWriteParse(source, "scene.txt", &script, &error)) << error;
    Store(SCRIPT, CineWriteBytes(script));
    const CineMsgStart start{CINEMSG_START, SCRIPT, 0, AgentGetTime()};
    ASSERT_EQ(ICineMsgDispatch(&start, nullptr), 1);
  }
  // The scene runs `ms` further, its events fired.
  void Run(u32 ms) {
    AgentUpdate(ms);
    CineCamera camera{};
    CinematicCliUpdateCamera(&camera);
  }
  const ModelInstance* Model() const { return ModelFromHandle(view->m_model); }
  // One frame of the models and the agent view.
  static void Frame(float seconds) {
    ModelUpdateAll(seconds);
    AvUpdate(seconds);
    TArray<HHandle> list;
    int first = 0, count = 0;
    AvCollectRender(seconds, &list, &first, &count);
  }

  CCharData* view = nullptr;
};

TEST_F(CutSceneTest, TheScriptsSequenceEventPlaysOnTheCharacter) {
  StartScene("duration 3000\n"
             "key 0 0 0 0 10 0 0 1.0\n"
             "event 500 sequence 5 " + std::to_string(BOW) + "\n");
  EXPECT_TRUE(AvCinematicIsActive());
  Run(499);
  EXPECT_NE(view->m_animation, ANIMATION_CINEMATIC);
  Run(1);
  EXPECT_EQ(view->m_animation, ANIMATION_CINEMATIC) << "played once";
  EXPECT_EQ(view->m_sequenceCode, BOW);
  EXPECT_FLOAT_EQ(view->m_sequenceDuration, 2.0f) << "at its natural length";
  EXPECT_FLOAT_EQ(view->m_animationSpeed, 1.0f);
  // The scene ends: a sequence played once is left to run out.
  Run(2500);
  EXPECT_FALSE(CinematicCliIsRunning());
  EXPECT_FALSE(AvCinematicIsActive());
  EXPECT_EQ(view->m_animation, ANIMATION_CINEMATIC);
}

TEST_F(CutSceneTest, TheEndOfTheSceneStopsLoopedSequences) {
  CCharData* other = Create(6);
  StartScene("duration 3000\nkey 0 0 0 0 10 0 0 1.0\n");
  ASSERT_EQ(AvCharPlaySequence(5, BOW, true, 0), 0);
  ASSERT_EQ(AvCharPlaySequence(6, BOW, false, 0), 0);
  EXPECT_EQ(view->m_animation, ANIMATION_CINEMATIC_LOOP);
  const ModelInstance* body = Model();
  Frame(0.1f);
  ASSERT_NE(body->current.seq, nullptr);
  EXPECT_EQ(body->current.seq->id, BOW) << "the model plays it";
  // The server ends the scene early.
  const GameMsgEmpty end{CINEMSG_END};
  ASSERT_EQ(ICineMsgDispatch(&end, nullptr), 1);
  EXPECT_FALSE(AvCinematicIsActive());
  EXPECT_NE(view->m_animation, ANIMATION_CINEMATIC_LOOP) << "the standing animation plays";
  EXPECT_NE(view->m_sequenceCode, BOW);
  EXPECT_EQ(other->m_animation, ANIMATION_CINEMATIC) << "played once: it runs out";
}

TEST_F(CutSceneTest, WhatACharacterPlaysForACutScene) {
  struct Case {
    const char* what;
    u32 agent;
    u32 sequence;
    u32 before;  // the animation playing
    s32 result;
    u32 after;
  };
  const Case cases[] = {
      {"played once", 5, BOW, 0, 0, ANIMATION_CINEMATIC},
      {"the model lacks it", 5, 0x3A10B0EF, 0, -1, 0},
      {"a dead character keeps lying", 5, BOW, ANIMATION_DEAD, 1280, ANIMATION_DEAD},
      {"no view", 9, BOW, 0, 0, 0},
  };
  for (const Case& c : cases) {
    view->PlayAnimation(c.before);
    EXPECT_EQ(AvCharPlaySequence(c.agent, c.sequence, false, 0), c.result) << c.what;
    EXPECT_EQ(view->m_animation, c.after) << c.what;
  }
  // Stopping touches only a looped cut-scene sequence.
  view->PlayAnimation(0);
  AvCharPlaySequence(5, BOW, false, 0);
  AvCharStopSequence(5);
  EXPECT_EQ(view->m_animation, ANIMATION_CINEMATIC);
  AvCharPlaySequence(5, BOW, true, 0);
  AvCharStopSequence(5);
  EXPECT_NE(view->m_animation, ANIMATION_CINEMATIC_LOOP);
  AvCharStopSequence(9);
}

TEST_F(CutSceneTest, LayersLoadedOnTheModel) {
  const ModelInstance* body = Model();
  EXPECT_FALSE(AvCharLoadSequence(5, BOW, false)) << "the model has no layer of it";
  EXPECT_FALSE(AvCharLoadSequence(9, SHRUG, false)) << "no view";
  EXPECT_FALSE(AvCharSetSequenceSpeed(9, SHRUG, 2.0f));
  EXPECT_FALSE(AvCharStopModelSequence(9, SHRUG));
  ASSERT_TRUE(AvCharLoadSequence(5, SHRUG, false));
  ASSERT_EQ(body->deformers.size(), 1u);
  EXPECT_EQ(body->deformers[0].slot.flags, 0u) << "looped";
  EXPECT_TRUE(AvCharSetSequenceSpeed(5, SHRUG, 0.5f));
  EXPECT_FLOAT_EQ(body->deformers[0].speed, 0.5f);
  EXPECT_TRUE(AvCharStopModelSequence(5, SHRUG));
  EXPECT_TRUE(body->deformers.empty());
  // Played once, the layer ends at its end.
  ASSERT_TRUE(AvCharLoadSequence(5, SHRUG, true));
  EXPECT_EQ(body->deformers[0].slot.flags, SEQ_PLAY_ONCE);
  for (u32 frame = 0; frame < 12; ++frame)
    Frame(0.1f);
  EXPECT_TRUE(body->deformers.empty());
}

}  // namespace
