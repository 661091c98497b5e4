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
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictltest_util.h"
#include "game/ui/game/controls/gmeffect.h"
#include "game/ui/game/controls/gmeffectfloater.h"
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
    // The icons read flag preference 51 (skill tooltips hidden).
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    ctltest::CtlGoldenTest::SetUp();
  }
  void TearDown() override {
    ctltest::CtlGoldenTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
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
  // A quarter second in, the icons still fly in, a little larger than
  // their places; half a second later they have landed.
  // Each skill icon flies in on its floater (child 1) while its image
  // (child 0) waits hidden.
  auto flying = [low](u32 skill) {
    const u32 icon = FrameGetChild(low, skill + CTL_EFFECT_SKILL_FIRST);
    const u32 floater = FrameGetChild(icon, 1);
    const u32 image = FrameGetChild(icon, 0);
    return floater && FrameHasClass(floater, &GmEffectFloaterProc) && image &&
           !FrameIsVisible(image);
  };
  for (u32 skill : {1, 2, 3})
    EXPECT_TRUE(flying(skill)) << skill;
  FrameTick(250);
  Settle();
  ExpectPicture("effect_monitor_appearing", 160, 56);
  FrameTick(500);
  Settle();
  for (u32 skill : {1, 2, 3}) {
    const u32 icon = FrameGetChild(low, skill + CTL_EFFECT_SKILL_FIRST);
    EXPECT_EQ(FrameGetChild(icon, 1), 0u) << "landed: the floater is gone";
    EXPECT_TRUE(FrameIsVisible(FrameGetChild(icon, 0))) << skill;
  }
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
  const u32 tip = ShowTooltip(owner);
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
    ContentLoadBuilt([&](const ContentListedFile& f, std::vector<u8> data) {
      ContentStoreByName(f, data, m_io);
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

#include "game/item/cli/itemcli.h"
#include "game/ui/game/controls/gmctlitemimage.h"
#include "net/gamemsg/itemmsg.h"

namespace gmitemimage_golden {

// Item images of the demo's items over the built content, as the game
// service describes them (its files, kinds, flags and colours), in the real
// frame system: each shows the picture its model carries.
class GmItemImageContentTest : public gmdoll_golden::GmDollGoldenTest {
 protected:
  void SetUp() override {
    gmdoll_golden::GmDollGoldenTest::SetUp();
    if (IsSkipped() || !m_started)
      return;
    m_items.Open();
    ASSERT_NE(ItemTest::s_conn, nullptr);
  }
  void TearDown() override {
    for (u32 f : m_images)
      if (FrameIsValid(f))
        FrameDestroy(f);
    UiIconShutdown();
    m_items.Close();
    gmdoll_golden::GmDollGoldenTest::TearDown();
  }
  void Item(u32 item, u32 file, u32 type, u32 flags, u32 color, u32 quantity) {
    const ItemMsgGeneral general = {ITEMMSG_GENERAL, item, file, type, 0, color, 0, 0, flags, 10};
    ASSERT_EQ(m_items.link.Send(general), 1);
    ASSERT_EQ(m_items.link.Send(ItemTest::Details(item, {}, quantity)), 1);
  }
  void Image(u32 item, float x) {
    const GmCtlItemImageCreate create = {GM_CTL_ITEM_FLAG_STACK, 0, item, 0};
    const u32 f = FrameCreate(desk, 0, u32(m_images.size()) + 1, &GmCtlItemImageProc,
                              const_cast<GmCtlItemImageCreate*>(&create), nullptr);
    Place(f, x, 4, 36, 45);
    m_images.push_back(f);
  }
  ItemTest::LinkedClient m_items;
  std::vector<u32> m_images;
};

TEST_F(GmItemImageContentTest, TheDemosItemsShowTheirPictures) {
  if (IsSkipped() || !m_started)
    return;
  constexpr u32 COMPOSITE = ITEM_FLAG_COMPOSITE, OWN_COLOUR = ITEM_FLAG_CUSTOM_COLOR;
  struct Shown {
    u32 file, type, flags, color, quantity;
  };
  // The sword, the shield, the dyed chest armour, the leg armour, the
  // costume robe, the book, a stack of five iron ingots and the largest
  // stack, whose three digits stay on the slot.
  const Shown shown[] = {{20490, 27, 0x2000000, 0, 1},
                         {20491, 24, 0, 0, 1},
                         {9, 4, COMPOSITE | OWN_COLOUR, 0x2345, 1},
                         {11, 19, COMPOSITE, 0, 1},
                         {2801, 44, COMPOSITE, 0, 1},
                         {20492, 43, 0, 0, 1},
                         {20489, 11, 0, 0, 5},
                         {20489, 11, 0, 0, ITEM_STACK_SIZE_MAX}};
  u32 item = 0;
  for (const Shown& s : shown) {
    ++item;
    Item(item, s.file, s.type, s.flags, s.color, s.quantity);
    Image(item, 2 + 40 * float(item - 1));
  }
  Settle(2 * GR_TEXTURE_RETRY_FRAMES + 8);
  for (u32 f : m_images)
    EXPECT_EQ(FrameGetChild(f, 0), 0u) << "every model is in the archive: nothing to wait for";
  ExpectPicture("item_images_demo", 324, 58);
}

}  // namespace gmitemimage_golden

#include "base/rtl/time.h"
#include "engine/gr/grdevice.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/controls/gmctlskimageeffect.h"

namespace gmskimage_golden {

// Skills of every frame type over the content's art: 1 type 8, 2 type 6,
// 3 type 6 of profession 10, 4 type 4, 5 another type, 6 an elite of type
// 8, 7 an elite of type 4 with combo kind 1, 8 type 6 (provides mark 3).
const char* const SKILL_TABLE =
    "row\tid\ttype\tflags\tprofession\tcombo\ticon\n"
    "1\t1\t8\t0\t1\t0\t12420\n"
    "2\t2\t6\t0\t2\t0\t12421\n"
    "3\t3\t6\t0\t10\t0\t12422\n"
    "4\t4\t4\t0\t3\t0\t12421\n"
    "5\t5\t1\t0\t4\t0\t12420\n"
    "6\t6\t8\t4\t1\t0\t12423\n"
    "7\t7\t4\t4\t3\t1\t12423\n"
    "8\t8\t1\t0\t5\t0\t12422\n";

class GmSkImageGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ConstTestLoad("skill", SKILL_TABLE);
    RandomSeed(1, 2);  // the animated sheets' first cells
  }
  void TearDown() override {
    uigolden::UiGoldenTest::TearDown();
    ConstTablesReset();
  }
  u32 Image(u32 holder, u32 slot, u32 skill, u32 styles = GM_CTL_SKILL_IMAGE_STYLE_TYPE_FRAME) {
    const u32 image = FrameCreate(holder, styles, slot, &GmCtlSkImageProc, nullptr, nullptr);
    const float pos[2] = {4 + float(slot % 8) * 60, slot < 8 ? 64.0f : 4.0f};
    const float size[2] = {56, 56};
    FrameSetRect(image, pos, size);
    FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(skill), nullptr);
    return image;
  }
  static void Send(u32 image, u32 msg, u32 value) {
    FrameSendMessage(image, msg, FrameMsgValue(value), nullptr);
  }
};

TEST_F(GmSkImageGoldenTest, IconsInEachFrameTypeWithTheirEffects) {
  if (IsSkipped())
    return;
  const u32 holder = FrameCreate(root, 0, 77, &ctltest::TestProc, nullptr, nullptr);
  const float pos[2] = {40, 200};
  const float size[2] = {484, 124};
  FrameSetRect(holder, pos, size);
  // Upper row: the six frame types (8, 6, 6 of profession 10, 4, other,
  // and no type frame), the first with a sweep half run, the second with
  // the adrenaline fill, the third with a key cap, the fourth veiled, the
  // fifth selected, the sixth desaturated; then the empty slot and an
  // elite with its provided combo mark.
  float sweep[2] = {4, 8};
  FrameSendMessage(Image(holder, 0, 1), GM_CTL_SKILL_IMAGE_MSG_SET_TIMER_SWEEP, sweep, nullptr);
  const u32 adrenaline[2] = {40, 100};
  FrameSendMessage(Image(holder, 1, 2), GM_CTL_SKILL_IMAGE_MSG_SET_ADRENALINE,
                   const_cast<u32*>(adrenaline), nullptr);
  Send(Image(holder, 2, 3), GM_CTL_SKILL_IMAGE_MSG_SET_KEY, 49);
  Send(Image(holder, 3, 4), GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE, 1);
  Send(Image(holder, 4, 5), GM_CTL_SKILL_IMAGE_MSG_SET_SELECTED, 1);
  Send(Image(holder, 5, 8, 0), GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED, 1);
  Image(holder, 6, 0);
  Image(holder, 7, 7);
  // Lower row: the elites of type 8 and 4 (frame cells 1 and 5), the
  // highlighted idle icon, the provided mark of a type-6 skill with a key
  // cap, and two icons with requirement marks.
  Image(holder, 8, 6);
  Image(holder, 9, 7, 0);
  Send(Image(holder, 10, 5), GM_CTL_SKILL_IMAGE_MSG_SET_HIGHLIGHT, 1);
  Send(Image(holder, 11, 2), GM_CTL_SKILL_IMAGE_MSG_SET_KEY, 95);
  // The requirement marks as an agent's checks leave them: a target mark
  // with a failed weapon (the weapon mark hides the target mark, the
  // failed wash covers the icon), and a target mark alone.
  const GmCtlSkRequirements marks[2] = {{GM_CTL_SK_MARK_NONE, 1, 2, 1},
                                        {GM_CTL_SK_MARK_NONE, 2, GM_CTL_SK_WEAPON_NONE, 1}};
  for (u32 i = 0; i < 2; ++i) {
    const u32 image = Image(holder, 12 + i, 5);
    const u32 child = FrameCreate(image, 0x80, GM_CTL_SKILL_IMAGE_CHILD_REQUIREMENTS,
                                  &GmCtlSkEffectRequirementsProc, nullptr, nullptr);
    FrameSetLayer(child, 1);
    const float at[2] = {0, 0}, dims[2] = {56, 56};
    FrameSetRect(child, at, dims);
    u32 changed = 0;
    FrameSendMessage(child, GM_CTL_SK_REQ_MSG_SET, const_cast<GmCtlSkRequirements*>(&marks[i]),
                     &changed);
    EXPECT_EQ(changed, 1u);
  }
  Settle();
  // The software device of the pictures draws pixel programs (caps bit
  // 0x8000, never 0x200): its icons are not converted, and the icons are
  // drawn by the materials' programs.
  const u32 caps = GrDeviceGetMetric(nullptr, GR_METRIC_CAPS);
  RecordProperty("caps", int(caps));
  EXPECT_EQ(caps & 0x8200, 0x8000u) << std::hex << caps;
  ASSERT_NE(SkillImageIconCacheGet(), nullptr);
  EXPECT_EQ(SkillImageIconCacheGet()->m_conversion, nullptr);
  ExpectFrame(holder, "skill_images");
  FrameDestroy(holder);
}

}  // namespace gmskimage_golden

