// The template dialogs and the storage menu on the frame system, over the
// real clients, a scripted game server and a template store in the test's
// own folder: the code dialog's table of pasted codes, the save dialog's
// name matching, the load dialog's buttons and notices, the manager and
// the storage menu's entries.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>

#include "base/rtl/handle.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "game/comm/commcli.h"
#include "game/ui/controls/uictldropmenu.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlitemimage.h"
#include "game/ui/game/templates/templatestest_util.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/itemmsg.h"

namespace templatesdlg_test {

using namespace templatestest;

// What the dialogs broadcast: the chat line, the open and close requests,
// and the chat notices (UI_MSG_CHAT_TEXT through the comm client).
struct Heard {
  u32 id;
  std::u16string text;
  std::vector<u32> words;
};
std::vector<Heard>& HeardList() {
  static std::vector<Heard> s_heard;
  return s_heard;
}
// Which template dialogs the stand-in view says are open.
std::map<u32, bool>& OpenDialogs() {
  static std::map<u32, bool> s_open;
  return s_open;
}
u32 ListenerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case UI_MSG_CHAT_INSERT_TEXT:
      HeardList().push_back({hdr->msgId, msg ? static_cast<const char16_t*>(msg) : u"", {}});
      return 0;
    case UI_MSG_TEMPLATES_DIALOG_QUERY:
      if (param)
        *static_cast<u32*>(param) = OpenDialogs()[FrameMsgValueOf(msg)] ? 1 : 0;
      return 0;
    case UI_MSG_TEMPLATES_DIALOG_CLOSED:
      HeardList().push_back({hdr->msgId, u"", {FrameMsgValueOf(msg)}});
      return 0;
    case UI_MSG_TEMPLATES_OPEN_LOAD:
    case UI_MSG_TEMPLATES_OPEN_MANAGE:
    case UI_MSG_TEMPLATES_OPEN_SAVE:
    case UI_MSG_TEMPLATES_OPEN_CODE: {
      const u32* w = static_cast<const u32*>(msg);
      HeardList().push_back({hdr->msgId, u"", {w ? w[0] : 99, w && hdr->msgId != UI_MSG_TEMPLATES_OPEN_MANAGE ? w[1] : 99}});
      return 0;
    }
    case UI_MSG_CHAT_TEXT:
      HeardList().push_back({hdr->msgId, u"", {}});
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class TemplatesDlgTest : public TemplatesTest {
 protected:
  void SetUp() override {
    TemplatesTest::SetUp();
    if (HasFatalFailure())
      return;
    HeardList().clear();
    OpenDialogs().clear();
    // A recording device: the rename box takes the keyboard focus.
    m_recorder = std::make_unique<CGrRecorder>();
    m_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    m_listener = FrameCreate(m_frame, 0, 90, &ListenerProc, nullptr, u"Listener");
    for (u32 id : {UI_MSG_CHAT_INSERT_TEXT, UI_MSG_TEMPLATES_DIALOG_QUERY, UI_MSG_TEMPLATES_DIALOG_CLOSED,
                   UI_MSG_TEMPLATES_OPEN_LOAD, UI_MSG_TEMPLATES_OPEN_MANAGE, UI_MSG_TEMPLATES_OPEN_SAVE,
                   UI_MSG_TEMPLATES_OPEN_CODE, UI_MSG_CHAT_TEXT})
      FrameRegisterMessage(m_listener, id);
  }
  void TearDown() override {
    TemplatesTest::TearDown();
    if (m_device)
      HandleClose(m_device);
    m_recorder.reset();
  }
  std::unique_ptr<CGrRecorder> m_recorder;
  HGrDevice m_device{};
  u32 Make(FrameProc proc, void* create, u32 id = 77) {
    const u32 f = FrameCreate(m_frame, 0, id, proc, create, u"Dialog");
    EXPECT_NE(f, 0u);
    return f;
  }
  static bool Enabled(u32 dialog, u32 child) {
    const u32 c = FrameGetChild(dialog, child);
    return c && FrameIsShown(c) && FrameIsEnabled(c);
  }
  static bool Shown(u32 dialog, u32 child) {
    const u32 c = FrameGetChild(dialog, child);
    return c && FrameIsShown(c);
  }
  static void Click(u32 dialog, u32 child) {
    FrameSendMessage(FrameGetChild(dialog, child), CTLBTN_MSG_CLICK, nullptr, nullptr);
  }
  // As typed: the text, then the box's change.
  static void Type(u32 dialog, u32 child, const std::u16string& text) {
    const u32 edit = FrameGetChild(dialog, child);
    CtlEditSetText(edit, text.c_str());
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  }
  static std::u16string Box(u32 dialog, u32 child) {
    char16_t text[300] = {};
    CtlEditGetText(FrameGetChild(dialog, child), 299, text);
    return text;
  }
  static std::vector<Heard> Take(u32 id) {
    std::vector<Heard> out;
    for (const Heard& h : HeardList())
      if (h.id == id)
        out.push_back(h);
    HeardList().clear();
    return out;
  }
  u32 m_listener = 0;
};

// ---- the code dialog ----

TEST_F(TemplatesDlgTest, PastedCodes) {
  const struct Case {
    const char* what;
    u32 type;
    std::u16string code;
    bool decodes;
  } cases[] = {
      {"a bare primary 1", 0, u"OQAAAAAAAAAAAAAA", true},
      {"followed by a bracket", 0, u"OQAAAAAAAAAAAAAA ]", true},
      {"empty", 0, u"", false},
      {"a leading space", 0, u" OQAAAAAAAAAAAAAA", false},
      {"primary 11", 0, u"OwCAAAAAAAAAAAAA", false},
      {"an equipment code", 0, u"PkJA", false},
      {"an empty set", 1, u"PkJA", true},
      {"item 5 with upgrade 7", 1, u"PkZQBSOA", true},
      {"colour 1", 1, u"PkZQBKOA", false},
      {"item 340", 1, u"PkZAVBA", false},
      {"version 1", 1, u"fkJA", false},
      {"item 339", 1, u"PkZwUBA", true},
      {"slot 7", 1, u"PkZeBAA", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemplatesCodeCreate create{0, c.type, c.code.c_str(), u"Build"};
    const u32 dialog = Make(&TempltCodeProc, &create);
    EXPECT_EQ(Enabled(dialog, TEMPLATES_CODE_CHILD_SAVE), c.decodes);
    EXPECT_EQ(Enabled(dialog, TEMPLATES_CODE_CHILD_COPY), c.decodes);
    const u32 summary = FrameGetChild(dialog, TEMPLATES_CODE_CHILD_SUMMARY);
    const u32 inner = FrameGetChild(summary, c.type + 1);
    EXPECT_EQ(inner != 0, c.decodes) << "a refused code leaves the summary empty";
    if (!c.decodes) {
      EXPECT_FALSE(Enabled(dialog, TEMPLATES_CODE_CHILD_APPLY));
    }
    if (c.decodes && c.type == 0) {
      EXPECT_TRUE(Enabled(dialog, TEMPLATES_CODE_CHILD_APPLY)) << "a primary-1 character in an outpost";
      EXPECT_FALSE(Shown(inner, TEMPLATES_SUMMARY_SKILL_CHILD_ATTRIBS)) << "no attribute line";
    }
    if (c.decodes && c.type == 1) {
      EXPECT_FALSE(Enabled(dialog, TEMPLATES_CODE_CHILD_APPLY)) << "not a PvP-only character";
      const bool oneRow = c.code == u"PkZQBSOA" || c.code == u"PkZwUBA";
      EXPECT_EQ(Shown(inner, 1), oneRow);
      if (c.code == u"PkZQBSOA") {
        EXPECT_TRUE(Shown(inner, 11)) << "its upgrade";
        EXPECT_FALSE(Shown(inner, 21));
        u32 item = 0, upgrade = 0;
        FrameSendMessage(FrameGetChild(inner, 1), GM_CTL_ITEM_MSG_GET_ITEM, nullptr, &item);
        FrameSendMessage(FrameGetChild(inner, 11), GM_CTL_ITEM_MSG_GET_ITEM, nullptr, &upgrade);
        EXPECT_EQ(item, 5u) << "PvP item 5";
        EXPECT_EQ(upgrade, 7u) << "upgrade 7";
      }
      if (c.code == u"PkJA") {
        EXPECT_FALSE(Shown(inner, TEMPLATES_SUMMARY_EQUIP_CHILD_PROFESSION)) << "no profession line";
      }
    }
    FrameDestroy(dialog);
  }
}

TEST_F(TemplatesDlgTest, ApplyOnlyForTheSameProfessionInAnOutpost) {
  TemplatesCodeCreate create{0, 0, u"OQAAAAAAAAAAAAAA", u"Build"};
  IMissionGetState()->mapKind = MISSION_MAP_GAME;
  u32 dialog = Make(&TempltCodeProc, &create);
  EXPECT_FALSE(Enabled(dialog, TEMPLATES_CODE_CHILD_APPLY)) << "an explorable area";
  EXPECT_TRUE(Enabled(dialog, TEMPLATES_CODE_CHILD_SAVE));
  FrameDestroy(dialog);
  IMissionGetState()->mapKind = MISSION_MAP_OUTPOST;
  Professions(PLAYER, 2, 0, 0x4);
  dialog = Make(&TempltCodeProc, &create);
  EXPECT_FALSE(Enabled(dialog, TEMPLATES_CODE_CHILD_APPLY)) << "a primary-2 character";
  // Clearing the name disables copy but not save.
  Type(dialog, TEMPLATES_CODE_CHILD_NAME, u"");
  EXPECT_FALSE(Enabled(dialog, TEMPLATES_CODE_CHILD_COPY));
  EXPECT_TRUE(Enabled(dialog, TEMPLATES_CODE_CHILD_SAVE));
}

TEST_F(TemplatesDlgTest, CopyWritesTheCounterpartAsPlainText) {
  TemplatesCodeCreate create{0, 0, u"OQAAQ8vAAAAAAAAAAAAAAA", u"Heal"};
  const u32 dialog = Make(&TempltCodeProc, &create);
  ASSERT_TRUE(Enabled(dialog, TEMPLATES_CODE_CHILD_COPY));
  Click(dialog, TEMPLATES_CODE_CHILD_COPY);
  const auto heard = Take(UI_MSG_CHAT_INSERT_TEXT);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].text, u"[Heal;OQAAEbGAAAAAAAAAAA]");
  // A name that looks like a format stays as it is.
  Type(dialog, TEMPLATES_CODE_CHILD_NAME, u"%s;%d");
  Click(dialog, TEMPLATES_CODE_CHILD_COPY);
  const auto again = Take(UI_MSG_CHAT_INSERT_TEXT);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].text, u"[%s;%d;OQAAEbGAAAAAAAAAAA]");
}

