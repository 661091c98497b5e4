// The damage monitor over the frame system and the real character client:
// hits counted and summed per skill, entries aged, freed, reused and kept
// under the mouse, and the number of entries a monitor's height holds.
#include "game/ui/game/gmdmgmonitor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/controls/ctlframelist.h"
#include "engine/event/event.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametext.h"
#include "game/agentview/avchartest_util.h"
#include "game/ui/game/context/gmmodulectx.h"
#include "game/ui/game/controls/gmeffectfloater.h"
#include "game/ui/uiicon.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/gamemsg.h"

namespace gmdmgmonitor_test {

class GmDmgMonitorTest : public CharFight::CharFightTest {
 protected:
  void SetUp() override {
    CharFightTest::SetUp();
    Start({});
    UiIconInitSkillOverlays();
    Create(1, 1);
    GameMsgWord controlled{CHARMSG_CONTROLLED, 1};
    ICharMsgDispatch(&controlled, nullptr);
  }
  void TearDown() override {
    if (monitor)
      FrameDestroy(monitor);
    UiIconShutdown();
    CharFightTest::TearDown();
  }
  // A monitor holding (on the root, so that the frame system draws and
  // hit-tests it) `entries` entry heights.
  u32 Make(float entries) {
    monitor = FrameCreate(0, 0, 14, &GmDmgMonitorProc, nullptr, nullptr);
    const float pos[2] = {100, 100};
    const float size[2] = {300, GmDmgEntryHeight(monitor) * entries};
    FrameSetRect(monitor, pos, size);
    FrameLayoutPass();
    return monitor;
  }
  void Hit(u32 skill, u32 amount = 10) {
    GmDmgMessage m{amount, skill};
    FrameBroadcastMessage(UI_MSG_DAMAGE, &m, nullptr);
    FrameLayoutPass();
  }
  std::vector<u32> Entries() {
    std::vector<u32> out;
    const u32 list = FrameGetChild(monitor, DMG_MONITOR_CHILD_LIST);
    for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
      out.push_back(c);
    return out;
  }
  static GmDmgMessage Data(u32 entry) {
    GmDmgMessage d{0, 0};
    FrameSendMessage(entry, DMG_ENTRY_MSG_GET_DATA, nullptr, &d);
    return d;
  }
  static float Age(u32 entry) {
    float age = 0;
    FrameSendMessage(entry, DMG_ENTRY_MSG_GET_AGE, nullptr, &age);
    return age;
  }
  // Frames rendered for `seconds`, 0.05 s apart.
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += 0.05f) {
      float elapsed = 0.05f;
      IFrame::Broadcast(FRAME_MSG_PRE_RENDER, &elapsed, nullptr);
      FrameContentTick(elapsed);
    }
  }
  u32 monitor = 0;
};

TEST_F(GmDmgMonitorTest, ASecondHitCountsSumsAndRestartsTheEntry) {
  Make(3);
  Hit(0);
  EXPECT_TRUE(Entries().empty()) << "skill 0 is no skill";
  Hit(5000);
  EXPECT_TRUE(Entries().empty()) << "past the skill table";
  Hit(1, 10);
  ASSERT_EQ(Entries().size(), 1u);
  const u32 entry = Entries()[0];
  // Name and count are written in the HUD's text style 7, whatever the
  // style of the window the monitor sits in.
  for (u32 child : {DMG_ENTRY_CHILD_NAME, DMG_ENTRY_CHILD_COUNT})
    EXPECT_EQ(FrameGetTextStyle(FrameGetChild(entry, child)), 7u) << "child " << child;
  EXPECT_EQ(GmDmgEntryHits(entry), 1u);
  EXPECT_FALSE(FrameIsShown(FrameGetChild(entry, DMG_ENTRY_CHILD_COUNT)));
  EXPECT_TRUE(FrameHasTooltip(FrameGetChild(entry, DMG_ENTRY_CHILD_ICON))) << "the skill tooltip";
  Run(4.0f);
  Hit(1, 15);
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(GmDmgEntryHits(entry), 2u);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(entry, DMG_ENTRY_CHILD_COUNT)));
  EXPECT_EQ(Data(entry).amount, 25u);
  EXPECT_EQ(Data(entry).skill, 1u);
  EXPECT_FLOAT_EQ(Age(entry), 0.0f) << "the hit restarts its 4.75 s";
  Run(4.7f);
  EXPECT_EQ(Data(entry).skill, 1u) << "not yet faded";
  Run(0.5f);
  EXPECT_EQ(Data(entry).skill, 0u) << "faded after 4.75 s and freed";
  Hit(2);
  ASSERT_EQ(Entries().size(), 1u) << "the free entry is taken";
  EXPECT_EQ(Data(entry).skill, 2u);
  EXPECT_EQ(GmDmgEntryHits(entry), 1u);
}

