// Progress over the real rows: markers and the record readers index by
// word, exploration, the mission bit sets, notice lines, titles and their
// tiers, completions, score history and boxes, experience ranges, the
// visibility request, the observed teams; refused rows, bounds, the reset.
#include <cmath>
#include <cstddef>

#include "game/char/chartest_util.h"
#include "game/const/consttest_util.h"
#include "tools/testing/qvtest.h"

namespace charprogress_test {

namespace {

using namespace CharTest;

CharMsgMarker Marker(u32 op, u32 id, float x, float y, const std::u16string& tooltip = u"") {
  CharMsgMarker m{};
  m.id = CHARMSG_MARKER;
  m.op = op;
  m.marker = id;
  m.pos[0] = x;
  m.pos[1] = y;
  m.flags = CHAR_MARKER_SHOWN;
  m.w4 = 4;
  m.teamColour = 2;
  m.w6 = 6;
  m.imageFile = 0x777;
  Put(m.tooltip, tooltip);
  return m;
}

CharMsgExplore Explore(u32 across, u32 down, u32 first, std::vector<u32> words) {
  CharMsgExplore m{};
  m.id = CHARMSG_EXPLORE;
  m.across = across;
  m.down = down;
  m.firstWord = first;
  m.count = u32(words.size());
  for (size_t i = 0; i < words.size(); ++i)
    m.words[i] = words[i];
  return m;
}

CharMsgBits Bits(u32 set, u32 first, std::vector<u32> words) {
  CharMsgBits m{};
  m.id = CHARMSG_BITS;
  m.set = set;
  m.firstWord = first;
  m.count = u32(words.size());
  for (size_t i = 0; i < words.size(); ++i)
    m.words[i] = words[i];
  return m;
}

CharMsgNotice Notice(u32 op, u32 flags, const std::u16string& coded) {
  CharMsgNotice m{};
  m.id = CHARMSG_NOTICE;
  m.op = op;
  m.flags = flags;
  Put(m.text, coded);
  return m;
}

CharMsgTitle Title(u32 title, u32 flags, u32 points, u32 tier, u32 nextTier, u32 nextPoints) {
  return CharMsgTitle{CHARMSG_TITLE, title, flags, points, tier, 100, nextTier, nextPoints, 9, 1};
}

std::vector<u32> Ids(const std::vector<UiMsg>& msgs) {
  std::vector<u32> ids;
  for (const UiMsg& m : msgs)
    ids.push_back(m.id);
  return ids;
}

class CharProgressTest : public CharClientTest {
 protected:
  void SetUp() override {
    ConstTablesReset();
    CharClientTest::SetUp();
  }
  void TearDown() override {
    CharClientTest::TearDown();
    ConstTablesReset();
  }
};

TEST(CharProgressRecords, MapMarkerWords) {
  static_assert(offsetof(MapMarker, id) == 0);
  static_assert(offsetof(MapMarker, x) == 4);
  static_assert(offsetof(MapMarker, y) == 8);
  static_assert(offsetof(MapMarker, flags) == 12);
  static_assert(offsetof(MapMarker, teamColor) == 20);
  static_assert(offsetof(MapMarker, imageFile) == 28);
  // Eight words and the tooltip, pointer-sized.
  static_assert(offsetof(MapMarker, tooltip) == 32);
  static_assert(sizeof(MapMarker) == 32 + sizeof(void*));
  SUCCEED();
}

TEST_F(CharProgressTest, MarkersAnnounceEveryChange) {
  struct Case {
    const char* what;
    CharMsgMarker row;
    bool raised;
  };
  const Case cases[] = {
      {"set", Marker(1, 5, 10, 20, Literal(u"Gate")), true},
      {"same again", Marker(1, 5, 10, 20, Literal(u"Gate")), false},
      {"moved", Marker(1, 5, 11, 20, Literal(u"Gate")), true},
      {"new tooltip", Marker(1, 5, 11, 20, Literal(u"Door")), true},
      {"another", Marker(1, 200, 1, 2), true},
      {"removed", Marker(0, 200, 0, 0), true},
      {"removed again", Marker(0, 200, 0, 0), false},
      {"id out of range", Marker(1, CHAR_MARKERS, 1, 2), false},
      {"no place", Marker(1, 6, NAN, 2), false},
      {"infinite", Marker(1, 6, INFINITY, 2), false},
      {"no such operation", Marker(2, 6, 1, 2), false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(c.row), 1);
    const std::vector<UiMsg> msgs = UiMsgs();
    ASSERT_EQ(msgs.size(), c.raised ? 1u : 0u) << c.what;
    if (c.raised) {
      EXPECT_EQ(msgs[0].id, 0x1000008fu) << c.what;
      EXPECT_EQ(msgs[0].As<UiMsgValue>().value, c.row.marker) << c.what;
    }
  }
  MapMarker marker{};
  ASSERT_TRUE(CharCliMarkerGet(5, &marker));
  EXPECT_EQ(marker.id, 5u);
  EXPECT_EQ(marker.x, 11.0f);
  EXPECT_EQ(marker.y, 20.0f);
  EXPECT_EQ(marker.flags, CHAR_MARKER_SHOWN);
  EXPECT_EQ(marker.word4, 4u);
  EXPECT_EQ(marker.teamColor, 2u);
  EXPECT_EQ(marker.word6, 6u);
  EXPECT_EQ(marker.imageFile, 0x777u);
  EXPECT_EQ(std::u16string(marker.tooltip), Literal(u"Door"));
  EXPECT_FALSE(CharCliMarkerGet(200, &marker));
  EXPECT_EQ(marker.id, 0u);
  EXPECT_EQ(marker.tooltip, nullptr);
  EXPECT_FALSE(CharCliMarkerGet(0xFFFFFFFF, &marker));
}

TEST_F(CharProgressTest, MarkerEnumSkipsFreeIds) {
  for (u32 id : {3u, 9u, 255u})
    ASSERT_EQ(Send(Marker(1, id, float(id), 0)), 1);
  std::vector<u32> ids;
  u32 index = 0;
  MapMarker marker{};
  while (CharCliMarkerEnum(&index, &marker)) {
    ids.push_back(marker.id);
    EXPECT_EQ(marker.tooltip, nullptr);
  }
  EXPECT_EQ(ids, (std::vector<u32>{3, 9, 255}));
}

TEST_F(CharProgressTest, TheFirstMarkerOfAMapWithoutACharacterIsWatched) {
  // Before the map is loaded nothing is watched.
  ASSERT_EQ(Send(Marker(1, 1, 0, 0)), 1);
  EXPECT_TRUE(AvCalls().empty());
  CharCliMapLoaded(CHAR_MAP_GAME);
  ASSERT_EQ(Send(Marker(1, 2, 0, 0)), 1);
  ASSERT_EQ(Send(Marker(1, 3, 0, 0)), 1);
  EXPECT_EQ(AvCalls(), (std::vector<std::string>{"AvSetMapMarker(2)"}));
}

TEST_F(CharProgressTest, APlayersMarkersAreNotWatched) {
  CharCliMapLoaded(CHAR_MAP_GAME);
  AddCharacter(8, CHAR_CLASS_MONSTER + 1);
  ASSERT_EQ(Send(GameMsgWord{CHARMSG_CONTROLLED, 8}), 1);
  AvCalls();
  ASSERT_EQ(Send(Marker(1, 2, 0, 0)), 1);
  EXPECT_TRUE(AvCalls().empty());
}

TEST_F(CharProgressTest, ExplorationGrid) {
  EXPECT_EQ(CharCliGetMapDims()[0], 0u);
  EXPECT_EQ(CharCliGetMapBits()[0], 0u);
  ASSERT_EQ(Send(Explore(64, 3, 1, {0xA, 0xB})), 1);
  EXPECT_EQ(UiIds(), (std::vector<u32>{0x1000008e}));
  EXPECT_EQ(CharCliGetMapDims()[0], 64u);
  EXPECT_EQ(CharCliGetMapDims()[1], 3u);
  const u32* bits = CharCliGetMapBits();
  EXPECT_EQ(bits[0], 0u);
  EXPECT_EQ(bits[1], 0xAu);
  EXPECT_EQ(bits[2], 0xBu);
  EXPECT_EQ(bits[5], 0u);
  // The last words of the grid, then refused rows.
  ASSERT_EQ(Send(Explore(64, 3, 5, {0xF})), 1);
  EXPECT_EQ(CharCliGetMapBits()[5], 0xFu);
  UiMsgs();
  for (const CharMsgExplore& row :
       {Explore(65, 3, 0, {1}), Explore(64, 3, 5, {1, 2}), Explore(64, 3, 0xFFFFFFFF, {1}),
        Explore(64, 4096, 0, {1}), Explore(4096, 64, 0, {1})})
    ASSERT_EQ(Send(row), 1);
  EXPECT_TRUE(UiIds().empty());
  EXPECT_EQ(CharCliGetMapDims()[0], 64u);
  // A new grid starts empty.
  ASSERT_EQ(Send(Explore(32, 2, 0, {})), 1);
  EXPECT_EQ(CharCliGetMapBits()[1], 0u);
}

TEST_F(CharProgressTest, BitSetsAndMissionStatus) {
  struct Case {
    u32 set;
    const u32* (*get)();
  };
  const Case cases[] = {
      {0, &CharCliGetMissionSetA},  {1, &CharCliGetMissionSetB},
      {2, &CharCliGetMissionSet2A}, {3, &CharCliGetMissionSet2B},
      {4, &CharCliGetMapBits83C},   {5, &CharCliGetMapBits518},
      {6, &CharCliGetUnlockedOutposts},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Send(Bits(c.set, 2, {0x100 + c.set, 0x200})), 1);
    EXPECT_EQ(UiIds(), (std::vector<u32>{0x100001ba})) << c.set;
    EXPECT_EQ(c.get()[1], 0u) << c.set;
    EXPECT_EQ(c.get()[2], 0x100 + c.set) << c.set;
    EXPECT_EQ(c.get()[3], 0x200u) << c.set;
    EXPECT_EQ(c.get()[CHAR_BITS_WORDS - 1], 0u) << c.set;
  }
  // Mission 64 + 8 = 72: word 2, bit 8. Set A holds 0x100, set B 0x101.
  EXPECT_EQ(CharCliGetMissionStatus(72), 3u);
  EXPECT_EQ(CharCliGetMissionStatus(64), 1u);   // only B's bit 0
  EXPECT_EQ(CharCliGetMissionStatus2(72), 3u);  // 2A 0x102, 2B 0x103
  EXPECT_EQ(CharCliGetMissionStatus2(65), 3u);
  EXPECT_EQ(CharCliGetMissionStatus(96 + 9), 3u);  // word 3 bit 9 in both
  EXPECT_EQ(CharCliGetMissionStatus(96 + 8), 0u);
  EXPECT_EQ(CharCliGetMissionStatus(0xFFFFFFFF), 0u);
  // Refused: no such set, past the end.
  for (const CharMsgBits& row : {Bits(7, 0, {1}), Bits(0, CHAR_BITS_WORDS - 1, {1, 2}),
                                 Bits(0, 0xFFFFFFFF, {1})})
    ASSERT_EQ(Send(row), 1);
  EXPECT_TRUE(UiIds().empty());
  EXPECT_EQ(CharCliGetMissionSetA()[0], 0u);
}

TEST_F(CharProgressTest, NoticeLinesKeepTheNewestSixtyFour) {
  ASSERT_EQ(Send(Notice(1, CHAR_NOTICE_HEADING | CHAR_NOTICE_NEW, Literal(u"Heading"))), 1);
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x10000147}));
  EXPECT_EQ(msgs[0].As<UiMsgBlurbLine>().flags, CHAR_NOTICE_HEADING | CHAR_NOTICE_NEW);
  for (u32 i = 0; i < CHAR_NOTICE_LINES; ++i)
    ASSERT_EQ(Send(Notice(1, 0, Literal(std::u16string(1, char16_t(u'a' + i % 26))))), 1);
  ASSERT_EQ(Send(Notice(3, 0, Literal(u"?"))), 1);  // no such operation
  EXPECT_EQ(UiIds().size(), size_t(CHAR_NOTICE_LINES));
  std::vector<CharNoticeLine> lines;
  u32 index = 0;
  CharNoticeLine line{};
  while (CharCliEnumNoticeLines(&index, &line))
    lines.push_back(line);
  ASSERT_EQ(lines.size(), size_t(CHAR_NOTICE_LINES));
  EXPECT_EQ(lines[0].flags, 0u);  // the heading made room
  EXPECT_EQ(std::u16string(lines[0].text), Literal(u"a"));
  EXPECT_EQ(line.text, nullptr);
  ASSERT_EQ(Send(Notice(0, 0, u"")), 1);
  EXPECT_EQ(UiIds(), (std::vector<u32>{0x10000148}));
  index = 0;
  EXPECT_FALSE(CharCliEnumNoticeLines(&index, &line));
}

