// Inside the party client: its state in the context slot.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/party/cli/partycli.h"

struct MsgConn;

constexpr u32 PARTY_BIT_BATTLE_PENDING = 0x1;
constexpr u32 PARTY_BIT_CANCEL_PENDING = 0x2;
constexpr u32 PARTY_BIT_TRAVEL_PENDING = 0x4;
constexpr u32 PARTY_BIT_NOTICE = 0x8;
constexpr u32 PARTY_BIT_SEARCH = 0x10;
constexpr u32 PARTY_BIT_REDIRECT = 0x20;
constexpr u32 PARTY_BIT_LOCKED = 0x40;
constexpr u32 PARTY_BIT_LEADER = 0x80;
constexpr u32 PARTY_BIT_OBSERVED = 0x100;
constexpr u32 PARTY_BITS_PENDING = 0x7;

enum PartyList : u32 { PARTY_LIST_NONE, PARTY_LIST_IN, PARTY_LIST_OUT };

struct PartyRec {
  u32 partyId = 0;
  std::vector<PartyPlayer> players;
  std::vector<PartyHenchman> henchmen;
  std::vector<PartyHero> heroes;
  std::vector<u32> minions;
  std::vector<PartyMember> members;
  std::vector<std::pair<u32, u32>> agentIndex, playerIndex;
  u32 extra = 0;
  bool dirty = true;
  PartyList list = PARTY_LIST_NONE;
};

struct PartyState {
  bool formationReceived = false;
  PartyFormation formation;
  std::vector<std::unique_ptr<PartyBattleEntry>> battle;
  u32 flags = 0;
  u32 activity = 0;
  std::vector<PartyRec*> incoming, outgoing;
  u32 lockCount = 0;
  std::vector<std::unique_ptr<PartyRec>> table;  // by party id
  std::unique_ptr<PartyRec> building;
  PartyRec* own = nullptr;
  u32 travel = 0;
  std::vector<u32> arrival;
  std::u16string text;  // a coded text handed out
  // The search list.
  u32 searchOwn = 0;
  std::vector<u32> searchOut, searchIn;  // bit sets
  std::vector<std::unique_ptr<PartySearchEntry>> search;
};

PartyState* IPartyState();
PartyRec* IPartyFind(u32 party);
u32 IPartyPayloadId(const PartyRec* party);
void IPartySend(u32 bytes, const void* image);
// Sends a message struct's image.
template <typename T>
void IPartySendMsg(const T& msg) {
  IPartySend(sizeof(msg), &msg);
}
void IPartyBroadcast(u32 id, const void* payload);
void IPartyWords(u32 id, std::initializer_list<u32> words);
void IPartyRefreshAgent(u32 agent);
void IPartyRefreshAll();
void IPartyLockTake();
void IPartyLockRelease();
std::u16string IPartyResultText(u32 code);
std::u16string IPartyNoticeText(u32 notice);
void IPartyPostResult(u32 code, const std::u16string& text);
const PartyMissionHooks& IPartyMission();
void IPartyRebuild(PartyRec* party);
bool IPartySearchRow(u32 id, const void* msg);
void IPartySearchReset();
int IPartyMsgDispatch(const void* msg, void*);
// Where requests go: the game connection unless a test points it elsewhere.
using PartyConnProc = MsgConn* (*)();
void IPartySetConnProc(PartyConnProc proc);
