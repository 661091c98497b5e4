#include "tools/server/srvscene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

const char* const GOOD =
    "# a scene\n"
    "scene 1\n"
    "bounds 0 0 10000 9000\n"
    "spawn 5000 5000 90\n"
    "portal 5000 7000 200 0\n"
    "cinematic 36865 8000\n"
    "clock 600000 3415\n"
    "progress 3416\n"
    "scores 3440 3441 3442 3443\n"
    "npc 1 quest 5100 5000 name=3401 dialogue=3402,3403 speech=3404\n"
    "npc 2 vendor 4900 5000 stock=101:50,102:600\n"
    "npc 3 hostile 5300 5000 health=50 level=3 profession=2 patrol=5300:5000,5300:5800\n"
    "npc 4 companion 5000 5100 name=3405 player=Wren\n"
    "npc 5 vendor 4800 5000 services=12,13,1 trader=11:10 stock=101:8\n"
    "npc 6 featboard 5000 4900 name=3441 feat=7\n"
    "npc 7 faction 5100 4900 name=3441 faction=1\n"
    "credits 3\n"
    "gadget 1 chest 5000 5200 model=20482 text=3408 button=3409\n"
    "gadget 2 door 5200 5200 model=20488 prop=7 layer=1\n"
    "quest 4 giver=1 name=3411 goal=8000:8000:100 defeat=3 guide=3412:5 goalMission=2 reward=100:0:5 "
    "objectives=3413\n"
    "marker 2 6000 6500 image=265536 tip=3412\n"
    "marker 255 -200 9000 shown image=8957 team=3\n"
    "map 0 0 12288 12288\n"
    "notice recharge 3421\n";

TEST(SrvScene, ReadsEveryKindOfLine) {
  SrvScene s;
  std::string error;
  ASSERT_TRUE(SrvSceneParse(GOOD, &s, &error)) << error;
  EXPECT_EQ(s.mission, 1u);
  EXPECT_EQ(s.bounds[3], 9000.0f);
  EXPECT_EQ(s.spawnFacing, 90.0f);
  EXPECT_TRUE(s.hasPortal);
  EXPECT_EQ(s.portalMission, 0u);
  EXPECT_EQ(s.cinematicFile, 36865u);
  EXPECT_EQ(s.cinematicMs, 8000u);
  EXPECT_EQ(s.clockMs, 600000u);
  EXPECT_EQ(s.scoreTeams[1], 3441u);
  EXPECT_EQ(s.scoreBoxValue, 3443u);
  ASSERT_EQ(s.npcs.size(), 7u);
  EXPECT_EQ(s.npcs[6].role, ESrvNpcRole::FACTION);
  EXPECT_EQ(s.npcs[6].faction, 1u);
  EXPECT_EQ(s.npcs[1].services, (std::vector<std::uint32_t>{1, 11})) << "a merchant by default";
  EXPECT_EQ(s.npcs[4].services, (std::vector<std::uint32_t>{12, 13, 1}));
  EXPECT_TRUE(s.npcs[4].Offers(13));
  EXPECT_FALSE(s.npcs[4].Offers(11));
  EXPECT_EQ(s.npcs[4].traderKind, 11u);
  EXPECT_EQ(s.npcs[4].traderBundle, 10u);
  EXPECT_EQ(s.npcs[5].role, ESrvNpcRole::FEATBOARD);
  EXPECT_EQ(s.npcs[5].feat, 7u);
  EXPECT_EQ(s.credits, 3u);
  EXPECT_EQ(s.npcs[3].role, ESrvNpcRole::COMPANION);
  EXPECT_EQ(s.npcs[3].player, "Wren");
  EXPECT_EQ(s.npcs[0].dialogue, (std::vector<std::uint32_t>{3402, 3403}));
  ASSERT_EQ(s.npcs[1].stock.size(), 2u);
  EXPECT_EQ(s.npcs[1].stock[1].price, 600u);
  EXPECT_EQ(s.npcs[2].role, ESrvNpcRole::HOSTILE);
  ASSERT_EQ(s.npcs[2].patrol.size(), 2u);
  EXPECT_EQ(s.npcs[2].patrol[1].y, 5800.0f);
  ASSERT_EQ(s.gadgets.size(), 2u);
  EXPECT_EQ(s.gadgets[1].kind, ESrvGadgetKind::DOOR);
  EXPECT_EQ(s.gadgets[1].prop, 7u);
  EXPECT_EQ(s.gadgets[1].layer, 1u);
  EXPECT_EQ(s.quest.id, 4u);
  EXPECT_EQ(s.quest.goalRadius, 100.0f);
  EXPECT_EQ(s.quest.guide, 3412u);
  EXPECT_EQ(s.quest.guideUrl, 5u);
  EXPECT_EQ(s.quest.objectives, 3413u);
  EXPECT_EQ(s.GoalMission(), 2u);
  ASSERT_EQ(s.markers.size(), 2u);
  EXPECT_EQ(s.markers[0].id, 2u);
  EXPECT_EQ(s.markers[0].at.y, 6500.0f);
  EXPECT_EQ(s.markers[0].image, 265536u);
  EXPECT_EQ(s.markers[0].tip, 3412u);
  EXPECT_EQ(s.markers[0].flags, 0u);
  EXPECT_EQ(s.markers[0].team, 0u);
  EXPECT_EQ(s.markers[1].id, 255u);
  EXPECT_EQ(s.markers[1].flags, SRV_SCENE_MARKER_SHOWN);
  EXPECT_EQ(s.markers[1].team, 3u);
  EXPECT_EQ(s.markers[1].tip, 0u);
  EXPECT_TRUE(s.hasMap);
  EXPECT_EQ(s.map[2], 12288.0f);
  EXPECT_EQ(s.quest.reward[0], 100u);
  EXPECT_EQ(s.quest.reward[2], 5u);
  EXPECT_EQ(s.Notice("recharge"), 3421u);
  EXPECT_EQ(s.Notice("energy"), 0u);
}