TEST_F(TemplatesDlgTest, OwnBuildAsCodeAndAHerosWithoutADefaultName) {
  std::vector<std::pair<u32, u32>> points;
  for (u32 n = 0; n < 3; ++n)
    points.push_back({AttribOf(1, n), n == 1 ? 0u : 5u + n});
  Attributes(PLAYER, points);
  SkillBar(PLAYER, {3068, 411, 0, 0, 0, 0, 0, 0});
  TemplatesCodeCreate create{PLAYER, 0, nullptr, nullptr};
  const u32 dialog = Make(&TempltCodeProc, &create);
  const std::u16string code = Box(dialog, TEMPLATES_CODE_CHILD_CODE);
  ASSERT_FALSE(code.empty());
  AccountTemplateDataSkill decoded{}, captured{};
  u32 error = 0;
  ASSERT_TRUE(AccountTemplateDecodeSkillCode(code.c_str(), &decoded, &error));
  TemplatesSkillsFromAgent(PLAYER, &captured);
  EXPECT_EQ(std::memcmp(&decoded, &captured, sizeof decoded), 0);
  EXPECT_EQ(decoded.attribCount, 2u) << "the attribute at 0 left out";
  EXPECT_EQ(decoded.skill[0], 411u);
  FrameDestroy(dialog);
  HeroJoins(0);
  AddCharacter(HERO, CHAR_CLASS_PLAYER + 2);
  Professions(HERO, 1, 0, 0);
  SkillBar(HERO, {});
  TemplatesCodeCreate hero{HERO, 0, nullptr, nullptr};
  const u32 heroDialog = Make(&TempltCodeProc, &hero);
  EXPECT_TRUE(Box(heroDialog, TEMPLATES_CODE_CHILD_NAME).empty());
  EXPECT_FALSE(Enabled(heroDialog, TEMPLATES_CODE_CHILD_COPY)) << "no name, no copy";
}

