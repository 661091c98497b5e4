// The compass frame over the real character client and a scripted game
// server: layers made by the first paint, a click that pings and sends one
// knot, strokes and pings the server relays, the flag buttons by the heroes
// in the party, the hero keys and the flags the server answers.
#include "game/ui/game/compass/compass.h"

#include <array>
#include <cmath>

#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grmodel.h"
#include "game/ui/game/compass/compasstarget.h"
#include "game/ui/game/compass/compasstest_util.h"

namespace compasstest {

namespace {

constexpr u32 CTL_KEY = 74, CTL_DRAGGED = 76, CTL_PLACED = 77;

// Frame messages as the frame system delivers them.
void Deliver(u32 frame, u32 msgId, void* msg) {
  IFrame::Send(IFrame::FromId(frame), msgId, msg, nullptr);
}

u32 Knot(s32 x, s32 y) {
  return (u32(y) << 16) | (u32(x) & 0xFFFF);
}

}  // namespace

class CompassFrameTest : public CompassTest {
 protected:
  // A compass of 100 x 110 whose layers the first paint made.
  Compass* Make() {
    const float pos[2] = {0, 0}, screen[2] = {1024, 768}, size[2] = {100, 110};
    FrameSetRect(m_frame, pos, screen);
    compass = FrameCreate(m_frame, 0, 13, &CompassFrameProc, nullptr, nullptr);
    EXPECT_NE(compass, 0u);
    FrameSetRect(compass, pos, size);
    FrameLayoutPass();
    FrameContentTick(0);
    Compass* c = CompassOf(compass);
    EXPECT_NE(c, nullptr);
    return c;
  }
  void Mouse(u32 msgId, float x, float y) {
    FrameMouseMsg m{};
    m.x = x;
    m.y = y;
    Deliver(compass, msgId, &m);
  }
  u32 compass = 0;
};

TEST_F(CompassFrameTest, FirstPaintMakesTheLayersInTheLayerRect) {
  Compass* c = Make();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->canvas, nullptr);
  ASSERT_NE(c->markers, nullptr);
  ASSERT_NE(c->map, nullptr);
  EXPECT_EQ(c->arc, nullptr) << "no heroes, no party: no flag buttons";
  EXPECT_FLOAT_EQ(c->geometry.rect[1], 10);
  EXPECT_FLOAT_EQ(c->geometry.rect[3], 110);
  const float avail[2] = {100, 200};
  float size[2];
  FrameMeasure(size, compass, avail);
  EXPECT_FLOAT_EQ(size[0], 100);
  EXPECT_FLOAT_EQ(size[1], 110);
  // Hit queries: the disc answers, its corners let the mouse through.
  struct Case {
    float x, y;
    u32 element;
  } cases[] = {{50, 60, 1}, {2, 12, 0}, {50, 5, 0}};
  for (const Case& h : cases) {
    u32 element = 7;
    FrameHitTestMsg m{{h.x, h.y}, {100, 110}, &element};
    Deliver(compass, FRAME_MSG_HIT_TEST_CLIENT, &m);
    EXPECT_EQ(element, h.element) << h.x << ", " << h.y;
  }
}

TEST_F(CompassFrameTest, AClickPingsRedAndSendsOneKnot) {
  Compass* c = Make();
  ASSERT_NE(c, nullptr);
  Mouse(FRAME_MSG_MOUSE_DOWN, 60, 70);
  Mouse(FRAME_MSG_CLICK, 60, 70);
  ASSERT_EQ(c->canvas->GetPingCount(), 1u);
  EXPECT_EQ(c->canvas->GetPing(0).colour, COMPASS_RED);
  TimeAdvance(300);
  CompassOnPreRender(c, 0.3f);
  const std::vector<CharMsgCompassDraw> sent = Drawings();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].count, 1u);
  // The world point under (60, 70): the controlled character at the centre.
  float world[2];
  const float point[2] = {60, 70};
  CompassCanvasToWorld(point, c->geometry.rect, world);
  s32 knot[2];
  CompassWorldToKnot(world[0], world[1], knot);
  EXPECT_EQ(sent[0].knot[0], Knot(knot[0], knot[1]));
}

