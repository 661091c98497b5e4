// The appearance step: its rules as tables (the arrow keys in the grid, the
// cells, the thumbnails' opacity curve) and the step itself in the real
// frame system over the real creation context, with the constant tables
// and composite data of one combination whose properties have fewer than
// sixteen choices: which thumbnails show, which group opens, what the keys
// and clicks set, and when the thumbnails take their new looks on the
// frame timers.
#include "game/ui/game/charcreate/crappearance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/frame/framepriv.h"
#include "engine/frame/frametest.h"
#include "game/char/charcli.h"
#include "game/composite/compositetest_util.h"
#include "game/composite/data/compositedata.h"
#include "game/const/consttest_util.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/game/charcreate/crtest_util.h"
#include "game/ui/game/controls/gmdoll.h"
#include "tools/compositewrite/compositewrite.h"

namespace crappearance_test {

constexpr u32 KEY_DOWN = 28, KEY_LEFT = 29, KEY_RIGHT = 30, KEY_UP = 31;

TEST(CrAppearanceRules, ArrowKeysMoveWithinTheGrid) {
  struct Case {
    u32 key;
    s32 index;
    u32 count;
    s32 expected;
  };
  const Case cases[] = {
      // Ten thumbnails: rows 0-3, 4-7, 8-9.
      {KEY_DOWN, 1, 10, 5},    {KEY_DOWN, 8, 10, 0},   {KEY_DOWN, 9, 10, 1},
      {KEY_DOWN, 6, 10, 2},    // the last row has no entry below 6: to the top
      {KEY_UP, 5, 10, 1},      {KEY_UP, 0, 10, 8},     {KEY_UP, 1, 10, 9},
      {KEY_UP, 2, 10, 6},      // column 2 ends in the second row
      {KEY_UP, 3, 10, 7},      {KEY_LEFT, 4, 10, 3},   {KEY_LEFT, 0, 10, 9},
      {KEY_RIGHT, 3, 10, 4},   {KEY_RIGHT, 9, 10, 0},
      // A full grid and a single row.
      {KEY_UP, 0, 16, 12},     {KEY_DOWN, 15, 16, 3},  {KEY_UP, 2, 3, 2},
      {KEY_DOWN, 2, 3, 2},     {KEY_RIGHT, 0, 1, 0},
      // More choices than thumbnails: the grid holds sixteen.
      {KEY_UP, 1, 24, 13},
      // An index outside the grid counts as the first; no grid, no move.
      {KEY_RIGHT, 12, 10, 1},  {KEY_LEFT, -1, 10, 9},  {KEY_DOWN, 0, 0, -1},
      {27, 0, 10, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CrAppearanceArrowIndex(c.key, c.index, c.count), c.expected)
        << "key " << c.key << " from " << c.index << " of " << c.count;
}

TEST(CrAppearanceRules, CellsRunInRowsOfFourFromTheTop) {
  struct Case {
    u32 index;
    float x, y;
  };
  // A group of three rows: 3 x 73 + 27 high.
  const float height = 246;
  const Case cases[] = {{0, 8, 150}, {3, 227, 150}, {4, 8, 77}, {9, 81, 4}, {15, 227, -69}};
  for (const Case& c : cases) {
    float pos[2];
    CrAppearancePickCellPos(height, c.index, pos);
    EXPECT_FLOAT_EQ(pos[0], c.x) << c.index;
    EXPECT_FLOAT_EQ(pos[1], c.y) << c.index;
  }
}

TEST(CrAppearanceRules, ThumbnailOpacityContinuesFromTheShownValue) {
  struct Case {
    const char* what;
    CrThumbOpacity running;
    CrThumbFade fade;
    float elapsed;  // of the new animation
    float shown;    // the opacity it starts with
  };
  const Case cases[] = {
      {"a new thumbnail opens from nothing", {0.5f, 0, 0, 0.5f}, {0, 1, 0.5f}, 0, 0},
      {"closing half-way back", {0.5f, 0, 1, 0.3f}, {1, 0, 0.5f}, 0.2f, 0.6f},
      {"opening while closing", {0.5f, 1, 0, 0.1f}, {0, 1, 0.5f}, 0.4f, 0.8f},
      {"shown outside the new curve starts at its beginning", {0.5f, 0, 0, 0.5f}, {0.5f, 1, 0.5f},
       0, 0.5f},
      {"from equals to: the end value", {0.5f, 0, 1, 0.25f}, {1, 1, 0.5f}, 0.5f, 1},
      {"from equals to and nothing shown", {0.5f, 0, 0, 0.5f}, {0, 0, 0.5f}, 0.5f, 0},
      {"no duration: the end value", {0.5f, 0, 1, 0.25f}, {0, 1, 0}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CrThumbOpacity anim = c.running;
    CrThumbOpacityRestart(&anim, c.fade);
    EXPECT_TRUE(std::isfinite(anim.elapsed));
    EXPECT_NEAR(anim.elapsed, c.elapsed, 1e-6f);
    const float shown = CrThumbOpacityAt(anim);
    EXPECT_TRUE(std::isfinite(shown));
    EXPECT_NEAR(shown, c.shown, 1e-6f);
  }
}

// ---- the step in the frame system -------------------------------------------------

// Choices of race 0, profession 1: ten faces and six hair styles (composite
// id lists), five hair colours and three skin colours (the appearance
// table's colour records; all may be drawn at random).
constexpr u32 FACES = 10, HAIR_STYLES = 6, HAIR_COLORS = 5, SKIN_COLORS = 3;

std::string ColourRecords(u32 count) {
  std::string s;
  for (u32 i = 0; i < count; ++i)
    s += std::string(s.empty() ? "" : ";") + "0x80808000;0x180";
  return s;
}

void LoadChoices() {
  std::string look =
      "row\tfaces\thairColors\thairStyles\tskinColors\thairColorRecords\tskinColorRecords\n";
  for (u32 sex : {0u, 1u})
    look += std::to_string(2 + sex) + "\t" + std::to_string(FACES) + "\t" +
            std::to_string(HAIR_COLORS) + "\t" + std::to_string(HAIR_STYLES) + "\t" +
            std::to_string(SKIN_COLORS) + "\t" + ColourRecords(HAIR_COLORS) + "\t" +
            ColourRecords(SKIN_COLORS) + "\n";
  ConstTestLoad("appearance", look);
  // The composite world of the composite tests, its one face and hair
  // style offered ten and six times over.
  CompositeWriteData data;
  data.records.resize(CompositeDataGetRecordCount());
  for (u32 id = 1; id < data.records.size(); ++id) {
    if (const CompositeRecord* r = CompositeDataGetRecord(id)) {
      data.records[id].header = r->header & ~0x7FFu;
      for (u32 f = 0; f < COMPOSITE_FILES; ++f)
        data.records[id].file[f] = (r->header >> f) & 1 ? r->file[f] : 0;
    }
  }
  for (u32 type = 0; type < COMPOSITE_TYPES; ++type) {
    u32 count = 0;
    if (const u16* ids = CompositeDataGetIdList(type, 0, 1, &count); ids && count)
      data.lists[{0, 1, type}] = std::vector<u16>(ids, ids + count);
  }
  for (u32 type : {COMPOSITE_TYPE_FACE_SEX0, COMPOSITE_TYPE_FACE_SEX1})
    data.lists[{0, 1, type}] = std::vector<u16>(FACES, u16(CompositeTestData::FACE));
  for (u32 type : {COMPOSITE_TYPE_HAIR_SEX0, COMPOSITE_TYPE_HAIR_SEX1})
    data.lists[{0, 1, type}] = std::vector<u16>(HAIR_STYLES, u16(CompositeTestData::HAIR));
  const std::vector<u8> file = CompositeWriteFile(data);
  ASSERT_TRUE(CompositeDataParse(file.data(), u32(file.size())));
}

// The appearance looks each thumbnail was sent, in order.
std::vector<std::pair<u32, u32>>& Looks() {
  static std::vector<std::pair<u32, u32>> s_looks;
  return s_looks;
}

u32 LookSpyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == DOLL_MSG_APPEARANCE)
    Looks().push_back({hdr->frameId, FrameMsgValueOf(msg)});
  return FrameCallBaseProc(hdr, msg, param);
}

struct GroupRow {
  u32 child;
  u32 property;
  u32 count;
};
constexpr GroupRow GROUP_ROWS[CR_APPEARANCE_GROUPS] = {
    {CR_APPEARANCE_CHILD_HAIR_STYLE, CHAR_APPEARANCE_HAIR_STYLE, HAIR_STYLES},
    {CR_APPEARANCE_CHILD_HAIR_COLOR, CHAR_APPEARANCE_HAIR_COLOR, HAIR_COLORS},
    {CR_APPEARANCE_CHILD_FACE, CHAR_APPEARANCE_FACE, FACES},
    {CR_APPEARANCE_CHILD_SKIN, CHAR_APPEARANCE_SKIN, SKIN_COLORS},
};

class CrAppearanceTest : public CompositeTest {
 protected:
  void SetUp() override {
    crtest::StartPrefs();
    CompositeTest::SetUp();
    FrameInitialize(1024, 768);
    RandomSeed(7, 11);
    LoadChoices();
    if (HasFatalFailure())
      return;
    parent = FrameCreate(0, 0, 0, &frametest::TestProc, nullptr, nullptr);
    Place(parent, 0, 0, 1000, 700);
    RandomSeed(7, 11);
    context = CrContextCreate(0);
    CrContextStartNormal(context);
    CrContextSetSex(context, 0);
    CrContextSetState(context, CR_STATE_APPEARANCE);
    step = FrameCreate(parent, 0, 0, &CrAppearanceGroupProc, context, u"Appearance");
    Place(step, 0, 0, 1000, 700);
    FrameLayoutPass();
    for (const GroupRow& row : GROUP_ROWS)
      for (u32 i = 0; i < CR_APPEARANCE_THUMBS; ++i)
        FrameAddClass(Thumb(row.child, i), &LookSpyProc, 0);
    Looks().clear();
  }
  void TearDown() override {
    if (FrameIsValid(step))
      FrameDestroy(step);
    if (context)
      CrContextDestroy(context);
    FrameShutdown();
    CompositeTest::TearDown();
    crtest::StopPrefs();
  }
  static void Place(u32 frame, float x, float y, float w, float h) {
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(frame, pos, size);
  }
  u32 Group(u32 child) const { return FrameGetChild(step, child); }
  u32 Thumb(u32 child, u32 i) const { return FrameGetChild(Group(child), CR_PICK_CHILD_THUMB + i); }
  CrPickState State(u32 child) const {
    CrPickState s = {};
    EXPECT_TRUE(CrAppearancePickGetState(Group(child), &s));
    return s;
  }
  // The looks sent to the thumbnails of one group since the last clear.
  u32 LooksOf(u32 child) const {
    u32 n = 0;
    for (const auto& [frame, word] : Looks())
      n += FrameGetParent(frame) == Group(child) ? 1 : 0;
    return n;
  }
  void Hover(u32 frame) {
    FrameHoverMsg hover = {frame, 0};
    IFrame::Broadcast(FRAME_MSG_HOVER, &hover, nullptr);
  }
  static void Key(u32 group, u32 key) {
    FrameKeyMsg m = {key, 0, 0};
    IFrame::Send(IFrame::FromId(group), FRAME_MSG_KEY_DOWN, &m, nullptr);
  }
  u32 Index(u32 property) const {
    return CrAppearanceValueToIndex(property, CrContextGetAppearanceValue(context, property),
                                    CrContextGetChapterIndex(context), CrContextGetSex(context),
                                    CrContextGetProfession(context));
  }
  CrContext* context = nullptr;
  u32 parent = 0;
  u32 step = 0;
};

TEST_F(CrAppearanceTest, FewerThanSixteenChoicesHideTheSurplus) {
  for (const GroupRow& row : GROUP_ROWS) {
    SCOPED_TRACE(row.property);
    Hover(Group(row.child));
    EXPECT_EQ(CrAppearancePickCount(context, row.property), row.count);
    for (u32 i = 0; i < CR_APPEARANCE_THUMBS; ++i)
      EXPECT_EQ(FrameIsShown(Thumb(row.child, i)), i < row.count) << i;
    // The group is as high as its rows.
    const float unbounded[2] = {0, 0};
    float size[2];
    FrameMeasure(size, Group(row.child), unbounded);
    EXPECT_FLOAT_EQ(size[0], CR_PICK_WIDTH);
    EXPECT_FLOAT_EQ(size[1], float((row.count + 3) / 4) * CR_PICK_CELL + CR_PICK_EXTRA_HEIGHT);
  }
}

TEST_F(CrAppearanceTest, TheGroupUnderTheMouseOpensAndTheOthersClose) {
  // Hair style opens first.
  for (const GroupRow& row : GROUP_ROWS)
    EXPECT_EQ(State(row.child).open, row.child == CR_APPEARANCE_CHILD_HAIR_STYLE) << row.child;
  struct Case {
    const char* what;
    u32 child;    // the group the hovered frame belongs to (4: none)
    bool inside;  // hover a thumbnail of it rather than the group
    u32 open;     // the open group after
  };
  const Case cases[] = {
      {"a face thumbnail", CR_APPEARANCE_CHILD_FACE, true, CR_APPEARANCE_CHILD_FACE},
      {"the skin group", CR_APPEARANCE_CHILD_SKIN, false, CR_APPEARANCE_CHILD_SKIN},
      {"outside every group", 4, false, CR_APPEARANCE_CHILD_SKIN},
      {"the hair colour label", CR_APPEARANCE_CHILD_HAIR_COLOR, true, CR_APPEARANCE_CHILD_HAIR_COLOR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    u32 hovered = c.child < 4 ? Group(c.child) : parent;
    if (c.child < 4 && c.inside)
      hovered = FrameGetChild(hovered, c.child == CR_APPEARANCE_CHILD_FACE ? CR_PICK_CHILD_THUMB
                                                                          : CR_PICK_CHILD_LABEL);
    Hover(hovered);
    for (const GroupRow& row : GROUP_ROWS)
      EXPECT_EQ(State(row.child).open, row.child == c.open) << row.child;
  }
  // Opening fades the thumbnails in and takes the keys; closing fades them
  // out.
  CrThumbState t = {};
  ASSERT_TRUE(CrAppearanceThumbGetState(Thumb(CR_APPEARANCE_CHILD_HAIR_COLOR, 0), &t));
  EXPECT_EQ(t.opacity.to, 1);
  EXPECT_EQ(FrameGetFocus(), Group(CR_APPEARANCE_CHILD_HAIR_COLOR));
  ASSERT_TRUE(CrAppearanceThumbGetState(Thumb(CR_APPEARANCE_CHILD_SKIN, 0), &t));
  EXPECT_EQ(t.opacity.to, 0);
}

TEST_F(CrAppearanceTest, ArrowKeysOfTheOpenGroupSetItsProperty) {
  Hover(Group(CR_APPEARANCE_CHILD_FACE));
  const u32 face = Group(CR_APPEARANCE_CHILD_FACE);
  // From the first face: Up goes to the last row that has an entry in the
  // column (ten faces: 8), Down from there wraps to the top.
  CrContextSetAppearanceValue(context, CHAR_APPEARANCE_FACE, 0);
  struct Case {
    u32 key;
    u32 index;
  };
  const Case cases[] = {{KEY_UP, 8}, {KEY_DOWN, 0}, {KEY_LEFT, 9}, {KEY_RIGHT, 0}, {KEY_DOWN, 4}};
  for (const Case& c : cases) {
    Key(face, c.key);
    EXPECT_EQ(Index(CHAR_APPEARANCE_FACE), c.index) << c.key;
  }
  // The selection follows: one thumbnail selected, the ring over its cell.
  for (u32 i = 0; i < FACES; ++i) {
    CrThumbState t = {};
    ASSERT_TRUE(CrAppearanceThumbGetState(Thumb(CR_APPEARANCE_CHILD_FACE, i), &t));
    EXPECT_EQ(t.selected, i == 4) << i;
  }
  // A closed group leaves the keys alone.
  const u32 skin = Index(CHAR_APPEARANCE_SKIN);
  Key(Group(CR_APPEARANCE_CHILD_SKIN), KEY_RIGHT);
  EXPECT_EQ(Index(CHAR_APPEARANCE_SKIN), skin);
}

TEST_F(CrAppearanceTest, AClickedThumbnailSetsItsChoice) {
  Hover(Group(CR_APPEARANCE_CHILD_HAIR_COLOR));
  const u32 thumb = Thumb(CR_APPEARANCE_CHILD_HAIR_COLOR, 3);
  FrameMouseMsg m = {};
  IFrame::Send(IFrame::FromId(thumb), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
  EXPECT_EQ(Index(CHAR_APPEARANCE_HAIR_COLOR), 3u);
  CrThumbState t = {};
  ASSERT_TRUE(CrAppearanceThumbGetState(thumb, &t));
  EXPECT_TRUE(t.selected);
  EXPECT_FLOAT_EQ(t.sizeTarget, CR_THUMB_GROWN_SIZE);
  EXPECT_FLOAT_EQ(t.offsetTarget, CR_THUMB_GROWN_OFFSET);
}

TEST_F(CrAppearanceTest, AChangedPropertyReloadsTheOpenThumbnailsOneEvery32ndOfASecond) {
  struct Case {
    const char* what;
    u32 property;
    bool reload;
  };
  const Case cases[] = {
      {"hair colour", CHAR_APPEARANCE_HAIR_COLOR, true},
      {"face", CHAR_APPEARANCE_FACE, true},
      {"height", CHAR_APPEARANCE_HEIGHT, false},
      {"profession", CHAR_APPEARANCE_PROFESSION, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every group opened once: no reload is left from the case before.
    for (const GroupRow& row : GROUP_ROWS) {
      Hover(Group(row.child));
      FrameRunTimers(1);
    }
    Hover(Group(CR_APPEARANCE_CHILD_FACE));
    FrameRunTimers(1);
    Looks().clear();
    u32 property = c.property;
    FrameBroadcastMessage(CR_MSG_APPEARANCE_CHANGED, &property, context);
    // The open group: one thumbnail now, then one per 1/32 s.
    for (u32 step = 1; step <= FACES + 2; ++step) {
      EXPECT_EQ(LooksOf(CR_APPEARANCE_CHILD_FACE), c.reload ? std::min(step, FACES) : 0u) << step;
      FrameRunTimers(0.03125f);
    }
    // The closed groups wait for their next opening.
    for (u32 child : {CR_APPEARANCE_CHILD_HAIR_STYLE, CR_APPEARANCE_CHILD_HAIR_COLOR,
                      CR_APPEARANCE_CHILD_SKIN}) {
      EXPECT_EQ(LooksOf(child), 0u) << child;
      EXPECT_EQ(State(child).reloadNeeded, c.reload) << child;
    }
    Hover(Group(CR_APPEARANCE_CHILD_SKIN));
    EXPECT_EQ(LooksOf(CR_APPEARANCE_CHILD_SKIN), c.reload ? 1u : 0u);
    FrameRunTimers(0.03125f);
    FrameRunTimers(0.03125f);
    EXPECT_EQ(LooksOf(CR_APPEARANCE_CHILD_SKIN), c.reload ? SKIN_COLORS : 0u);
    EXPECT_FALSE(State(CR_APPEARANCE_CHILD_SKIN).reloadNeeded);
  }
}

TEST_F(CrAppearanceTest, ThumbnailsShowTheCurrentLookWithTheirOwnChoice) {
  // Every face thumbnail: the current word with its own face and the
  // height field all ones.
  const u32 word = CrContextGetAppearance(context);
  const u32 faceMask = CharCliAppearancePack(CHAR_APPEARANCE_FACE, -1);
  const u32 heightMask = CharCliAppearancePack(CHAR_APPEARANCE_HEIGHT, -1);
  for (u32 i = 0; i < FACES; ++i) {
    const u32 thumbWord = CrAppearanceThumbWord(context, CHAR_APPEARANCE_FACE, i);
    EXPECT_EQ(thumbWord & ~(faceMask | heightMask), word & ~(faceMask | heightMask)) << i;
    EXPECT_EQ(thumbWord & heightMask, heightMask) << i;
    EXPECT_EQ(CrAppearanceValueToIndex(CHAR_APPEARANCE_FACE,
                                       CharCliAppearanceUnpack(CHAR_APPEARANCE_FACE, thumbWord), 0,
                                       0, 1),
              i);
  }
  // A new sex changes the open group's thumbnails at once and the closed
  // ones on their next opening.
  FrameRunTimers(1);
  Looks().clear();
  CrContextSetSex(context, 1);
  EXPECT_EQ(LooksOf(CR_APPEARANCE_CHILD_HAIR_STYLE), HAIR_STYLES);
  EXPECT_EQ(LooksOf(CR_APPEARANCE_CHILD_FACE), 0u);
  EXPECT_TRUE(State(CR_APPEARANCE_CHILD_FACE).refreshNeeded);
  Hover(Group(CR_APPEARANCE_CHILD_FACE));
  EXPECT_EQ(LooksOf(CR_APPEARANCE_CHILD_FACE), FACES);
  EXPECT_FALSE(State(CR_APPEARANCE_CHILD_FACE).refreshNeeded);
}

TEST_F(CrAppearanceTest, ThumbnailsGrowUnderTheMouseUnlessChosen) {
  Hover(Group(CR_APPEARANCE_CHILD_FACE));
  CrContextSetAppearanceValue(context, CHAR_APPEARANCE_FACE, 2);
  struct Case {
    u32 index;
    bool enter;
    float size;  // the size spring's target after the pointer moved
  };
  const Case cases[] = {
      {0, true, CR_THUMB_GROWN_SIZE}, {0, false, CR_THUMB_SIZE},
      // The chosen thumbnail stays grown whatever the pointer does.
      {2, true, CR_THUMB_GROWN_SIZE}, {2, false, CR_THUMB_GROWN_SIZE},
  };
  for (const Case& c : cases) {
    const u32 thumb = Thumb(CR_APPEARANCE_CHILD_FACE, c.index);
    IFrame::Send(IFrame::FromId(thumb), FRAME_MSG_MOUSE_OVER, FrameMsgValue(c.enter ? 1 : 0),
                 nullptr);
    CrThumbState t = {};
    ASSERT_TRUE(CrAppearanceThumbGetState(thumb, &t));
    EXPECT_FLOAT_EQ(t.sizeTarget, c.size) << c.index << " " << c.enter;
  }
  // The springs carry the chosen thumbnail to its grown place: its cell
  // less the offset, as wide and high as the grown size.
  for (int i = 0; i < 60; ++i)
    FrameTick(50);
  FrameLayoutPass();
  float group[4], rect[4], cell[2];
  FrameGetRect(group, Group(CR_APPEARANCE_CHILD_FACE));
  FrameGetRect(rect, Thumb(CR_APPEARANCE_CHILD_FACE, 2));
  CrAppearancePickCellPos(group[3] - group[1], 2, cell);
  EXPECT_NEAR(rect[0] - group[0], cell[0] - CR_THUMB_GROWN_OFFSET, 0.05f);
  EXPECT_NEAR(rect[1] - group[1], cell[1] - CR_THUMB_GROWN_OFFSET, 0.05f);
  EXPECT_NEAR(rect[2] - rect[0], CR_THUMB_GROWN_SIZE, 0.05f);
}

TEST_F(CrAppearanceTest, GroupsStandInTwoColumnsBelowTheTop) {
  float rect[4];
  const auto Rect = [&](u32 child) {
    FrameGetRect(rect, Group(child));
    return std::vector<float>(rect, rect + 4);
  };
  const std::vector<float> hairStyle = Rect(CR_APPEARANCE_CHILD_HAIR_STYLE);
  const std::vector<float> hairColor = Rect(CR_APPEARANCE_CHILD_HAIR_COLOR);
  const std::vector<float> face = Rect(CR_APPEARANCE_CHILD_FACE);
  const std::vector<float> skin = Rect(CR_APPEARANCE_CHILD_SKIN);
  EXPECT_FLOAT_EQ(hairStyle[0], 20);
  EXPECT_FLOAT_EQ(hairStyle[3], 700 - 36);
  EXPECT_FLOAT_EQ(hairColor[0], 20);
  EXPECT_FLOAT_EQ(hairColor[3], hairStyle[1] - 40);
  EXPECT_FLOAT_EQ(face[2], 1000 - 20);
  EXPECT_FLOAT_EQ(face[3], 700 - 36);
  EXPECT_FLOAT_EQ(skin[2], 1000 - 20);
  EXPECT_FLOAT_EQ(skin[3], face[1] - 40);
}

}  // namespace crappearance_test
