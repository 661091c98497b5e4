// The wizards' state machine: the route a wizard takes and the way back.
#include "game/ui/uiinterfacestate.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tools/testing/qvtest.h"

namespace {

constexpr u32 N = UI_STATE_NONE_INDEX;

struct Links {
  u32 next[5];
  u32 previous[5];
};

void ExpectLinks(const UiInterfaceState& s, const Links& want, const std::string& step) {
  for (u32 i = 0; i < 5; ++i) {
    EXPECT_EQ(s.links[i].next, want.next[i]) << step << ": next link of " << i;
    EXPECT_EQ(s.links[i].previous, want.previous[i]) << step << ": previous link of " << i;
  }
}

// A five-page route: forward twice, a page replaced in place, back and
// forward again. Every row is one operation and the machine after it.
TEST(UiInterfaceState, RouteForwardReplaceBackAndForward) {
  struct Case {
    const char* step;
    std::function<u32(UiInterfaceState*)> op;  // the operation's result (N: none)
    u32 result;
    u32 current;
    Links links;
  };
  const Case cases[] = {
      {"Init(5, 0)", [](UiInterfaceState* s) { UiInterfaceStateInit(s, 5, 0); return N; }, N, 0,
       {{N, N, N, N, N}, {N, N, N, N, N}}},
      {"SetNext(1)", [](UiInterfaceState* s) { UiInterfaceStateSetNext(s, 1); return N; }, N, 0,
       {{1, N, N, N, N}, {N, N, N, N, N}}},
      {"GoNext", [](UiInterfaceState* s) { return UiInterfaceStateGoNext(s); }, 1, 1,
       {{1, N, N, N, N}, {N, 0, N, N, N}}},
      {"SetNext(3)", [](UiInterfaceState* s) { UiInterfaceStateSetNext(s, 3); return N; }, N, 1,
       {{1, 3, N, N, N}, {N, 0, N, N, N}}},
      {"GoNext", [](UiInterfaceState* s) { return UiInterfaceStateGoNext(s); }, 3, 3,
       {{1, 3, N, N, N}, {N, 0, N, 1, N}}},
      {"JumpTo(2)", [](UiInterfaceState* s) { return u32(UiInterfaceStateJumpTo(s, 2)); }, 1, 2,
       {{1, 2, N, N, N}, {N, 0, 1, 1, N}}},
      {"GoBack", [](UiInterfaceState* s) { return UiInterfaceStateGoBack(s); }, 1, 1,
       {{1, 2, N, N, N}, {N, 0, 1, 1, N}}},
      {"GoNext", [](UiInterfaceState* s) { return UiInterfaceStateGoNext(s); }, 2, 2,
       {{1, 2, N, N, N}, {N, 0, 1, 1, N}}},
  };
  UiInterfaceState s;
  for (const Case& c : cases) {
    EXPECT_EQ(c.op(&s), c.result) << c.step;
    EXPECT_EQ(s.GetState(), c.current) << c.step;
    ExpectLinks(s, c.links, c.step);
  }
}

TEST(UiInterfaceState, JumpToTheCurrentStateChangesNothing) {
  UiInterfaceState s;
  UiInterfaceStateInit(&s, 5, 0);
  UiInterfaceStateSetNext(&s, 4);
  UiInterfaceStateGoNext(&s);
  EXPECT_FALSE(UiInterfaceStateJumpTo(&s, 4));
  EXPECT_EQ(s.GetState(), 4u);
  ExpectLinks(s, {{4, N, N, N, N}, {N, N, N, N, 0}}, "JumpTo(4) from 4");
}

TEST(UiInterfaceState, JumpFromAStateWithoutAPreviousOneSetsOnlyTheNewStatesBackLink) {
  UiInterfaceState s;
  UiInterfaceStateInit(&s, 5, 1);
  UiInterfaceStateSetPrevOf(&s, 3, 0);  // stale: the jump clears it
  EXPECT_TRUE(UiInterfaceStateJumpTo(&s, 3));
  EXPECT_EQ(s.GetState(), 3u);
  ExpectLinks(s, {{N, N, N, N, N}, {N, N, N, N, N}}, "JumpTo(3) from 1");
}

TEST(UiInterfaceState, BackRetracesToTheStartAndNoFurther) {
  UiInterfaceState s;
  UiInterfaceStateInit(&s, 7, 1);
  UiInterfaceStateSetNext(&s, 2);
  UiInterfaceStateGoNext(&s);
  UiInterfaceStateSetNext(&s, 6);
  UiInterfaceStateGoNext(&s);
  EXPECT_EQ(UiInterfaceStateGoBack(&s), 2u);
  EXPECT_EQ(UiInterfaceStateGoBack(&s), 1u);
  EXPECT_ASSERT(UiInterfaceStateGoBack(&s), "ValidateState(newState)");
  EXPECT_EQ(s.GetState(), 1u);
}

TEST(UiInterfaceState, ANewNextLinkOfAPassedStateTakesEffectOnTheNextStepOnly) {
  UiInterfaceState s;
  UiInterfaceStateInit(&s, 5, 0);
  UiInterfaceStateSetNext(&s, 1);
  UiInterfaceStateGoNext(&s);
  UiInterfaceStateSetNextOf(&s, 0, 4);
  EXPECT_EQ(s.links[4].previous, N) << "written only when 4 is reached";
  EXPECT_EQ(UiInterfaceStateGoBack(&s), 0u);
  EXPECT_EQ(UiInterfaceStateGoNext(&s), 4u);
  EXPECT_EQ(s.links[4].previous, 0u);
  EXPECT_EQ(s.links[1].previous, 0u) << "the page left behind keeps its link";
}

TEST(UiInterfaceState, EmptyMachineHasNoState) {
  UiInterfaceState s;
  UiInterfaceStateInitEmpty(&s, 24);
  EXPECT_EQ(s.GetState(), 0xFFFFFFFFu);
  EXPECT_FALSE(s.ValidateState(N));
  UiInterfaceStateSet(&s, 15);
  EXPECT_EQ(s.GetState(), 15u);

  UiInterfaceState none;
  UiInterfaceStateInitEmpty(&none, 0);
  EXPECT_FALSE(none.ValidateState(0));
  EXPECT_EQ(none.links.Count(), 0u);
}

TEST(UiInterfaceState, MisuseIsAnAssertionAndTouchesNothing) {
  struct Case {
    const char* what;
    std::function<void(UiInterfaceState*)> op;
    const char* assertion;
  };
  const Case cases[] = {
      {"next without a current state", [](UiInterfaceState* s) { UiInterfaceStateInitEmpty(s, 5); UiInterfaceStateGoNext(s); },
       "ValidateState(fromState)"},
      {"back without a current state", [](UiInterfaceState* s) { UiInterfaceStateInitEmpty(s, 5); UiInterfaceStateGoBack(s); },
       "ValidateState(fromState)"},
      {"set next without a current state", [](UiInterfaceState* s) { UiInterfaceStateInitEmpty(s, 5); UiInterfaceStateSetNext(s, 1); },
       "ValidateState(fromState)"},
      {"next without a next link", [](UiInterfaceState* s) { UiInterfaceStateInit(s, 5, 0); UiInterfaceStateGoNext(s); },
       "ValidateState(fromState)"},
      {"start past the count", [](UiInterfaceState* s) { UiInterfaceStateInit(s, 5, 5); },
       "ValidateState(newState)"},
      {"set past the count", [](UiInterfaceState* s) { UiInterfaceStateInit(s, 5, 0); UiInterfaceStateSet(s, 9); },
       "ValidateState(newState)"},
      {"jump past the count", [](UiInterfaceState* s) { UiInterfaceStateInit(s, 5, 0); UiInterfaceStateJumpTo(s, 5); },
       "ValidateState(newState)"},
      {"a link to itself", [](UiInterfaceState* s) { UiInterfaceStateInit(s, 5, 2); UiInterfaceStateSetNext(s, 2); },
       "fromState != toState"},
      {"a back link to itself", [](UiInterfaceState* s) { UiInterfaceStateInit(s, 5, 2); UiInterfaceStateSetPrevOf(s, 3, 3); },
       "fromState != toState"},
      {"a link of a state past the count", [](UiInterfaceState* s) { UiInterfaceStateInit(s, 5, 2); UiInterfaceStateSetNextOf(s, 7, 1); },
       "ValidateState(fromState)"},
      {"a count of 0", [](UiInterfaceState* s) { UiInterfaceStateInit(s, 0, 0); },
       "ValidateState(newState)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiInterfaceState s;
    EXPECT_ASSERT(c.op(&s), c.assertion);
    for (u32 i = 0; i < s.links.Count(); ++i)
      EXPECT_EQ(s.links[i].next, N) << i;
  }
}

TEST(UiInterfaceState, ReleaseFreesTheLinks) {
  UiInterfaceState s;
  UiInterfaceStateInit(&s, 7, 1);
  UiInterfaceStateRelease(&s);
  EXPECT_EQ(s.links.Count(), 0u);
  EXPECT_FALSE(s.ValidateState(1));
}

}  // namespace