TEST_F(CompassFrameTest, RelayedDrawingsBecomeStrokesAndPings) {
  Compass* c = Make();
  ASSERT_NE(c, nullptr);
  struct Case {
    const char* name;
    u32 kind, stroke, count;
    std::vector<u32> knots;
    u32 pings, strokes;
    float pingX, pingY;
  } cases[] = {
      {"one knot of a new stroke: a ping", 0, 4, 1, {Knot(-1, 2)}, 1, 0, -96, 192},
      {"x 0xFFFF is -1", 0, 5, 1, {0x0003FFFF}, 2, 0, -96, 288},
      {"five knots: a stroke", 0, 6, 5, {1, 2, 3, 4, 5}, 2, 1, 0, 0},
      {"a ping message", 1, 0, 1, {Knot(10, -10)}, 3, 1, 960, -960},
  };
  for (const Case& k : cases) {
    CharMsgCompass m{};
    m.id = CHARMSG_COMPASS;
    m.kind = k.kind;
    m.sender = 3;
    m.stroke = k.stroke;
    m.colour = COMPASS_RED;
    m.count = k.count;
    for (u32 i = 0; i < k.knots.size() && i < CHARMSG_COMPASS_KNOTS; ++i)
      m.knot[i] = k.knots[i];
    ASSERT_EQ(Send(m), 1) << k.name;
    EXPECT_EQ(c->canvas->GetPingCount(), k.pings) << k.name;
    EXPECT_EQ(c->canvas->GetStrokes().size(), k.strokes) << k.name;
    if (k.pingX != 0 || k.pingY != 0) {
      const CompassPing& p = c->canvas->GetPing(c->canvas->GetPingCount() - 1);
      EXPECT_FLOAT_EQ(p.x, k.pingX) << k.name;
      EXPECT_FLOAT_EQ(p.y, k.pingY) << k.name;
    }
  }
}

TEST_F(CompassFrameTest, FlagButtonsFollowTheHeroesInTheParty) {
  struct Case {
    const char* name;
    u32 heroes;
    u32 mapKind;
    bool available[4];
  } cases[] = {
      {"two heroes", 2, MISSION_MAP_GAME, {true, true, true, false}},
      {"one hero", 1, MISSION_MAP_GAME, {true, true, false, false}},
      {"no heroes, no party", 0, MISSION_MAP_GAME, {false, false, false, false}},
      {"an outpost", 3, MISSION_MAP_OUTPOST, {false, false, false, false}},
  };
  for (const Case& k : cases) {
    Heroes(k.heroes);
    IMissionGetState()->mapKind = k.mapKind;
    for (u32 f = 0; f < 4; ++f)
      EXPECT_EQ(CompassIsFlagAvailable(f), k.available[f]) << k.name << " flag " << f;
  }
  IMissionGetState()->mapKind = MISSION_MAP_GAME;
  Heroes(2);
  Compass* c = Make();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->arc, nullptr) << "heroes in a game map: the flag buttons";
}

TEST_F(CompassFrameTest, HeroKeyTwiceWithinTheTimerClearsItsFlag) {
  Heroes(2);
  ICharGetState()->heroes.active[1].flagX = 300;
  ICharGetState()->heroes.active[1].flagY = 400;
  Compass* c = Make();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->arc, nullptr);
  EXPECT_EQ(FrameSendMessage(compass, CTL_PLACED, FrameMsgValue(2), nullptr), 1u);
  // Twice within 0.2 s: the placed hero-2 flag is removed, nothing dragged.
  FrameSendMessage(compass, CTL_KEY, FrameMsgValue(2), nullptr);
  FrameRunTimers(0.1f);
  FrameSendMessage(compass, CTL_KEY, FrameMsgValue(2), nullptr);
  FrameRunTimers(0.3f);
  EXPECT_EQ(FrameSendMessage(compass, CTL_DRAGGED, nullptr, nullptr), COMPASS_FLAG_NONE);
  std::vector<GameSentMsg> sent = FlagsSent();
  ASSERT_EQ(sent.size(), 1u);
  const CharMsgHeroFlag removed = sent[0].As<CharMsgHeroFlag>();
  EXPECT_EQ(removed.id, u32(CHARMSG_SEND_HERO_FLAG));
  EXPECT_EQ(removed.heroAgent, 12u);
  EXPECT_TRUE(std::isinf(removed.point.x));
  // Once: the hero-1 flag is taken up when the timer fires; pressing its key
  // again ends that drag at the next timer.
  FrameSendMessage(compass, CTL_KEY, FrameMsgValue(1), nullptr);
  EXPECT_EQ(FrameSendMessage(compass, CTL_DRAGGED, nullptr, nullptr), COMPASS_FLAG_NONE);
  FrameRunTimers(0.25f);
  EXPECT_EQ(FrameSendMessage(compass, CTL_DRAGGED, nullptr, nullptr), 1u);
  FrameSendMessage(compass, CTL_KEY, FrameMsgValue(1), nullptr);
  FrameRunTimers(0.25f);
  EXPECT_EQ(FrameSendMessage(compass, CTL_DRAGGED, nullptr, nullptr), COMPASS_FLAG_NONE);
  // A key of a flag that is not available does nothing.
  FrameSendMessage(compass, CTL_KEY, FrameMsgValue(3), nullptr);
  FrameRunTimers(0.25f);
  EXPECT_EQ(FrameSendMessage(compass, CTL_DRAGGED, nullptr, nullptr), COMPASS_FLAG_NONE);
  EXPECT_TRUE(FlagsSent().empty());
}