// ---- the save dialog ----

TEST_F(TemplatesDlgTest, SaveNameMatchingAndWriting) {
  PutFile("Templates/Skills/Sub/Old.txt", "OQAAAAAAAAAAAAAA");
  PutFile("Templates/Skills/mine.txt", "OQAAAAAAAAAAAAAA");
  TemplatesSaveCreate create{};
  create.type = 0;
  create.agent = PLAYER;
  const u32 dialog = Make(&TempltSaveProc, &create);
  EXPECT_FALSE(Enabled(dialog, TEMPLATES_SAVE_CHILD_SAVE)) << "no name yet";
  Type(dialog, TEMPLATES_SAVE_CHILD_NAME, u"sUB\\");
  EXPECT_TRUE(Box(dialog, TEMPLATES_SAVE_CHILD_NAME).empty()) << "the folder selected, the box emptied";
  EXPECT_TRUE(Shown(dialog, TEMPLATES_SAVE_CHILD_OPEN));
  EXPECT_FALSE(Shown(dialog, TEMPLATES_SAVE_CHILD_SAVE));
  Click(dialog, TEMPLATES_SAVE_CHILD_OPEN);
  Type(dialog, TEMPLATES_SAVE_CHILD_NAME, u"..\\");
  TemplatesListSelection s{};
  FrameSendMessage(FrameGetChild(dialog, TEMPLATES_SAVE_CHILD_LIST), TEMPLATES_LIST_MSG_SELECTION, nullptr, &s);
  EXPECT_EQ(s.id, 0u);
  EXPECT_EQ(s.isTemplate, 0u) << "\"..\" selected";
  Click(dialog, TEMPLATES_SAVE_CHILD_OPEN);
  // An existing name in other letter case selects it; saving writes its file.
  Type(dialog, TEMPLATES_SAVE_CHILD_NAME, u"MINE");
  FrameSendMessage(FrameGetChild(dialog, TEMPLATES_SAVE_CHILD_LIST), TEMPLATES_LIST_MSG_SELECTION, nullptr, &s);
  EXPECT_EQ(s.isTemplate, 1u);
  EXPECT_NE(s.id, 0u);
  ASSERT_TRUE(Enabled(dialog, TEMPLATES_SAVE_CHILD_SAVE));
  Click(dialog, TEMPLATES_SAVE_CHILD_SAVE);
  EXPECT_TRUE(fs::exists(m_root / "Templates/Skills/mine.txt"));
  EXPECT_FALSE(fs::exists(m_root / "Templates/Skills/MINE.txt"));
  EXPECT_EQ(Take(UI_MSG_TEMPLATES_DIALOG_CLOSED).size(), 1u) << "one save, then closed";
}

