// The state machine behind the game's wizards: each page is a numbered
// state, and every state links to the state Next leads to and the state
// Back returns to. The wizard decides the route (it sets the next link of
// the current page from the player's answers); going forward records the
// way back, so Back retraces exactly the pages passed through. The machine
// knows nothing of pages or frames, only indices.
//
// The state count is fixed at initialisation and the link array allocated
// once; the owning wizard releases it (UiInterfaceStateRelease) when its
// object goes. Every misuse (no current state, a link to a state itself, a
// state not below the count) is an assertion of the program's own; nothing
// reads or writes outside the link array. Frame-system thread only.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

constexpr u32 UI_STATE_NONE_INDEX = 0xFFFFFFFF;

struct UiInterfaceStateLink {
  u32 next = UI_STATE_NONE_INDEX;
  u32 previous = UI_STATE_NONE_INDEX;
};

struct UiInterfaceState {
  u32 current = UI_STATE_NONE_INDEX;
  TArray<UiInterfaceStateLink> links;

  bool ValidateState(u32 state) const { return state < links.Count(); }
  u32 GetState() const { return current; }
  // The next and previous links of the current state (UI_STATE_NONE_INDEX
  // when not set); the current state must be valid.
  u32 GetNextState() const;
};

// No current state; `count` states with every link unset.
void UiInterfaceStateInitEmpty(UiInterfaceState* s, u32 count);
// As above, then `start` becomes current.
void UiInterfaceStateInit(UiInterfaceState* s, u32 count, u32 start);
void UiInterfaceStateRelease(UiInterfaceState* s);

u32 UiInterfaceStateGetPrev(const UiInterfaceState* s);
// Link writers: the to-state may be UI_STATE_NONE_INDEX (clears the link).
void UiInterfaceStateSetNext(UiInterfaceState* s, u32 toState);
void UiInterfaceStateSetNextOf(UiInterfaceState* s, u32 fromState, u32 toState);
void UiInterfaceStateSetPrevOf(UiInterfaceState* s, u32 fromState, u32 toState);
// Makes a state current; links unchanged.
void UiInterfaceStateSet(UiInterfaceState* s, u32 newState);
// Follows the next link, recording the way back; returns the new state.
u32 UiInterfaceStateGoNext(UiInterfaceState* s);
// Follows the previous link; no link changes.
u32 UiInterfaceStateGoBack(UiInterfaceState* s);
// Replaces the current page in place: the previous page's Next now leads
// to `newState`, whose Back goes where the current page's did. False (and
// nothing changed) when `newState` is current already.
bool UiInterfaceStateJumpTo(UiInterfaceState* s, u32 newState);