// Each fault is refused with the line it is on; nothing asserts.
TEST(SrvScene, RefusesMalformedScenesNamingTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "line 0: no scene line"},
      {"bounds 0 0 1 1\n", "line 1: a scene starts with \"scene <mission>\""},
      {"scene 877\n", "line 1: a scene starts"},
      {"scene 1\nspawn 1 1 0\n", "line 2: a scene needs bounds and spawn"},
      {"scene 1\nbounds 0 0 10 10\nspawn 20 1 0\n", "line 3: the spawn lies outside"},
      {"scene 1\nbounds 10 0 5 10\n", "line 2: bounds needs"},
      {"scene 1\nbounds 0 0 nan 10\n", "line 2: bounds needs"},
      {"scene 1\nbounds 0 0 1e30 10\n", "line 2: bounds needs"},
      {"scene 1\nteleport 1 2\n", "line 2: unknown line \"teleport\""},
      {"scene 1\ncredits 6\n", "line 2: credits needs a chapter"},
      {"scene 1\ncredits\n", "line 2: credits needs a chapter"},
      {"scene 1\nnpc 1 featboard 1 1 feat=13\n", "line 2: bad value of feat"},
      {"scene 1\nnpc 1 plain 1 1 feat=2\n", "line 2: unknown option \"feat\""},
      {"scene 1\nnpc 1 faction 1 1 faction=2\n", "line 2: bad value of faction"},
      {"scene 1\nnpc 1 registrar 1 1 faction=0\n", "line 2: unknown option \"faction\""},
      {"scene 1\nportal 1 1 0 1\n", "line 2: portal needs"},
      {"scene 1\ncinematic 5 0\n", "line 2: cinematic needs"},
      {"scene 1\nnpc 0 quest 1 1\n", "line 2: npc needs a new key"},
      {"scene 1\nnpc 1 quest 1 1\nnpc 1 plain 2 2\n", "line 3: npc needs a new key"},
      {"scene 1\nnpc 1 dragon 1 1\n", "line 2: unknown NPC role"},
      {"scene 1\nnpc 1 plain 1 1 name=0\n", "line 2: bad value of name"},
      {"scene 1\nnpc 1 plain 1 1 name=5 name=6\n", "line 2: options are key=value"},
      {"scene 1\nnpc 1 plain 1 1 patrol=1:1,2:2\n", "line 2: unknown option \"patrol\""},
      {"scene 1\nnpc 1 hostile 1 1 patrol=1:1\n", "line 2: bad value of patrol"},
      {"scene 1\nnpc 1 hostile 1 1 patrol=1:1,2\n", "line 2: bad value of patrol"},
      {"scene 1\nnpc 1 vendor 1 1 stock=5:x\n", "line 2: bad value of stock"},
      {"scene 1\nnpc 1 vendor 1 1 services=1,7\n", "line 2: bad value of services"},
      {"scene 1\nnpc 1 vendor 1 1 services=1,17\n", "line 2: bad value of services"},
      {"scene 1\nnpc 1 vendor 1 1 services=1,1\n", "line 2: bad value of services"},
      {"scene 1\nnpc 1 vendor 1 1 services=12\n", "line 2: a trader (services 12, 13) needs"},
      {"scene 1\nnpc 1 vendor 1 1 services=12 trader=11:0\n", "line 2: bad value of trader"},
      {"scene 1\nnpc 1 plain 1 1 services=1\n", "line 2: unknown option \"services\""},
      {"scene 1\nnpc 1 vendor 1 1 services=10\n", "line 2: a trainer (service 10) needs"},
      {"scene 1\nnpc 1 vendor 1 1 services=10 skills=0\n", "line 2: bad value of skills"},
      {"scene 1\nnpc 1 vendor 1 1 services=14\n", "line 2: a hero vendor (service 14) needs"},
      {"scene 1\nnpc 1 vendor 1 1 services=14 heroes=0\n", "line 2: bad value of heroes"},
      {"scene 1\nnpc 1 vendor 1 1 services=14 heroes=2,38\n", "line 2: bad value of heroes"},
      {"scene 1\nnpc 1 plain 1 1 heroes=2\n", "line 2: unknown option \"heroes\""},
      {"scene 1\nnpc 1 companion 1 1\n", "line 2: a companion needs its player name"},
      {"scene 1\nnpc 1 companion 1 1 player=Wr\n", "line 2: bad value of player"},
      {"scene 1\nnpc 1 companion 1 1 player=Wren2\n", "line 2: bad value of player"},
      {"scene 1\nnpc 1 plain 1 1 player=Wren\n", "line 2: unknown option \"player\""},
      {"scene 1\nnpc 1 companion 1 1 player=Wren\nnpc 2 companion 2 2 player=Ash\n",
       "line 3: a second companion"},
      {"scene 1\nnpc 1 plain 1 1 dialogue=1,2,3,4,5,6,7,8,9\n", "line 2: bad value of dialogue"},
      {"scene 1\ngadget 1 chest 1 1\n", "line 2: a gadget needs model="},
      {"scene 1\ngadget 1 door 1 1 model=5\n", "line 2: a door needs prop="},
      {"scene 1\ngadget 1 door 1 1 model=5 prop=1 layer=16\n", "line 2: bad value of layer"},
      {"scene 1\ngadget 1 lever 1 1 model=5\n", "line 2: unknown gadget kind"},
      {"scene 1\nbounds 0 0 10 10\nspawn 1 1 0\nquest 1 giver=2 goal=1:1:1\n",
       "line 4: the quest's giver is not a quest NPC"},
      {"scene 1\nbounds 0 0 10 10\nspawn 1 1 0\nnpc 2 quest 1 1\nquest 1 giver=2\n",
       "line 5: the quest needs goal="},
      {"scene 1\nnotice anger 5\n", "line 2: notice needs a reason"},
      {"scene 1\nscores 1 2 3\n", "line 2: scores needs"},
      {"scene 1\nscores 1 2 3 0\n", "line 2: scores needs"},
      {"scene 1\nquest 1 guide=5:52\n", "line 2: bad value of guide"},
      {"scene 1\nquest 1 guide=5\n", "line 2: bad value of guide"},
      {"scene 1\nnpc 2 quest 1 1\nquest 1 giver=2 goal=1:1:1 goalMission=877\n",
       "line 3: bad value of goalMission"},
      {"scene 1\nmarker 1 5 5 image=7\n", "line 2: marker needs an id (2..255)"},
      {"scene 1\nmarker 256 5 5 image=7\n", "line 2: marker needs an id (2..255)"},
      {"scene 1\nmarker 2 5 image=7\n", "line 2: marker needs an id (2..255) and a point"},
      {"scene 1\nmarker 2 5 5\n", "line 2: a marker needs image="},
      {"scene 1\nmarker 2 5 5 image=0\n", "line 2: bad value of image"},
      {"scene 1\nmarker 2 5 5 image=7 team=0\n", "line 2: bad value of team"},
      {"scene 1\nmarker 2 5 5 image=7 hue=3\n", "line 2: unknown option \"hue\" for a marker"},
      {"scene 1\nmarker 2 5 5 image=7 shown shown\n", "line 2: options are key=value"},
      {"scene 1\nmarker 2 5 5 image=7\nmarker 2 6 6 image=7\n", "line 3: marker 2 given twice"},
      {"scene 1\nmap 0 0 0 10\n", "line 2: map needs"},
      {"scene 1\nmap 0 0 10\n", "line 2: map needs"},
      {"scene 1\nbounds 0 0 10 10\nspawn 1 1 0\nnpc 2 quest 1 1\nquest 1 giver=2 reward=1:2\n",
       "line 5: bad value of reward"},
      {"scene 1\nbounds 0 0 10 10\nspawn 1 1 0\nnpc 2 quest 1 1\nquest 1 giver=2 "
       "reward=1:2:9999999\n",
       "line 5: bad value of reward"},
  };
  for (const Case& c : cases) {
    SrvScene s;
    std::string error;
    EXPECT_FALSE(SrvSceneParse(c.text, &s, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
  }
}

// A scene's lists stop at their bounds.
TEST(SrvScene, ListsAreBounded) {
  std::string text = "scene 1\nbounds 0 0 10 10\nspawn 1 1 0\n";
  for (std::uint32_t i = 1; i <= SRV_SCENE_NPCS; ++i)
    text += "npc " + std::to_string(i) + " plain 1 1\n";
  SrvScene s;
  std::string error;
  ASSERT_TRUE(SrvSceneParse(text, &s, &error)) << error;
  text += "npc 65 plain 1 1\n";
  EXPECT_FALSE(SrvSceneParse(text, &s, &error));
  EXPECT_EQ(error, "line 68: more than 64 NPCs");
  text = "scene 1\nbounds 0 0 10 10\nspawn 1 1 0\n";
  for (std::uint32_t i = 2; i < 2 + SRV_SCENE_MARKERS; ++i)
    text += "marker " + std::to_string(i) + " 1 1 image=7\n";
  ASSERT_TRUE(SrvSceneParse(text, &s, &error)) << error;
  text += "marker 200 1 1 image=7\n";
  EXPECT_FALSE(SrvSceneParse(text, &s, &error));
  EXPECT_EQ(error, "line 36: more than 32 markers");
}

// The client joins a dialogue's pieces as they come: in the shipped
// scenes every join lies at a space or a line break of the English texts
// (texts as "\n" in the file are breaks).
TEST(SrvScene, TheShippedDialoguesJoinAtABreak) {
  std::map<std::uint32_t, std::string> texts;
  std::ifstream en(std::string(QV_CONTENT_DIR) + "/texts/en.txt");
  ASSERT_TRUE(en);
  for (std::string line; std::getline(en, line);) {
    const std::size_t eq = line.find(" = ");
    if (line.empty() || line[0] == '#' || eq == std::string::npos)
      continue;
    texts[std::stoul(line.substr(0, eq))] = line.substr(eq + 3);
  }
  auto blank = [](const std::string& t, bool atEnd) {
    if (t.empty())
      return false;
    if (atEnd)
      return t.back() == ' ' || (t.size() >= 2 && t.compare(t.size() - 2, 2, "\\n") == 0);
    return t.front() == ' ' || t.compare(0, 2, "\\n") == 0;
  };
  int scenes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QV_CONTENT_DIR) + "/server")) {
    if (entry.path().extension() != ".scene")
      continue;
    ++scenes;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    SrvScene scene;
    std::string error;
    ASSERT_TRUE(SrvSceneParse(text.str(), &scene, &error)) << entry.path() << ": " << error;
    for (const SrvSceneNpc& npc : scene.npcs)
      for (std::size_t i = 1; i < npc.dialogue.size(); ++i) {
        const std::string& before = texts[npc.dialogue[i - 1]];
        const std::string& after = texts[npc.dialogue[i]];
        EXPECT_TRUE(blank(before, true) || blank(after, false))
            << entry.path().filename() << " NPC " << npc.key << ": \"" << before << "\" + \""
            << after << "\"";
      }
  }
  EXPECT_GT(scenes, 0);
}

}  // namespace
