// The chat log: the last 512 lines shown in the chat window (comm type 7
// is never kept), read back in age order, and written on request into a
// numbered file "ChatDumps/qvNNN.txt" in the user folder (a chat dump).
//
// One log per program, created by ChatInitialize; used on the thread that
// pumps the client's event context.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"

constexpr u32 CHAT_LOG_SIZE = 512;
constexpr u32 CHAT_COMM_TYPES = 15;
constexpr u32 CHAT_PREF_NONE = 93;  // no governing flag preference
constexpr u32 CHAT_DUMP_NUMBERS = 1000;

void ChatInitialize();
void ChatShutdown();
void ChatLogEnable();
void ChatLogDisable();
// A new play session: every line goes; delivery and the whispers held for
// it stay as they are.
void ChatLogClear();
// The end of a login: delivery off, every line gone, and the whispers held
// for the account and its recent whisperers forgotten, so nothing of one
// account reaches the next.
void ChatLogClose();
// Keeps a line (a coded text) of a comm type; nothing without a log.
void ChatLogAdd(const char16_t* text, u32 commType);
// The next line at or after *position in age order; null (type 15, time 0)
// past the end.
const char16_t* ChatLogGetEntry(u32* position, u32* commType, u64* time);
bool ChatChannelIsLogged(u32 commType);
u32 ChatChannelGetPrefId(u32 commType);
// The governing flag preference's value (ChatSetPrefHooks), 0 without one.
u32 ChatChannelGetPref(u32 commType);
// Writes the log into a new dump file (the text is decoded first), leaving
// out the lines of channels the player hides (their flag preference set).
void ChatLogDump();
// The coded text a dump decodes: the lines in age order, each followed by
// two line breaks; empty when no line is left.
std::u16string ChatLogDumpText();
// Copies a name without its trailing bracketed part ("Name [TAG]").
void ChatCopyText(char16_t* dest, const char16_t* source, u32 capacity);

// The dump's number from the names present in the dump folder: the largest
// "qvNNN.txt" plus one when below 1000, else the lowest free number from
// 1; 0 when every number is taken.
u32 ChatDumpNextNumber(const std::vector<std::u16string>& names);
// Writes a decoded text: line feeds as CR LF, UTF-16LE without a mark,
// one zero character at the end. False when the file cannot be written.
bool ChatDumpWriteFile(const char16_t* path, const char16_t* text);