TEST_F(CharProgressTest, TitlesAndTheirTiers) {
  ConstTestLoad("title",
                "row\tid\tname\ttiers\n"
                "0\t0\t2460\t1;100;2462;2463;2;500;2464;2465;0;2000;2466;2467\n"
                "1\t1\t2461\t1;10;2468;2469;2;50;2470;2471\n");
  ASSERT_EQ(Send(Title(1, CHAR_TITLE_POINTS_TENTHS, 123, 3, 4, 50)), 1);
  ASSERT_EQ(Send(Title(0, 0, 700, 1, 2, 2000)), 1);
  ASSERT_EQ(Send(Title(48, 0, 1, 1, 1, 1)), 1);  // no such title
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x10000065, 0x10000065}));
  EXPECT_EQ(msgs[0].As<UiMsgValue>().value, 1u);
  std::vector<u32> held;
  u32 iterator = 0;
  for (u32 t; (t = CharCliTitleEnum(&iterator)) != CHAR_TITLE_NONE;)
    held.push_back(t);
  EXPECT_EQ(held, (std::vector<u32>{0, 1}));
  EXPECT_EQ(CharCliTitleGetValue(1), 1u);
  EXPECT_EQ(CharCliTitleGetValue(2), 0u);
  EXPECT_EQ(CharCliTitleGet(2), nullptr);
  const CharTitle* title = CharCliTitleGet(1);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->points, 123u);
  EXPECT_EQ(title->tier, 3u);
  EXPECT_EQ(title->nextPoints, 50u);
  EXPECT_EQ(title->word, 9u);
  EXPECT_EQ(title->lowestTier, 1u);

  // Tiers count through every title: title 0's three, then title 1's two.
  struct Case {
    u32 tier;
    u32 title, rank, value, flags, male, female;
  };
  const Case cases[] = {
      {0, 0, 1, 100, 0, 2462, 2463},
      {2, 0, 0, 2000, CHAR_TIER_UNRANKED, 2466, 2467},
      {3, 1, 1, 10, 0, 2468, 2469},
      {4, 1, 2, 50, 0, 2470, 2471},
  };
  for (const Case& c : cases) {
    const CharTitleTier* tier = CharCliTitleTierGet(c.tier);
    ASSERT_NE(tier, nullptr) << c.tier;
    EXPECT_EQ(tier->title, c.title) << c.tier;
    EXPECT_EQ(tier->rank, c.rank) << c.tier;
    EXPECT_EQ(tier->value, c.value) << c.tier;
    EXPECT_EQ(tier->flags, c.flags) << c.tier;
    EXPECT_EQ(std::u16string(CharCliTitleTierGetName(c.tier, 0)),
              std::u16string(TextEncode(c.male)))
        << c.tier;
    EXPECT_EQ(std::u16string(CharCliTitleTierGetName(c.tier, 1, 1)),
              std::u16string(TextEncode(c.female)))
        << c.tier;
  }
  EXPECT_EQ(CharCliTitleTierGet(5), nullptr);
  EXPECT_EQ(CharCliTitleTierGetName(5, 0), nullptr);
  EXPECT_EQ(std::u16string(CharCliTitleGetCurrentName(1)), std::u16string(TextEncode(2468)));
  EXPECT_EQ(std::u16string(CharCliTitleGetNextName(1)), std::u16string(TextEncode(2470)));
  EXPECT_EQ(CharCliTitleGetCurrentName(2), nullptr);
  // Without a next tier there is no next name.
  ASSERT_EQ(Send(Title(1, 0, 60, 4, 4, CHAR_TITLE_NONE)), 1);
  EXPECT_EQ(CharCliTitleGetNextName(1), nullptr);
}

