// The client's command-line parameters: 52 numbered values parsed once from
// the command line, early in start-up. Ids 0-35 are flags, 36-47 strings
// (at most 259 characters), 48-51 unsigned numbers; an id no option sets
// keeps its default (0 or the empty string). Every module reads parameters
// by id; nothing else looks at the command line.
//
// The parse stops, silently, at the first option it does not know, the first
// argument that is not an option, the first malformed value or the first
// unreadable response file; the options read before it stay in effect.
// Parsed on the main thread before other threads read; afterwards read from
// any thread without a lock.
#pragma once

#include "base/rtl/types.h"

constexpr u32 PARAM_FLAG_FIRST = 0;
constexpr u32 PARAM_STRING_FIRST = 36;
constexpr u32 PARAM_VALUE_FIRST = 48;
constexpr u32 PARAM_FLAGS = PARAM_STRING_FIRST - PARAM_FLAG_FIRST;
constexpr u32 PARAM_STRINGS = PARAM_VALUE_FIRST - PARAM_STRING_FIRST;
constexpr u32 PARAM_VALUES = 4;
constexpr u32 PARAM_STRING_CHARS = 260;  // with the terminator

// The ids that options set, named after their options.
enum : u32 {
  PARAM_FLAG_BMP = 1,
  PARAM_FLAG_DIAG = 3,
  PARAM_FLAG_DSOUND = 4,
  PARAM_FLAG_IMAGE = 5,
  PARAM_FLAG_NOFQDN = 7,
  PARAM_FLAG_FQDN = 8,
  PARAM_FLAG_LODFULL = 11,
  PARAM_FLAG_MUTE = 14,
  PARAM_FLAG_NOSHADERS = 17,
  PARAM_FLAG_NOSOUND = 18,
  PARAM_FLAG_NOUI = 19,
  PARAM_FLAG_OLDFOV = 20,
  PARAM_FLAG_PERF = 21,
  PARAM_FLAG_MCE = 23,
  PARAM_FLAG_REPAIR = 24,
  PARAM_FLAG_RESETMAP = 25,
  PARAM_FLAG_SNDASIO = 26,
  PARAM_FLAG_SNDFASTBUF = 27,
  PARAM_FLAG_SNDWINMM = 28,
  PARAM_FLAG_UNINSTALL = 31,
  PARAM_FLAG_UPDATE = 32,
  PARAM_FLAG_WINDOWED = 33,
  PARAM_FLAG_PREFRESETLOCAL = 34,
  PARAM_FLAG_EXIT = 35,
  PARAM_STRING_AUTHSRV = 37,
  PARAM_STRING_CHARACTER = 38,
  PARAM_STRING_EMAIL = 39,
  PARAM_STRING_MAP = 40,
  PARAM_STRING_PASSWORD = 42,
  PARAM_STRING_PLAYBACK = 43,
  PARAM_STRING_PORTALDLL = 45,
  PARAM_STRING_PORTAL = 46,
  PARAM_STRING_RECORD = 47,
  PARAM_VALUE_PORT = 48,
  PARAM_VALUE_FPS = 50,
};

// Parses the command line on the first call; later calls do nothing. A null
// line is the process command line (its first token, the program, is
// skipped); tests pass a line without the program.
void ParamParseCommandLine(const char16_t* commandLine = nullptr);

// The file options (playback, record) name files: their parameters hold the
// name made absolute against the current folder at the parse, so a later
// change of folder does not move them. A name that would not fit whole
// (259 characters), or a value that is itself an option ("-record
// -windowed" lost its name), is refused: the parameter stays empty and the
// refusal is kept for the start-up to report.
//
// The refusal of the parse, or the empty string; UTF-8.
const char* ParamGetRefusal();

u32 ParamGetFlag(u32 id);
// Never null for a valid id.
const char16_t* ParamGetString(u32 id);
u32 ParamGetValue(u32 id);
bool ParamSetFlag(u32 id, u32 value);
bool ParamSetString(u32 id, const char16_t* text);

// The password option is a secret: its parameter is kept out of crash
// reports and dumps, and this overwrites its text in the program's own
// arguments (with 'x'), so that other users' process lists and a relaunch
// of the program do not show or pass it on. Call after the parse, with
// main's arguments.
void ParamHideSecrets(int argc, char** argv);

// Tests: forgets every parameter and the parse, as at process start.
void ParamReset();
