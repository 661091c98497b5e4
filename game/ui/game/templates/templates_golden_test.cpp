// Golden pictures of the template windows over the content's words, art
// and forms on the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites them), with the item and character clients on a channel-0 link
// and a template store in the test's own folder: the load dialog inside a
// folder (".." first, a folder, a template and a grey one, the chosen one's
// summary), the save dialog, the manager with its rename dialog, the code
// dialog with a decoded code and the open storage menu.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "game/account/cli/acctstoreint.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/consttest_util.h"
#include "game/item/cli/itemtest_util.h"
#include "game/mission/missionint.h"
#include "game/ui/controls/uictldropmenu.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmgoldentest_util.h"
#include "game/ui/game/templates/templates.h"
#include "net/gamemsg/agentmsg.h"
#include "net/gamemsg/charmsg.h"

namespace templates_golden {

namespace fs = std::filesystem;

constexpr u32 PLAYER = 10;

class TemplatesGoldenTest : public gmgoldentest::GmGoldenTest {
 protected:
  void SetUp() override {
    GmGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    // The windows read preferences.
    StartPrefsOutside();
    OpenWithCharClient(m_items);
    // The player's character: profession 1, the content's first two skills.
    CharMsgPlayer p{};
    p.id = CHARMSG_PLAYER;
    p.player = 1;
    p.agent = PLAYER;
    const std::u16string name = u"Ayla Storm";
    std::memcpy(p.name, name.data(), name.size() * 2);
    std::memcpy(p.secondName, name.data(), name.size() * 2);
    ASSERT_EQ(m_link.Send(p), 1);
    CharMsgCharAgent c{};
    c.id = CHARMSG_CHAR_AGENT;
    c.agent = PLAYER;
    c.classId = CHAR_CLASS_PLAYER + 1;
    c.player = 1;
    c.allegiance = 1;
    c.level = 20;
    c.primary = 1;
    ASSERT_EQ(m_link.Send(c), 1);
    ASSERT_EQ(m_link.Send(AgentMsgAdd{AGENT_ADD, PLAYER, AGENT_KIND_CHARACTER, CHAR_CLASS_PLAYER + 1,
                                      {0, 0, 0}, {1, 0}, 0.0f, 0}),
              1);
    CharCliMapLoaded(CHAR_MAP_OUTPOST);
    ASSERT_EQ(m_link.Send(GameMsgWord{CHARMSG_CONTROLLED, PLAYER}), 1);
    ASSERT_EQ(m_link.Send(CharMsgProfessions{CHARMSG_PROFESSIONS, PLAYER, 1, 0, 0x2}), 1);
    CharMsgSkillbar bar{};
    bar.id = CHARMSG_SKILLBAR;
    bar.agent = PLAYER;
    bar.count = 8;
    bar.key[0] = {1, 0};
    bar.key[1] = {2, 0};
    ASSERT_EQ(m_link.Send(bar), 1);
    IMissionGetState()->mapKind = MISSION_MAP_OUTPOST;
    // The content's skills and professions: names, icons, player skills.
    LoadConst({"skill", "profession"});
    ConstSkillBuildTables();
    // A folder relative to the working one: the folder line shows the same
    // path on every machine. The working folder is the test's own, as the
    // tests of this program run at the same time.
    m_cwd = fs::current_path();
    m_work = fs::temp_directory_path() / ("qv_templates_golden." + std::to_string(getpid()));
    fs::create_directories(m_work);
    fs::current_path(m_work);
    m_root = "qv_templates_golden";
    fs::remove_all(m_root);
    IAccountTemplateSetUserFolder(m_root.u16string().c_str());
    AccountTemplateDataSkill mine{};
    mine.profPrimary = 1;
    mine.skill[0] = 1;
    mine.skill[1] = 2;
    AccountTemplateDataSkill other = mine;
    other.profPrimary = 2;
    other.skill[0] = 3;
    other.skill[1] = 4;
    Put("Sub/Mine.txt", mine);
    Put("Sub/Other.txt", other);
    Put("Sub/Inner/Deep.txt", mine);
    Put("Top.txt", mine);
  }
  void TearDown() override {
    for (u32 type = 0; type < ACCOUNT_TEMPLATE_TYPES; ++type)
      AccountCliTemplateUnloadType(type);
    IAccountTemplateSetUserFolder(nullptr);
    if (!m_work.empty()) {
      fs::current_path(m_cwd);
      fs::remove_all(m_work);
    }
    IMissionGetState()->mapKind = MISSION_MAPS;
    ConstTablesReset();
    if (m_items.open)
      CharCliShutdown();
    m_items.Close();
    GmGoldenTest::TearDown();
    StopPrefs();
  }
  void Put(const std::string& rel, const AccountTemplateDataSkill& data) {
    std::u16string code;
    AccountTemplateEncodeSkillCode(data, &code);
    const fs::path file = m_root / "Templates/Skills" / rel;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(code.begin(), code.end());
  }
  u32 Dialog(FrameProc proc, void* create, u32 title, float w, float h) {
    const u32 window = FrameCreate(root, 0x20, 90, proc, create, u"Dialog");
    if (!window)
      return 0;
    FrameAddClass(window, &UiCtlDlgProc, 0x59);
    FrameSetTitle(window, TextEncode(title));
    Place(window, 30, 30, w, h);
    return window;
  }
  static u32 FindTemplate(const char16_t* folder, const std::u16string& name) {
    u32 id = 0;
    while (AccountCliTemplateEnum(ACCOUNT_TEMPLATE_TYPE_SKILL, folder, &id))
      if (AccountCliTemplateGetName(id) == name)
        return id;
    return 0;
  }
  static u32 FindDir(const std::u16string& name) {
    u32 id = 0;
    while (AccountCliTemplateDirEnum(ACCOUNT_TEMPLATE_TYPE_SKILL, u"", &id))
      if (AccountCliTemplateDirGetName(id) == name)
        return id;
    return 0;
  }
  // Selects in a list as a click does: the list's selection, then the
  // dialog told.
  static void Choose(u32 list, u32 id, u32 isTemplate) {
    TemplatesListSelection s{id, isTemplate};
    FrameSendMessage(list, TEMPLATES_LIST_MSG_SELECT, &s, nullptr);
    FrameNotify(list, TEMPLATES_LIST_NOTIFY_SELECTED, 0, reinterpret_cast<unsigned_ptr>(&s));
  }
  ItemTest::LinkedClient m_items;
  GameMsgTest::Link& m_link = m_items.link;
  fs::path m_cwd;
  fs::path m_work;
  fs::path m_root;
};

TEST_F(TemplatesGoldenTest, LoadDialogInAFolder) {
  if (IsSkipped())
    return;
  TemplatesLoadCreate create{ACCOUNT_TEMPLATE_TYPE_SKILL, PLAYER};
  const u32 dialog = Dialog(&TempltLoadProc, &create, 50526, 440, 460);
  ASSERT_TRUE(dialog);
  const u32 list = FrameGetChild(dialog, TEMPLATES_LOAD_CHILD_LIST);
  Choose(list, FindDir(u"Sub"), 0);
  FrameSendMessage(list, TEMPLATES_LIST_MSG_OPEN, nullptr, nullptr);
  Choose(list, FindTemplate(u"Sub\\", u"Mine"), 1);
  ExpectFrame(dialog, "templates_load");
}

TEST_F(TemplatesGoldenTest, SaveDialog) {
  if (IsSkipped())
    return;
  TemplatesSaveCreate create{};
  create.type = ACCOUNT_TEMPLATE_TYPE_SKILL;
  create.agent = PLAYER;
  const u32 dialog = Dialog(&TempltSaveProc, &create, 50531, 440, 460);
  ASSERT_TRUE(dialog);
  const u32 name = FrameGetChild(dialog, TEMPLATES_SAVE_CHILD_NAME);
  CtlEditSetText(name, u"New build");
  FrameNotify(name, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  ExpectFrame(dialog, "templates_save");
}

TEST_F(TemplatesGoldenTest, ManagerWithItsRenameDialog) {
  if (IsSkipped())
    return;
  u32 type = ACCOUNT_TEMPLATE_TYPE_SKILL;
  const u32 dialog = Dialog(&TempltManageProc, &type, 54203, 420, 340);
  ASSERT_TRUE(dialog);
  u32 page = 0;
  FrameSendMessage(FrameGetChild(dialog, TEMPLATES_MANAGE_CHILD_TABS), 74, FrameMsgValue(0), &page);
  ASSERT_TRUE(page);
  Settle();
  Choose(FrameGetChild(page, TEMPLATES_PAGE_CHILD_LIST), FindTemplate(u"", u"Top"), 1);
  FrameNotify(FrameGetChild(page, TEMPLATES_PAGE_CHILD_RENAME), CTLBTN_NOTIFY_CLICK, 0, 0);
  ASSERT_TRUE(FrameGetChild(page, TEMPLATES_PAGE_CHILD_RENAME_DLG));
  ExpectFrame(dialog, "templates_manage_rename");
}

TEST_F(TemplatesGoldenTest, CodeDialogWithADecodedCode) {
  if (IsSkipped())
    return;
  AccountTemplateDataSkill build{};
  build.profPrimary = 1;
  build.skill[0] = 1;
  build.skill[1] = 2;
  std::u16string code;
  AccountTemplateEncodeSkillCode(build, &code);
  TemplatesCodeCreate create{0, ACCOUNT_TEMPLATE_TYPE_SKILL, code.c_str(), u"Shared build"};
  const u32 dialog = Dialog(&TempltCodeProc, &create, 50526, 440, 300);
  ASSERT_TRUE(dialog);
  ExpectFrame(dialog, "templates_code");
}

TEST_F(TemplatesGoldenTest, OpenStorageMenu) {
  if (IsSkipped())
    return;
  const u32 menu = TemplatesStorageMenuCreate(desk, 0, 70, PLAYER, ACCOUNT_TEMPLATE_TYPE_SKILL, u"SaveLoad");
  ASSERT_TRUE(menu);
  Place(menu, 8, 110, 180, 24);
  const u32 drop = FrameGetChild(menu, TEMPLATES_MENU_CHILD_DROP);
  FrameNotify(FrameGetChild(drop, UI_DROP_MENU_CHILD_BUTTON), 7, 0, 0);  // pressed
  ASSERT_TRUE(FrameGetChild(drop, UI_DROP_MENU_CHILD_LIST)) << "the menu is open";
  Settle();
  ExpectPicture("templates_storage_menu", 256, 144);
}

}  // namespace templates_golden
