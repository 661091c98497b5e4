// The download progress estimate: a value from 0 to 4096 that moves
// smoothly with the bytes received and the files expanded, and a rate over
// the last eight samples. The bar may move at most one step per 10 ms of
// expansion, so expanding files already present does not jump it to the end.
// Pure arithmetic over file-client progress records; the caller supplies the
// clock (milliseconds) and the hold.
#pragma once

#include "base/rtl/types.h"
#include "net/filecli/fcapi.h"

constexpr u32 DOWNLOAD_PROGRESS_FULL = 4096;

class CDownloadProgress {
 public:
  // Starts tracking from this snapshot.
  void Start(const FileCliProgress& snapshot, u32 now);
  // The estimate 0..4096 for record p.
  u32 Estimate(const FileCliProgress& p, bool hold, u32 now);
  // Feeds the bytes received since the snapshot into the rate window and
  // returns the rate in bytes per second.
  u32 Rate(u32 bytes, u32 now);
  const FileCliProgress& Snapshot() const { return m_snapshot; }
  u32 Value() const { return m_value; }

 private:
  struct Sample {
    u32 bytes;
    u32 time;
  };
  FileCliProgress m_snapshot{};
  u32 m_lastBloatIndex = 0;
  u32 m_lastSampleTime = 0;
  u32 m_skipped = 0;
  u32 m_accounted = 0;
  u32 m_value = 0;
  Sample m_samples[8]{};
  u32 m_current = 7;
  u32 m_next = 0;
};
