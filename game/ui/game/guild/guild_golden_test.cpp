// Golden pictures of the guild window over the content's words, art and
// forms on the headless software device (testdata/, QV_GPU_WRITE_GOLDEN=1
// rewrites them): the roster of a guild with its leader, two officers and
// three members (online and offline), and the status page with the message
// of the day and the history.
#include <cstring>
#include <string>

#include "engine/controls/ctlpage.h"
#include "engine/frame/framepriv.h"
#include "game/guild/cli/guildcli.h"
#include "game/guild/cli/guildint.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/context/gmmodulectx.h"
#include "game/ui/game/guild/guild.h"
#include "game/ui/uigolden_util.h"
#include "net/gamemsg/guildmsg.h"

namespace guild_golden {

template <std::size_t N>
void Put(char16_t (&out)[N], const std::u16string& text) {
  std::memset(out, 0, sizeof(out));
  std::memcpy(out, text.data(), std::min(N - 1, text.size()) * 2);
}

class GuildGoldenTest : public uigolden::UiGoldenTest {
 protected:
  void SetUp() override {
    uigolden::UiGoldenTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    if (!PrefIsInitialized()) {
      ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
      PrefInitialize();
    }
    GuildContextCreate();
    GuildCliSetCharacterNameProc([] { return u"Gil Warden"; });
  }
  void TearDown() override {
    GuildCliSetCharacterNameProc(nullptr);
    GuildCliClear();
    GuildContextDestroy();
    uigolden::UiGoldenTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }
  template <class T>
  static void Row(const T& row) {
    IGuildMsgDispatch(&row, nullptr);
  }
  static void Member(const std::u16string& name, u32 rank, u32 status, u32 minutes) {
    GuildMsgMember m{};
    m.id = GUILDMSG_MEMBER_ADD;
    Put(m.name, name);
    Put(m.displayName, name);
    m.rank = rank;
    m.c = status;
    m.a = minutes;
    m.b = 46000;  // a day of 2025
    Row(m);
  }
  // A guild of six, the player an officer.
  static void Guild() {
    GuildMsgInfo info{};
    info.id = GUILDMSG_INFO;
    info.guild = 3;
    info.key[0] = 3;
    Put(info.name, u"Lantern Keepers");
    Put(info.tag, u"LK");
    info.features = 20;
    info.side = 4;
    Row(info);
    Row(GuildMsgOwnGuild{GUILDMSG_OWN_GUILD, 3, {3}, 4});
    Member(u"Wren", 5, 1, 0);
    Member(u"Gil Warden", 4, 1, 0);
    Member(u"Bram Holt", 4, 0, 90);
    Member(u"Ada Vale", 3, 2, 0);
    Member(u"Tove Marr", 3, 0, 45);
    Member(u"Odo Fenn", 3, 0, 3 * 24 * 60);
    Row(GameMsgEmpty{GUILDMSG_ROSTER_LOADED});
  }
  u32 Window() {
    const u32 window = FrameCreate(root, 0x20, 90, &GuildFrameProc, nullptr, u"Guild");
    FrameAddClass(window, &UiCtlDlgProc, 0x59);
    FrameSetTitle(window, TextEncode(1344));
    Place(window, 30, 30, 460, 500);
    return window;
  }
};

TEST_F(GuildGoldenTest, TheRosterByRank) {
  if (IsSkipped())
    return;
  Guild();
  const u32 window = Window();
  ASSERT_NE(FrameGetChild(window, GUILD_CHILD_CONTENT), 0u);
  Settle();
  ExpectFrame(window, "guild_roster");
}

TEST_F(GuildGoldenTest, TheStatusPageWithItsHistory) {
  if (IsSkipped())
    return;
  Guild();
  GuildMsgAnnouncement a{};
  a.id = GUILDMSG_ANNOUNCEMENT;
  Put(a.text, u"Lanterns at dusk by the north gate.");
  Put(a.author, u"Wren");
  Row(a);
  for (const char16_t* line : {u"Ada Vale joined", u"Bram Holt is now an officer"}) {
    GuildMsgText e{GUILDMSG_EVENT, 46000 | (600u << 16), {}};
    Put(e.text, line);
    Row(e);
  }
  GuildContextGet()->selectedPage = 1;
  const u32 window = Window();
  ASSERT_NE(FrameGetChild(window, GUILD_CHILD_CONTENT), 0u);
  Settle();
  ExpectFrame(window, "guild_status");
}

}  // namespace guild_golden
