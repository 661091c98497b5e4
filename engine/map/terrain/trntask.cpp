#include "engine/map/terrain/trntask.h"

#include "base/os/errdump/ederror.h"

namespace ITerrain {

void CTaskMgr::Init() {
  for (Queue& q : m_queue) {
    q.records.clear();
    q.headKey = 0;
  }
  m_activeKey = 0;
  m_activeTask = TASK_NONE;
  m_total = 0;
}

void CTaskMgr::Destroy() {
  for (u32 type = 0; type < TASKS; ++type) {
    while (!m_queue[type].records.empty())
      Unlink(type, m_queue[type].records.begin());
    ASSERTMSG(m_queue[type].records.empty(), "!m_queue.Head()");
  }
  m_total = 0;
}

void CTaskMgr::Append(u32 type, const TrnTask& task) {
  Queue& q = m_queue[type];
  if (q.records.empty())
    q.headKey = task.key;
  q.records.push_back(task);
  ++m_total;
}

void CTaskMgr::AddTask(u32 type, u32 key, TrnChunkCoord coord) {
  switch (type) {
    case TASK_BUILD:
    case TASK_PREDECIMATE:
    case TASK_LIGHT:
    case TASK_TEXTURE:
      Append(type, TrnTask{key, coord, 0, 0});
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'taskType'");
  }
}

void CTaskMgr::AddDecimateTask(u32 taskType, u32 key) {
  ASSERT(taskType == TASK_DECIMATE);
  Append(TASK_DECIMATE, TrnTask{key, {0, 0}, 0, 0});
}

void CTaskMgr::Unlink(u32 type, std::deque<TrnTask>::iterator it) {
  Queue& q = m_queue[type];
  q.records.erase(it);
  q.headKey = q.records.empty() ? 0 : q.records.front().key;
}

TrnTask* CTaskMgr::Head(u32 type) {
  return m_queue[type].records.empty() ? nullptr : &m_queue[type].records.front();
}

void CTaskMgr::RemoveHead(u32 type) {
  Queue& q = m_queue[type];
  if (!q.records.empty()) {
    Unlink(type, q.records.begin());
    --m_total;
  }
  if (q.records.empty() || q.headKey != m_activeKey)
    Advance();
}

void CTaskMgr::RemoveByCoord(u32 type, TrnChunkCoord coord) {
  Queue& q = m_queue[type];
  for (auto it = q.records.begin(); it != q.records.end();) {
    if (!(it->coord == coord)) {
      ++it;
      continue;
    }
    size_t index = static_cast<size_t>(it - q.records.begin());
    Unlink(type, it);
    --m_total;
    it = q.records.begin() + static_cast<std::ptrdiff_t>(index);
    if (type == m_activeTask && (q.records.empty() || q.headKey != m_activeKey))
      Advance();
  }
}

void CTaskMgr::Choose() {
  if (m_total == 0) {
    m_activeKey = 0;
    return;
  }
  u32 bestKey = 0xFFFFFFFF;
  u32 bestTask = TASK_NONE;
  for (u32 type = 0; type < TASKS; ++type) {
    if (!m_queue[type].records.empty() && m_queue[type].headKey < bestKey) {
      bestKey = m_queue[type].headKey;
      bestTask = type;
    }
  }
  ASSERT(bestTask != TASK_NONE);
  m_activeTask = bestTask;
  m_activeKey = bestKey;
}

u32 CTaskMgr::CurrentKey() {
  if (m_total != 0 && m_activeTask == TASK_NONE)
    Choose();
  return m_activeKey;
}

void CTaskMgr::Advance() {
  ASSERT(m_activeTask < TASKS);
  for (++m_activeTask; m_activeTask < TASK_NONE; ++m_activeTask) {
    const Queue& q = m_queue[m_activeTask];
    if (!q.records.empty() && q.headKey == m_activeKey)
      break;
  }
  ASSERT(m_activeTask <= TASK_NONE);
  if (m_activeTask == TASK_NONE) {
    if (m_total == 0)
      m_activeKey = 0;
    else
      Choose();
  }
}

}  // namespace ITerrain
