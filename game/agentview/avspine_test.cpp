// The spine's calls into shadows, music and sounds: cinematic mode drops
// shadows to blobs and restores them, music advances with AvUpdate and its
// hook is registered only while the agent view runs.
#include "engine/sound/sndmain.h"
#include "game/agentview/av.h"
#include "game/agentview/avmusic.h"
#include "game/agentview/avshadow.h"
#include "game/agentview/avtest_util.h"
#include "tools/testing/qvtest.h"

using namespace AvTest;

namespace {

TEST_F(AgentViewTest, CinematicModeShowsBlobShadowsOnly) {
  AvShadowsSetPreference(3);
  AvCinematicBegin();
  EXPECT_EQ(AvShadowsGetPreference(), 1u);
  AvCinematicEnd();
  EXPECT_EQ(AvShadowsGetPreference(), 3u);
  AvShadowsSetPreference(0);
}

TEST_F(AgentViewTest, MusicAdvancesWithTheUpdate) {
  AvMusicSetMapKind(1);
  AvMusicResetBattleTimer();
  AvUpdate(0.5f);
  AvMusicState state{};
  AvMusicGetState(&state);
  EXPECT_FLOAT_EQ(state.battleTimer, 0.5f);
  EXPECT_FLOAT_EQ(state.accumulator, 0.5f);
  AvUpdate(0.0f);
  AvMusicGetState(&state);
  EXPECT_FLOAT_EQ(state.battleTimer, 0.5f) << "a zero tick advances nothing";
}

TEST_F(AgentViewTest, MusicHookLivesWithTheAgentView) {
  SndSetMusicMood(2, 0);
  SndCallValueHook(AV_MUSIC_KEY_HOOK);  // not in battle: nothing
  EXPECT_EQ(SndGetMusicMood(), 2);
  AvShutdown();
  SndSetMusicMood(2, 0);
  SndCallValueHook(AV_MUSIC_KEY_HOOK);  // no hook left: harmless
  EXPECT_EQ(SndGetMusicMood(), 2);
  AvInit();
  SndSetMusicMood(0, 0);
}

}  // namespace
