// Unlock types and the district population context.
#include "game/ui/uidistrictcounts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "game/account/cli/accountcli.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"

// ---------------------------------------------------------------------------
// Unlock types

namespace uiaccountfeature_impl {

struct UnlockType {
  u32 features[2];  // 0: no second feature
  u32 textId;
};
constexpr UnlockType kUnlockTypes[UI_UNLOCK_TYPES] = {
    {{5, 0}, 2076}, {{36, 0}, 78987}, {{4, 0}, 2077}, {{2, 44}, 2074}, {{3, 45}, 2075},
};

}  // namespace uiaccountfeature_impl

using namespace uiaccountfeature_impl;

u32 UiAccountFeatureGetTextId(u32 unlockType) {
  ASSERT(unlockType < UI_UNLOCK_TYPES);
  return unlockType < UI_UNLOCK_TYPES ? kUnlockTypes[unlockType].textId : 0;
}

u32 UiAccountFeatureGetCount(u32 unlockType) {
  ASSERT(unlockType < UI_UNLOCK_TYPES);
  if (unlockType >= UI_UNLOCK_TYPES)
    return 0;
  u32 count = 0;
  for (u32 feature : kUnlockTypes[unlockType].features)
    if (feature)
      count += AccountCliGetUnusedCount(feature);
  return count;
}

u32 UiAccountFeatureTypeOf(u32 feature) {
  for (u32 type = 0; type < UI_UNLOCK_TYPES; ++type)
    for (u32 f : kUnlockTypes[type].features)
      if (f && f == feature)
        return type;
  return UI_UNLOCK_TYPE_NONE;
}

// ---------------------------------------------------------------------------
// District population

namespace uidistrictcounts_impl {

constexpr u32 NO_ANSWER_TIME = 0xFFFFFFFFu;
constexpr u32 EVENT_RECORD_BYTES = 20 + 4 * DISTRICT_COUNT_LANGUAGES;

struct QueryRecord {
  u32 mission;
  s32 territory;
  u32 districtCounts[DISTRICT_COUNT_LANGUAGES];
  bool answered;
  bool pending;
  u32 answerTime;
};

struct Context {
  std::vector<QueryRecord> records;
};

Context* s_context = nullptr;
bool s_handlerRegistered = false;
DistrictCountsNet s_net = {};

bool NetIsLoggedIn() {
  return s_net.isLoggedIn ? s_net.isLoggedIn() : NetCliIsLoggedIn();
}

void NetQuery(u32 gameType, u32 map, u32 territory) {
  if (s_net.query)
    s_net.query(gameType, map, territory);
  else
    NetCliQueryDistrictCounts(gameType, map, territory);
}

QueryRecord* Find(u32 mission, s32 territory) {
  if (!s_context)
    return nullptr;
  for (QueryRecord& r : s_context->records)
    if (r.mission == mission && r.territory == territory)
      return &r;
  return nullptr;
}

// Milliseconds since the answer (a clock that wraps keeps the difference).
u32 AnswerAge(const QueryRecord& r) {
  return TimeGetMs() - r.answerTime;
}

void OnPosted(const EventHeader& header, const void* record);

// Answers arrive in the event context the queries go out from; the context
// may come after the interface's (a test that makes them apart), so the
// handler is registered at the first chance.
void ListenForAnswers() {
  if (s_handlerRegistered || !PropContextGet() || !EventContextGetActive())
    return;
  EventRegisterHandler(EVENT_POST, &OnPosted);
  s_handlerRegistered = true;
}

void OnPosted(const EventHeader& header, const void* record) {
  if (header.bytes < 12)
    return;
  u32 words[3];
  std::memcpy(words, record, sizeof(words));
  if (words[1] != NET_EVENT_DISTRICT_COUNTS)
    return;
  const u32 bytes = std::min(header.bytes - 12, words[2]);
  DistrictCountsOnNetEvent(words[1], static_cast<const u8*>(record) + 12, bytes);
}

}  // namespace uidistrictcounts_impl

using namespace uidistrictcounts_impl;

void DistrictCountsCreate() {
  ASSERTMSG(!s_context, "!DistrictCounts::s_context");
  if (s_context)
    return;
  s_context = new Context();
  ListenForAnswers();
}

