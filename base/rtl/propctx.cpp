#include "base/rtl/propctx.h"

#include <cstdlib>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"

namespace {

thread_local PropContext* s_current = nullptr;
PropContext s_defaultContext = {};
PropCreateProc s_createProcs[PROP_SLOTS] = {};
PropDestroyProc s_destroyProcs[PROP_SLOTS] = {};

PropContext* GetContextSafe() {
  return s_current ? s_current : &s_defaultContext;
}

// The default context is torn down when the process exits.
struct PropExitRegistration {
  PropExitRegistration() { std::atexit(PropDefaultContextTeardown); }
} s_exitRegistration;

}  // namespace

PropContext* PropContextGet() {
  return s_current;
}

void PropContextSet(PropContext* context) {
  s_current = context;
}

void PropRegisterCreateProc(u32 slot, PropCreateProc proc) {
  ASSERT(slot < PROP_SLOTS);
  s_createProcs[slot] = proc;
}

void PropRegisterDestroyProc(u32 slot, PropDestroyProc proc) {
  ASSERT(slot < PROP_SLOTS);
  s_destroyProcs[slot] = proc;
}

PropContext* PropContextCreate(u32 flags) {
  auto* context =
      static_cast<PropContext*>(MemAlloc(sizeof(PropContext), MEM_FLAG_ZERO, "base\\rtl\\prop", 0));
  context->notInteractive = 1 - (flags & PROP_FLAG_INTERACTIVE);
  PropContext* previous = s_current;
  s_current = context;
  if (!(flags & PROP_FLAG_EMPTY)) {
    for (u32 slot = 0; slot < PROP_SLOTS; ++slot) {
      if (s_createProcs[slot])
        context->slots[slot] = s_createProcs[slot]();
    }
  }
  s_current = previous;
  return context;
}

void PropContextDestroy(PropContext* context) {
  PropContext* previous = s_current;
  s_current = context;
  for (u32 slot = PROP_SLOTS; slot-- > 0;) {
    if (s_destroyProcs[slot] && context->slots[slot])
      s_destroyProcs[slot](context->slots[slot]);
  }
  s_current = previous == context ? nullptr : previous;
  ASSERT(context != GetContextSafe());
  MemFree(context);
}

void* PropGetSlot(u32 slot) {
  PropContext* context = GetContextSafe();
  if (context == PROP_CONTEXT_NONE)
    return nullptr;
  return context->slots[slot];
}

void PropContextSetSlot(u32 slot, void* value) {
  PropContext* context = GetContextSafe();
  ASSERT(context != PROP_CONTEXT_NONE);
  context->slots[slot] = value;
}

bool PropIsInteractive() {
  PropContext* context = GetContextSafe();
  return context != PROP_CONTEXT_NONE && !context->notInteractive;
}

PropContext* PropDefaultContext() {
  return &s_defaultContext;
}

void PropDefaultContextTeardown() {
  PropContext* context = GetContextSafe();
  ASSERT(context == &s_defaultContext);
  for (u32 slot = PROP_SLOTS; slot-- > 0;) {
    PropDestroyProc proc = s_destroyProcs[slot];
    if (proc && s_defaultContext.slots[slot]) {
      s_destroyProcs[slot] = nullptr;  // never twice
      proc(s_defaultContext.slots[slot]);
    }
  }
}
