// The party search window and its pages over the real party and
// character clients inside the network client: advertisements arriving as
// the server's rows, the buttons each selection shows, posting and
// withdrawing, the language filter and the order of a category; the card
// of a party's line; the heroes and henchmen pages with their marks,
// buttons and actions.
#include "game/ui/game/party/ptsearch.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/chat/chatfilterint.h"
#include "game/const/consttest_util.h"
#include "game/lang/lang.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/party/pttest_util.h"
#include "game/ui/game/party/ptutil.h"
#include "net/cli/netcli.h"
#include "net/gamemsg/charmsg.h"

namespace ptsearch_test {

using namespace pttest;

// 41 is of type 4 (no parties); 42 an outpost of parties of four.
const char* const kMissions =
    "row\ttype\tflags\twarningSize\tpartySize\tplayerLimit\n"
    "41\t4\t0\t0\t4\t4\n"
    "42\t0\t0\t0\t4\t4\n";
constexpr u32 OWN_ENTRY = 9;

class PtSearchTest : public PtPartyTest {
 protected:
  void SetUp() override {
    PtPartyTest::SetUp();
    if (HasFatalFailure())
      return;
    ConstTestLoad("mission", kMissions);
    IMissionGetState()->mission = 42;
    IMissionGetState()->district = 1;
    IMissionGetState()->districtLanguage = 0;
    PrefSetFlag(PT_SEARCH_PREF_ALL_LANGUAGES, 0);
  }
  void TearDown() override {
    NetCliSetTerritory(0);
    ConstTablesReset();
    PtPartyTest::TearDown();
  }
  void Leader() { ASSERT_EQ(Send(GameMsgWord{PARTYMSG_LEADER, 1}), 1); }
  // An advertisement as the server sends it.
  void Advert(u32 id, u32 type, u32 size, u32 order, u32 language = 0,
              const std::u16string& text = u"") {
    PartyMsgSearchEntry m{};
    m.id = PARTYMSG_SEARCH_ENTRY;
    m.entry = id;
    m.a = 1;
    m.b = language;
    m.c = size;
    m.e = type;
    text.copy(m.text1, PARTYMSG_ENTRY_NAME_CHARS - 1);
    std::u16string(u"Lead").copy(m.text2, PARTYMSG_NAME_CHARS - 1);
    m.j = order;
    ASSERT_EQ(Send(m), 1);
  }
  void OwnAdvert(u32 type, const std::u16string& text) {
    Advert(OWN_ENTRY, type, 1, 99, 0, text);
    ASSERT_EQ(Send(GameMsgWord{PARTYMSG_SEARCH_OWN, OWN_ENTRY}), 1);
  }
  std::vector<std::vector<u32>> SearchRows() {
    std::vector<std::vector<u32>> out;
    for (const std::vector<u32>& w : SentWords())
      if (!w.empty() && (w[0] == PARTYMSG_SEND_SEARCH_POST || w[0] == PARTYMSG_SEND_SEARCH_REFRESH ||
                         w[0] == PARTYMSG_SEND_SEARCH_TYPE))
        out.push_back({w[0], w.size() > 1 ? w[1] : 0});
    return out;
  }
  static u32 Page(u32 window, u32 list) {
    u32 page = 0;
    FrameSendMessage(FrameGetChild(window, PT_SEARCH_CHILD_PAGES), CTL_PAGE_MSG_GET_PAGE,
                     FrameMsgValue(list), &page);
    return page;
  }
  static u32 Category(u32 page, u32 type) {
    return FrameGetChild(page, PT_SEARCH_PARTIES_CHILD_CATEGORY + type);
  }
  static std::vector<u32> Order(u32 category) {
    return Codes(category, PT_SEARCH_CATEGORY_CHILD_LIST);
  }
  static u32 Counted(u32 category, u32 msg) {
    u32 n = 0;
    FrameSendMessage(category, msg, nullptr, &n);
    return n;
  }
};

// Type 4, or a party size or player limit of one, takes the parties page
// and the post controls away.
TEST_F(PtSearchTest, AMapWithoutPartiesDisablesThePartiesPage) {
  OwnParty({LOCAL_PLAYER});
  Leader();
  struct Case {
    u32 mission;
    u32 enabled;
  } cases[] = {{41, 0}, {42, 1}};
  for (const Case& c : cases) {
    IMissionGetState()->mission = c.mission;
    const u32 window = Make(0, &PtSearchProc);
    u32 enabled = 9;
    FrameSendMessage(FrameGetChild(window, PT_SEARCH_CHILD_PAGES), CTL_PAGE_MSG_TAB_ENABLED,
                     FrameMsgValue(PT_SEARCH_LIST_PARTIES), &enabled);
    EXPECT_EQ(enabled, c.enabled) << c.mission;
    EXPECT_EQ(FrameIsShown(FrameGetChild(window, PT_SEARCH_CHILD_ADVERTISE)), c.enabled != 0);
    EXPECT_EQ(FrameIsShown(FrameGetChild(window, PT_SEARCH_CHILD_DESCRIPTION)), c.enabled != 0);
  }
}

// The buttons of a selected advertisement: ask to join, or answer its
// request, or withdraw the own; a party too big for the mission cannot be
// joined or taken in.
TEST_F(PtSearchTest, TheButtonsFollowTheRequestsAndThePartySize) {
  OwnParty({LOCAL_PLAYER});
  Leader();
  OwnAdvert(1, u"");
  const u32 join = PtSearchButtonBit(PT_SEARCH_CHILD_JOIN);
  const u32 accept = PtSearchButtonBit(PT_SEARCH_CHILD_ACCEPT);
  const u32 decline = PtSearchButtonBit(PT_SEARCH_CHILD_DECLINE);
  const u32 withdraw = PtSearchButtonBit(PT_SEARCH_CHILD_WITHDRAW);
  const u32 whisper = PtSearchButtonBit(PT_SEARCH_CHILD_WHISPER);
  const u32 report = PtSearchButtonBit(PT_SEARCH_CHILD_REPORT);
  struct Case {
    const char* what;
    u32 size;
    std::vector<u32> pending;  // rows 474 {from, to}
    u32 shown, disabled;
  } cases[] = {
      {"a party that fits", 3, {}, join | whisper | report, 0},
      {"a party too big to join", 4, {}, join | whisper | report, join},
      {"it asked to join us", 2, {20, OWN_ENTRY}, accept | decline | whisper | report, 0},
      {"too big to take in", 4, {20, OWN_ENTRY}, accept | decline | whisper | report, accept},
      {"we asked it", 2, {OWN_ENTRY, 20}, withdraw | whisper | report, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Send(GameMsgWord{PARTYMSG_SEARCH_REMOVE, 20}), 1);
    Advert(20, 1, c.size, 5);
    if (!c.pending.empty()) {
      ASSERT_EQ(Send(GameMsgTwoWords{PARTYMSG_SEARCH_REQUEST, c.pending[0], c.pending[1]}), 1);
    }
    u32 shown = 0, enabled = 0;
    PtSearchPartyButtons(20, &shown, &enabled);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(~enabled & shown, c.disabled);
  }
  u32 shown = 0, enabled = 0;
  PtSearchPartyButtons(OWN_ENTRY, &shown, &enabled);
  EXPECT_EQ(shown, whisper) << "the own advertisement";
  EXPECT_EQ(enabled & whisper, 0u);
  PtSearchPartyButtons(0, &shown, &enabled);
  EXPECT_EQ(shown, 0u) << "nothing selected";
}

// The advertise box posts and withdraws; with an advertisement of the
// same words a new type goes alone, new words post again.
TEST_F(PtSearchTest, PostingWithdrawingAndChangingOnlyTheType) {
  OwnParty({LOCAL_PLAYER});
  Leader();
  const u32 window = Make(0, &PtSearchProc);
  const u32 box = FrameGetChild(window, PT_SEARCH_CHILD_ADVERTISE);
  const u32 desc = FrameGetChild(window, PT_SEARCH_CHILD_DESCRIPTION);
  const u32 edit = FrameGetChild(desc, PT_SEARCH_DESC_CHILD_EDIT);
  SearchRows();
  CtlEditSetText(edit, u"Need a healer");
  FrameNotify(box, CTLBTN_NOTIFY_CHECKED, 0, 0);
  EXPECT_EQ(SearchRows(), (std::vector<std::vector<u32>>{{PARTYMSG_SEND_SEARCH_POST, 1}}))
      << "type 1 starts chosen";
  FrameNotify(box, CTLBTN_NOTIFY_UNCHECKED, 0, 0);
  EXPECT_EQ(SearchRows(), (std::vector<std::vector<u32>>{{PARTYMSG_SEND_SEARCH_REFRESH, 0}}));
  // Advertised with these words as type 1.
  OwnAdvert(1, u"Need a healer");
  const u32 types = FrameGetChild(desc, PT_SEARCH_DESC_CHILD_TYPES);
  struct Case {
    const char* what;
    std::u16string text;
    u32 type;
    std::vector<std::vector<u32>> sent;
  } cases[] = {
      {"the same type and words", u"Need a healer", 1, {}},
      {"only the type", u"Need a healer", 3, {{PARTYMSG_SEND_SEARCH_TYPE, 3}}},
      {"new words", u"Need a tank", 1, {{PARTYMSG_SEND_SEARCH_POST, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CtlEditSetText(edit, c.text.c_str());
    FrameSendMessage(types, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(u32(PtSearchTypeIndex(c.type))),
                     nullptr);
    FrameNotify(desc, 7, c.type, 0);
    EXPECT_EQ(SearchRows(), c.sent);
  }
}

// Territory 2 hides other languages unless a request is pending with the
// party or every language is asked for; elsewhere nothing is hidden.
TEST_F(PtSearchTest, TheLanguageFilterOfTerritory2) {
  OwnParty({LOCAL_PLAYER});
  Leader();
  OwnAdvert(1, u"");
  Advert(20, 1, 1, 5, 3);
  Advert(21, 1, 1, 6, 0);
  struct Case {
    const char* what;
    u32 territory, allLanguages;
    bool pending;
    bool filtered20, filtered21;
  } cases[] = {
      {"territory 2: another language hidden", 2, 0, false, true, false},
      {"every language asked for", 2, 1, false, false, false},
      {"a request pending with it", 2, 0, true, false, false},
      {"another territory", 0, 0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetCliSetTerritory(s32(c.territory));
    PrefSetFlag(PT_SEARCH_PREF_ALL_LANGUAGES, c.allLanguages);
    if (c.pending)
      ASSERT_EQ(Send(GameMsgTwoWords{PARTYMSG_SEARCH_REQUEST, 20, OWN_ENTRY}), 1);
    else
      ASSERT_EQ(Send(GameMsgTwoWords{PARTYMSG_SEARCH_REQUEST_END, 20, OWN_ENTRY}), 1);
    EXPECT_EQ(PtSearchCategoryIsFiltered(20), c.filtered20);
    EXPECT_EQ(PtSearchCategoryIsFiltered(21), c.filtered21);
  }
}

// A category orders by the order word, a party asking to join first; a
// category whose every entry is filtered goes, and its label counts the
// shown of all when only some are.
TEST_F(PtSearchTest, ACategorySortsFiltersAndDisappears) {
  OwnParty({LOCAL_PLAYER});
  Leader();
  OwnAdvert(4, u"");
  Advert(30, 1, 1, 30);
  Advert(31, 1, 1, 10);
  Advert(32, 1, 1, 20, 3);
  Advert(33, 2, 1, 40, 3);
  const u32 window = Make(0, &PtSearchProc);
  const u32 page = Page(window, PT_SEARCH_LIST_PARTIES);
  ASSERT_NE(page, 0u);
  const u32 type1 = Category(page, 1);
  EXPECT_EQ(Order(type1), (std::vector<u32>{31, 32, 30}));
  ASSERT_EQ(Send(GameMsgTwoWords{PARTYMSG_SEARCH_REQUEST, 30, OWN_ENTRY}), 1);
  EXPECT_EQ(Order(type1), (std::vector<u32>{30, 31, 32})) << "the one asking to join first";
  EXPECT_TRUE(FrameIsShown(Category(page, 2)));
  // Territory 2: entries 32 and 33 speak another language.
  NetCliSetTerritory(2);
  FrameSendMessage(page, PT_SEARCH_LIST_MSG_REFILTER, nullptr, nullptr);
  EXPECT_EQ(Counted(type1, PT_SEARCH_CATEGORY_MSG_UNFILTERED), 2u);
  EXPECT_EQ(Counted(type1, PT_SEARCH_CATEGORY_MSG_TOTAL), 3u);
  EXPECT_TRUE(FrameIsShown(type1));
  EXPECT_FALSE(FrameIsShown(Category(page, 2))) << "every entry filtered";
  // The own advertisement's type changes: it moves to its new category.
  ASSERT_EQ(Send(GameMsgThreeWords{PARTYMSG_SEARCH_EF, OWN_ENTRY, 0, 0}), 1);
  EXPECT_EQ(Order(Category(page, 4)), std::vector<u32>{});
  EXPECT_EQ(Order(Category(page, 0)), (std::vector<u32>{OWN_ENTRY}));
  // A withdrawn advertisement leaves its category.
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_SEARCH_REMOVE, 31}), 1);
  EXPECT_EQ(Order(type1), (std::vector<u32>{30, 32}));
}

std::vector<std::u16string>& Whispers() {
  static std::vector<std::u16string> s_whispers;
  return s_whispers;
}
u32 WhisperCatcherProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == 0x10000090) {  // a whisper to the name in the payload
    Whispers().push_back(msg ? static_cast<const char16_t*>(msg) : u"");
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// Opened, the parties page chooses the first line of the first shown
// category; whisper goes to that party's leader; a double press on a line
// asks to join that party.
TEST_F(PtSearchTest, TheFirstPartyIsChosenAndItsLineAndButtonsAct) {
  OwnParty({LOCAL_PLAYER});
  Leader();
  OwnAdvert(4, u"");
  Advert(30, 1, 1, 30);
  Advert(31, 1, 1, 10);
  Advert(33, 2, 1, 40);
  const u32 catcher = FrameCreate(0, 0, 90, &WhisperCatcherProc, nullptr, nullptr);
  FrameRegisterMessage(catcher, 0x10000090);
  Whispers().clear();
  const u32 window = Make(0, &PtSearchProc);
  const u32 page = Page(window, PT_SEARCH_LIST_PARTIES);
  ASSERT_NE(page, 0u);
  u32 selected = 0;
  FrameSendMessage(page, PT_SEARCH_LIST_MSG_GET_SELECTION, nullptr, &selected);
  EXPECT_EQ(selected, 31u) << "type 1 comes first among the shown, 31 first in it";
  const u32 whisper = FrameGetChild(window, PT_SEARCH_CHILD_WHISPER);
  EXPECT_TRUE(FrameIsShown(whisper));
  FrameNotify(whisper, CTLBTN_NOTIFY_CLICK, 0, 0);
  EXPECT_EQ(Whispers(), std::vector<std::u16string>{u"Lead"});
  SentWords();
  const u32 line = CtlFrameListGetItemFrameId(
      FrameGetChild(Category(page, 1), PT_SEARCH_CATEGORY_CHILD_LIST), 30);
  ASSERT_NE(line, 0u);
  for (u32 twice : {0u, 1u}) {
    FrameMouseMsg press{};
    press.doubleClick = twice;
    IFrame::Send(IFrame::FromId(line), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
  }
  std::vector<std::vector<u32>> joins;
  for (const std::vector<u32>& w : SentWords())
    if (!w.empty() && w[0] == PARTYMSG_SEND_SEARCH_JOIN)
      joins.push_back(w);
  EXPECT_EQ(joins, (std::vector<std::vector<u32>>{{PARTYMSG_SEND_SEARCH_JOIN, 30}}));
  FrameDestroy(catcher);
}

// A line's icon follows its pending requests (message 75 sets and clears
// them): hidden without any, cell 0 when that party asked, 1 when the own
// party asked, 2 for both.
TEST_F(PtSearchTest, ALinesIconFollowsItsPendingRequests) {
  OwnParty({LOCAL_PLAYER});
  Leader();
  Advert(30, 1, 1, 30);
  const u32 window = Make(0, &PtSearchProc);
  const u32 page = Page(window, PT_SEARCH_LIST_PARTIES);
  ASSERT_NE(page, 0u);
  const u32 line = CtlFrameListGetItemFrameId(
      FrameGetChild(Category(page, 1), PT_SEARCH_CATEGORY_CHILD_LIST), 30);
  ASSERT_NE(line, 0u);
  const u32 icon = FrameGetChild(line, PT_SEARCH_PARTY_CHILD_ICON);
  ASSERT_NE(icon, 0u);
  EXPECT_FALSE(FrameIsShown(icon)) << "nothing pending";
  const struct {
    u32 set, clear;
    bool shown;
    u32 cell;
  } steps[] = {
      {PT_SEARCH_PENDING_JOIN, 0, true, 0},
      {PT_SEARCH_PENDING_INVITE, 0, true, 2},
      {0, PT_SEARCH_PENDING_JOIN, true, 1},
      {0, PT_SEARCH_PENDING_INVITE, false, 0},
  };
  for (const auto& step : steps) {
    const u32 change[3] = {30, step.set, step.clear};
    FrameSendMessage(line, 75, const_cast<u32*>(change), nullptr);
    EXPECT_EQ(FrameIsShown(icon), step.shown) << step.set << " " << step.clear;
    if (step.shown) {
      u32 cell = ~0u;
      FrameSendMessage(icon, CTLIMAGELIST_MSG_GET_INDEX, nullptr, &cell);
      EXPECT_EQ(cell, step.cell) << step.set << " " << step.clear;
    }
  }
}

// Outside the lead, the parties header names the leader who advertises
// the party and the advertisement's words.
TEST_F(PtSearchTest, TheHeaderOfAnAdvertisedPartyNamesItsLeader) {
  OwnParty({LOCAL_PLAYER});
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_LEADER, 0}), 1);
  struct Case {
    std::u16string words;
    u32 text;
  } cases[] = {{u"Need a healer", 57317}, {u"", 57764}};
  for (const Case& c : cases) {
    OwnAdvert(1, c.words);
    const u32 window = Make(0, &PtSearchProc);
    EXPECT_EQ(StoredText(FrameGetChild(window, PT_SEARCH_CHILD_HEADER)),
              TextEncodeParams(c.text, TEXT_PARAM_STR1, TextLiteral(u"Lead").c_str(),
                               TEXT_PARAM_STR1 + 1, TextLiteral(c.words.c_str()).c_str()))
        << c.text;
  }
}

