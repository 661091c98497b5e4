#include "game/agentview/avcharanim.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "base/rtl/time.h"
#include "engine/model/mdltest_fixture.h"
#include "game/agentview/avseq.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr u32 U = 0, B = 4, Y = 10;

u32 Variant(u32 code, char letter) { return AvSeqWeaponVariant(code, letter); }

// Model files whose skeleton holds the given sequence ids (sorted, as the
// file keeps them) and key points.
class AnimationSetTest : public ModelFixture {
 protected:
  void TearDown() override {
    for (AnimationSet* set : m_held)
      AvCharAnimSetRelease(set);
    AvCharAnimSetReleaseAll();
    ModelFixture::TearDown();
  }
  HModel Model(const std::u16string& name, std::vector<u32> ids, std::vector<u32> keys = {}) {
    std::sort(ids.begin(), ids.end());
    MdlSkeletonOut s = MdlTestSkeleton();
    s.sequences.clear();
    for (u32 id : ids) {
      MdlSequenceOut q;
      q.id = id;
      q.end = 100000;
      s.sequences.push_back(q);
    }
    s.keyPointCount = static_cast<u32>(keys.size());
    s.keyPointKeys = keys;
    return Create(Put(name, MdlTestFile(MdlTestGeometry({MdlTestTriangle()}), s)));
  }
  AnimationSet* Get(HModel model, bool idles = false) {
    AnimationSet* set = AvCharAnimSetGet(model, idles);
    m_held.push_back(set);
    return set;
  }
  void Release(AnimationSet* set) {
    m_held.erase(std::find(m_held.begin(), m_held.end(), set));
    AvCharAnimSetRelease(set);
  }
  std::vector<AnimationSet*> m_held;
};

TEST_F(AnimationSetTest, WeaponKindsResolveThroughTheirFallbackRows) {
  struct Case {
    const char* what;
    std::vector<u32> ids;
    u32 kind;
    u32 animation;
    bool found;
    u32 code;
  };
  const Case cases[] = {
      {"'y' takes the 'u' variant of an attack", {Variant(0x337C96C1, 'u')}, Y, 41, true,
       Variant(0x337C96C1, 'u')},
      {"'y' prefers 'h' (second in its row)",
       {Variant(0x337C96C1, 'u'), Variant(0x337C96C1, 'h')}, Y, 41, true,
       Variant(0x337C96C1, 'h')},
      {"animation 44 for 'b': attempt 0 tries only 'b', attempt 1 the fallback code",
       {Variant(0x34D2901F, 'u'), Variant(0x337C96C1, 'b')}, B, 44, true,
       Variant(0x337C96C1, 'b')},
      {"animation 44 for 'b' with its own variant", {Variant(0x34D2901F, 'b')}, B, 44, true,
       Variant(0x34D2901F, 'b')},
      {"code B when code A has nothing", {Variant(0x300F0B66, 'u')}, U, 34, true,
       Variant(0x300F0B66, 'u')},
      {"caller-supplied codes never resolve", {Variant(0x30213BC4, 'u')}, U, 12, false,
       0xFFFFFFFF},
      {"nothing at all", {0x1234}, U, 41, false, 0xFFFFFFFF},
  };
  u32 n = 0;
  for (const Case& c : cases) {
    AnimationSet* set = Get(Model(u"/game/w" + std::u16string(1, char16_t(u'a' + n++)) + u".mdl",
                                  c.ids));
    for (int twice = 0; twice < 2; ++twice) {  // the second answer comes from the cache
      const AnimResolution r = Resolve(set, c.kind, c.animation);
      EXPECT_EQ(r.found, c.found) << c.what;
      EXPECT_EQ(r.code, c.code) << c.what;
    }
  }
}

TEST_F(AnimationSetTest, SeveralSequencesOfOneIdAreChosenAtRandom) {
  const u32 id = Variant(0x33E46F23, 'u');
  AnimationSet* set = Get(Model(u"/game/three.mdl", {0x10, id, id, id}));
  std::set<u32> seen;
  for (int i = 0; i < 60; ++i) {
    const AnimResolution r = Resolve(set, U, 2);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.code, id);
    EXPECT_GE(r.index, 1u);
    EXPECT_LE(r.index, 3u);
    seen.insert(r.index);
  }
  EXPECT_GT(seen.size(), 1u) << "the cache keeps the group, not one index";
}

TEST_F(AnimationSetTest, KindLookupKeysAndIdles) {
  const u32 code = 0x31000000;
  AnimationSet* set = Get(Model(u"/game/k.mdl",
                                {Variant(code, 'u'), Variant(code, 'h'), 0x3036F616, 0x313AC9D1,
                                 0x3036F616 + 23},
                                {0x0932B878, 0x00009A20}),
                          true);
  struct Case {
    u32 kind;
    bool found;
    u32 code;
  };
  const Case cases[] = {
      {Y, true, Variant(code, 'h')},  // its own letter is missing, the next ('h') is there
      {B, true, Variant(code, 'u')},  // 'b', 's', 'w' missing: 'u' last
      {U, true, Variant(code, 'u')},
  };
  for (const Case& c : cases) {
    const AnimResolution r = ResolveKind(set, c.kind, c.code == 0 ? 0 : code);
    EXPECT_EQ(r.found, c.found) << c.kind;
    EXPECT_EQ(r.code, c.code) << c.kind;
  }
  EXPECT_FALSE(ResolveKind(set, U, 0x32000000).found);
  EXPECT_TRUE(HasKey(set, 0x00009A20));
  EXPECT_FALSE(HasKey(set, 0x5F19EA9B));
  for (int i = 0; i < 20; ++i) {
    const u32 idle = RandomIdle(set);
    EXPECT_TRUE(idle == 0x3036F616 || idle == 0x313AC9D1) << std::hex << idle;
  }
  AnimationSet* plain = Get(Model(u"/game/k2.mdl", {0x3036F616}), false);
  EXPECT_EQ(RandomIdle(plain), 0xFFFFFFFFu);
}

