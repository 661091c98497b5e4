// Golden picture of the deck builder over the content's words, art and
// skills (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites it): in an outpost, the
// character's skill bar above the pool of its owned skills (one owned
// twice), the secondary profession list above them. With the same content
// the open attributes panel's list is placed under its header.
#include <gtest/gtest.h>

#include "engine/frame/framepriv.h"
#include "engine/text/text.h"
#include "game/char/charint.h"
#include "game/mission/missionint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/gmdeckbuilder.h"
#include "game/ui/game/gmgoldentest_util.h"

namespace gmdeckbuilder_golden {

constexpr u32 AGENT = 40;

class DeckBuilderGoldenTest : public gmgoldentest::GmGoldenTest {
 protected:
  void SetUp() override {
    LoadConst({"skill"});
    GmGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    StartPrefs();
    GmContextCreate();
    PreloadSkillIcons(8);
    for (int i = 0; i < 4; ++i)
      Settle();
  }
  void TearDown() override {
    if (m_dialog && FrameIsValid(m_dialog))
      FrameDestroy(m_dialog);
    ReleaseSkillIcons();
    *ICharGetState() = CharState{};
    *IMissionGetState() = MissionState{};
    GmContextDestroy();
    GmGoldenTest::TearDown();
    StopIconsAndTables();
  }
  void Open(u32 pool);
  void Show(u32 pool, const char* picture) {
    Open(pool);
    if (!HasFatalFailure())
      ExpectFrame(m_dialog, picture);
  }
  u32 m_dialog = 0;
};

// In an outpost: skills 1 and 3 on the bar; 1, 2 (twice), 3, 4 and 5
// owned; the window showing the pool or the slots by flag preference 12.
void DeckBuilderGoldenTest::Open(u32 pool) {
  IMissionGetState()->mapKind = MISSION_MAP_OUTPOST;
  CharState* state = ICharGetState();
  state->controlled = AGENT;
  CharCharacter& character = state->characters[AGENT];
  character.primary = 1;
  character.secondary = 0;
  character.professionBits = 0x6;
  character.hasName = true;
  character.name = TextEncodeParams(8, TEXT_PARAM_STR1, u"Ayla Storm");
  CharSkillbar& bar = state->skillbars[AGENT];
  bar.keys[0].skill = 1;
  bar.keys[1].skill = 3;
  for (const auto& [skill, copies] : {std::pair{1u, 1u}, {2u, 2u}, {3u, 1u}, {4u, 1u}, {5u, 1u}})
    state->ownedSkills[skill] = copies;
  PrefSetFlag(GM_DECK_PREF_SHOW_POOL, pool);
  m_dialog = FrameCreate(root, 0x20, 90, &GmDeckBuilderProc, nullptr, u"DeckBuilder");
  ASSERT_NE(m_dialog, 0u);
  FrameAddClass(m_dialog, &UiCtlDlgProc, 0x59);  // as the game view opens it
  Settle();
  Place(m_dialog, 40, 40, 420, 520);
  for (int i = 0; i < 4; ++i)
    Settle();
}

TEST_F(DeckBuilderGoldenTest, PoolAndBarInAnOutpost) {
  if (IsSkipped())
    return;
  Show(1, "deck_builder");
}

// With the content's forms the open attributes panel gives its list room
// under the header, inside the panel.
TEST_F(DeckBuilderGoldenTest, TheOpenAttributesPanelPlacesItsListUnderTheHeader) {
  if (IsSkipped())
    return;
  CharAttributes& attributes = ICharGetState()->attributes[AGENT];
  attributes.avail = 20;
  attributes.total = 100;
  attributes.rows = {{17, 8, 8, 8, 9}, {20, 8, 8, 8, 9}};
  PrefSetFlag(GM_DECK_PREF_ATTRIBS_OPEN, 1);
  Open(1);
  const u32 panel = FrameGetChild(m_dialog, GM_DECK_CHILD_ATTRIBS);
  const u32 list = FrameGetChild(panel, GM_DECK_ATTRIBS_CHILD_LIST);
  ASSERT_NE(list, 0u);
  float panelRect[4], headerRect[4], listRect[4];
  FrameGetRect(panelRect, panel);
  FrameGetRect(headerRect, FrameGetChild(panel, GM_DECK_ATTRIBS_CHILD_HEADER));
  FrameGetRect(listRect, list);
  EXPECT_GT(headerRect[3], headerRect[1]) << "the header has a height";
  EXPECT_GT(listRect[3], listRect[1]) << "the list has a height";
  EXPECT_LE(listRect[3], headerRect[1]) << "the list's top at or under the header's bottom";
  EXPECT_GE(listRect[1], panelRect[1]) << "the list inside the panel";
}

}  // namespace gmdeckbuilder_golden
