#include "tools/road/qvplayer/playersocial.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "base/rtl/str.h"
#include "engine/text/text.h"

#include "game/agent/agent.h"
#include "game/char/charcli.h"
#include "game/chat/chatlog.h"
#include "game/comm/commcli.h"
#include "game/friend/friend.h"
#include "game/guild/cli/guildcli.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/trade/cli/tradecli.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"

namespace {

enum ESocialAction : u32 {
  SOCIAL_MOVE,
  SOCIAL_UNEQUIP,
  SOCIAL_INVITE,
  SOCIAL_OFFER_GOLD,
  SOCIAL_OFFER_ITEM,
  SOCIAL_ACCEPT,
  SOCIAL_REOPEN,
  SOCIAL_ANNOUNCE,
  SOCIAL_SAY,
  SOCIAL_PARTY,
  SOCIAL_FRIEND,
  SOCIAL_FRIENDS,
  SOCIAL_ITEMS,
  SOCIAL_WHISPER,
  SOCIAL_DUMP,
  SOCIAL_JOIN,
  SOCIAL_DRAW,
  SOCIAL_READY,
  SOCIAL_ADVERTISE,
  SOCIAL_TAKE,
};

struct Action {
  const char* word;
  u32 action;
  u32 numbers;  // after the word
  bool rest;    // the rest of the line: a target or a text
};
const Action kActions[] = {
    {"move", SOCIAL_MOVE, 3, false},     {"unequip", SOCIAL_UNEQUIP, 1, false},
    {"invite", SOCIAL_INVITE, 0, true},  {"offer-gold", SOCIAL_OFFER_GOLD, 1, false},
    {"offer-item", SOCIAL_OFFER_ITEM, 2, false}, {"reopen", SOCIAL_REOPEN, 0, false},
    {"accept", SOCIAL_ACCEPT, 0, false}, {"announce", SOCIAL_ANNOUNCE, 0, true},
    {"say", SOCIAL_SAY, 1, false},       {"party", SOCIAL_PARTY, 0, false},
    {"friend", SOCIAL_FRIEND, 0, true},  {"friends", SOCIAL_FRIENDS, 0, false},
    {"items", SOCIAL_ITEMS, 0, false},   {"whisper", SOCIAL_WHISPER, 0, true},
    {"dump", SOCIAL_DUMP, 0, false},     {"join", SOCIAL_JOIN, 0, false},
    {"draw", SOCIAL_DRAW, 1, false},     {"ready", SOCIAL_READY, 1, false},
    {"advertise", SOCIAL_ADVERTISE, 1, true}, {"take", SOCIAL_TAKE, 0, false},
};

struct UiName {
  u32 id;
  const char* name;
  u32 words;
};
#define UI(name, words) {UI_MSG_##name, #name, words}
const UiName kNames[] = {
    UI(ITEM_PUT, 4),          UI(ITEM_TAKEN, 4),          UI(ITEM_EQUIPPED, 4),
    UI(ITEM_GOLD_CARRIED, 2), UI(PARTY_OWN_PARTY, 2),     UI(PARTY_PLAYER_ADD, 1),
    UI(PARTY_PLAYER_REMOVE, 2), UI(GUILD_OWN_GUILD, 0),   UI(GUILD_ROSTER_LOADED, 0),
    UI(GUILD_MOTD, 0),        UI(GUILD_TRANSACTION, 2),   UI(TRADE_OPENED, 2),
    UI(TRADE_DONE, 0),        UI(TRADE_REFUSED, 0),       UI(TRADE_CLOSED, 0),
    UI(TRADE_PARTNER_GOLD, 0), UI(TRADE_PARTNER_RESET, 0), UI(TRADE_PARTNER_NOTICE, 0),
    UI(TRADE_ENDED_BY_RESULT, 0), UI(TRADE_STATUS, 1), UI(FRIEND_ADDED, 1),       UI(FRIEND_ADD_FAILED, 0),
    UI(FRIEND_CHANGED, 0),    UI(CHAT_TEXT, 1),
    UI(PARTY_INVITE_IN_ADD, 1), UI(COMPASS_DRAWING, 3),   UI(COMPASS_PING, 3),
    UI(PARTY_TRAVEL, 1),        UI(PARTY_SEARCH_ADD, 0),    UI(PARTY_SEARCH_INCOMING, 1),
};
#undef UI

bool Number(const std::string& word, u32* out) {
  if (word.empty() || word[0] == '-')
    return false;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(word.c_str(), &end, 0);
  if (*end || v > 0xFFFFFFFFull)
    return false;
  *out = u32(v);
  return true;
}

std::u16string Widen(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

std::FILE* s_out = stdout;

// A decoded text as one line of UTF-8 (control characters become '?').
std::string Utf8(const char16_t* text) {
  std::u16string line(text ? text : u"");
  for (char16_t& c : line)
    if (c < u' ')
      c = u'?';
  std::string out(StrUtf8Bytes(line.c_str()), '\0');
  out.resize(StrToUtf8(out.data(), line.c_str(), unsigned(out.size())));
  return out;
}

// Item names as the text engine decodes them ("item ID name TEXT").
std::set<u32> s_itemsNaming;  // decodes under way
void OnItemName(unsigned_ptr item, const char16_t* text) {
  s_itemsNaming.erase(u32(item));
  std::fprintf(s_out, "item %u name %s\n", u32(item), Utf8(text).c_str());
}
void PrintItemNames() {
  if (!ItemCliHasInventory())
    return;
  std::vector<u32> all;
  for (u32 bag = 0; bag < ITEM_BAG_SLOTS; ++bag) {
    std::vector<u32> in;
    ItemCliGetBagItems(bag, &in);
    for (u32 item : in)
      if (item)
        all.push_back(item);
  }
  if (const u32 agent = ItemCliGetInventoryAgent())
    for (u32 slot = 0; slot < ITEM_EQUIP_SLOTS; ++slot)
      if (const u32 item = ItemCliGetEquippedItem(agent, slot, nullptr))
        all.push_back(item);
  for (u32 item : all) {
    const char16_t* name = ItemCliGetName(item, ITEM_NAME_QUANTITY, ItemCliGetQuantity(item));
    if (name && *name) {
      s_itemsNaming.insert(item);
      TextDecode(name, &OnItemName, item);
    }
  }
}

// The chat lines, kept in the chat log as the interface root keeps them and
// printed decoded ("chat COMMTYPE TEXT") in the order they were posted:
// decodes may end in another order, so a line waits for those before it.
struct ChatLine {
  u32 commType = 0;
  bool decoded = false;
  std::string text;
};
std::map<u32, ChatLine> s_chatLines;  // by line number, not yet printed
u32 s_chatNext = 0;                    // the next line's number
void OnChatLine(unsigned_ptr number, const char16_t* text) {
  auto it = s_chatLines.find(u32(number));
  if (it == s_chatLines.end())
    return;
  it->second.decoded = true;
  it->second.text = Utf8(text);
  while (!s_chatLines.empty() && s_chatLines.begin()->second.decoded) {
    const ChatLine& line = s_chatLines.begin()->second;
    std::fprintf(s_out, "chat %u %s\n", line.commType, line.text.c_str());
    s_chatLines.erase(s_chatLines.begin());
  }
}

}  // namespace

const char* PlayerSocialUiName(u32 id) {
  for (const UiName& n : kNames)
    if (n.id == id)
      return n.name;
  return nullptr;
}

u32 PlayerSocialUiWords(u32 id) {
  for (const UiName& n : kNames)
    if (n.id == id)
      return n.words;
  return 0;
}

void PlayerSocialUiIds(std::vector<u32>* ids) {
  for (const UiName& n : kNames)
    ids->push_back(n.id);
}

bool PlayerSocialParse(const std::vector<std::string>& w, PlayerStep* step, std::string* error) {
  error->clear();
  const Action* found = nullptr;
  for (const Action& a : kActions)
    if (w[0] == a.word)
      found = &a;
  if (!found)
    return false;
  step->kind = PLAYER_STEP_SOCIAL;
  step->value = found->action;
  const size_t wanted = 1 + found->numbers;
  if (w.size() < wanted + (found->rest ? 1 : 0) || (!found->rest && w.size() != wanted)) {
    *error = "'" + w[0] + "' takes " + std::to_string(found->numbers) + " number(s)" +
             (found->rest ? " and a target or a text" : "");
    return false;
  }
  step->words.clear();
  for (size_t i = 1; i < wanted; ++i) {
    u32 v = 0;
    if (!Number(w[i], &v)) {
      *error = "'" + w[0] + "' takes numbers, not '" + w[i] + "'";
      return false;
    }
    step->words.push_back(v);
  }
  for (size_t i = wanted; i < w.size(); ++i)
    step->name += (i > wanted ? " " : "") + w[i];
  if (found->action == SOCIAL_INVITE)
    step->target = PLAYER_TARGET_NAME;
  // A said text is one coded word: ids from 1 below the word's digit range.
  if (found->action == SOCIAL_SAY && (step->words[0] == 0 || step->words[0] >= WORD_DIGIT_RADIX)) {
    *error = "'say' takes a text id from 1 to " + std::to_string(WORD_DIGIT_RADIX - 1);
    return false;
  }
  if (found->action == SOCIAL_WHISPER && step->name.find(',') == std::string::npos) {
    *error = "'whisper' takes a name, a comma and a text";
    return false;
  }
  return true;
}

bool PlayerSocialNeedsTarget(const PlayerStep& step) {
  return step.kind == PLAYER_STEP_SOCIAL && step.value == SOCIAL_INVITE;
}

void PlayerSocialRun(const PlayerStep& step, u32 target, std::FILE* out) {
  const std::vector<u32>& n = step.words;
  switch (step.value) {
    case SOCIAL_MOVE:
      ItemCliMoveItem(n[0], s32(n[1]), n[2]);
      break;
    case SOCIAL_UNEQUIP:
      ItemCliUnequipItem(n[0]);
      break;
    case SOCIAL_INVITE:
      PartyCliInviteAgent(target);
      break;
    case SOCIAL_OFFER_GOLD:
      TradeCliOfferGold(n[0]);
      break;
    case SOCIAL_OFFER_ITEM:
      TradeCliAddItem(n[0], n[1]);
      break;
    case SOCIAL_ACCEPT:
      TradeCliSubmitOffer();
      break;
    case SOCIAL_REOPEN:
      TradeCliAccept();
      break;
    case SOCIAL_ANNOUNCE:
      GuildCliSetAnnouncement(Widen(step.name).c_str(), step.line);
      break;
    case SOCIAL_SAY: {
      const char16_t line[2] = {char16_t(WORD_VALUE_BASE + n[0]), 0};
      CommCliSendChat(line, 0);
      break;
    }
    case SOCIAL_FRIEND: {
      const std::u16string name = Widen(step.name);
      FriendAdd(name.c_str(), name.c_str(), 1);
      break;
    }
    case SOCIAL_FRIENDS: {
      u32 index = 0;
      while (const FriendRecord* f = FriendEnum(&index)) {
        std::string name;
        for (const char16_t* c = f->characterName; *c && name.size() < FRIEND_NAME_CHARS; ++c)
          name.push_back(*c < 0x80 ? char(*c) : '?');
        std::fprintf(out, "friend %s category %u status %u\n", name.c_str(), f->category,
                     f->status);
      }
      break;
    }
    case SOCIAL_PARTY:
      std::fprintf(out, "party %u\n", PartyCliGetPlayerCount(0));
      break;
    case SOCIAL_JOIN: {
      // The first invitation that came in.
      std::vector<u32> invites;
      PartyCliListIncomingInvites(&invites);
      if (!invites.empty())
        PartyCliAcceptInvite(invites.front());
      std::fprintf(out, "join %u\n", invites.empty() ? 0u : invites.front());
      break;
    }
    case SOCIAL_DRAW: {
      // A compass stroke of n knots (1 to 16) from the own position to the
      // north east, as the compass sends it; one knot is a ping.
      const u32 count = n[0] < 1 ? 1 : (n[0] > CHARMSG_COMPASS_KNOTS ? CHARMSG_COMPASS_KNOTS : n[0]);
      float pos[2] = {0, 0};
      if (const u32 agent = CharCliAgentGetControlled())
        AgentGetPosition(pos, agent);
      s32 knots[CHARMSG_COMPASS_KNOTS][2];
      for (u32 i = 0; i < count; ++i) {
        knots[i][0] = s32(pos[0] / 96) + s32(i) * 3;
        knots[i][1] = s32(pos[1] / 96) + s32(i) * 2;
      }
      CharCliSendCompassDrawing(1, count, knots);
      std::fprintf(out, "draw %u %d %d\n", count, knots[0][0], knots[0][1]);
      break;
    }
    case SOCIAL_READY:
      PartyCliSetReady(n[0] ? 1 : 0);
      std::fprintf(out, "ready %u\n", n[0] ? 1u : 0u);
      break;
    case SOCIAL_ADVERTISE: {
      const std::u16string text = Widen(step.name);
      PartyCliSearchPost(n[0], text.c_str(), 0);
      break;
    }
    case SOCIAL_TAKE: {
      // The first advertisement whose party asked to join the own one.
      u32 cursor = 0, taken = 0;
      while (const PartySearchEntry* e = PartyCliSearchEnumEntries(&cursor))
        if (PartyCliSearchIsJoinPending(e->index)) {
          taken = e->index;
          break;
        }
      if (taken)
        PartyCliSearchRequestJoin(taken);
      std::fprintf(out, "take %u\n", taken);
      break;
    }
    case SOCIAL_ITEMS:
      PrintItemNames();
      break;
    case SOCIAL_WHISPER: {
      // The chat window's whisper line: the designator, the name, a comma
      // and the text.
      const size_t comma = step.name.find(',');
      auto trim = [](std::string t) {
        t.erase(0, t.find_first_not_of(' '));
        t.erase(t.find_last_not_of(' ') + 1);
        return t;
      };
      // A script line cannot hold a tab: \t in the text stands for one.
      std::string text = trim(step.name.substr(comma + 1));
      for (size_t at; (at = text.find("\\t")) != std::string::npos;)
        text.replace(at, 2, "\t");
      const std::u16string line =
          u"\"" + Widen(trim(step.name.substr(0, comma))) + u"," + Widen(text);
      CommCliSendChat(line.c_str(), 0);
      break;
    }
    case SOCIAL_DUMP:
      ChatLogDump();
      break;
    default:
      break;
  }
}

void PlayerSocialOnUi(u32 id, const void* msg) {
  if (id != UI_MSG_CHAT_TEXT || !msg)
    return;
  UiMsgChatText line;
  std::memcpy(&line, msg, sizeof(line));
  if (!line.text)
    return;
  ChatLogAdd(line.text, line.commType);
  const u32 number = s_chatNext++;
  s_chatLines[number].commType = line.commType;
  TextDecode(line.text, &OnChatLine, number);
}

bool PlayerSocialDecoding() {
  return !s_chatLines.empty() || !s_itemsNaming.empty();
}

void PlayerSocialInitialize(std::FILE* out) {
  s_out = out;
  s_chatLines.clear();
  s_chatNext = 0;
  s_itemsNaming.clear();
  ChatInitialize();
  ChatLogEnable();
  MissionCliInitializeMapClients();
  FriendInit();
}

void PlayerSocialShutdown() {
  FriendDestroy();
  MissionCliShutdownMapClients();
  ChatShutdown();
  for (const auto& [number, line] : s_chatLines)
    TextCancelDecode(&OnChatLine, number);
  s_chatLines.clear();
  for (u32 item : s_itemsNaming)
    TextCancelDecode(&OnItemName, item);
  s_itemsNaming.clear();
}