TEST_F(AnimationSetTest, IdleSetsAreReusedThenPurged) {
  HModel a = Model(u"/game/a.mdl", {1});
  HModel a2 = Model(u"/GAME/A.MDL", {1});
  HModel other = Model(u"/game/b.mdl", {2});
  const u32 built = AvCharAnimSetBuilt();
  AnimationSet* set = Get(a);
  EXPECT_EQ(Get(a2), set) << "names compare without case";
  EXPECT_EQ(set->refCount, 3);
  Release(set);
  Release(set);
  EXPECT_EQ(set->refCount, 1) << "the cache keeps it";
  TimeAdvance(59000);
  EXPECT_EQ(Get(a), set);
  EXPECT_EQ(AvCharAnimSetBuilt(), built + 1);
  Release(set);
  TimeAdvance(61000);
  Release(Get(other));  // a purge runs first: the old idle set goes
  EXPECT_EQ(AvCharAnimSetBuilt(), built + 2);
  EXPECT_EQ(AvCharAnimSetCount(), 1u);
  Get(a);
  EXPECT_EQ(AvCharAnimSetBuilt(), built + 3);
}

TEST(AnimationSelection, MoveAnimations) {
  struct Case {
    const char* what;
    CharMoveInput in;
    u32 animation;
  };
  const Case cases[] = {
      {"standing", {0, 0, 1, 0, 0, false, false}, CHAR_ANIMATION_NONE},
      {"standing with 0x2000", {0, 0, 1, 0, 0x2000, false, false}, 31},
      {"standing with 0x4000", {0, 0, 1, 0, 0x4000, false, false}, 32},
      {"sideways (0, -200)", {0, -200, 1, 0, 0, false, false}, 26},
      {"sideways (0, 200)", {0, 200, 1, 0, 0, false, false}, 25},
      {"forward, fast", {200, 0, 1, 0, 0, false, false}, 24},
      {"forward, slow", {100, 0, 1, 0, 0, false, false}, 17},
      {"backward", {-200, 0, 1, 0, 0, false, false}, 18},
      {"forward in the stance", {200, 0, 1, 0, 0, false, true}, 21},
      {"player running", {320, 0, 1, 0, 0, true, false}, 30},
      {"player below running", {300, 0, 1, 0, 0, true, false}, 24},
      {"status 0x8", {200, 0, 1, 0, 0x8, true, false}, 29},
      {"diagonal back-left", {-150, 150, 1, 0, 0, false, false}, 19},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseMoveAnimation(c.in), c.animation) << c.what;
}

TEST(AnimationSelection, IdleStandingAndState) {
  EXPECT_EQ(ChooseIdleAnimation(true, 0, false, 0), 61u);
  EXPECT_EQ(ChooseIdleAnimation(false, 0x4000, false, 0), 0u);
  EXPECT_EQ(ChooseIdleAnimation(false, 0x2000, false, 0), 1u);
  EXPECT_EQ(ChooseIdleAnimation(false, 0, false, 0), 2u);
  for (int i = 0; i < 10; ++i) {
    const u32 a = ChooseIdleAnimation(false, 0, true, 0);
    EXPECT_TRUE(a == 7 || a == 3);
  }
  const CharMoveInput still{0, 0, 1, 0, 0, false, false};
  EXPECT_EQ(ChooseStandingAnimation(true, still, 0), 61u);
  EXPECT_EQ(ChooseStandingAnimation(false, still, 0), 2u);
  const CharMoveInput moving{0, 200, 1, 0, 0, false, false};
  EXPECT_EQ(ChooseStandingAnimation(false, moving, 0), 25u);

  struct Case {
    u32 state, current, animation, expect;
  };
  const Case cases[] = {
      {0, CHAR_ANIMATION_NONE, 41, 0x20},  // an attack sets 0x20
      {0x20, 41, 3, 0x20},                 // 3 keeps 0x20
      {0x20, 41, 2, 0},                    // 2 does not
      {0x8, 17, 55, 0x410},                // 17's bits go, 55's come
      {0x401, 36, 34, 0x401 & ~0x1u},      // 36's bit cleared, 34 sets 0x400
  };
  for (const Case& c : cases)
    EXPECT_EQ(AnimationStateUpdate(c.state, c.current, c.animation), c.expect) << c.animation;
  EXPECT_ASSERT(CharAnimGetRow(63), "animation < CHAR_ANIMATIONS");
}

TEST(AnimationSelection, SpeedLimit) {
  QvLogCapture log;
  EXPECT_EQ(AnimationSpeed(1.0f, 0.01f, nullptr), 1.0f);
  EXPECT_EQ(log.Take(), std::vector<std::string>{"Animation scale limit exceeded"});
  EXPECT_FLOAT_EQ(AnimationSpeed(1.0f, 0.5f, nullptr), 2.0f);
  EXPECT_EQ(AnimationSpeed(1.0f, std::numeric_limits<float>::infinity(), nullptr), 1.0f);
  EXPECT_TRUE(log.Take().empty());
}

}  // namespace
