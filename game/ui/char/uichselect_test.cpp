// The selection screen's rules: the stored slot order and its repair, the
// list in name order with its empty slots, the buttons, records from the
// server (byte counts clamped, unreadable summaries logged), and the delete
// and rename dialogs' confirmations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/char/uichselector.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uicardselect.h"
#include "game/ui/uinamecreator.h"
#include "net/cli/netcli.h"
#include "net/cli/netcli_eventtest.h"
#include "tools/testing/qvlog.h"

namespace {

UiCharRecord Named(const std::u16string& name) {
  UiCharRecord r;
  for (size_t i = 0; i < name.size() && i < UI_CHAR_NAME_CHARS; ++i)
    r.name[i] = name[i];
  return r;
}

std::vector<UiCharListEntry> ListOf(const std::vector<std::u16string>& names, u32 slots) {
  std::vector<UiCharRecord> records;
  for (const auto& n : names)
    records.push_back(Named(n));
  std::vector<UiCharListEntry> list;
  UiCharSelectBuildList(records, slots, &list);
  return list;
}

std::vector<s32> SlotsOf(const std::vector<UiCharListEntry>& list) {
  std::vector<s32> slots;
  for (const auto& e : list)
    slots.push_back(e.slot);
  return slots;
}

TEST(UiCharSelectSlotOrder, IsStoredAsBytesTwoToAUnitLowByteFirst) {
  struct Case {
    std::vector<u8> bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {{}, u""},
      {{1}, u"\x0001"},
      {{1, 2}, u"\x0201"},
      {{3, 1, 2}, u"\x0103\x0002"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UiCharSelectSlotOrderText(c.bytes), c.text);
    EXPECT_EQ(UiCharSelectSlotOrderBytes(c.text.c_str()), c.bytes);
  }
  // Reading stops at the first zero byte, in either half of a unit.
  EXPECT_EQ(UiCharSelectSlotOrderBytes(u"\x0201\x0003\x0504"), (std::vector<u8>{1, 2, 3}));
  EXPECT_TRUE(UiCharSelectSlotOrderBytes(nullptr).empty());
}

TEST(UiCharSelectSlotOrder, GivesSlotsAndRepairsOnlyRepeatedOrOutOfRangeBytes) {
  struct Case {
    const char* name;
    std::vector<u8> order;
    std::vector<s32> slots;  // by name position (A, B, then empty slots)
    bool mismatch;
  };
  const Case cases[] = {
      {"empty order: name order", {}, {0, 1, 2, 3}, false},
      {"as stored", {2, 1}, {1, 0, 2, 3}, false},
      {"longer than the characters: applied by position", {4, 3, 2, 1}, {3, 2, 1, 0}, false},
      {"repeated 1, 1", {1, 1}, {0, 1, 2, 3}, true},
      {"out of range", {9, 1}, {1, 0, 2, 3}, true},
      {"a byte of 0x80 or above is negative", {0x81, 2}, {0, 1, 2, 3}, true},
  };
  for (const Case& c : cases) {
    auto list = ListOf({u"Bea", u"Al"}, 4);
    ASSERT_EQ(std::u16string(list[0].record.name), u"Al");
    EXPECT_EQ(UiCharSelectApplySlotOrder(c.order, &list), c.mismatch) << c.name;
    EXPECT_EQ(SlotsOf(list), c.slots) << c.name;
  }
}

TEST(UiCharSelectSlotOrder, SortModeZeroStoresOnlyARepairedOrder) {
  struct Case {
    const char* name;
    std::vector<u8> order;
    bool stored;
    std::vector<u8> after;
    std::vector<std::u16string> shown;  // names in slot order; "" an empty slot
  };
  const Case cases[] = {
      {"empty", {}, false, {}, {u"Al", u"Bea", u""}},
      {"stored order", {2, 1}, false, {2, 1}, {u"Bea", u"Al", u""}},
      {"repeated", {1, 1}, true, {1, 2}, {u"Al", u"Bea", u""}},
      {"more bytes than characters", {3, 1, 2}, false, {3, 1, 2}, {u"Bea", u"", u"Al"}},
  };
  for (const Case& c : cases) {
    auto list = ListOf({u"Bea", u"Al"}, 3);
    std::vector<u8> order = c.order;
    EXPECT_EQ(UiCharSelectSortList(0, &order, &list), c.stored) << c.name;
    EXPECT_EQ(order, c.after) << c.name;
    std::vector<std::u16string> shown;
    for (const auto& e : list)
      shown.push_back(e.record.name);
    EXPECT_EQ(shown, c.shown) << c.name;
  }
}

TEST(UiCharSelectList, NamesCompareByUnitValuesAndEmptySlotsFillUpToTheSlotCount) {
  auto list = ListOf({u"bob", u"Bob", u"Al"}, 5);
  std::vector<std::u16string> names;
  for (const auto& e : list)
    names.push_back(e.record.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Al", u"Bob", u"bob", u"", u""}));
  // As many characters as slots: no empty slot is added.
  EXPECT_EQ(ListOf({u"A", u"B"}, 2).size(), 2u);
  EXPECT_EQ(ListOf({u"A", u"B", u"C"}, 2).size(), 3u);
}

TEST(UiCharSelectList, DeletingKeepsTheOtherCharactersSlots) {
  // Al in slot 2, Bea in slot 0, Cy in slot 1; Bea is deleted.
  auto list = ListOf({u"Al", u"Bea", u"Cy"}, 3);
  UiCharSelectApplySlotOrder({3, 1, 2}, &list);
  list.erase(list.begin() + 1);
  EXPECT_EQ(UiCharSelectSlotOrderOf(list), (std::vector<u8>{3, 2}));
}

TEST(UiCharSelectButtons, FollowSelectionSlotsAndEnabling) {
  struct Case {
    const char* name;
    bool enabled;
    u32 chars, slots;
    bool selected;
    UiCharSelectButtons expect;
  };
  const Case cases[] = {
      {"no characters", true, 0, 2, false, {false, false, true, false, false, true, false}},
      {"slots full", true, 2, 2, true, {true, true, false, true, true, true, true}},
      {"a free slot", true, 1, 2, true, {true, true, true, true, true, true, true}},
      {"disabled screen", false, 1, 2, true, {true, true, false, false, false, false, false}},
      {"nothing selected", true, 1, 2, false, {false, false, true, false, false, true, false}},
  };
  for (const Case& c : cases) {
    const UiCharSelectButtons b = UiCharSelectEvalButtons(c.enabled, c.chars, c.slots, c.selected);
    EXPECT_EQ(b.playShown, c.expect.playShown) << c.name;
    EXPECT_EQ(b.createShown, c.expect.createShown) << c.name;
    EXPECT_EQ(b.createEnabled, c.expect.createEnabled) << c.name;
    EXPECT_EQ(b.deleteEnabled, c.expect.deleteEnabled) << c.name;
    EXPECT_EQ(b.renameEnabled, c.expect.renameEnabled) << c.name;
    EXPECT_EQ(b.accountEnabled, c.expect.accountEnabled) << c.name;
    EXPECT_EQ(b.playEnabled, c.expect.playEnabled) << c.name;
  }
}

TEST(UiCharRecord, ClampsTheServersSummaryByteCount) {
  u8 bytes[NET_CHARACTER_RECORD_BYTES] = {};
  BytePut32(bytes + 4, 5000);
  BytePut16(bytes + 24, u'Z');
  BytePut32(bytes + 128, 107);
  UiCharRecord record;
  UiCharRecordDecode(bytes, &record);
  EXPECT_EQ(record.summaryBytes, UI_CH_SUMMARY_MAX_BYTES);
  EXPECT_EQ(std::u16string(record.name), u"Z");
  EXPECT_EQ(record.playCode, 107u);
}

TEST(UiCharRecord, AnUnreadableSummaryIsLoggedWithTheName) {
  CLogLines lines;
  UiCharRecord record = Named(u"Odd One");
  record.summaryBytes = 5;
  std::memset(record.summary, 0xEE, sizeof(record.summary));
  UiChSummary summary;
  UiChSummaryInit(&summary);
  EXPECT_FALSE(UiCharRecordParseSummary(record, &summary));
  EXPECT_TRUE(lines.Has("Character summary invalid for 'Odd One'.  Please log in with this "
                        "character to correct the problem."));
  // Such a card shows the region-7 picture.
  EXPECT_EQ(UiChSelectorRegionPicture(record), 164404u);
}

TEST(UiChSelector, TheStripKeepsItsCapsAndHalvesThemOnNarrowFrames) {
  struct Case {
    float width;
    float cap;
    float capU;
  };
  const Case cases[] = {{1200, 502, 0.98046875f}, {1004, 502, 0.98046875f}, {800, 400, 400.0f / 502}};
  for (const Case& c : cases) {
    std::vector<float> v;
    UiChSelectorStripVertices(c.width, 300, &v);
    ASSERT_EQ(v.size(), 40u);
    EXPECT_FLOAT_EQ(v[10], c.cap) << c.width;          // left cap's inner edge
    EXPECT_FLOAT_EQ(v[13], c.capU) << c.width;
    EXPECT_FLOAT_EQ(v[20], c.width - c.cap) << c.width;  // right cap's inner edge
    EXPECT_FLOAT_EQ(v[30], c.width) << c.width;
    EXPECT_FLOAT_EQ(v[1], 300) << c.width;              // top edge
    EXPECT_FLOAT_EQ(v[6], 44) << c.width;               // 256 below
  }
}

// ---- The selector's control messages ---------------------------------------

// The selector over its carousel: slots by 70 (null records stay empty
// slots), selection by name (72, 73), removal that keeps the slot (74),
// rename (75) and clearing (71); a carousel selection reaches the parent as
// notification 7 with the slot's name.
class UiChSelectorTest : public ctltest::CtlTextFixture {
 protected:
  struct Reported {
    std::u16string name;  // u"-" for an empty slot
    u32 activated, index;
    bool operator==(const Reported& o) const {
      return name == o.name && activated == o.activated && index == o.index;
    }
  };
  struct Selection {  // what the selector's notification 7 carries
    const char16_t* name;
    u32 activated, index;
  };
  static std::vector<Reported>& Log() {
    static std::vector<Reported> s_log;
    return s_log;
  }
  void SetUp() override {
    CtlTextFixture::SetUp();
    UiChSelectorSetRegionProc([](u32) { return 0u; });
    Log().clear();
    ctltest::Handlers()[FRAME_MSG_NOTIFY] = [](const FrameMsgHeader*, void* msg, void*) {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n->notifyId == 7 && n->param) {
        const auto* r = reinterpret_cast<const Selection*>(n->param);
        Log().push_back({r->name ? r->name : u"-", r->activated, r->index});
      }
      return std::optional<u32>(0);
    };
    selector = FrameCreate(parent, 0, 21, &UiChSelectorProc, nullptr, u"Selector");
    ASSERT_NE(selector, 0u);
    Place(selector, 0, 0, 800, 300);
    Redraw();
    carousel = FrameGetChild(selector, 0);
    ASSERT_NE(carousel, 0u);
  }
  void TearDown() override {
    FrameDestroy(selector);
    UiChSelectorSetRegionProc(nullptr);
    CtlTextFixture::TearDown();
  }
  void Add(const char16_t* name) {
    UiCharRecord record;
    if (name)
      std::memcpy(record.name, name, std::char_traits<char16_t>::length(name) * 2);
    UiCharSlotPair pair{name ? &record : nullptr, nullptr};
    FrameSendMessage(selector, 70, &pair, nullptr);
  }
  s32 Selected() {
    s32 index = 99;
    FrameSendMessage(selector, 73, nullptr, &index);
    return index;
  }
  void Select(const char16_t* name) {
    FrameSendMessage(selector, 72, const_cast<char16_t*>(name), nullptr);
  }
  size_t Cards() {
    UiCardSelectView view;
    EXPECT_TRUE(UiCardSelectGetView(carousel, &view));
    return view.cardFlags.size();
  }
  // The carousel reports a confirmed choice of a card.
  Reported Choose(u32 index) {
    UiCardSelectNotify choice{1, index};
    FrameNotify(carousel, UI_CARD_NOTIFY_SELECT, 0, unsigned_ptr(&choice));
    EXPECT_EQ(Log().size(), 1u);
    Reported r = Log().empty() ? Reported{} : Log().back();
    Log().clear();
    return r;
  }
  u32 selector = 0, carousel = 0;
};

TEST_F(UiChSelectorTest, SlotsSelectionRemovalRenameAndClear) {
  Add(u"Ada");
  Add(nullptr);
  Add(u"Bo");
  EXPECT_EQ(Cards(), 3u);
  EXPECT_EQ(Choose(0), (Reported{u"Ada", 1, 0}));
  EXPECT_EQ(Choose(1), (Reported{u"-", 1, 1}));  // an empty slot carries no name

  struct Case {
    const char16_t* name;  // null: select none
    s32 selected;
  } selections[] = {
      {u"Bo", 2}, {u"Nobody", 2},  // a name no card carries changes nothing
      {u"Ada", 0}, {nullptr, -1},
  };
  for (const Case& c : selections) {
    Select(c.name);
    EXPECT_EQ(Selected(), c.selected) << (c.name ? "by name" : "none");
  }

  // Removing a card keeps its slot: the others keep their indices.
  FrameSendMessage(selector, 74, const_cast<char16_t*>(u"Ada"), nullptr);
  EXPECT_EQ(Cards(), 3u);
  EXPECT_EQ(Choose(0), (Reported{u"-", 1, 0}));
  EXPECT_EQ(Choose(2), (Reported{u"Bo", 1, 2}));
  Select(u"Bo");
  Select(u"Ada");
  EXPECT_EQ(Selected(), 2) << "the removed name selects nothing";

  // A rename reaches the card's record: its new name selects it and is reported.
  UiCharRenamePair rename{};
  std::memcpy(rename.oldName, u"Bo", 4);
  std::memcpy(rename.newName, u"Cyra", 8);
  FrameSendMessage(selector, 75, &rename, nullptr);
  Select(nullptr);
  Select(u"Cyra");
  EXPECT_EQ(Selected(), 2);
  EXPECT_EQ(Choose(2), (Reported{u"Cyra", 1, 2}));

  FrameSendMessage(selector, 71, nullptr, nullptr);
  EXPECT_EQ(Cards(), 0u);
  Add(u"Dov");  // the selector fills again after a clear
  EXPECT_EQ(Choose(0), (Reported{u"Dov", 1, 0}));
}

// What the selector hands its carousel as card pictures, in order.
std::vector<UiCardSelectPicture>& Pictures() {
  static std::vector<UiCardSelectPicture> s_pictures;
  return s_pictures;
}
u32 PictureSpyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_CARD_MSG_SET_PICTURE && msg)
    Pictures().push_back(*static_cast<const UiCardSelectPicture*>(msg));
  return FrameCallBaseProc(hdr, msg, param);
}

