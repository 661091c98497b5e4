// The command-line parser: one entry per option of the caller's table, an id
// index for the lookups by id, and the list of positionals (required ones
// first). Tokens are read with StrTokenizeArray, so they have no length
// limit; response files are parsed recursively with the same state.
#include "base/rtl/cmdparse.h"

#include <cstdlib>
#include <memory>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/os/ospath.h"
#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace ICmdParse {

constexpr char16_t TOKEN_SEPARATORS[] = u" \t\r\n\x1A\"";
constexpr char16_t PART_SEPARATORS[] = u"-/=:+";
constexpr char16_t UNICODE_BOM = 0xFEFF;

struct CEntry {
  u32 flags;
  const char16_t* name;
  u32 id;
  CmdValue value;
  char16_t* copy;  // the owned string of a string option
  u32 nameChars;
  bool set;
};

class CCmdParser : public CRefObject {
 public:
  ~CCmdParser() override {
    for (CEntry& entry : m_entries)
      FREE(entry.copy);
  }
  TFixedArray<CEntry> m_entries;
  TFixedArray<u32> m_idIndex;  // id -> entry index, UINT32_MAX for none
  TFixedArray<u32> m_positionals;
  u32 m_requiredCount = 0;
};

// The state of one parse, shared by nested response files.
struct SParse {
  CCmdParser* parser;
  CmdExtraArgProc extraArgProc;
  CmdErrorProc errorProc;
  void* param;
  u32 positionalsFilled;
  CEntry* waiting;  // an option whose value is the next token
  u32 depth;
};

u32 Type(const CEntry& entry) {
  return entry.flags & CMD_TYPE_MASK;
}

void ReportError(SParse* parse, u32 code, const char16_t* first, const char16_t* second) {
  if (!parse->errorProc)
    return;
  static const char16_t* const FORMATS[] = {u"Invalid argument: %s", u"Invalid file: %s",
                                            u"Argument %s invalid value: %s", u"Too few arguments",
                                            u"Too many arguments: %s"};
  ASSERT(code < ArrSize(FORMATS));
  TArray<char16_t> message;
  StrPrintfAppend(&message, FORMATS[code], first, second);
  parse->errorProc(message.Ptr(), code, first, second, parse->param);
}

char16_t* DupRange(const char16_t* text, u32 chars) {
  char16_t* copy = static_cast<char16_t*>(ALLOC((chars + 1) * sizeof(char16_t), 0));
  for (u32 i = 0; i < chars; ++i)
    copy[i] = text[i];
  copy[chars] = 0;
  return copy;
}

// Converts and stores a value; false (after reporting code 2) when it does
// not convert completely.
bool SetValue(SParse* parse, CEntry* entry, const char16_t* text) {
  bool valid = true;
  switch (Type(*entry)) {
    case CMD_TYPE_SWITCH:
      if (!text[0])
        entry->value.number = (entry->flags & CMD_DEFAULT_ON) ? 0 : 1;
      else if (text[0] == u'+' && !text[1])
        entry->value.number = 1;
      else if (text[0] == u'-' && !text[1])
        entry->value.number = 0;
      else
        valid = false;
      break;
    case CMD_TYPE_FLOAT: {
      char ansi[512];
      StrUnicodeToAnsi(ansi, text, sizeof(ansi));
      char* end = nullptr;
      double real = std::strtod(ansi, &end);
      valid = end != ansi && !*end && StrLen(text) < sizeof(ansi);
      if (valid)
        entry->value.real = static_cast<float>(real);
      break;
    }
    case CMD_TYPE_INT: {
      const char16_t* end = nullptr;
      s32 integer = StrToInt(text, &end, 0);
      valid = end != text && !*end;
      if (valid)
        entry->value.integer = integer;
      break;
    }
    case CMD_TYPE_UNSIGNED: {
      const char16_t* end = nullptr;
      u32 number = StrToUnsigned(text, &end, 0);
      valid = end != text && !*end;
      if (valid)
        entry->value.number = number;
      break;
    }
    case CMD_TYPE_STRING:
      FREE(entry->copy);
      entry->copy = StrDup(text);
      entry->value.text = entry->copy;
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'argType'");
  }
  if (!valid) {
    ReportError(parse, CMD_ERROR_INVALID_VALUE, entry->name, text);
    return false;
  }
  entry->set = true;
  return true;
}

bool IsPartSeparator(char16_t ch) {
  return StrChr(PART_SEPARATORS, ch) != nullptr && ch;
}

// The named option whose name is the longest that begins `text`.
CEntry* MatchName(CCmdParser* parser, const char16_t* text) {
  CEntry* best = nullptr;
  for (CEntry& entry : parser->m_entries) {
    if (!entry.name || (best && entry.nameChars <= best->nameChars))
      continue;
    int order = (entry.flags & CMD_CASE_SENSITIVE) ? StrCmp(text, entry.name, entry.nameChars)
                                                   : StrCmpI(text, entry.name, entry.nameChars);
    if (order == 0)
      best = &entry;
  }
  return best;
}

