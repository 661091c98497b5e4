// Terrain task queues: one FIFO per task type, every record keyed by the
// update manager's generation when it was queued.
//
// The manager serves the types in the fixed order build, predecimate,
// decimate, light, texture for the active key, and takes up the oldest key
// when no queue has work of the active one, so that all work of one
// generation is finished before newer work starts. What each task does is
// the update manager's business; this class only keeps and chooses. One per
// terrain, used on the terrain's thread only.
#pragma once

#include <deque>

#include "base/rtl/types.h"

namespace ITerrain {

enum TaskType : u32 {
  TASK_BUILD = 0,
  TASK_PREDECIMATE = 1,
  TASK_DECIMATE = 2,
  TASK_LIGHT = 3,
  TASK_TEXTURE = 4,
  TASK_NONE = 5,
  TASKS = 5,
};

struct TrnChunkCoord {
  u32 x, y;
  bool operator==(const TrnChunkCoord&) const = default;
};

// One queued task. Chunk tasks use the coordinate; build, decimate and
// texture tasks advance their phase; the texture task also its step.
struct TrnTask {
  u32 key;
  TrnChunkCoord coord;
  u32 phase;
  u32 step;
};

class CTaskMgr {
 public:
  void Init();
  void Destroy();

  // Types 0, 1, 3 and 4 (one chunk each).
  void AddTask(u32 type, u32 key, TrnChunkCoord coord);
  // The decimate task covers the whole terrain.
  void AddDecimateTask(u32 taskType, u32 key);
  void RemoveHead(u32 type);
  void RemoveByCoord(u32 type, TrnChunkCoord coord);

  // The first record of a queue, or null. Stays valid until it is removed.
  TrnTask* Head(u32 type);
  u32 Count(u32 type) const { return static_cast<u32>(m_queue[type].records.size()); }
  u32 Total() const { return m_total; }
  u32 CurrentKey();
  u32 ActiveTask() const { return m_activeTask; }

 private:
  struct Queue {
    std::deque<TrnTask> records;
    u32 headKey = 0;
  };
  void Append(u32 type, const TrnTask& task);
  void Unlink(u32 type, std::deque<TrnTask>::iterator it);
  void Choose();
  void Advance();

  Queue m_queue[TASKS];
  u32 m_activeKey = 0;
  u32 m_activeTask = TASK_NONE;
  u32 m_total = 0;
};

}  // namespace ITerrain