// Without render targets (this fixture's device offers none) no portrait
// is drawn: the cards keep the card frame, and a removed card gets it back
// in place of its own.
TEST_F(UiChSelectorTest, WithoutRenderTargetsTheCardsKeepTheirFrame) {
  ASSERT_FALSE(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & 0x80000) << "render targets";
  FrameAddClass(carousel, &PictureSpyProc, 0);
  Add(u"Ada");
  Add(nullptr);
  Add(u"Bo");
  Pictures().clear();
  float elapsed = 0.016f;
  for (u32 frame = 0; frame < 3; ++frame)
    IFrame::Broadcast(FRAME_MSG_PRE_RENDER, &elapsed, nullptr);
  EXPECT_TRUE(Pictures().empty());
  FrameSendMessage(selector, 74, const_cast<char16_t*>(u"Bo"), nullptr);
  ASSERT_EQ(Pictures().size(), 1u);
  EXPECT_EQ(Pictures()[0].index, 2u);
  EXPECT_NE(Pictures()[0].material, nullptr);
}

// ---- Dialogs ---------------------------------------------------------------

class UiChDialogTest : public ctltest::CtlTextFixture {
 protected:
  void SetUp() override {
    CtlTextFixture::SetUp();
    UiNameCreatorSetTerritoryProc([] { return s32(0); });
  }
  void TearDown() override {
    UiNameCreatorSetTerritoryProc(nullptr);
    CtlTextFixture::TearDown();
  }
  static void Type(u32 edit, const char16_t* text) {
    CtlEditSetText(edit, text);
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  }
};

