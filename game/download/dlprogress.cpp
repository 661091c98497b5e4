#include "game/download/dlprogress.h"

#include "base/os/errdump/ederror.h"

namespace {

constexpr u32 DEFAULT_FILE_BYTES = 15360;
constexpr u32 BLEND_FILES = 32;
constexpr u32 UNSTARTED_FILE_BYTES = 0x20000;
constexpr u32 LAST_STEP = DOWNLOAD_PROGRESS_FULL - 1;

}  // namespace

void CDownloadProgress::Start(const FileCliProgress& snapshot, u32 now) {
  m_snapshot = snapshot;
  m_lastBloatIndex = snapshot.bloatIndex;
  m_lastSampleTime = now;
  m_skipped = 0;
  m_accounted = 0;
  m_value = 0;
  for (Sample& sample : m_samples)
    sample = {};
  m_current = 7;
  m_next = 0;
}

u32 CDownloadProgress::Estimate(const FileCliProgress& p, bool hold, u32 now) {
  if (hold || p.notFinal)
    return m_value;
  if (p.bloatIndex == p.indexTotal) {
    m_value = DOWNLOAD_PROGRESS_FULL;
    return m_value;
  }
  if (m_value == DOWNLOAD_PROGRESS_FULL)
    return m_value;

  // All arithmetic is unsigned 32-bit and may wrap, as the counters do.
  const u32 bytes = p.bytesReceived - m_snapshot.bytesReceived;
  const u32 files = (p.downloadIndex - p.skipped) - (m_snapshot.downloadIndex - m_snapshot.skipped);
  u32 average = DEFAULT_FILE_BYTES;
  if (files) {
    average = (bytes - p.fileReceived) / files;
    if (files < BLEND_FILES)
      average = ((average - DEFAULT_FILE_BYTES) * files + DEFAULT_FILE_BYTES * BLEND_FILES) >> 5;
  }

  const u32 downloading = (p.downloadIndex != p.indexTotal && p.fileBytes) ? 1 : 0;
  ASSERTMSG(p.downloadIndex + downloading <= p.indexTotal,
            "progress.downloadIndex + downloadingFile <= progress.totalFileCount");
  const u32 remainingFiles = p.indexTotal - p.downloadIndex - downloading;
  const u32 expected = remainingFiles * average + (remainingFiles ? UNSTARTED_FILE_BYTES : 0) +
                       p.fileBytes - p.fileReceived;

  // Expansion may move the bar by at most one step per 10 ms: files
  // expanded faster than that count as skipped.
  const u32 ticks = (now - m_lastSampleTime) / 10;
  const u32 expanded = p.bloatIndex - m_lastBloatIndex;
  if (expanded > ticks)
    m_skipped += expanded - ticks;
  m_lastBloatIndex = p.bloatIndex;
  m_lastSampleTime = now;
  const u32 x = p.bloatIndex - m_skipped - m_snapshot.bloatIndex;
  const u32 y = (p.indexTotal - p.bloatIndex) + x;
  const u32 cap = y ? ((x + 1) * DOWNLOAD_PROGRESS_FULL + y / 2) / y : DOWNLOAD_PROGRESS_FULL;

  // Spread the bytes still expected over the steps left, rounded up.
  while (m_value != LAST_STEP) {
    const u32 available = bytes - m_accounted;
    const u32 step = (available - m_value + expected + LAST_STEP - 1) / (LAST_STEP - m_value);
    if (available < step || m_value >= cap)
      break;
    ++m_value;
    m_accounted += step;
  }
  return m_value;
}

u32 CDownloadProgress::Rate(u32 bytes, u32 now) {
  if (m_samples[m_current].bytes < bytes) {
    m_current = m_next;
    m_next = (m_next + 1) % 8;
    m_samples[m_current] = {bytes, now};
  }

  u32 sumBytes = 0;
  u32 sumTime = 0;
  u32 counted = 0;
  for (u32 index = m_next; index != m_current;) {
    const u32 successor = (index + 1) % 8;
    if (m_samples[index].bytes) {
      sumBytes += m_samples[successor].bytes - m_samples[index].bytes;
      sumTime += m_samples[successor].time - m_samples[index].time;
      ++counted;
    }
    index = successor;
  }
  if (counted) {
    // A stall longer than twice the average sample gap slows the rate.
    const u32 allowance = 2 * sumTime / counted;
    const u32 sinceLast = now - m_samples[m_current].time;
    if (sinceLast > allowance)
      sumTime += sinceLast - allowance;
  }
  return sumTime ? u32((u64(sumBytes) * 1000 + sumTime / 2) / sumTime) : 0;
}
