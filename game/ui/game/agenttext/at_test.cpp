// The agent texts' rules as tables: placement and avoidance, the bubble's
// filter, the plates' fade, the number glyphs, materials, splines and scale.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/ui/game/agenttext/atbase.h"
#include "game/ui/game/agenttext/atmodel.h"
#include "game/ui/game/agenttext/atname.h"

namespace {

// ---- placement ----

TEST(AtPlace, ClampsIntoTheViewWidthOnly) {
  struct Case {
    float anchorX, anchorY;
    float left, lower, right, upper;
  } cases[] = {
      {500, 300, 480, 290, 520, 310},   // centred on the anchor
      {1020, 300, 983, 290, 1023, 310},  // right edge to W - 1
      {5, 300, 1, 290, 41, 310},         // left edge to 1
      {500, -50, 480, -60, 520, -40},    // no vertical clamp
  };
  for (const Case& c : cases) {
    const float anchor[2] = {c.anchorX, c.anchorY}, offset[2] = {0, 0}, box[2] = {40, 20};
    const AtRect r = AtPlaceRect(anchor, offset, box, 1024);
    EXPECT_FLOAT_EQ(r.left, c.left) << c.anchorX;
    EXPECT_FLOAT_EQ(r.lower, c.lower) << c.anchorX;
    EXPECT_FLOAT_EQ(r.right, c.right) << c.anchorX;
    EXPECT_FLOAT_EQ(r.upper, c.upper) << c.anchorX;
  }
}

TEST(AtPlace, OverlapIsStrict) {
  const AtRect a = {0, 0, 10, 10};
  EXPECT_TRUE(AtRectsOverlap(a, {9, 9, 20, 20}));
  EXPECT_FALSE(AtRectsOverlap(a, {10, 0, 20, 10}));  // touching sides
  EXPECT_FALSE(AtRectsOverlap(a, {0, 10, 10, 20}));  // touching top
}

// ---- avoidance ----

// Runs the sort and the separation over rectangles given in creation order;
// returns them in creation order after the pass.
std::vector<AtRect> Separate(const std::vector<AtRect>& rects) {
  std::vector<AtAvoidNode> nodes(rects.size());
  AtAvoidList list;
  for (size_t i = 0; i < rects.size(); ++i) {
    nodes[i].rect = rects[i];
    nodes[i].pos[0] = rects[i].left;
    nodes[i].pos[1] = rects[i].lower;
    AtSortedInsert(&list, &nodes[i]);
  }
  AtAvoidSeparate(&list, nullptr, nullptr);
  std::vector<AtRect> out;
  for (AtAvoidNode& n : nodes) {
    EXPECT_FLOAT_EQ(n.pos[1], n.rect.lower);
    out.push_back(n.rect);
  }
  return out;
}

TEST(AtAvoid, LowerTextsKeepTheirPlaceAndOthersArePushedJustClear) {
  struct Case {
    const char* name;
    std::vector<AtRect> in;
    std::vector<AtRect> out;
  } cases[] = {
      {"equal centres: the first stays, the second is pushed just clear",
       {{100, 100, 200, 120}, {100, 100, 200, 120}},
       {{100, 100, 200, 120}, {100, 120, 200, 140}}},
      {"three overlapping stack upward in order of their centres",
       {{100, 110, 200, 130}, {120, 100, 220, 120}, {140, 105, 240, 125}},
       {{100, 140, 200, 160}, {120, 100, 220, 120}, {140, 120, 240, 140}}},
      {"touching rectangles stay", {{0, 0, 10, 10}, {0, 10, 10, 20}}, {{0, 0, 10, 10}, {0, 10, 10, 20}}},
      {"apart sideways stay", {{0, 0, 10, 10}, {20, 5, 30, 15}}, {{0, 0, 10, 10}, {20, 5, 30, 15}}},
      {"a pushed text pushes the one above it",
       {{0, 0, 100, 10}, {0, 12, 100, 22}, {0, 5, 100, 15}},
       {{0, 0, 100, 10}, {0, 20, 100, 30}, {0, 10, 100, 20}}},
  };
  for (const Case& c : cases) {
    const std::vector<AtRect> got = Separate(c.in);
    ASSERT_EQ(got.size(), c.out.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_FLOAT_EQ(got[i].lower, c.out[i].lower) << c.name << " text " << i;
      EXPECT_FLOAT_EQ(got[i].upper, c.out[i].upper) << c.name << " text " << i;
      EXPECT_FLOAT_EQ(got[i].left, c.out[i].left) << c.name << " text " << i;
    }
  }
}

TEST(AtAvoid, BuildingAtOnceGivesTheInsertionOrder) {
  // Centres 15, 5, 15, 10, 5 in creation order.
  const AtRect rects[] = {{0, 10, 1, 20}, {0, 0, 1, 10}, {0, 5, 1, 25}, {0, 5, 1, 15}, {0, 4, 1, 6}};
  std::vector<AtAvoidNode> inserted(5), built(5);
  AtAvoidList one, other;
  std::vector<AtAvoidNode*> pointers;
  for (u32 i = 0; i < 5; ++i) {
    inserted[i].rect = built[i].rect = rects[i];
    AtSortedInsert(&one, &inserted[i]);
    pointers.push_back(&built[i]);
  }
  AtSortedBuild(&other, pointers.data(), 5);
  std::vector<size_t> a, b;
  for (AtAvoidNode* n = one.head; n; n = n->next)
    a.push_back(size_t(n - inserted.data()));
  for (AtAvoidNode* n = other.head; n; n = n->next)
    b.push_back(size_t(n - built.data()));
  EXPECT_EQ(a, (std::vector<size_t>{1, 4, 3, 0, 2}));
  EXPECT_EQ(b, a);
  EXPECT_EQ(other.tail, &built[2]);
  EXPECT_EQ(other.head->prev, nullptr);
}

TEST(AtAvoid, ReinsertingMovesANodeBetweenLists) {
  AtAvoidNode a, b;
  a.rect = {0, 50, 10, 60};
  b.rect = {0, 0, 10, 10};
  AtAvoidList first, second;
  AtSortedInsert(&first, &a);
  AtSortedInsert(&first, &b);
  EXPECT_EQ(first.head, &b);
  AtSortedInsert(&second, &a);
  EXPECT_EQ(first.head, &b);
  EXPECT_EQ(first.tail, &b);
  EXPECT_EQ(second.head, &a);
  AtSortedUnlink(&b);
  AtSortedUnlink(&b);  // twice is harmless
  EXPECT_EQ(first.head, nullptr);
  EXPECT_EQ(first.tail, nullptr);
}

// ---- speech bubbles ----

TEST(AtMonolog, Filter) {
  struct Case {
    std::u16string in;
    bool shortText;
    std::u16string out;
  } cases[] = {
      {u"see [a;b] now", false, u"see [a] now"},
      {u"[;b] stays", false, u"[;b] stays"},
      {u"[a;] stays", false, u"[a;] stays"},
      {u"[x;1] and [y;2]", false, u"[x] and [y]"},
      {u"[a;b no end", false, u"[a;b no end"},
      {u"one<p>two<p>", false, u"onetwo"},
      {std::u16string(31, u'a'), true, std::u16string(31, u'a')},
      {std::u16string(32, u'a'), true, std::u16string(28, u'a') + u"..."},
      {std::u16string(32, u'a'), false, std::u16string(32, u'a')},
      {u"", true, u""},
  };
  for (const Case& c : cases) {
    std::u16string text = c.in;
    AtMonologFilter(&text, 0, c.shortText);
    EXPECT_EQ(text, c.out) << std::string(c.in.begin(), c.in.end());
  }
}

TEST(AtName, DistanceFade) {
  struct Case {
    float distance;
    float opacity;
  } cases[] = {{0, 1}, {1000, 1}, {2000, 0.55f + 0.45f * (1 - 3.0f / 8)}, {3000, 0.55f},
               {10000, 0.55f}};
  for (const Case& c : cases)
    EXPECT_NEAR(AtNameFadeOpacity(c.distance * c.distance), c.opacity, 1e-6f) << c.distance;
}

// ---- model floaters ----

std::string Glyphs(s32 amount) {
  u32 g[FLOATER_MAX_GLYPHS];
  const u32 n = AtModelNumberGlyphs(amount, g);
  std::string s;
  for (u32 i = 0; i < n; ++i)
    s += g[i] == FLOATER_GLYPH_MINUS ? '-' : g[i] == FLOATER_GLYPH_PLUS ? '+' : char('0' + g[i]);
  return s;
}

TEST(AtModelNumber, GlyphsAndWidth) {
  struct Case {
    s32 amount;
    const char* glyphs;
    float width;
  } cases[] = {
      {0, "0", 16},
      {7, "+7", 32},
      {-1234, "-1234", 80},
      {123456, "+23456", 96},
      {99999, "+99999", 96},
      {-2147483647 - 1, "-83648", 96},
      {2147483647, "+83647", 96},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Glyphs(c.amount), c.glyphs) << c.amount;
    EXPECT_FLOAT_EQ(AtModelNumberWidth(c.amount, 0, 0), c.width) << c.amount;
  }
}