TEST_F(UiChDialogTest, DeleteIsEnabledByTheNameTypedInAnyCaseWithExtraSpaces) {
  struct Case {
    const char16_t* typed;
    bool enabled;
  };
  const Case cases[] = {
      {u"", false},         {u"Mira Vell", true},   {u"mira vell", true},
      {u"  MIRA   vell ", true}, {u"Mira", false}, {u"Mira Vellx", false},
  };
  char16_t name[] = u"Mira Vell";
  const u32 dialog = FrameCreate(parent, 48, 15, &UiChDeleteProc, name, nullptr);
  ASSERT_TRUE(dialog);
  const u32 edit = FrameGetChild(dialog, 1), button = FrameGetChild(dialog, 2);
  EXPECT_FALSE(FrameIsEnabled(button));
  for (const Case& c : cases) {
    Type(edit, c.typed);
    EXPECT_EQ(FrameIsEnabled(button), c.enabled) << std::string(c.typed, c.typed + 0);
  }
}

TEST_F(UiChDialogTest, RenameStaysDisabledForTheUnchangedNameAndUntilTheOldNameIsTyped) {
  char16_t name[] = u"Mira Vell";
  const u32 dialog = FrameCreate(parent, 48, 19, &UiChRenameProc, name, nullptr);
  ASSERT_TRUE(dialog);
  const u32 rename = FrameGetChild(dialog, 1);
  const u32 edit = FrameGetChild(dialog, 4);
  const u32 creatorEdit = FrameGetChild(FrameGetChild(dialog, 5), NAME_CREATOR_CHILD_EDIT);
  ASSERT_TRUE(edit && creatorEdit);
  struct Case {
    const char16_t* current;
    const char16_t* fresh;
    bool enabled;
  };
  const Case cases[] = {
      {u"", u"Tova Renn", false},
      {u"mira  vell", u"Mira Vell", false},
      {u"mira  vell", u"Tova Renn", true},
      {u"Mira", u"Tova Renn", false},
  };
  for (const Case& c : cases) {
    Type(edit, c.current);
    Type(creatorEdit, c.fresh);
    EXPECT_EQ(FrameIsEnabled(rename), c.enabled);
  }
}

