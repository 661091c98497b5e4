// The party search list: the advertisements of the current map, the own
// entry and the pending requests between it and the others (received
// 474..480, sent 168..172).
#include <cstring>

#include "base/rtl/bitvector.h"
#include "base/rtl/log.h"
#include "game/party/cli/partyint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/partymsg.h"

namespace {

constexpr u32 SEARCH_ENTRIES_MAX = 0x10000;  // indexes travel in 16 bits

PartySearchEntry* Entry(u32 index) {
  auto& v = IPartyState()->search;
  return index < v.size() ? v[index].get() : nullptr;
}

}  // namespace

bool IPartySearchRow(u32 id, const void* raw) {
  PartyState* s = IPartyState();
  const auto w = GameMsgCopy<GameMsgThreeWords>(raw);
  switch (id) {
    case PARTYMSG_SEARCH_REQUEST:
    case PARTYMSG_SEARCH_REQUEST_END: {
      const u32 from = w.value1, to = w.value2;
      if (!Entry(from) || !Entry(to))
        return true;
      const bool set = id == PARTYMSG_SEARCH_REQUEST;
      if (from == s->searchOwn) {
        set ? BitVectorSet(&s->searchOut, to) : BitVectorClear(&s->searchOut, to);
        IPartyWords(set ? UI_MSG_PARTY_SEARCH_OUTGOING : UI_MSG_PARTY_SEARCH_REQUEST_END, {to});
      } else if (to == s->searchOwn) {
        set ? BitVectorSet(&s->searchIn, from) : BitVectorClear(&s->searchIn, from);
        IPartyWords(set ? UI_MSG_PARTY_SEARCH_INCOMING : UI_MSG_PARTY_SEARCH_REQUEST_END, {from});
      }
      return true;
    }
    case PARTYMSG_SEARCH_ENTRY: {
      const auto m = GameMsgCopy<PartyMsgSearchEntry>(raw);
      if (m.entry >= SEARCH_ENTRIES_MAX) {
        LogPrintfAnsi(2, "Party message %u: entry %u out of range, dropped", id, m.entry);
        return true;
      }
      if (s->search.size() <= m.entry)
        s->search.resize(m.entry + 1);
      const bool fresh = !s->search[m.entry];
      if (fresh)
        s->search[m.entry] = std::make_unique<PartySearchEntry>();
      PartySearchEntry& e = *s->search[m.entry];
      e.index = m.entry;
      e.a = m.a;
      e.b = m.b;
      e.c = m.c;
      e.d = m.d;
      e.e = m.e;
      e.f = m.f;
      std::memcpy(e.text1, m.text1, sizeof(e.text1));
      e.text1[31] = 0;
      std::memcpy(e.text2, m.text2, sizeof(e.text2));
      e.text2[19] = 0;
      e.g = m.g;
      e.h = m.h;
      e.i = m.i;
      e.j = m.j;
      if (fresh) {
        UiMsgRecord msg{&e};
        IPartyBroadcast(UI_MSG_PARTY_SEARCH_ADD, &msg);
      } else {
        UiMsgPartySearchChange msg{&e, 0};
        IPartyBroadcast(UI_MSG_PARTY_SEARCH_CHANGE, &msg);
      }
      return true;
    }
    case PARTYMSG_SEARCH_OWN:
      s->searchOwn = w.value1;
      s->searchOut.clear();
      s->searchIn.clear();
      IPartyWords(UI_MSG_PARTY_SEARCH_OWN, {w.value1});
      return true;
    case PARTYMSG_SEARCH_REMOVE: {
      const u32 index = w.value1;
      if (BitVectorTest(s->searchOut, index) || BitVectorTest(s->searchIn, index)) {
        BitVectorClear(&s->searchOut, index);
        BitVectorClear(&s->searchIn, index);
        IPartyWords(UI_MSG_PARTY_SEARCH_REQUEST_END, {index});
      }
      if (!Entry(index)) {
        LogPrintfAnsi(2, "Party message %u: no search entry %u, dropped", id, index);
        return true;
      }
      s->search[index].reset();
      IPartyWords(UI_MSG_PARTY_SEARCH_REMOVE, {index});
      return true;
    }
    case PARTYMSG_SEARCH_CD:
    case PARTYMSG_SEARCH_EF: {
      PartySearchEntry* e = Entry(w.value1);
      if (!e)
        return true;
      u32 changes = 0;
      if (id == PARTYMSG_SEARCH_CD) {
        e->c = w.value2;
        e->d = w.value3;
        changes = 0x1;
      } else {
        if (e->e != w.value2) {
          e->e = w.value2;
          changes |= 0x4;
        }
        if (e->f != w.value3) {
          e->f = w.value3;
          changes |= 0x2;
        }
      }
      if (changes) {
        UiMsgPartySearchChange msg{e, changes};
        IPartyBroadcast(UI_MSG_PARTY_SEARCH_CHANGE, &msg);
      }
      return true;
    }
    default: return false;
  }
}

u32 PartyCliSearchGetOwnEntry() {
  return IPartyState()->searchOwn;
}

const PartySearchEntry* PartyCliSearchGetEntry(u32 index) {
  return Entry(index);
}

const PartySearchEntry* PartyCliSearchEnumEntries(u32* cursor) {
  auto& v = IPartyState()->search;
  for (u32 i = *cursor; i < v.size(); ++i)
    if (v[i]) {
      *cursor = i + 1;
      return v[i].get();
    }
  *cursor = u32(v.size());
  return nullptr;
}

bool PartyCliSearchIsJoinPending(u32 index) {
  return BitVectorTest(IPartyState()->searchIn, index);
}

bool PartyCliSearchIsInvitePending(u32 index) {
  return BitVectorTest(IPartyState()->searchOut, index);
}

void PartyCliSearchPost(u32 kind, const char16_t* text, u32 index) {
  if (!PartyCliIsLeader())
    return;
  PartyMsgSendSearchPost msg{PARTYMSG_SEND_SEARCH_POST, kind & 0xFF, {}, Entry(index) ? index : 0};
  for (u32 i = 0; text && text[i] && i + 1 < PARTYMSG_ENTRY_NAME_CHARS; ++i)
    msg.text[i] = text[i];
  IPartySendMsg(msg);
}

void PartyCliSearchRefresh() {
  if (PartyCliIsLeader())
    IPartySendMsg(GameMsgEmpty{PARTYMSG_SEND_SEARCH_REFRESH});
}

void PartyCliSearchRequestJoin(u32 index) {
  if (Entry(index))
    IPartySendMsg(GameMsgWord{PARTYMSG_SEND_SEARCH_JOIN, index});
}

void PartyCliSearchRequestInvite(u32 index) {
  if (Entry(index))
    IPartySendMsg(GameMsgWord{PARTYMSG_SEND_SEARCH_INVITE, index});
}

void PartyCliSearchSetType(u32 kind) {
  if (IPartyState()->searchOwn)
    IPartySendMsg(GameMsgWord{PARTYMSG_SEND_SEARCH_TYPE, kind & 0xFF});
}