TEST(AtModelNumber, IconsSplinesAndMaterials) {
  EXPECT_FLOAT_EQ(AtModelNumberWidth(-1234, AT_ICON_KIND_QUAD, 12),
                  AtModelNumberWidth(-1234, 0, 0) + 42);
  EXPECT_FLOAT_EQ(AtModelNumberWidth(-1234, AT_ICON_KIND_LABEL, 12), 80);
  EXPECT_FLOAT_EQ(AtModelNumberWidth(-1234, AT_ICON_KIND_QUAD, 0), 80);  // no icon
  EXPECT_EQ(AtModelNumberSpline(0), 1u);
  EXPECT_EQ(AtModelNumberSpline(-5), 1u);
  EXPECT_EQ(AtModelNumberSpline(5), 0u);
  struct Case {
    u32 kind;
    s32 amount;
    bool friendly;
    u32 material;
  } cases[] = {{0, 10, false, 0}, {0, 10, true, 0}, {0, 0, false, 3}, {0, -10, false, 3},
               {0, -10, true, 4}, {2, -10, true, 1}, {1, 10, false, 2}, {7, -10, true, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(AtModelNumberMaterial(c.kind, c.amount, c.friendly), c.material)
        << c.kind << " " << c.amount << " " << c.friendly;
}

TEST(AtFloater, SplineEval) {
  const AtFloaterKey keys[] = {{0, 0}, {1, 10}, {2, 20}, {2, 30}};
  struct Case {
    u32 count;
    float t;
    bool cubic;
    float value;
  } cases[] = {
      {0, 0.5f, false, 0},    // no keys
      {1, 5, true, 0},        // one key: its value
      {3, 0.5f, false, 5},    // linear
      {3, -1, false, 0},      // before the first key
      {3, 9, false, 20},      // after the last key
      {3, 1, false, 10},      // on a key
      {3, 0.5f, true, 4.375f},   // cubic: the first key is its own neighbour
      {3, 1.5f, true, 15.625f},  // cubic: so is the last
      {4, 2, false, 20},      // equal times: the first of them
  };
  for (const Case& c : cases)
    EXPECT_NEAR(AtFloaterSplineEval(keys, c.count, c.t, c.cubic), c.value, 1e-5f)
        << c.count << " " << c.t << " " << c.cubic;
}

TEST(AtFloater, Splines) {
  for (u32 s = 0; s < FLOATER_SPLINES; ++s)
    EXPECT_FLOAT_EQ(AtFloaterDuration(s), 1.25f) << s;
  // Spline 0 starts almost transparent and is opaque at 0.424 s.
  EXPECT_NEAR(AtFloaterEval(0, FLOATER_CURVE_OPACITY, 0), 0.001f, 1e-6f);
  EXPECT_NEAR(AtFloaterEval(0, FLOATER_CURVE_OPACITY, 0.424f), 1.0f, 1e-6f);
  // Spline 1 overshoots to 1.23 times its size at 0.079 s.
  EXPECT_NEAR(AtFloaterEval(1, FLOATER_CURVE_SCALE, 0.0788f), 1.2301f, 1e-5f);
  // Every spline ends transparent.
  for (u32 s = 0; s < FLOATER_SPLINES; ++s)
    EXPECT_FLOAT_EQ(AtFloaterEval(s, FLOATER_CURVE_OPACITY, 1.25f), 0) << s;
  EXPECT_FLOAT_EQ(AtFloaterEval(0, FLOATER_CURVE_RISE, 0.625f), 42.1021f + (150 - 42.1021f) / 2);
}

TEST(AtFloater, BaseScale) {
  struct Case {
    float font;
    u32 pref;
    bool valid;
    float d2;
    float scale;
  } cases[] = {
      {1, 0, false, 0, 0.7f},
      {1, 100, false, 0, 1.5f},
      {2, 100, false, 0, 0.75f},
      {0.5f, 0, false, 0, 0.7f},            // a small font never enlarges
      {1, 38, true, 2000000, 1.004f * 0.9f},  // far: 0.9 of the base or less
      {1, 0, true, 30000000, 0.5f},          // never below 0.5
  };
  for (const Case& c : cases)
    EXPECT_NEAR(AtModelBaseScale(c.font, c.pref, c.valid, c.d2), c.scale, 1e-4f)
        << c.font << " " << c.pref << " " << c.d2;
}

}  // namespace