TEST_F(UiChDialogTest, ForcedRenameIsDisabledForTheUnchangedName) {
  char16_t name[] = u"Mira Vell";
  const u32 dialog = FrameCreate(parent, 48, 20, &UiChRenameForcedProc, name, nullptr);
  ASSERT_TRUE(dialog);
  const u32 rename = FrameGetChild(dialog, 1);
  const u32 creatorEdit = FrameGetChild(FrameGetChild(dialog, 4), NAME_CREATOR_CHILD_EDIT);
  Type(creatorEdit, u"Mira Vell");
  EXPECT_FALSE(FrameIsEnabled(rename));
  Type(creatorEdit, u"Tova Renn");
  EXPECT_TRUE(FrameIsEnabled(rename));
}

// ---- The screen -------------------------------------------------------------

struct Account {
  std::vector<std::u16string> names;
  u32 slots = 2;
  std::u16string slotOrder;
  u32 sortMode = 0;
};
Account& TheAccount() {
  static Account s_account;
  return s_account;
}

std::map<std::u16string, std::vector<u8>>& Summaries() {
  static std::map<std::u16string, std::vector<u8>> s_summaries;
  return s_summaries;
}

void RecordOf(const std::u16string& name, u8* bytes) {
  std::memset(bytes, 0, NET_CHARACTER_RECORD_BYTES);
  for (size_t i = 0; i < name.size() && i < UI_CHAR_NAME_CHARS; ++i)
    BytePut16(bytes + 24 + 2 * i, name[i]);
  const auto found = Summaries().find(name);
  if (found == Summaries().end())
    return;
  const u32 count = u32(std::min<size_t>(found->second.size(), UI_CH_SUMMARY_MAX_BYTES));
  BytePut32(bytes + 4, count);
  std::memcpy(bytes + 64, found->second.data(), count);
}

