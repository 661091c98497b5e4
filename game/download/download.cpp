#include "game/download/download.h"

#include <algorithm>
#include <list>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/event/event.h"
#include "game/const/constemb.h"
#include "game/download/dlarchive.h"
#include "game/download/dlprogress.h"
#include "game/download/dlsplash_internal.h"
#include "net/filecli/fcapi.h"

namespace {

constexpr u32 TRACK_HOLD = 1 << 0;
constexpr u32 TRACK_LOADING_SCREEN = 1 << 1;
constexpr u32 FLUSH_INTERVAL_MS = 5000;
constexpr s32 NOT_ISSUED = -1;

struct TrackedRequest {
  std::vector<u32> fileIds;
  u32 flags;
  s32 sequence;
};

struct DownloadState {
  std::list<TrackedRequest> cancelable;
  std::list<TrackedRequest> extra;
  bool disabled = false;
  bool suspended = false;
  bool outstanding = false;
  u32 mode = 0;
  std::vector<u32> batch;
  u32 batchFlags = 0;
  std::vector<DownloadProc> whenDownloaded;
  std::vector<DownloadProc> whenIdle;
  u32 tracking = 0;
  CDownloadProgress progress;
  u32 flushTick = 0;
  u32 archiveFlush = 1;
};

DownloadState& State() {
  static DownloadState state;
  return state;
}

std::list<TrackedRequest>* TrackingList(u32 flags) {
  DownloadState& s = State();
  if (flags & DOWNLOAD_FLAG_CANCELABLE_EXTRA)
    return &s.extra;
  if (flags & DOWNLOAD_FLAG_CANCELABLE)
    return &s.cancelable;
  return nullptr;
}

void EndHoldIfAsked(u32 flags) {
  if (flags & DOWNLOAD_FLAG_END_HOLD)
    State().tracking &= ~TRACK_HOLD;
}

void SubmitAndTrack(u32 count, const u32* fileIds, u32 flags) {
  const s32 sequence = DownloadSubmit(count, fileIds, flags);
  if (std::list<TrackedRequest>* list = TrackingList(flags))
    list->push_back({std::vector<u32>(fileIds, fileIds + count), flags, sequence});
}

void FlushBatch() {
  DownloadState& s = State();
  if (s.batch.empty())
    return;
  std::vector<u32> ids;
  ids.swap(s.batch);
  SubmitAndTrack(u32(ids.size()), ids.data(), s.batchFlags);
  EndHoldIfAsked(s.batchFlags);
}

void CancelList(std::list<TrackedRequest>& list) {
  for (const TrackedRequest& request : list)
    if (request.sequence != NOT_ISSUED && FileCliGetState(u32(request.sequence)) < FILECLI_STATE_DONE)
      FileCliCancel(u32(request.sequence));
  list.clear();
}

void DeleteAllTracked() {
  State().cancelable.clear();
  State().extra.clear();
}

// Runs a procedure list last entry first, each removed before its call; a
// procedure may add or remove entries, so the length is read again each time.
void RunProcedures(std::vector<DownloadProc>& procs) {
  while (!procs.empty()) {
    const DownloadProc proc = procs.back();
    procs.pop_back();
    proc();
  }
}

void RunDueProcedures(EFileCliState state, const FileCliProgress& p) {
  DownloadState& s = State();
  if (p.downloadIndex != p.indexTotal)
    return;
  s.outstanding = false;
  RunProcedures(s.whenDownloaded);
  if (state != FILECLI_STATE_DONE)
    return;
  if (!s.suspended)
    DeleteAllTracked();
  RunProcedures(s.whenIdle);
}

void AddProcedure(std::vector<DownloadProc>& procs, DownloadProc proc) {
  auto at = std::lower_bound(procs.begin(), procs.end(), proc, std::less<DownloadProc>());
  if (at == procs.end() || *at != proc)
    procs.insert(at, proc);
}

void RemoveProcedure(std::vector<DownloadProc>& procs, DownloadProc proc) {
  procs.erase(std::remove(procs.begin(), procs.end(), proc), procs.end());
}

void RequestManifest(u32 manifest, u32 flags) {
  u32 count = 0;
  const u32* ids = ConstManifestGetFiles(manifest, &count);
  DownloadRequest(count, ids, flags);
}

}  // namespace

u32 DownloadFileCliFlags(u32 flags) {
  u32 priority = 1;
  if (flags & DOWNLOAD_FLAG_HIGH_PRIORITY)
    priority = 2;
  else if (flags & DOWNLOAD_FLAG_LOW_PRIORITY)
    priority = 0;
  if (flags & DOWNLOAD_FLAG_NO_DEPENDENCIES)
    priority |= FILECLI_REQUEST_NO_DEPENDENCIES;
  if (flags & DOWNLOAD_FLAG_ALL_FILES)
    priority |= FILECLI_REQUEST_ALL_FILES;
  return priority;
}

