// Golden pictures of the registrar's and the faction representative's
// pages in the vendor window, over the content's words, art and forms on
// the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1 rewrites
// them): the registration form with a name and tag typed, the guild
// services with one chosen in the detail panel, the tabard designer with
// its three pickers and the doll, and the faction page for a player who
// may give his points and for one who holds too few.
#include <cstring>
#include <string>

#include "base/rtl/time.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctlview.h"
#include "game/char/charcli.h"
#include "game/char/charint.h"
#include "game/const/consttest_util.h"
#include "game/guild/cli/guildcli.h"
#include "game/guild/cli/guildint.h"
#include "game/item/cli/itemtest_util.h"
#include "game/mission/missionint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/uigolden_util.h"
#include "game/ui/uinamecreator.h"
#include "net/gamemsg/charmsg.h"
#include "net/gamemsg/guildmsg.h"
#include "net/gamemsg/itemmsg.h"

namespace vnguild_golden {

constexpr u32 PLAYER = 10;
constexpr u32 OWN_GUILD = 3;
// The files the content's emblem rows name (the interface textures and
// the emblems of their own).
constexpr u32 EMBLEM_FILE_FIRST = 12289, EMBLEM_FILE_LAST = 12297;

template <std::size_t N>
void Put(char16_t (&out)[N], const std::u16string& text) {
  std::memset(out, 0, sizeof(out));
  std::memcpy(out, text.data(), std::min(N - 1, text.size()) * 2);
}

class VnGuildGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    PropContext* context = PropContextGet();
    PropContextSet(nullptr);
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
    PropContextSet(context);
    // The emblems, patterns and colours of the tabards, and the emblems'
    // textures.
    ConstTestLoad("guild", uigolden::ReadContent("const/guild.tsv"));
    for (const ContentLine& line : ContentSplitLines(uigolden::ReadContent("content.txt"))) {
      if (line.words.size() < 3 || line.words[0] != "texture")
        continue;
      const u32 id = u32(std::stoul(line.words[1]));
      if ((id < EMBLEM_FILE_FIRST || id > EMBLEM_FILE_LAST) && (id < 906000 || id > 906005))
        continue;
      std::vector<u8> bytes;
      std::string error;
      ASSERT_TRUE(ContentBuildTexture(uigolden::ReadContent(line.words[2]), line.words[2], &bytes,
                                      &error))
          << error;
      content.Store(id, bytes);
    }
    ConstTestLoad("teamcolor", uigolden::ReadContent("const/teamcolor.tsv"));
    m_items.Open();
    ASSERT_EQ(m_items.link.Send(GameMsgTwoWords{ITEMMSG_INVENTORY_CREATE, PLAYER, 0}), 1);
    ASSERT_EQ(m_items.link.Send(GameMsgTwoWords{ITEMMSG_GOLD_CARRIED_ADD, PLAYER, 12340}), 1);
  }
  void TearDown() override {
    GuildCliClear();
    m_items.Close();
    ConstTablesReset();
    uigolden::UiGoldenTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  // The player in "Lantern Keepers" at a rank, standing with a faction.
  static void InGuild(u32 rank, u32 side, u32 points) {
    GuildMsgInfo info{};
    info.id = GUILDMSG_INFO;
    info.guild = OWN_GUILD;
    info.key[0] = OWN_GUILD;
    Put(info.name, u"Lantern Keepers");
    Put(info.tag, u"LK");
    info.features = 20;
    info.side = side;
    info.points = points;
    IGuildMsgDispatch(&info, nullptr);
    const GuildMsgOwnGuild own{GUILDMSG_OWN_GUILD, OWN_GUILD, {OWN_GUILD}, rank};
    IGuildMsgDispatch(&own, nullptr);
    const GameMsgEmpty loaded{GUILDMSG_ROSTER_LOADED};
    IGuildMsgDispatch(&loaded, nullptr);
  }
  // The vendor window with the one page of a service.
  u32 Window(const VnTransaction& record, float h = 480) {
    const u32 window = FrameCreate(root, 0x20, 72, &VnFrameProc, nullptr, u"Vendor");
    if (!window)
      return 0;
    FrameAddClass(window, &UiCtlDlgProc, 0x59);
    FrameSetForm(window, u"GmView-Vendor");
    FrameSendMessage(window, VN_FRAME_MSG_ADD_SERVICE, const_cast<VnTransaction*>(&record), nullptr);
    Place(window, 20, 20, 520, h);
    return window;
  }
  static u32 PageOf(u32 window) {
    u32 page = 0;
    FrameSendMessage(FrameGetChild(window, VN_FRAME_CHILD_PAGES), CTL_PAGE_MSG_GET_PAGE,
                     FrameMsgValue(0), &page);
    return page;
  }
  ItemTest::LinkedClient m_items;
};

