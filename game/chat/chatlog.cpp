#include "game/chat/chatlog.h"
#include "game/chat/chatedit.h"
#include "game/chat/chatwhisper.h"
#include "game/chat/chatwhisperint.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/os/install/install.h"
#include "base/rtl/file.h"
#include "base/rtl/path.h"
#include "base/rtl/time.h"
#include "engine/event/event.h"
#include "engine/text/text.h"
#include "game/comm/commcli.h"

namespace {

struct Entry {
  u32 commType;
  u64 time;
  std::u16string text;
};

struct Log {
  u32 next = 0;
  bool enabled = false;
  std::array<std::unique_ptr<Entry>, CHAT_LOG_SIZE> slots;
};

std::unique_ptr<Log> s_log;

bool IsSpace(char16_t c) {
  return c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == u' ';
}

std::filesystem::path DumpFolder() {
  char16_t folder[FILE_MAX_PATH];
  InstallGetUserDataPath(folder, FILE_MAX_PATH);
  return std::filesystem::path(std::u16string(folder)) / "ChatDumps";
}

void WriteDump(unsigned_ptr, const char16_t* text) {
  if (!text || !*text)
    return;
  std::error_code error;
  const std::filesystem::path folder = DumpFolder();
  std::filesystem::create_directories(folder, error);
  if (error)
    return;
  std::vector<std::u16string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    names.push_back(entry.path().filename().u16string());
  const u32 number = ChatDumpNextNumber(names);
  if (!number) {
    const std::u16string path = folder.u16string();
    CommCliPostText(COMM_TYPE_NOTICE,
                    TextEncodeParams(37651, TEXT_PARAM_STR1, TextLiteral(path.c_str()).c_str()));
    return;
  }
  char name[24];  // "qv" and a number of up to ten digits
  std::snprintf(name, sizeof(name), "qv%03u.txt", number);
  const std::u16string path = (folder / name).u16string();
  if (ChatDumpWriteFile(path.c_str(), text))
    CommCliPostText(COMM_TYPE_NOTICE,
                    TextEncodeParams(37650, TEXT_PARAM_STR1, TextLiteral(path.c_str()).c_str()));
}

}  // namespace

void IChatWhisperDeliveryEnable(bool on);
void IChatWhisperReset();

namespace {
void OnNetEventPosted(const EventHeader&, const void* record) {
  u32 words[3];
  std::memcpy(words, record, sizeof(words));
  ChatOnNetEvent(words[1], static_cast<const u8*>(record) + 12, words[2]);
}
bool s_handler = false;
}  // namespace

void ChatInitialize() {
  if (!s_log) {
    s_log = std::make_unique<Log>();
    if (EventContextGetActive())
      s_handler = EventRegisterHandler(EVENT_POST, &OnNetEventPosted);
  }
  ChatEditStart();
}

void ChatShutdown() {
  IChatWhisperReset();
  if (s_handler)
    EventUnregisterHandler(EVENT_POST, &OnNetEventPosted);
  s_handler = false;
  s_log.reset();
  ChatEditStop();
}

void ChatLogEnable() {
  if (!s_log)
    return;
  s_log->enabled = true;
  IChatWhisperDeliveryEnable(true);
}

void ChatLogDisable() {
  if (!s_log)
    return;
  s_log->enabled = false;
  IChatWhisperDeliveryEnable(false);
}

void ChatLogClear() {
  if (!s_log)
    return;
  for (auto& slot : s_log->slots)
    slot.reset();
  s_log->next = 0;
}

void ChatLogClose() {
  ChatLogClear();
  if (s_log)
    s_log->enabled = false;
  IChatWhisperReset();
}

void ChatLogAdd(const char16_t* text, u32 commType) {
  if (!s_log || !text || !ChatChannelIsLogged(commType))
    return;
  s_log->slots[s_log->next] =
      std::make_unique<Entry>(Entry{commType, TimeGetFileTime(), std::u16string(text)});
  s_log->next = (s_log->next + 1) % CHAT_LOG_SIZE;
}