TEST_F(CharProgressTest, TitleRankInTenthsOrWholeNumbers) {
  struct Case {
    u32 flags, points;
    std::u16string shown;
  };
  const Case cases[] = {
      {CHAR_TITLE_POINTS_TENTHS, 1234, u"123.4"},
      {CHAR_TITLE_POINTS_TENTHS, 7, u"0.7"},
      {0, 1234, u"1234"},
      {2, 0, u"0"},
      {0, 0xFFFFFFFF, u"4294967295"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(CharCliFormatTitleRank(c.flags, c.points)), Literal(c.shown))
        << c.points;
}

TEST_F(CharProgressTest, CompletionsByKind) {
  for (u32 kind = 0; kind < 5; ++kind) {
    CharMsgCompletion m{};
    m.id = CHARMSG_COMPLETION;
    m.kind = kind;
    m.medal = 2;
    m.flags1 = 3;
    m.flags2 = 4;
    Put(m.notes, Literal(u"Well done"));
    m.count = 2;
    m.row[0] = {1, 2, 3, 4};
    m.row[1] = {5, 6, 7, 8};
    ASSERT_EQ(Send(m), 1);
    const std::vector<UiMsg> msgs = UiMsgs();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].id, 0x10000150u + kind);
    const UiMsgCompletion c = msgs[0].As<UiMsgCompletion>();
    EXPECT_EQ(c.count, 2u);
    EXPECT_EQ(c.medal, 2u);
    EXPECT_EQ(c.flags1, 3u);
    EXPECT_EQ(c.flags2, 4u);
  }
  CharMsgCompletion bad{};
  bad.id = CHARMSG_COMPLETION;
  bad.kind = 5;
  ASSERT_EQ(Send(bad), 1);
  EXPECT_TRUE(UiIds().empty());
}

