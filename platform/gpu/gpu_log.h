// Where the device reports input it rejects (vertex shaders from data, for
// example). The program above the platform layer installs its own log;
// until then messages go to standard error.
#pragma once

using GpuLogSink = void (*)(const char* message);

// Installs a sink; null restores the default. Returns the previous sink.
GpuLogSink GpuSetLogSink(GpuLogSink sink);

// Formats and reports one message (printf style).
void GpuLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