TEST_F(VnGuildGoldenTest, TheRegistrationForm) {
  if (IsSkipped())
    return;
  const VnTransaction record{VN_SERVICE_GUILD_REGISTER, 7, 500, 1, 0, 0, nullptr, 0, nullptr};
  const u32 window = Window(record);
  ASSERT_TRUE(window);
  const u32 page = PageOf(window);
  ASSERT_NE(FrameGetChild(page, VN_GUILD_REGISTER_CHILD_NAMES), 0u) << "no guild: the form";
  const u32 names = CtlViewGetPage(FrameGetChild(page, VN_GUILD_REGISTER_CHILD_NAMES));
  for (auto [creator, text] : {std::pair{VN_GUILD_REGISTER_NAME, u"Lantern Keepers"},
                               std::pair{VN_GUILD_REGISTER_TAG, u"LK"}}) {
    const u32 edit = FrameGetChild(FrameGetChild(names, creator), NAME_CREATOR_CHILD_EDIT);
    CtlEditSetText(edit, text);
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
  }
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(page, VN_GUILD_REGISTER_CHILD_ACCEPT)));
  Settle();
  ExpectFrame(window, "vendor_guild_register");
}

TEST_F(VnGuildGoldenTest, TheServicesWithOneInTheDetailPanel) {
  if (IsSkipped())
    return;
  InGuild(5, 4, 0);
  // Services 1 to 5 and 9 offered; the guild owns 9.
  const VnTransaction record{VN_SERVICE_GUILD_ADD_SERVICE, 7, 0, 1, 0x23E, 0x200, nullptr, 0,
                             nullptr};
  const u32 window = Window(record, 560);
  ASSERT_TRUE(window);
  const u32 page = PageOf(window);
  const u32 list = CtlViewGetPage(FrameGetChild(page, VN_GUILD_ADD_SERVICE_CHILD_LIST));
  FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(1), nullptr);
  Settle();
  EXPECT_TRUE(FrameIsShown(FrameGetChild(page, VN_GUILD_ADD_SERVICE_CHILD_DETAIL)));
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(page, VN_GUILD_ADD_SERVICE_CHILD_BUY)));
  ExpectFrame(window, "vendor_guild_services");
}

TEST_F(VnGuildGoldenTest, TheTabardDesigner) {
  if (IsSkipped())
    return;
  InGuild(5, 4, 0);
  RandomSeed(7, 11);
  const VnTransaction record{VN_SERVICE_GUILD_TABARD, 7, 100, 1, 0, 0, nullptr, 0, nullptr};
  const u32 window = Window(record, 520);
  ASSERT_TRUE(window);
  const u32 page = PageOf(window);
  for (u32 picker : {VN_TABARD_CHILD_COLOR, VN_TABARD_CHILD_EMBLEM, VN_TABARD_CHILD_PATTERN})
    EXPECT_NE(FrameGetChild(page, picker), 0u);
  EXPECT_NE(FrameGetChild(page, VN_TABARD_CHILD_DOLL), 0u);
  Settle();
  Settle();
  EXPECT_TRUE(FrameIsEnabled(FrameGetChild(page, VN_TABARD_CHILD_ACCEPT)));
  ExpectFrame(window, "vendor_guild_tabard");
}

// Faction 0's page: eligible with 6000 points (the confirmation shown, the
// accept button waiting for the name), not with 1200.
TEST_F(VnGuildGoldenTest, TheFactionPageEligibleAndNot) {
  if (IsSkipped())
    return;
  struct Case {
    u32 points;
    bool eligible;
    const char* picture;
  } cases[] = {{6000, true, "vendor_guild_faction"}, {1200, false, "vendor_guild_faction_low"}};
  InGuild(4, 0, 15000);
  Put(IMissionGetState()->characterName, u"Gil Warden");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    const GameMsgTwoWords value{CHARMSG_CHAR_VALUE, 1, c.points};
    ICharMsgDispatch(&value, nullptr);
    const VnTransaction record{VN_SERVICE_GUILD_ADJUST_FACTION, 7, 0, 1, 0, 0, nullptr, 0, nullptr};
    const u32 window = Window(record);
    ASSERT_TRUE(window);
    const u32 page = PageOf(window);
    Settle();
    EXPECT_EQ(FrameIsShown(FrameGetChild(page, VN_FACTION_CHILD_CONFIRM)), c.eligible);
    EXPECT_EQ(FrameIsShown(FrameGetChild(page, VN_FACTION_CHILD_ACCEPT)), c.eligible);
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(page, VN_FACTION_CHILD_ACCEPT)));
    ExpectFrame(window, c.picture);
    FrameDestroy(window);
  }
  Put(IMissionGetState()->characterName, u"");
}

}  // namespace vnguild_golden