TEST_F(CharProgressTest, ScoreHistory) {
  CharScoreSlice slice{};
  EXPECT_EQ(CharCliScoreGetTimeSlice(&slice), 0u);
  ASSERT_EQ(Send(CharMsgScoreSample{CHARMSG_SCORE_SAMPLE, 3, 1, 200}), 1);
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x10000159, 0x1000015a}));
  EXPECT_EQ(msgs[1].As<UiMsgValue>().value, 1u);
  AgentUpdate(2000);
  ASSERT_EQ(Send(CharMsgScoreSample{CHARMSG_SCORE_SAMPLE, 3, 1, 201}), 1);
  ASSERT_EQ(Send(CharMsgScoreSample{CHARMSG_SCORE_SAMPLE, 5, 0, 9}), 1);
  EXPECT_EQ(UiIds(), (std::vector<u32>{0x1000015a, 0x10000159, 0x1000015a}));
  // Refused: team 0, type 3.
  for (const CharMsgScoreSample& row : {CharMsgScoreSample{CHARMSG_SCORE_SAMPLE, 0, 0, 1},
                                        CharMsgScoreSample{CHARMSG_SCORE_SAMPLE, 3, 3, 1}})
    ASSERT_EQ(Send(row), 1);
  EXPECT_TRUE(UiIds().empty());
  std::vector<u32> teams;
  u32 iterator = 0;
  for (u32 t; (t = CharCliScoreEnumTeams(&iterator)) != 0;)
    teams.push_back(t);
  EXPECT_EQ(teams, (std::vector<u32>{3, 5}));
  std::vector<u8> series{9, 9, 9};
  CharCliScoreEnumSeries(3, 1, &series);
  EXPECT_EQ(series, (std::vector<u8>{200, 201}));
  CharCliScoreEnumSeries(3, 0, &series);
  EXPECT_TRUE(series.empty());
  CharCliScoreEnumSeries(4, 0, &series);
  EXPECT_TRUE(series.empty());
  ASSERT_EQ(CharCliScoreGetTimeSlice(&slice), 1u);
  EXPECT_EQ(slice.team, 5u);
  EXPECT_EQ(slice.type, 0u);
  EXPECT_EQ(slice.value, 9u);
  EXPECT_EQ(slice.time, AgentGetTime());
}