// The card of a searched party: the line's tooltip, made from the party
// client's entry whenever it shows.
class PtSearchCardTest : public PtSearchTest {
 protected:
  void SetUp() override {
    PtSearchTest::SetUp();
    if (HasFatalFailure())
      return;
    OwnParty({LOCAL_PLAYER});
    Leader();
    OwnAdvert(4, u"");
  }
  void TearDown() override {
    FrameSetActiveTooltipFrame(0);
    PtSearchTest::TearDown();
  }
  static u32 LineOf(u32 window, u32 type, u32 id) {
    return CtlFrameListGetItemFrameId(
        FrameGetChild(Category(Page(window, PT_SEARCH_LIST_PARTIES), type),
                      PT_SEARCH_CATEGORY_CHILD_LIST),
        id);
  }
  // The card as the pointer resting on the line shows it.
  static u32 ShownCard(u32 line) {
    FrameSetActiveTooltipFrame(0);
    FrameSetActiveTooltipFrame(line);
    FrameLayoutPass();
    return FrameGetChild(0, FRAME_CHILD_TOOLTIP);
  }
  // The coded text of a markup text.
  static std::u16string Markup(u32 text) {
    TArray<char16_t> coded;
    FrameSendMessage(text, CTL_TEXTML_MSG_GET_CODED, nullptr, &coded);
    std::u16string s(coded.Ptr(), coded.Count());
    while (!s.empty() && s.back() == 0)
      s.pop_back();
    return s;
  }
  static std::u16string Size(u32 text, u32 size, u32 second) {
    return TextEncodeParams(text, TEXT_PARAM_NUM1, size, TEXT_PARAM_NUM1 + 1, 4u,
                            TEXT_PARAM_NUM1 + 2, second);
  }
  std::u16string Pending(u32 text) {
    return TextEncodeParams(text, TEXT_PARAM_STR1, TextLiteral(u"Lead").c_str());
  }
  void Requests(bool theyAsked, bool weAsked, u32 id) {
    ASSERT_EQ(Send(GameMsgTwoWords{theyAsked ? PARTYMSG_SEARCH_REQUEST : PARTYMSG_SEARCH_REQUEST_END,
                                   id, OWN_ENTRY}),
              1);
    ASSERT_EQ(Send(GameMsgTwoWords{weAsked ? PARTYMSG_SEARCH_REQUEST : PARTYMSG_SEARCH_REQUEST_END,
                                   OWN_ENTRY, id}),
              1);
  }
};

