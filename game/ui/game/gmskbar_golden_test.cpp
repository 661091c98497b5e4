// Golden pictures of the skill bar over the content's words and art
// (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites them): the bar of a game map
// and of an outpost, each with its background art, a pending skill, the
// active one, a recharge under way, a disabled key and an empty key, and
// the game view's outpost bar darkened while the deck builder is open (the
// darkener leaving the mouse to its slot). The slots read the character
// client's hot keys as it keeps them.
#include <gtest/gtest.h>

#include <cstring>

#include "base/rtl/file.h"
#include "engine/event/event.h"
#include "engine/frame/framepriv.h"
#include "game/agent/agent.h"
#include "game/char/charint.h"
#include "game/mission/missionint.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/gmgoldentest_util.h"
#include "game/ui/game/gmskbar.h"
#include "game/uimsg/uimsg.h"

namespace gmskbar_golden {

constexpr u32 AGENT = 40;

class SkillBarGoldenTest : public gmgoldentest::GmGoldenTest {
 protected:
  void SetUp() override {
    LoadConst({"skill"});
    GmGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    StartPrefs();
    PreloadSkillIcons(4);
    for (int i = 0; i < 4; ++i)
      Settle();
  }
  void TearDown() override {
    if (m_holder && FrameIsValid(m_holder))
      FrameDestroy(m_holder);
    ReleaseSkillIcons();
    *ICharGetState() = CharState{};
    *IMissionGetState() = MissionState{};
    GmGoldenTest::TearDown();
    StopIconsAndTables();
  }
  // The agent's bar: skills 1 to 4 on keys 0 to 3, skill 1 again (copy 1)
  // on key 5, key 4 and keys 6 and 7 empty. Key 1 waits for the server,
  // key 2 is the one being used, key 3 recharges (2 of its 8 s gone), key
  // 5 is disabled.
  static void FillBar() {
    CharSkillbar& bar = ICharGetState()->skillbars[AGENT];
    const u32 skills[CHAR_SKILLBAR_KEYS] = {1, 2, 3, 4, 0, 1, 0, 0};
    for (u32 k = 0; k < CHAR_SKILLBAR_KEYS; ++k)
      bar.keys[k].skill = skills[k];
    bar.keys[5].copy = 1;
    bar.keys[1].pending = 1;
    bar.active = 2;
    bar.keys[3].rechargeStart = AgentGetTime() - 2000;
    bar.keys[3].rechargeMs = 8000;
    bar.keys[5].rechargeMs = CHAR_RECHARGE_DISABLED;
  }
  u32 m_holder = 0;
};

TEST_F(SkillBarGoldenTest, BothModeTypesWithTheirOverlays) {
  if (IsSkipped())
    return;
  struct Case {
    u32 map;
    u32 modeType;
    u32 styles;
    u32 deckBuilderAgent;  // 0: no deck builder open
    const char* picture;
  } cases[] = {
      {1, MODE_TYPE_LOCKED, 0xC000, 0, "skill_bar_game"},
      {0, MODE_TYPE_UNLOCKED, 0xC000, 0, "skill_bar_outpost"},
      {0, MODE_TYPE_UNLOCKED, 0xE000, AGENT, "skill_bar_outpost_deck_builder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    IMissionGetState()->mapKind = c.map;
    FillBar();
    // The background lies round the slots as the bar's borders (16 units
    // at the sides, 11 below, 7 above): eight slots of 40 in a frame of
    // 352 x 58, in a holder a little larger.
    m_holder = FrameCreate(root, 0, 200, &FrameBaseProc, nullptr, nullptr);
    const float holderPos[2] = {80, 80}, holderSize[2] = {384, 72};
    FrameSetRect(m_holder, holderPos, holderSize);
    const u32 bar = FrameCreate(m_holder, c.styles, 101, &GmSkillBarProc, nullptr, u"SkillBar");
    const float pos[2] = {16, 7}, size[2] = {352, 58};
    FrameSetRect(bar, pos, size);
    FrameLayoutPass();
    float dims[2] = {0, 0};
    FrameSendMessage(bar, SKILL_BAR_MSG_GET_ICON_DIMS, nullptr, dims);
    EXPECT_FLOAT_EQ(dims[0], 40) << "the slots fill the bar inside its background";
    EXPECT_FLOAT_EQ(dims[1], 40);
    u32 agent = AGENT;
    FrameSendMessage(bar, SKILL_BAR_MSG_SET_AGENT, &agent, nullptr);
    if (c.deckBuilderAgent) {
      UiMsgAgent edited{c.deckBuilderAgent};
      FrameBroadcastMessage(UI_MSG_DECK_BUILDER_AGENT, &edited, nullptr);
    }
    EXPECT_TRUE(FileIdExists(nullptr,
                             GmSkillBarModeEntry(c.modeType, MODE_EDGE_BOTTOM).artId, 0))
        << "the mode's background art is in the archive";
    for (int i = 0; i < 4; ++i)
      Settle();
    ExpectFrame(m_holder, c.picture);
    if (c.deckBuilderAgent) {
      // The darkener leaves the mouse to the slot: a click still reaches it
      // and closes the deck builder.
      const u32 slot = FrameGetChild(bar, 2);
      float rect[4];
      FrameGetRect(rect, slot);
      PointAt(rect);
      EXPECT_EQ(FrameGetMouseFrame(), slot);
    }
    FrameDestroy(m_holder);
    m_holder = 0;
    *ICharGetState() = CharState{};
  }
}

}  // namespace gmskbar_golden