TEST_F(CharProgressTest, ScoreHistoryKeepsItsBounds) {
  for (u32 i = 0; i < CHAR_SCORE_SAMPLES + 10; ++i)
    ASSERT_EQ(Send(CharMsgScoreSample{CHARMSG_SCORE_SAMPLE, 1, 2, i % 256}), 1);
  for (u32 team = 2; team <= CHAR_SCORE_TEAMS + 3; ++team)
    ASSERT_EQ(Send(CharMsgScoreSample{CHARMSG_SCORE_SAMPLE, team, 0, 1}), 1);
  std::vector<u8> series;
  CharCliScoreEnumSeries(1, 2, &series);
  ASSERT_EQ(series.size(), size_t(CHAR_SCORE_SAMPLES));
  EXPECT_EQ(series.front(), 10u);  // the oldest ten made room
  EXPECT_EQ(series.back(), u8((CHAR_SCORE_SAMPLES + 9) % 256));
  u32 iterator = 0, count = 0;
  while (CharCliScoreEnumTeams(&iterator))
    ++count;
  EXPECT_EQ(count, CHAR_SCORE_TEAMS);
}

TEST_F(CharProgressTest, ScoreBoxes) {
  CharMsgScoreBox m{CHARMSG_SCORE_BOX, 5, 0, 2, {11, 12}};
  ASSERT_EQ(Send(m), 1);
  m.remove = 1;
  ASSERT_EQ(Send(m), 1);
  m.box = 6;
  ASSERT_EQ(Send(m), 1);
  const std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x100000af, 0x100000b0}));
  const UiMsgScoreBox box = msgs[0].As<UiMsgScoreBox>();
  EXPECT_EQ(box.box, 5u);
  EXPECT_EQ(box.words[1], 12u);
  EXPECT_EQ(box.words[2], 0u);
  EXPECT_EQ(msgs[1].As<UiMsgValue>().value, 5u);
}

