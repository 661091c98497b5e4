// Pictures of the world map and its info panel, drawn by the real frame
// system on the headless software device with the content's words, art,
// forms and world-map textures (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites
// them): a contested world of 2560 map pixels held by two sides, in the
// overview and zoomed in on the current outpost, with the location tags,
// the frontier lines and the quest marker of a quest on another location;
// and the info panel of a port with the other world's port listed and its
// translucent wedge pointing at the location, opened on the world map
// zoomed in on it.
#include <gtest/gtest.h>

#include <string>

#include "engine/frame/framepriv.h"
#include "game/char/charint.h"
#include "game/const/consttest_util.h"
#include "game/guild/cli/guildint.h"
#include "game/mission/missionint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/map/gmmapinfo.h"
#include "game/ui/game/map/gmmaptag.h"
#include "game/ui/game/map/gmmapworld.h"
#include "game/ui/uidistrictcounts.h"
#include "game/ui/game/map/gmmapworldgolden_util.h"
#include "game/ui/uigolden_util.h"

namespace gmmapworld_golden_test {

// World 2: 5 x 5 chunks of the content's four chunk pictures over 2560 map
// pixels. Missions 4 (the current outpost, a port), 5 and 6 of the content
// keep their names; 7 is a port on world 1.
const char* const kWorlds =
    "row\tchunksX\tchunksY\tparchmentX\tparchmentY\tparchmentSize\tsatelliteX\tsatelliteY\t"
    "x0\ty0\tx1\ty1\tmissions\tchunkFiles\tparchmentFiles\tsatelliteFiles\n"
    "1\t1\t1\t1\t1\t512\t1\t1\t0\t0\t512\t512\t7\t12304\t12303\t12308\n"
    "2\t5\t5\t1\t1\t512\t1\t1\t0\t0\t2560\t2560\t4;5;6\t"
    "12304;12305;12304;12305;12304;12306;12307;12306;12307;12306;12304;12305;12304;12305;12304;"
    "12306;12307;12306;12307;12306;12304;12305;12304;12305;12304\t12303\t12308\n";
const char* const kMissions =
    "row\tworld\ttype\tflags\tterritory\tterritorySide\tmapX\tmapY\t"
    "outpostX0\toutpostY0\toutpostX1\toutpostY1\tsuccessor\tname\tdescription\tloadingFile\n"
    "4\t2\t1\t0x10000\t3\t4\t1150\t1250\t1100\t1200\t1200\t1300\t877\t2404\t2414\t164485\n"
    "5\t2\t5\t0\t8\t4\t1450\t1200\t0\t0\t0\t0\t877\t2405\t2415\t0\n"
    "6\t2\t1\t0\t6\t4\t1300\t1450\t0\t0\t0\t0\t877\t2406\t2416\t0\n"
    "7\t1\t1\t0x10000\t0\t0\t200\t200\t0\t0\t0\t0\t877\t2403\t2413\t0\n";
const char* const kChapters = "row\tportMission\n0\t4\n1\t7\n2\t877\n3\t877\n4\t877\n5\t877\n";

class GmMapWorldGoldenTest : public GmMapWorldGoldenBase {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    static const DistrictCountsNet net = {[] { return true; }, [](u32, u32, u32) {}};
    DistrictCountsSetNetForTests(&net);
    DistrictCountsCreate();
    // The world map's textures as the content builder writes them.
    for (u32 file = 12303; file <= 12308; ++file) {
      const std::string name = file == 12303   ? "textures/worldmap.tex"
                               : file == 12304 ? "textures/worldmap_chunk_nw.tex"
                               : file == 12305 ? "textures/worldmap_chunk_ne.tex"
                               : file == 12306 ? "textures/worldmap_chunk_sw.tex"
                               : file == 12307 ? "textures/worldmap_chunk_se.tex"
                                               : "textures/worldmap_satellite.tex";
      std::vector<u8> bytes;
      std::string error;
      ASSERT_TRUE(ContentBuildTexture(uigolden::ReadContent(name), name, &bytes, &error)) << error;
      content.Store(file, bytes);
    }
    ConstTablesReset();
    ConstTestLoad("world", kWorlds);
    ConstTestLoad("mission", kMissions);
    ConstTestLoad("chapter", kChapters);
    for (u32 m : {4u, 5u, 6u, 7u})
      ICharGetState()->progress.bits[6][m >> 5] |= 1u << (m & 31);
    // The halls: the list's value 5 against thresholds 3, 8 and 6.
    IGuildState()->hallValue2 = 5;
    GuildHallEntry hall{};
    hall.key = 5;
    hall.kind = 1;
    hall.valueB = 2;
    const char16_t name[] = u"Ember Pact";
    std::copy(std::begin(name), std::end(name), hall.name);
    hall.tag[0] = u'E';
    hall.tag[1] = u'P';
    IGuildState()->halls.push_back(hall);
    // Explored: a disc of 18 blocks (of 32 map pixels) round the contested
    // ground, soft at its edge.
    CharProgress& progress = ICharGetState()->progress;
    progress.dims[0] = 96;
    progress.dims[1] = 80;
    progress.explored.assign(3 * 80, 0);
    for (u32 y = 0; y < 80; ++y)
      for (u32 x = 0; x < 96; ++x) {
        const float dx = float(x) - 41, dy = float(y) - 41;
        if (dx * dx + dy * dy <= 18 * 18)
          progress.explored[y * 3 + x / 32] |= 1u << (x % 32);
      }
    // The current map: outpost 4; the active quest's marker on mission 6.
    MissionState* state = IMissionGetState();
    state->mission = 4;
    state->mapKind = MISSION_MAP_OUTPOST;
    CharQuest quest;
    quest.id = 3;
    quest.markerMission = 6;
    ICharGetState()->quests.log.push_back(quest);
    ICharGetState()->quests.active = 3;
    started = true;
  }
  void TearDown() override {
    if (started) {
      if (map && FrameIsValid(map))
        FrameDestroy(map);
      ICharGetState()->progress = CharProgress{};
      ICharGetState()->quests = CharQuests{};
      IGuildState()->halls.clear();
      IGuildState()->hallValue2 = 0;
      *IMissionGetState() = MissionState{};
      ConstTablesReset();
      DistrictCountsDestroy();
      DistrictCountsSetNetForTests(nullptr);
    }
    uigolden::UiGoldenTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  bool started = false;
};

TEST_F(GmMapWorldGoldenTest, OverviewAndDetailWithTagsFrontierAndQuestMarker) {
  CMapWorld* w = Open(reinterpret_cast<void*>(unsigned_ptr(2)));
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->State(), GMMAP_WORLD_OVERVIEW);
  Run(w);
  ExpectPicture("worldmap_overview", WIDTH, HEIGHT, 0, 0);
  // Zoomed in on the outpost.
  const GmMapPoint at = w->MapToFrame({1150, 1250});
  w->MouseDown(0, at.x, at.y);
  for (int i = 0; i < 10; ++i)
    w->Tick(0.05f);
  ASSERT_EQ(w->State(), GMMAP_WORLD_DETAIL);
  Run(w);
  EXPECT_NE(FrameGetChild(map, GMMAP_WORLD_CHILD_TAG_FIRST + 5), 0u);
  ExpectPicture("worldmap_detail", WIDTH, HEIGHT, 0, 0);
}

