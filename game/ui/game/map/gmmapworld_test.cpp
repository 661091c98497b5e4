// The world map on the real frame system: zoom states and their animation,
// the timed click of large worlds, panning, travel from the tags and the
// info panel, observers; and the info panel's description and wedge.
#include "game/ui/game/map/gmmapworld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"
#include "engine/text/text.h"
#include "game/char/charint.h"
#include "game/const/consttest_util.h"
#include "game/guild/cli/guildint.h"
#include "game/mission/missionint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/charcreate/crtest_util.h"
#include "game/ui/game/map/gmmapinfo.h"
#include "game/ui/game/map/gmmaptag.h"
#include "game/ui/game/map/gmmapview.h"
#include "game/ui/game/map/gmmapwindow.h"
#include "game/ui/uidistrictcounts.h"
#include "game/ui/uimissionimage.h"
#include "game/uimsg/uimsg.h"

namespace gmmapworld_test {

using namespace ctltest;

constexpr u32 kObserver = 1u << 4;
constexpr u32 kSmall = 1, kLarge = 2;

// World 1 is 1024 map pixels square, world 2 4096. Missions 10..13 lie on
// world 2: 10 an outpost (the current map), 11 hidden, 12 a guild hall
// territory, 13 a port; 20 on world 1.
const char* const kWorlds =
    "row\tchunksX\tchunksY\tparchmentX\tparchmentY\tparchmentSize\tsatelliteX\tsatelliteY\t"
    "x0\ty0\tx1\ty1\tmissions\n"
    "0\t1\t1\t1\t1\t512\t1\t1\t0\t0\t512\t512\t\n"
    "1\t2\t2\t1\t1\t512\t1\t1\t0\t0\t1024\t1024\t20\n"
    "2\t8\t8\t1\t1\t512\t1\t1\t0\t0\t4096\t4096\t10;11;12;13\n";
const char* const kMissions =
    "row\tworld\ttype\tflags\tterritory\tterritorySide\tmapX\tmapY\t"
    "outpostX0\toutpostY0\toutpostX1\toutpostY1\tsuccessor\tname\tdescription\n"
    "10\t2\t1\t0\t0\t0\t1000\t1000\t900\t900\t1100\t1100\t877\t2410\t2420\n"
    "11\t2\t1\t0x10000\t0\t0\t3000\t3000\t0\t0\t0\t0\t877\t2411\t2421\n"
    "12\t2\t1\t0\t5\t4\t2000\t1000\t0\t0\t0\t0\t877\t2412\t2422\n"
    "13\t2\t1\t0x10000\t0\t0\t3000\t1000\t0\t0\t0\t0\t877\t2413\t2423\n"
    "14\t2\t4\t0\t0\t0\t2500\t1000\t0\t0\t0\t0\t877\t2415\t2425\n"
    "17\t0\t5\t0\t0\t0\t600\t600\t0\t0\t0\t0\t877\t2416\t2426\n"
    "20\t1\t1\t0\t0\t0\t500\t500\t400\t400\t600\t600\t877\t2414\t2424\n";

class GmMapWorldTest : public CtlTextFixture {
 protected:
  void SetUp() override {
    // The local map window keeps its state in a preference, whose store
    // sets its write-back timer on the event context of the test's.
    crtest::StartPrefs();
    CtlTextFixture::SetUp();
    // The district chooser asks the network for district counts.
    static const DistrictCountsNet net = {[] { return true; }, [](u32, u32, u32) {}};
    DistrictCountsSetNetForTests(&net);
    DistrictCountsCreate();
    ConstTablesReset();
    ConstTestLoad("world", kWorlds);
    ConstTestLoad("mission", kMissions);
    for (u32 m : {10u, 12u, 13u, 14u, 17u, 20u})
      ICharGetState()->progress.bits[6][m >> 5] |= 1u << (m & 31);
    Place(parent, 0, 0, 800, 600);
    FrameRegisterMessage(parent, UI_MSG_DISTRICT_TRAVEL);
    Handlers()[UI_MSG_DISTRICT_TRAVEL] = [this](const FrameMsgHeader*, void* msg, void*) {
      const u32* w = static_cast<const u32*>(msg);
      travels.push_back({w[0], w[1], w[2], w[3]});
      return std::optional<u32>(0);
    };
  }
  void TearDown() override {
    if (map)
      FrameDestroy(map);
    ICharGetState()->progress = CharProgress{};
    *IMissionGetState() = MissionState{};
    ConstTablesReset();
    DistrictCountsDestroy();
    DistrictCountsSetNetForTests(nullptr);
    CtlTextFixture::TearDown();
    crtest::StopPrefs();
  }
  void Enter(u32 mission, u32 playerFlags = 0) {
    MissionState* state = IMissionGetState();
    state->mission = mission;
    state->mapKind = MISSION_MAP_OUTPOST;
    state->playerFlags = playerFlags;
  }
  CMapWorld* Open(u32 world) {
    map = FrameCreate(parent, 0xA0, 133, &GmMapWorldProc, reinterpret_cast<void*>(unsigned_ptr(world)),
                      nullptr);
    Place(map, 0, 0, 800, 600);
    Redraw();
    return GmMapWorldOf(map);
  }
  static void Tick(CMapWorld* w, float seconds, u32 steps) {
    for (u32 i = 0; i < steps; ++i)
      w->Tick(seconds / float(steps));
  }
  u32 map = 0;
  std::vector<std::vector<u32>> travels;
};

TEST_F(GmMapWorldTest, EaseIsSmoothStep) {
  for (float x : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
    EXPECT_FLOAT_EQ(GmMapWorldEase(x), 3 * x * x - 2 * x * x * x);
  EXPECT_FLOAT_EQ(GmMapWorldEase(-1), 0);
  EXPECT_FLOAT_EQ(GmMapWorldEase(2), 1);
}

TEST_F(GmMapWorldTest, VisibleRectFitsTheWorldAtZeroAndIsOnePixelAtOne) {
  const GmMapRect world{0, 0, 4096, 4096};
  const GmMapRect detail = GmMapWorldVisibleRect(world, {1000, 1000}, 800, 600, 1);
  EXPECT_FLOAT_EQ(detail.x0, 600);
  EXPECT_FLOAT_EQ(detail.x1, 1400);
  EXPECT_FLOAT_EQ(detail.y1 - detail.y0, 600);
  const GmMapRect overview = GmMapWorldVisibleRect(world, {1000, 1000}, 800, 600, 0);
  EXPECT_FLOAT_EQ(overview.y0, 0);
  EXPECT_FLOAT_EQ(overview.y1, 4096);
  EXPECT_FLOAT_EQ((overview.x0 + overview.x1) / 2, 2048);
  // No size yet: no division by zero.
  const GmMapRect none = GmMapWorldVisibleRect(world, {1000, 1000}, 0, 0, 0);
  EXPECT_TRUE(std::isfinite(none.x0));
}

TEST_F(GmMapWorldTest, SmallWorldNeverShowsTheOverview) {
  Enter(20);
  CMapWorld* w = Open(kSmall);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->IsLarge());
  EXPECT_EQ(w->State(), GMMAP_WORLD_DETAIL);
  w->MouseDown(0, 400, 300);
  FrameRunTimers(1.0f);
  Tick(w, 1.0f, 10);
  EXPECT_EQ(w->State(), GMMAP_WORLD_DETAIL);
  EXPECT_FLOAT_EQ(w->Zoom(), 1);
}

TEST_F(GmMapWorldTest, AWorldTheTablesLackShowsWorldZero) {
  Enter(20);
  CMapWorld* w = Open(99);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->IsLarge());
  EXPECT_EQ(w->State(), GMMAP_WORLD_DETAIL);
}