TEST_F(TemplatesDlgTest, SavingIntoANewSubFolderAndTooLongPaths) {
  TemplatesSaveCreate create{};
  create.type = 0;
  create.agent = PLAYER;
  u32 dialog = Make(&TempltSaveProc, &create);
  Type(dialog, TEMPLATES_SAVE_CHILD_NAME, u"Sub\\Mine");
  Click(dialog, TEMPLATES_SAVE_CHILD_SAVE);
  EXPECT_TRUE(fs::exists(m_root / "Templates/Skills/Sub/Mine.txt"));
  FrameDestroy(dialog);
  HeardList().clear();
  dialog = Make(&TempltSaveProc, &create);
  Type(dialog, TEMPLATES_SAVE_CHILD_NAME, std::u16string(259, u'a'));
  Click(dialog, TEMPLATES_SAVE_CHILD_SAVE);
  EXPECT_EQ(Take(UI_MSG_CHAT_TEXT).size(), 1u) << "refused with a notice";
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(m_root))
    files += e.is_regular_file();
  EXPECT_EQ(files, 1u) << "nothing written";
}

TEST_F(TemplatesDlgTest, SavingAHerosEquipmentWaitsForTheRecord) {
  HeroJoins(0);
  AddCharacter(HERO, CHAR_CLASS_PLAYER + 2);
  Professions(HERO, 1, 0, 0);
  TemplatesSaveCreate create{};
  create.type = 1;
  create.agent = HERO;
  const u32 dialog = Make(&TempltSaveProc, &create);
  EXPECT_EQ(SentIdsOnly(), std::vector<u32>{ITEMMSG_SEND_CLEAR_PVP_TEMPLATE});
  Type(dialog, TEMPLATES_SAVE_CHILD_NAME, u"Hero set");
  EXPECT_TRUE(Shown(dialog, TEMPLATES_SAVE_CHILD_SAVE));
  EXPECT_FALSE(Enabled(dialog, TEMPLATES_SAVE_CHILD_SAVE)) << "waits for the record";
  const u32 summary = FrameGetChild(dialog, TEMPLATES_SAVE_CHILD_SUMMARY);
  EXPECT_EQ(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_EQUIP), 0u) << "the summary empty";
  // The record arrives: slots 7 and 8 left out, the rest packed.
  ItemMsgPvpTemplate record{};
  record.id = ITEMMSG_PVP_TEMPLATE;
  record.agent = HERO;
  record.count = 3;
  record.entries[0] = {7, 5, 0, {}, 0};
  record.entries[1] = {2, 5, 1, {7, 0, 0}, 3};
  record.entries[2] = {8, 6, 0, {}, 0};
  ASSERT_EQ(Send(record), 1);
  EXPECT_TRUE(Enabled(dialog, TEMPLATES_SAVE_CHILD_SAVE));
  const u32 equip = FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_EQUIP);
  ASSERT_NE(equip, 0u);
  EXPECT_TRUE(Shown(equip, 1));
  EXPECT_FALSE(Shown(equip, 2)) << "one entry kept";
  Click(dialog, TEMPLATES_SAVE_CHILD_SAVE);
  std::ifstream in(m_root / "Templates/Equipment/Hero set.txt", std::ios::binary);
  std::string code((std::istreambuf_iterator<char>(in)), {});
  AccountTemplateDataEquip saved{};
  u32 error = 0;
  ASSERT_TRUE(AccountTemplateDecodeEquipCode(std::u16string(code.begin(), code.end()).c_str(), &saved,
                                             &error));
  ASSERT_EQ(saved.itemCount, 1u);
  EXPECT_EQ(saved.items[0].equipSlot, 2u);
  EXPECT_EQ(saved.items[0].unlockId[0], 7u);
  EXPECT_EQ(saved.items[0].colour, 3u);
}