#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/controls/gmctlskprogress.h"

namespace gmskcard_golden {

// The skill card and the progress control over the content's words, forms
// and art, with the demo's skill table.
class GmSkCardGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ConstTestLoad("skill", ReadContent("const/skill.tsv"));
    ConstTestLoad("skillenergy", ReadContent("const/skillenergy.tsv"));
  }
  void TearDown() override {
    uigolden::UiGoldenTest::TearDown();
    ConstTablesReset();
  }
};

TEST_F(GmSkCardGoldenTest, ASkillCardWithItsTag) {
  if (IsSkipped())
    return;
  // The demo's elite (skill 2): energy, activation and recharge figures,
  // its name, the first tag and the generic description.
  const u32 card = FrameCreate(root, 0, 77, &GmCtlSkCardProc, nullptr, nullptr);
  const float pos[2] = {40, 200};
  const float size[2] = {240, 200};
  FrameSetRect(card, pos, size);
  FrameSendMessage(card, GM_CTL_SK_CARD_MSG_SET_SKILL, FrameMsgValue(2), nullptr);
  FrameSendMessage(card, GM_CTL_SK_CARD_MSG_SET_FLAGS, FrameMsgValue(2), nullptr);
  Settle();
  ExpectFrame(card, "skill_card");
  FrameDestroy(card);
}