TEST_F(GmMapWorldTest, LargeWorldZoomsInAnimatedAndIgnoresPressesMeanwhile) {
  Enter(10, kObserver);  // no player point: the overview
  CMapWorld* w = Open(kLarge);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->IsLarge());
  ASSERT_EQ(w->State(), GMMAP_WORLD_OVERVIEW);
  EXPECT_FLOAT_EQ(w->Zoom(), 0);
  w->MouseDown(0, 400, 300);
  EXPECT_EQ(w->State(), GMMAP_WORLD_ZOOM_IN);
  Tick(w, 0.2f, 1);
  EXPECT_NEAR(w->Zoom(), GmMapWorldEase(0.5f), 1e-5);
  // A press during the animation changes nothing.
  const GmMapPoint centre = w->Centre();
  w->MouseDown(0, 10, 10);
  EXPECT_EQ(w->State(), GMMAP_WORLD_ZOOM_IN);
  EXPECT_FLOAT_EQ(w->Centre().x, centre.x);
  Tick(w, 0.1f, 1);
  EXPECT_NEAR(w->Zoom(), GmMapWorldEase(0.75f), 1e-5);
  Tick(w, 0.2f, 1);
  EXPECT_EQ(w->State(), GMMAP_WORLD_DETAIL);
  EXPECT_FLOAT_EQ(w->Zoom(), 1);
}