// The card is a tip box of the entry's texts without the line's icon and
// highlight; its leader in the card's heading style and, under it, who
// asked whom, naming the leader, gone without a request.
TEST_F(PtSearchCardTest, TheCardSaysWhoAskedWhom) {
  Advert(30, 1, 1, 30);
  const u32 window = Make(0, &PtSearchProc);
  const u32 line = LineOf(window, 1, 30);
  ASSERT_NE(line, 0u);
  const struct {
    const char* what;
    bool theyAsked, weAsked;
    u32 text;  // 0: no line
  } cases[] = {
      {"nothing pending", false, false, 0},
      {"that party asked to join", true, false, 57770},
      {"the own party asked", false, true, 57771},
      {"both asked", true, true, 57772},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Requests(c.theyAsked, c.weAsked, 30);
    const u32 card = ShownCard(line);
    ASSERT_NE(card, 0u);
    EXPECT_TRUE(FrameHasClass(card, &UiCtlTipProc));
    EXPECT_EQ(FrameGetChild(card, PT_SEARCH_PARTY_CHILD_ICON), 0u);
    EXPECT_EQ(FrameGetChild(card, PT_SEARCH_PARTY_CHILD_HIGHLIGHT), 0u);
    const u32 leader = FrameGetChild(card, PT_SEARCH_PARTY_CHILD_LEADER);
    EXPECT_EQ(StoredText(leader), StoredText(FrameGetChild(line, PT_SEARCH_PARTY_CHILD_LEADER)));
    EXPECT_EQ(FrameGetTextStyle(leader), 8u);
    const u32 pending = FrameGetChild(card, PT_SEARCH_PARTY_CHILD_PENDING);
    ASSERT_NE(pending, 0u);
    EXPECT_EQ(FrameIsShown(pending), c.text != 0);
    if (c.text) {
      EXPECT_EQ(StoredText(pending), Pending(c.text));
    }
  }
}