// ---- the load dialog ----

TEST_F(TemplatesDlgTest, LoadAppliesAndReports) {
  std::u16string other;
  AccountTemplateEncodeSkillCode(Skill(3), &other);
  PutFile("Templates/Skills/Mine.txt", "OQAAAAAAAAAAAAAA");
  PutFile("Templates/Skills/Other.txt", std::string(other.begin(), other.end()));
  TemplatesLoadCreate create{0, PLAYER};
  const u32 dialog = Make(&TempltLoadProc, &create);
  const u32 list = FrameGetChild(dialog, TEMPLATES_LOAD_CHILD_LIST);
  EXPECT_FALSE(Enabled(dialog, TEMPLATES_LOAD_CHILD_LOAD)) << "nothing selected";
  u32 mine = 0, otherId = 0, id = 0;
  while (AccountCliTemplateEnum(0, u"", &id))
    (std::u16string(AccountCliTemplateGetName(id)) == u"Mine" ? mine : otherId) = id;
  TemplatesListSelection s{otherId, 1};
  FrameSendMessage(list, TEMPLATES_LIST_MSG_SELECT, &s, nullptr);
  FrameNotify(list, TEMPLATES_LIST_NOTIFY_SELECTED, 0, reinterpret_cast<unsigned_ptr>(&s));
  EXPECT_FALSE(Enabled(dialog, TEMPLATES_LOAD_CHILD_LOAD)) << "another profession";
  s = {mine, 1};
  FrameSendMessage(list, TEMPLATES_LIST_MSG_SELECT, &s, nullptr);
  FrameNotify(list, TEMPLATES_LIST_NOTIFY_SELECTED, 0, reinterpret_cast<unsigned_ptr>(&s));
  ASSERT_TRUE(Enabled(dialog, TEMPLATES_LOAD_CHILD_LOAD));
  Sent();
  HeardList().clear();
  Click(dialog, TEMPLATES_LOAD_CHILD_LOAD);
  EXPECT_EQ(SentIdsOnly(), (std::vector<u32>{CHARMSG_SEND_ATTRIB_SET_ALL, CHARMSG_SEND_SKILLBAR_LOAD}));
  const auto closed = Take(UI_MSG_TEMPLATES_DIALOG_CLOSED);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].words[0], TEMPLATES_DLG_LOAD_SKILL);
}