TEST_F(GmSkCardGoldenTest, ProgressWideAndTall) {
  if (IsSkipped())
    return;
  // Wide: the bar beside the icon, a third filled; tall, in the upper half
  // of the screen: the bar below the icon.
  const u32 holder = FrameCreate(root, 0, 77, &ctltest::TestProc, nullptr, nullptr);
  float screen[2];
  FrameGetScreenDims(screen);
  const float pos[2] = {40, screen[1] - 200};
  const float size[2] = {260, 120};
  FrameSetRect(holder, pos, size);
  const float rects[2][4] = {{8, 60, 200, 40}, {220, 30, 30, 30}};
  for (u32 i = 0; i < 2; ++i) {
    const u32 p = FrameCreate(holder, 0, i + 1, &GmCtlSkProgressProc, nullptr, nullptr);
    const float at[2] = {rects[i][0], rects[i][1]};
    const float dims[2] = {rects[i][2], rects[i][3]};
    FrameSetRect(p, at, dims);
    FrameSendMessage(p, GM_CTL_SK_PROGRESS_MSG_SET_SKILL, FrameMsgValue(i + 1), nullptr);
    const float seconds = 3;
    FrameSendMessage(p, GM_CTL_SK_PROGRESS_MSG_SET_TIME, const_cast<float*>(&seconds), nullptr);
    const u32 bar = FrameGetChild(p, GM_CTL_SK_PROGRESS_CHILD_BAR);
    FrameSendMessage(bar, 72, FrameMsgValue(1000), nullptr);
    const float still = 0;
    FrameSendMessage(bar, 73, const_cast<float*>(&still), nullptr);
  }
  Settle();
  ExpectFrame(holder, "skill_progress");
  FrameDestroy(holder);
}

}  // namespace gmskcard_golden

