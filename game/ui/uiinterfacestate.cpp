// The wizards' state machine.
#include "game/ui/uiinterfacestate.h"

#include "base/os/errdump/ederror.h"

// Named after the file: the library's files compile in batches.
namespace uiinterfacestate_impl {

// The assertion texts name the operations' own arguments, as a reader of a
// crash report finds them in the table of operations.
void CheckFrom(const UiInterfaceState* s, u32 fromState) {
  ASSERTMSG(s->ValidateState(fromState), "ValidateState(fromState)");
}

void CheckNew(const UiInterfaceState* s, u32 newState) {
  ASSERTMSG(s->ValidateState(newState), "ValidateState(newState)");
}

void CheckLink(u32 fromState, u32 toState) {
  ASSERTMSG(fromState != toState, "fromState != toState");
}

}  // namespace uiinterfacestate_impl

using namespace uiinterfacestate_impl;

u32 UiInterfaceState::GetNextState() const {
  CheckFrom(this, current);
  return links[current].next;
}

void UiInterfaceStateInitEmpty(UiInterfaceState* s, u32 count) {
  s->current = UI_STATE_NONE_INDEX;
  s->links.Free();
  if (count)
    s->links.SetCount(count);
  for (u32 i = 0; i < count; ++i)
    s->links[i] = UiInterfaceStateLink{};
}

void UiInterfaceStateInit(UiInterfaceState* s, u32 count, u32 start) {
  UiInterfaceStateInitEmpty(s, count);
  CheckNew(s, start);
  s->current = start;
}

void UiInterfaceStateRelease(UiInterfaceState* s) {
  s->links.Free();
  s->current = UI_STATE_NONE_INDEX;
}

u32 UiInterfaceStateGetPrev(const UiInterfaceState* s) {
  CheckFrom(s, s->current);
  return s->links[s->current].previous;
}

void UiInterfaceStateSetNextOf(UiInterfaceState* s, u32 fromState, u32 toState) {
  CheckFrom(s, fromState);
  CheckLink(fromState, toState);
  s->links[fromState].next = toState;
}

void UiInterfaceStateSetNext(UiInterfaceState* s, u32 toState) {
  UiInterfaceStateSetNextOf(s, s->current, toState);
}

void UiInterfaceStateSetPrevOf(UiInterfaceState* s, u32 fromState, u32 toState) {
  CheckFrom(s, fromState);
  CheckLink(fromState, toState);
  s->links[fromState].previous = toState;
}

void UiInterfaceStateSet(UiInterfaceState* s, u32 newState) {
  CheckNew(s, newState);
  s->current = newState;
}

u32 UiInterfaceStateGoNext(UiInterfaceState* s) {
  const u32 from = s->current;
  const u32 next = s->GetNextState();
  UiInterfaceStateSetPrevOf(s, next, from);
  UiInterfaceStateSet(s, next);
  return next;
}

u32 UiInterfaceStateGoBack(UiInterfaceState* s) {
  const u32 previous = UiInterfaceStateGetPrev(s);
  UiInterfaceStateSet(s, previous);
  return previous;
}

bool UiInterfaceStateJumpTo(UiInterfaceState* s, u32 newState) {
  if (newState == s->current)
    return false;
  CheckNew(s, newState);
  const u32 previous = UiInterfaceStateGetPrev(s);
  if (s->ValidateState(previous))
    UiInterfaceStateSetNextOf(s, previous, newState);
  UiInterfaceStateSetPrevOf(s, newState, previous);
  UiInterfaceStateSet(s, newState);
  return true;
}