// The card's size line counts a second size in its own words (column 1,
// where the line uses column 2) and its district line names the language
// in the player's language (the line in its own), each wrapped in the
// card's text.
TEST_F(PtSearchCardTest, TheCardsSizeAndDistrictLines) {
  // The own party has one player; the mission takes four.
  const struct {
    const char* what;
    u32 size, second;
    s32 district;  // the player's
    u32 territory;
    u32 cardSize, lineSize, districtText;
  } cases[] = {
      {"room, no second size", 1, 0, 1, 0, 52271, 52271, 52270},
      {"room and a second size", 1, 2, 1, 0, 57787, 57788, 52270},
      {"exactly full", 3, 1, 1, 0, 57789, 57790, 52270},
      {"too many", 4, 1, 1, 0, 57791, 57792, 52270},
      {"another district", 1, 0, 2, 0, 52271, 52271, 52269},
      {"the same district of a territory of languages", 1, 0, 1, 2, 52271, 52271, 57762},
      {"another district of a territory of languages", 1, 0, 2, 2, 52271, 52271, 57761},
  };
  Advert(30, 1, 1, 30, 3);
  IMissionGetState()->districtLanguage = 3;
  const std::u16string language = TextEncode(LangGetNameTextId(3));
  const std::u16string native = TextEncode(LangGetNativeNameTextId(3));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Send(GameMsgThreeWords{PARTYMSG_SEARCH_CD, 30, c.size, c.second}), 1);
    IMissionGetState()->district = c.district;
    NetCliSetTerritory(s32(c.territory));
    u32 id = 30;
    const u32 line = Make(0, &PtSearchPartyProc, &id);
    const u32 card = Make(PT_SEARCH_PARTY_STYLE_CARD, &PtSearchPartyProc, &id);
    EXPECT_EQ(Markup(FrameGetChild(card, PT_SEARCH_PARTY_CHILD_SIZE)),
              TextEncodeParams(57778, TEXT_PARAM_CODED1, Size(c.cardSize, c.size, c.second).c_str()));
    EXPECT_EQ(Markup(FrameGetChild(line, PT_SEARCH_PARTY_CHILD_SIZE)),
              Size(c.lineSize, c.size, c.second));
    auto district = [&](const std::u16string& name) -> std::u16string {
      return TextEncodeParams(c.districtText, TEXT_PARAM_CODED1, name.c_str(), TEXT_PARAM_NUM1, 1u);
    };
    EXPECT_EQ(Markup(FrameGetChild(card, PT_SEARCH_PARTY_CHILD_DISTRICT)),
              TextEncodeParams(57776, TEXT_PARAM_CODED1, district(language).c_str()));
    EXPECT_EQ(Markup(FrameGetChild(line, PT_SEARCH_PARTY_CHILD_DISTRICT)), district(native));
  }
}

