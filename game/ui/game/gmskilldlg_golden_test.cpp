// Golden pictures of the skill windows and the mission choice over the
// content's words, art, forms and skills (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites them): the capture offer of a defeated boss with one skill owned,
// the placing window of a learned skill over the character's bar, the tome
// of profession 2 with one of its skills owned and the other chosen, and the
// mission choice with its foe options.
#include <gtest/gtest.h>

#include <cstring>

#include <functional>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/event/event.h"
#include "engine/frame/framepriv.h"
#include "engine/text/text.h"
#include "game/account/cli/accountcli.h"
#include "game/account/cli/accountint.h"
#include "game/char/charint.h"
#include "game/mission/missionint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/controls/gmctlsklist.h"
#include "game/ui/game/gmgoldentest_util.h"
#include "game/ui/game/gmselectmission.h"
#include "game/ui/game/gmskilldlg.h"

namespace gmskilldlg_golden {

constexpr u32 AGENT = 40, BOSS = 41;

class SkillWindowsGoldenTest : public gmgoldentest::GmGoldenTest {
 protected:
  void SetUp() override {
    LoadConst({"skill", "profession", "mission"});
    GmGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    StartPrefs();
    GmContextCreate();
    PreloadSkillIcons(8);
    // A character of profession 1 with skills 1 and 2 on its bar; skill 3
    // owned too; the account unlocks skills 1 to 4.
    CharState* state = ICharGetState();
    state->controlled = AGENT;
    for (const auto& [agent, name] : {std::pair{AGENT, u"Ayla Storm"}, {BOSS, u"Grimm the Wide"}}) {
      CharCharacter& character = state->characters[agent];
      character.primary = agent == AGENT ? 1 : 3;
      character.hasName = true;
      character.name = TextEncodeParams(8, TEXT_PARAM_STR1, name);
    }
    CharSkillbar& bar = state->skillbars[AGENT];
    bar.keys[0].skill = 1;
    bar.keys[1].skill = 2;
    for (u32 skill : {1u, 2u, 3u})
      state->ownedSkills[skill] = 1;
    AccountCliClear();
    IAccountState()->skills = {0x1E};
    for (int i = 0; i < 4; ++i)
      Settle();
  }
  void TearDown() override {
    if (m_dialog && FrameIsValid(m_dialog))
      FrameDestroy(m_dialog);
    ReleaseSkillIcons();
    *ICharGetState() = CharState{};
    *IMissionGetState() = MissionState{};
    AccountCliClear();
    GmContextDestroy();
    GmGoldenTest::TearDown();
    StopIconsAndTables();
  }
  // A floating dialog as the game view opens it, placed and drawn.
  void Show(FrameProc proc, void* param, const char16_t* name, u32 flags, u32 title, float width,
            float height, const char* picture) {
    m_dialog = FrameCreate(root, 0x20, 90, proc, param, name);
    ASSERT_NE(m_dialog, 0u);
    FrameAddClass(m_dialog, &UiCtlDlgProc, flags);
    if (title)
      FrameSetTitle(m_dialog, TextEncode(title));
    Settle();
    Place(m_dialog, 40, 40, width, height);
    for (int i = 0; i < 4; ++i)
      Settle();
    m_show(m_dialog);
    for (int i = 0; i < 2; ++i)
      Settle();
    ExpectFrame(m_dialog, picture);
  }
  std::function<void(u32)> m_show = [](u32) {};
  u32 m_dialog = 0;
};

TEST_F(SkillWindowsGoldenTest, TheCaptureOfferWithOneSkillOwned) {
  if (IsSkipped())
    return;
  const u32 bosses[] = {BOSS};
  const u32 skills[] = {3, 4};
  GmSkillCaptureOffer offer{1, bosses, 2, skills};
  m_show = [](u32 dialog) {
    const u32 list = FrameGetChild(dialog, GM_SKILL_CAPTURE_CHILD_LIST);
    FrameSendMessage(list, GM_SKLIST_MSG_SELECT, FrameMsgValue(4), nullptr);
    FrameNotify(list, GM_SKLIST_NOTIFY_SELECTED, 0, 0);
  };
  Show(&GmSkillCaptureProc, &offer, u"DlgSkillCapture", 0x59, 860, 420, 420, "skill_capture");
}

TEST_F(SkillWindowsGoldenTest, ThePlacingWindowOfALearnedSkill) {
  if (IsSkipped())
    return;
  GmSkillPlaceOffer offer{3, 0, 1};
  m_show = [](u32 dialog) {
    IFrame::Notify(IFrame::FromId(FrameGetChild(dialog, GM_SKILL_PLACE_CHILD_SLOT0 + 2)),
                   GM_SKILL_PLACE_NOTIFY_PICKED, 0, 0);
  };
  Show(&GmSkillPlaceProc, &offer, u"DlgSkillPlace", 0x01, 0, 560, 380, "skill_place");
}

// The pointer resting on the first hot key: its icon grows by a tenth on
// every side, cut by the key's own rectangle.
TEST_F(SkillWindowsGoldenTest, ThePlacingWindowWithThePointerOnAHotKey) {
  if (IsSkipped())
    return;
  GmSkillPlaceOffer offer{3, 0, 1};
  m_show = [](u32 dialog) {
    float key[4];
    FrameGetRect(key, FrameGetChild(dialog, GM_SKILL_PLACE_CHILD_SLOT0));
    PointAt(key);
  };
  Show(&GmSkillPlaceProc, &offer, u"DlgSkillPlace", 0x01, 0, 560, 380, "skill_place_hover");
}

TEST_F(SkillWindowsGoldenTest, TheTomeOfTheNextProfession) {
  if (IsSkipped())
    return;
  GmSkillTomeOffer offer{50, 2, 0};
  m_show = [](u32 dialog) {
    const u32 list = FrameGetChild(dialog, GM_SKILL_TOME_CHILD_LIST);
    FrameSendMessage(list, GM_SKLIST_MSG_SELECT, FrameMsgValue(4), nullptr);
    FrameNotify(list, GM_SKLIST_NOTIFY_SELECTED, 0, 0);
  };
  Show(&GmSkillTomeProc, &offer, u"SkillTome", 0x59, 0, 420, 400, "skill_tome");
}

TEST_F(SkillWindowsGoldenTest, TheMissionChoiceWithItsFoeOptions) {
  if (IsSkipped())
    return;
  const u32 missions[] = {1, 3};
  const GmFoeOption options[] = {{21, 838, 839}, {22, 841, 840}};
  GmSelectMissionRequest request{missions, 2, 2, 0, options, 2, 2, 0};
  Show(&GmSelectMissionProc, &request, u"SelectMission", 0x59, 836, 440, 420, "mission_choice");
}

}  // namespace gmskilldlg_golden
