// Weighted progress of map work (create, load, bloat). A tracker lives on
// the stack of the operation that reports; every chunk and every step of a
// chunk is a task that takes a share of its parent's span, and the fraction
// 0.0..1.0 goes to the caller's callback (the loading screen) at the end of
// every task and at every set fraction, so the reported value only grows.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

using MsProgressProc = void (*)(unsigned_ptr user, float fraction);

class MsProgress {
 public:
  struct Task {
    float start;
    float end;
  };

  MsProgress(MsProgressProc callback = nullptr, unsigned_ptr user = 0) { Init(callback, user); }

  // Resets the tracker to the root task (0.0, 1.0).
  void Init(MsProgressProc callback, unsigned_ptr user);
  // Back to the root task with the same callback, for work that starts
  // over (another load attempt, the default map after a failed load).
  void Restart() { Init(m_callback, m_user); }
  // A child task of `cost` (0.0..1.0) of the top task's span, starting where
  // the last popped task ended.
  void PushTask(float cost);
  // Ends the top task (never the root) and reports its end.
  void PopTask();
  // Reports a fraction of the top task's span.
  void SetFraction(float fraction);

  float Current() const { return m_current; }
  float LastReported() const { return m_lastReported; }
  u32 Depth() const { return m_tasks.Count(); }

 private:
  void Report();

  MsProgressProc m_callback = nullptr;
  unsigned_ptr m_user = 0;
  float m_current = 0.0f;
  float m_nextStart = 0.0f;
  float m_lastReported = 0.0f;
  TArray<Task> m_tasks{32};
};
