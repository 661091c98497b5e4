// Property contexts: a table of per-module state records. Every thread has a
// current context; module code finds its state through the current context's
// slot, so several independent instances of the game state can live side by
// side. A thread without a context uses the static default context.
#pragma once

#include "base/rtl/types.h"

constexpr u32 PROP_SLOTS = 24;

// Slot numbers of the modules.
constexpr u32 PROP_SLOT_RANDOM = 0;
constexpr u32 PROP_SLOT_TIME = 1;
constexpr u32 PROP_SLOT_AGENT = 2;
constexpr u32 PROP_SLOT_EVENT = 3;
constexpr u32 PROP_SLOT_MAP = 5;
constexpr u32 PROP_SLOT_TEXT = 6;
constexpr u32 PROP_SLOT_FILE_DOWNLOAD = 8;
constexpr u32 PROP_SLOT_MSG_CONN = 9;
constexpr u32 PROP_SLOT_ACCOUNT = 10;
constexpr u32 PROP_SLOT_CHAR = 11;
constexpr u32 PROP_SLOT_CINEMATIC = 12;
constexpr u32 PROP_SLOT_GADGET = 14;
constexpr u32 PROP_SLOT_GUILD = 15;
constexpr u32 PROP_SLOT_ITEM = 16;
constexpr u32 PROP_SLOT_MISSION = 17;
constexpr u32 PROP_SLOT_PARTY = 19;
constexpr u32 PROP_SLOT_TRADE = 22;

// PropContextCreate flags.
constexpr u32 PROP_FLAG_INTERACTIVE = 1 << 0;
constexpr u32 PROP_FLAG_EMPTY = 1 << 1;  // run no factory

struct PropContext {
  void* slots[PROP_SLOTS];
  u32 notInteractive;
};

// A context value that reads as empty and must not be written.
inline PropContext* const PROP_CONTEXT_NONE = reinterpret_cast<PropContext*>(~unsigned_ptr(0));

using PropCreateProc = void* (*)();
using PropDestroyProc = void (*)(void* state);

PropContext* PropContextGet();
void PropContextSet(PropContext* context);
void PropRegisterCreateProc(u32 slot, PropCreateProc proc);
void PropRegisterDestroyProc(u32 slot, PropDestroyProc proc);
PropContext* PropContextCreate(u32 flags);
void PropContextDestroy(PropContext* context);
void* PropGetSlot(u32 slot);
void PropContextSetSlot(u32 slot, void* value);
bool PropIsInteractive();
// True on a thread that runs in the static default context (no context of
// its own), as start-up and shutdown do.
inline bool PropIsDefault() {
  return !PropContextGet();
}
// The static context used by threads without one.
PropContext* PropDefaultContext();
// Exit-time teardown of the default context: runs (once) the destroy
// procedure of every slot that holds a value, highest slot first.
void PropDefaultContextTeardown();
