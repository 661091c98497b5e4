// The template summary and the template list on the frame system, over the
// real clients and a template store in the test's own folder.
#include <gtest/gtest.h>

#include "engine/controls/ctlframelist.h"
#include "game/ui/game/templates/templatestest_util.h"

namespace templatesui_test {

using namespace templatestest;

TEST(TemplatesSummaryOrder, FewestPointsFirst) {
  AccountTemplateDataSkill s{};
  s.attribCount = 3;
  s.attrib[0] = 1, s.attribValue[0] = 12;
  s.attrib[1] = 2, s.attribValue[1] = 10;
  s.attrib[2] = 3, s.attribValue[2] = 12;
  u32 ids[12], values[12];
  TemplatesSummaryAttribOrder(s, ids, values);
  EXPECT_EQ(std::vector<u32>(ids, ids + 3), (std::vector<u32>{2, 3, 1}))
      << "the 10-point attribute first; equal values keep their order, read backwards";
  EXPECT_EQ(std::vector<u32>(values, values + 3), (std::vector<u32>{10, 12, 12}));
  s.attribCount = 99;  // a count past the arrays
  TemplatesSummaryAttribOrder(s, ids, values);
  EXPECT_EQ(values[0], 0u) << "twelve pairs read at most";
  EXPECT_EQ(values[11], 12u);
}

class TemplatesUiTest : public TemplatesTest {
 protected:
  u32 Make(FrameProc proc, u32 styles = 0, void* create = nullptr) {
    const u32 f = FrameCreate(m_frame, styles, 77, proc, create, u"Under");
    EXPECT_NE(f, 0u);
    return f;
  }
  // The entry codes of a list in their order.
  static std::vector<u32> Codes(u32 list) {
    std::vector<u32> codes;
    const u32 page = TemplatesListGetFrameList(list);
    for (u32 c = FrameGetRelative(page, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(page, FRAME_RELATION_NEXT_SIBLING, c))
      codes.push_back(FrameGetChildId(c));
    return codes;
  }
  static TemplatesListSelection Selection(u32 list) {
    TemplatesListSelection s{99, 99};
    FrameSendMessage(list, TEMPLATES_LIST_MSG_SELECTION, nullptr, &s);
    return s;
  }
  static void Select(u32 list, u32 id, u32 isTemplate) {
    const TemplatesListSelection s{id, isTemplate};
    FrameSendMessage(list, TEMPLATES_LIST_MSG_SELECT, const_cast<TemplatesListSelection*>(&s), nullptr);
  }
  static u32 FindTemplate(const char16_t* folder, const std::u16string& name) {
    u32 id = 0;
    while (AccountCliTemplateEnum(ACCOUNT_TEMPLATE_TYPE_SKILL, folder, &id))
      if (AccountCliTemplateGetName(id) == name)
        return id;
    return 0;
  }
  static u32 FindDir(const std::u16string& name, const char16_t* folder = u"") {
    u32 id = 0;
    while (AccountCliTemplateDirEnum(ACCOUNT_TEMPLATE_TYPE_SKILL, folder, &id))
      if (AccountCliTemplateDirGetName(id) == name)
        return id;
    return 0;
  }
};

TEST_F(TemplatesUiTest, SummaryShowsStoredTemplatesAndLetsThemGo) {
  PutFile("Templates/Skills/Mine.txt", "OQAAAAAAAAAAAAAA");
  AccountCliTemplateLoadType(ACCOUNT_TEMPLATE_TYPE_SKILL);
  const u32 id = FindTemplate(u"", u"Mine");
  ASSERT_NE(id, 0u);
  const u32 summary = Make(&TemplatesSummaryProc, TEMPLATES_SUMMARY_STYLE_CODE_BUTTON);
  const std::u16string title = TextEncode(3);
  FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_TITLE, const_cast<char16_t*>(title.c_str()), nullptr);
  FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_STORED, FrameMsgValue(id), nullptr);
  EXPECT_NE(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_SKILL), 0u);
  EXPECT_NE(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_CODE), 0u);
  EXPECT_EQ(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_ERROR), 0u);
  // 74 with 0: no summary, no code button, the title as it was.
  FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_STORED, FrameMsgValue(0), nullptr);
  EXPECT_EQ(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_SKILL), 0u);
  EXPECT_EQ(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_CODE), 0u);
  const u32 titleLine = FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_TITLE);
  ASSERT_NE(titleLine, 0u);
  EXPECT_EQ(StoredText(titleLine), title);
  EXPECT_EQ(FrameGetTextStyle(titleLine), 7u) << "the title in text style 7";
  // 73 after 74 discards the id: its change no longer refreshes.
  FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_STORED, FrameMsgValue(id), nullptr);
  AccountTemplateDataEquip empty{};
  FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_EQUIP, &empty, nullptr);
  EXPECT_NE(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_EQUIP), 0u);
  FrameBroadcastMessage(UI_MSG_TEMPLATE_CHANGED, FrameMsgValue(id), nullptr);
  EXPECT_NE(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_EQUIP), 0u);
  EXPECT_EQ(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_SKILL), 0u);
}