// The score summary's texts, read while the broadcast runs.
struct SeenSummary {
  static inline std::vector<UiMsgScoreSummary> records;
  static inline std::vector<std::pair<std::u16string, std::u16string>> texts;
  static u32 Proc(const FrameMsgHeader* hdr, void* msg, void* param) {
    if (hdr->msgId == UI_MSG_SCORE_SUMMARY) {
      const auto* m = static_cast<const UiMsgScoreSummary*>(msg);
      records.push_back(*m);
      texts.emplace_back(m->textA ? m->textA : u"(null)", m->textB ? m->textB : u"(null)");
    }
    return FrameCallBaseProc(hdr, msg, param);
  }
};

TEST_F(CharProgressTest, ScoreSummaryReachesTheGameViewWithItsTexts) {
  const u32 frame = FrameCreate(0, 0, 0, &SeenSummary::Proc, nullptr, nullptr);
  FrameRegisterMessage(frame, UI_MSG_SCORE_SUMMARY);
  struct Case {
    const char* what;
    u32 colourA;
    std::u16string textA;
    u32 colourB;
    std::u16string textB;
    std::u16string shownA, shownB;
  };
  const std::u16string red = Literal(u"Red 12"), blue = Literal(u"Blue 9");
  const Case cases[] = {
      {"two team texts", 2, red, 3, blue, red, blue},
      {"one text, no colours", 0, Literal(u"Hold the altar"), 0, u"", Literal(u"Hold the altar"), u""},
      {"a broken text is shown as none", 2, u"\x3no end", 3, blue, u"", blue},
      {"colours out of the table pass to the colour table", 99, red, 0, u"", red, u""},
  };
  for (const Case& c : cases) {
    SeenSummary::records.clear();
    SeenSummary::texts.clear();
    CharMsgScoreSummary m{};
    m.id = CHARMSG_SCORE_SUMMARY;
    m.colourA = c.colourA;
    Put(m.textA, c.textA);
    m.colourB = c.colourB;
    Put(m.textB, c.textB);
    ASSERT_EQ(Send(m), 1) << c.what;
    EXPECT_EQ(UiIds(), (std::vector<u32>{0x10000158})) << c.what;
    ASSERT_EQ(SeenSummary::records.size(), 1u) << c.what;
    EXPECT_EQ(SeenSummary::records[0].colourA, c.colourA) << c.what;
    EXPECT_EQ(SeenSummary::records[0].colourB, c.colourB) << c.what;
    EXPECT_EQ(SeenSummary::texts[0].first, c.shownA) << c.what;
    EXPECT_EQ(SeenSummary::texts[0].second, c.shownB) << c.what;
  }
  FrameDestroy(frame);
}

