// The creation preview at close-up: the real pre-game screen with the
// account's one character and the new character's slot, the creation doll
// over a real creation context sending it the word, and the close-up camera
// view (pre-game message 81 with view 2), drawn from the built content's
// scene models, composites and tables on the headless software device.
// Post-processing runs as the client starts it with its preference on, so
// the pre-game's bloom lies over the scene as the player sees it. The
// picture is compared within the golden check's per-channel tolerance
// (kDxGoldenTolerance, 2 of 255).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "engine/gr/grpostproc.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "game/composite/composite.h"
#include "game/composite/data/compositedata.h"
#include "game/const/constqct.h"
#include "game/const/schema/consttables.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/game/charcreate/charcreate.h"
#include "game/ui/game/charcreate/crappearance.h"
#include "game/ui/game/charcreate/crappearancedoll.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/game/charcreate/crtest_util.h"
#include "game/ui/uigame.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uipregame.h"
#include "net/cli/netcli.h"
#include "tools/content/contenttest_util.h"

namespace crpreview_golden_test {
namespace {

using namespace uigolden;

bool AccountByIndex(u32 index, u8* bytes) {
  std::memset(bytes, 0, NET_CHARACTER_RECORD_BYTES);
  if (index > 0)
    return false;
  const std::u16string name = u"Alba";
  for (size_t i = 0; i < name.size(); ++i)
    BytePut16(bytes + 24 + 2 * i, name[i]);
  return true;
}

class CrPreviewGoldenTest : public UiGoldenTest {
 protected:
  void SetUp() override {
    crtest::StartPrefs();
    UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    PostProcInitialize();
    UiCharSelectSetAccountAccess({&AccountByIndex,
                                  [](const char16_t* name, u8* bytes) {
                                    return (!name || std::u16string(name) == u"Alba") &&
                                           AccountByIndex(0, bytes);
                                  },
                                  [] { return 2u; }});
    UiCharSelectSetPrefAccess(
        {[] { return 1u; }, [](u32) {}, [] { return u""; }, [](const char16_t*) {}});
    // The scene, the composites and the tables of the built content.
    ContentLoadBuilt(
        [&](const ContentListedFile& f, std::vector<u8> data) { content.Store(f.baseId, data); });
    ASSERT_TRUE(CompositeDataLoad());
    started = true;
  }
  void TearDown() override {
    if (context) {
      if (u32 pregame = FrameGetChild(game, UI_STATE_CHILD_PREGAME))
        FrameDestroy(pregame);
      Settle();
      CrContextDestroy(context);
    }
    if (started) {
      CompositeShutdown();
      CompositeUpdatePending();
      CompositeDataClear();
      ConstTablesReset();
    }
    UiCharSelectSetAccountAccess({});
    UiCharSelectSetPrefAccess({});
    if (PostProcIsInitialized())
      PostProcShutdown();
    UiGoldenTest::TearDown();
    crtest::StopPrefs();
  }
  CrContext* context = nullptr;
  bool started = false;
};

TEST_F(CrPreviewGoldenTest, CreationPreviewAtCloseUp) {
  if (IsSkipped() || !started)
    return;
  RandomSeed(7, 9);
  const u32 pregame =
      FrameCreate(game, 0x80, UI_STATE_CHILD_PREGAME, &UiPregameProc, nullptr, nullptr);
  ASSERT_TRUE(pregame);
  Settle();
  const u32 select = FrameGetChild(pregame, UI_PREGAME_CHILD_SELECT);
  ASSERT_TRUE(select);
  // The player chose the empty slot; the creation takes it.
  FrameNotify(select, UI_CHAR_SELECT_NOTIFY_CREATE, 1, 0);
  FrameSendMessage(pregame, UI_PREGAME_MSG_PREPARE_CREATION, nullptr, nullptr);
  s32 slot = -1;
  FrameSendMessage(pregame, UI_PREGAME_MSG_GET_CREATION_SLOT, nullptr, &slot);
  ASSERT_EQ(slot, 1);
  // The creation: a vanguard of the first chapter in the appearance step
  // (its word drawn from the content's composites and tables); the doll
  // sends the word and, shown, frames the creation slot.
  context = CrContextCreate(pregame);
  CrContextStartNormal(context);
  CrContextSetChapter(context, 1);
  CrContextSetProfession(context, 1);
  CrContextSetState(context, CR_STATE_APPEARANCE);
  ASSERT_NE(CrContextGetAppearance(context), 0u);
  const u32 doll = FrameCreate(desk, 0, 4, &CrDollProc, context, u"Doll");
  ASSERT_TRUE(doll);
  // Hidden in the first steps, shown from the appearance step on.
  FrameShow(doll, false);
  FrameShow(doll, true);
  FrameSendMessage(pregame, UI_PREGAME_MSG_SET_VIEW, FrameMsgValue(UI_PREGAME_VIEW_CREATE_CLOSE),
                   nullptr);
  // The composite builds, the springs reach the close-up.
  Settle();
  for (int i = 0; i < 20; ++i)
    IFrame::SysDrawFrame(0.5f);
  ASSERT_EQ(UiPregameGetCamera()->view, UI_PREGAME_VIEW_CREATE_CLOSE);
  ASSERT_EQ(UiPregameGetHighlighted(), 1);
  // The model stands where the camera frames it.
  float screen[2] = {0, 0};
  FrameSendMessage(pregame, UI_PREGAME_MSG_CREATION_SCREEN, nullptr, screen);
  EXPECT_LT(screen[0], screen[1]) << "the model's feet and head are on the screen";
  // The close-up frames the head: its top at the screen's top edge, the
  // face and shoulders below it.
  ExpectPicture("crpreview_closeup", 400, 200, WIDTH / 2 - 200, HEIGHT - 200);
  FrameDestroy(doll);
}

// A new player's window: 1024 x 768 pixels, the screen in units as the
// program's window sets it.
class CrPreviewWindowGoldenTest : public CrPreviewGoldenTest {
 protected:
  CrPreviewWindowGoldenTest() {
    m_width = 1024;
    m_height = 768;
  }
};

// The appearance step as the state frame makes it over the pre-game
// screen: the camera frames the new character with its head on the screen,
// and every pick group offers the content's choices.
TEST_F(CrPreviewWindowGoldenTest, TheAppearanceStepInAPlayersWindow) {
  if (IsSkipped() || !started)
    return;
  // From another size first: the same size again changes nothing.
  FrameSetScreenPixels(m_width / 2, m_height / 2);
  FrameSetScreenPixels(m_width, m_height);
  RandomSeed(7, 9);
  const u32 pregame =
      FrameCreate(game, 0x80, UI_STATE_CHILD_PREGAME, &UiPregameProc, nullptr, nullptr);
  ASSERT_TRUE(pregame);
  Settle();
  const u32 select = FrameGetChild(pregame, UI_PREGAME_CHILD_SELECT);
  ASSERT_TRUE(select);
  FrameNotify(select, UI_CHAR_SELECT_NOTIFY_CREATE, 1, 0);
  FrameSendMessage(pregame, UI_PREGAME_MSG_PREPARE_CREATION, nullptr, nullptr);
  CharCreateParams params = {0, pregame};
  const u32 create =
      FrameCreate(game, 0x80, UI_STATE_CHILD_CHAR_CREATE, &CharCreateProc, &params, nullptr);
  ASSERT_TRUE(create);
  FrameSetLayer(create, 1);
  CrContext* ctx = CharCreateGetContext(create);
  ASSERT_TRUE(ctx);
  CrContextSetChapter(ctx, 1);
  CrContextSetProfession(ctx, 1);
  CrContextSetSex(ctx, 0);
  CrContextSetState(ctx, CR_STATE_APPEARANCE);
  Settle();
  for (int i = 0; i < 20; ++i)
    IFrame::SysDrawFrame(0.5f);
  // Every group has choices: faces, hair styles, hair and skin colours.
  for (u32 property : {0u, 1u, 2u, 7u})
    EXPECT_GT(CrAppearancePickCount(ctx, property), 1u) << "property " << property;
  // The step looks at the face: the top of the head on the screen, the
  // feet below its bottom edge.
  float extent[2] = {0, 0};
  FrameSendMessage(pregame, UI_PREGAME_MSG_CREATION_SCREEN, nullptr, extent);
  EXPECT_LT(extent[0], extent[1]);
  EXPECT_LE(extent[1], 1.0f) << "the head is on the screen";
  EXPECT_GT(extent[1], 0.5f) << "the head stands in the screen's upper part";
  ExpectPicture("crappearance_window_1024", m_width, m_height);
  CrContextSetState(ctx, CR_STATE_BODY);
  Settle();
  for (int i = 0; i < 20; ++i)
    IFrame::SysDrawFrame(0.5f);
  // The body step next: the height slider, its marker and label beside
  // the model, inside the screen.
  const u32 body = FrameGetChild(create, CHAR_CREATE_CHILD_BODY_SCALE);
  ASSERT_TRUE(body);
  FrameLayoutPass();
  IFrame::SysDrawFrame(0.1f);
  FrameLayoutPass();
  float screen[2];
  FrameGetScreenDims(screen);
  for (u32 child : {0u, 1u, 2u}) {
    float r[4];
    FrameGetRect(r, FrameGetChild(body, child));
    EXPECT_GE(r[0], screen[0] / 2) << child;
    EXPECT_LE(r[2], screen[0]) << child;
    EXPECT_GE(r[1], 0) << child;
    EXPECT_LE(r[3], screen[1]) << child;
    EXPECT_FLOAT_EQ(FrameGetOpacity(FrameGetChild(body, child)), 1) << child;
  }
  FrameDestroy(create);
  FrameDestroy(pregame);
  Settle();
}

}  // namespace
}  // namespace crpreview_golden_test