TEST_F(TemplatesDlgTest, LoadForAHeroThatLeaves) {
  PutFile("Templates/Skills/Mine.txt", "OQAAAAAAAAAAAAAA");
  HeroJoins(0);
  AddCharacter(HERO, CHAR_CLASS_PLAYER + 2);
  Professions(HERO, 1, 0, 0);
  TemplatesLoadCreate create{0, HERO};
  const u32 dialog = Make(&TempltLoadProc, &create);
  TemplatesListSelection s{0, 1};
  u32 id = 0;
  ASSERT_TRUE(AccountCliTemplateEnum(0, u"", &id));
  s.id = id;
  FrameSendMessage(FrameGetChild(dialog, TEMPLATES_LOAD_CHILD_LIST), TEMPLATES_LIST_MSG_SELECT, &s, nullptr);
  FrameNotify(FrameGetChild(dialog, TEMPLATES_LOAD_CHILD_LIST), TEMPLATES_LIST_NOTIFY_SELECTED, 0,
              reinterpret_cast<unsigned_ptr>(&s));
  EXPECT_TRUE(Enabled(dialog, TEMPLATES_LOAD_CHILD_LOAD));
  CharActiveHero gone{};
  gone.agent = HERO;
  FrameBroadcastMessage(UI_MSG_HERO_DEACTIVATED, &gone, nullptr);
  EXPECT_NE(FrameGetChild(dialog, TEMPLATES_LOAD_CHILD_GONE), 0u);
  EXPECT_FALSE(Enabled(dialog, TEMPLATES_LOAD_CHILD_LOAD)) << "keeps its list, cannot load";
}

// ---- the manager ----

