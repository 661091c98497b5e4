// The creation doll over the real creation context and frame system: what
// it sends the pre-game screen's creation model (a spy frame in its place)
// as the step state, the look and the equipment change; the files it waits
// for in the test's own archive and the download indicator's icons. The
// items come from a small table through the doll's item access.
#include "game/ui/game/charcreate/crappearancedoll.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctltest_util.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "game/download/download.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/game/charcreate/crtest_util.h"
#include "game/ui/game/charcreate/crdollfiles.h"
#include "game/ui/game/charcreate/crdownload.h"
#include "game/ui/uipregame.h"
#include "game/uimsg/uimsg.h"

namespace crappearancedoll_test {
namespace {

using namespace ctltest;

// What the doll sent the creation model: 74 {word}, 75 {item, slot}, 76 {flag}.
struct Sent {
  u32 msgId;
  u32 a;
  u32 b;
  bool operator==(const Sent& o) const { return msgId == o.msgId && a == o.a && b == o.b; }
};
void PrintTo(const Sent& s, std::ostream* out) {
  *out << "{" << s.msgId << ", " << s.a << ", " << s.b << "}";
}
std::vector<Sent>& SentLog() {
  static std::vector<Sent> s_sent;
  return s_sent;
}

u32 PregameSpyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case UI_PREGAME_MSG_CREATION_APPEARANCE:
    case UI_PREGAME_MSG_FRAME_CREATION:
      SentLog().push_back({hdr->msgId, FrameMsgValueOf(msg), 0});
      return 0;
    case UI_PREGAME_MSG_CREATION_PART: {
      const auto* words = static_cast<const u32*>(msg);
      SentLog().push_back({hdr->msgId, words[0], words[1]});
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The play request of a created character is pending while this is set.
u32 s_playPending = 0;
u32 CreationSpyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_QUERY_CREATION_PREVIEW) {
    *static_cast<u32*>(msg) = s_playPending;
    return 0;
  }
  return TestProc(hdr, msg, param);
}

// The items: context slot -> item, item -> data, composite -> files.
struct Items {
  std::map<u32, u32> slots;
  std::map<u32, ItemCliData> data;
  std::map<u32, std::vector<u32>> composites;
};
Items& TheItems() {
  static Items s_items;
  return s_items;
}

const CrDollItemAccess TABLE_ACCESS = {
    [](u32 slot) {
      auto it = TheItems().slots.find(slot);
      return it == TheItems().slots.end() ? 0u : it->second;
    },
    [](u32 item) { return TheItems().data.count(item) != 0; },
    [](u32 item) -> const ItemCliData* {
      auto it = TheItems().data.find(item);
      return it == TheItems().data.end() ? nullptr : &it->second;
    },
    [](u32 composite, std::vector<u32>* files) {
      for (u32 f : TheItems().composites[composite])
        files->push_back(f);
    }};

// Equipment slots of the context slots used here.
constexpr u32 E_WEAPON = 0, E_OFFHAND = 1, E_TORSO = 2, E_LEGS = 3, E_HEAD = 4;
// Context slots.
constexpr u32 S_HEAD = 0, S_TORSO = 1, S_LEGS = 2, S_WEAPON = 5, S_OFFHAND = 6;

class CrDollTest : public CtlTextFixture {
 protected:
  void SetUp() override {
    crtest::StartPrefs();
    CtlTextFixture::SetUp();
    crtest::StartClock();
    DownloadEnable(false);
    archive = FileOpenArchive(u"/game/Qv.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_NE(archive, nullptr);
    FileSetDefaultArchive(archive);
    SentLog().clear();
    s_playPending = 0;
    TheItems() = {};
    CrDollSetItemAccess(TABLE_ACCESS);
    pregame = FrameCreate(0, 0, 0, &PregameSpyProc, nullptr, nullptr);
    creation = FrameCreate(0, 0, 0, &CreationSpyProc, nullptr, nullptr);
    FrameRegisterMessage(creation, UI_MSG_QUERY_CREATION_PREVIEW);
    Place(creation, 0, 0, 800, 600);
    context = CrContextCreate(pregame);
    CrContextStartNormal(context);
  }
  void TearDown() override {
    if (creation)
      FrameDestroy(creation);
    if (pregame)
      FrameDestroy(pregame);
    if (context)
      CrContextDestroy(context);
    CrDollSetItemAccess({});
    CrDollFileCacheRelease();
    m_io.RunAll();
    if (archive)
      HandleClose(archive);
    m_io.RunAll();
    DownloadEnable(true);
    crtest::StopClock();
    CtlTextFixture::TearDown();
    crtest::StopPrefs();
  }
  // An item whose model is one archive file.
  static void Item(u32 slot, u32 item, u32 file) {
    TheItems().slots[slot] = item;
    TheItems().data[item] = ItemCliData{file, 1, 0, 0, 0, 0};
  }
  void Store(u32 fileId) {
    HFile file = FileOpenId(fileId, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(file, nullptr);
    const u8 bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    FileWrite(file, bytes, sizeof(bytes));
    HandleClose(file);
    m_io.RunAll();
  }
  u32 MakeDoll() {
    doll = FrameCreate(creation, 0, 4, &CrDollProc, context, u"Doll");
    Place(doll, 0, 0, 800, 600);
    m_io.RunAll();
    return doll;
  }
  // One pre-render pass of the frame system (the files load in between).
  void PreRender(float seconds = 0.1f) {
    m_io.RunAll();
    IFrame::Broadcast(FRAME_MSG_PRE_RENDER, &seconds, nullptr);
  }
  // The item last put on each equipment slot since the log was cleared.
  static std::map<u32, u32> Dressed() {
    std::map<u32, u32> dressed;
    for (const Sent& s : SentLog())
      if (s.msgId == UI_PREGAME_MSG_CREATION_PART)
        dressed[s.b] = s.a;
    return dressed;
  }
  u32 Indicator() const { return FrameGetChild(doll, CR_DOLL_CHILD_DOWNLOAD); }

  HArchive archive = nullptr;
  u32 pregame = 0;
  u32 creation = 0;
  u32 doll = 0;
  CrContext* context = nullptr;
};

// Weapons appear only in the body state; the head only there and only with
// show-head on; the torso in every state that shows the doll. The cases
// run in order on one doll; what each slot holds is the last item sent.
TEST_F(CrDollTest, WeaponsAndHeadOnlyInTheBodyState) {
  for (u32 file : {501u, 502u, 503u, 504u})
    Store(file);
  Item(S_WEAPON, 11, 501);
  Item(S_OFFHAND, 12, 502);
  Item(S_HEAD, 13, 503);
  Item(S_TORSO, 14, 504);
  MakeDoll();
  struct Case {
    u32 state;
    bool showHead;
    u32 weapon, offhand, head, torso;
  };
  const Case cases[] = {
      {CR_STATE_APPEARANCE, false, 0, 0, 0, 14}, {CR_STATE_BODY, false, 11, 12, 0, 14},
      {CR_STATE_BODY, true, 11, 12, 13, 14},     {CR_STATE_NAME, true, 0, 0, 0, 14},
      {CR_STATE_APPEARANCE, true, 0, 0, 0, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << ", show head " << c.showHead);
    if (c.showHead)
      CrContextSetFlags(context, CR_FLAG_SHOW_HEAD);
    else
      CrContextClearFlags(context, CR_FLAG_SHOW_HEAD);
    CrContextSetState(context, c.state);
    std::map<u32, u32> dressed = Dressed();
    EXPECT_EQ(dressed[E_WEAPON], c.weapon);
    EXPECT_EQ(dressed[E_OFFHAND], c.offhand);
    EXPECT_EQ(dressed[E_HEAD], c.head);
    EXPECT_EQ(dressed[E_TORSO], c.torso);
  }
}

// A new face only sends the word; a new profession or sex first empties
// every slot of the model, then sends the word and dresses it again.
TEST_F(CrDollTest, OnlyANewProfessionOrSexRedressesTheModel) {
  Store(504);
  Item(S_TORSO, 14, 504);
  CrContextSetState(context, CR_STATE_APPEARANCE);
  MakeDoll();
  // The first change after creation dresses the model once.
  CrContextSetProfession(context, 1);
  struct Case {
    const char* change;
    void (*apply)(CrContext*);
    bool redress;
  };
  const Case cases[] = {
      {"face", [](CrContext* c) { CrContextSetAppearanceValue(c, CHAR_APPEARANCE_FACE, 1); }, false},
      {"height", [](CrContext* c) { CrContextSetAppearanceValue(c, CHAR_APPEARANCE_HEIGHT, 3); }, false},
      {"profession", [](CrContext* c) { CrContextSetProfession(c, 2); }, true},
      {"sex", [](CrContext* c) { CrContextSetSex(c, 1 - CrContextGetSex(c)); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    SentLog().clear();
    c.apply(context);
    const u32 word = CrContextGetAppearance(context);
    std::vector<Sent> expected;
    if (c.redress) {
      for (u32 e = 0; e < CR_DOLL_EQUIP_SLOTS; ++e)
        expected.push_back({UI_PREGAME_MSG_CREATION_PART, 0, e});
      expected.push_back({UI_PREGAME_MSG_CREATION_APPEARANCE, word, 0});
      // Every slot dressed again: the torso with its item, the others empty.
      for (u32 e : {4u, 2u, 3u, 6u, 5u, 0u, 1u})
        expected.push_back({UI_PREGAME_MSG_CREATION_PART, e == E_TORSO ? 14u : 0u, e});
    } else {
      expected.push_back({UI_PREGAME_MSG_CREATION_APPEARANCE, word, 0});
    }
    EXPECT_EQ(SentLog(), expected);
  }
}

// Two slots waiting for files show two icons 28 units apart after the
// text; a file that cannot be opened keeps its slot waiting and is tried
// again each pass; when the first slot's file arrives the model is dressed,
// its icon goes and the second icon slides left into its place.
TEST_F(CrDollTest, DownloadingSlotsShowIconsThatCloseUp) {
  Item(S_TORSO, 14, 504);
  Item(S_LEGS, 15, 505);
  CrContextSetState(context, CR_STATE_APPEARANCE);
  MakeDoll();
  EXPECT_EQ(CrDollGetDownloadingMask(doll), (1u << E_TORSO) | (1u << E_LEGS));
  std::vector<CrDownloadEntry> entries = CrDownloadGetEntries(Indicator());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].slot, E_TORSO);
  EXPECT_EQ(entries[1].slot, E_LEGS);
  EXPECT_GE(entries[0].targetX, CR_DOWNLOAD_TEXT_GAP) << "after the text";
  EXPECT_FLOAT_EQ(entries[1].targetX - entries[0].targetX, CR_DOWNLOAD_ICON_STEP);
  for (const CrDownloadEntry& e : entries)
    EXPECT_EQ(CrDownloadEntryX(e), e.targetX) << "a new icon starts at its place";
  const float first = entries[0].targetX;
  // Missing files: the slots stay waiting, pass after pass, and the model
  // stays undressed there.
  for (int pass = 0; pass < 3; ++pass)
    PreRender();
  EXPECT_EQ(CrDollGetDownloadingMask(doll), (1u << E_TORSO) | (1u << E_LEGS));
  EXPECT_EQ(Dressed()[E_TORSO], 0u);
  EXPECT_EQ(CrDownloadGetEntries(Indicator()).size(), 2u);
  // The torso's file arrives.
  Store(504);
  SentLog().clear();
  PreRender();
  PreRender();
  EXPECT_EQ(Dressed()[E_TORSO], 14u);
  EXPECT_EQ(CrDollGetDownloadingMask(doll), 1u << E_LEGS);
  entries = CrDownloadGetEntries(Indicator());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].slot, E_LEGS);
  EXPECT_FLOAT_EQ(entries[0].targetX, first) << "the second takes the first's place";
  EXPECT_GT(CrDownloadEntryX(entries[0]), first) << "sliding, not jumping";
  for (int pass = 0; pass < 12; ++pass)
    PreRender();
  entries = CrDownloadGetEntries(Indicator());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_FLOAT_EQ(CrDownloadEntryX(entries[0]), first) << "there within a second";
  // Each file was asked for once and is held once.
  EXPECT_EQ(CrDollFileCacheCount(), 2u);
}

// An item the item client does not know is logged and the slot shown
// empty; composite items wait for every file of their composite.
TEST_F(CrDollTest, UnknownItemsAreLoggedAndCompositesWaitForAllTheirFiles) {
  TheItems().slots[S_TORSO] = 999;
  TheItems().slots[S_LEGS] = 16;
  TheItems().data[16] = ItemCliData{77, 1, 0, 0, 0, ITEM_FLAG_COMPOSITE};
  TheItems().composites[77] = {601, 602};
  Store(601);
  CrContextSetState(context, CR_STATE_APPEARANCE);
  MakeDoll();
  EXPECT_EQ(Dressed()[E_TORSO], 0u);
  bool logged = false;
  for (const std::u16string& line : LogLines())
    logged = logged || line.find(u"Invalid item id 999 set on slot 2") != std::u16string::npos;
  EXPECT_TRUE(logged);
  EXPECT_EQ(CrDollGetDownloadingMask(doll), 1u << E_LEGS) << "one of two files missing";
  Store(602);
  PreRender();
  PreRender();
  EXPECT_EQ(Dressed()[E_LEGS], 16u);
  EXPECT_EQ(CrDollGetDownloadingMask(doll), 0u);
}

// While the created character's play request is pending the doll neither
// dresses nor looks at files; showing and hiding it tells the pre-game
// screen.
TEST_F(CrDollTest, APendingPlayRequestStopsTheDollAndShowingTellsThePregame) {
  Item(S_TORSO, 14, 504);
  CrContextSetState(context, CR_STATE_APPEARANCE);
  MakeDoll();
  Store(504);
  s_playPending = 1;
  SentLog().clear();
  for (int pass = 0; pass < 3; ++pass)
    PreRender();
  EXPECT_TRUE(SentLog().empty());
  EXPECT_EQ(CrDollGetDownloadingMask(doll), 1u << E_TORSO);
  s_playPending = 0;
  PreRender();
  PreRender();
  EXPECT_EQ(Dressed()[E_TORSO], 14u);
  SentLog().clear();
  FrameShow(doll, false);
  FrameShow(doll, true);
  EXPECT_EQ(SentLog(), (std::vector<Sent>{{UI_PREGAME_MSG_FRAME_CREATION, 0, 0},
                                          {UI_PREGAME_MSG_FRAME_CREATION, 1, 0}}));
}

// The indicator alone: the icons of the slots (none for the weapons), one
// icon per slot, the text fading in with the first icon and out with the
// last.
TEST_F(CrDollTest, TheIndicatorsIconsAndText) {
  struct Cell {
    u32 slot, cell;
  };
  for (const Cell& c : {Cell{0, 8}, Cell{1, 8}, Cell{2, 2}, Cell{3, 3}, Cell{4, 4}, Cell{5, 5},
                        Cell{6, 6}, Cell{7, 2}, Cell{8, 2}, Cell{9, 8}})
    EXPECT_EQ(CrDownloadIconCell(c.slot), c.cell) << c.slot;
  const u32 indicator = FrameCreate(parent, 0, 0, &CrDownloadProc, nullptr, u"Download");
  Place(indicator, 0, 0, 300, 24);
  const u32 text = FrameGetChild(indicator, CR_DOWNLOAD_CHILD_TEXT);
  ASSERT_TRUE(text);
  EXPECT_EQ(FrameGetOpacity(text), 0.0f);
  struct Step {
    u32 msgId, slot;
    std::vector<u32> slots;
    float textOpacity;
  };
  const Step steps[] = {
      {CR_DOWNLOAD_MSG_ADD, 0, {}, 0},         {CR_DOWNLOAD_MSG_ADD, 5, {5}, 1},
      {CR_DOWNLOAD_MSG_ADD, 5, {5}, 1},        {CR_DOWNLOAD_MSG_ADD, 2, {5, 2}, 1},
      {CR_DOWNLOAD_MSG_REMOVE, 7, {5, 2}, 1},  {CR_DOWNLOAD_MSG_REMOVE, 5, {2}, 1},
      {CR_DOWNLOAD_MSG_REMOVE, 2, {}, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.msgId << " " << s.slot);
    FrameSendMessage(indicator, s.msgId, FrameMsgValue(s.slot), nullptr);
    FrameContentTick(1.0f);
    std::vector<u32> slots;
    for (const CrDownloadEntry& e : CrDownloadGetEntries(indicator))
      slots.push_back(e.slot);
    EXPECT_EQ(slots, s.slots);
    EXPECT_EQ(FrameGetOpacity(text), s.textOpacity);
    for (u32 slot : s.slots)
      EXPECT_TRUE(FrameGetChild(indicator, slot + 1)) << slot;
  }
  FrameDestroy(indicator);
}

}  // namespace
}  // namespace crappearancedoll_test
