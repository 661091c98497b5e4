// The crash dialog. No window can be shown yet: the dialog takes its answer
// from a setting ("don't send" unless a setting chooses to send) and reports
// the outcome of a send on the terminal.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "base/os/errdump/crashmail.h"
#include "base/os/errdump/ederror.h"
#include "base/os/errdump/errreport.h"

namespace {

constexpr u32 ERROR_SEND_TIMEOUT_MS = 60000;
constexpr u32 ERROR_SEND_POLL_MS = 50;
constexpr unsigned ERROR_NOTES_BYTES = 1536;

const char* s_dialogTexts[ERROR_DIALOG_TEXTS] = {
    "&Send report to Kestrava",
    "Don't send",
    ("A serious error has occurred that prevents the program from continuing to run; however, "
     "your help can help prevent this error from occurring in the future by reporting the error "
     "to Kestrava. Please press the send button to report this error."),
    ("Your assistance in tracking this error is greatly appreciated, and your email address will "
     "not be used for any purpose other than in relation to this error report."),
    "&Please enter any notes you think might be helpful to solving this problem.",
    "&Include email reply address",
    "Your error log has been sent to Kestrava. Your help is appreciated!",
    "An error prevented your email from being sent to Kestrava!",
    "Cancel send:%u",
    "Sho&w details >>",
};

std::mutex s_answerLock;
bool s_answerSend;
bool s_answerIncludeReply = true;
std::string s_answerNotes;

// The dialog's send state.
struct ErrorSendState {
  u32 sendsStarted;
  HCrashMail thread;
  std::chrono::steady_clock::time_point deadline;
};

// One send per dialog.
bool ErrorDialogStartSend(ErrorSendState* state, const char* programName, const char* kind,
                          const char* sourcePath, unsigned line, u32 bufferSize, char* text,
                          const char* notes, bool includeReply) {
  if (state->sendsStarted)
    return false;
  ++state->sendsStarted;
  CrashMailSettings settings;
  CrashMailGetSettings(&settings);
  char server[160];
  std::snprintf(server, sizeof(server), "%s:%u", settings.relayHost, settings.relayPort);
  state->thread = CrashMailSend(programName, server, kind, sourcePath, line, notes, bufferSize,
                                text, false, includeReply);
  state->deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(ERROR_SEND_TIMEOUT_MS);
  return true;
}

}  // namespace

void ErrorSetDialogText(unsigned index, const char* text) {
  if (index < ERROR_DIALOG_TEXTS)
    s_dialogTexts[index] = text;
}

const char* ErrorGetDialogText(unsigned index) {
  return index < ERROR_DIALOG_TEXTS ? s_dialogTexts[index] : "";
}

void ErrorSetHeadlessDialogAnswer(bool send, const char* notesUtf8, bool includeReply) {
  std::lock_guard<std::mutex> lock(s_answerLock);
  s_answerSend = send;
  s_answerNotes = notesUtf8 ? std::string(notesUtf8).substr(0, ERROR_NOTES_BYTES) : "";
  s_answerIncludeReply = includeReply;
}

int ErrorDialogShow(const char* programName, const char* kind, const char* sourcePath,
                    unsigned line, u32 bufferSize, char* text) {
  bool send, includeReply;
  std::string notes;
  {
    std::unique_lock<std::mutex> lock(s_answerLock, std::try_to_lock);
    if (!lock.owns_lock())
      return 0;
    send = s_answerSend;
    includeReply = s_answerIncludeReply;
    notes = s_answerNotes;
  }
  if (!send)
    return 0;  // "Don't send"
  CrashMailSettings settings;
  CrashMailGetSettings(&settings);
  if (!CrashMailIsConfigured(settings))
    return 0;  // no relay or addresses set: there is nothing to send to

  ErrorSendState state{};
  ErrorDialogStartSend(&state, programName, kind, sourcePath, line, bufferSize, text, notes.c_str(),
                       includeReply);
  u32 exitCode = CRASHMAIL_STILL_ACTIVE;
  while (!CrashMailIsDone(state.thread, &exitCode) &&
         std::chrono::steady_clock::now() < state.deadline)
    CrashMailWait(state.thread, ERROR_SEND_POLL_MS);
  const bool sent = exitCode == 0;
  std::fprintf(stderr, "%s: %s\n", programName, s_dialogTexts[sent ? 6 : 7]);
  if (!CrashMailStop(state.thread))
    ErrorReportKeepForMail();
  return 0;
}