// Hands a network client's event to the screen as the frame system does for
// posted events: a test class on top turns its control message into the
// system-event message for the classes below it.
constexpr u32 RELAY_EVENT = 0x7FFE0000;
u32 RelayProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId != RELAY_EVENT)
    return FrameCallBaseProc(hdr, msg, param);
  FrameMsgHeader event = *hdr;
  event.msgId = FRAME_MSG_SYSTEM_EVENT;
  return FrameCallBaseProc(&event, msg, param);
}

void Post(u32 screen, u32 type, const std::vector<u8>& bytes) {
  if (!FrameHasClass(screen, &RelayProc))
    FrameAddClass(screen, &RelayProc, 0);
  FrameSystemEventMsg event = {0, type, u32(bytes.size()), bytes.data()};
  FrameSendMessage(screen, RELAY_EVENT, &event, nullptr);
}

class UiCharSelectScreenTest : public UiChDialogTest {
 protected:
  void SetUp() override {
    UiChDialogTest::SetUp();
    TheAccount() = Account();
    Summaries().clear();
    UiCharSelectSetAccountAccess(
        {[](u32 index, u8* bytes) {
           const auto& names = TheAccount().names;
           if (index >= names.size()) {
             std::memset(bytes, 0, NET_CHARACTER_RECORD_BYTES);
             return false;
           }
           RecordOf(names[index], bytes);
           return true;
         },
         [](const char16_t* name, u8* bytes) {
           const auto& names = TheAccount().names;
           for (const auto& n : names)
             if (!name || n == name) {
               RecordOf(n, bytes);
               return true;
             }
           std::memset(bytes, 0, NET_CHARACTER_RECORD_BYTES);
           return false;
         },
         [] { return TheAccount().slots; }});
    UiCharSelectSetPrefAccess({[] { return TheAccount().sortMode; },
                               [](u32 mode) { TheAccount().sortMode = mode; },
                               [] { return TheAccount().slotOrder.c_str(); },
                               [](const char16_t* text) { TheAccount().slotOrder = text; }});
  }
  void TearDown() override {
    UiCharSelectSetAccountAccess({});
    UiCharSelectSetPrefAccess({});
    UiChDialogTest::TearDown();
  }
  u32 Create() { return UiCharSelectCreate(parent, 1); }
  static std::vector<u32> Codes() {
    std::vector<u32> codes;
    for (const auto& n : ctltest::NotifyLog())
      codes.push_back(n.notifyId);
    return codes;
  }
  static bool Notified(u32 code, u32 value) {
    for (const auto& n : ctltest::NotifyLog())
      if (n.notifyId == code && n.value == value)
        return true;
    return false;
  }
};

TEST_F(UiCharSelectScreenTest, AnAccountWithoutCharactersGoesStraightToCreation) {
  const u32 screen = Create();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(Notified(UI_CHAR_SELECT_NOTIFY_CREATE, 0));
  EXPECT_TRUE(FrameIsShown(FrameGetChild(screen, UI_CHAR_SELECT_CREATE_NO_CHAR)));
  EXPECT_FALSE(FrameIsShown(FrameGetChild(screen, UI_CHAR_SELECT_PLAY)));
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(screen, UI_CHAR_SELECT_PLAY_NO_CHAR)));
}

