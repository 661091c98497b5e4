// Unlock types over the account client's feature counts, and the district
// population context: when a query goes out, how old an answer may be,
// failed and stray answers, the expiry after a map.
#include "game/ui/uidistrictcounts.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/time.h"
#include "engine/controls/ctltest_util.h"
#include "game/account/cli/accountint.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "tools/testing/qvtest.h"

namespace uidistrictcounts_test {
namespace {

using namespace ctltest;

struct Sent {
  u32 map;
  u32 territory;
};
std::vector<Sent> s_sent;
bool s_loggedIn = true;

std::vector<UiMsgDistrictCounts>& Broadcasts() {
  static std::vector<UiMsgDistrictCounts> s;
  return s;
}

class DistrictCountsTest : public CtlTextFixture {
 protected:
  void SetUp() override {
    CtlTextFixture::SetUp();
    TimeUseSimulated();
    TimeSetSimulated(0x01D0000000000000ull, 1000);
    s_sent.clear();
    s_loggedIn = true;
    Broadcasts().clear();
    static const DistrictCountsNet net = {
        [] { return s_loggedIn; },
        [](u32, u32 map, u32 territory) { s_sent.push_back({map, territory}); }};
    DistrictCountsSetNetForTests(&net);
    FrameRegisterMessage(parent, UI_MSG_DISTRICT_COUNTS);
    Handlers()[UI_MSG_DISTRICT_COUNTS] = [](const FrameMsgHeader*, void* msg, void*) {
      Broadcasts().push_back(*static_cast<const UiMsgDistrictCounts*>(msg));
      return std::optional<u32>(0);
    };
    DistrictCountsCreate();
  }
  void TearDown() override {
    DistrictCountsDestroy();
    DistrictCountsSetNetForTests(nullptr);
    TimeUseReal();
    CtlTextFixture::TearDown();
  }
  // The network client's result record: result, game type, map, territory,
  // total, then the counts of languages 0 to 10.
  static void Answer(u32 map, s32 territory, std::vector<u32> counts, u32 result = 0,
                     u32 bytes = 64) {
    u8 r[64] = {};
    BytePut32(r, result);
    BytePut32(r + 8, map);
    BytePut32(r + 12, u32(territory));
    for (u32 i = 0; i < counts.size() && i < DISTRICT_COUNT_LANGUAGES; ++i)
      BytePut32(r + 20 + 4 * i, counts[i]);
    DistrictCountsOnNetEvent(NET_EVENT_DISTRICT_COUNTS, r, bytes);
  }
  static void Advance(u32 ms) { TimeAdvance(ms); }
};

TEST_F(DistrictCountsTest, AnswerAgeDecidesTheStateAndTheNextQuery) {
  struct Case {
    u32 ageMs;
    u32 state;
    bool asksAgain;
  };
  const Case cases[] = {
      {0, DISTRICT_COUNTS_KNOWN, false},
      {30999, DISTRICT_COUNTS_KNOWN, false},
      {31000, DISTRICT_COUNTS_STALE, true},
      {300999, DISTRICT_COUNTS_STALE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ageMs);
    DistrictCountsClear();
    s_sent.clear();
    EXPECT_TRUE(DistrictCountsRequest(12, 2));
    Answer(12, 2, {3, 0, 1});
    Advance(c.ageMs);
    EXPECT_EQ(DistrictCountsGetState(12, 2), c.state);
    EXPECT_EQ(DistrictCountsRequest(12, 2), c.asksAgain);
    EXPECT_EQ(s_sent.size(), c.asksAgain ? 2u : 1u);
  }
}

TEST_F(DistrictCountsTest, AWaitingQueryIsNotSentTwice) {
  EXPECT_EQ(DistrictCountsGetState(5, 0), DISTRICT_COUNTS_UNKNOWN);
  EXPECT_TRUE(DistrictCountsRequest(5, 0));
  EXPECT_TRUE(DistrictCountsRequest(5, 0));
  EXPECT_EQ(DistrictCountsGetState(5, 0), DISTRICT_COUNTS_KNOWN);
  ASSERT_EQ(s_sent.size(), 1u);
  EXPECT_EQ(s_sent[0].map, 5u);
  EXPECT_EQ(s_sent[0].territory, 0u);
  // Another territory of the same map is a pair of its own.
  EXPECT_TRUE(DistrictCountsRequest(5, -2));
  ASSERT_EQ(s_sent.size(), 2u);
  EXPECT_EQ(s_sent[1].territory, u32(-2));
}

TEST_F(DistrictCountsTest, AnAnswerFillsTheCountsAndIsBroadcast) {
  DistrictCountsRequest(7, 2);
  Answer(7, 2, {4, 0, 2, 1, 0, 0, 0, 0, 0, 0, 9});
  const u32 expected[DISTRICT_COUNT_LANGUAGES] = {4, 0, 2, 1, 0, 0, 0, 0, 0, 0, 9};
  for (u32 l = 0; l < DISTRICT_COUNT_LANGUAGES; ++l)
    EXPECT_EQ(DistrictCountsGet(7, 2, l), expected[l]) << "language " << l;
  ASSERT_EQ(Broadcasts().size(), 1u);
  EXPECT_EQ(Broadcasts()[0].mission, 7u);
  EXPECT_EQ(Broadcasts()[0].territory, 2);
  EXPECT_ASSERT(DistrictCountsGet(7, 2, 11),
                "language < marrsize(DistrictCounts::QueryRecord, districtCounts)");
  EXPECT_ASSERT(DistrictCountsGet(8, 2, 0), "queryRecord");
}

TEST_F(DistrictCountsTest, AFailedAnswerEndsTheWaitSoTheNextRequestAsksAgain) {
  DistrictCountsRequest(7, 2);
  Answer(7, 2, {}, NET_ERR_CONNECTION_LOST);
  EXPECT_EQ(DistrictCountsGetState(7, 2), DISTRICT_COUNTS_UNKNOWN);
  EXPECT_EQ(Broadcasts().size(), 1u);  // a waiting list stops waiting
  EXPECT_TRUE(DistrictCountsRequest(7, 2));
  EXPECT_EQ(s_sent.size(), 2u);
  // A failed refresh keeps the counts it had.
  Answer(7, 2, {3});
  Advance(40000);
  EXPECT_TRUE(DistrictCountsRequest(7, 2));
  Answer(7, 2, {}, NET_ERR_CONNECTION_LOST);
  EXPECT_EQ(DistrictCountsGetState(7, 2), DISTRICT_COUNTS_STALE);
  EXPECT_EQ(DistrictCountsGet(7, 2, 0), 3u);
}

TEST_F(DistrictCountsTest, StrayShortAndLoggedOutCasesChangeNothing) {
  Answer(9, 0, {5});  // no record asked for it
  EXPECT_EQ(DistrictCountsGetState(9, 0), DISTRICT_COUNTS_UNKNOWN);
  EXPECT_TRUE(Broadcasts().empty());
  DistrictCountsRequest(9, 0);
  Answer(9, 0, {5}, 0, 40);  // cut short: dropped, still waiting
  EXPECT_EQ(DistrictCountsGetState(9, 0), DISTRICT_COUNTS_KNOWN);
  EXPECT_TRUE(Broadcasts().empty());
  // Logged out, nothing is asked and nothing logs in.
  s_loggedIn = false;
  EXPECT_FALSE(DistrictCountsRequest(10, 0));
  EXPECT_EQ(DistrictCountsGetState(10, 0), DISTRICT_COUNTS_UNKNOWN);
  EXPECT_EQ(s_sent.size(), 1u);
}

TEST_F(DistrictCountsTest, ExpiryDropsOldAnswersAndKeepsWaitingRecords) {
  DistrictCountsRequest(1, 0);
  Answer(1, 0, {2});
  Advance(300999);
  DistrictCountsRequest(2, 0);  // still waiting
  DistrictCountsRequest(3, 0);
  Answer(3, 0, {1});  // young
  DistrictCountsExpire();
  EXPECT_EQ(DistrictCountsGetState(1, 0), DISTRICT_COUNTS_STALE);  // exactly at the limit
  Advance(1);
  DistrictCountsExpire();
  EXPECT_EQ(DistrictCountsGetState(1, 0), DISTRICT_COUNTS_UNKNOWN);
  EXPECT_EQ(DistrictCountsGetState(2, 0), DISTRICT_COUNTS_KNOWN);
  EXPECT_EQ(DistrictCountsGetState(3, 0), DISTRICT_COUNTS_KNOWN);
  DistrictCountsClear();
  EXPECT_EQ(DistrictCountsGetState(2, 0), DISTRICT_COUNTS_UNKNOWN);
}

TEST_F(DistrictCountsTest, UnlockTypesCountTheirFeatures) {
  IAccountState()->features = {{2, 5, 1}, {3, 1, 0}, {4, 2, 2}, {5, 3, 1},
                               {36, 1, 0}, {44, 3, 0}, {45, 1, 1}};
  struct Case {
    u32 type;
    u32 count;
    u32 textId;
  };
  const Case cases[] = {
      {0, 2, 2076}, {1, 1, 78987}, {2, 0, 2077}, {3, 7, 2074}, {4, 1, 2075},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(UiAccountFeatureGetCount(c.type), c.count);
    EXPECT_EQ(UiAccountFeatureGetTextId(c.type), c.textId);
  }
  struct Feature {
    u32 feature;
    u32 type;
  };
  const Feature features[] = {{2, 3}, {44, 3}, {3, 4}, {45, 4}, {4, 2},
                              {5, 0}, {36, 1}, {0, 5}, {1, 5}, {46, 5}};
  for (const Feature& f : features)
    EXPECT_EQ(UiAccountFeatureTypeOf(f.feature), f.type) << "feature " << f.feature;
}

}  // namespace
}  // namespace uidistrictcounts_test
