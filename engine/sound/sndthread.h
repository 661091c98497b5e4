// The decode thread and its tasks. All decoding runs on one thread,
// "DsDecodeThread", as tasks: buffer tasks decode a whole MP3 into a device
// sound, stream tasks keep a 4-second ring buffer refilled while it plays
// (every 166 ms), fade tasks fade a device sound out and release it.
//
// Contract: tasks are created, polled and reaped on the update thread and
// processed on the decode thread; the decode lock guards only the two task
// lists. A caller holds a task through an HDecodeTask ('sdec'); a stream
// ends when its owner closes the handle or sets a completion callback.
// Sound data may start with an 11-byte "AMP" prefix carrying lead and trail
// trims in samples. The thread waits on the platform clock, so under the
// simulated clock a test drives it by advancing time.
#pragma once

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/sound/snddevice.h"
#include "engine/sound/sndfilter.h"

using HDecodeTask = HHandle;
constexpr u32 DECODE_TASK_KEY = HandleKey("sdec");
constexpr u32 SND_STREAM_THRESHOLD = 262144;
constexpr u32 SND_STREAM_PERIOD_MS = 166;
constexpr u32 SND_REAP_INTERVAL_MS = 166;

using SndDecodeCallback = void (*)(void* user);

bool SndDecodeStartup();
void SndDecodeShutdown();
bool SndDecodeIsRunning();
HDecodeTask SndDecodeTaskCreate(HFile file, const void* data, u32 bytes, u32 flags,
                                SndLevelFilter* filter);
HDecodeTask SndDecodeTaskCreatePlugin(u32 instance);
// Polls a task: false while it runs; true when done, with the device sound
// (one reference for the caller, or null), its bytes and format. A finished
// buffer task's handle is closed and *task cleared. A buffer task never holds
// more PCM than the cache budget as it was when the task was made: one that
// passes it stops and gives no sound, with *bytes the PCM it had reached
// (above the budget); one that decoded nothing gives no sound and 0 bytes.
bool SndDecodeTaskGetResult(HDecodeTask* task, SndDeviceSound** sound, u32* bytes,
                            SndWaveFormat* format);
void SndDecodeTaskSetCallback(HDecodeTask task, SndDecodeCallback callback, void* user);
void SndDecodeFadeOut(SndDeviceSound* sound, u32 durationMs, s32 startVolume);
bool SndDecodeShouldStream(const void* data, u32 bytes, u32 flags);
void SndDecodeReap();
// Tasks alive (active and finished), for tests.
u32 SndDecodeTaskCount();
// The decode thread's passes and the seconds of the machine's clock spent in
// them, for the load benchmark.
u64 SndDecodePassCount();
double SndDecodeBusySeconds();