// A card on show follows its entry: the line attaches it again when a
// request changes (75) and when the entry does (76), so the card is made
// anew from the party client.
TEST_F(PtSearchCardTest, AShownCardFollowsItsEntry) {
  Advert(30, 1, 1, 30, 0, u"Need a healer");
  const u32 window = Make(0, &PtSearchProc);
  const u32 line = LineOf(window, 1, 30);
  ASSERT_NE(line, 0u);
  auto card = [&](u32 child) {
    EXPECT_EQ(FrameGetActiveTooltipOwner(), line);
    return FrameGetChild(FrameGetChild(0, FRAME_CHILD_TOOLTIP), child);
  };
  ShownCard(line);
  EXPECT_FALSE(FrameIsShown(card(PT_SEARCH_PARTY_CHILD_PENDING)));
  ASSERT_EQ(Send(GameMsgTwoWords{PARTYMSG_SEARCH_REQUEST, 30, OWN_ENTRY}), 1);
  EXPECT_TRUE(FrameIsShown(card(PT_SEARCH_PARTY_CHILD_PENDING))) << "a request arrived";
  EXPECT_EQ(StoredText(card(PT_SEARCH_PARTY_CHILD_PENDING)), Pending(57770));
  ASSERT_EQ(Send(GameMsgThreeWords{PARTYMSG_SEARCH_CD, 30, 2, 0}), 1);
  EXPECT_EQ(Markup(card(PT_SEARCH_PARTY_CHILD_SIZE)),
            TextEncodeParams(57778, TEXT_PARAM_CODED1, Size(52271, 2, 0).c_str()))
      << "the size changed";
  ASSERT_EQ(Send(GameMsgThreeWords{PARTYMSG_SEARCH_EF, 30, 1, 1}), 1);
  const std::u16string words =
      TextEncodeParams(57775, TEXT_PARAM_STR1, TextLiteral(u"Need a healer").c_str());
  EXPECT_EQ(Markup(card(PT_SEARCH_PARTY_CHILD_DESCRIPTION)),
            TextEncodeParams(64056, TEXT_PARAM_CODED1, words.c_str()))
      << "it looks for members now";
}