TEST_F(CharProgressTest, ExperienceRanges) {
  ConstTestLoad("xp", "row\texperience\n0\t0\n1\t600\n2\t1400\n3\t2400\n");
  struct Case {
    u32 experience, start, end;
  };
  const Case cases[] = {
      {0, 0, 600},         {599, 0, 600},  {600, 600, 1400},
      {2399, 1400, 2400},  {2400, 2400, CHAR_EXPERIENCE_LAST},
      {0xFFFFFFFF, 2400, CHAR_EXPERIENCE_LAST},
  };
  for (const Case& c : cases) {
    u32 start = 1, end = 1;
    CharCliExperienceGetSkillRange(c.experience, &start, &end);
    EXPECT_EQ(start, c.start) << c.experience;
    EXPECT_EQ(end, c.end) << c.experience;
  }
}

TEST_F(CharProgressTest, VisibilityIsSetAtOnce) {
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_CHAR_VALUE, 30, 0x3}), 1);
  UiMsgs();
  CharCliSetVisibilityFlag(0xC, 0xF);
  std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x1000006b}));
  EXPECT_EQ(msgs[0].As<UiMsgVisibility>().changedMask, 0xFu);
  EXPECT_EQ(msgs[0].As<UiMsgVisibility>().flags, 0xCu);
  EXPECT_EQ(CharCliGetVisibilityFlags(), 0xCu);
  // Bits outside the mask stay; no change raises nothing.
  CharCliSetVisibilityFlag(0xFF, 0x0);
  EXPECT_TRUE(UiIds().empty());
  EXPECT_EQ(CharCliGetVisibilityFlags(), 0xCu);
}