#include "game/agentview/av.h"
#include "game/agentview/avcharaction.h"

namespace {

// The agent status dot with every mark and the upkeep information of a
// maintained skill without a known caster, over the content's art and words.
class GmStatusGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    ConstTablesReset();
    ConstTestLoad("skill", ReadContent("const/skill.tsv"));
    uigolden::UiGoldenTest::SetUp();
  }
  void TearDown() override {
    uigolden::UiGoldenTest::TearDown();
    ConstTablesReset();
  }
};

TEST_F(GmStatusGoldenTest, StatusDotAndUpkeepInformation) {
  if (IsSkipped())
    return;
  const u32 dot = FrameCreate(root, 0, 78, &GmAgentStatusDotProc, nullptr, nullptr);
  const float pos[2] = {40, 40};
  const float size[2] = {80, 16};
  FrameSetRect(dot, pos, size);
  const u32 agent = 7;
  FrameSendMessage(dot, GM_STATUS_DOT_MSG_SET_AGENT, const_cast<u32*>(&agent), nullptr);
  struct {
    u32 agent, flags, changed;
  } status = {7, 0x8882, 0x8882};
  FrameBroadcastMessage(UI_MSG_AGENT_STATUS_CHANGED, &status, nullptr);
  UiMsgAgentMark combo = {7, 2};
  FrameBroadcastMessage(UI_MSG_AGENT_MARK_CHANGED, &combo, nullptr);
  Settle();
  ExpectFrame(dot, "status_dot");
  FrameDestroy(dot);

  const u32 owner = FrameCreate(root, 0, 77, &ctltest::TestProc, nullptr, nullptr);
  const float at[2] = {60, 200};
  const float box[2] = {40, 40};
  FrameSetRect(owner, at, box);
  const GmUpkeepInfoCreate create = {500, 1, 0};
  FrameSetTooltip(owner, 0, &GmUpkeepInfoProc, const_cast<GmUpkeepInfoCreate*>(&create),
                  sizeof create);
  const float none[2] = {0, 0};
  FrameSetTooltipRect(owner, 12, 3, none);
  const u32 tip = ShowTooltip(owner);
  ASSERT_NE(tip, 0u);
  ExpectFrame(tip, "upkeep_info");
  FrameSetActiveTooltipFrame(0);
  FrameDestroy(owner);
}

}  // namespace