// The card hangs below the line on the side of the screen with more room:
// from its lower right corner rightwards when the line is left of the
// middle, from its lower left corner leftwards when right of it.
TEST_F(PtSearchCardTest, TheCardHangsTowardsTheWiderSide) {
  Advert(30, 1, 1, 30);
  const u32 window = Make(0, &PtSearchProc);
  const u32 line = LineOf(window, 1, 30);
  ASSERT_NE(line, 0u);
  float screen[2];
  FrameGetScreenDims(screen);
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right ? "right of the middle" : "left of the middle");
    const float pos[2] = {right ? screen[0] - 300 : 0, 0}, size[2] = {300, 400};
    FrameSetRect(window, pos, size);
    FrameLayoutPass();
    float at[4], tip[4];
    FrameGetRect(at, line);
    ASSERT_EQ((at[0] + at[2]) / 2 > screen[0] / 2, right);
    FrameGetRect(tip, ShownCard(line));
    EXPECT_EQ(tip[3], at[1]) << "the card's top at the line's bottom";
    if (right)
      EXPECT_EQ(tip[2], at[0]) << "the card's right edge at the line's left";
    else
      EXPECT_EQ(tip[0], at[2]) << "the card's left edge at the line's right";
  }
}

// The card's words pass the player's chat filter as they decode.
TEST_F(PtSearchCardTest, TheCardsWordsPassTheChatFilter) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qv_ptcard_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::u16string ini = u"\uFEFF[ChatFilter]\r\nprowler=Censor\r\n";
  std::ofstream(folder / "ChatFilter.ini", std::ios::binary)
      .write(reinterpret_cast<const char*>(ini.data()), std::streamsize(ini.size() * 2));
  IChatFilterSetUserFolder(folder.u16string().c_str());
  IChatFilterResetLists();
  Advert(30, 1, 1, 30, 0, u"Hunting the prowler");
  u32 id = 30;
  const u32 card = Make(PT_SEARCH_PARTY_STYLE_CARD, &PtSearchPartyProc, &id);
  // The words as the markup text hands them over once decoded.
  const std::u16string decoded = u"Hunting the prowler";
  TArray<char16_t> words;
  words.Assign(decoded.c_str(), u32(decoded.size() + 1));
  FrameNotify(FrameGetChild(card, PT_SEARCH_PARTY_CHILD_DESCRIPTION), CTL_TEXTML_NOTIFY_EDIT, 0,
              reinterpret_cast<unsigned_ptr>(&words));
  EXPECT_EQ(std::u16string(words.Ptr()), u"Hunting the -------");
  IChatFilterSetUserFolder(nullptr);
  IChatFilterResetLists();
  std::filesystem::remove_all(folder);
}

