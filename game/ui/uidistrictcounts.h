// Two small services several windows share: the account's unused unlocks
// grouped into five unlock types, and the district population context,
// which keeps per (mission, territory) how many districts of each language
// the login service reported, so a district list can show them without
// asking again for 31 seconds.
//
// The context lives with the interface's account context (uicontext);
// every call but DistrictCountsCreate expects it to exist. Answers arrive
// as the network client's posted event 27 on the event-pump thread; a new
// answer (or a failed one) is broadcast as UI_MSG_DISTRICT_COUNTS with
// UiMsgDistrictCounts. Event-pump thread only.
#pragma once

#include "base/rtl/types.h"

// ---- unlock types ----
constexpr u32 UI_UNLOCK_TYPES = 5;
constexpr u32 UI_UNLOCK_TYPE_NONE = 5;

u32 UiAccountFeatureGetTextId(u32 unlockType);
u32 UiAccountFeatureGetCount(u32 unlockType);
u32 UiAccountFeatureTypeOf(u32 feature);

// ---- district population ----
constexpr u32 DISTRICT_COUNT_LANGUAGES = 11;
constexpr u32 DISTRICT_COUNTS_FRESH_MS = 31000;     // no new query before this age
constexpr u32 DISTRICT_COUNTS_KEEP_MS = 300999;     // expiry drops answers older than this

enum : u32 {
  DISTRICT_COUNTS_UNKNOWN = 0,  // no record, or one neither answered nor waiting
  DISTRICT_COUNTS_KNOWN = 1,    // waiting for its answer, or answered within 30999 ms
  DISTRICT_COUNTS_STALE = 2,    // answered 31000 ms ago or longer
};

void DistrictCountsCreate();
void DistrictCountsDestroy();
void DistrictCountsClear();   // every record (a change of account)
// Answered records older than DISTRICT_COUNTS_KEEP_MS (after a game
// disconnection); nothing without the context.
void DistrictCountsExpire();
// Makes sure counts of the pair will come. True when an answer (or a
// failure) will be broadcast; false when nothing was asked: counts fresh
// enough, or no login to ask through (a query never logs in by itself).
bool DistrictCountsRequest(u32 mission, s32 territory);
u32 DistrictCountsGetState(u32 mission, s32 territory);
// The number of districts of the language; 0 without a record.
u32 DistrictCountsGet(u32 mission, s32 territory, u32 language);

// The posted network result (event 27 of the network client), also called
// by tests: result, game type, map, territory, total, 11 counts.
void DistrictCountsOnNetEvent(u32 kind, const void* data, u32 bytes);

// Tests: the login state and the query of the network client replaced
// (nulls restore the network client's own).
struct DistrictCountsNet {
  bool (*isLoggedIn)();
  void (*query)(u32 gameType, u32 map, u32 territory);
};
void DistrictCountsSetNetForTests(const DistrictCountsNet* net);
