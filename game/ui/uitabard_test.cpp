// The tabard: ids shared by equal descriptions and kept until the last
// release, freed ids handed out again first; the controls' ids by what they
// show; the measured size and the picture's rectangle; a guild record from
// the server with a detail style past the art shown as team colours.
#include <vector>

#include "engine/controls/ctltest_util.h"
#include "game/ui/uitabard.h"

namespace uitabard_test {

using namespace ctltest;

UiTabardDesc Desc(u32 teamColor, u32 emblem) {
  UiTabardDesc d = {};
  d.teamColor = teamColor;
  d.tabard[0] = emblem;
  if (!emblem)
    d.flags = UI_TABARD_FLAG_NO_GUILD;
  return d;
}

TEST(TabardRegistry, EqualTabardsShareAnIdUntilTheLastRelease) {
  UiTabardRegistryInit();
  const u32 a1 = UiTabardRegister(Desc(1, 7));
  const u32 a2 = UiTabardRegister(Desc(1, 7));
  const u32 b = UiTabardRegister(Desc(2, 7));  // another team colour
  const u32 c = UiTabardRegister(Desc(1, 0));  // team colours only
  EXPECT_NE(a1, 0u);
  EXPECT_EQ(a1, a2);
  EXPECT_NE(a1, b);
  EXPECT_NE(a1, c);
  EXPECT_NE(b, c);
  EXPECT_EQ(UiTabardGetRefCount(a1), 2u);
  UiTabardRelease(a1);
  EXPECT_EQ(UiTabardGetRefCount(a1), 1u);
  EXPECT_EQ(UiTabardGet(a1)->teamColor, 1u) << "alive while one holds it";
  UiTabardRelease(a2);
  EXPECT_EQ(UiTabardGetRefCount(a1), 0u);
  EXPECT_ASSERT(UiTabardGet(a1), "m_idMgr.Validate(tabardId)");
  EXPECT_ASSERT(UiTabardRelease(a1), "m_refArray[index]");
  UiTabardRelease(b);
  UiTabardRelease(c);
}

TEST(TabardRegistry, FreedIdsComeBackLastFreedFirst) {
  const u32 a = UiTabardRegister(Desc(3, 1));
  const u32 b = UiTabardRegister(Desc(3, 2));
  const u32 c = UiTabardRegister(Desc(3, 3));
  UiTabardRelease(a);
  UiTabardRelease(c);
  struct Case {
    u32 emblem, id;
  } cases[] = {{4, c}, {5, a}, {6, 0}};  // 0: a new id past every one given
  std::vector<u32> held = {b};
  for (const Case& k : cases) {
    const u32 id = UiTabardRegister(Desc(3, k.emblem));
    if (k.id)
      EXPECT_EQ(id, k.id) << k.emblem;
    else
      EXPECT_GT(id, std::max({a, b, c})) << k.emblem;
    held.push_back(id);
  }
  for (u32 id : held)
    UiTabardRelease(id);
}

TEST(TabardMeasure, AtMost64WideAndTwiceAsHigh) {
  struct Case {
    float availW, availH, w, h;
  } cases[] = {
      {64, 40, 20, 40},    // limited by the height
      {200, 500, 64, 128}, // never wider than 64
      {30, 500, 30, 60},
      {64, 128, 64, 128},
      {0, 100, 0, 0},
  };
  for (const Case& c : cases) {
    const float avail[2] = {c.availW, c.availH};
    float out[2] = {-1, -1};
    UiTabardMeasure(avail, out);
    EXPECT_FLOAT_EQ(out[0], c.w) << c.availW << " x " << c.availH;
    EXPECT_FLOAT_EQ(out[1], c.h) << c.availW << " x " << c.availH;
  }
}

TEST(TabardPicture, TheLargestHalfWideRectangleCentred) {
  struct Case {
    float w, h;
    float rect[4];
  } cases[] = {
      {40, 40, {10, 0, 30, 40}},   // wider than half: full height
      {20, 40, {0, 0, 20, 40}},    // exactly 1 : 2
      {20, 100, {0, 30, 20, 70}},  // narrow: full width
  };
  for (const Case& c : cases) {
    float rect[4];
    UiTabardPictureRect(c.w, c.h, rect);
    for (int i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(rect[i], c.rect[i]) << c.w << " x " << c.h << " [" << i << "]";
  }
}

class TabardControlTest : public CtlTextFixture {
 protected:
  u32 Control(u32 childId, u32 styles, const UiTabardShow* show) {
    return FrameCreate(parent, styles, childId, &UiTabardProc, const_cast<UiTabardShow*>(show),
                       nullptr);
  }
};

TEST_F(TabardControlTest, ControlsShowingTheSameGuildHoldOneId) {
  const u32 guild[UI_TABARD_WORDS] = {11, 12, 13, 1, 1, 1, 5};
  const UiTabardShow show = {4, guild};
  const u32 first = Control(1, 0, &show);
  const u32 second = Control(2, 0, &show);
  const u32 overlay = Control(3, UI_TABARD_STYLE_OVERLAY, &show);
  const u32 none = Control(4, 0, nullptr);
  const u32 id = UiTabardGetId(first);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(UiTabardGetId(second), id);
  EXPECT_NE(UiTabardGetId(overlay), id) << "the overlay is another picture";
  EXPECT_EQ(UiTabardGet(UiTabardGetId(overlay))->flags, UI_TABARD_FLAG_OVERLAY);
  EXPECT_EQ(UiTabardGetId(none), 0u);
  EXPECT_EQ(UiTabardGetRefCount(id), 2u);
  // Showing another tabard releases the one held.
  const UiTabardShow colours = {4, nullptr};
  FrameSendMessage(second, UI_TABARD_MSG_SHOW, const_cast<UiTabardShow*>(&colours), nullptr);
  EXPECT_EQ(UiTabardGetRefCount(id), 1u);
  EXPECT_EQ(UiTabardGet(UiTabardGetId(second))->flags, UI_TABARD_FLAG_NO_GUILD);
  FrameDestroy(first);
  EXPECT_EQ(UiTabardGetRefCount(id), 0u);
  const u32 colourId = UiTabardGetId(second);
  FrameDestroy(second);
  EXPECT_EQ(UiTabardGetRefCount(colourId), 0u);
  FrameDestroy(overlay);
  FrameDestroy(none);
}

TEST_F(TabardControlTest, ADetailStylePastTheArtShowsTeamColours) {
  struct Case {
    u32 detail;
    u32 flags;
  } cases[] = {{0, 0}, {13, 0}, {14, UI_TABARD_FLAG_NO_GUILD}, {0xFFFFFFFF, UI_TABARD_FLAG_NO_GUILD}};
  for (const Case& c : cases) {
    const u32 guild[UI_TABARD_WORDS] = {11, 12, 13, 1, 1, 1, c.detail};
    const UiTabardShow show = {4, guild};
    const u32 control = Control(1, 0, &show);
    const UiTabardDesc* d = UiTabardGet(UiTabardGetId(control));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->flags, c.flags) << c.detail;
    FrameDestroy(control);
  }
}

TEST_F(TabardControlTest, Measures64By40As20By40) {
  const u32 control = Control(1, 0, nullptr);
  const float avail[2] = {64, 40};
  float size[2] = {0, 0};
  FrameMeasure(size, control, avail);
  EXPECT_FLOAT_EQ(size[0], 20);
  EXPECT_FLOAT_EQ(size[1], 40);
  FrameDestroy(control);
}

}  // namespace uitabard_test