// An option token without its prefix character. False ends the parse.
bool ParseOptionToken(SParse* parse, const char16_t* token) {
  const u32 length = StrLen(token);
  u32 pos = 0;
  while (pos < length) {
    if (IsPartSeparator(token[pos])) {
      ++pos;
      continue;
    }
    CEntry* entry = MatchName(parse->parser, token + pos);
    if (!entry) {
      u32 end = pos;
      while (end < length && !IsPartSeparator(token[end]))
        ++end;
      char16_t* part = DupRange(token + pos, end - pos);
      ReportError(parse, CMD_ERROR_INVALID_ARGUMENT, part, u"");
      FREE(part);
      return false;
    }
    pos += entry->nameChars;
    const char16_t next = pos < length ? token[pos] : 0;
    if (next == u'=' || next == u':') {
      // The rest of the token, whole, is the value; an empty rest leaves
      // the value to the next token (-path="a folder" arrives that way).
      const char16_t* rest = token + pos + 1;
      if (!rest[0] && Type(*entry) != CMD_TYPE_SWITCH) {
        parse->waiting = entry;
        return true;
      }
      return SetValue(parse, entry, rest);
    }
    if (Type(*entry) == CMD_TYPE_SWITCH) {
      if (next == u'+' || next == u'-') {
        const char16_t sign[2] = {next, 0};
        SetValue(parse, entry, sign);
        ++pos;
      } else {
        // Nothing or a further name run together: flip the default.
        SetValue(parse, entry, u"");
      }
      continue;
    }
    if (next && !IsPartSeparator(next)) {
      u32 end = pos;
      while (end < length && !IsPartSeparator(token[end]))
        ++end;
      char16_t* value = DupRange(token + pos, end - pos);
      bool valid = SetValue(parse, entry, value);
      FREE(value);
      if (!valid)
        return false;
      pos = end;
      continue;
    }
    parse->waiting = entry;  // the next token is the value
    return true;
  }
  return true;
}

bool ParseText(SParse* parse, const char16_t* text);

// "@file": more command line from a UTF-16 file with a byte-order mark.
bool ParseResponseFile(SParse* parse, const char16_t* path) {
  if (parse->depth >= CMD_MAX_RESPONSE_DEPTH) {
    LogPrintfAnsi(2, "Command line: response files nested deeper than %u; refused",
                  CMD_MAX_RESPONSE_DEPTH);
    ReportError(parse, CMD_ERROR_INVALID_FILE, path, u"");
    return false;
  }
  HFile file = FileOpen(path, FILE_OPEN_READ, nullptr);
  if (!file) {
    ReportError(parse, CMD_ERROR_INVALID_FILE, path, u"");
    return false;
  }
  u32 bytes = 0;
  const void* data = FileLockData(file, &bytes);
  const u8* raw = static_cast<const u8*>(data);
  bool result = false;
  if (!data || bytes < 2 || raw[0] != (UNICODE_BOM & 0xFF) || raw[1] != (UNICODE_BOM >> 8)) {
    char ansi[MAX_PATH];
    StrUnicodeToAnsi(ansi, path, sizeof(ansi));
    LogPrintfAnsi(2,
                  "Command line: response file %s is not UTF-16 text with a byte-order mark; "
                  "refused",
                  ansi);
    ReportError(parse, CMD_ERROR_INVALID_FILE, path, u"");
  } else {
    const u32 chars = bytes / 2 - 1;
    char16_t* text = static_cast<char16_t*>(ALLOC((chars + 1) * sizeof(char16_t), 0));
    for (u32 i = 0; i < chars; ++i)
      text[i] = static_cast<char16_t>(raw[2 + 2 * i] | (raw[3 + 2 * i] << 8));
    text[chars] = 0;
    ++parse->depth;
    result = ParseText(parse, text);
    --parse->depth;
    FREE(text);
  }
  if (data)
    FileUnlockData(file, data);
  HandleClose(file);
  return result;
}

bool ParseToken(SParse* parse, const char16_t* token) {
  if (CEntry* entry = parse->waiting) {
    parse->waiting = nullptr;
    return SetValue(parse, entry, token);
  }
  if (token[0] == u'-' || token[0] == u'/')
    return ParseOptionToken(parse, token + 1);
  if (token[0] == u'@')
    return ParseResponseFile(parse, token + 1);
  CCmdParser* parser = parse->parser;
  if (parse->positionalsFilled < parser->m_positionals.Count()) {
    CEntry* entry = &parser->m_entries[parser->m_positionals[parse->positionalsFilled++]];
    return SetValue(parse, entry, token);
  }
  if (parse->extraArgProc && parse->extraArgProc(token, parse->param))
    return true;
  ReportError(parse, CMD_ERROR_TOO_MANY, token, u"");
  return false;
}