class PtSearchMembersTest : public PtSearchTest {
 protected:
  // The pool: hero 1 and 3 of profession 2, hero 2 of profession 1 (in the
  // party); henchmen 50 and 51 of the outpost, 51 hired.
  void SetUp() override {
    PtSearchTest::SetUp();
    if (HasFatalFailure())
      return;
    const u32 pool[3][3] = {{1, 0, 2}, {2, 45, 1}, {3, 0, 2}};
    for (const auto& h : pool) {
      CharMsgHeroData m{};
      m.id = CHARMSG_HERO_DATA;
      m.hero = h[0];
      m.agent = h[1];
      m.level = 5;
      m.primary = h[2];
      ASSERT_EQ(Send(m), 1);
    }
    CharMsgHeroActive active{};
    active.id = CHARMSG_HERO_ACTIVE;
    active.hero = 2;
    active.agent = 45;
    ASSERT_EQ(Send(active), 1);
    for (u32 agent : {50u, 51u})
      ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_HENCHMAN, agent, 1}), 1);
    OwnParty({LOCAL_PLAYER});
    Leader();
    Henchman(51);
    CharCliMapLoaded(CHAR_MAP_OUTPOST);
  }
  static std::vector<u32> Lines(u32 page) { return Codes(page, PT_SEARCH_MEMBERS_CHILD_LIST); }
  static u32 Line(u32 page, u32 key) {
    return CtlFrameListGetItemFrameId(FrameGetChild(page, PT_SEARCH_MEMBERS_CHILD_LIST), key);
  }
  static bool InTheParty(u32 page, u32 key) {
    u32 flags = 0;
    FrameSendMessage(Line(page, key), PT_SEARCH_MEMBER_MSG_GET_FLAGS, nullptr, &flags);
    return flags & PT_SEARCH_MEMBER_IN_PARTY;
  }
  static bool Enabled(u32 window, u32 list) {
    u32 enabled = 0;
    FrameSendMessage(FrameGetChild(window, PT_SEARCH_CHILD_PAGES), CTL_PAGE_MSG_TAB_ENABLED,
                     FrameMsgValue(list), &enabled);
    return enabled != 0;
  }
  static void Show(u32 window, u32 list) {
    FrameNotify(FrameGetChild(window, PT_SEARCH_CHILD_PAGES), CTL_PAGE_NOTIFY_CHOSEN, list, 0);
  }
  std::vector<std::vector<u32>> Requests() {
    std::vector<std::vector<u32>> out;
    for (const std::vector<u32>& w : SentWords())
      if (!w.empty() && (w[0] == CHARMSG_SEND_HERO_ADD || w[0] == CHARMSG_SEND_HERO_KICK ||
                         w[0] == PARTYMSG_SEND_INVITE_AGENT || w[0] == PARTYMSG_SEND_KICK_AGENT))
        out.push_back({w[0], w.size() > 1 ? w[1] : 0});
    return out;
  }
};