TEST_F(CompassFrameTest, PartyFlagPlacedOnTheCompassComesBackAndMovesTheMarker) {
  Heroes(1);
  Compass* c = Make();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->arc, nullptr);
  // The party flag's button (flag 0), then a drop on the disc.
  float button[4];
  CompassAiControlButtonRect(0, c->geometry.side, button);
  const float bx = (button[0] + button[2]) / 2, by = (button[1] + button[3]) / 2;
  const CompassButtonHit hit = c->arc->ButtonAt(std::array<float, 2>{bx, by + 4}.data());
  ASSERT_EQ(hit.button, 0u);
  Mouse(FRAME_MSG_CLICK, bx, by + 4);
  EXPECT_EQ(FrameSendMessage(compass, CTL_DRAGGED, nullptr, nullptr), 0u);
  FrameDragMsg drop{};
  drop.x = 50;
  drop.y = 90;
  Deliver(compass, FRAME_MSG_DRAG_TARGET, &drop);
  EXPECT_EQ(FrameSendMessage(compass, CTL_DRAGGED, nullptr, nullptr), COMPASS_FLAG_NONE);
  std::vector<GameSentMsg> sent = FlagsSent();
  ASSERT_EQ(sent.size(), 1u);
  const CharMsgPointWord placed = sent[0].As<CharMsgPointWord>();
  EXPECT_EQ(placed.id, u32(CHARMSG_SEND_PARTY_FLAG));
  float world[2];
  const float point[2] = {50, 90};
  CompassCanvasToWorld(point, c->geometry.rect, world);
  EXPECT_FLOAT_EQ(placed.point.x, world[0]);
  EXPECT_FLOAT_EQ(placed.point.y, world[1]);
  EXPECT_EQ(c->canvas->GetFlag(0).model, nullptr) << "shown when the server answers";
  // The server's answer (rx 76) places the marker.
  CharMsgPointWord answer{};
  answer.id = CHARMSG_PARTY_FLAG;
  answer.point = placed.point;
  ASSERT_EQ(Send(answer), 1);
  EXPECT_NE(c->canvas->GetFlag(0).model, nullptr);
  EXPECT_FLOAT_EQ(c->canvas->GetFlag(0).x, world[0]);
  EXPECT_EQ(FrameSendMessage(compass, CTL_PLACED, FrameMsgValue(0), nullptr), 1u);
}