TEST_F(TemplatesUiTest, SummaryReportsUnreadableTemplates) {
  PutFile("Templates/Skills/Broken.txt", "PkJA");  // an equipment code in the skills folder
  AccountCliTemplateLoadType(ACCOUNT_TEMPLATE_TYPE_SKILL);
  const u32 summary = Make(&TemplatesSummaryProc, TEMPLATES_SUMMARY_STYLE_CODE_BUTTON);
  FrameSendMessage(summary, TEMPLATES_SUMMARY_MSG_STORED, FrameMsgValue(FindTemplate(u"", u"Broken")),
                   nullptr);
  EXPECT_NE(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_ERROR), 0u);
  EXPECT_EQ(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_SKILL), 0u);
  EXPECT_EQ(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_CODE), 0u);
  EXPECT_NE(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_TITLE), 0u) << "the name still shows";
}

TEST_F(TemplatesUiTest, TooltipSummaryHasNoCodeButton) {
  PutFile("Templates/Skills/Mine.txt", "OQAAAAAAAAAAAAAA");
  AccountCliTemplateLoadType(ACCOUNT_TEMPLATE_TYPE_SKILL);
  TemplatesTipCreate create{FindTemplate(u"", u"Mine"), PLAYER};
  const u32 tip = Make(&TemplatesTipProc, 0, &create);
  const u32 summary = FrameGetChild(tip, 0);
  ASSERT_NE(summary, 0u);
  EXPECT_NE(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_SKILL), 0u);
  EXPECT_EQ(FrameGetChild(summary, TEMPLATES_SUMMARY_CHILD_CODE), 0u);
}