// Every skill that hits goes to the help guide's skills seen, most recent
// first; skill 0 is no skill.
TEST_F(GmDmgMonitorTest, EveryHitIsNotedAmongTheSkillsSeen) {
  HelpGuideCreate();
  Make(3);
  struct Case {
    u32 skill;
    std::vector<u32> seen;
  } cases[] = {{1, {1}}, {2, {2, 1}}, {1, {1, 2}}, {0, {1, 2}}};
  for (const Case& c : cases) {
    Hit(c.skill);
    EXPECT_EQ(HelpGuideGetRecentSkills(), c.seen) << "skill " << c.skill;
  }
  HelpGuideDestroy();
}

// Each hit flies the skill's icon in: an effect floater as the icon child,
// faded in and shrunk onto the icon's centre in 0.4 s; the next hit of the
// skill starts a new one.
TEST_F(GmDmgMonitorTest, EachHitFliesTheIconIn) {
  Make(3);
  Hit(1);
  ASSERT_EQ(Entries().size(), 1u);
  const u32 entry = Entries()[0];
  GmEffectFloaterState state = {};
  const u32 first = FrameGetChild(entry, DMG_ENTRY_CHILD_ICON);
  ASSERT_TRUE(GmEffectFloaterGetState(first, &state)) << "the icon is a floater";
  EXPECT_FLOAT_EQ(state.duration, 0.4f);
  EXPECT_FLOAT_EQ(state.opacity, 0.0f);
  EXPECT_NEAR(state.scale, 1 / 0.45f, 1e-4f);
  EXPECT_FLOAT_EQ(state.position[0], 16.0f);
  EXPECT_FLOAT_EQ(state.position[1], 16.0f);
  for (int i = 0; i < 20; ++i)
    FrameTick(50);  // a second of frames, the tick smoothed
  ASSERT_TRUE(GmEffectFloaterGetState(first, &state));
  EXPECT_TRUE(state.done);
  EXPECT_FLOAT_EQ(state.opacity, 1.0f);
  EXPECT_FLOAT_EQ(state.scale, 1.0f);
  EXPECT_TRUE(FrameHasTooltip(first)) << "the landed icon keeps the tooltip";
  Hit(1);
  const u32 second = FrameGetChild(entry, DMG_ENTRY_CHILD_ICON);
  ASSERT_TRUE(GmEffectFloaterGetState(second, &state));
  EXPECT_FALSE(state.done) << "flown in again";
  EXPECT_FLOAT_EQ(state.elapsed, 0.0f);
}

TEST_F(GmDmgMonitorTest, TheNextNewSkillReusesTheOldestEntry) {
  Make(2);
  Hit(1);
  Run(0.5f);
  Hit(2);
  Run(0.5f);
  ASSERT_EQ(Entries().size(), 2u);
  Hit(3);
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 2u) << "no third fits";
  EXPECT_EQ(Data(entries[0]).skill, 3u) << "skill 1's entry was the oldest";
  EXPECT_EQ(Data(entries[1]).skill, 2u);
}

TEST_F(GmDmgMonitorTest, AHeightOfTwoAndAHalfEntriesKeepsThreeAndAddsWhileTwoFit) {
  Make(4);
  for (u32 skill = 1; skill <= 4; ++skill)
    Hit(skill);
  ASSERT_EQ(Entries().size(), 4u);
  const float pos[2] = {100, 100};
  const float size[2] = {300, GmDmgEntryHeight(monitor) * 2.5f};
  FrameSetRect(monitor, pos, size);
  FrameLayoutPass();
  ASSERT_EQ(Entries().size(), 3u) << "trunc(2.5) + 1 kept";
  Hit(5);
  EXPECT_EQ(Entries().size(), 3u) << "none added: only two fit";
}

TEST_F(GmDmgMonitorTest, NoFadeUnderTheMouse) {
  Make(3);
  Hit(1);
  const u32 entry = Entries()[0];
  const u32 icon = FrameGetChild(entry, DMG_ENTRY_CHILD_ICON);
  ASSERT_NE(icon, 0u);
  float rect[4];
  FrameGetRect(rect, icon);
  float dims[2];
  FrameGetScreenDims(dims);
  const float fractions[2] = {(rect[0] + rect[2]) / 2 / dims[0], (rect[1] + rect[3]) / 2 / dims[1]};
  u32 record[6] = {0, 0, 0, 0, 0, 0};
  std::memcpy(&record[2], &fractions[0], 4);
  std::memcpy(&record[3], &fractions[1], 4);
  FrameCacheRender(0.0f);  // the frames drawn are the frames hit
  IFrame::MouseDispatch(EVENT_MOUSE_MOVE, record);
  ASSERT_EQ(FrameGetMouseFrame(), icon);
  Run(6.0f);
  EXPECT_EQ(Data(entry).skill, 1u) << "kept while the mouse rests on its icon";
  EXPECT_FLOAT_EQ(FrameGetOpacity(entry), 1.0f);
}

}  // namespace gmdmgmonitor_test
