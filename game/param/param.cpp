// The parameter store and the option table that fills it.
#include "game/param/param.h"

#include "base/os/errdump/ederror.h"
#include "base/os/ospath.h"
#include "base/rtl/cmdparse.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "platform/sys/crash.h"

#include <cstring>
#include <string>

namespace IParam {

const CmdOption OPTIONS[] = {
    {CMD_TYPE_STRING, u"authsrv", PARAM_STRING_AUTHSRV},
    {CMD_TYPE_SWITCH, u"bmp", PARAM_FLAG_BMP},
    {CMD_TYPE_STRING, u"character", PARAM_STRING_CHARACTER},
    {CMD_TYPE_SWITCH, u"diag", PARAM_FLAG_DIAG},
    {CMD_TYPE_SWITCH, u"dsound", PARAM_FLAG_DSOUND},
    {CMD_TYPE_STRING, u"email", PARAM_STRING_EMAIL},
    {CMD_TYPE_SWITCH, u"exit", PARAM_FLAG_EXIT},
    {CMD_TYPE_UNSIGNED, u"fps", PARAM_VALUE_FPS},
    {CMD_TYPE_SWITCH, u"fqdn", PARAM_FLAG_FQDN},
    {CMD_TYPE_SWITCH, u"lodfull", PARAM_FLAG_LODFULL},
    {CMD_TYPE_SWITCH, u"image", PARAM_FLAG_IMAGE},
    {CMD_TYPE_STRING, u"map", PARAM_STRING_MAP},
    {CMD_TYPE_SWITCH, u"mce", PARAM_FLAG_MCE},
    {CMD_TYPE_SWITCH, u"mute", PARAM_FLAG_MUTE},
    {CMD_TYPE_SWITCH, u"oldfov", PARAM_FLAG_OLDFOV},
    {CMD_TYPE_STRING, u"password", PARAM_STRING_PASSWORD},
    {CMD_TYPE_SWITCH, u"perf", PARAM_FLAG_PERF},
    {CMD_TYPE_STRING, u"playback", PARAM_STRING_PLAYBACK},
    {CMD_TYPE_UNSIGNED, u"port", PARAM_VALUE_PORT},
    {CMD_TYPE_STRING, u"portal", PARAM_STRING_PORTAL},
    {CMD_TYPE_STRING, u"portaldll", PARAM_STRING_PORTALDLL},
    {CMD_TYPE_SWITCH, u"prefresetlocal", PARAM_FLAG_PREFRESETLOCAL},
    {CMD_TYPE_STRING, u"record", PARAM_STRING_RECORD},
    {CMD_TYPE_SWITCH, u"repair", PARAM_FLAG_REPAIR},
    {CMD_TYPE_SWITCH, u"resetmap", PARAM_FLAG_RESETMAP},
    {CMD_TYPE_SWITCH, u"nofqdn", PARAM_FLAG_NOFQDN},
    {CMD_TYPE_SWITCH, u"noshaders", PARAM_FLAG_NOSHADERS},
    {CMD_TYPE_SWITCH, u"nosound", PARAM_FLAG_NOSOUND},
    {CMD_TYPE_SWITCH, u"noui", PARAM_FLAG_NOUI},
    {CMD_TYPE_SWITCH, u"sndasio", PARAM_FLAG_SNDASIO},
    {CMD_TYPE_SWITCH, u"sndfastbuf", PARAM_FLAG_SNDFASTBUF},
    {CMD_TYPE_SWITCH, u"sndwinmm", PARAM_FLAG_SNDWINMM},
    {CMD_TYPE_SWITCH, u"uninstall", PARAM_FLAG_UNINSTALL},
    {CMD_TYPE_SWITCH, u"update", PARAM_FLAG_UPDATE},
    {CMD_TYPE_SWITCH, u"windowed", PARAM_FLAG_WINDOWED},
};
static_assert(ArrSize(OPTIONS) == 35);

// The options whose values name files.
struct FileOption {
  u32 id;
  const char* name;
};
const FileOption FILE_OPTIONS[] = {
    {PARAM_STRING_PLAYBACK, "playback"},
    {PARAM_STRING_RECORD, "record"},
};

u32 s_flags[PARAM_FLAGS];
char16_t s_strings[PARAM_STRINGS][PARAM_STRING_CHARS];
u32 s_values[PARAM_VALUES];
bool s_parsed;
std::string s_refusal;

std::string Utf8(const char16_t* text) {
  std::string out(StrUtf8Bytes(text) + 1, '\0');
  StrToUtf8(out.data(), text, unsigned(out.size()));
  out.resize(std::strlen(out.c_str()));
  return out;
}

void Refuse(const FileOption& option, const char16_t* value, const char* why) {
  if (s_refusal.empty())
    s_refusal = std::string("-") + option.name + " \"" + Utf8(value) + "\" refused: " + why;
  LogPrintfAnsi(1, "Command line: -%s \"%s\" refused: %s", option.name, Utf8(value).c_str(), why);
}

// A file option's parameter: the name made absolute, or empty and refused.
void SetFileOption(const FileOption& option, const char16_t* value) {
  char16_t* dest = s_strings[option.id - PARAM_STRING_FIRST];
  dest[0] = 0;
  if (!value[0])
    return;
  if (value[0] == u'-') {
    Refuse(option, value, "expected a file name after the option (write ./-name for a file "
                          "whose name begins with '-')");
    return;
  }
  // A name cut short would name another file.
  if (StrLen(value) >= PARAM_STRING_CHARS || !PathFromString(dest, value, PARAM_STRING_CHARS)) {
    dest[0] = 0;
    Refuse(option, value, "the full file name is longer than 259 characters");
    return;
  }
  const unsigned length = StrLen(dest);
  if (length && dest[length - 1] == u'/') {
    dest[0] = 0;
    Refuse(option, value, "expected a file name, not a folder");
  }
}

}  // namespace IParam

