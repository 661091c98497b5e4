// The template store on a folder of the test's own: names cleaned into
// file names, sub-directories, loading what is on disk (names that clean
// alike keep their own files), saving over, renaming and deleting, and the
// UI messages.
#include "game/account/cli/acctstore.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "game/account/cli/acctstoreint.h"
#include "game/uimsg/uimsg.h"
#include "tools/testing/qvtest.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::pair<u32, u32>> s_ui;

u32 Proc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId >= UI_MSG_TEMPLATE_ADDED && hdr->msgId <= UI_MSG_TEMPLATE_CHANGED) {
    s_ui.emplace_back(hdr->msgId, u32(reinterpret_cast<unsigned_ptr>(msg)));
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string{std::istreambuf_iterator<char>(in), {}};
}

class TemplateStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    FrameInitialize(640, 480);
    const u32 frame = FrameCreate(0, 0, 0, &Proc, nullptr, nullptr);
    for (u32 id = UI_MSG_TEMPLATE_ADDED; id <= UI_MSG_TEMPLATE_CHANGED; ++id)
      FrameRegisterMessage(frame, id);
    m_root = fs::temp_directory_path() / ("qv_templates_" + std::to_string(::getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    IAccountTemplateSetUserFolder(m_root.u16string().c_str());
    m_skills = m_root / "Templates/Skills";
    m_skill.profPrimary = 1;
    s_ui.clear();
  }
  void TearDown() override {
    for (u32 type = 0; type < ACCOUNT_TEMPLATE_TYPES; ++type)
      AccountCliTemplateUnloadType(type);
    IAccountTemplateSetUserFolder(nullptr);
    fs::remove_all(m_root);
    FrameShutdown();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }
  void Put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  u32 Find(const char16_t* filter, const std::u16string& name) {
    u32 id = 0;
    while (AccountCliTemplateEnum(ACCOUNT_TEMPLATE_TYPE_SKILL, filter, &id))
      if (AccountCliTemplateGetName(id) == name)
        return id;
    return 0;
  }
  PropContext* m_context = nullptr;
  fs::path m_root, m_skills;
  AccountTemplateDataSkill m_skill{};
};

TEST(TemplateName, Cleaning) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"  ..My:Build?  ", u"MyBuild"}, {u" . . ", u""},        {u"PvP\\Healer", u"PvP\\Healer"},
      {u"a/b<c>|\"*d", u"abcd"},         {u"\tTab\x01Name", u"TabName"},
  };
  for (const auto& [name, want] : cases)
    EXPECT_EQ(AccountTemplateCleanName(name.c_str()), want);
}

TEST_F(TemplateStoreTest, SavesUnderCleanedNamesAndSubFolders) {
  AccountCliTemplateLoadType(ACCOUNT_TEMPLATE_TYPE_SKILL);
  u32 error = 9;
  ASSERT_TRUE(AccountCliTemplateSaveSkill(0, u"  ..My:Build?  ", m_skill, &error));
  EXPECT_EQ(error, ACCOUNT_TEMPLATE_OK);
  EXPECT_EQ(ReadFile(m_skills / "MyBuild.txt"), "OQAAAAAAAAAAAAAA");  // ASCII, no end
  EXPECT_FALSE(AccountCliTemplateSaveSkill(0, u" .. ", m_skill, &error));
  EXPECT_EQ(error, ACCOUNT_TEMPLATE_EMPTY_NAME);
  ASSERT_TRUE(AccountCliTemplateSaveSkill(0, u"PvP\\Healer", m_skill, &error));
  EXPECT_TRUE(fs::exists(m_skills / "PvP" / "Healer.txt"));
  EXPECT_NE(Find(u"PvP\\", u"Healer"), 0u);
  EXPECT_EQ(Find(u"", u"Healer"), 0u);
  // The new folder is catalogued at once; a filter is a prefix, never a
  // folder of the same name further down.
  u32 dir = 0;
  ASSERT_TRUE(AccountCliTemplateDirEnum(ACCOUNT_TEMPLATE_TYPE_SKILL, u"", &dir));
  EXPECT_EQ(std::u16string(AccountCliTemplateDirGetName(dir)), u"PvP");
  ASSERT_TRUE(AccountCliTemplateSaveSkill(0, u"Old\\PvP\\Deep", m_skill, &error));
  EXPECT_EQ(Find(u"PvP\\", u"Deep"), 0u);
  EXPECT_NE(Find(u"Old\\PvP\\", u"Deep"), 0u);
  // Saving again under the same name changes the record in place.
  const u32 id = Find(u"", u"MyBuild");
  s_ui.clear();
  m_skill.profPrimary = 2;
  ASSERT_TRUE(AccountCliTemplateSaveSkill(0, u"mybuild", m_skill, &error));
  EXPECT_EQ(s_ui, (std::vector<std::pair<u32, u32>>{{UI_MSG_TEMPLATE_CHANGED, id}}));
}