void DistrictCountsDestroy() {
  ASSERTMSG(s_context, "DistrictCounts::s_context");
  if (!s_context)
    return;
  if (s_handlerRegistered && PropContextGet() && EventContextGetActive())
    EventUnregisterHandler(EVENT_POST, &OnPosted);
  s_handlerRegistered = false;
  delete s_context;
  s_context = nullptr;
}

void DistrictCountsClear() {
  ASSERTMSG(s_context, "DistrictCounts::s_context");
  if (s_context)
    s_context->records.clear();
}

void DistrictCountsExpire() {
  // Called as a game connection ends, which may come after the account's
  // context is gone (shutdown): nothing to expire then.
  if (!s_context)
    return;
  std::erase_if(s_context->records, [](const QueryRecord& r) {
    return r.answered && !r.pending && AnswerAge(r) > DISTRICT_COUNTS_KEEP_MS;
  });
}

bool DistrictCountsRequest(u32 mission, s32 territory) {
  ASSERTMSG(s_context, "DistrictCounts::s_context");
  if (!s_context)
    return false;
  QueryRecord* r = Find(mission, territory);
  if (!r) {
    s_context->records.push_back({mission, territory, {}, false, false, NO_ANSWER_TIME});
    r = &s_context->records.back();
  }
  if (r->pending)
    return true;
  if (r->answered && AnswerAge(*r) < DISTRICT_COUNTS_FRESH_MS)
    return false;
  // A query never logs in on its own: without the player's log-in there is
  // no one to ask.
  if (!NetIsLoggedIn()) {
    LogPrintfAnsi(1, "District counts: not logged in, map %u territory %d not asked", mission,
                  territory);
    return false;
  }
  ListenForAnswers();
  r->pending = true;
  NetQuery(MissionCliGetMissionGameType(mission, 0), mission, u32(territory));
  return true;
}

u32 DistrictCountsGetState(u32 mission, s32 territory) {
  ASSERTMSG(s_context, "DistrictCounts::s_context");
  const QueryRecord* r = Find(mission, territory);
  if (!r)
    return DISTRICT_COUNTS_UNKNOWN;
  if (r->answered)
    return AnswerAge(*r) < DISTRICT_COUNTS_FRESH_MS ? DISTRICT_COUNTS_KNOWN : DISTRICT_COUNTS_STALE;
  return r->pending ? DISTRICT_COUNTS_KNOWN : DISTRICT_COUNTS_UNKNOWN;
}

u32 DistrictCountsGet(u32 mission, s32 territory, u32 language) {
  ASSERTMSG(s_context, "DistrictCounts::s_context");
  const QueryRecord* r = Find(mission, territory);
  ASSERTMSG(r, "queryRecord");
  ASSERTMSG(language < DISTRICT_COUNT_LANGUAGES,
            "language < marrsize(DistrictCounts::QueryRecord, districtCounts)");
  if (!r || language >= DISTRICT_COUNT_LANGUAGES)
    return 0;
  return r->districtCounts[language];
}

void DistrictCountsOnNetEvent(u32 kind, const void* data, u32 bytes) {
  if (kind != NET_EVENT_DISTRICT_COUNTS || !s_context)
    return;
  if (bytes < EVENT_RECORD_BYTES) {
    LogPrintfAnsi(2, "District counts: a short answer (%u bytes), dropped", bytes);
    return;
  }
  const u8* p = static_cast<const u8*>(data);
  const u32 result = ByteGet32(p);
  UiMsgDistrictCounts msg{ByteGet32(p + 8), s32(ByteGet32(p + 12))};
  QueryRecord* r = Find(msg.mission, msg.territory);
  if (!r)
    return;
  r->pending = false;
  if (result == 0) {
    for (u32 i = 0; i < DISTRICT_COUNT_LANGUAGES; ++i)
      r->districtCounts[i] = ByteGet32(p + 20 + 4 * i);
    r->answered = true;
    r->answerTime = TimeGetMs();
  } else {
    // Whoever waits stops waiting; the old counts, if any, stay.
    LogPrintfAnsi(1, "District counts: map %u territory %d failed (%u)", msg.mission,
                  msg.territory, result);
  }
  FrameBroadcastMessage(UI_MSG_DISTRICT_COUNTS, &msg, nullptr);
}

void DistrictCountsSetNetForTests(const DistrictCountsNet* net) {
  s_net = net ? *net : DistrictCountsNet{};
}