using namespace IParam;

void ParamParseCommandLine(const char16_t* commandLine) {
  if (s_parsed)
    return;
  s_parsed = true;
  HCmdParser parser = CmdParserCreate(OPTIONS, ArrSize(OPTIONS));
  ASSERTMSG(parser, "parser");
  // No error callback: a parse that stops early keeps what it read.
  CmdParserParse(parser, nullptr, nullptr, commandLine, nullptr);
  for (const CmdOption& option : OPTIONS) {
    const CmdValue value = CmdParserGetValue(parser, option.id);
    switch (option.flags & CMD_TYPE_MASK) {
      case CMD_TYPE_SWITCH:
        ASSERTMSG(option.id - PARAM_FLAG_FIRST < ArrSize(s_flags),
                  "ptr->id - PARAM_FLAG_FIRST < arrsize(s_flags)");
        s_flags[option.id - PARAM_FLAG_FIRST] = value.number;
        break;
      case CMD_TYPE_STRING:
        ASSERTMSG(option.id - PARAM_STRING_FIRST < ArrSize(s_strings),
                  "ptr->id - PARAM_STRING_FIRST < arrsize(s_strings)");
        StrCopy(s_strings[option.id - PARAM_STRING_FIRST], value.text, PARAM_STRING_CHARS);
        for (const FileOption& file : FILE_OPTIONS) {
          if (file.id == option.id)
            SetFileOption(file, value.text);
        }
        break;
      case CMD_TYPE_UNSIGNED:
        ASSERTMSG(option.id - PARAM_VALUE_FIRST < ArrSize(s_values),
                  "ptr->id - PARAM_VALUE_FIRST < arrsize(s_values)");
        s_values[option.id - PARAM_VALUE_FIRST] = value.number;
        break;
      default:
        ASSERTMSG(false, "No valid case for switch variable 'ptr->flags & CMD_TYPE_MASK'");
    }
  }
  HandleClose(parser);
}

const char* ParamGetRefusal() {
  return s_refusal.c_str();
}

u32 ParamGetFlag(u32 id) {
  ASSERTMSG(id - PARAM_FLAG_FIRST < ArrSize(s_flags),
            "flag - PARAM_FLAG_FIRST < (sizeof(s_flags) / sizeof((s_flags)[0]))");
  return s_flags[id - PARAM_FLAG_FIRST];
}

const char16_t* ParamGetString(u32 id) {
  ASSERTMSG(id - PARAM_STRING_FIRST < ArrSize(s_strings),
            "string - PARAM_STRING_FIRST < (sizeof(s_strings) / sizeof((s_strings)[0]))");
  return s_strings[id - PARAM_STRING_FIRST];
}

u32 ParamGetValue(u32 id) {
  ASSERTMSG(id - PARAM_VALUE_FIRST < ArrSize(s_values),
            "value - PARAM_VALUE_FIRST < (sizeof(s_values) / sizeof((s_values)[0]))");
  return s_values[id - PARAM_VALUE_FIRST];
}

bool ParamSetFlag(u32 id, u32 value) {
  ASSERTMSG(id - PARAM_FLAG_FIRST < ArrSize(s_flags),
            "flag - PARAM_FLAG_FIRST < (sizeof(s_flags) / sizeof((s_flags)[0]))");
  s_flags[id - PARAM_FLAG_FIRST] = value;
  return true;
}

bool ParamSetString(u32 id, const char16_t* text) {
  ASSERTMSG(id - PARAM_STRING_FIRST < ArrSize(s_strings),
            "string - PARAM_STRING_FIRST < (sizeof(s_strings) / sizeof((s_strings)[0]))");
  ASSERT(text);
  StrCopy(s_strings[id - PARAM_STRING_FIRST], text, PARAM_STRING_CHARS);
  return true;
}

void ParamHideSecrets(int argc, char** argv) {
  const char16_t* password = s_strings[PARAM_STRING_PASSWORD - PARAM_STRING_FIRST];
  if (!password[0] || !argv)
    return;
  char utf8[PARAM_STRING_CHARS * 3];
  StrToUtf8(utf8, password, sizeof(utf8));
  const size_t length = std::strlen(utf8);
  // The text stands alone ("-password secret") or after the option's name
  // ("-password=secret", "-passwordsecret"): at the end of an argument.
  for (int i = 1; i < argc; ++i) {
    if (!argv[i])
      continue;
    const size_t bytes = std::strlen(argv[i]);
    if (bytes >= length && !std::memcmp(argv[i] + bytes - length, utf8, length))
      std::memset(argv[i] + bytes - length, 'x', length);
  }
}

void ParamReset() {
  for (u32& flag : s_flags)
    flag = 0;
  for (auto& text : s_strings)
    text[0] = 0;
  for (u32& value : s_values)
    value = 0;
  s_parsed = false;
  s_refusal.clear();
}
