// Golden picture of the party skill monitor over the content's words and
// art: the selected member's activation bar and an instant use.
#include <gtest/gtest.h>

#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "game/agentview/avselect.h"
#include "game/const/consttest_util.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/gmskmonitor.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uiicon.h"

namespace gmskmonitor_golden {

class SkMonitorGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    ConstTablesReset();
    ConstTestLoad("skill", uigolden::ReadContent("const/skill.tsv"));
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    UiIconInitSkillOverlays();
    Settle();
  }
  void TearDown() override {
    uigolden::UiGoldenTest::TearDown();
    UiIconShutdown();
    ConstTablesReset();
  }
};

TEST_F(SkMonitorGoldenTest, TheSelectedMembersActivationAndInstantUse) {
  if (IsSkipped())
    return;
  SkillImageIconCacheAddRef();
  const u32 icons[2] = {ConstSkillGetData(1)->icon, ConstSkillGetData(3)->icon};
  SkillImagePreloadIcons(2, icons);
  for (int i = 0; i < 4; ++i)
    Settle();
  const u32 monitor = FrameCreate(root, 0, 102, &GmSkMonitorProc, nullptr, nullptr);
  const float pos[2] = {100, 300}, size[2] = {200, 40};
  FrameSetRect(monitor, pos, size);
  UiMsgAgentSelection selection{0, 0, 0, 0, 2, 1};
  FrameBroadcastMessage(SKMON_MSG_SELECTION_CHANGED, &selection, nullptr);
  struct {
    u32 agent, skill;
    float seconds;
  } started{2, 3, 2.0f};
  FrameBroadcastMessage(SKMON_MSG_ACTIVATION_STARTED, &started, nullptr);
  u32 used[2] = {2, 1};
  FrameBroadcastMessage(SKMON_MSG_SKILL_USED, used, nullptr);
  for (int i = 0; i < 4; ++i)
    Settle();
  ExpectFrame(monitor, "skill_monitor");
  FrameDestroy(monitor);
  SkillImageIconCacheRelease();
}

}  // namespace gmskmonitor_golden
