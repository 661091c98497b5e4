// The card carousel's geometry (card positions, the arc, the scroll limit,
// the keyboard search) and its picking through the frame system.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/rtl/handle.h"
#include "engine/controls/ctltest_util.h"
#include "engine/gr/grsolid.h"
#include "game/ui/uicardselect.h"
#include "tools/content/contentsrc.h"

namespace {

TEST(UiCardSelectGeometry, ShortRowsAreCentredAndNeverScroll) {
  // n <= v - 2: the limit is negative or the row fits; value and target
  // stay at 0 whatever they were.
  for (u32 v : {4u, 5u, 8u}) {
    for (u32 n = 0; n + 2 <= v; ++n) {
      MathSmooth1 scroll = {0.5f, 0.3f, -0.4f, 0};
      UiCardSelectClampScroll(n, v, &scroll);
      EXPECT_EQ(scroll.value, 0.0f) << n << " of " << v;
      EXPECT_EQ(scroll.target, 0.0f) << n << " of " << v;
      if (n) {
        const float first = UiCardSelectCardParam(n, v, 0, 0);
        const float last = UiCardSelectCardParam(n, v, n - 1, 0);
        EXPECT_NEAR((first + last) / 2, 0.5f, 1e-6f);
      }
    }
  }
}

TEST(UiCardSelectGeometry, LongRowsScrollWithinTheLimit) {
  struct Case {
    u32 n, v;
    float value;
    float expect;
  };
  // L = ((n - 1) / 2 - (v / 2 - 2)) / (v - 1).
  const Case cases[] = {
      {7, 8, 10.0f, (3.0f - 2.0f) / 7},
      {7, 8, -10.0f, -(3.0f - 2.0f) / 7},
      {12, 8, 0.2f, 0.2f},
      {12, 8, 5.0f, (5.5f - 2.0f) / 7},
      {3, 4, 9.0f, 1.0f / 3},
  };
  for (const Case& c : cases) {
    MathSmooth1 scroll = {0.5f, c.value, c.value, 0};
    UiCardSelectClampScroll(c.n, c.v, &scroll);
    EXPECT_NEAR(scroll.value, c.expect, 1e-6f) << c.n << " of " << c.v;
    EXPECT_EQ(scroll.target, scroll.value);
  }
}

TEST(UiCardSelectGeometry, TwoVisibleCardsPlaceOneArcPointAtTheCentre) {
  UiCardSelectParams params = {0.4f, 0.4f, -0.2f, 0.5f, 1.0f, 2};
  UiCardSelectArc arc;
  UiCardSelectBuildArc(params, 1.5f, &arc);
  ASSERT_EQ(arc.points.size(), 1u);
  EXPECT_EQ(arc.points[0].x, 0.0f);
  for (float t : {0.0f, 0.5f, 1.0f}) {
    Coord3f p, tangent;
    UiCardSelectEvalArc(arc, t, &p, &tangent);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.z));
    EXPECT_EQ(p.x, 0.0f);
  }
  // Card positions with two visible cards are finite too.
  EXPECT_TRUE(std::isfinite(UiCardSelectCardParam(3, 2, 1, 0)));
}

TEST(UiCardSelectGeometry, TheArcRunsFromLeftToRightThroughItsBulge) {
  UiCardSelectParams params = {0.4f, 0.4f, 0, 1.0f, 1.0f, 8};
  UiCardSelectArc arc;
  UiCardSelectBuildArc(params, 2.0f, &arc);
  ASSERT_EQ(arc.points.size(), 7u);
  EXPECT_FLOAT_EQ(arc.viewWidth, 2.0f);
  const float e = 0.5f * 2 + 0.5f * 0.4f;
  Coord3f p, t;
  UiCardSelectEvalArc(arc, 0, &p, &t);
  EXPECT_NEAR(p.x, -e, 1e-5f);
  UiCardSelectEvalArc(arc, 1, &p, &t);
  EXPECT_NEAR(p.x, e, 1e-5f);
  UiCardSelectEvalArc(arc, 0.5f, &p, &t);
  EXPECT_NEAR(p.x, 0, 1e-5f);
  EXPECT_NEAR(p.z, e, 1e-5f);
  EXPECT_GT(t.x, 0);
  // A frame too wide for the cards widens the view instead.
  UiCardSelectParams tall = {0.33297f, 1.3f, 0, 0.98899f, 1.0f, 8};
  UiCardSelectBuildArc(tall, 4.0f, &arc);
  EXPECT_NEAR(arc.viewWidth, 1.2f * 1.3f * 4.0f, 1e-5f);
}