// Names whose cleaned form would lead out of the templates folder (an
// absolute path, "..", a drive letter) or hold an empty part are refused
// with error 1, on saving and renaming alike, and nothing is written.
TEST_F(TemplateStoreTest, NamesThatLeaveTheFolderAreRefused) {
  Put(m_skills / "Old.txt", "OQAAAAAAAAAAAAAA");
  AccountCliTemplateLoadType(ACCOUNT_TEMPLATE_TYPE_SKILL);
  s_ui.clear();
  // The test's folder written with backslashes: a name that starts with
  // one would be an absolute path into it.
  std::u16string root = m_root.u16string();
  for (char16_t& c : root)
    if (c == u'/')
      c = u'\\';
  const struct Case {
    const char* what;
    std::u16string name;
  } cases[] = {
      {"a leading backslash", root + u"\\Outside"},
      {"a leading slash", m_root.u16string() + u"/Outside"},
      {"dot-dot parts", u"..\\" + root.substr(1) + u"\\Outside"},
      {"a dot-dot part inside", u"PvP\\..\\Outside"},
      {"a drive letter", u"C:\\Outside"},
      {"a doubled backslash", u"PvP\\\\Healer"},
      {"a trailing backslash", u"PvP\\"},
      {"a blank part", u"PvP\\ \\Healer"},
      {"empty", u""},
  };
  const u32 old = Find(u"", u"Old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    u32 error = 9;
    EXPECT_FALSE(AccountCliTemplateSaveSkill(0, c.name.c_str(), m_skill, &error));
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_EMPTY_NAME);
    error = 9;
    EXPECT_FALSE(AccountCliTemplateRename(old, c.name.c_str(), &error));
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_EMPTY_NAME);
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(m_root))
    if (entry.is_regular_file())
      files.push_back(entry.path());
  EXPECT_EQ(files, std::vector<fs::path>{m_skills / "Old.txt"});
  EXPECT_TRUE(s_ui.empty());
}

TEST_F(TemplateStoreTest, LoadsWhatIsOnDiskUnderItsOwnFileNames) {
  Put(m_skills / "my.build.txt", "OQAAAAAAAAAAAAAA\r\n");
  Put(m_skills / "Equip.txt", "PkJA");
  Put(m_skills / "Sub" / "Deep.txt", "OQAAAAAAAAAAAAAA");
  AccountCliTemplateLoadType(ACCOUNT_TEMPLATE_TYPE_SKILL);
  EXPECT_TRUE(AccountCliTemplateIsReady(ACCOUNT_TEMPLATE_TYPE_SKILL));
  AccountTemplateDataSkill data{};
  u32 error = 9;
  const u32 mybuild = Find(u"", u"mybuild");
  ASSERT_NE(mybuild, 0u);
  EXPECT_TRUE(AccountCliTemplateGetSkillData(mybuild, &data, &error));  // its own file
  EXPECT_FALSE(AccountCliTemplateGetSkillData(Find(u"", u"Equip"), &data, &error));
  EXPECT_EQ(error, ACCOUNT_TEMPLATE_INVALID);
  u32 dir = 0;
  ASSERT_TRUE(AccountCliTemplateDirEnum(ACCOUNT_TEMPLATE_TYPE_SKILL, u"", &dir));
  EXPECT_EQ(std::u16string(AccountCliTemplateDirGetName(dir)), u"Sub");
  // Saving "mybuild" writes the file the record was found under.
  ASSERT_TRUE(AccountCliTemplateSaveSkill(0, u"mybuild", m_skill, &error));
  EXPECT_FALSE(fs::exists(m_skills / "mybuild.txt"));
  AccountCliTemplateUnloadType(ACCOUNT_TEMPLATE_TYPE_SKILL);
  EXPECT_FALSE(AccountCliTemplateIsReady(ACCOUNT_TEMPLATE_TYPE_SKILL));
}

TEST_F(TemplateStoreTest, RenameAndDelete) {
  Put(m_skills / "Old.txt", "OQAAAAAAAAAAAAAA");
  AccountCliTemplateLoadType(ACCOUNT_TEMPLATE_TYPE_SKILL);
  u32 error = 9;
  ASSERT_TRUE(AccountCliTemplateSaveSkill(0, u"Other", m_skill, &error));
  const u32 old = Find(u"", u"Old");
  // Onto an existing name: error 2, nothing changes.
  EXPECT_FALSE(AccountCliTemplateRename(old, u"Other", &error));
  EXPECT_EQ(error, ACCOUNT_TEMPLATE_FILE_ERROR);
  EXPECT_TRUE(fs::exists(m_skills / "Old.txt"));
  // An unread template keeps its real code under the new name.
  ASSERT_TRUE(AccountCliTemplateRename(old, u"New", &error));
  EXPECT_EQ(ReadFile(m_skills / "New.txt"), "OQAAAAAAAAAAAAAA");
  EXPECT_FALSE(fs::exists(m_skills / "Old.txt"));
  const u32 renamed = Find(u"", u"New");
  ASSERT_TRUE(AccountCliTemplateDelete(renamed, &error));
  EXPECT_FALSE(fs::exists(m_skills / "New.txt"));
  EXPECT_EQ(s_ui.back(), (std::pair<u32, u32>{UI_MSG_TEMPLATE_REMOVED, renamed}));
}

}  // namespace
