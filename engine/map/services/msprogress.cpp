#include "engine/map/services/msprogress.h"

#include "base/os/errdump/ederror.h"

void MsProgress::Init(MsProgressProc callback, unsigned_ptr user) {
  m_callback = callback;
  m_user = user;
  m_current = 0.0f;
  m_nextStart = 0.0f;
  m_lastReported = 0.0f;
  m_tasks.SetCount(0);
  m_tasks.Push({0.0f, 1.0f});
}

void MsProgress::PushTask(float cost) {
  ASSERT(cost <= 1.0f);
  ASSERTMSG(m_tasks.Count(), "m_tasks.Count()");
  const Task top = m_tasks.Top();
  m_tasks.Push({m_nextStart, m_nextStart + cost * (top.end - top.start)});
}

void MsProgress::PopTask() {
  ASSERTMSG(m_tasks.Count() > 1, "m_tasks.Count() > 1");
  if (m_tasks.Count() <= 1)
    return;
  m_current = m_nextStart = m_tasks.Top().end;
  m_tasks.SetCount(m_tasks.Count() - 1);
  Report();
}

void MsProgress::SetFraction(float fraction) {
  const Task top = m_tasks.Top();
  m_current = top.start + fraction * (top.end - top.start);
  Report();
}

void MsProgress::Report() {
  if (!m_callback)
    return;
  m_lastReported = m_current;
  m_callback(m_user, m_current);
}