const char16_t* ChatLogGetEntry(u32* position, u32* commType, u64* time) {
  *commType = CHAT_COMM_TYPES;
  *time = 0;
  if (!s_log)
    return nullptr;
  while (*position < CHAT_LOG_SIZE) {
    const Entry* e = s_log->slots[(*position + s_log->next) % CHAT_LOG_SIZE].get();
    ++*position;
    if (e) {
      *commType = e->commType;
      *time = e->time;
      return e->text.c_str();
    }
  }
  return nullptr;
}

bool ChatChannelIsLogged(u32 commType) {
  return commType != COMM_TYPE_UNLOGGED;
}

u32 ChatChannelGetPrefId(u32 commType) {
  switch (commType) {
    case 0: return 4;
    case 1:
    case 11: return 9;
    case 3: return 8;
    case 6: return 6;
    case 9: return 7;
    case 12: return 10;
    default: return CHAT_PREF_NONE;
  }
}

u32 ChatChannelGetPref(u32 commType) {
  const u32 pref = ChatChannelGetPrefId(commType);
  return pref != CHAT_PREF_NONE && IChatGetFlag(pref) ? 1 : 0;
}

std::u16string ChatLogDumpText() {
  TextBuffer buffer;
  u32 position = 0, type = 0;
  u64 time = 0;
  while (const char16_t* text = ChatLogGetEntry(&position, &type, &time)) {
    if (!*text || !TextValidateCoded(text) || ChatChannelGetPref(type))
      continue;
    TextConcatCoded(&buffer, text);
    TextAppendToBuffer(&buffer, 2);
    TextAppendToBuffer(&buffer, 2);
  }
  std::u16string coded(buffer.words.begin(), buffer.words.end());
  while (!coded.empty() && !coded.back())
    coded.pop_back();
  return coded;
}

void ChatLogDump() {
  if (!s_log)
    return;
  const std::u16string coded = ChatLogDumpText();
  if (coded.empty())
    return;
  TextDecode(coded.c_str(), &WriteDump, 0);
}

void ChatCopyText(char16_t* dest, const char16_t* source, u32 capacity) {
  if (!capacity)
    return;
  u32 out = 0;
  const char16_t* at = source;
  while (at && *at) {
    const char16_t* word = at;
    while (*word && IsSpace(*word))
      ++word;
    if (!*word || *word == u'(' || *word == u'[')
      break;
    const char16_t* end = word;
    while (*end && !IsSpace(*end))
      ++end;
    for (const char16_t* c = at; c < end && out + 1 < capacity; ++c)
      dest[out++] = *c;
    at = end;
  }
  dest[out] = 0;
}

u32 ChatDumpNextNumber(const std::vector<std::u16string>& names) {
  bool used[CHAT_DUMP_NUMBERS] = {};
  used[0] = true;
  u32 largest = 0;
  for (const std::u16string& name : names) {
    // "qv???.txt", case as written.
    if (name.size() != 9 || name.compare(0, 2, u"qv") != 0 || name.compare(5, 4, u".txt") != 0)
      continue;
    u32 number = 0;
    bool digits = true;
    for (u32 i = 2; i < 5; ++i) {
      if (name[i] < u'0' || name[i] > u'9')
        digits = false;
      number = number * 10 + u32(name[i] - u'0');
    }
    if (!digits || number >= CHAT_DUMP_NUMBERS)
      continue;
    used[number] = true;
    if (number > largest)
      largest = number;
  }
  if (largest + 1 < CHAT_DUMP_NUMBERS)
    return largest + 1;
  for (u32 n = 1; n < CHAT_DUMP_NUMBERS; ++n)
    if (!used[n])
      return n;
  return 0;
}

bool ChatDumpWriteFile(const char16_t* path, const char16_t* text) {
  std::u16string out;
  for (const char16_t* c = text; *c; ++c) {
    if (*c == u'\n')
      out.push_back(u'\r');
    out.push_back(*c);
  }
  out.push_back(0);
  std::vector<u8> bytes;
  bytes.reserve(out.size() * 2);
  for (char16_t c : out) {
    bytes.push_back(u8(c & 0xFF));
    bytes.push_back(u8(c >> 8));
  }
  std::ofstream file(std::filesystem::path(std::u16string(path)), std::ios::binary | std::ios::trunc);
  if (!file)
    return false;
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(file);
}
