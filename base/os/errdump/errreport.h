// The crash report's text and its sections (used by the assertion and
// exception paths, the all-threads report and the crash dialog).
#pragma once

#include <cstdarg>

#include "base/rtl/types.h"

struct SysCpuContext;
struct SysCrashInfo;

constexpr u32 ERROR_REPORT_BYTES = 524288;
constexpr unsigned ERROR_PATH_CHARS = 1024;
constexpr unsigned ERROR_DIALOG_TEXTS = 10;

// One report, in memory taken straight from the system.
struct ErrorReport {
  u32 used;
  char logPath[ERROR_PATH_CHARS];
  char text[ERROR_REPORT_BYTES];
  char end;  // always 0: keeps a full text terminated
};

ErrorReport* ErrorReportCreate();
void ErrorReportRelease(ErrorReport* report);
// A mail thread that could not be stopped still reads the report: reports are
// no longer released.
void ErrorReportKeepForMail();
void ErrorReportPrintf(ErrorReport* report, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
void ErrorReportAppendPrintable(ErrorReport* report, const void* bytes, u32 count);
void ErrorReportSectionTitle(ErrorReport* report, const char* title);
void ErrorReportApp(ErrorReport* report);
void ErrorReportThread(ErrorReport* report, const char* name, unsigned long threadId,
                       const SysCpuContext& context, bool withRegisterRows, void* const* frames,
                       unsigned frameCount);
void ErrorReportMemory(ErrorReport* report, const char* label, u64 value);
void ErrorReportLogs(ErrorReport* report);
void ErrorReportExtraSections(ErrorReport* report);
void ErrorReportWriteLog(const ErrorReport* report);
// Log file, dialog and dump.
void ErrorReportFinish(ErrorReport* report, const SysCrashInfo* info, const char* kind,
                       const char* sourcePath, unsigned line);

// The log folder joined with a file name.
void ErrorLogFilePath(const char* fileName, char* path, unsigned chars);
// The program file's name (the dialog's title).
const char* ErrorProgramFileName();

// The crash dialog: shows the report and may mail it. Returns 0.
int ErrorDialogShow(const char* programName, const char* kind, const char* sourcePath,
                    unsigned line, u32 bufferSize, char* text);
