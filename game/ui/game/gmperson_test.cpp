// Person notices: one per type and character name (names equal ignoring
// case), holding the friend's and the guild member's names, gone two
// seconds after they were made; names missing are ignored. The
// announcement window shows its coded text in a scroll view.
#include "game/ui/game/gmperson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "game/ui/uigolden_util.h"

namespace gmperson_test {

class PersonTest : public ::testing::Test {
 protected:
  void SetUp() override { PersonCreate(); }
  void TearDown() override { PersonDestroy(); }
};

TEST_F(PersonTest, NoticesByTypeAndName) {
  struct Step {
    const char* what;
    void (*note)(const char16_t*, const char16_t*);
    const char16_t* name;
    const char16_t* character;
  };
  const Step steps[] = {
      {"a friend goes offline", &PersonFriendNotice0, u"Aria", u"Aria Vale"},
      {"and comes back", &PersonFriendNotice1, u"Aria", u"Aria Vale"},
      {"the guild tells of the same", &PersonGuildMemberNotice1, u"Aria V", u"ARIA VALE"},
      {"another character", &PersonGuildMemberNotice0, u"Bram", u"Bram Holt"},
  };
  for (const Step& s : steps)
    s.note(s.name, s.character);
  const std::vector<PersonNotice> notices = PersonGetNotices();
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0].type, 0u);
  EXPECT_EQ(notices[0].friendName, u"Aria");
  EXPECT_EQ(notices[0].guildMemberName, u"");
  EXPECT_EQ(notices[1].type, 1u);
  EXPECT_EQ(notices[1].characterName, u"Aria Vale") << "the first spelling stays";
  EXPECT_EQ(notices[1].friendName, u"Aria");
  EXPECT_EQ(notices[1].guildMemberName, u"Aria V") << "one notice, both names";
  EXPECT_EQ(notices[2].characterName, u"Bram Holt");
  for (const PersonNotice& n : notices)
    EXPECT_FLOAT_EQ(n.secondsUntilDispatch, PERSON_NOTICE_SECONDS);
}

TEST_F(PersonTest, NoticesGoAfterTwoSecondsAndANewNameKeepsTheCountdown) {
  PersonFriendNotice1(u"Aria", u"Aria Vale");
  PersonUpdate(1.5f);
  PersonFriendNotice1(u"Aria Again", u"Aria Vale");
  PersonGuildMemberNotice1(u"Bram", u"Bram Holt");
  ASSERT_EQ(PersonGetNotices().size(), 2u);
  EXPECT_FLOAT_EQ(PersonGetNotices()[0].secondsUntilDispatch, 0.5f);
  EXPECT_EQ(PersonGetNotices()[0].friendName, u"Aria Again");
  PersonUpdate(0.5f);
  ASSERT_EQ(PersonGetNotices().size(), 1u) << "at 0 the first goes";
  EXPECT_EQ(PersonGetNotices()[0].characterName, u"Bram Holt");
  PersonUpdate(2.0f);
  EXPECT_TRUE(PersonGetNotices().empty());
}

TEST_F(PersonTest, MissingNamesAndResetsLeaveNothing) {
  PersonFriendNotice1(u"", u"Aria Vale");
  PersonGuildMemberNotice0(u"Bram", u"");
  PersonFriendNotice0(nullptr, u"Aria Vale");
  EXPECT_TRUE(PersonGetNotices().empty());
  PersonFriendNotice0(u"Aria", u"Aria Vale");
  PersonReset();
  EXPECT_TRUE(PersonGetNotices().empty());
  PersonDestroy();
  PersonFriendNotice0(u"Aria", u"Aria Vale");  // no context: nothing kept
  PersonUpdate(1.0f);
  EXPECT_TRUE(PersonGetNotices().empty());
  PersonCreate();
}

class AnnouncementTest : public uigolden::UiGoldenTest {};

TEST_F(AnnouncementTest, ShowsItsTextInAScrollView) {
  if (IsSkipped())
    return;
  const std::u16string coded = TextEncodeParams(8, TEXT_PARAM_STR1, u"The valley fair opens today.");
  const u32 dialog = FrameCreate(root, 0x20, 304, &GmAnnouncementProc,
                                 const_cast<char16_t*>(coded.c_str()), nullptr);
  ASSERT_NE(dialog, 0u);
  const u32 view = FrameGetChild(dialog, GM_ANNOUNCEMENT_CHILD_VIEW);
  ASSERT_NE(view, 0u);
  const u32 page = CtlViewGetPage(view);
  ASSERT_NE(page, 0u);
  TArray<char16_t> shown;
  FrameSendMessage(page, CTL_TEXTML_MSG_GET_CODED, nullptr, &shown);
  ASSERT_GT(shown.Count(), 0u);
  EXPECT_EQ(std::u16string(shown.Ptr()), coded);
  FrameDestroy(dialog);
}

}  // namespace gmperson_test