TEST_F(GmMapWorldGoldenTest, InfoPanelOfAPortWithItsWedge) {
  CMapWorld* w = Open(reinterpret_cast<void*>(unsigned_ptr(2)));
  ASSERT_NE(w, nullptr);
  // Zoomed in south east of the outpost, which lies up and left.
  const GmMapPoint at = w->MapToFrame({1330, 1420});
  w->MouseDown(0, at.x, at.y);
  for (int i = 0; i < 10; ++i)
    w->Tick(0.05f);
  ASSERT_EQ(w->State(), GMMAP_WORLD_DETAIL);
  // A click on the outpost's tag (a port) opens its panel beside it.
  const u32 tag = FrameGetChild(map, GMMAP_WORLD_CHILD_TAG_FIRST + 4);
  ASSERT_NE(tag, 0u);
  ASSERT_NE(FrameGetChild(tag, 0), 0u);
  FrameNotify(FrameGetChild(tag, 0), GMMAP_TAG_NOTIFY_CLICK, 0, 0);
  const u32 panel = FrameGetChild(map, GMMAP_WORLD_CHILD_INFO);
  ASSERT_NE(panel, 0u);
  EXPECT_NE(FrameGetChild(panel, GMMAP_INFO_CHILD_PORTS), 0u) << "world 1's port listed";
  GmMapTravelDestination d{};
  FrameSendMessage(panel, GMMAP_INFO_MSG_GET_DESTINATION, nullptr, &d);
  EXPECT_EQ(d.mission, 7u) << "the selected port";
  Run(w);
  ExpectPicture("worldmap_info_port", WIDTH, HEIGHT, 0, 0);
}

}  // namespace gmmapworld_golden_test