TEST_F(TemplatesDlgTest, ManagerPagesAndDeletingFromEveryList) {
  PutFile("Templates/Skills/Mine.txt", "OQAAAAAAAAAAAAAA");
  u32 type = ACCOUNT_TEMPLATE_TYPES;
  const u32 manager = Make(&TempltManageProc, &type);
  const u32 tabs = FrameGetChild(manager, TEMPLATES_MANAGE_CHILD_TABS);
  s32 current = -1;
  FrameSendMessage(tabs, CTL_PAGE_MSG_GET_CURRENT, nullptr, &current);
  EXPECT_EQ(current, 0) << "type 2: the skill page";
  TemplatesLoadCreate create{0, PLAYER};
  const u32 load = Make(&TempltLoadProc, &create, 78);
  u32 page = 0;
  FrameSendMessage(tabs, CTL_PAGE_MSG_GET_PAGE, FrameMsgValue(0), &page);
  ASSERT_NE(page, 0u);
  const u32 list = FrameGetChild(page, TEMPLATES_PAGE_CHILD_LIST);
  u32 id = 0;
  ASSERT_TRUE(AccountCliTemplateEnum(0, u"", &id));
  TemplatesListSelection s{id, 1};
  FrameSendMessage(list, TEMPLATES_LIST_MSG_SELECT, &s, nullptr);
  FrameNotify(list, TEMPLATES_LIST_NOTIFY_SELECTED, 0, reinterpret_cast<unsigned_ptr>(&s));
  ASSERT_TRUE(Enabled(page, TEMPLATES_PAGE_CHILD_DELETE));
  Click(page, TEMPLATES_PAGE_CHILD_DELETE);
  EXPECT_FALSE(fs::exists(m_root / "Templates/Skills/Mine.txt"));
  EXPECT_EQ(CtlFrameListGetItemFrameId(TemplatesListGetFrameList(list), id * 2 + 1), 0u);
  const u32 loadList = FrameGetChild(load, TEMPLATES_LOAD_CHILD_LIST);
  EXPECT_EQ(CtlFrameListGetItemFrameId(TemplatesListGetFrameList(loadList), id * 2 + 1), 0u)
      << "gone from the load dialog's list too";
}

TEST_F(TemplatesDlgTest, ManagerPageButtonWidths) {
  u32 type = 0;
  const u32 manager = Make(&TempltManageProc, &type);
  u32 page = 0;
  FrameSendMessage(FrameGetChild(manager, TEMPLATES_MANAGE_CHILD_TABS), CTL_PAGE_MSG_GET_PAGE,
                   FrameMsgValue(0), &page);
  ASSERT_NE(page, 0u);
  const float pos[2] = {0, 0}, size[2] = {600, 300};
  FrameSetRect(page, pos, size);
  FrameLayoutPass();
  auto width = [&](u32 child) {
    float rect[4] = {};
    FrameGetRect(rect, FrameGetChild(page, child));
    return rect[2] - rect[0];
  };
  for (u32 child : {TEMPLATES_PAGE_CHILD_CLOSE, TEMPLATES_PAGE_CHILD_DELETE, TEMPLATES_PAGE_CHILD_RENAME})
    EXPECT_GE(width(child), 100.0f) << "button " << child << " at least 100 wide";
  float own[2] = {};
  const float avail[2] = {600, 100000};
  FrameMeasure(own, FrameGetChild(page, TEMPLATES_PAGE_CHILD_RELOAD), avail);
  ASSERT_LT(own[0], 100.0f) << "the fixture's reload label measures under the minimum";
  EXPECT_FLOAT_EQ(width(TEMPLATES_PAGE_CHILD_RELOAD), own[0]) << "reload at its own size";
}

