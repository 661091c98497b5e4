#include "game/chat/chatwhisper.h"

#include <cstring>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/event/event.h"
#include "engine/sound/sndsound.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/chat/chatedit.h"
#include "game/chat/chatfilter.h"
#include "game/chat/chatwhisperint.h"
#include "game/comm/commcli.h"
#include "game/friend/friend.h"
#include "game/party/cli/partycli.h"
#include "game/trade/cli/tradecli.h"
#include "net/cli/netcli.h"

namespace {

struct Whisper {
  std::u16string sender, text;
};
struct Recent {
  std::u16string sender;
  u32 ms;
};

const ChatPrefHooks* s_prefs = nullptr;
bool s_deliver = false;
std::vector<Whisper> s_pending;
std::list<Recent> s_recent;  // oldest first

void PlaySound() {
  char16_t name[3];
  FileIdToName(CHAT_WHISPER_SOUND_FILE, name);
  if (HSound sound = SndPlay(name, 0x40))
    SndDetach(sound);
}
void (*s_sound)() = &PlaySound;

u32 FilterLevel() {
  return s_prefs && s_prefs->GetChatFilter ? s_prefs->GetChatFilter() : 0;
}
bool Flag(u32 pref) {
  return s_prefs && s_prefs->GetFlag && s_prefs->GetFlag(pref);
}

std::u16string Field(const u8* at, u32 bytes) {
  std::u16string out;
  for (u32 i = 0; i + 1 < bytes; i += 2) {
    char16_t c;
    std::memcpy(&c, at + i, 2);
    if (!c)
      break;
    out.push_back(c);
  }
  return out;
}

void Post(u32 commType, const std::u16string& coded) {
  if (!coded.empty())
    CommCliPostText(commType, coded.c_str());
}

}  // namespace

bool IChatGetFlag(u32 flagPref) {
  return Flag(flagPref);
}

void ChatSetPrefHooks(const ChatPrefHooks* hooks) {
  s_prefs = hooks;
}

void IChatSetWhisperSoundProc(void (*proc)()) {
  s_sound = proc ? proc : &PlaySound;
}

void IChatWhisperDeliveryEnable(bool on) {
  s_deliver = on;
  if (!on)
    return;
  std::vector<Whisper> pending;
  pending.swap(s_pending);
  for (const Whisper& w : pending)
    ChatDeliverWhisper(w.sender.c_str(), w.text.c_str());
}

void IChatWhisperReset() {
  s_pending.clear();
  s_recent.clear();
  s_deliver = false;
}

void ChatDeliverWhisper(const char16_t* sender, const char16_t* text) {
  if (Flag(CHAT_PREF_FRIENDS_ONLY)) {
    const u32 player = CharCliFindPlayerByName(sender);
    bool allowed = player && PartyCliFindPlayer(0, player, nullptr);
    if (const FriendRecord* f = FriendFindByCharacterName(sender))
      allowed |= f->category == 1 || f->category == 3 ||
                 (f->category == 4 && TradeCliIsPartnerName(sender));
    if (!allowed)
      return;
  }
  const u32 now = TimeGetMs();
  while (!s_recent.empty() && now - s_recent.front().ms >= CHAT_WHISPER_QUIET_MS)
    s_recent.pop_front();
  auto it = s_recent.begin();
  while (it != s_recent.end() && it->sender != sender)
    ++it;
  if (it == s_recent.end()) {
    s_sound();
  } else {
    s_recent.erase(it);
  }
  s_recent.push_back({sender, now});
  ChatEditAddWhisperName(sender);
  Post(COMM_TYPE_WHISPER, TextEncodeParams(1645, TEXT_PARAM_STR1, TextLiteral(sender).c_str(),
                                           TEXT_PARAM_STR1 + 1, TextLiteral(text).c_str()));
}

void ChatOnNetEvent(u32 kind, const void* data, u32 bytes) {
  const u8* r = static_cast<const u8*>(data);
  switch (kind) {
    case NET_EVENT_WHISPER: {
      if (bytes < 46)
        return (void)LogPrintfAnsi(2, "Chat: a short whisper record, dropped");
      std::u16string name = Field(r + 4, 40), text = Field(r + 44, bytes - 44);
      const std::u16string sender = name;
      ChatFilterText(name.data(), FilterLevel());
      ChatFilterText(text.data(), FilterLevel());
      if (!name[0] || !text[0])
        return;
      text.resize(std::char_traits<char16_t>::length(text.c_str()));
      if (!s_deliver) {
        if (s_pending.size() >= CHAT_PENDING_WHISPERS_MAX) {
          LogPrintfAnsi(2, "Chat: more than %u whispers wait, the newest dropped",
                        CHAT_PENDING_WHISPERS_MAX);
          return;
        }
        s_pending.push_back({sender, text});
        return;
      }
      return ChatDeliverWhisper(sender.c_str(), text.c_str());
    }
    case NET_EVENT_TEXTS: {
      if (bytes < 8 + 2048)
        return;
      const u32 code = ByteGet32(r);
      const u32 number = ByteGet32(r + 4);
      const std::u16string name = Field(r + 8, 1024), second = Field(r + 8 + 1024, 1024);
      if (code == 123) {
        NetCliLogin(nullptr, nullptr, nullptr);
        return;
      }
      const u32 text = CommCliChannelTextId(code);
      if (!text)
        return;
      if (code == 118)
        Post(COMM_TYPE_NOTICE,
             TextEncodeParams(1917, TEXT_PARAM_STR1, TextLiteral(name.c_str()).c_str()));
      if (code == 118 || code == 2)
        ChatEditAddWhisperName(name.c_str());
      return Post(COMM_TYPE_NOTICE,
                  TextEncodeParams(text, TEXT_PARAM_NUM1, number, TEXT_PARAM_STR1,
                                   TextLiteral(name.c_str()).c_str(), TEXT_PARAM_STR1 + 1,
                                   TextLiteral(second.c_str()).c_str()));
    }
    case 47:  // a flag; not posted by the network client today
      if (bytes >= 4 && ByteGet32(r))
        Post(13, TextEncode(1925));
      return;
    case NET_EVENT_FRIEND_ADDED: {
      NetFriendInfo info{};
      if (bytes >= 16 && NetCliGetFriendInfo(r, &info))
        Post(COMM_TYPE_NOTICE,
             TextEncodeParams(1891, TEXT_PARAM_STR1,
                              TextLiteral(info.name1, std::size(info.name1)).c_str()));
      return;
    }
    case 49: {  // code and text; not posted by the network client today
      if (bytes < 6)
        return;
      const u32 code = ByteGet32(r);
      const std::u16string text = Field(r + 4, bytes - 4);
      const u32 id = code == 0 ? 1890 : CommCliChannelTextId(code);
      if (id)
        Post(COMM_TYPE_NOTICE,
             TextEncodeParams(id, TEXT_PARAM_STR1, TextLiteral(text.c_str()).c_str()));
      return;
    }
    case NET_EVENT_FRIEND_LIST: {
      if (bytes < 4)
        return;
      const u32 count = ByteGet32(r);
      Post(COMM_TYPE_NOTICE, TextEncodeParams(1892, TEXT_PARAM_NUM1, count));
      if (count >= 30)
        Post(COMM_TYPE_NOTICE, TextEncode(1926));
      return;
    }
    default: return;
  }
}