void DownloadRequest(u32 count, const u32* fileIds, u32 flags) {
  DownloadState& s = State();
  if (count && !s.disabled) {
    if (!s.batch.empty() && (s.mode == 0 || flags != s.batchFlags))
      FlushBatch();
    if (s.mode != 0) {
      s.batch.insert(s.batch.end(), fileIds, fileIds + count);
      s.batchFlags = flags;
      return;
    }
    SubmitAndTrack(count, fileIds, flags);
  }
  EndHoldIfAsked(flags);
}

s32 DownloadSubmit(u32 count, const u32* fileIds, u32 flags) {
  ASSERT(count && DownloadIsEnabled());
  ASSERT(!(flags & DOWNLOAD_FLAG_LOW_PRIORITY) ||
         (flags & (DOWNLOAD_FLAG_CANCELABLE | DOWNLOAD_FLAG_CANCELABLE_EXTRA)));
  ASSERT(!(flags & DOWNLOAD_FLAG_LOW_PRIORITY) || !ITrackIsLoadingScreenActive());
  DownloadState& s = State();
  if (s.suspended && (flags & (DOWNLOAD_FLAG_CANCELABLE | DOWNLOAD_FLAG_CANCELABLE_EXTRA)))
    return NOT_ISSUED;
  const u32 sequence = FileCliRequestFiles(fileIds, count, DownloadFileCliFlags(flags));
  s.outstanding = true;
  return s32(sequence);
}

bool DownloadIsDone(s32 sequence) {
  if (sequence == NOT_ISSUED || FileCliGetState(u32(sequence)) != FILECLI_STATE_DONE)
    return false;
  EventContext* context = PropContextGet() ? EventContextGetActive() : nullptr;
  return !context || !EventContextIsMarkPending(context, u32(sequence));
}

void DownloadCancelAll() {
  FlushBatch();
  CancelList(State().cancelable);
  CancelList(State().extra);
}

void DownloadRequestManifests() {
  CancelList(State().extra);
  RequestManifest(1, DOWNLOAD_FLAG_CANCELABLE_EXTRA);
  RequestManifest(2, DOWNLOAD_FLAG_CANCELABLE_EXTRA | DOWNLOAD_FLAG_LOW_PRIORITY);
}

void DownloadRequestManifestsAlt() {
  CancelList(State().extra);
  RequestManifest(1, 0);
}

void DownloadCallWhenDone(DownloadProc proc, bool waitForIdle) {
  FlushBatch();
  DownloadState& s = State();
  if (!s.outstanding) {
    proc();
    return;
  }
  AddProcedure(waitForIdle ? s.whenIdle : s.whenDownloaded, proc);
}

void DownloadRemoveCallback(DownloadProc proc) {
  FlushBatch();
  RemoveProcedure(State().whenDownloaded, proc);
  RemoveProcedure(State().whenIdle, proc);
}

bool DownloadIsActive() { return State().outstanding; }

bool DownloadIsEnabled() { return !State().disabled; }

void DownloadEnable(bool enable) {
  State().disabled = !enable;
  if (!enable)
    DeleteAllTracked();
}

void DownloadSetSuspended(bool suspend) {
  DownloadState& s = State();
  if (suspend) {
    s.suspended = true;
    for (std::list<TrackedRequest>* list : {&s.cancelable, &s.extra}) {
      for (auto it = list->begin(); it != list->end();) {
        if (it->sequence == NOT_ISSUED) {
          ++it;
        } else if (FileCliGetState(u32(it->sequence)) < FILECLI_STATE_DONE) {
          FileCliCancel(u32(it->sequence));
          ++it;
        } else {
          it = list->erase(it);
        }
      }
    }
    return;
  }
  s.suspended = false;
  for (std::list<TrackedRequest>* list : {&s.cancelable, &s.extra})
    for (TrackedRequest& request : *list)
      request.sequence = DownloadSubmit(u32(request.fileIds.size()), request.fileIds.data(), request.flags);
}

void DownloadSetMode(u32 mode) {
  FlushBatch();
  switch (mode) {
    case 0:
    case 3:
      FileCliSetMode(1);
      break;
    case 1:
    case 2:
      FileCliSetMode(0x40000002);
      break;
    case 4:
      FileCliSetMode(0xC0000002);
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'mode'");
      return;
  }
  State().mode = mode;
}

bool DownloadUpdate() {
  ASSERTMSG(PropIsInteractive(), "PropIsInteractive()");
  FlushBatch();
  DownloadSplashRunWriter();
  return FileCliUpdate();
}

bool DownloadPoll() {
  DownloadSplashRunWriter();
  return FileCliUpdate();
}

void DownloadTrackSet(bool hold, bool loadingScreen) {
  FlushBatch();
  DownloadTrackStart(hold, loadingScreen);
}