TEST_F(UiCharSelectScreenTest, SlotsFullDisableBothCreateButtons) {
  struct Case {
    std::vector<std::u16string> names;
    u32 slots;
    bool createEnabled;
    u32 cards;  // slot notifications
  };
  const Case cases[] = {
      {{u"Al", u"Bea"}, 2, false, 2},
      {{u"Al"}, 2, true, 2},
      {{u"Al", u"Bea", u"Cy"}, 2, false, 3},
  };
  for (const Case& c : cases) {
    ctltest::NotifyLog().clear();
    TheAccount().names = c.names;
    TheAccount().slots = c.slots;
    const u32 screen = Create();
    ASSERT_TRUE(screen);
    EXPECT_EQ(FrameIsEnabled(FrameGetChild(screen, UI_CHAR_SELECT_CREATE)), c.createEnabled);
    EXPECT_EQ(FrameIsEnabled(FrameGetChild(screen, UI_CHAR_SELECT_CREATE_NO_CHAR)),
              c.createEnabled);
    const auto codes = Codes();
    EXPECT_EQ(u32(std::count(codes.begin(), codes.end(), UI_CHAR_SELECT_NOTIFY_SLOT_ADDED)),
              c.cards);
    EXPECT_FALSE(Notified(UI_CHAR_SELECT_NOTIFY_CREATE, 0));
    // The current character (the first) is selected.
    EXPECT_TRUE(FrameIsShown(FrameGetChild(screen, UI_CHAR_SELECT_PLAY)));
    FrameDestroy(screen);
  }
}

TEST_F(UiCharSelectScreenTest, DeletingTheLastCharacterAsksForCreationInSlotZero) {
  TheAccount().names = {u"Al"};
  const u32 screen = Create();
  ASSERT_TRUE(screen);
  ctltest::NotifyLog().clear();
  TheAccount().names.clear();
  std::vector<u8> answer(4 + 2 * UI_CHAR_NAME_CHARS);
  BytePut16(answer.data() + 4, u'A');
  BytePut16(answer.data() + 6, u'l');
  Post(screen, NET_EVENT_DELETE_CHARACTER, answer);
  EXPECT_TRUE(Notified(UI_CHAR_SELECT_NOTIFY_DELETED, 0));
  EXPECT_TRUE(Notified(UI_CHAR_SELECT_NOTIFY_CREATE, 0));
  EXPECT_FALSE(FrameIsEnabled(FrameGetChild(screen, UI_CHAR_SELECT_DELETE)));
  EXPECT_TRUE(TheAccount().slotOrder.empty());
}

