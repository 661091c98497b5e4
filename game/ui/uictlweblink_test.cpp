// The links: the URL link's table (row 25 captioned 87523 opening url 51,
// row 26 an assertion) and its click; the web link's page names (a guild's
// blanks as underscores and its other characters escaped, missions by map
// and kind), the addresses, the tooltip's text, a click opening the page,
// and values past their tables refused with the link left as it was.
#include <string>
#include <vector>

#include "base/services/url.h"
#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltextbtn.h"
#include "game/const/consttest_util.h"
#include "game/const/schema/consttables.h"
#include "game/ui/uictlweblink.h"
#include "game/uimsg/uimsg.h"

namespace uictlweblink_test {

using namespace ctltest;

std::vector<std::string>& Opened() {
  static std::vector<std::string> s_opened;
  return s_opened;
}

u32 LaunchRecorder(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_LAUNCH_URL && msg) {
    Opened().push_back(static_cast<const char*>(msg));
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

std::string Address(u32 urlId) {
  char url[512] = {};
  UrlGet(urlId, sizeof(url), url);
  return url;
}

class WebLinkTest : public CtlTextFixture {
 protected:
  void SetUp() override {
    CtlTextFixture::SetUp();
    UrlSetLanguage(0);
    ConstTablesReset();
    ConstTestLoad("mission", "row\ttype\n0\t1\n1\t2\n2\t0\n");
    Opened().clear();
    FrameRegisterMessage(FrameCreate(parent, 0, 90, &LaunchRecorder, nullptr, nullptr),
                         UI_MSG_LAUNCH_URL);
  }
  void TearDown() override {
    CtlTextFixture::TearDown();
    ConstTablesReset();
  }
};

TEST(UrlLink, TheTableOfPages) {
  struct Case {
    u32 row, urlId, caption;
  } cases[] = {{0, 26, 40153}, {11, 4, 12}, {13, 17, 59044}, {24, 50, 87524}, {25, 51, 87523}};
  for (const Case& c : cases) {
    EXPECT_EQ(UiUrlLinkGetRow(c.row).urlId, c.urlId) << c.row;
    EXPECT_EQ(UiUrlLinkGetRow(c.row).caption, c.caption) << c.row;
  }
  EXPECT_ASSERT(UiUrlLinkGetRow(UI_URL_LINK_ROWS), "url < arrsize(s_urlInfo)");
}

TEST_F(WebLinkTest, AUrlLinkOpensItsRowsPage) {
  unsigned_ptr row = 25;
  const u32 link = FrameCreate(parent, 0, 3, &UiCtlUrlProc, &row, nullptr);
  ASSERT_TRUE(link);
  FrameNotify(link, CTL_TEXTBTN_NOTIFY_ACTIVATED, 0, 0);
  FrameSendMessage(link, UI_URL_LINK_MSG_SET_ROW, FrameMsgValue(11), nullptr);
  FrameNotify(link, CTL_TEXTBTN_NOTIFY_ACTIVATED, 0, 0);
  EXPECT_EQ(Opened(), (std::vector<std::string>{Address(51), Address(4)}));
  FrameDestroy(link);
}

TEST_F(WebLinkTest, PageNamesOfEachKindOfTarget) {
  struct Case {
    u32 type, value;
    bool mapFlag;
    std::u16string guild;
    std::string page;
  } cases[] = {
      {UI_WEB_LINK_GUILD, 0, false, u"A B", "Guild:A_B"},
      {UI_WEB_LINK_GUILD, 0, false, u"\u00c4rger & Co", "Guild:%C3%84rger_%26_Co"},
      {UI_WEB_LINK_CHALLENGE, 1439, false, u"", "Game_link:Quest_1439"},
      {UI_WEB_LINK_MISSION, 1, true, u"", "Game_link:Explorable_1"},  // type 2
      {UI_WEB_LINK_MISSION, 0, true, u"", "Game_link:Mission_0"},
      {UI_WEB_LINK_MISSION, 1, false, u"", "Game_link:Outpost_1"},
      {UI_WEB_LINK_SKILL, 12, false, u"", "Game_link:Skill_12"},
      {UI_WEB_LINK_PROFESSION, 3, false, u"", "Game_link:Skills_for_profession_3"},
  };
  for (const Case& c : cases) {
    UiWebLinkTarget t;
    t.type = c.type;
    t.value = c.value;
    t.mapFlag = c.mapFlag;
    t.guildName = c.guild;
    EXPECT_EQ(UiWebLinkPageName(t), c.page) << c.page;
    char wiki[512] = {};
    UrlBuild(URL_ID_WIKI, c.page.c_str(), sizeof(wiki), wiki);
    EXPECT_EQ(UiWebLinkAddress(t), wiki) << c.page;
  }
}

TEST(WebLinkTip, TheAddressWithoutItsSchemeAndOnlyAWikisHost) {
  struct Case {
    const char* address;
    const char* tip;
  } cases[] = {
      {"https://wiki.vardenholm.example/wiki/Guild:A_B", "wiki.vardenholm.example"},
      {"HTTP://wiki.vardenholm.example/wiki/X", "wiki.vardenholm.example"},
      {"https://www.vardenholm.example/en", "www.vardenholm.example/en"},
      {"http://www.vardenholm.example/", "www.vardenholm.example/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UiWebLinkTipText(c.address), c.tip) << c.address;
}

TEST_F(WebLinkTest, AClickOpensTheTargetAndBadValuesLeaveItAsItWas) {
  const u32 link = FrameCreate(parent, 0, 4, &UiCtlWebLinkProc, nullptr, nullptr);
  ASSERT_TRUE(link);
  const u32 child = FrameGetChild(link, 0);
  ASSERT_TRUE(child);
  EXPECT_TRUE(FrameHasTooltip(child));
  UiWebLinkMission badMission = {MISSIONS, 0}, badMap = {1, UI_WEB_LINK_MISSION_MAPS};
  struct Case {
    const char* what;
    u32 msgId;
    void* msg;
    std::string page;  // empty: url id 4
  } cases[] = {
      {"made: the home page", 0, nullptr, ""},
      {"a guild", UI_WEB_LINK_MSG_SET_GUILD, const_cast<char16_t*>(u"A B"), "Guild:A_B"},
      {"an empty guild name", UI_WEB_LINK_MSG_SET_GUILD, const_cast<char16_t*>(u""), "Guild:A_B"},
      {"a skill", UI_WEB_LINK_MSG_SET_SKILL, FrameMsgValue(7), "Game_link:Skill_7"},
      {"a skill past the table", UI_WEB_LINK_MSG_SET_SKILL, FrameMsgValue(SKILLS),
       "Game_link:Skill_7"},
      {"a challenge past the table", UI_WEB_LINK_MSG_SET_CHALLENGE,
       FrameMsgValue(UI_WEB_LINK_CHALLENGES), "Game_link:Skill_7"},
      {"a mission past the table", UI_WEB_LINK_MSG_SET_MISSION, &badMission, "Game_link:Skill_7"},
      {"a map past the mission's", UI_WEB_LINK_MSG_SET_MISSION, &badMap, "Game_link:Skill_7"},
      {"a profession past the table", UI_WEB_LINK_MSG_SET_PROFESSION,
       FrameMsgValue(CHAR_PROFESSIONS), "Game_link:Skill_7"},
      {"a page by number", UI_WEB_LINK_MSG_SET_URL, FrameMsgValue(17), "#17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.msgId)
      FrameSendMessage(link, c.msgId, c.msg, nullptr);
    Opened().clear();
    FrameNotify(child, CTL_TEXTBTN_NOTIFY_ACTIVATED, 0, 0);
    std::string expected;
    if (c.page.empty())
      expected = Address(4);
    else if (c.page[0] == '#')
      expected = Address(u32(std::stoul(c.page.substr(1))));
    else {
      char wiki[512] = {};
      UrlBuild(URL_ID_WIKI, c.page.c_str(), sizeof(wiki), wiki);
      expected = wiki;
    }
    EXPECT_EQ(Opened(), std::vector<std::string>{expected});
  }
  EXPECT_ASSERT(FrameSendMessage(link, UI_WEB_LINK_MSG_SET_URL, FrameMsgValue(URL_ID_NONE),
                                 nullptr),
                "urlId != URL_ID_NONE");
  u32 available = 0;
  FrameSendMessage(link, UI_WEB_LINK_MSG_GET_AVAILABLE, nullptr, &available);
  EXPECT_EQ(available, 1u);
  FrameDestroy(link);
}

}  // namespace uictlweblink_test