TEST(UiCardSelectGeometry, KeysSearchEnabledCardsWithWrapping) {
  struct Case {
    std::vector<bool> enabled;
    s32 selected;
    bool forward;
    s32 expect;
  };
  const Case cases[] = {
      {{true, true, true}, -1, true, 0},   {{true, true, true}, -1, false, 2},
      {{true, false, true}, 0, true, 2},   {{true, false, true}, 2, true, 0},
      {{true, false, true}, 0, false, 2},  {{false, true, false}, 1, true, 1},
      {{false, false}, 0, true, -1},       {{}, -1, true, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UiCardSelectSearch(c.enabled, c.selected, c.forward), c.expect);
}

TEST(UiCardSelectMesh, TheContentsCornerMeshParsesAndDamagedFilesAreRefused) {
  std::ifstream in(std::string(QV_CONTENT_DIR) + "/models/card_corner.mesh");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<u8> bytes;
  std::string error;
  ASSERT_TRUE(ContentBuildMesh(text.str(), "card_corner.mesh", &bytes, &error)) << error;
  UiCardMesh mesh;
  ASSERT_TRUE(UiCardSelectParseMesh(bytes.data(), u32(bytes.size()), &mesh));
  EXPECT_EQ(mesh.indices.size() % 3, 0u);
  std::vector<u32> perGroup(UI_CARD_MESH_GROUPS);
  for (size_t v = 0; v < mesh.vertices.size(); v += UI_CARD_MESH_VERTEX_WORDS)
    ++perGroup[mesh.vertices[v + 3]];
  for (u32 count : perGroup)
    EXPECT_GT(count, 0u);
  struct Case {
    const char* what;
    size_t at;  // byte to change, or the size to cut to when cut is set
    u8 value;
    bool cut;
  };
  const size_t firstIndex = bytes.size() - mesh.indices.size() * 2;
  const Case cases[] = {
      {"magic", 0, 'X', false},
      {"three groups", 12, 3, false},
      {"group past the count", 16 + 12, 4, false},
      {"index past the vertices", firstIndex + 1, 0xFF, false},
      {"cut short", bytes.size() - 1, 0, true},
      {"header only", 16, 0, true},
  };
  for (const Case& c : cases) {
    std::vector<u8> damaged = bytes;
    if (c.cut)
      damaged.resize(c.at);
    else
      damaged[c.at] = c.value;
    EXPECT_FALSE(UiCardSelectParseMesh(damaged.data(), u32(damaged.size()), &mesh)) << c.what;
  }
  EXPECT_FALSE(UiCardSelectParseMesh(nullptr, 0, &mesh));
}

// Hands a pointer press to the carousel as the frame system's mouse routing
// does: a test class on top turns its control message into the press for
// the classes below it.
constexpr u32 RELAY_PRESS = 0x7FFE0001;
u32 RelayProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId != RELAY_PRESS)
    return FrameCallBaseProc(hdr, msg, param);
  FrameMsgHeader press = *hdr;
  press.msgId = FRAME_MSG_MOUSE_DOWN;
  return FrameCallBaseProc(&press, msg, param);
}

class UiCardSelectFrameTest : public ctltest::CtlTextFixture {};

TEST_F(UiCardSelectFrameTest, ADoubleClickSendsTheSelectionWithConfirm) {
  UiCardSelectParams params = {0.4f, 0.4f, 0, 1.0f, 1.0f, 8};
  const u32 carousel = FrameCreate(parent, 128, 0, &UiCardSelectProc, &params, nullptr);
  ASSERT_TRUE(carousel);
  FrameAddClass(carousel, &RelayProc, 0);
  std::vector<UiCardSelectNotify> selections;
  std::vector<u32> disabled;
  frametest::Handlers()[FRAME_MSG_NOTIFY] = [&](const FrameMsgHeader*, void* msg, void*) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n->notifyId == UI_CARD_NOTIFY_SELECT)
      selections.push_back(*reinterpret_cast<const UiCardSelectNotify*>(n->param));
    if (n->notifyId == UI_CARD_NOTIFY_DISABLED)
      disabled.push_back(n->value);
    return std::optional<u32>(0);
  };
  const u32 colour = 0xFF80A0C0;
  HGrMaterial material = GrMaterialCreateColor(&colour);
  UiCardSelectAdd add = {1, material, 0, 0, 1, 1};
  FrameSendMessage(carousel, UI_CARD_MSG_ADD, &add, nullptr);
  HandleClose(material);
  // The one card stands at the middle of the arc, under the frame's centre.
  struct Case {
    float x;
    u32 doubleClick;
    size_t selections;
    u32 confirm;
  };
  const Case cases[] = {{0, 1, 1, 1}, {0, 0, 2, 0}, {0.95f, 1, 2, 0}};
  for (const Case& c : cases) {
    FrameMouseMsg press = {};
    press.x = c.x;
    press.doubleClick = c.doubleClick;
    FrameSendMessage(carousel, RELAY_PRESS, &press, nullptr);
    ASSERT_EQ(selections.size(), c.selections) << c.x;
    EXPECT_EQ(selections.back().flag, c.confirm) << c.x;
    EXPECT_EQ(selections.back().index, 0u);
  }
  // A disabled card answers a press with notify 8 instead.
  FrameSendMessage(carousel, UI_CARD_MSG_DISABLE, FrameMsgValue(0), nullptr);
  FrameMouseMsg press = {};
  FrameSendMessage(carousel, RELAY_PRESS, &press, nullptr);
  EXPECT_EQ(selections.size(), 2u);
  EXPECT_EQ(disabled, (std::vector<u32>{0}));
}

}  // namespace
