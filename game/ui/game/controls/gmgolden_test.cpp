// Golden pictures of the game view's controls drawn by the real frame
// system on the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites them): the effect monitor filling from two screen quarters.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "engine/controls/ctltest_util.h"
#include "game/char/charcli.h"
#include "game/const/consttest_util.h"
#include "game/ui/controls/uictltest_util.h"
#include "game/ui/game/controls/gmeffect.h"
#include "game/ui/uiicon.h"
#include "game/uimsg/uimsg.h"

namespace {

std::string ReadContent(const std::string& relative) {
  std::ifstream in(std::string(QV_CONTENT_DIR) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Skill icons in the colours of their kinds (the demo's skill table names
// them).
std::vector<uictltest::ArtPicture> EffectArt() {
  return {
      {12420, 32, 32, {0xFFE0E0E0}, {0xFF802828}},  // strikes
      {12421, 32, 32, {0xFFE0E060}, {0xFF284080}},  // spells
      {12422, 32, 32, {0xFFD0D0D0}, {0xFF286028}},  // wards
      {12423, 32, 32, {0xFFFFF0A0}, {0xFF806018}},  // the elite
  };
}

class GmEffectGoldenTest : public ctltest::CtlGoldenTest {
 protected:
  static constexpr u32 AGENT = 12;
  void SetUp() override {
    m_art = std::make_unique<uictltest::ArtArchive>(m_io, EffectArt());
    ASSERT_TRUE(m_art->Open());
    ConstTablesReset();
    ConstTestLoad("skill", ReadContent("const/skill.tsv"));
    ctltest::CtlGoldenTest::SetUp();
  }
  void TearDown() override {
    ctltest::CtlGoldenTest::TearDown();
    UiIconShutdown();
    ConstTablesReset();
    m_art.reset();
    m_io.RunAll();
  }
  u32 Monitor(float x, float y) {
    const u32 f = FrameCreate(desk, GM_EFFECT_STYLE_FIXED, u32(x) + 1, &GmEffectProc, nullptr,
                              nullptr);
    Place(f, x, y, 156, 52);
    FrameLayoutPass();
    const u32 agent = AGENT;
    FrameSendMessage(f, GM_EFFECT_MSG_WATCH, const_cast<u32*>(&agent), nullptr);
    return f;
  }
  void Effect(u32 skill, u32 buff) {
    const CharBuffTarget record = {skill, 1, buff, 0, 0, 0};
    UiMsgEffectAdded added = {AGENT, &record};
    FrameBroadcastMessage(UI_MSG_AGENT_EFFECT_ADDED, &added, nullptr);
  }
  void Settle() {
    for (int i = 0; i < 4; ++i) {
      m_io.RunAll();
      FrameLayoutPass();
      IFrame::SysDrawFrame(0.016f);
    }
  }
  ExeIoTest::CTestIo m_io;
  std::unique_ptr<uictltest::ArtArchive> m_art;
};

TEST_F(GmEffectGoldenTest, MonitorsFillAwayFromTheirEdges) {
  if (IsSkipped())
    return;
  // The same three effects (a strike, the elite, a spell; one sort group,
  // in the order they came) at the bottom left and at the top right: the
  // lower monitor fills from the left, the upper one from the right.
  float screen[2];
  FrameGetScreenDims(screen);
  const u32 low = Monitor(2, 2);
  const u32 high = Monitor(screen[0] - 158, screen[1] - 54);
  u32 buff = 100;
  for (u32 skill : {1, 2, 3})
    Effect(skill, ++buff);
  Settle();
  ASSERT_TRUE(FrameIsValid(low));
  ASSERT_TRUE(FrameIsValid(high));
  ExpectPicture("effect_monitor_bottom_left", 160, 56);
  ExpectPicture("effect_monitor_top_right", 160, 56, WIDTH - 160, HEIGHT - 56);
}

}  // namespace

#include "game/agent/agent.h"
#include "game/item/cli/itemtest_util.h"
#include "game/ui/game/controls/gmtipitem.h"
#include "game/ui/uigolden_util.h"

namespace {

// An item tooltip over the content's words, art and fonts, with the item
// client on a channel-0 link: iron ingots sold in stacks of 10, 25 of them.
class GmTipItemGoldenTest : public uigolden::UiGoldenTest {
 protected:
  static constexpr u32 IRON_INGOT = 30106;
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_items.Open();
    ASSERT_NE(ItemTest::s_conn, nullptr);
  }
  void TearDown() override {
    m_items.Close();
    uigolden::UiGoldenTest::TearDown();
  }
  ItemTest::LinkedClient m_items;
  GameMsgTest::Link& m_link = m_items.link;
};

TEST_F(GmTipItemGoldenTest, StackTooltip) {
  if (IsSkipped())
    return;
  ASSERT_EQ(m_link.Send(ItemTest::General(90, 3)), 1);
  ItemMsgDetails details = ItemTest::Details(90, {}, 25);
  std::memset(details.baseName, 0, sizeof details.baseName);
  const std::u16string name = TextEncode(IRON_INGOT);
  std::memcpy(details.baseName, name.data(), name.size() * 2);
  ASSERT_EQ(m_link.Send(details), 1);
  const u32 owner = FrameCreate(root, 0, 77, &ctltest::TestProc, nullptr, nullptr);
  const float pos[2] = {60, 200};
  const float size[2] = {40, 40};
  FrameSetRect(owner, pos, size);
  Settle();
  const GmTipItemStackCreate create = {90, 10, GM_TIP_ITEM_FLAGS_ALL};
  FrameSetTooltip(owner, 0, &GmTipItemStackProc, const_cast<GmTipItemStackCreate*>(&create),
                  sizeof create);
  const float none[2] = {0, 0};
  FrameSetTooltipRect(owner, 12, 3, none);
  // The first hover decodes the texts; the tooltip measures them the next
  // time it is built.
  FrameSetActiveTooltipFrame(owner);
  Settle();
  FrameSetActiveTooltipFrame(0);
  FrameSetActiveTooltipFrame(owner);
  Settle();
  const u32 tip = FrameGetChild(0, FRAME_CHILD_TOOLTIP);
  ASSERT_NE(tip, 0u);
  float rect[4];
  FrameGetRect(rect, tip);
  EXPECT_LE(rect[2] - rect[0], GM_TIP_ITEM_MAX_WIDTH);
  ExpectFrame(tip, "item_tooltip");
  FrameSetActiveTooltipFrame(0);
  FrameDestroy(owner);
}

}  // namespace

#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlimpostor.h"
#include "game/composite/composite.h"
#include "game/composite/data/compositedata.h"
#include "game/const/schema/consttables.h"
#include "engine/gr/grtexture.h"
#include "game/ui/game/controls/gmdoll.h"
#include "tools/content/contenttest_util.h"

namespace gmdoll_golden {

// The doll over the built content (build/content/Qv.dat): the demo
// character's composite, lights and the turning ring, in a test window of
// the real frame system.
class GmDollGoldenTest : public ctltest::CtlGoldenTest {
 protected:
  void SetUp() override {
    ctltest::CtlGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    // A fixed clock: the same frames every run.
    TimeUseSimulated();
    TimeSetSimulated(0x01D0000000000000ull, 1000);
    m_archive = FileOpenArchive(u"/game/Gr.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr,
                                nullptr);
    ASSERT_NE(m_archive, nullptr);
    FileSetDefaultArchive(m_archive);
    ConstTablesReset();
    const ContentManifest manifest = ContentReadManifest(QV_CONTENT_MANIFEST);
    ContentReadArchive(
        QV_CONTENT_ARCHIVE, manifest, [&](const ContentListedFile& f, std::vector<u8> data) {
          if (f.kind == "table")
            ConstTableLoad(f.baseId - CONST_TABLE_FILE_BASE, data.data(), u32(data.size()));
          HFile file = FileOpen(ContentNameOf(f.baseId).c_str(), FILE_OPEN_WRITE, nullptr);
          ASSERT_NE(file, nullptr) << f.source;
          FileWrite(file, data.data(), u32(data.size()));
          HandleClose(file);
          m_io.RunAll();
        });
    ASSERT_TRUE(CompositeDataLoad());
    m_started = true;
  }
  void TearDown() override {
    if (m_doll && FrameIsValid(m_doll))
      FrameDestroy(m_doll);
    if (m_started) {
      CompositeShutdown();
      CompositeUpdatePending();
      CompositeDataClear();
      ModelImpostorsRelease();
      ModelDestroyAll();
    }
    ConstTablesReset();
    ctltest::CtlGoldenTest::TearDown();
    if (m_context) {
      TimeUseReal();
      PropContextSet(nullptr);
      PropContextDestroy(m_context);
    }
    m_io.RunAll();
    if (m_archive)
      HandleClose(m_archive);
    m_io.RunAll();
  }
  // Frames until the composite is built and its textures have loaded.
  void Settle(u32 frames) {
    for (u32 i = 0; i < frames; ++i) {
      m_io.RunAll();
      CompositeUpdatePending();
      TimeAdvance(16);
      FrameLayoutPass();
      IFrame::SysDrawFrame(0.016f);
    }
  }
  ExeIoTest::CTestIo m_io;
  PropContext* m_context = nullptr;
  HArchive m_archive = nullptr;
  bool m_started = false;
  u32 m_doll = 0;
};

// The whole character framed by view mode 3 (its bounding sphere): the
// demo composite of the first profession as the content builds it.
TEST_F(GmDollGoldenTest, TheDemoCharacterFramedWhole) {
  if (IsSkipped() || !m_started)
    return;
  m_doll = FrameCreate(desk, DOLL_STYLE_BACKGROUND, 3, &GmDollProc, nullptr, nullptr);
  Place(m_doll, 0, 0, PICTURE_W, PICTURE_H);
  FrameSendMessage(m_doll, DOLL_MSG_APPEARANCE,
                   FrameMsgValue(CharCliAppearancePack(CHAR_LOOK_PROFESSION, 1)), nullptr);
  const GmDollView whole = {3, 1};
  FrameSendMessage(m_doll, DOLL_MSG_VIEW, const_cast<GmDollView*>(&whole), nullptr);
  Settle(2 * GR_TEXTURE_RETRY_FRAMES + 8);
  GmDollState state = {};
  ASSERT_TRUE(GmDollGetState(m_doll, &state));
  EXPECT_TRUE(state.hasModel);
  EXPECT_GE(state.renderedModels, 2u) << "the ring and the character";
  EXPECT_GT(state.fov, DOLL_MIN_FOV) << "framed by the character's size, not the least angle";
  EXPECT_LT(state.lookAt[2], -30.0f) << "looking at the middle of the body (up is -z)";
  ExpectPicture("doll_demo");
}

}  // namespace gmdoll_golden
