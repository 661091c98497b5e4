// Assertions and the crash report. Every module checks its own invariants
// with ASSERT; a failed check reports the expression text, the source path
// and the line, and the process ends with exit code 1.
//
// A failed assertion or a crash appends a report of titled sections to
// "Kestrava.log" in the log folder, writes "Crash.dmp" there and offers to
// mail the report.
//
// Checks that guard data from outside the program (archive files, server
// messages, user files, the command line) never assert: they reject the input
// and log it.
#pragma once

#include "base/rtl/types.h"

struct SysCrashInfo;
struct ThreadRecord;
template <class T>
class TList;

// Reports a failed assertion and ends the process with exit code 1. A null
// source path stands for the crash reporter's own source.
[[noreturn]] void ErrorAssert(const char* expression, const char* sourcePath, unsigned line);

// A hook that sees every failed assertion before the report. Test programs
// install one that throws, so a failed assertion becomes a test failure; if
// the hook returns, the report is made and the process still ends. Returns
// the previous hook; null removes it.
using ErrorAssertHook = void (*)(const char* expression, const char* sourcePath, unsigned line);
ErrorAssertHook ErrorSetAssertHook(ErrorAssertHook hook);

#define ASSERT(expr) ((expr) ? (void)0 : ErrorAssert(#expr, __FILE__, __LINE__))
// The same check, reported with a text of its own instead of the expression.
#define ASSERTMSG(expr, text) ((expr) ? (void)0 : ErrorAssert((text), __FILE__, __LINE__))

// Exception filters: 1 runs the handler (the process ends), -1 continues.
int ErrorExceptionFilter(SysCrashInfo* info);
int ErrorBreakpointFilter(SysCrashInfo* info);
// Makes ErrorExceptionFilter the handler of every crash of the process; the
// program's start-up installs it.
void ErrorInstallTopLevelFilter();

// Appends a titled section to the text that every later report carries.
void ErrorReportSection(const char* title, const char* text);

// Writes the registers and stacks of the named threads to the log file,
// without a dialog or a dump, and returns (the deadlock watch and the
// shutdown of the named threads ask for it).
void ErrorReportAllThreads(TList<ThreadRecord>* threads);

// The ten crash-dialog texts; the pointer is kept, not copied. Indices 10
// and above are ignored.
void ErrorSetDialogText(unsigned index, const char* text);
const char* ErrorGetDialogText(unsigned index);

// The application title and flag that every report prints.
void OsSetAppTitle(const char* title, unsigned flag);

// The folder of "Kestrava.log" and "Crash.dmp" (8-bit UTF-8 path) when it
// must differ from the OS layer's log folder (tests).
void ErrorSetLogFolder(const char* folder);

// The crash dialog's answer when no window can be shown: by default "don't
// send"; a setting may choose to send, with notes and the reply address.
void ErrorSetHeadlessDialogAnswer(bool send, const char* notesUtf8, bool includeReply);