// The tokens the observed-teams broadcast carries, read while it runs.
struct SeenTokens {
  static inline std::vector<u32> tokens;
  static u32 Proc(const FrameMsgHeader* hdr, void* msg, void* param) {
    if (hdr->msgId == UI_MSG_OBSERVED_TEAMS) {
      const auto* m = static_cast<const UiMsgObservedTeams*>(msg);
      tokens.assign(m->tokens, m->tokens + m->count);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }
};

TEST_F(CharProgressTest, ObservedTeamsAreThePlayersTeams) {
  const u32 frame = FrameCreate(0, 0, 0, &SeenTokens::Proc, nullptr, nullptr);
  FrameRegisterMessage(frame, UI_MSG_OBSERVED_TEAMS);
  AddCharacter(1, CHAR_CLASS_PLAYER + 1, 1);
  AddCharacter(2, CHAR_CLASS_PLAYER + 2, 2);
  AddCharacter(3, CHAR_CLASS_PLAYER + 3, 3);
  AddCharacter(4, CHAR_CLASS_MONSTER + 1);  // no player
  const std::pair<u32, u32> teams[] = {{1, 20}, {2, 10}, {3, 20}, {4, 30}};
  for (const auto& [agent, token] : teams)
    ASSERT_EQ(Send(AgentMsgTeam{AGENT_TEAM, agent, token}), 1);
  UiMsgs();
  CharCliObserverUpdate();
  EXPECT_EQ(UiIds(), (std::vector<u32>{0x1000010c}));
  EXPECT_EQ(SeenTokens::tokens, (std::vector<u32>{10, 20}));
}

// The knots a compass stroke carries, read while the broadcast runs.
struct SeenKnots {
  static inline std::vector<std::pair<s32, s32>> knots;
  static u32 Proc(const FrameMsgHeader* hdr, void* msg, void* param) {
    if (hdr->msgId == UI_MSG_COMPASS_DRAWING) {
      const auto* m = static_cast<const UiMsgCompassDrawing*>(msg);
      for (u32 i = 0; i < m->count; ++i)
        knots.emplace_back(m->knots[i][0], m->knots[i][1]);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }
};

TEST_F(CharProgressTest, CompassStrokesAndPings) {
  const u32 frame = FrameCreate(0, 0, 0, &SeenKnots::Proc, nullptr, nullptr);
  FrameRegisterMessage(frame, UI_MSG_COMPASS_DRAWING);
  SeenKnots::knots.clear();
  auto knot = [](s32 x, s32 y) { return (u32(y) << 16) | (u32(x) & 0xFFFF); };
  CharMsgCompass stroke{CHARMSG_COMPASS, 0, 7, 3, 0, 3, {knot(1, 2), knot(-1, -2), knot(300, -300)}};
  ASSERT_EQ(Send(stroke), 1);
  CharMsgCompass ping{CHARMSG_COMPASS, 1, 7, 0, 0xFF00FF00, 1, {knot(-5, 6)}};
  ASSERT_EQ(Send(ping), 1);
  CharMsgCompass empty{CHARMSG_COMPASS, 0, 7, 4, 0, 0, {}};
  CharMsgCompass kind{CHARMSG_COMPASS, 2, 7, 4, 0, 1, {1}};
  ASSERT_EQ(Send(empty), 1);
  ASSERT_EQ(Send(kind), 1);
  const std::vector<UiMsg> msgs = UiMsgs();
  ASSERT_EQ(Ids(msgs), (std::vector<u32>{0x1000009c, 0x1000009d}));
  const UiMsgCompassDrawing drawing = msgs[0].As<UiMsgCompassDrawing>();
  EXPECT_EQ(drawing.sender, 7u);
  EXPECT_EQ(drawing.stroke, 3u);
  EXPECT_EQ(drawing.count, 3u);
  EXPECT_EQ(SeenKnots::knots, (std::vector<std::pair<s32, s32>>{{1, 2}, {-1, -2}, {300, -300}}));
  const UiMsgCompassPing p = msgs[1].As<UiMsgCompassPing>();
  EXPECT_EQ(p.x, -5);
  EXPECT_EQ(p.y, 6);
  EXPECT_EQ(p.color, 0xFF00FF00u);
}

TEST_F(CharProgressTest, ResetEmptiesProgress) {
  ASSERT_EQ(Send(Marker(1, 5, 1, 1)), 1);
  ASSERT_EQ(Send(Explore(32, 1, 0, {1})), 1);
  ASSERT_EQ(Send(Bits(0, 0, {1})), 1);
  ASSERT_EQ(Send(Notice(1, 0, Literal(u"x"))), 1);
  ASSERT_EQ(Send(Title(0, 0, 1, 0, 1, 2)), 1);
  ASSERT_EQ(Send(CharMsgScoreSample{CHARMSG_SCORE_SAMPLE, 1, 0, 1}), 1);
  CharCliReset();
  MapMarker marker{};
  EXPECT_FALSE(CharCliMarkerGet(5, &marker));
  EXPECT_EQ(CharCliGetMapDims()[0], 0u);
  EXPECT_EQ(CharCliGetMissionSetA()[0], 0u);
  u32 index = 0;
  CharNoticeLine line{};
  EXPECT_FALSE(CharCliEnumNoticeLines(&index, &line));
  u32 iterator = 0;
  EXPECT_EQ(CharCliTitleEnum(&iterator), CHAR_TITLE_NONE);
  iterator = 0;
  EXPECT_EQ(CharCliScoreEnumTeams(&iterator), 0u);
  CharScoreSlice slice{};
  EXPECT_EQ(CharCliScoreGetTimeSlice(&slice), 0u);
}

}  // namespace

}  // namespace charprogress_test
