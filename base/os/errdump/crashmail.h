// Mailing a crash report: one SMTP exchange over one TCP connection, on a
// thread of its own, without any other mail component.
#pragma once

#include "base/rtl/types.h"

// Where crash reports go. Every value is a setting. The program has no relay
// or address of its own: until the relay, the recipients, the sender and
// its domain are all set, no report is mailed (the dialog offers no send and
// CrashMailSend fails without connecting).
struct CrashMailSettings {
  char relayHost[128];     // the crash-report mail relay
  u32 relayPort;           // the port the crash dialog gives with the relay
  char recipients[128];    // addresses separated by ';', blanks allowed before each
  char sender[128];        // the fixed sender address
  char senderDomain[128];  // the mail domain named in the greeting
};
void CrashMailGetSettings(CrashMailSettings* settings);
void CrashMailSetSettings(const CrashMailSettings& settings);
// The default settings: every text empty, the relay port 6112.
CrashMailSettings CrashMailDefaultSettings();
// True when the settings name a relay, recipients, a sender and its domain.
bool CrashMailIsConfigured(const CrashMailSettings& settings);

// The reply address written into the message (at most 128 chars); by default
// the fixed sender address.
void ErrorSetMailSender(const char16_t* wideAddress);

// A running mail exchange.
struct CrashMailThreadRecord;
using HCrashMail = CrashMailThreadRecord*;

constexpr u32 CRASHMAIL_STILL_ACTIVE = 259;

// Places the mail block in the tail of the report buffer (cutting the report
// there) and starts the exchange: on a thread of its own (the handle is
// returned) or, with `inlineSend`, at once on the caller's thread (no handle;
// the result goes to *inlineResult when given). The server is a host name,
// optionally followed by a colon and a port; without one the port is 25.
HCrashMail CrashMailSend(const char* programName, const char* server, const char* kind,
                         const char* sourcePath, unsigned line, const char* notesUtf8,
                         u32 bufferSize, char* text, bool inlineSend, bool includeReply,
                         u32* inlineResult = nullptr);
// True and the exit code (0 sent, 1 failed) once the exchange has ended;
// true and 0 for no handle.
bool CrashMailIsDone(HCrashMail thread, u32* exitCode);
// Waits at most `ms` for the exchange to end; true when it has.
bool CrashMailWait(HCrashMail thread, u32 ms);
// Ends the exchange and releases the handle. False when the thread could not
// be made to end (it keeps reading the report buffer, so the caller must not
// release that buffer).
bool CrashMailStop(HCrashMail thread);