TEST_F(GmMapWorldTest, DetailClickZoomsOutAfterTheTimerUnlessTheMouseMoved) {
  struct Case {
    const char* name;
    float moveX;  // pixels from the press before the timer fires
    bool released;
    u32 state;
  };
  const Case cases[] = {
      {"held still", 0, false, GMMAP_WORLD_ZOOM_OUT},
      {"released before the timer", 0, true, GMMAP_WORLD_ZOOM_OUT},
      {"moved 2 pixels", 2, false, GMMAP_WORLD_ZOOM_OUT},
      {"moved 3 pixels: pans", 3, false, GMMAP_WORLD_PANNING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Enter(10);
    IMissionGetState()->playerFlags = 0;
    CMapWorld* w = Open(kLarge);
    ASSERT_NE(w, nullptr);
    // The current map's point is known: the detail view.
    w->MouseDown(0, 400, 300);  // overview?
    if (w->State() == GMMAP_WORLD_ZOOM_IN)
      Tick(w, 0.5f, 5);
    ASSERT_EQ(w->State(), GMMAP_WORLD_DETAIL);
    w->MouseMove(400, 300, 0);
    w->MouseDown(0, 400, 300);
    if (c.moveX)
      w->MouseMove(400 + c.moveX, 300, 1);
    if (c.released)
      w->MouseUp(0);
    FrameRunTimers(GMMAP_WORLD_CLICK_SECONDS + 0.01f);
    EXPECT_EQ(w->State(), c.state);
    if (c.state == GMMAP_WORLD_ZOOM_OUT) {
      Tick(w, 0.5f, 5);
      EXPECT_EQ(w->State(), GMMAP_WORLD_OVERVIEW);
      EXPECT_FLOAT_EQ(w->Zoom(), 0);
    }
    FrameDestroy(map);
    map = 0;
  }
}

TEST_F(GmMapWorldTest, PanningMovesTheCentreAndEndsOnRelease) {
  Enter(20);
  CMapWorld* w = Open(kSmall);
  ASSERT_NE(w, nullptr);
  const GmMapPoint before = w->Centre();
  w->MouseMove(400, 300, 0);
  w->MouseDown(1, 400, 300);  // the middle button pans at once
  ASSERT_EQ(w->State(), GMMAP_WORLD_PANNING);
  w->MouseMove(380, 300, 2);
  EXPECT_NEAR(w->Centre().x, before.x + 20, 1e-3);
  w->MouseUp(0);
  EXPECT_EQ(w->State(), GMMAP_WORLD_DETAIL);
}

TEST_F(GmMapWorldTest, TravelSkipsHiddenMissionsAndClosesHalfASecondLater) {
  Enter(10);
  CMapWorld* w = Open(kLarge);
  ASSERT_NE(w, nullptr);
  const u32 words[3] = {2, 3, 4};
  w->Travel(11, words);  // hidden
  FrameRunTimers(1.0f);
  EXPECT_TRUE(travels.empty());
  EXPECT_TRUE(NotifyLog().empty());
  w->Travel(12, words);
  ASSERT_EQ(travels.size(), 1u);
  EXPECT_EQ(travels[0], (std::vector<u32>{12, 2, 3, 4}));
  FrameRunTimers(0.4f);
  EXPECT_TRUE(NotifyLog().empty());
  FrameRunTimers(0.11f);
  ASSERT_EQ(NotifyLog().size(), 1u);
  EXPECT_EQ(NotifyLog()[0].notifyId, 6u);
}

TEST_F(GmMapWorldTest, DoubleClickOnATagTravelsOnlyWhereTravelIsAllowed) {
  Enter(10);
  CMapWorld* w = Open(kLarge);
  ASSERT_NE(w, nullptr);
  // Mission 11 is hidden and was never unlocked; 12 may be travelled to.
  w->Notify(GMMAP_WORLD_CHILD_TAG_FIRST + 11, GMMAP_TAG_NOTIFY_DOUBLE_CLICK);
  EXPECT_TRUE(travels.empty());
  w->Notify(GMMAP_WORLD_CHILD_TAG_FIRST + 12, GMMAP_TAG_NOTIFY_DOUBLE_CLICK);
  ASSERT_EQ(travels.size(), 1u);
  EXPECT_EQ(travels[0][0], 12u);
  EXPECT_EQ(travels[0][3], 0u);
}

TEST_F(GmMapWorldTest, TagsForShownLocationsOnly) {
  Enter(10);
  CMapWorld* w = Open(kLarge);
  ASSERT_NE(w, nullptr);
  // The overview shows every location with a tag, hidden ones only with
  // ports.
  ASSERT_EQ(w->State(), GMMAP_WORLD_OVERVIEW);
  EXPECT_NE(FrameGetChild(map, GMMAP_WORLD_CHILD_TAG_FIRST + 10), 0u);
  EXPECT_NE(FrameGetChild(map, GMMAP_WORLD_CHILD_TAG_FIRST + 12), 0u);
  EXPECT_EQ(FrameGetChild(map, GMMAP_WORLD_CHILD_TAG_FIRST + 11), 0u) << "hidden, no ports";
  EXPECT_EQ(FrameGetChild(map, GMMAP_WORLD_CHILD_TAG_FIRST + 13), 0u) << "hidden, no ports";
  // Zoomed in on mission 10 (1000, 1000): 12 at (2000, 1000) lies beyond
  // the view and its margin of 200 screen pixels.
  const GmMapPoint at = w->MapToFrame({1000, 1000});
  w->MouseDown(0, at.x, at.y);
  Tick(w, 0.5f, 5);
  ASSERT_EQ(w->State(), GMMAP_WORLD_DETAIL);
  EXPECT_NEAR(w->Centre().x, 1000, 1);
  EXPECT_NE(FrameGetChild(map, GMMAP_WORLD_CHILD_TAG_FIRST + 10), 0u);
  EXPECT_EQ(FrameGetChild(map, GMMAP_WORLD_CHILD_TAG_FIRST + 12), 0u) << "out of sight";
}

TEST_F(GmMapWorldTest, ObserverHasNoPlayerImageAndItsOwnTitle) {
  struct Case {
    const char* name;
    u32 flags;
    bool playerShown;
    u32 title;
  };
  const Case cases[] = {
      {"player", 0, true, GMMAP_WORLD_TEXT_TITLE},
      {"observer", kObserver, false, GMMAP_WORLD_TEXT_OBSERVER_TITLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Enter(20, c.flags);
    CMapWorld* w = Open(kSmall);
    ASSERT_NE(w, nullptr);
    const u32 player = FrameGetChild(map, GMMAP_WORLD_CHILD_PLAYER);
    ASSERT_NE(player, 0u);
    EXPECT_EQ(FrameIsShown(player), c.playerShown);
    EXPECT_EQ(GmMapRectIsEmpty(w->MissionRect()), !c.playerShown);
    const u32 title = FrameGetChild(map, GMMAP_WORLD_CHILD_TITLE);
    ASSERT_NE(title, 0u);
    TArray<char16_t> text;
    FrameSendMessage(title, CTLTEXT_MSG_GET_TEXT, nullptr, &text);
    TextBuffer expected;
    if (c.title == GMMAP_WORLD_TEXT_TITLE)
      TextEncodeToBufferParams(&expected, c.title, TEXT_PARAM_CODED1, TextEncode(2414));
    else
      TextEncodeToBuffer(&expected, c.title);
    const std::u16string got(text.Ptr() ? text.Ptr() : u"");
    const std::u16string head(expected.Ptr());
    EXPECT_EQ(got.substr(0, head.size() - 1), head.substr(0, head.size() - 1));
    FrameDestroy(map);
    map = 0;
  }
}

// A map below the world's picture with its own location: with the
// preference kept from last time its local map window opens with the world
// map, its callout pointing at the location, and the button toggles it.
TEST_F(GmMapWorldTest, TheLocalMapOfAnOutsideMapOpensAtOnceAndPointsAtItsLocation) {
  ConstTestLoad("mission",
                std::string(kMissions) +
                    "21\t1\t1\t0\t0\t0\t300\t700\t100\t2000\t300\t2200\t877\t2417\t2427\n");
  Enter(21);
  PrefSetFlag(GMMAP_WORLD_LOCAL_MAP_PREF, 1);
  CMapWorld* w = Open(kSmall);
  ASSERT_NE(w, nullptr);
  Tick(w, 0.1f, 1);
  const u32 local = FrameGetChild(map, GMMAP_WORLD_CHILD_LOCAL_MAP);
  ASSERT_NE(local, 0u);
  EXPECT_FALSE(FrameIsShown(FrameGetChild(map, GMMAP_WORLD_CHILD_PLAYER)));
  const CMapWindow* window = GmMapWindowOf(local);
  ASSERT_NE(window, nullptr);
  // The view stands on (400, 700) (the location clamped into the world),
  // so the location (300, 700) is at frame pixel (300, 300).
  EXPECT_FLOAT_EQ(window->GetAnchor()[0], 300);
  EXPECT_FLOAT_EQ(window->GetAnchor()[1], 300);
  w->Notify(GMMAP_WORLD_CHILD_LOCAL_BUTTON, 6);
  EXPECT_EQ(FrameGetChild(map, GMMAP_WORLD_CHILD_LOCAL_MAP), 0u);
  EXPECT_TRUE(FrameIsShown(FrameGetChild(map, GMMAP_WORLD_CHILD_PLAYER)));
  EXPECT_FALSE(PrefGetFlag(GMMAP_WORLD_LOCAL_MAP_PREF));
}

// ---- the location tags ----

// A name measuring 60 x 12 whatever its font.
u32 NameOfFixedSizeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_MEASURE) {
    if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
      m->outDims[0] = 60;
      m->outDims[1] = 12;
    }
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(GmMapWorldTest, TagHidesItsNameWhenCompactAndColoursTheQuestsLocation) {
  struct Case {
    const char* name;
    u32 questMap;  // the active quest's marker mission; 877: no quest
    u32 tagMission;
    u32 colour;
  };
  const Case cases[] = {
      {"no quest", 877, 17, 0},
      {"the quest's location", 17, 17, GMMAP_TAG_QUEST_COLOUR},
      {"mission 17 while the quest's map is 837", 837, 17, GMMAP_TAG_QUEST_COLOUR},
      {"another location", 20, 17, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ICharGetState()->quests = CharQuests{};
    if (c.questMap != 877) {
      CharQuest q;
      q.id = 5;
      q.markerMission = c.questMap;
      ICharGetState()->quests.log.push_back(q);
      ICharGetState()->quests.active = 5;
    }
    const u32 tag = FrameCreate(parent, 256, 8 + c.tagMission, &GmMapLocationTagProc,
                                reinterpret_cast<void*>(unsigned_ptr(c.tagMission)), nullptr);
    ASSERT_NE(tag, 0u);
    const u32 name = FrameGetChild(tag, 1), image = FrameGetChild(tag, 0);
    ASSERT_NE(name, 0u);
    ASSERT_NE(image, 0u);
    u32 colour = 1;
    FrameSendMessage(name, CTLTEXT_MSG_GET_COLOR, nullptr, &colour);
    EXPECT_EQ(colour, c.colour);
    // Compact: the name hides and the image shows the compact dot (the
    // pulsing marker while the mission is still open).
    FrameSendMessage(tag, GMMAP_TAG_MSG_SET_STATE, reinterpret_cast<void*>(unsigned_ptr(1)),
                     nullptr);
    EXPECT_FALSE(FrameIsShown(name));
    const std::vector<LocationImageToken>* images = GmMapLocationImagesOf(image);
    ASSERT_NE(images, nullptr);
    ASSERT_EQ(images->size(), 2u);
    EXPECT_EQ((*images)[0].imageListIndex, 1u);
    EXPECT_EQ((*images)[1].pulse, 1u);
    EXPECT_NE(FrameGetChild(image, GMMAP_TAG_CHILD_IMAGE_FIRST + 1), 0u);
    FrameSendMessage(tag, GMMAP_TAG_MSG_SET_STATE, reinterpret_cast<void*>(unsigned_ptr(0)),
                     nullptr);
    EXPECT_TRUE(FrameIsShown(name));
    // Laid out at its measured size, the name sits at the bottom and the
    // image right above it, so the image stays centred on the tag (which
    // the map centres on the location's point).
    {
      FrameAddClass(name, &NameOfFixedSizeProc, 0);
      const float avail[2] = {400, 400}, origin[2] = {0, 0};
      float size[2] = {0, 0};
      FrameMeasure(size, tag, avail);
      FrameSetRect(tag, origin, size);
      FrameLayoutPass();
      float tagRect[4], nameRect[4], imageRect[4];
      FrameGetRect(tagRect, tag);
      FrameGetRect(nameRect, name);
      FrameGetRect(imageRect, image);
      ASSERT_GT(nameRect[3] - nameRect[1], 0.0f);
      EXPECT_FLOAT_EQ(nameRect[1], tagRect[1]);
      EXPECT_FLOAT_EQ(imageRect[1], nameRect[3]);
      EXPECT_FLOAT_EQ((imageRect[1] + imageRect[3]) / 2, (tagRect[1] + tagRect[3]) / 2);
    }
    u32 mission = 0;
    FrameSendMessage(tag, GMMAP_TAG_MSG_GET_MISSION, nullptr, &mission);
    EXPECT_EQ(mission, c.tagMission);
    FrameDestroy(tag);
  }
  ICharGetState()->quests = CharQuests{};
}

TEST_F(GmMapWorldTest, TagImageClicksReachTheWorldMapAsClickAndDoubleClick) {
  Enter(10);
  CMapWorld* w = Open(kLarge);
  ASSERT_NE(w, nullptr);
  const u32 tag = FrameGetChild(map, GMMAP_WORLD_CHILD_TAG_FIRST + 12);
  ASSERT_NE(tag, 0u);
  const u32 image = FrameGetChild(tag, 0);
  ASSERT_NE(image, 0u);
  // The tag itself takes no presses: beside its image they reach the map.
  EXPECT_EQ(IFrame::FromId(tag)->mouseMask, 0u);
  EXPECT_NE(IFrame::FromId(image)->mouseMask, 0u);
  // A click opens the info panel, a double click travels.
  FrameNotify(image, GMMAP_TAG_NOTIFY_CLICK, 0, 0);
  EXPECT_NE(FrameGetChild(map, GMMAP_WORLD_CHILD_INFO), 0u);
  EXPECT_TRUE(travels.empty());
  FrameNotify(image, GMMAP_TAG_NOTIFY_DOUBLE_CLICK, 0, 0);
  ASSERT_EQ(travels.size(), 1u);
  EXPECT_EQ(travels[0][0], 12u);
}

// ---- the info panel ----

TEST_F(GmMapWorldTest, InfoWedgeOnlyOnTheSidesThePointLiesOutside) {
  struct Case {
    const char* name;
    float x, y;
    u32 indices;
  };
  const float rect[4] = {10, 10, 110, 60};  // left, bottom, right, top
  const Case cases[] = {
      {"inside: nothing", 50, 30, 0},
      {"below", 50, 0, 3},
      {"right", 150, 30, 3},
      {"above and left", 0, 80, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float point[2] = {c.x, c.y};
    float v[4][2];
    u16 idx[6];
    EXPECT_EQ(GmMapInfoWedge(point, rect, v, idx), c.indices);
    EXPECT_FLOAT_EQ(v[0][0], c.x);
    EXPECT_FLOAT_EQ(v[0][1], c.y);
  }
  // Below and left of the middle: the near corner is the bottom left.
  const float below[2] = {20, 0};
  float v[4][2];
  u16 idx[6];
  ASSERT_EQ(GmMapInfoWedge(below, rect, v, idx), 3u);
  EXPECT_FLOAT_EQ(v[1][0], 10);
  EXPECT_FLOAT_EQ(v[1][1], 10);
  EXPECT_FLOAT_EQ(v[2][0], 110);
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[1], 2);
  EXPECT_EQ(idx[2], 1);
}

TEST_F(GmMapWorldTest, InfoDescriptionQuotesTheGuildAndStartsWithoutAHall) {
  TextBuffer text;
  GmMapInfoBuildDescription(10, &text);
  EXPECT_EQ(std::u16string(text.Ptr()), std::u16string(TextEncode(2420))) << "no territory";
  GmMapInfoBuildDescription(12, &text);
  TextBuffer noHall;
  TextEncodeToBuffer(&noHall, GMMAP_INFO_TEXT_NO_HALL);
  const std::u16string head(noHall.Ptr());
  EXPECT_EQ(std::u16string(text.Ptr()).substr(0, head.size() - 1), head.substr(0, head.size() - 1));
  // A hall whose guild name carries markup: passed as a literal parameter.
  GuildHallEntry hall{};
  hall.key = 12;
  hall.kind = 0;
  hall.valueB = 3;
  const char16_t name[] = u"<b>Wolves</b>";
  std::copy(std::begin(name), std::end(name), hall.name);
  hall.tag[0] = u'W';
  IGuildState()->halls.push_back(hall);
  GmMapInfoBuildDescription(12, &text);
  const std::u16string got(text.Ptr());
  EXPECT_NE(got.find(u"<b>Wolves</b>"), std::u16string::npos);
  TextBuffer guild;
  TextEncodeToBufferParams(&guild, GMMAP_INFO_TEXT_GUILD, TEXT_PARAM_STR1,
                           static_cast<const char16_t*>(hall.name), TEXT_PARAM_STR1 + 1,
                           static_cast<const char16_t*>(hall.tag));
  TextBuffer hallHead;
  TextEncodeToBufferParams(&hallHead, GMMAP_INFO_TEXT_HALL, TEXT_PARAM_CODED1, guild.Ptr());
  const std::u16string expected(hallHead.Ptr());
  EXPECT_EQ(got.substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1));
  IGuildState()->halls.clear();
}

TEST_F(GmMapWorldTest, InfoPanelOfAGuildHallHasNoDistrictChooser) {
  Enter(10);
  GmMapInfoCreate create{14, 100, 100};
  const u32 panel = FrameCreate(parent, 0, 5, &GmMapInfoProc, &create, nullptr);
  ASSERT_NE(panel, 0u);
  EXPECT_EQ(FrameGetChild(panel, GMMAP_INFO_CHILD_DISTRICT), 0u);
  EXPECT_NE(FrameGetChild(panel, GMMAP_INFO_CHILD_TRAVEL), 0u);
  // The location's picture shows unframed, with its caption.
  const u32 picture = FrameGetChild(panel, GMMAP_INFO_CHILD_IMAGE);
  ASSERT_NE(picture, 0u);
  EXPECT_FALSE(
      FrameHasClass(FrameGetChild(picture, UI_MISSION_IMAGE_CHILD_PICTURE), &UiCtlPanelProc));
  EXPECT_NE(FrameGetChild(picture, UI_MISSION_IMAGE_CHILD_TEXT), 0u);
  // Without a hall at a location the alliance tabard is hidden.
  EXPECT_FALSE(FrameIsShown(FrameGetChild(panel, GMMAP_INFO_CHILD_TABARD)));
  // Cancel destroys the panel; Travel notifies the parent.
  FrameNotify(FrameGetChild(panel, GMMAP_INFO_CHILD_TRAVEL), 6, 0, 0);
  ASSERT_EQ(NotifyLog().size(), 1u);
  EXPECT_EQ(NotifyLog()[0].notifyId, GMMAP_INFO_NOTIFY_TRAVEL);
  FrameNotify(FrameGetChild(panel, GMMAP_INFO_CHILD_CANCEL), 6, 0, 0);
  EXPECT_FALSE(FrameIsValid(panel));
}

TEST_F(GmMapWorldTest, InfoPanelWithoutPortsAndItsDestination) {
  Enter(10);
  // A port location while no other port is unlocked: the panel without the
  // list.
  GmMapInfoCreate create{13, 100, 100};
  const u32 panel = FrameCreate(parent, 0, 5, &GmMapInfoProc, &create, nullptr);
  ASSERT_NE(panel, 0u);
  EXPECT_EQ(FrameGetChild(panel, GMMAP_INFO_CHILD_PORTS), 0u);
  EXPECT_NE(FrameGetChild(panel, GMMAP_INFO_CHILD_DISTRICT), 0u);
  GmMapTravelDestination d{};
  FrameSendMessage(panel, GMMAP_INFO_MSG_GET_DESTINATION, nullptr, &d);
  EXPECT_EQ(d.mission, 13u);
  EXPECT_EQ(d.district, 0);
  FrameDestroy(panel);
}

}  // namespace