TEST_F(TemplatesUiTest, ListFoldersDotDotAndSelection) {
  PutFile("Templates/Skills/Mine.txt", "OQAAAAAAAAAAAAAA");
  std::u16string code3;
  AccountTemplateEncodeSkillCode(Skill(3), &code3);
  PutFile("Templates/Skills/Other.txt", std::string(code3.begin(), code3.end()));  // grey for the player
  PutFile("Templates/Skills/Sub/Deep.txt", "OQAAAAAAAAAAAAAA");
  PutFile("Templates/Skills/Sub/Inner/Deeper.txt", "OQAAAAAAAAAAAAAA");
  const u32 list = Make(&TemplatesListProc);
  FrameSendMessage(list, TEMPLATES_LIST_MSG_AGENT, FrameMsgValue(PLAYER), nullptr);
  FrameSendMessage(list, TEMPLATES_LIST_MSG_TYPE, FrameMsgValue(ACCOUNT_TEMPLATE_TYPE_SKILL), nullptr);
  const u32 sub = FindDir(u"Sub"), mine = FindTemplate(u"", u"Mine"),
            other = FindTemplate(u"", u"Other");
  ASSERT_TRUE(sub && mine && other);
  EXPECT_EQ(FrameGetTextStyle(FrameGetChild(list, TEMPLATES_LIST_CHILD_FOLDER)), 3u)
      << "the folder line in text style 3";
  EXPECT_EQ(Codes(list), (std::vector<u32>{sub * 2, mine * 2 + 1, other * 2 + 1}))
      << "no \"..\" at the root; the folder first, the grey template last";
  const TemplatesListSelection none = Selection(list);
  EXPECT_EQ(none.id, 0u);
  EXPECT_EQ(none.isTemplate, 1u);
  Select(list, 0, 0);
  EXPECT_EQ(Selection(list).id, 0u) << "{0, folder} at the root clears";
  Select(list, sub, 0);
  FrameSendMessage(list, TEMPLATES_LIST_MSG_OPEN, nullptr, nullptr);
  char16_t path[ACCOUNT_TEMPLATE_PATH_CHARS] = {};
  FrameSendMessage(list, TEMPLATES_LIST_MSG_GET_PATH, nullptr, path);
  EXPECT_EQ(std::u16string(path), u"\\Sub\\");
  const u32 inner = FindDir(u"Sub\\Inner", u"Sub\\"), deep = FindTemplate(u"Sub\\", u"Deep");
  EXPECT_EQ(Codes(list), (std::vector<u32>{0, inner * 2, deep * 2 + 1})) << "\"..\" first";
  Select(list, 0, 0);
  EXPECT_EQ(Selection(list).isTemplate, 0u) << "{0, folder} below the root selects \"..\"";
  FrameSendMessage(list, TEMPLATES_LIST_MSG_OPEN, nullptr, nullptr);
  FrameSendMessage(list, TEMPLATES_LIST_MSG_GET_PATH, nullptr, path);
  EXPECT_EQ(std::u16string(path), u"\\");
  // A reload keeps the selection; a hero of profession 3 turns Mine grey.
  Select(list, mine, 1);
  FrameSendMessage(list, TEMPLATES_LIST_MSG_RELOAD, nullptr, nullptr);
  const u32 mineAgain = FindTemplate(u"", u"Mine"), otherAgain = FindTemplate(u"", u"Other");
  HeroJoins(0);
  AddCharacter(HERO, CHAR_CLASS_PLAYER + 2);
  Professions(HERO, 3, 0, 0);
  FrameSendMessage(list, TEMPLATES_LIST_MSG_AGENT, FrameMsgValue(HERO), nullptr);
  const std::vector<u32> codes = Codes(list);
  ASSERT_EQ(codes.size(), 3u);
  EXPECT_EQ(codes[1], otherAgain * 2 + 1);
  EXPECT_EQ(codes[2], mineAgain * 2 + 1) << "grey for the hero: last";
}

TEST_F(TemplatesUiTest, ListFollowsTheStore) {
  AccountCliTemplateLoadType(ACCOUNT_TEMPLATE_TYPE_SKILL);
  const u32 list = Make(&TemplatesListProc);
  FrameSendMessage(list, TEMPLATES_LIST_MSG_TYPE, FrameMsgValue(ACCOUNT_TEMPLATE_TYPE_SKILL), nullptr);
  EXPECT_TRUE(Codes(list).empty());
  AccountTemplateDataSkill s = Skill(1);
  u32 error = 9;
  ASSERT_TRUE(AccountCliTemplateSaveSkill(0, u"Beta", s, &error));
  ASSERT_TRUE(AccountCliTemplateSaveSkill(0, u"Alpha", s, &error));
  ASSERT_TRUE(AccountCliTemplateSaveSkill(0, u"Sub\\Hidden", s, &error));
  const u32 alpha = FindTemplate(u"", u"Alpha"), beta = FindTemplate(u"", u"Beta");
  EXPECT_EQ(Codes(list), (std::vector<u32>{alpha * 2 + 1, beta * 2 + 1}))
      << "added in order; one in another folder not listed";
  ASSERT_TRUE(AccountCliTemplateDelete(beta, &error));
  EXPECT_EQ(Codes(list), (std::vector<u32>{alpha * 2 + 1}));
  FrameSendMessage(list, TEMPLATES_LIST_MSG_RELOAD, nullptr, nullptr);
  EXPECT_EQ(Codes(list).size(), 2u) << "after a reload the new folder shows";
}

}  // namespace templatesui_test
