// The message panel "Motd" of the login frame (its child 4): a list of
// announcements, each a header line that opens to a body text when
// clicked. The announcements come from the login service's data file
// (archive file 10: every section but "ChatFilter" is one, shown to the
// languages and territories its flag tokens name), from a calendar of
// yearly windows and from this week's entries of the two weekly rotations.
//
// The file comes from outside: its sections are read with their sizes
// checked (a header of at most 256 characters, a body of at most 4096, at
// most 64 announcements), a section with an unknown token is skipped with
// a log line. Event-pump thread only.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 ACT_MOTD_TEXT_LITERAL = 100298;  // the entry's strings are its text
constexpr u32 ACT_MOTD_HEADER_CHARS = 256;
constexpr u32 ACT_MOTD_BODY_CHARS = 4096;
constexpr u32 ACT_MOTD_FILE_SECTIONS = 64;

// One announcement of the file, as read.
struct ActMotdSection {
  std::u16string name;
  std::u16string exact;
  std::u16string partial;
  std::u16string header;
  std::u16string text;
};

// One list entry: literal strings (ids ACT_MOTD_TEXT_LITERAL) or text ids.
struct ActMotdEntry {
  std::u16string header;
  std::u16string body;
  u32 headerId;
  u32 bodyId;
};

// The flags of a value's tokens (words separated by blanks or tabs; a word
// counts by the token it begins with, in any letter case). False, with a
// log line, when a word begins with no token; an empty value is 0.
bool ActMotdParseFlags(const char16_t* value, u32* flags);
// The client's flags: its territory's location bit and its language's bit.
u32 ActMotdMask(u32 territory, u32 language);
// Whether a section is shown to a client of `mask`: every "exact" flag set
// and, unless "partial" is empty, one of its flags.
bool ActMotdSectionShown(const ActMotdSection& section, u32 mask);
// The sections of archive file 10 in file order (none when it is missing),
// "ChatFilter" left out in any letter case.
std::vector<ActMotdSection> ActMotdReadFile();
// The list in its order: the file's shown sections, the calendar windows
// that hold `unixSeconds` strictly inside them (UTC), then the entries of
// rotation values A and B.
std::vector<ActMotdEntry> ActMotdCollect(const std::vector<ActMotdSection>& sections, u32 mask,
                                         u64 unixSeconds, u32 rotationA, u32 rotationB);

// The panel (form "Motd"); its entries are ActMotdEntryProc.
u32 ActMotdProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 ActMotdEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
