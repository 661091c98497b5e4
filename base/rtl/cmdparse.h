// The command-line parser. A caller describes its options in a table of
// {flags, name, id} records; the parser reads a wide command line into one
// value per option and hands them back by id.
//
// Syntax: tokens are separated by blanks, tabs, CR, LF, Ctrl-Z and double
// quotes (a quote also opens a quoted token). A token that starts with '-'
// or '/' holds options: its parts are separated by '-', '/', '=', ':' and
// '+'; a part is matched against the option names (the longest name that
// begins the part wins), switches may be run together ("-mutewindowed"), a
// switch takes '+' (on) or '-' (off) after its name and otherwise flips its
// default, and an option with a value takes it after '=' or ':' (the rest of
// the token, whole), directly after its name ("-fps30") or from the next
// token. A token "@file" reads more command line from a UTF-16 file that
// starts with a byte-order mark. Any other token is a positional argument.
//
// Errors go to the caller's error callback with a code and a ready message.
// The parse stops at the first unknown option (code 0), unreadable or
// refused response file (1), malformed value (2) or surplus positional (4);
// values read before it stay in effect. Too few positionals (3) is checked
// at the end. A response file without a byte-order mark, or response files
// nested deeper than CMD_MAX_RESPONSE_DEPTH, come from outside and are
// refused with a log line, as an unreadable file.
#pragma once

#include "base/rtl/handle.h"
#include "base/rtl/types.h"

// Option flags: bits 0-7 the positional kind, bits 8-15 the value type.
constexpr u32 CMD_POSITION_MASK = 0xFF;
constexpr u32 CMD_POSITION_NAMED = 0;
constexpr u32 CMD_POSITION_REQUIRED = 2;  // any other non-zero kind is optional
constexpr u32 CMD_TYPE_MASK = 0xFF00;
constexpr u32 CMD_TYPE_SWITCH = 0x000;
constexpr u32 CMD_TYPE_FLOAT = 0x100;
constexpr u32 CMD_TYPE_INT = 0x200;
constexpr u32 CMD_TYPE_STRING = 0x300;
constexpr u32 CMD_TYPE_UNSIGNED = 0x400;
constexpr u32 CMD_DEFAULT_ON = 1u << 17;
constexpr u32 CMD_CASE_SENSITIVE = 1u << 24;

constexpr u32 CMD_ACCESS_KEY = HandleKey("cmd");
constexpr u32 CMD_MAX_RESPONSE_DEPTH = 8;

// Error codes of the error callback.
constexpr u32 CMD_ERROR_INVALID_ARGUMENT = 0;  // "Invalid argument: %s"
constexpr u32 CMD_ERROR_INVALID_FILE = 1;      // "Invalid file: %s"
constexpr u32 CMD_ERROR_INVALID_VALUE = 2;     // "Argument %s invalid value: %s"
constexpr u32 CMD_ERROR_TOO_FEW = 3;           // "Too few arguments"
constexpr u32 CMD_ERROR_TOO_MANY = 4;          // "Too many arguments: %s"

struct CmdOption {
  u32 flags;
  const char16_t* name;  // null for positionals
  u32 id;
};

// An option's value by its type: switch state 0/1, the float, the integers,
// or the string (never null; owned by the parser).
union CmdValue {
  u32 number;
  s32 integer;
  float real;
  const char16_t* text;
};

using HCmdParser = HHandle;

// Offered each positional beyond the table's; true accepts it.
using CmdExtraArgProc = bool (*)(const char16_t* token, void* param);
// The message lives only during the call; first and second are the texts
// it quotes (empty when it quotes none).
using CmdErrorProc = void (*)(const char16_t* message, u32 code, const char16_t* first,
                              const char16_t* second, void* param);

HCmdParser CmdParserCreate(const CmdOption* options, u32 count);
// A null command line parses the process command line without the program
// name (OsGetCommandLine). Either callback may be null. A parse may be
// repeated: later values replace earlier ones.
bool CmdParserParse(HCmdParser parser, CmdExtraArgProc extraArgProc, CmdErrorProc errorProc,
                    const char16_t* commandLine, void* param);
CmdValue CmdParserGetValue(HCmdParser parser, u32 id);