TEST_F(TemplatesDlgTest, RenamingKeepsOrRefuses) {
  PutFile("Templates/Skills/Mine.txt", "OQAAAAAAAAAAAAAA");
  PutFile("Templates/Skills/Other.txt", "OQAAAAAAAAAAAAAA");
  u32 type = 0;
  const u32 manager = Make(&TempltManageProc, &type);
  u32 page = 0;
  FrameSendMessage(FrameGetChild(manager, TEMPLATES_MANAGE_CHILD_TABS), CTL_PAGE_MSG_GET_PAGE,
                   FrameMsgValue(0), &page);
  const u32 list = FrameGetChild(page, TEMPLATES_PAGE_CHILD_LIST);
  auto rename = [&](const std::u16string& from, const std::u16string& to) {
    u32 id = 0, found = 0;
    while (AccountCliTemplateEnum(0, u"", &id))
      if (AccountCliTemplateGetName(id) == from)
        found = id;
    TemplatesListSelection s{found, 1};
    FrameSendMessage(list, TEMPLATES_LIST_MSG_SELECT, &s, nullptr);
    FrameNotify(list, TEMPLATES_LIST_NOTIFY_SELECTED, 0, reinterpret_cast<unsigned_ptr>(&s));
    Click(page, TEMPLATES_PAGE_CHILD_RENAME);
    const u32 dialog = FrameGetChild(page, TEMPLATES_PAGE_CHILD_RENAME_DLG);
    ASSERT_NE(dialog, 0u);
    EXPECT_FALSE(Enabled(dialog, TEMPLATES_RENAME_CHILD_OK));
    Type(dialog, TEMPLATES_RENAME_CHILD_EDIT, to);
    Click(dialog, TEMPLATES_RENAME_CHILD_OK);
    EXPECT_EQ(FrameGetChild(page, TEMPLATES_PAGE_CHILD_RENAME_DLG), 0u) << "closed";
  };
  rename(u"Mine", u"MINE");
  EXPECT_TRUE(fs::exists(m_root / "Templates/Skills/Mine.txt")) << "its own name: the file stays";
  rename(u"Mine", u"Other");
  EXPECT_TRUE(fs::exists(m_root / "Templates/Skills/Mine.txt")) << "onto another: refused";
  rename(u"Mine", u"Sub\\Moved");
  EXPECT_FALSE(fs::exists(m_root / "Templates/Skills/Mine.txt"));
  EXPECT_TRUE(fs::exists(m_root / "Templates/Skills/Sub/Moved.txt"));
}

// ---- the storage menu ----

TEST_F(TemplatesDlgTest, StorageMenuEntries) {
  using Entries = std::vector<std::pair<u32, bool>>;
  const auto offered = [](u32 agent, u32 type) {
    TemplatesMenuEntry out[4];
    const u32 n = TemplatesStorageMenuEntries(agent, type, out);
    Entries entries;
    for (u32 i = 0; i < n; ++i)
      entries.push_back({out[i].action, out[i].enabled});
    return entries;
  };
  EXPECT_EQ(offered(PLAYER, 2), (Entries{{TEMPLATES_MENU_MANAGE, true}})) << "type 2: manage only";
  EXPECT_EQ(offered(0, 0), (Entries{{TEMPLATES_MENU_MANAGE, true}, {TEMPLATES_MENU_CODE, true}}))
      << "no agent: manage and code";
  EXPECT_EQ(offered(PLAYER, 0), (Entries{{TEMPLATES_MENU_LOAD, true}, {TEMPLATES_MENU_SAVE, true},
                                         {TEMPLATES_MENU_MANAGE, true}, {TEMPLATES_MENU_CODE, true}}));
  IMissionGetState()->mapKind = MISSION_MAP_GAME;
  EXPECT_FALSE(offered(PLAYER, 0)[0].second) << "load disabled on a game map";
  IMissionGetState()->mapKind = MISSION_MAP_OUTPOST;
  OpenDialogs()[TEMPLATES_DLG_LOAD_SKILL] = true;
  OpenDialogs()[TEMPLATES_DLG_CODE_EQUIP] = true;
  const Entries open = offered(PLAYER, 0);
  EXPECT_FALSE(open[0].second) << "load disabled while its dialog is open";
  EXPECT_FALSE(open[3].second) << "the code entry asks about dialog 0 whatever the type";
  EXPECT_TRUE(offered(PLAYER, 1)[0].second) << "the equipment load dialog is not open";
  // Choosing asks the game view: the request carries the type and agent.
  const u32 menu = TemplatesStorageMenuCreate(m_frame, 0, 81, PLAYER, 1, u"Menu");
  ASSERT_NE(menu, 0u);
  HeardList().clear();
  FrameNotify(FrameGetChild(menu, TEMPLATES_MENU_CHILD_DROP), UI_DROP_MENU_NOTIFY_CHOSEN,
              TEMPLATES_MENU_LOAD, 0);
  const auto heard = Take(UI_MSG_TEMPLATES_OPEN_LOAD);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].words, (std::vector<u32>{1, PLAYER}));
}

}  // namespace templatesdlg_test
