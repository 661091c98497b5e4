// The game's front end to the file client. Game modules and screens ask for
// archive files by file id with a set of download flags; the module maps the
// flags to a file-client priority and request flags, tracks the requests that
// may be cancelled or suspended, merges requests into one batch while the
// interface runs in a download mode, runs procedures once the outstanding
// downloads are done, and estimates the progress that loading screens and the
// download indicator show.
//
// One instance per process, used only from the thread of the interactive
// event context (the file client asserts its context); no locks of its own.
// Procedures run from inside the progress calls on that thread. Contract
// breaches (a count of 0, a low-priority request that is not tracked or made
// while the loading screen is up, a mode above 4, a file-client state above
// 4) are assertions.
#pragma once

#include "base/rtl/types.h"

constexpr u32 DOWNLOAD_FLAG_CANCELABLE = 0x1;
constexpr u32 DOWNLOAD_FLAG_END_HOLD = 0x2;
constexpr u32 DOWNLOAD_FLAG_NO_DEPENDENCIES = 0x4;
constexpr u32 DOWNLOAD_FLAG_LOW_PRIORITY = 0x8;
constexpr u32 DOWNLOAD_FLAG_HIGH_PRIORITY = 0x10;
constexpr u32 DOWNLOAD_FLAG_ALL_FILES = 0x20;
constexpr u32 DOWNLOAD_FLAG_CANCELABLE_EXTRA = 0x10000;

// Progress phases (DownloadGetProgressEx).
constexpr u32 DOWNLOAD_PHASE_CONNECTING = 0;
constexpr u32 DOWNLOAD_PHASE_DOWNLOADING = 2;
constexpr u32 DOWNLOAD_PHASE_DECOMPRESSING = 3;
constexpr u32 DOWNLOAD_PHASE_LOADING = 4;
constexpr u32 DOWNLOAD_PHASE_FAILED = 5;

using DownloadProc = void (*)();

// The FileCliRequestFiles flags for a set of download flags.
u32 DownloadFileCliFlags(u32 flags);

// Batches or submits the request and tracks it by its flags.
void DownloadRequest(u32 count, const u32* fileIds, u32 flags);
// Submits at once; -1 while suspended for a tracked request.
s32 DownloadSubmit(u32 count, const u32* fileIds, u32 flags);
// Whether a submitted request is done (the file client's state of its
// sequence); false for one not issued (-1). In a session that records or
// replays, only once its end has come through the event stream
// (EventContextIsMarkPending): a replay's live download may end sooner or
// later than the recording's did, and what is decided from this must be
// decided at the same point of the stream.
bool DownloadIsDone(s32 sequence);
void DownloadCancelAll();
void DownloadRequestManifests();
void DownloadRequestManifestsAlt();
// Runs `proc` once the outstanding downloads are done (waitForIdle: once the
// file client has no work left), or at once when nothing is outstanding.
void DownloadCallWhenDone(DownloadProc proc, bool waitForIdle);
void DownloadRemoveCallback(DownloadProc proc);
bool DownloadIsActive();
bool DownloadIsEnabled();
void DownloadEnable(bool enable);
// Suspension withdraws the tracked requests; resuming issues them again.
void DownloadSetSuspended(bool suspend);
// 0 unbatched, 1..4 the interface's download modes.
void DownloadSetMode(u32 mode);
// The per-frame pump (asserts the interactive context); DownloadPoll is the
// same without flushing the batch.
bool DownloadUpdate();
bool DownloadPoll();

// Progress tracking, from DownloadTrackSet/Start to DownloadTrackEnd.
void DownloadTrackSet(bool hold, bool loadingScreen);
void DownloadTrackStart(bool hold, bool loadingScreen);
void DownloadTrackEnd();
bool ITrackIsLoadingScreenActive();
// The detailed outputs for a file-client state (0..4) and progress record
// (a FileCliProgress); percent and fraction may be null.
struct FileCliProgress;
void DownloadTrackGetProgress(u32 state, const FileCliProgress& progress, u32* stamp, u32* percent,
                              u32* fraction, u32* phase, u32* bytes, u32* rate, s32* remaining);
void DownloadGetProgress(u32* bytes);
void DownloadGetProgressEx(u32* stamp, u32* percent, u32* phase, u32* bytes, u32* rate,
                           s32* remaining);

// The data archive's flush setting: 0 while progress is tracked (writes are
// not flushed one by one), 1 otherwise.
void DownloadArchiveSetFlush(u32 flush);
u32 DownloadArchiveGetFlush();

// Stops the file client and forgets every tracked request and procedure.
void DownloadShutdown();
