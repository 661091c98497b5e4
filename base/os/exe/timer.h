// OS timers: procedures run on the timer thread ("ExeTimer") at moments of
// the millisecond clock, independently of the event system. A procedure
// returns the delay until its next run, so periodic work needs no re-arming.
#pragma once

#include "base/rtl/types.h"

struct PropContext;
struct ExeTimer;

// Returns the delay in ms until the next run; EXE_TIMER_STOP stops the
// timer, which stays allocated and can be set again. Any other negative
// value is a fault that is logged once and taken as 120000.
using ExeTimerProc = s32 (*)(unsigned_ptr userData);

constexpr s32 EXE_TIMER_STOP = -1;
constexpr s32 EXE_TIMER_FALLBACK_DELAY = 120000;

// ExeTimerSet: only move an armed timer earlier, never stop it.
constexpr u32 EXE_TIMER_SET_EARLIER = 1;
// ExeTimerDelete: also wait until the procedure is not running.
constexpr u32 EXE_TIMER_DELETE_WAIT = 1;

// A first delay of EXE_TIMER_STOP leaves the timer unarmed. The procedure
// runs with `context` current (may be null).
void ExeTimerCreate(ExeTimer** timer, ExeTimerProc proc, s32 firstDelay, unsigned_ptr userData,
                    PropContext* context);
void ExeTimerSet(ExeTimer* timer, s32 delay, u32 flags);
// The timer never runs again after the timer thread's next pass; with
// EXE_TIMER_DELETE_WAIT the call also waits until its procedure has returned
// (never call it so from inside that procedure).
void ExeTimerDelete(ExeTimer* timer, u32 flags);
// Process exit: stops the thread (waiting up to `timeoutMs`) and frees the
// deleted timers; no timer may still be armed.
void ExeTimerShutdown(u32 timeoutMs);
