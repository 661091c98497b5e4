// Module state records in property-context slots, without the per-module
// create, destroy and find procedures.
#pragma once

#include "base/rtl/propctx.h"

// A module's state record of type T in `slot`. Register once at start-up
// (`PropRegisterSlot<T>(slot)`), then `PropSlotState<T>(slot)` finds the
// current context's record, making it on first use.
template <typename T>
void* PropCreateRecord() {
  return new T;
}

template <typename T>
void PropDestroyRecord(void* state) {
  delete static_cast<T*>(state);
}

template <typename T>
bool PropRegisterSlot(u32 slot) {
  PropRegisterCreateProc(slot, &PropCreateRecord<T>);
  PropRegisterDestroyProc(slot, &PropDestroyRecord<T>);
  return true;
}

template <typename T>
T* PropSlotState(u32 slot) {
  auto* state = static_cast<T*>(PropGetSlot(slot));
  if (!state) {
    state = new T;
    PropContextSetSlot(slot, state);
  }
  return state;
}
