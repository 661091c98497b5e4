// Assertions. Every module checks its own invariants with ASSERT; a failed
// check reports the expression text, the source path and the line, and the
// process ends with exit code 1.
//
// Checks that guard data from outside the program (archive files, server
// messages, user files, the command line) never assert: they reject the input
// and log it.
#pragma once

// Reports a failed assertion and ends the process with exit code 1. A null
// source path stands for the crash reporter's own source.
[[noreturn]] void ErrorAssert(const char* expression, const char* sourcePath, unsigned line);

// A hook that sees every failed assertion before the process ends. Test
// programs install one that throws, so a failed assertion becomes a test
// failure; if the hook returns, the process still ends. Returns the previous
// hook; null removes it.
using ErrorAssertHook = void (*)(const char* expression, const char* sourcePath, unsigned line);
ErrorAssertHook ErrorSetAssertHook(ErrorAssertHook hook);

#define ASSERT(expr) ((expr) ? (void)0 : ErrorAssert(#expr, __FILE__, __LINE__))
// The same check, reported with a text of its own instead of the expression.
#define ASSERTMSG(expr, text) ((expr) ? (void)0 : ErrorAssert((text), __FILE__, __LINE__))
