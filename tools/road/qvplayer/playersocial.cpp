#include "tools/road/qvplayer/playersocial.h"

#include <cstdlib>

#include "game/account/cli/accountcli.h"
#include "game/comm/commcli.h"
#include "game/friend/friend.h"
#include "game/guild/cli/guildcli.h"
#include "game/item/cli/itemcli.h"
#include "game/party/cli/partycli.h"
#include "game/trade/cli/tradecli.h"
#include "game/uimsg/uimsg.h"

namespace {

enum ESocialAction : u32 {
  SOCIAL_MOVE,
  SOCIAL_UNEQUIP,
  SOCIAL_INVITE,
  SOCIAL_OFFER_GOLD,
  SOCIAL_OFFER_ITEM,
  SOCIAL_SUBMIT,
  SOCIAL_ACCEPT,
  SOCIAL_ANNOUNCE,
  SOCIAL_SAY,
  SOCIAL_PARTY,
  SOCIAL_FRIEND,
  SOCIAL_FRIENDS,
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
    {"offer-item", SOCIAL_OFFER_ITEM, 2, false}, {"submit", SOCIAL_SUBMIT, 0, false},
    {"accept", SOCIAL_ACCEPT, 0, false}, {"announce", SOCIAL_ANNOUNCE, 0, true},
    {"say", SOCIAL_SAY, 1, false},       {"party", SOCIAL_PARTY, 0, false},
    {"friend", SOCIAL_FRIEND, 0, true},  {"friends", SOCIAL_FRIENDS, 0, false},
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
    UI(TRADE_PARTNER_GOLD, 0), UI(FRIEND_ADDED, 1),       UI(FRIEND_ADD_FAILED, 0),
    UI(FRIEND_CHANGED, 0),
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
    case SOCIAL_SUBMIT:
      TradeCliSubmitOffer();
      break;
    case SOCIAL_ACCEPT:
      TradeCliAccept();
      break;
    case SOCIAL_ANNOUNCE:
      GuildCliSetAnnouncement(Widen(step.name).c_str(), step.line);
      break;
    case SOCIAL_SAY: {
      const char16_t line[2] = {char16_t(0x100 + (n[0] & 0x7EFF)), 0};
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
    default:
      break;
  }
}

void PlayerSocialInitialize() {
  ItemCliInitialize();
  AccountCliInitialize();
  CommCliInitialize();
  PartyCliInitialize();
  GuildCliInitialize();
  TradeCliInitialize();
  FriendInit();
}

void PlayerSocialShutdown() {
  FriendDestroy();
  TradeCliReset();
  GuildCliReset();
  PartyCliReset();
  CommCliReset();
  AccountCliReset();
  ItemCliShutdown();
}