bool ParseText(SParse* parse, const char16_t* text) {
  const char16_t* cursor = text;
  for (;;) {
    TArray<char16_t> token(128);
    if (!StrTokenizeArray(&cursor, &token, TOKEN_SEPARATORS))
      return true;
    if (!ParseToken(parse, token.Count() ? token.Ptr() : u""))
      return false;
  }
}

CCmdParser* Get(HCmdParser handle) {
  CCmdParser* parser = HandleGet<CCmdParser>(handle, CMD_ACCESS_KEY);
  ASSERTMSG(parser, "ptr");
  return parser;
}

}  // namespace ICmdParse

using namespace ICmdParse;

HCmdParser CmdParserCreate(const CmdOption* options, u32 count) {
  ASSERT(options || !count);
  // Owned here until the table has passed its checks, so that a table
  // mistake caught by a test's assertion hook frees what was built.
  std::unique_ptr<CCmdParser> owner(new CCmdParser);
  CCmdParser* parser = owner.get();
  parser->m_entries.Reallocate(count, count);
  for (CEntry& entry : parser->m_entries)
    entry = CEntry{};
  u32 largestId = 0;
  for (u32 i = 0; i < count; ++i) {
    const CmdOption& option = options[i];
    const bool flagged = (option.flags & CMD_POSITION_MASK) != 0;
    ASSERTMSG(flagged || option.name, "flagged || !def[loop].name");
    ASSERTMSG(!flagged || !option.name, "flagged || !def[loop].name");
    CEntry& entry = parser->m_entries[i];
    entry = CEntry{option.flags, option.name, option.id,
                   {},           nullptr,     option.name ? StrLen(option.name) : 0,
                   false};
    switch (Type(entry)) {
      case CMD_TYPE_SWITCH:
        entry.value.number = (option.flags & CMD_DEFAULT_ON) ? 1 : 0;
        break;
      case CMD_TYPE_FLOAT:
      case CMD_TYPE_INT:
      case CMD_TYPE_UNSIGNED:
        entry.value.number = 0;
        break;
      case CMD_TYPE_STRING:
        entry.value.text = u"";
        break;
      default:
        ASSERTMSG(false, "No valid case for switch variable 'argType'");
    }
    if (option.id > largestId)
      largestId = option.id;
  }
  const u32 indexSize = count ? (largestId + 1 < 2 * count ? largestId + 1 : 2 * count) : 0;
  parser->m_idIndex.Reallocate(indexSize, indexSize);
  for (u32& slot : parser->m_idIndex)
    slot = UINT32_MAX;
  for (u32 i = count; i-- > 0;)
    if (options[i].id < indexSize)
      parser->m_idIndex[options[i].id] = i;
  u32 positionals = 0;
  for (u32 i = 0; i < count; ++i)
    positionals += (options[i].flags & CMD_POSITION_MASK) != 0;
  parser->m_positionals.Reallocate(positionals, positionals);
  u32 filled = 0;
  for (u32 pass = 0; pass < 2; ++pass) {
    for (u32 i = 0; i < count; ++i) {
      const u32 kind = options[i].flags & CMD_POSITION_MASK;
      if (kind && (kind == CMD_POSITION_REQUIRED) == (pass == 0))
        parser->m_positionals[filled++] = i;
    }
    if (pass == 0)
      parser->m_requiredCount = filled;
  }
  return HandleCreate(owner.release(), "HCmdParser", CMD_ACCESS_KEY);
}

bool CmdParserParse(HCmdParser handle, CmdExtraArgProc extraArgProc, CmdErrorProc errorProc,
                    const char16_t* commandLine, void* param) {
  CCmdParser* parser = Get(handle);
  SParse parse{parser, extraArgProc, errorProc, param, 0, nullptr, 0};
  if (!commandLine) {
    // The process command line, without the program's own name.
    commandLine = OsGetCommandLine();
    TArray<char16_t> program;
    StrTokenizeArray(&commandLine, &program, TOKEN_SEPARATORS);
    while (*commandLine == u' ' || *commandLine == u'\t')
      ++commandLine;
  }
  if (!ParseText(&parse, commandLine))
    return false;
  if (parse.positionalsFilled < parser->m_requiredCount) {
    ReportError(&parse, CMD_ERROR_TOO_FEW, u"", u"");
    return false;
  }
  return true;
}

CmdValue CmdParserGetValue(HCmdParser handle, u32 id) {
  CCmdParser* parser = Get(handle);
  u32 index = UINT32_MAX;
  if (id < parser->m_idIndex.Count()) {
    index = parser->m_idIndex[id];
  } else {
    for (u32 i = 0; i < parser->m_entries.Count(); ++i)
      if (parser->m_entries[i].id == id) {
        index = i;
        break;
      }
  }
  ASSERTMSG(index != UINT32_MAX, "arg");
  return parser->m_entries[index].value;
}