// The pages list the pool by profession and this outpost's henchmen, the
// own party's members marked; each selection shows its two buttons, the
// one that does not apply disabled.
TEST_F(PtSearchMembersTest, ThePagesListAndMarkTheMembersAndTheirButtonsFollow) {
  const u32 window = Make(0, &PtSearchProc);
  EXPECT_TRUE(Enabled(window, PT_SEARCH_LIST_HEROES));
  EXPECT_TRUE(Enabled(window, PT_SEARCH_LIST_HENCHMEN));
  const u32 heroes = Page(window, PT_SEARCH_LIST_HEROES);
  const u32 henchmen = Page(window, PT_SEARCH_LIST_HENCHMEN);
  EXPECT_EQ(Lines(heroes), (std::vector<u32>{2, 1, 3})) << "by profession";
  EXPECT_EQ(Lines(henchmen), (std::vector<u32>{50, 51}));
  EXPECT_TRUE(InTheParty(heroes, 2));
  EXPECT_FALSE(InTheParty(heroes, 1));
  EXPECT_TRUE(InTheParty(henchmen, 51));
  EXPECT_FALSE(InTheParty(henchmen, 50));
  const u32 add = PtSearchButtonBit(PT_SEARCH_CHILD_ADD_HERO);
  const u32 hire = PtSearchButtonBit(PT_SEARCH_CHILD_HIRE);
  const u32 remove = PtSearchButtonBit(PT_SEARCH_CHILD_REMOVE);
  struct Case {
    const char* what;
    bool hero;
    u32 key, shown, disabled;
  } cases[] = {
      {"a hero of the pool", true, 1, add | remove, remove},
      {"a hero in the party", true, 2, add | remove, add},
      {"no hero", true, 0, 0, 0},
      {"a henchman to hire", false, 50, hire | remove, remove},
      {"a hired henchman", false, 51, hire | remove, hire},
      {"no henchman", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    u32 shown = 0, enabled = 0;
    (c.hero ? PtSearchHeroButtons : PtSearchHenchmanButtons)(c.key, &shown, &enabled);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(~enabled & shown, c.disabled);
  }
  // Outside a party no henchman can be hired or dismissed.
  ASSERT_EQ(Send(GameMsgWord{PARTYMSG_LEADER, 0}), 1);
  u32 shown = 0, enabled = 0;
  PtSearchHenchmanButtons(50, &shown, &enabled);
  EXPECT_EQ(shown, 0u);
}

// Choosing a line and pressing its button asks the character or the party
// client; a double press does the first action that applies; the party's
// rows move the marks; the last henchman leaving takes its page away.
TEST_F(PtSearchMembersTest, TheButtonsAskAndThePagesFollowTheRows) {
  const u32 window = Make(0, &PtSearchProc);
  const u32 heroes = Page(window, PT_SEARCH_LIST_HEROES);
  const u32 henchmen = Page(window, PT_SEARCH_LIST_HENCHMEN);
  auto click = [&](u32 child) {
    const u32 button = FrameGetChild(window, child);
    EXPECT_TRUE(FrameIsShown(button) && FrameIsEnabled(button)) << child;
    FrameNotify(button, CTLBTN_NOTIFY_CLICK, 0, 0);
  };
  SentWords();
  Show(window, PT_SEARCH_LIST_HEROES);
  FrameNotify(Line(heroes, 1), 7, 1, 0);
  click(PT_SEARCH_CHILD_ADD_HERO);
  FrameNotify(Line(heroes, 2), 8, 2, 0);  // a double press: the hero is dismissed
  Show(window, PT_SEARCH_LIST_HENCHMEN);
  FrameNotify(Line(henchmen, 50), 7, 50, 0);
  click(PT_SEARCH_CHILD_HIRE);
  FrameNotify(Line(henchmen, 51), 7, 51, 0);
  click(PT_SEARCH_CHILD_REMOVE);
  EXPECT_EQ(Requests(), (std::vector<std::vector<u32>>{{CHARMSG_SEND_HERO_ADD, 1},
                                                       {CHARMSG_SEND_HERO_KICK, 2},
                                                       {PARTYMSG_SEND_INVITE_AGENT, 50},
                                                       {PARTYMSG_SEND_KICK_AGENT, 51}}));
  // The party's rows: 50 hired, 51 dismissed.
  Henchman(50);
  ASSERT_EQ(Send(GameMsgTwoWords{PARTYMSG_HENCHMAN_REMOVE, OWN, 51}), 1);
  EXPECT_TRUE(InTheParty(henchmen, 50));
  EXPECT_FALSE(InTheParty(henchmen, 51));
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(window, PT_SEARCH_CHILD_REMOVE)))
      << "51, chosen, is no longer hired";
  // The chosen henchman leaves the outpost, then the last one: the page
  // goes, and the window shows the next page that can be shown.
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_HENCHMAN, 51, 0}), 1);
  EXPECT_EQ(Lines(henchmen), (std::vector<u32>{50}));
  EXPECT_FALSE(FrameIsShown(FrameGetChild(window, PT_SEARCH_CHILD_HIRE))) << "nothing chosen";
  ASSERT_EQ(Send(GameMsgTwoWords{CHARMSG_HENCHMAN, 50, 0}), 1);
  EXPECT_FALSE(Enabled(window, PT_SEARCH_LIST_HENCHMEN));
  EXPECT_EQ(GmContextGet()->partySearchTab, PT_SEARCH_LIST_PARTIES);
}

}  // namespace ptsearch_test