// The sort control: the three modes in mode order under a label of text
// style 8, the stored mode chosen.
TEST_F(UiCharSelectScreenTest, TheSortControlListsTheModesUnderItsLabel) {
  TheAccount().names = {u"Al"};
  TheAccount().sortMode = 2;
  const u32 screen = Create();
  ASSERT_TRUE(screen);
  const u32 sort = FrameGetChild(screen, UI_CHAR_SELECT_SORT);
  const u32 list = FrameGetChild(sort, 0), label = FrameGetChild(sort, 1);
  ASSERT_TRUE(list && label);
  u32 count = 0, chosen = 0;
  FrameSendMessage(list, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
  FrameSendMessage(list, CTL_DROPLIST_MSG_GET_SELECTION, &chosen, nullptr);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(chosen, 2u);
  for (u32 index = 0; index < 3; ++index)
    EXPECT_EQ(CtlDropListGetItemData(list, index), index);
  EXPECT_EQ(FrameGetTextStyle(label), 8u);
  FrameDestroy(screen);
}

// The slots past the number of characters are the account's too: a
// character standing in one of them keeps it when another is deleted.
TEST_F(UiCharSelectScreenTest, DeletingKeepsTheSlotsOfTheOthersPastTheCharacterCount) {
  TheAccount().names = {u"Al", u"Bea", u"Cy"};
  TheAccount().slots = 4;
  // Al in slot 3, Bea in slot 2, Cy in slot 0.
  TheAccount().slotOrder = UiCharSelectSlotOrderText({4, 3, 1});
  const u32 screen = Create();
  ASSERT_TRUE(screen);
  TheAccount().names = {u"Al", u"Bea"};
  std::vector<u8> answer(4 + 2 * UI_CHAR_NAME_CHARS);
  BytePut16(answer.data() + 4, u'C');
  BytePut16(answer.data() + 6, u'y');
  Post(screen, NET_EVENT_DELETE_CHARACTER, answer);
  EXPECT_EQ(UiCharSelectSlotOrderBytes(TheAccount().slotOrder.c_str()), (std::vector<u8>{4, 3}));
  FrameDestroy(screen);
}

TEST_F(UiCharSelectScreenTest, ThePlayAnswerIsReadByItsResultWordAlone) {
  TheAccount().names = {u"Al", u"Bea"};
  const u32 screen = Create();
  ASSERT_TRUE(screen);
  ctltest::NotifyLog().clear();
  struct Case {
    std::vector<u8> bytes;
    bool played;
  };
  // Only the result word; a short or missing rest is no fault.
  const Case cases[] = {{{0, 0, 0, 0}, true}, {{1, 0, 0, 0}, false}, {{0, 0, 0, 0, 9, 9, 9}, true}};
  for (const Case& c : cases) {
    ctltest::NotifyLog().clear();
    Post(screen, NET_EVENT_PLAY_CHARACTER, c.bytes);
    EXPECT_EQ(Notified(UI_CHAR_SELECT_NOTIFY_PLAY, 0), c.played);
  }
}

// A play or delete answer without its result word is a failure: the
// error dialog shows, and nothing is played or deleted.
TEST_F(UiCharSelectScreenTest, AnAnswerWithoutItsResultWordIsShownAsAFailure) {
  // The error dialog's class asks a preference; no store here.
  UiCtlSetPrefFlagProc([](u32) { return false; });
  TheAccount().names = {u"Al", u"Bea"};
  const u32 screen = Create();
  ASSERT_TRUE(screen);
  struct Case {
    u32 type;
    std::vector<u8> bytes;
  };
  const Case cases[] = {{NET_EVENT_PLAY_CHARACTER, {}},
                        {NET_EVENT_PLAY_CHARACTER, {0, 0}},
                        {NET_EVENT_DELETE_CHARACTER, {}},
                        {NET_EVENT_DELETE_CHARACTER, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " of " << c.bytes.size() << " bytes");
    ctltest::NotifyLog().clear();
    Post(screen, c.type, c.bytes);
    EXPECT_FALSE(Notified(UI_CHAR_SELECT_NOTIFY_PLAY, 0));
    EXPECT_FALSE(Notified(UI_CHAR_SELECT_NOTIFY_DELETED, 0));
    const u32 error = FrameGetChild(screen, UI_CHAR_SELECT_ERROR);
    EXPECT_NE(error, 0u);
    if (error)
      FrameDestroy(error);
    EXPECT_TRUE(FrameIsEnabled(screen));
  }
  FrameDestroy(screen);
  UiCtlSetPrefFlagProc(nullptr);
}

TEST_F(UiCharSelectScreenTest, TheInfoCardShowsWhatTheSummarySays) {
  struct Case {
    const char* name;
    bool valid;       // an encoded summary, else unreadable bytes
    u32 pvp;
    bool guildHall;
    s32 chapter;      // control message 70
    u32 primary;      // 72
    bool chapterShown, invalidShown;
  };
  const Case cases[] = {
      {"a roleplaying character", true, 0, false, 1, 1, true, false},
      {"a PvP character", true, 1, false, 1, 1, false, false},
      {"a guild hall", true, 0, true, 1, 1, true, false},
      {"an unreadable summary", false, 0, false, -1, 11, false, true},
  };
  for (const Case& c : cases) {
    UiChSummary summary;
    UiChSummaryInit(&summary);
    summary.appearance = CharCliAppearancePack(CHAR_LOOK_PROFESSION, 1);
    summary.pvp = c.pvp;
    summary.level = 7;
    if (c.guildHall)
      summary.guildHall[0] = 9;
    std::vector<u8> bytes;
    if (c.valid)
      UiChSummaryEncode(summary, &bytes);
    else
      bytes.assign(5, 0xEE);
    TheAccount().names = {u"Cy Vell"};
    Summaries()[u"Cy Vell"] = bytes;
    char16_t name[] = u"Cy Vell";
    const u32 info = FrameCreate(parent, 0, 14, &UiChInfoProc, name, nullptr);
    ASSERT_TRUE(info) << c.name;
    u32 chapter = 0, primary = 0, valid = 9;
    FrameSendMessage(info, 70, nullptr, &chapter);
    FrameSendMessage(info, 72, nullptr, &primary);
    FrameSendMessage(info, 74, nullptr, &valid);
    EXPECT_EQ(s32(chapter), c.chapter) << c.name;
    EXPECT_EQ(primary, c.primary) << c.name;
    EXPECT_EQ(valid, c.valid ? 1u : 0u) << c.name;
    EXPECT_TRUE(FrameIsShown(FrameGetChild(info, 3))) << c.name;  // the name, always
    EXPECT_EQ(FrameIsShown(FrameGetChild(info, 0)), c.chapterShown) << c.name;
    EXPECT_EQ(FrameIsShown(FrameGetChild(info, 5)), c.invalidShown) << c.name;
    EXPECT_EQ(FrameIsShown(FrameGetChild(info, 1)), c.valid) << c.name;
    if (c.guildHall) {
      TArray<char16_t> text;
      FrameSendMessage(FrameGetChild(info, 2), CTLTEXT_MSG_GET_TEXT, nullptr, &text);
      const std::u16string location(text.Ptr(), text.Count());
      EXPECT_NE(location.find(std::u16string(TextEncode(511))), std::u16string::npos);
    }
    FrameDestroy(info);
  }
}

// The screen's own refusals among what the fixture logs (its summaries and
// texts are partly missing).
std::vector<std::string> Refusals(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.rfind("Character selection: ", 0) == 0 || line.rfind("Character card: ", 0) == 0)
      out.push_back(line);
  return out;
}