void DownloadTrackStart(bool hold, bool loadingScreen) {
  DownloadState& s = State();
  DownloadArchiveSetFlush(0);
  s.tracking = (hold ? TRACK_HOLD : 0) | (loadingScreen ? TRACK_LOADING_SCREEN : 0);
  FileCliUpdate();
  FileCliProgress snapshot{};
  FileCliGetProgress(&snapshot);
  const u32 now = TimeGetMs();
  s.progress.Start(snapshot, now);
  s.flushTick = now;
}

void DownloadTrackEnd() {
  DownloadArchiveSetFlush(1);
  State().tracking = 0;
}

bool ITrackIsLoadingScreenActive() { return (State().tracking & TRACK_LOADING_SCREEN) != 0; }

void DownloadTrackGetProgress(u32 state, const FileCliProgress& p, u32* stamp, u32* percent,
                              u32* fraction, u32* phase, u32* bytes, u32* rate, s32* remaining) {
  DownloadState& s = State();
  const bool hold = (s.tracking & TRACK_HOLD) != 0;
  if (s.disabled) {
    const u32 value = hold ? 0 : 100;
    if (percent)
      *percent = value;
    if (fraction)
      *fraction = hold ? 0 : DOWNLOAD_PROGRESS_FULL;
    *stamp = value;
    *phase = DOWNLOAD_PHASE_LOADING;
    *bytes = 0;
    *rate = 0;
    *remaining = -1;
    return;
  }

  const u32 now = TimeGetMs();
  if (now - s.flushTick >= FLUSH_INTERVAL_MS) {
    s.flushTick = now;
    DownloadArchiveSetFlush(0);
  }
  const u32 value = s.progress.Estimate(p, hold, now);
  if (percent)
    *percent = value * 100 >> 12;
  if (fraction)
    *fraction = value;
  const u32 received = p.bytesReceived - s.progress.Snapshot().bytesReceived;
  const u32 currentRate = s.progress.Rate(received, now);

  switch (state) {
    case FILECLI_STATE_RESOLVING:
    case FILECLI_STATE_CONNECTING:
      *phase = DOWNLOAD_PHASE_CONNECTING;
      *bytes = 0;
      *rate = 0;
      *remaining = -1;
      break;
    case FILECLI_STATE_CONNECTED:
    case FILECLI_STATE_DONE:
      *bytes = received;
      *rate = currentRate;
      if (p.downloadIndex != p.indexTotal)
        *phase = DOWNLOAD_PHASE_DOWNLOADING;
      else if (p.bloatIndex != p.indexTotal)
        *phase = DOWNLOAD_PHASE_DECOMPRESSING;
      else if (value == DOWNLOAD_PROGRESS_FULL)
        *phase = DOWNLOAD_PHASE_LOADING;
      else
        *phase = DOWNLOAD_PHASE_CONNECTING;
      *remaining = (hold || p.notFinal) ? -1 : s32(p.indexTotal - p.bloatIndex);
      break;
    case FILECLI_STATE_CONNECT_FAILURE:
    case FILECLI_STATE_WRITE_FAILURE:
      *phase = DOWNLOAD_PHASE_FAILED;
      *bytes = 0;
      *rate = 0;
      *remaining = -1;
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'state'");
      return;
  }
  // A change indicator: the percent in the top 7 bits, the phase above bit 22.
  *stamp = ((value * 819200) & 0xFE000000) + *phase * 0x400000 + *bytes + *rate + u32(*remaining);
}

void DownloadGetProgress(u32* bytes) {
  FlushBatch();
  FileCliUpdate();
  FileCliProgress p{};
  const EFileCliState state = FileCliGetProgress(&p);
  const bool counting = state == FILECLI_STATE_CONNECTED || state == FILECLI_STATE_DONE;
  *bytes = counting ? p.bytesReceived - State().progress.Snapshot().bytesReceived : 0;
  RunDueProcedures(state, p);
}

void DownloadGetProgressEx(u32* stamp, u32* percent, u32* phase, u32* bytes, u32* rate,
                           s32* remaining) {
  FlushBatch();
  FileCliUpdate();
  FileCliProgress p{};
  const EFileCliState state = FileCliGetProgress(&p);
  DownloadTrackGetProgress(state, p, stamp, percent, nullptr, phase, bytes, rate, remaining);
  RunDueProcedures(state, p);
}

void DownloadArchiveSetFlush(u32 flush) {
  State().archiveFlush = flush;
  DownloadArchiveApplyFlush(flush);
}

u32 DownloadArchiveGetFlush() { return State().archiveFlush; }

void DownloadShutdown() {
  ASSERTMSG(PropIsDefault(), "PropIsDefault()");
  DownloadState& s = State();
  DownloadSplashStopConnections();
  FileCliShutdown();
  DownloadSplashRelease();
  DeleteAllTracked();
  s.batch.clear();
  s.whenDownloaded.clear();
  s.whenIdle.clear();
  s.outstanding = false;
  s.suspended = false;
  s.disabled = false;
  s.mode = 0;
  s.tracking = 0;
  s.archiveFlush = 1;
}
