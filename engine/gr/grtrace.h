// The core's development trace: notes that have no visible effect (a
// conversion without a fast path, a conversion without a direct blitter).
// They are formatted only while a hook is installed; without one they are
// discarded. Tests install a hook to see which path ran.
#pragma once

using GrTraceHook = void (*)(const char* text);

// Installs the hook (null removes it) and returns the previous one.
GrTraceHook GrTraceSetHook(GrTraceHook hook);
void IGrTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