// Answers that come after the server changed the list under the screen:
// the play answer for a character a refreshed list no longer holds, a
// deletion answered while the list is empty. Each is logged; no game is
// entered with another character's record and no deletion is announced.
TEST_F(UiCharSelectScreenTest, AnswersForAListThatChangedAreLoggedAndRefused) {
  static constexpr const char* LEFT_BEFORE_ENTERING =
      "Character selection: the chosen character left the list before the game was entered; "
      "staying on the selection";
  struct Case {
    const char* what;
    std::vector<std::u16string> before, after;
    u32 event;
    const char* logged;
  };
  const Case cases[] = {
      {"play answered after a list without the chosen character", {u"Al", u"Bea"}, {u"Bea"},
       NET_EVENT_PLAY_CHARACTER, LEFT_BEFORE_ENTERING},
      {"play answered after an empty list", {u"Al"}, {}, NET_EVENT_PLAY_CHARACTER,
       LEFT_BEFORE_ENTERING},
      {"a deletion answered while the list is empty", {}, {}, NET_EVENT_DELETE_CHARACTER,
       "Character selection: a deletion answered while the list is empty; the list is read "
       "again"},
      {"a list refreshed without the chosen character", {u"Al", u"Bea"}, {u"Bea"},
       NET_EVENT_CREATE_CHARACTER,
       "Character selection: the chosen character is no longer in the list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TheAccount().names = c.before;
    const u32 screen = Create();
    ASSERT_TRUE(screen);
    TheAccount().names = c.after;
    ctltest::NotifyLog().clear();
    std::vector<u8> answer(4 + 2 * UI_CHAR_NAME_CHARS);  // result 0
    BytePut16(answer.data() + 4, u'A');
    BytePut16(answer.data() + 6, u'l');
    QvLogCapture log;
    Post(screen, c.event, answer);
    EXPECT_EQ(Refusals(log.Take()), std::vector<std::string>{c.logged});
    EXPECT_FALSE(Notified(UI_CHAR_SELECT_NOTIFY_PLAY, 0));
    EXPECT_FALSE(Notified(UI_CHAR_SELECT_NOTIFY_DELETED, 0));
    EXPECT_TRUE(FrameIsEnabled(screen));
    FrameDestroy(screen);
  }
}

// The info card of a summary naming no map or a map past the maps shows no
// location, and the card of a name the server's list no longer holds shows
// the record as unreadable; only the hostile ones are logged.
TEST_F(UiCharSelectScreenTest, TheInfoCardShowsNoLocationForAMapPastTheMaps) {
  struct Case {
    const char* what;
    std::u16string name;  // the card's name; the list holds "Cy Vell"
    u32 map;
    bool valid;
    std::vector<std::string> logged;
  };
  const Case cases[] = {
      {"no map", u"Cy Vell", UI_CH_SUMMARY_NO_MAP, true, {}},
      {"the first map past the maps", u"Cy Vell", UI_CH_SUMMARY_NO_MAP + 1, true,
       {"Character card: the summary names map 878, out of range; no location"}},
      {"the last map id", u"Cy Vell", 0xFFFFFFFF, true,
       {"Character card: the summary names map 4294967295, out of range; no location"}},
      {"a name the list no longer holds", u"Al", 12, false,
       {"Character card: the character is not in the list"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiChSummary summary;
    UiChSummaryInit(&summary);
    summary.appearance = CharCliAppearancePack(CHAR_LOOK_PROFESSION, 1);
    summary.mapId = c.map;
    std::vector<u8> bytes;
    UiChSummaryEncode(summary, &bytes);
    TheAccount().names = {u"Cy Vell"};
    Summaries()[u"Cy Vell"] = bytes;
    std::u16string name = c.name;
    QvLogCapture log;
    const u32 info = FrameCreate(parent, 0, 14, &UiChInfoProc, name.data(), nullptr);
    ASSERT_TRUE(info);
    EXPECT_EQ(Refusals(log.Take()), c.logged);
    u32 valid = 9;
    FrameSendMessage(info, 74, nullptr, &valid);
    EXPECT_EQ(valid, c.valid ? 1u : 0u);
    TArray<char16_t> text;
    FrameSendMessage(FrameGetChild(info, 2), CTLTEXT_MSG_GET_TEXT, nullptr, &text);
    EXPECT_EQ(std::u16string(text.Ptr()), u"");
    FrameDestroy(info);
  }
}

}  // namespace
