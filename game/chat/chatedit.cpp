#include "game/chat/chatedit.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/chat/chatlog.h"
#include "game/friend/friend.h"
#include "game/guild/cli/guildcli.h"
#include "game/party/cli/partycli.h"
#include "game/uimsg/uimsg.h"

namespace {

struct Fragment {
  std::u16string text;
  u32 hadFocus = 0;
};

struct EditState {
  bool enabled = false;
  std::deque<std::u16string> history;  // oldest first
  bool markerIn = false;
  size_t marker = 0;  // lines before the marker
  bool hasRemembered = false;
  size_t remembered = 0;  // index of the remembered line
  std::deque<std::u16string> whisper;  // most recent first
  Fragment message, whisperName;
  std::vector<char16_t> names;
};

EditState& S() {
  static EditState s_state;
  return s_state;
}

u32 (*s_localPlayer)() = nullptr;

std::u16string Cut(const char16_t* name) {
  std::u16string out;
  for (u32 i = 0; name && name[i] && i < CHAT_EDIT_NAME_CHARS - 1; ++i)
    out.push_back(name[i]);
  return out;
}

bool SameName(const std::u16string& a, const std::u16string& b) {
  return a.compare(0, CHAT_EDIT_NAME_CHARS, b, 0, CHAT_EDIT_NAME_CHARS) == 0;
}

void Place() {
  EditState& s = S();
  if (s.markerIn)
    return;
  s.markerIn = true;
  s.marker = s.hasRemembered && s.remembered < s.history.size() ? s.remembered + 1
                                                                : s.history.size();
}

void Rebuild() {
  EditState& s = S();
  if (!s.enabled)
    return;
  const char16_t* ownText = GuildCliGetOwnName();
  const std::u16string own = ownText ? ownText : u"";
  std::vector<char16_t> set;
  auto add = [&](const std::u16string& name) {
    if (name.empty())
      return;
    const std::u16string coded =
        TextEncodeParams(8, TEXT_PARAM_STR1, TextLiteral(name.c_str()).c_str());
    set.insert(set.end(), coded.begin(), coded.end());
    set.push_back(0);
  };
  for (const std::u16string& name : s.whisper)
    if (name != own)
      add(name);
  const u32 local = s_localPlayer ? s_localPlayer() : 0;
  for (u32 i = 0; i < PartyCliGetPlayerCount(0); ++i) {
    const PartyPlayer* p = PartyCliGetPlayer(0, i);
    if (!p || !(p->flags & 1) || p->player == local)
      continue;
    const char16_t* second = CharCliPlayerGetPlainSecondName(p->player);
    if (!second)
      continue;
    char16_t cut[CHAT_EDIT_NAME_CHARS];
    ChatCopyText(cut, second, CHAT_EDIT_NAME_CHARS);
    add(cut);
  }
  u32 cursor = 0;
  while (const FriendRecord* f = FriendEnum(&cursor))
    if (f->status != 0 && f->characterName != own)
      add(f->characterName);
  cursor = 0;
  while (const char16_t* memberName = GuildCliEnumMembers(&cursor)) {
    const auto* m = reinterpret_cast<const GuildMember*>(memberName);
    if (m->c != 0 && m->displayName != own)
      add(m->displayName);
  }
  if (set == s.names)
    return;
  s.names = std::move(set);
  struct {
    const char16_t* words;
    u32 count;
  } msg{s.names.data(), u32(s.names.size())};
  FrameBroadcastMessage(UI_MSG_CHAT_NAME_SET_CHANGED, &msg, nullptr);
}

// Friend list and status changes (kinds 38 and 44 of the posted
// notifications) change the names offered.
void OnPosted(const EventHeader&, const void* record) {
  u32 words[2];
  std::memcpy(words, record, sizeof(words));
  if (words[1] == 38 || words[1] == 44)
    Rebuild();
}

bool s_handlerInstalled = false;

}  // namespace

void ChatEditSetLocalPlayerProc(u32 (*proc)()) {
  s_localPlayer = proc;
}

void ChatEditStart() {
  EditState& s = S();
  s.history.clear();
  s.whisper.clear();
  s.markerIn = false;
  s.hasRemembered = false;
  s.message = Fragment{};
  s.whisperName = Fragment{};
  if (!s_handlerInstalled && EventContextGetActive())
    s_handlerInstalled = EventRegisterHandler(EVENT_POST, &OnPosted);
  Rebuild();
}

void ChatEditStop() {
  EditState& s = S();
  s.history.clear();
  s.whisper.clear();
  s.markerIn = false;
  s.hasRemembered = false;
  if (s_handlerInstalled)
    EventUnregisterHandler(EVENT_POST, &OnPosted);
  s_handlerInstalled = false;
}

void ChatEditEnable() {
  S().enabled = true;
  Rebuild();
}

void ChatEditDisable() {
  S().enabled = false;
}

void ChatEditHistoryAdd(const char16_t* text) {
  EditState& s = S();
  if (!text || !*text)
    return;
  if (s.markerIn && s.marker > 0 && s.history[s.marker - 1] == text)
    return;
  if (s.history.size() >= CHAT_EDIT_HISTORY) {
    s.history.pop_front();
    if (s.markerIn && s.marker > 0)
      --s.marker;
  }
  s.history.push_back(text);
  s.hasRemembered = true;
  s.remembered = s.history.size() - 1;
}

const char16_t* ChatEditHistoryOlder() {
  EditState& s = S();
  const bool wasIn = s.markerIn;
  Place();
  if (wasIn && s.marker >= 2)
    --s.marker;
  return s.marker > 0 ? s.history[s.marker - 1].c_str() : nullptr;
}

const char16_t* ChatEditHistoryNewer() {
  EditState& s = S();
  Place();
  if (s.marker < s.history.size()) {
    ++s.marker;
    return s.history[s.marker - 1].c_str();
  }
  return nullptr;
}

void ChatEditHistoryReset() {
  S().markerIn = false;
}

void ChatEditAddWhisperName(const char16_t* name) {
  EditState& s = S();
  if (!s.enabled || !name)
    return;
  const std::u16string text = Cut(name);
  auto it = std::find_if(s.whisper.begin(), s.whisper.end(),
                         [&](const std::u16string& n) { return SameName(n, text); });
  if (it != s.whisper.end())
    s.whisper.erase(it);
  else if (s.whisper.size() >= CHAT_EDIT_WHISPER_NAMES)
    s.whisper.pop_back();
  s.whisper.push_front(text);
  Rebuild();
}

const char16_t* ChatEditGetLastWhisper() {
  EditState& s = S();
  return s.whisper.empty() ? nullptr : s.whisper.front().c_str();
}

void ChatEditSetMessageFragment(const char16_t* text, u32 hadFocus) {
  S().message = Fragment{text ? text : u"", hadFocus};
}

void ChatEditSetWhisperFragment(const char16_t* text, u32 hadFocus) {
  S().whisperName = Fragment{text ? text : u"", hadFocus};
}

void ChatEditGetMessageFragment(std::u16string* text, u32* hadFocus) {
  *text = S().message.text;
  *hadFocus = S().message.hadFocus;
}

void ChatEditGetWhisperFragment(std::u16string* text, u32* hadFocus) {
  *text = S().whisperName.text;
  *hadFocus = S().whisperName.hadFocus;
}

void ChatEditGetNameSet(std::vector<char16_t>* words) {
  *words = S().names;
}

void ChatEditReset() {
  Rebuild();
}