TEST_F(CompassFrameTest, QuestMarkerMessagesSetAndClearTheQuest) {
  Compass* c = Make();
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->agents, nullptr);
  constexpr float kFar = 20000;
  struct Case {
    const char* name;
    u32 id;
    QuestMarkerMsg msg;
    bool shown;
    s32 quest;
    bool effect;  // the quest effect (child 0) exists
  } cases[] = {
      {"a marker set", UI_MSG_QUEST_MARKER_SET, {7, 500, kFar, 0, 0, 0, 0}, true, 7, true},
      {"another quest removed", UI_MSG_QUEST_REMOVED, {8}, true, 7, true},
      {"its quest removed", UI_MSG_QUEST_REMOVED, {7}, false, 7, false},
      {"made active with a marker", UI_MSG_QUEST_ACTIVE_SET, {9, 100, 100, 0, 0, 0, 0}, true, 9,
       true},
      {"a marker of no place clears it", UI_MSG_QUEST_FOCUS, {9, NONE, NONE, 0, 0, 0, 0}, false,
       9, false},
      {"updated with a marker", UI_MSG_QUEST_ADDED, {9, 100, 100, 0, 0, 0, 0}, true, 9, true},
      {"no active quest any more", UI_MSG_QUEST_ACTIVE_CLEARED, {}, false, 9, false},
  };
  for (const Case& k : cases) {
    QuestMarkerMsg msg = k.msg;
    FrameBroadcastMessage(k.id, &msg, nullptr);
    EXPECT_EQ(c->agents->IsQuestShown(), k.shown) << k.name;
    EXPECT_EQ(c->agents->GetQuestId(), k.quest) << k.name;
    EXPECT_EQ(FrameGetChild(compass, 0) != 0, k.effect) << k.name;
  }
  // Far away, the quest is an arrow on the rim.
  QuestMarkerMsg far{3, 0, kFar, 0, 0, 0, 0};
  FrameBroadcastMessage(UI_MSG_QUEST_MARKER_SET, &far, nullptr);
  CompassOnPreRender(c, 0.1f);
  EXPECT_TRUE(c->agents->GetQuestLook().arrow);
}

// The quest effect's rings are quads of -1..1 about the effect's centre,
// scaled by its base size (65) times its swell: the inner ring spans twice
// the base size at full swell, the outer 1.65 times that.
TEST_F(CompassFrameTest, TheQuestEffectsRingsSpanTwiceItsBaseSize) {
  Compass* c = Make();
  ASSERT_NE(c, nullptr);
  QuestMarkerMsg set{7, 500, 500, 0, 0, 0, 0};
  FrameBroadcastMessage(UI_MSG_QUEST_MARKER_SET, &set, nullptr);
  const u32 effect = FrameGetChild(compass, 0);
  ASSERT_NE(effect, 0u);
  FrameLayoutPass();
  FrameContentTick(0);
  const std::vector<HGrModel>* rings = IFrame::ContentLayer(IFrame::FromId(effect), 4);
  ASSERT_NE(rings, nullptr);
  ASSERT_EQ(rings->size(), 2u);
  MathSmooth1 swell{0.5f, 0.0001f, 0, 0};
  float t = 0;
  for (float dt : {0.1f, 0.2f, 0.15f}) {
    Deliver(effect, FRAME_MSG_PRE_RENDER, &dt);
    t += dt;
    const float scale = 65 * CompassQuestEffectScale(&swell, t, dt);
    const float factors[2] = {1, 1.65f};
    for (u32 i = 0; i < 2; ++i) {
      const GrMatrix* w = IGrModelGetWorldTransform(IGrModelFromHandle((*rings)[i]), 0);
      ASSERT_NE(w, nullptr);
      EXPECT_NEAR(std::hypot(w->m00, w->m01), scale * factors[i], 1e-2)
          << "ring " << i << " at " << t << " s";
    }
  }
}

TEST_F(CompassFrameTest, AShownPathReplacesTheLastOne) {
  Compass* c = Make();
  ASSERT_NE(c, nullptr);
  const float first[3][2] = {{0, 0}, {500, 200}, {900, 900}};
  CompassPathMsg path{3, first};
  FrameSendMessage(compass, 73, &path, nullptr);
  const float second[2][2] = {{-100, 0}, {-400, -300}};
  path = {2, second};
  FrameSendMessage(compass, 73, &path, nullptr);
  ASSERT_EQ(c->canvas->GetStrokes().size(), 1u);
  const CompassStroke& shown = c->canvas->GetStrokes()[0];
  EXPECT_EQ(shown.sender, COMPASS_SENDER_PATH);
  EXPECT_EQ(shown.colour, COMPASS_PATH_COLOUR);
  ASSERT_EQ(shown.knots.size(), 2u);
  EXPECT_FLOAT_EQ(shown.knots[1].x, -400);
}

}  // namespace compasstest
