// The road of the screens before play, whole, through the real network
// client against the qvserver program on loopback: the UI state frame with
// its pre-game screen, the login dialog typed into (a wrong password first,
// then the right one), the agreement accepted, the matrix card answered,
// the account's two characters in the selection and in the scene, one
// renamed (event 37) and the other deleted by typing its name (event 33),
// and Play (event 35): the state frame's travel request goes out with its
// network wait up. Then, with the game modules running and the demo
// content served, Play goes on into the world: the loading screen, the
// valley's map, the game view with the own character's agent view; and on
// the game map the quest giver clicked, an effect in the effect monitor
// and the way back after the server drops the connection with reason 7;
// the own character composited from its kit walking with footprints and
// marker-grid entries, the prowler targeted and struck with a cast skill;
// the chest's item on the ground with its marker and nameplate.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <fstream>
#include <regex>
#include <unistd.h>
#include <sys/wait.h>
#include <signal.h>
#include <fcntl.h>
#include <chrono>
#include <functional>
#include <thread>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/os/install/install.h"
#include "base/rtl/bytes.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/event/event.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametest.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "engine/gr/grtrans.h"
#include "engine/text/text.h"
#include "game/agent/agent.h"
#include "engine/map/map.h"
#include "base/rtl/file.h"
#include "game/account/cli/accountcli.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avchar.h"
#include "game/agentview/avcharaction.h"
#include "game/agentview/avfootprint.h"
#include "game/agentview/avgadget.h"
#include "game/agentview/avmanager.h"
#include "game/composite/composite.h"
#include "game/composite/data/compositedata.h"
#include "game/char/charcli.h"
#include "game/chat/chatlog.h"
#include "game/cinematic/cinecli.h"
#include "game/comm/commcli.h"
#include "game/gadget/gadgetcli.h"
#include "game/guild/cli/guildcli.h"
#include "game/friend/friend.h"
#include "game/item/cli/itemcli.h"
#include "game/mission/missioncli.h"
#include "game/mission/missionint.h"
#include "game/party/cli/partycli.h"
#include "game/trade/cli/tradecli.h"
#include "game/agentview/avselect.h"
#include "game/ui/game/camera/gmcamera.h"
#include "game/ui/game/compass/compass.h"
#include "game/ui/game/controls/gmeffect.h"
#include "game/ui/game/gmblurb.h"
#include "game/ui/game/gmcinematic.h"
#include "game/ui/game/gmmissionpanels.h"
#include "game/ui/game/gmchat.h"
#include "game/ui/game/gmchatlog.h"
#include "game/ui/game/gmcompletion.h"
#include "game/ui/game/gmitemhelpers.h"
#include "game/ui/game/gmitemsplit.h"
#include "game/ui/game/gmnpc.h"
#include "game/ui/game/gmvote.h"
#include "game/ui/game/gmdeckbuilder.h"
#include "game/ui/game/gmskilldlg.h"
#include "game/ui/game/controls/gmctlsklist.h"
#include "game/ui/game/controls/gmctlsklistgroup.h"
#include "game/ui/game/gmstartmenu.h"
#include "game/ui/game/gmview.h"
#include "game/ui/game/gmfriends.h"
#include "game/ui/game/gmtrade.h"
#include "game/ui/game/gmtradecart.h"
#include "game/ui/game/gmgoldedit.h"
#include "game/ui/game/gmviewkey.h"
#include "game/ui/game/gmviewstate.h"
#include "game/ui/loading/ldframe.h"
#include "game/const/const.h"
#include "game/const/constqct.h"
#include "game/download/download.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/account/actctllogin.h"
#include "game/ui/account/actdlgconciseskilltextoffer.h"
#include "game/ui/account/actdlgeula.h"
#include "game/ui/account/actcreate.h"
#include "game/ui/account/actcremail.h"
#include "game/ui/account/actdlglogin.h"
#include "game/ui/account/actfrlogin.h"
#include "game/ui/account/actmatrixcard.h"
#include "game/ui/account/actmotd.h"
#include "game/ui/account/acttest_util.h"
#include "game/ui/char/uichselect.h"
#include "game/ui/char/uichsummary.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uidistrict.h"
#include "game/ui/game/charcreate/charcreate.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/uichartype.h"
#include "game/ui/uidistrictcounts.h"
#include "game/ui/uierror.h"
#include "engine/controls/ctltextml.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/text/text.h"
#include "game/ui/uiapi.h"
#include "game/ui/uicontext.h"
#include "game/ui/uigame.h"
#include "game/ui/uioptkeys.h"
#include "game/ui/uiroot.h"
#include "game/ui/dialog/dlgkey.h"
#include "game/ui/dialog/dlgoptions.h"
#include "game/ui/dialog/dlgoptsound.h"
#include "game/pref/pref.h"
#include "game/ui/uiscreen.h"
#include "game/ui/uinamecreator.h"
#include "game/ui/uipregame.h"
#include "game/ui/uireconnect.h"
#include "net/cli/netcli_eventtest.h"
#include "net/cli/netcli_testutil.h"
#include "game/ui/controls/uictldropmenu.h"
#include "game/ui/game/gmcoreaction.h"
#include "game/ui/game/gmweaponbar.h"
#include "game/ui/game/gmagentcommander.h"
#include "game/ui/game/gmagentstatus.h"
#include "game/ui/game/gmheroslots.h"
#include "game/ui/game/gmskbar.h"
#include "game/ui/game/gmskmonitor.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/map/gmmapmarker.h"
#include "game/ui/game/map/gmmapreveal.h"
#include "game/ui/game/map/gmmapwindow.h"
#include "game/ui/game/map/gmmaptag.h"
#include "game/ui/game/map/gmmapworld.h"
#include "game/ui/game/gmdye.h"
#include "game/ui/game/gmstylist.h"
#include "engine/controls/ctlpage.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/game/guild/guild.h"
#include "game/ui/game/party/ptbuttons.h"
#include "game/ui/game/party/ptframe.h"
#include "game/ui/game/party/ptroster.h"
#include "game/ui/game/party/ptsearch.h"
#include "game/ui/game/quest/questlog.h"
#include "game/ui/game/score/score.h"
#include "game/ui/game/templates/templates.h"
#include "game/const/conststartup.h"
#include "game/ui/game/attributes/attributes.h"
#include "game/ui/game/autotourn/autotourn.h"
#include "game/ui/game/book/book.h"
#include "game/ui/game/inventory/invaccount.h"
#include "game/ui/game/inventory/invequipment.h"
#include "game/ui/game/gmgoldsplit.h"
#include "game/ui/game/inventory/inventory.h"
#include "game/ui/game/inventory/invsalvage.h"
#include "game/ui/game/observe/obgame.h"
#include "game/ui/game/pvpitem/pvpitem.h"
#include "game/ui/game/pvpitem/pvpitemlist.h"
#include "game/ui/game/credits/credits.h"
#include "game/ui/game/feat/featboard.h"

namespace {

using namespace frametest;

constexpr const char* EMAIL = "road@example.org";
constexpr const char16_t* EMAIL16 = u"road@example.org";
constexpr const char* PASSWORD = "lantern quarry seven";
constexpr const char16_t* PASSWORD16 = u"lantern quarry seven";

// A matrix card whose cell c holds the three digits of 100 + c.
std::string DigitCard() {
  std::string text;
  for (u32 c = 0; c < 81; ++c)
    text += std::to_string(100 + c) + (c % 9 == 8 ? "\n" : " ");
  return text;
}

class PregameRoadTest : public NetCliEventTest, protected ActEditKeys {
 protected:
  void SetUp() override {
    NetCliEventTest::SetUp();
    m_install = std::make_unique<CInstallFolder>(-1);
    UiCtlSetPrefFlagProc([](u32) { return false; });
    UiNameCreatorSetTerritoryProc([] { return s32(0); });
    UiContextCreate();
    UiSetStartRecord(UiStartRecord{});
  }
  void TearDown() override {
    // The game started the preference store in the context; the next
    // test's windows must not find it running with its flush timer.
    if (m_context)
      Within([this] {
        FrameShutdown();
        StopGame();
        IPref::ResetForTests();
      });
    if (m_device)
      HandleClose(m_device);
    m_recorder.reset();
    UiStartRecordClear();
    UiContextDestroy();
    UiNameCreatorSetTerritoryProc(nullptr);
    UiCtlSetPrefFlagProc(nullptr);
    NetCliEventTest::TearDown();
    // The state frame's download modes asked for manifests of a file client
    // that never ran: nothing of them is left for the next test.
    DownloadShutdown();
    m_install.reset();
  }

  std::u16string MatrixAnswer(const NetPosted& login) {
    std::u16string answer;
    for (u32 i = 0; i < 3; ++i) {
      const std::string cell = std::to_string(100 + ByteGet32(login.data.data() + 292 + 4 * i));
      answer += std::u16string(cell.begin(), cell.end());
    }
    return answer;
  }

  // The demo account on the server, with a second player's `other` account
  // when given, and the server started; false when one step failed (the
  // server's process says why).
  static bool StartServer(CQvServerProcess& server, const char* other = nullptr,
                          const char* otherPassword = "second player password") {
    return server.AddAccount(EMAIL, PASSWORD) &&
           (!other || server.AddAccount(other, otherPassword)) && server.Start();
  }

  // The account's two characters, stored through the login service with
  // summaries from the encoder.
  void StoreCharacters() {
    Within([] { NetCliLogin(EMAIL16, PASSWORD16, u""); });
    const NetPosted* login = Await(NET_EVENT_LOGIN);
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->Error(), 0);
    ASSERT_NE(ByteGet32(login->data.data() + 288), 0u) << "the account has a matrix card";
    const std::u16string answer = MatrixAnswer(*login);
    Within([&] { NetCliSubmitMatrixCard(answer.c_str()); });
    const NetPosted* card = Await(NET_EVENT_MATRIX_CARD);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->Error(), 0);
    for (const char16_t* name : {u"Al Dorne", u"Bea Torr"}) {
      UiChSummary summary;
      UiChSummaryInit(&summary);
      summary.level = 5;
      std::vector<u8> bytes;
      UiChSummaryEncode(summary, &bytes);
      CreateCharacter(name, bytes);
      if (HasFatalFailure())
        return;
    }
    Within([] { NetCliLogout(); });
  }

  // The interface as the client stands it up: the UI state frame under a
  // test root, which starts with the pre-game screen in its login view.
  void StartInterface() {
    Within([&] {
      // The client's preference store (its defaults: no local section).
      PrefInitialize();
      m_recorder = std::make_unique<CGrRecorder>();
      m_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
      FrameInitialize(static_cast<HandleRec*>(m_device));
      m_parent = FrameCreate(0, 0, 0, &TestProc, nullptr, nullptr);
      Place(m_parent, 0, 0, 1024, 768);
      m_game = FrameCreate(m_parent, 0, 2, &UiStateFrameProc, nullptr, u"Game");
      Place(m_game, 0, 0, 1024, 768);
      PlaceLogin();
    });
    ASSERT_TRUE(m_login && m_dialog && m_account && m_password);
  }

  // Places the pre-game screen's login view and finds its dialog's edit
  // fields. No form file here: the dialog and its fields get places of
  // their own. Runs in the client's thread.
  void PlaceLogin() {
    Place(Pregame(), 0, 0, 1024, 768);
    m_login = FrameGetChild(Pregame(), UI_PREGAME_CHILD_LOGIN);
    Place(m_login, 0, 0, 1024, 768);
    m_dialog = FrameGetChild(m_login, DLG_LOGIN + ACT_FR_LOGIN_DIALOG_CHILD);
    Place(m_dialog, 0, 0, 400, 300);
    const u32 page = FrameGetChild(m_dialog, ACT_DLG_LOGIN_PAGE);
    const u32 control = FrameGetChild(page, 0);
    Place(page, 10, 100, 380, 190);
    Place(control, 0, 0, 380, 190);
    m_account = FrameGetChild(control, ACT_LOGIN_EDIT_ACCOUNT);
    m_password = FrameGetChild(control, ACT_LOGIN_EDIT_PASSWORD);
    Place(m_account, 10, 120, 300, 24);
    Place(m_password, 10, 60, 300, 24);
    FrameLayoutPass();
  }

  u32 Pregame() const { return FrameGetChild(m_game, UI_STATE_CHILD_PREGAME); }
  u32 Select() const { return FrameGetChild(Pregame(), UI_PREGAME_CHILD_SELECT); }
  u32 Step(u32 dialog) {
    u32 frame = 0;
    Within([&] { frame = FrameGetChild(m_login, dialog + ACT_FR_LOGIN_DIALOG_CHILD); });
    return frame;
  }
  u32 State() {
    u32 state = 0;
    Within([&] { state = UiGetState(); });
    return state;
  }
  std::vector<std::u16string> Scene() {
    std::vector<std::u16string> names;
    Within([&] {
      for (const UiPregameSlotView& slot : UiPregameGetSlots())
        if (slot.hasModel)
          names.push_back(slot.name);
    });
    std::sort(names.begin(), names.end());
    return names;
  }

  static void Place(u32 frameId, float x, float y, float w, float h) {
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(frameId, pos, size);
  }
  void LogIn(const std::u16string& password) {
    Within([&] {
      FrameSendMessage(m_dialog, ACT_DLG_LOGIN_MSG_CLEAR, nullptr, nullptr);
      Type(m_account, EMAIL16);
      Type(m_password, password);
      ASSERT_TRUE(FrameIsEnabled(FrameGetChild(m_dialog, ACT_DLG_LOGIN_BTN_LOGIN)));
      FrameNotify(FrameGetChild(m_dialog, ACT_DLG_LOGIN_BTN_LOGIN), CTLBTN_NOTIFY_CLICK, 0, 0);
    });
  }

  // What a fixture that enters the world stops once the frames are gone.
  virtual void StopGame() {}

  std::unique_ptr<CInstallFolder> m_install;
  std::unique_ptr<CGrRecorder> m_recorder;
  HHandle m_device = nullptr;
  u32 m_parent = 0, m_game = 0, m_login = 0, m_dialog = 0, m_account = 0, m_password = 0;
};

TEST_F(PregameRoadTest, FromTheLoginToPlay) {
  CQvServerProcess server;
  const std::string card = server.WriteFile("card.txt", DigitCard());
  // The account has accepted no agreement and answers a matrix card.
  ASSERT_TRUE(server.AddAccount(EMAIL, PASSWORD, {"--eula-version", "0", "--matrix-card", card}));
  ASSERT_TRUE(server.Start());
  StartClient(u"127.0.0.1");
  ASSERT_NE(Await(NET_EVENT_SERVER_HELLO), nullptr);
  StoreCharacters();
  if (HasFatalFailure())
    return;
  StartInterface();
  if (HasFatalFailure())
    return;
  EXPECT_EQ(State(), UI_STATE_PREGAME_LOGIN);

  // A wrong password: the server's code in the error dialog, the login
  // dialog usable once it is closed.
  LogIn(u"wrong password");
  const NetPosted* refused = Await(NET_EVENT_LOGIN);
  ASSERT_NE(refused, nullptr);
  EXPECT_NE(refused->Error(), 0) << "the server's code";
  u32 error = 0;
  ASSERT_TRUE(PumpUntil([&] {
    Within([&] { error = FrameGetChild(m_dialog, ACT_DLG_LOGIN_MESSAGE); });
    return error != 0;
  }));
  Within([&] {
    EXPECT_FALSE(FrameIsEnabled(m_dialog));
    FrameNotify(error, 6, 0, 0);
    EXPECT_TRUE(FrameIsEnabled(m_dialog));
    EXPECT_EQ(Text(m_account), EMAIL16);
    EXPECT_EQ(Text(m_password), u"");
  });

  // The right password: the agreement, then the matrix card.
  LogIn(PASSWORD16);
  const NetPosted* login = Await(NET_EVENT_LOGIN);
  ASSERT_NE(login, nullptr);
  ASSERT_EQ(login->Error(), 0);
  const u32 version = ConstEulaGet(1)->version;
  if (version) {
    ASSERT_TRUE(PumpUntil([&] { return Step(DLG_EULA) != 0; })) << "the agreement";
    const u32 eula = Step(DLG_EULA);
    Within([&] { FrameNotify(eula, ACT_EULA_NOTIFY_ACCEPTED, version, 0); });
  }
  ASSERT_TRUE(PumpUntil([&] { return Step(DLG_MATRIX_CARD) != 0; })) << "the matrix card";
  const u32 matrix = Step(DLG_MATRIX_CARD);
  const std::u16string answer = MatrixAnswer(*login);
  Within([&] {
    Type(FrameGetChild(matrix, ACT_MATRIX_CHILD_EDIT), answer);
    FrameNotify(FrameGetChild(matrix, ACT_MATRIX_CHILD_SUBMIT), CTLBTN_NOTIFY_CLICK, 0, 0);
  });
  // Handed over: the selection lists both characters, which stand in the
  // scene.
  ASSERT_TRUE(PumpUntil([&] { return State() == UI_STATE_PREGAME_CHAR_SELECT; }))
      << "the selection";
  EXPECT_EQ(Scene(), (std::vector<std::u16string>{u"Al Dorne", u"Bea Torr"}));

  // Rename Bea (the name the server refused, event 37).
  u32 dialog = 0;
  Within([&] {
    char16_t name[] = u"Bea Torr";
    dialog = FrameCreate(Select(), 48, UI_CHAR_SELECT_FORCED_RENAME_DIALOG, &UiChRenameForcedProc,
                         name, nullptr);
    const u32 edit = FrameGetChild(FrameGetChild(dialog, 4), NAME_CREATOR_CHILD_EDIT);
    CtlEditSetText(edit, u"Bea Corr");
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    ASSERT_TRUE(FrameIsEnabled(FrameGetChild(dialog, 1)));
    FrameSendMessage(FrameGetChild(dialog, 1), CTLBTN_MSG_CLICK, nullptr, nullptr);
  });
  const NetPosted* renamed = Await(NET_EVENT_RENAME_CHARACTER);
  ASSERT_NE(renamed, nullptr);
  EXPECT_EQ(renamed->Error(), 0);
  EXPECT_TRUE(PumpUntil([&] {
    return Scene() == std::vector<std::u16string>{u"Al Dorne", u"Bea Corr"};
  })) << "the scene's slot takes the new name";

  // Delete Al by typing the name (event 33).
  Within([&] {
    FrameSendMessage(Select(), UI_CHAR_SELECT_MSG_SELECT, const_cast<char16_t*>(u"Al Dorne"),
                     nullptr);
    FrameSendMessage(FrameGetChild(Select(), UI_CHAR_SELECT_DELETE), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
    const u32 confirm = FrameGetChild(Select(), UI_CHAR_SELECT_DELETE_DIALOG);
    ASSERT_TRUE(confirm);
    const u32 edit = FrameGetChild(confirm, 1);
    CtlEditSetText(edit, u"al dorne");
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    FrameSendMessage(FrameGetChild(confirm, 2), CTLBTN_MSG_CLICK, nullptr, nullptr);
  });
  const NetPosted* deleted = Await(NET_EVENT_DELETE_CHARACTER);
  ASSERT_NE(deleted, nullptr);
  EXPECT_EQ(deleted->Error(), 0);
  EXPECT_TRUE(PumpUntil([&] { return Scene() == std::vector<std::u16string>{u"Bea Corr"}; }))
      << "the deleted character leaves the scene";

  // Play Bea (not the account's current character: event 35).
  Within([&] {
    FrameSendMessage(Select(), UI_CHAR_SELECT_MSG_SELECT, const_cast<char16_t*>(u"Bea Corr"),
                     nullptr);
    FrameSendMessage(FrameGetChild(Select(), UI_CHAR_SELECT_PLAY), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
  });
  const NetPosted* played = Await(NET_EVENT_PLAY_CHARACTER);
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->Error(), 0);
  ASSERT_TRUE(PumpUntil([&] {
    u32 wait = 0;
    Within([&] { wait = FrameGetChild(m_game, UI_STATE_CHILD_TRAVEL_WAIT); });
    return wait != 0;
  })) << "the travel request's network wait";
  Within([&] {
    EXPECT_EQ(UiStateGetTravelRequest().kind, UI_TRAVEL_MISSION);
    EXPECT_FALSE(FrameIsEnabled(Pregame())) << "the screens wait for the map";
  });
  EXPECT_EQ(server.Log().find(PASSWORD), std::string::npos);
}

// A new login made in the creation wizard, opened from the login dialog's
// link, is one the login dialog then logs in with.
TEST_F(PregameRoadTest, ANewLoginMadeInTheWizardLogsIn) {
  CQvServerProcess server;
  ASSERT_TRUE(server.Start());
  StartClient(u"127.0.0.1");
  ASSERT_NE(Await(NET_EVENT_SERVER_HELLO), nullptr);
  StartInterface();
  if (HasFatalFailure())
    return;
  const std::u16string email = u"wren@example.org", password = u"brass kettle nine";
  u32 wizard = 0;
  Within([&] {
    FrameNotify(FrameGetChild(m_dialog, ACT_DLG_LOGIN_BTN_CREATE), CTL_TEXTBTN_NOTIFY_ACTIVATED,
                0, 0);
    wizard = FrameGetChild(m_game, UI_STATE_CHILD_ACCOUNT_CREATE);
  });
  ASSERT_NE(wizard, 0u) << "the link opens the creation wizard";
  EXPECT_EQ(State(), UI_STATE_ACCOUNT);
  Within([&] {
    const u32 page = FrameGetChild(wizard, ACT_CREATE_LOGIN);
    FrameSendMessage(FrameGetChild(page, ACT_CREATE_LOGIN_BTN_CREATE), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
    FrameSendMessage(FrameGetChild(wizard, ACT_CREATE_BTN_NEXT), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
    const u32 fields = FrameGetChild(wizard, ACT_CREATE_EMAIL);
    ASSERT_NE(fields, 0u);
    Type(FrameGetChild(fields, ACT_CR_EMAIL_EDIT), email);
    Type(FrameGetChild(fields, ACT_CR_EMAIL_VERIFY_EDIT), email);
    Type(FrameGetChild(fields, ACT_CR_PASSWORD_EDIT), password);
    Type(FrameGetChild(fields, ACT_CR_PASSWORD_VERIFY_EDIT), password);
    const u32 create = FrameGetChild(wizard, ACT_CREATE_BTN_CREATE);
    ASSERT_TRUE(FrameIsEnabled(create));
    FrameSendMessage(create, CTLBTN_MSG_CLICK, nullptr, nullptr);
    EXPECT_NE(FrameGetChild(wizard, ACT_CREATE_NET_WAIT), 0u);
  });
  const NetPosted* made = Await(NET_EVENT_CREATE_ACCOUNT);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->Error(), 0);
  u32 message = 0;
  ASSERT_TRUE(PumpUntil([&] {
    Within([&] { message = FrameGetChild(wizard, ACT_CREATE_MESSAGE); });
    return message != 0;
  })) << "the wizard says the login is ready";
  // Its acknowledgement closes the wizard, which fades out, and the login
  // screen is back.
  Within([&] {
    FrameNotify(message, 6, 0, 0);
    for (int i = 0; i < 2; ++i) {
      FrameLayoutPass();
      FrameContentTick(0.3f);
    }
    EXPECT_EQ(FrameGetChild(m_game, UI_STATE_CHILD_ACCOUNT_CREATE), 0u);
  });
  EXPECT_EQ(State(), UI_STATE_PREGAME_LOGIN);
  Within([&] {
    FrameSendMessage(m_dialog, ACT_DLG_LOGIN_MSG_CLEAR, nullptr, nullptr);
    Type(m_account, email);
    Type(m_password, password);
    FrameNotify(FrameGetChild(m_dialog, ACT_DLG_LOGIN_BTN_LOGIN), CTLBTN_NOTIFY_CLICK, 0, 0);
  });
  const NetPosted* login = Await(NET_EVENT_LOGIN);
  ASSERT_NE(login, nullptr);
  ASSERT_EQ(login->Error(), 0) << "the new login logs in";
  // A new login has accepted no agreement yet.
  const u32 version = ConstEulaGet(1)->version;
  if (version) {
    ASSERT_TRUE(PumpUntil([&] { return Step(DLG_EULA) != 0; })) << "the agreement";
    const u32 eula = Step(DLG_EULA);
    Within([&] { FrameNotify(eula, ACT_EULA_NOTIFY_ACCEPTED, version, 0); });
  }
  EXPECT_TRUE(PumpUntil([&] { return State() != UI_STATE_PREGAME_LOGIN; }))
      << "the login screen hands over";
  EXPECT_EQ(server.Log().find("brass kettle"), std::string::npos);
}

// The concise skill descriptions are offered at a log-in while the
// account's preference 37 says the offer is pending: the flag set in one
// session reaches the login service with the account's preferences, and
// the next log-in opens the offer (the UI state frame's child 7).
TEST_F(PregameRoadTest, APendingConciseOfferOpensAtTheNextLogIn) {
  CQvServerProcess server;
  ASSERT_TRUE(StartServer(server));
  StartClient(u"127.0.0.1");
  ASSERT_NE(Await(NET_EVENT_SERVER_HELLO), nullptr);
  StartInterface();
  if (HasFatalFailure())
    return;
  LogIn(PASSWORD16);
  const NetPosted* first = Await(NET_EVENT_LOGIN);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->Error(), 0);
  const u32 version = ConstEulaGet(1)->version;
  ASSERT_TRUE(PumpUntil([&] {
    if (const u32 eula = version ? Step(DLG_EULA) : 0)
      Within([&] { FrameNotify(eula, ACT_EULA_NOTIFY_ACCEPTED, version, 0); });
    return State() != UI_STATE_PREGAME_LOGIN;
  })) << "handed over";
  auto offer = [&] {
    u32 child = 0;
    Within([&] { child = FrameGetChild(m_game, UI_STATE_CHILD_CONCISE_OFFER); });
    return child;
  };
  EXPECT_EQ(offer(), 0u) << "nothing pending: no offer";

  // The flag set; the account's preferences are written a few seconds
  // later, and logging out waits for the login service to have them.
  const size_t uploads = Count(NET_EVENT_ACCOUNT_DATA);
  Within([] { PrefSetFlag(ACT_CONCISE_PREF_PENDING, 1); });
  ASSERT_TRUE(PumpUntil([&] { return Count(NET_EVENT_ACCOUNT_DATA) > uploads; }))
      << "the account's preferences stored";
  Within([] { NetCliLogout(); });
  u32 steps = 0;
  PumpUntil([&] { return ++steps > 50; });

  Within([] {
    // What this session knew of the flag goes; the login brings it back.
    PrefSetFlag(ACT_CONCISE_PREF_PENDING, 0);
    NetCliLogin(EMAIL16, PASSWORD16, u"");
  });
  const NetPosted* login = Await(NET_EVENT_LOGIN);
  ASSERT_NE(login, nullptr);
  ASSERT_EQ(login->Error(), 0);
  const std::vector<u8> record = login->data;
  Within([&] {
    FrameNotify(Pregame(), UI_PREGAME_NOTIFY_LOGGED_IN, 0, unsigned_ptr(record.data()));
    EXPECT_EQ(PrefGetFlag(ACT_CONCISE_PREF_PENDING), 1u) << "the account's stored flag";
  });
  const u32 opened = offer();
  ASSERT_NE(opened, 0u) << "the offer at log-in";
  // Keeping the full form clears the offer for good.
  Within([&] {
    FrameSendMessage(FrameGetChild(opened, ACT_CONCISE_CHILD_KEEP_FULL), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
    EXPECT_EQ(PrefGetFlag(ACT_CONCISE_PREF_PENDING), 0u);
    EXPECT_EQ(PrefGetFlag(ACT_CONCISE_PREF_CONCISE), 0u);
  });
  EXPECT_TRUE(PumpUntil([&] { return offer() == 0; })) << "the offer closes";
}

// The loading screen's download services: no file client runs here, the
// client's archive already holds the content.
const LdDownloadOps NO_DOWNLOADS = {
    [] {}, [] {}, [](bool, bool) {}, [] {},
    [](u32* stamp, u32* percent, u32* state, u32* bytes, u32* rate, s32* remaining) {
      *stamp = *percent = *state = *bytes = *rate = 0;
      *remaining = -1;
    }};

// The archive's form file (the windows' and HUD controls' places).
constexpr u32 FILE_FORMS = 96337;

// The page of the vendor window's tabs at index (0 while the window or
// the page is not there). Called within the client's context.
u32 ActRoadVendorPage(u32 view, u32 index, u32 dialog = DLG_VENDOR) {
  const u32 window = FrameGetChild(view, CONTROL_DIALOG_FIRST + dialog);
  const u32 pages = window ? FrameGetChild(window, VN_FRAME_CHILD_PAGES) : 0;
  u32 page = 0;
  if (pages)
    FrameSendMessage(pages, CTL_PAGE_MSG_GET_PAGE, FrameMsgValue(index), &page);
  return page;
}

// The agent standing at a scene's point (a whole-unit place), 0 when none.
// Called within the client's context.
u32 ActRoadAgentAt(float x, float y) {
  for (u32 agent = 1; agent < 0x10000; ++agent) {
    if (!AgentExists(agent) || !AvValidate(agent))
      continue;
    float at[2];
    AgentGetPosition(at, agent);
    if (std::fabs(at[0] - x) < 1.0f && std::fabs(at[1] - y) < 1.0f)
      return agent;
  }
  return 0;
}

// How many of the own party's players the party window's roster `page`
// lists. Called within the client's context.
u32 ActRoadRosterCount(u32 page) {
  const u32 list = FrameGetChild(page, PT_ROSTER_LIST_PLAYERS);
  u32 n = 0;
  for (u32 i = 0; list && i < PartyCliGetPlayerCount(0); ++i) {
    const PartyPlayer* p = PartyCliGetPlayer(0, i);
    u32 item = 0;
    if (p)
      FrameSendMessage(list, CTL_FRAMELIST_MSG_ITEM_FRAME, FrameMsgValue(p->player), &item);
    n += item ? 1 : 0;
  }
  return n;
}

// The sounds the vendor window plays, in order.
std::vector<u32> s_roadVendorSounds;

// The root's handling of UI_MSG_LEAVE_GAME, on the test's root.
u32 RootLeaveProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_LEAVE_GAME)
    return UiRootFrameProc(hdr, msg, param);
  return FrameCallBaseProc(hdr, msg, param);
}

// Play into the world: the game layer and the item, account and social
// clients run as the client starts them, the server serves the demo
// content and the client's archive is a copy of it (the map bloated from
// it on first use).
class WorldRoadTest : public PregameRoadTest {
 protected:
  void SetUp() override {
    PregameRoadTest::SetUp();
    char dir[] = "/tmp/actworldXXXXXX";
    ASSERT_TRUE(::mkdtemp(dir));
    m_dir = dir;
    std::filesystem::copy_file(QV_CONTENT_ARCHIVE, m_dir + "/Qv.dat");
    LdFrameSetDownloadOps(&NO_DOWNLOADS);
  }
  void TearDown() override {
    PregameRoadTest::TearDown();
    LdFrameSetDownloadOps(nullptr);
    if (!m_dir.empty())
      std::filesystem::remove_all(m_dir);
  }
  // The client against the local server: the game started on the work
  // folder's archive and the server's hello in.
  void Connect() {
    StartClient(u"127.0.0.1");
    StartGame();
    if (HasFatalFailure())
      return;
    ASSERT_NE(Await(NET_EVENT_SERVER_HELLO), nullptr);
  }
  void StartGame() {
    Within([this] {
      const std::string path = m_dir + "/Qv.dat";
      const std::u16string wide(path.begin(), path.end());
      u32 error = 0;
      m_archive = FileOpenArchive(wide.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
      ASSERT_NE(m_archive, nullptr) << error;
      FileSetDefaultArchive(m_archive);
      // The archive's form file, as the interface loads it at start: the
      // game view's HUD controls (the weapon bar among them) take their
      // places from it instead of spreading over the view.
      char16_t forms[3];
      FileIdToName(FILE_FORMS, forms);
      FrameLoadFormFile(forms);
      // The content's constant tables: the missions' maps among them.
      ConstTablesLoadFromArchive();
      // The English string files of the archive, as the client names them
      // at start: what the windows show decodes from them.
      TextSetDownloadFunc([](u32) {}, CONST_TEXT_STRINGS_PER_FILE);
      TextSetLanguageFiles(TEXT_LANG_ENGLISH, CONST_TEXT_FILES, ConstTextGetFile(TEXT_LANG_ENGLISH));
      TextSetLanguage(TEXT_LANG_ENGLISH);
      // The composite characters' data, as the client loads it at start.
      CompositeDataLoad();
      AgentInitialize();
      CharCliInitialize();
      MissionCliInitialize();
      CinematicCliInitialize();
      GadgetCliInitialize();
      MissionCliInitializeMapClients();
      ChatInitialize();
      m_gameStarted = true;
    });
  }
  void StopGame() override {
    if (m_gameStarted) {
      MissionCliUnregisterEvents();
      ChatShutdown();
      ItemCliShutdown();
      MissionCliShutdown();
      GadgetCliShutdown();
      CinematicCliShutdown();
      CharCliShutdown();
      AgentShutdown();
    }
    if (m_archive) {
      CompositeDataClear();
      ConstTablesReset();
      HandleClose(m_archive);
      m_archive = nullptr;
    }
  }
  // A character of the account stored through the login service, its
  // summary the encoder's defaults (the start outpost) or with the map it
  // was last played on, of the demo account or another.
  void StoreCharacter(const char16_t* name, std::optional<u32> lastMap = std::nullopt,
                      const char16_t* email = EMAIL16) {
    UiChSummary summary;
    UiChSummaryInit(&summary);
    if (lastMap)
      summary.mapId = *lastMap;
    StoreSummary(name, summary, email);
  }
  // A character of the account stored through the login service with
  // `summary`.
  void StoreSummary(const char16_t* name, const UiChSummary& summary,
                    const char16_t* email = EMAIL16) {
    Within([&] { NetCliLogin(email, PASSWORD16, u""); });
    const NetPosted* login = Await(NET_EVENT_LOGIN);
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->Error(), 0);
    std::vector<u8> bytes;
    UiChSummaryEncode(summary, &bytes);
    CreateCharacter(name, bytes);
    if (HasFatalFailure())
      return;
    Within([] { NetCliLogout(); });
  }

  // The login dialog answered, the agreement accepted and the character
  // played from the selection.
  void LogInAndPlay(const char16_t* name) {
    LogIn(PASSWORD16);
    const NetPosted* login = Await(NET_EVENT_LOGIN);
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->Error(), 0);
    ASSERT_TRUE(PumpUntil([&] {
      if (const u32 eula = Step(DLG_EULA))
        Within([&] { FrameNotify(eula, ACT_EULA_NOTIFY_ACCEPTED, ConstEulaGet(1)->version, 0); });
      return State() == UI_STATE_PREGAME_CHAR_SELECT;
    })) << "the selection";
    Within([&] {
      FrameSendMessage(Select(), UI_CHAR_SELECT_MSG_SELECT, const_cast<char16_t*>(name), nullptr);
      FrameSendMessage(FrameGetChild(Select(), UI_CHAR_SELECT_PLAY), CTLBTN_MSG_CLICK, nullptr,
                       nullptr);
    });
  }

  // The game view follows once the agents report (UiGetState 8), the own
  // character set; the loading screen fades out and goes (the frames'
  // tick, as each drawn frame runs it). The own character's agent, 0 when
  // the view never came.
  u32 AwaitGameView(const CQvServerProcess& server) {
    if (!PumpUntil([&] { return State() == UI_STATE_GAME; })) {
      ADD_FAILURE() << "no game view; the server's log:\n" << server.Log();
      return 0;
    }
    u32 self = 0;
    if (!PumpUntil([&] {
          Within([&] { self = CharCliAgentGetControlled(); });
          return self != 0;
        })) {
      ADD_FAILURE() << "the own character";
      return 0;
    }
    EXPECT_TRUE(PumpUntil([&] {
      u32 loading = 0;
      Within([&] {
        FrameContentTick(0.1f);
        loading = FrameGetChild(m_game, UI_STATE_CHILD_LOADING);
      });
      return loading == 0;
    })) << "the loading screen closes";
    return self;
  }

  // Pumps with the client's clock following the machine's, as the server's
  // does: times the service sends (an effect's start and duration) keep
  // their meaning on the client.
  bool PumpLive(const std::function<bool()>& done) {
    const auto start = std::chrono::steady_clock::now();
    auto last = start;
    while (last - start < std::chrono::seconds(20)) {
      const auto now = std::chrono::steady_clock::now();
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - last);
      if (ms.count() == 0) {
        std::this_thread::yield();
        continue;
      }
      last += ms;
      Within([] { NetCliSetMsgQueueFlushMs(0); });
      FakeClock::Advance(u32(ms.count()));
      EventPumpStep(m_context, FakeClock::RealMs());
      if (done())
        return true;
    }
    return false;
  }

  // PumpLive with the frames ticked and drawn as the client runs them, so
  // the character walks on the tick.
  bool PumpFrames(const std::function<bool()>& done) {
    float due = 0;
    auto last = FakeClock::RealMs();
    return PumpLive([&] {
      const u32 now = FakeClock::RealMs();
      due += float(now - last) * 0.001f;
      last = now;
      DrawDue(&due);
      return done();
    });
  }

  // PumpFrames until `done` or for `limit` seconds of the client's clock:
  // done's answer. What time a frame has not yet drawn carries over to the
  // next call (the agent view updates on the tick, the world draws on the
  // frame).
  bool PumpFramesFor(const std::function<bool()>& done, float limit) {
    float spent = 0;
    auto last = FakeClock::RealMs();
    const bool pumped = PumpLive([&] {
      const u32 now = FakeClock::RealMs();
      const float step = float(now - last) * 0.001f;
      last = now;
      m_frameDue += step;
      spent += step;
      DrawDue(&m_frameDue);
      return done() || spent > limit;
    });
    return pumped && done();
  }

  // The frames ticked and drawn once `due` holds a frame's time, as each
  // frame the client draws: `due` starts again.
  void DrawDue(float* due) {
    if (*due < 0.02f)
      return;
    Within([&] {
      FrameContentTick(*due);
      FrameLayoutPass();
      IFrame::SysDrawFrame(*due);
    });
    *due = 0;
  }

  // With the client connected and the account's characters stored: the
  // interface standing, then `beforeLogIn` (what the test sets up on the
  // root first) and `name` logged in and played into the game view. The
  // own character's agent, 0 after a failure.
  u32 PlayStored(const CQvServerProcess& server, const char16_t* name,
                 const std::function<void()>& beforeLogIn = nullptr) {
    StartInterface();
    if (HasFatalFailure())
      return 0;
    if (beforeLogIn)
      beforeLogIn();
    LogInAndPlay(name);
    return HasFatalFailure() ? 0 : AwaitGameView(server);
  }

  // On a started server: the demo account's `name` stored (last played on
  // lastMap when given) and played into the game view as PlayStored plays
  // it: 0 after a failure.
  u32 EnterGame(const CQvServerProcess& server, const char16_t* name,
                std::optional<u32> lastMap = std::nullopt,
                const std::function<void()>& beforeLogIn = nullptr) {
    Connect();
    if (HasFatalFailure())
      return 0;
    StoreCharacter(name, lastMap);
    return HasFatalFailure() ? 0 : PlayStored(server, name, beforeLogIn);
  }

  // EnterGame on the game map (mission 1), past its opening scene: 0 after
  // a failure.
  u32 EnterGameMap(const CQvServerProcess& server, const char16_t* name,
                   const std::function<void()>& beforeLogIn = nullptr) {
    const u32 self = EnterGame(server, name, 1, beforeLogIn);
    if (self == 0 || HasFatalFailure())
      return 0;
    SkipOpeningScene(server);
    return HasFatalFailure() ? 0 : self;
  }

  // The demo account on a started server, its character stored (last
  // played on lastMap when given), logged in and played into the world.
  void PlayInto(CQvServerProcess& server, const char16_t* name,
                std::optional<u32> lastMap = std::nullopt) {
    ASSERT_TRUE(StartServer(server));
    StartWithCharacter(name, lastMap);
    if (HasFatalFailure())
      return;
    LogInAndPlay(name);
  }

  // The server started with the demo account, then EnterGame: the own
  // character's agent, 0 after a failure.
  u32 PlayIntoGame(CQvServerProcess& server, const char16_t* name,
                   std::optional<u32> lastMap = std::nullopt,
                   const std::function<void()>& beforeLogIn = nullptr) {
    return StartServer(server) ? EnterGame(server, name, lastMap, beforeLogIn) : 0;
  }

  // PlayIntoGame on the game map, past its opening scene: 0 after a
  // failure.
  u32 PlayIntoGameMap(CQvServerProcess& server, const char16_t* name,
                      const std::function<void()>& beforeLogIn = nullptr) {
    return StartServer(server) ? EnterGameMap(server, name, beforeLogIn) : 0;
  }

  // A frame of the test's root with `proc`, registered for `messages`: it
  // hears what the interface broadcasts of them.
  void AddRecorder(u32 childId, FrameProc proc, std::initializer_list<u32> messages) {
    Within([&] {
      const u32 recorder = FrameCreate(m_parent, 0, childId, proc, nullptr, nullptr);
      for (u32 id : messages)
        FrameRegisterMessage(recorder, id);
    });
  }

  // The root's class of the options and log-out keys, and the root's part
  // of leaving the game, on the test's root.
  void AddRootLeave() {
    Within([&] {
      FrameAddClass(m_parent, &UiOptionsKeysProc, 0);
      FrameAddClass(m_parent, &RootLeaveProc, 0);
      FrameRegisterMessage(m_parent, UI_MSG_LEAVE_GAME);
    });
  }

  // The reverse view held (key 144) and frames drawn, as the client draws
  // them: the world pass finds the agents in view, which picking takes.
  void HoldReverseView() {
    Key(FRAME_MSG_KEY_DOWN, 144);
    Settle();
    Within([] {
      for (u32 i = 0; i < 4; ++i) {
        FrameLayoutPass();
        IFrame::SysDrawFrame(0.05f);
      }
    });
    Settle();
  }

  // The world point `p` projected with the transforms loaded: `point` in
  // the view's clip space, checked in front of the eye. Runs in the
  // client's thread.
  static void ProjectPoint(Coord3f p, float point[2]) {
    GrTransformPoints(GR_TRANSFORM_VIEW, false, 1, &p);
    float clip[1][4] = {{p.x, p.y, p.z, 1.0f}};
    GrTransformProjectPoints(1, clip);
    ASSERT_GT(clip[0][3], 0.0f) << "in front of the eye";
    point[0] = clip[0][0] / clip[0][3];
    point[1] = clip[0][1] / clip[0][3];
  }
  // The middle of `agent` projected as ProjectPoint does, checked within the
  // view too.
  static void ProjectAgent(u32 agent, float point[2]) {
    float at[2];
    AgentGetPosition(at, agent);
    ProjectPoint({at[0], at[1], MapQueryTerrainAltitude(at[0], at[1], 0.0f) - 60.0f}, point);
    if (HasFatalFailure())
      return;
    EXPECT_LT(std::fabs(point[0]), 1.0f);
    EXPECT_LT(std::fabs(point[1]), 1.0f);
  }

  // With the world map open over the game view `view`: a double click on
  // the second outpost's tag travels there, through the loading screen to
  // the game view.
  void TravelByTheSecondOutpostsTag(const CQvServerProcess& server, u32 view) {
    u32 image = 0;
    ASSERT_TRUE(PumpUntil([&] {
      Within([&] {
        FrameLayoutPass();  // the test's loop draws no frames
        const u32 map = FrameGetChild(view, 133);
        const u32 tag = map ? FrameGetChild(map, GMMAP_WORLD_CHILD_TAG_FIRST + 3) : 0;
        image = tag ? FrameGetChild(tag, 0) : 0;
      });
      return image != 0;
    })) << "the second outpost's tag\n"
        << server.Log();
    Within([&] { FrameNotify(image, GMMAP_TAG_NOTIFY_DOUBLE_CLICK, 0, 0); });
    ASSERT_TRUE(PumpUntil([&] { return State() == UI_STATE_LOADING; })) << server.Log();
    ASSERT_NE(AwaitGameView(server), 0u);
  }

  // F12, the log-out key of the account's bindings, pressed on the root:
  // the log-out question, 0 when none opened.
  u32 PressLogOutKey() {
    u32 dialog = 0;
    Within([&] {
      const u32 f12[3] = {43, 0, 0};
      IFrame::KeyDown(f12);
      IFrame::KeyUp(f12);
      dialog = FrameGetChild(m_parent, UI_ROOT_CHILD_LOGOUT);
    });
    return dialog;
  }

  // The name `name` typed into the party window's invite panel (`invite`
  // finds it) and its button clicked, again a while apart, until the
  // other stands on the map and takes the invitation: false when the
  // party never has two players.
  bool InviteUntilJoined(const std::function<u32()>& invite, const char16_t* name) {
    u32 asked = 0;
    return PumpLive([&] {
      u32 players = 0;
      Within([&] {
        players = PartyCliGetPlayerCount(0);
        if (players < 2 && ++asked % 300 == 1) {
          const u32 edit = FrameGetChild(invite(), PT_INVITE_CHILD_EDIT);
          CtlEditSetText(edit, name);
          FrameNotify(edit, 6, 0, 0);
          const u32 button = FrameGetChild(invite(), PT_INVITE_CHILD_BUTTON);
          if (button && FrameIsEnabled(button))
            FrameSendMessage(button, PT_INVITE_MSG_CLICK, nullptr, nullptr);
        }
      });
      return players == 2;
    });
  }

  // True once the guild client has the character's guild (the demo
  // guild) and its roster.
  bool AwaitDemoGuild() {
    return PumpLive([&] {
      bool ready = false;
      Within([&] { ready = GuildCliIsRosterLoaded() && GuildCliGetGuildId() != 0; });
      return ready;
    });
  }

  // The agent standing at (x, y) once the client has it, 0 when it never
  // comes.
  u32 AwaitAgentAt(float x, float y) {
    u32 agent = 0;
    PumpLive([&] {
      Within([&] { agent = ActRoadAgentAt(x, y); });
      return agent != 0;
    });
    return agent;
  }

  // Talks to `agent` and waits for the vendor window's tab pages at
  // `indices`, written to `pages` in that order; false when one never
  // comes. `gold`, when given, gets the gold before the talk.
  bool TalkToVendor(u32 agent, std::initializer_list<u32> indices, u32* pages,
                    u32* gold = nullptr) {
    Within([&] {
      if (gold)
        *gold = ItemCliGetGold();
      CharCliWorldActionTalk(agent, 0);
    });
    const u32 view = GameView();
    return PumpLive([&] {
      bool all = true;
      Within([&] {
        u32* page = pages;
        for (u32 index : indices)
          all = (*page++ = ActRoadVendorPage(view, index)) != 0 && all;
      });
      return all;
    });
  }

  // The vendor window's sounds from now on, in s_roadVendorSounds.
  void ListenToVendorSounds() {
    s_roadVendorSounds.clear();
    Within([] { VnSetSoundProc([](u32 file) { s_roadVendorSounds.push_back(file); }); });
  }

  // The client and interface standing, with a character of the demo account
  // (or of `email`'s) stored (last played on lastMap when given) against a
  // started server.
  void StartWithCharacter(const char16_t* name, std::optional<u32> lastMap = std::nullopt,
                          const char16_t* email = EMAIL16) {
    Connect();
    if (HasFatalFailure())
      return;
    StoreCharacter(name, lastMap, email);
    if (HasFatalFailure())
      return;
    StartInterface();
  }
  // The client and interface standing against a started server, no
  // character stored.
  void StartWithoutCharacter() {
    Connect();
    if (HasFatalFailure())
      return;
    StartInterface();
  }

  // The game map's opening scene holds the controls: skipped, as the
  // player's key asks.
  void SkipOpeningScene(const CQvServerProcess& server) {
    auto inScene = [&] {
      bool running = false;
      Within([&] { running = CinematicCliIsRunning() || GmCamIsModeActive(0); });
      return running;
    };
    ASSERT_TRUE(PumpLive(inScene)) << "the opening scene";
    Within([] { CinematicCliRequestSkip(); });
    ASSERT_TRUE(PumpLive([&] { return !inScene(); })) << server.Log();
  }

  // The summary a create transaction carried, from its answer.
  static bool SentSummary(const NetPosted& posted, UiChSummary* out) {
    UiChSummaryInit(out);
    if (posted.data.size() < 112)
      return false;
    return UiChSummaryParse(out, ByteGet32(posted.data.data() + 4), posted.data.data() + 48);
  }
  // The summary the login service lists for a character of the logged-in
  // account.
  bool ListedSummary(const char16_t* name, UiChSummary* out) {
    u8 record[NET_CHARACTER_RECORD_BYTES] = {};
    bool found = false;
    Within([&] { found = NetCliGetCharacterByName(name, record); });
    UiChSummaryInit(out);
    return found && UiChSummaryParse(out, ByteGet32(record + 4), record + 64);
  }

  // From the login of an account without characters, its user agreement
  // accepted, through the type page (it comes at once) to the creation's
  // first page: the creation frame, placed on the whole screen, and its
  // context.
  void OpenCreation(const CQvServerProcess& server, u32* create, CrContext** context) {
    LogIn(PASSWORD16);
    ASSERT_NE(Await(NET_EVENT_LOGIN), nullptr);
    ASSERT_TRUE(PumpUntil([&] {
      if (const u32 eula = Step(DLG_EULA))
        Within([&] { FrameNotify(eula, ACT_EULA_NOTIFY_ACCEPTED, ConstEulaGet(1)->version, 0); });
      return State() == UI_STATE_PREGAME_CHAR_CREATE_PREPARE;
    })) << "the type page";
    Within([&] {
      const u32 page = FrameGetChild(Pregame(), UI_PREGAME_CHILD_TYPE);
      FrameSendMessage(FrameGetChild(page, UI_CHAR_TYPE_CHILD_NEXT), CTLBTN_MSG_CLICK, nullptr,
                       nullptr);
    });
    ASSERT_TRUE(PumpUntil([&] { return State() == UI_STATE_CHAR_CREATE; })) << server.Log();
    Within([&] {
      *create = FrameGetChild(m_game, UI_STATE_CHILD_CHAR_CREATE);
      Place(*create, 0, 0, 1024, 768);
      *context = CharCreateGetContext(*create);
    });
    ASSERT_TRUE(*context);
  }

  // From the login of an account without characters through the type page
  // and the creation's steps (chapter 1, profession 2, the rest as offered)
  // to the new character named `name` in the world, the game view standing.
  void CreateAndPlay(const CQvServerProcess& server, const char16_t* name) {
    u32 create = 0;
    CrContext* context = nullptr;
    OpenCreation(server, &create, &context);
    if (HasFatalFailure())
      return;
    // The context's paced requests run on the frames' update.
    auto idle = [&] {
      bool idle = false;
      Within([&] {
        FrameUpdateMsg msg = {0.016f, 0.016f, 1};
        IFrame::Broadcast(FRAME_MSG_UPDATE, &msg, nullptr);
        idle = !CrContextIsRequestPending(context);
      });
      return idle;
    };
    auto next = [&] {
      FrameSendMessage(FrameGetChild(create, CHAR_CREATE_CHILD_NEXT), CTLBTN_MSG_CLICK, nullptr,
                       nullptr);
    };
    Within([&] {
      CrContextSetChapter(context, 1);
      next();
    });
    ASSERT_TRUE(PumpUntil(idle)) << server.Log();
    Within([&] { CrContextRequestProfession(context, 2); });
    ASSERT_TRUE(PumpUntil([&] {
      u32 profession = 0;
      Within([&] { profession = CrContextGetProfession(context); });
      return idle() && profession == 2;
    })) << server.Log();
    Within([&] {
      for (u32 step = 0; step < 4; ++step)
        next();
      ASSERT_EQ(CrContextGetState(context), CR_STATE_NAME);
    });
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(PumpUntil(idle)) << server.Log();
    Within([&] {
      const u32 creator = FrameGetChild(FrameGetChild(create, CHAR_CREATE_CHILD_NAME), 1);
      Type(FrameGetChild(creator, NAME_CREATOR_CHILD_EDIT), name);
      const u32 button = FrameGetChild(create, CHAR_CREATE_CHILD_CREATE);
      ASSERT_TRUE(FrameIsEnabled(button)) << "a valid name";
      FrameSendMessage(button, CTLBTN_MSG_CLICK, nullptr, nullptr);
    });
    if (HasFatalFailure())
      return;
    ASSERT_NE(AwaitGameView(server), 0u);
  }

  u32 GameView() {
    u32 id = 0;
    Within([&] { id = FrameGetChild(m_game, UI_STATE_CHILD_GAME_VIEW); });
    return id;
  }
  // The frames' update, as each drawn frame broadcasts it, for two seconds.
  void Settle() {
    Within([&] {
      for (u32 i = 0; i < 40; ++i) {
        FrameUpdateMsg update = {0.05f, 0.05f, 1};
        IFrame::Broadcast(FRAME_MSG_UPDATE, &update, nullptr);
      }
    });
  }
  void Key(u32 msgId, u32 action) {
    const u32 view = GameView();
    Within([&] {
      FrameKeyMsg k = {action, 0, 0};
      if (msgId == FRAME_MSG_KEY_DOWN)
        GmViewOnKeyDown(view, &k);
      else
        GmViewOnKeyUp(view, &k);
    });
  }

  std::string m_dir;
  HArchive m_archive = nullptr;
  bool m_gameStarted = false;
  float m_frameDue = 0;  // PumpFramesFor's time not yet drawn
};

TEST_F(WorldRoadTest, PlayLoadsTheValleyAndTheGameViewFollows) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  PlayInto(server, u"Cora Vell");
  if (HasFatalFailure())
    return;
  // The loading screen, alone, while the map is on the way.
  ASSERT_TRUE(PumpUntil([&] { return State() == UI_STATE_LOADING; })) << server.Log();
  // The start outpost's map is the valley: built from the archive (the
  // valley spans 12288 units; the default map would be smaller).
  bool loaded = false;
  ASSERT_TRUE(PumpUntil([&] {
    Within([&] { loaded = MapIsCreated(); });
    return loaded;
  })) << server.Log();
  Within([] {
    float rect[4];
    MapGetRect(rect);
    EXPECT_EQ(rect[2] - rect[0], 12288.0f) << "the valley, not the default map";
    EXPECT_EQ(rect[3] - rect[1], 12288.0f);
    EXPECT_TRUE(AvIsStarted());
  });
  // The game view follows once the agents report, with the own
  // character's agent view.
  const u32 self = AwaitGameView(server);
  ASSERT_NE(self, 0u);
  Within([&] {
    EXPECT_TRUE(FrameIsValid(FrameGetChild(m_game, UI_STATE_CHILD_GAME_VIEW)));
    EXPECT_EQ(MapGetMissionId(), 0u) << "the start outpost";
    EXPECT_TRUE(AvValidate(self)) << "the own character has its agent view";
    EXPECT_EQ(AvGetControlledAgent(), self);
  });
  // The outpost's district is noted for the district chooser.
  Within([&] {
    EXPECT_EQ(PrefGetValue(3), MissionCliGetDistrictLanguage()) << "the last district's language";
    EXPECT_EQ(PrefGetValue(4), NetCliGetTerritory());
    EXPECT_EQ(PrefGetValue(5), MissionCliGetDistrictLanguage()) << "a national district";
    EXPECT_EQ(PrefGetValue(6), NetCliGetTerritory());
  });

  // The camera keys, through the game view's key handling and the frames'
  // update (as each drawn frame broadcasts it): zoom out (action 207) takes the eye
  // further from the character; the reverse view (144, held) turns the eye
  // to the character's other side.
  struct Camera {
    float eye[2], distance;
  };
  auto camera = [&] {
    Camera c = {};
    Within([&] {
      const GmViewState* state = GmViewGetState();
      float d = 0;
      for (u32 i = 0; i < 3; ++i) {
        const float delta = state->cameraPosition[i] - state->cameraTarget[i];
        d += delta * delta;
      }
      c = {{state->cameraPosition[0] - state->cameraTarget[0],
            state->cameraPosition[1] - state->cameraTarget[1]},
           std::sqrt(d)};
    });
    return c;
  };
  Settle();
  const Camera before = camera();
  ASSERT_GT(before.distance, 0.0f) << "the camera follows the character";
  for (u32 i = 0; i < 3; ++i) {
    Key(FRAME_MSG_KEY_DOWN, 207);
    Key(FRAME_MSG_KEY_UP, 207);
  }
  Settle();
  const Camera zoomed = camera();
  EXPECT_GT(zoomed.distance, before.distance + 1.0f) << "zoomed out";
  Key(FRAME_MSG_KEY_DOWN, 144);
  Settle();
  const Camera reversed = camera();
  EXPECT_LT(reversed.eye[0] * zoomed.eye[0] + reversed.eye[1] * zoomed.eye[1], 0.0f)
      << "the eye turned to the other side";
  Key(FRAME_MSG_KEY_UP, 144);

  // Leaving the outpost (the server drops the connection) sends the
  // character's summary with the outpost as its last place, the map
  // parameter the service gave, and the look the character was spawned in;
  // the login service takes it.
  EXPECT_EQ(server.WebGet("/test/disconnect?reason=7").rfind("HTTP/1.1 200", 0), 0u);
  const NetPosted* sent = Await(NET_EVENT_CREATE_CHARACTER);
  ASSERT_NE(sent, nullptr) << server.Log();
  EXPECT_EQ(sent->Error(), 0) << server.Log();
  UiChSummary summary;
  ASSERT_TRUE(SentSummary(*sent, &summary));
  EXPECT_EQ(summary.mapId, 0u);
  EXPECT_EQ(summary.mapParam, 0u) << "the service's, not the encoder's default";
  EXPECT_NE(CharCliAppearanceUnpack(CHAR_LOOK_PROFESSION, summary.appearance), 0)
      << "the look the character was spawned in";
}

// The world's window onto the frames' mouse: a point of the game view
// (-1 .. 1 across it, y up, as picking takes it) as the event layer's
// window fractions.
void ActRoadViewFractions(u32 view, const float point[2], float out[2]) {
  const float* c = IFrame::FromId(view)->rect.client;
  float screen[2];
  FrameGetScreenDims(screen);
  out[0] = (c[0] + (point[0] + 1.0f) * 0.5f * (c[2] - c[0])) / screen[0];
  out[1] = (c[1] + (point[1] + 1.0f) * 0.5f * (c[3] - c[1])) / screen[1];
}

// The window's mouse event `code` at the window fractions `fractions`
// (the buttons `held`, `second` set on the second click of a double), as
// the event layer hands it to the frames. Called within the client's
// context.
void ActRoadMouse(const float fractions[2], u32 code, u32 held, u32 second = 0) {
  u32 record[6] = {0, second, 0, 0, held, 0};
  std::memcpy(&record[2], &fractions[0], 4);
  std::memcpy(&record[3], &fractions[1], 4);
  IFrame::MouseDispatch(code, record);
}

// What the interface broadcast of the selections.
std::vector<UiMsgGameSelect>& ActRoadSelections() {
  static std::vector<UiMsgGameSelect> s_selections;
  return s_selections;
}
u32 ActRoadSelectionProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_GAME_SELECT && msg) {
    ActRoadSelections().push_back(*static_cast<const UiMsgGameSelect*>(msg));
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The valley's game map (the character was last played there): the opening
// scene skipped, the quest giver clicked through the frames' mouse, a skill
// used on the own character whose effect the HUD's effect monitor shows
// with its timer; then the server drops the game connection with reason 7
// and the reconnect dialog's Yes brings the player back onto the map.
TEST_F(WorldRoadTest, OnTheGameMapSelectionEffectsAndReconnect) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  u32 self = PlayIntoGame(server, u"Dara Quill", 1, [&] {
    ActRoadSelections().clear();
    AddRecorder(9, &ActRoadSelectionProc, {UI_MSG_GAME_SELECT});
  });
  ASSERT_NE(self, 0u);
  Within([] { EXPECT_EQ(MapGetMissionId(), 1u) << "the game map"; });

  SkipOpeningScene(server);
  if (HasFatalFailure())
    return;

  // The quest giver (the scene's NPC 1 at 6100, 5200) stands behind the
  // arriving character: the reverse view (held) turns the eye round.
  const u32 giver = AwaitAgentAt(6100, 5200);
  ASSERT_NE(giver, 0u) << "the quest giver's agent view";
  HoldReverseView();
  // Its middle projected with the game camera, as the view's last message
  // set it.
  const u32 view = GameView();
  float point[2] = {0, 0};
  Within([&] { ProjectAgent(giver, point); });
  if (HasFatalFailure())
    return;
  // The pointer moved there, pressed and released, as the event layer hands
  // the window's mouse to the frames (hit test, hover, press).
  float fractions[2];
  Within([&] { ActRoadViewFractions(view, point, fractions); });
  auto mouse = [&](u32 code, u32 held) { Within([&] { ActRoadMouse(fractions, code, held); }); };
  mouse(EVENT_MOUSE_MOVE, 0);
  mouse(EVENT_BUTTON_DOWN, 1);
  mouse(EVENT_BUTTON_UP, 0);
  EXPECT_TRUE(PumpLive([&] { return !ActRoadSelections().empty(); })) << "a selection";
  ASSERT_EQ(ActRoadSelections().size(), 1u);
  EXPECT_EQ(ActRoadSelections()[0].agentId, giver);
  EXPECT_EQ(ActRoadSelections()[0].selectFlags, UiMsgGameSelect::FLAG_DUE_TO_CLICK);
  Within([&] { EXPECT_EQ(AvSelectGetTarget(), giver) << "the quest giver is selected"; });
  Key(FRAME_MSG_KEY_UP, 144);

  // Skill 2 of the first profession (hot key 1) used on the own character:
  // the game service puts its effect on it for seconds.
  Within([&] { CharCliSkillUse(self, 1, self, 0); });
  const u32 monitor = [&] {
    u32 id = 0;
    Within([&] { id = FrameGetChild(view, CONTROL_EFFECTS); });
    return id;
  }();
  ASSERT_NE(monitor, 0u) << "the HUD's effect monitor";
  GmEffectSkillState effect = {};
  ASSERT_TRUE(PumpLive([&] {
    bool shown = false;
    Within([&] {
      const u32 icon = FrameGetChild(monitor, CTL_EFFECT_SKILL_FIRST + 2);
      shown = icon && GmEffectGetSkillState(icon, &effect);
    });
    return shown;
  })) << server.Log();
  EXPECT_EQ(effect.instances, 1u);
  Within([&] { EXPECT_NE(FrameGetChild(monitor, CTL_EFFECT_TIMER), 0u) << "the timer icon"; });
  EXPECT_GT(effect.duration, 0.0f) << "the effect runs a timer";
  EXPECT_LT(effect.elapsed, effect.duration);

  // The server drops the game connection with reason 7: the reconnect
  // offer with text 47342; Yes goes back into the map.
  EXPECT_EQ(server.WebGet("/test/disconnect?reason=7").rfind("HTTP/1.1 200", 0), 0u);
  u32 reconnect = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] { reconnect = FrameGetChild(m_game, UI_STATE_CHILD_RECONNECT); });
    return reconnect != 0;
  })) << server.Log();
  EXPECT_EQ(GameView(), 0u) << "the game view went with the connection";
  // Leaving the map sent the character's summary: its look as spawned, the
  // game map not taken as a place (it was last played there already).
  const NetPosted* left = Await(NET_EVENT_CREATE_CHARACTER);
  ASSERT_NE(left, nullptr) << "the summary on leaving";
  EXPECT_EQ(left->Error(), 0) << server.Log();
  UiChSummary summary;
  ASSERT_TRUE(SentSummary(*left, &summary));
  EXPECT_EQ(summary.mapId, 1u);
  EXPECT_NE(CharCliAppearanceUnpack(CHAR_LOOK_PROFESSION, summary.appearance), 0);
  Within([&] {
    const u32 text = FrameGetChild(reconnect, UI_RECONNECT_MESSAGE);
    ASSERT_NE(text, 0u);
    TArray<char16_t> coded;
    CtlTextMlGetCodedText(text, &coded);
    std::u16string shown(coded.Ptr(), coded.Count());
    shown = shown.substr(0, shown.find(u'\0'));
    EXPECT_EQ(shown, TextEncode(47342));
    FrameNotify(FrameGetChild(reconnect, UI_RECONNECT_YES), CTLBTN_NOTIFY_CLICK, 0, 0);
  });
  self = AwaitGameView(server);
  ASSERT_NE(self, 0u) << "back in the map";
  // A new map instance: its opening scene again.
  SkipOpeningScene(server);
  if (HasFatalFailure())
    return;
  Within([&] {
    EXPECT_EQ(UiGetState(), UI_STATE_GAME);
    EXPECT_EQ(MapGetMissionId(), 1u);
    EXPECT_EQ(AvGetControlledAgent(), self);
  });
  Settle();
  Within([&] {
    const GmViewState* state = GmViewGetState();
    float at[2];
    AgentGetPosition(at, self);
    EXPECT_NEAR(state->cameraTarget[0], at[0], 100.0f) << "the camera follows the character";
    EXPECT_NEAR(state->cameraTarget[1], at[1], 100.0f);
  });
}

// The start outpost's companion (scene NPC 3 at 6500, 5500): her agent,
// once its view stands, or 0.
u32 ActRoadCompanion() {
  return ActRoadAgentAt(6500, 5500);
}

// Whispered to the companion: the text she answers with, empty when none
// came.
std::u16string ActRoadWhisperAnswer(const NetPosted* answer) {
  if (!answer || answer->data.size() < 46)
    return {};
  std::u16string text;
  for (size_t at = 44; at + 1 < answer->data.size(); at += 2) {
    const char16_t c = char16_t(ByteGet16(answer->data.data() + at));
    if (!c)
      break;
    text += c;
  }
  return text;
}

// To the game map and back: the map change leaves nothing of the outpost's
// chat ring or trade behind, so a whisper to the companion is answered with
// its own words and a trade with her opens and takes an offer again. On the
// way the game map's loading screen waits for its opening cut-scene and
// closes when it starts, and on both maps the own character is the local
// view the focus point (nearness, the automatic target) follows.
// The party flag placed on the compass, on the game map: the compass
// sends it (message 25), the server answers every player of the party
// (76) and the answer shows the flag's marker on the compass where it was
// put; cleared, it goes the same way.
TEST_F(WorldRoadTest, ThePartyFlagPlacedOnTheCompassComesBackAndMovesItsMarker) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  ASSERT_NE(PlayIntoGameMap(server, u"Ena Marsh"), 0u);
  // The compass's layers come with its first paint.
  Within([] {
    FrameLayoutPass();
    FrameContentTick(0.05f);
  });
  Compass* compass = nullptr;
  float placed[2] = {0, 0};
  const u32 view = GameView();
  Within([&] {
    compass = CompassOf(FrameGetChild(view, 13));
    ASSERT_NE(compass, nullptr);
    ASSERT_NE(compass->canvas, nullptr);
    EXPECT_FALSE(CompassIsFlagPlaced(0));
    // A point of the disc a little north east of the centre.
    const float* r = compass->geometry.rect;
    const float point[2] = {(r[0] + r[2]) / 2 + 0.1f * (r[2] - r[0]),
                            (r[1] + r[3]) / 2 + 0.2f * (r[3] - r[1])};
    CompassCanvasToWorld(point, r, placed);
    EXPECT_TRUE(compass->canvas->OnMouseDown(point, true, 0));
  });
  ASSERT_NE(compass, nullptr);
  auto marker = [&] {
    bool shown = false;
    Within([&] { shown = std::isfinite(compass->canvas->GetFlag(0).x); });
    return shown;
  };
  ASSERT_TRUE(PumpLive(marker)) << "the server's answer: " << server.Log();
  Within([&] {
    EXPECT_NE(compass->canvas->GetFlag(0).model, nullptr);
    EXPECT_NEAR(compass->canvas->GetFlag(0).x, placed[0], 0.5f);
    EXPECT_NEAR(compass->canvas->GetFlag(0).y, placed[1], 0.5f);
    EXPECT_TRUE(CompassIsFlagPlaced(0));
    CompassClearFlags(0);
  });
  ASSERT_TRUE(PumpLive([&] { return !marker(); })) << "taken away: " << server.Log();
  Within([] { EXPECT_FALSE(CompassIsFlagPlaced(0)); });
}

// The headless player beside the client: qvplayer with its script, the
// password on its standard input, its lines in a file.
class CQvPlayerProcess {
 public:
  CQvPlayerProcess(const CQvServerProcess& server, const std::string& dir,
                   const std::string& email, const std::string& password,
                   const std::string& character, const std::string& script) {
    m_out = dir + "/player.out";
    const std::string scriptPath = dir + "/player.txt";
    std::ofstream(scriptPath) << script;
    std::filesystem::copy_file(QV_CONTENT_ARCHIVE, dir + "/player.dat",
                               std::filesystem::copy_options::overwrite_existing);
    char key[65] = {};
    for (u32 i = 0; i < 32; ++i)
      std::snprintf(key + 2 * i, 3, "%02x", server.AccountServiceKey()[i]);
    const std::string ports = "6112=" + std::to_string(server.ServicesPort()) +
                              ", 80=" + std::to_string(server.WebPort());
    const std::vector<std::string> args = {
        QV_PLAYER_PATH, "--email", email, "--character", character, "--create", "--script",
        scriptPath, "--archive", dir + "/player.dat", "--port-map", ports, "--account-key", key,
        "--time-limit-ms", "40000"};
    int in[2];
    if (::pipe(in) != 0)
      return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::dup2(in[0], 0);
      const int out = ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::close(in[1]);
      std::vector<char*> argv;
      for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    const std::string line = password + "\n";
    if (::write(in[1], line.data(), line.size()) < 0)
      m_pid = -1;
    ::close(in[1]);
  }
  ~CQvPlayerProcess() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      ::waitpid(m_pid, nullptr, 0);
    }
  }
  bool Started() const { return m_pid > 0; }
  // Whether a line of its output starts with `start`.
  bool Printed(const std::string& start) const {
    std::ifstream in(m_out);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(start, 0) == 0)
        return true;
    return false;
  }
  std::string Output() const {
    std::ifstream in(m_out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  pid_t m_pid = -1;
  std::string m_out;
};

// Strokes and pings cross between the compasses of two players of one
// party (the client and the headless player, in the outpost): the client
// invites the other, who joins; a click on the client's compass reaches
// the other as a drawing of one knot, and the other's five-knot stroke
// shows on the client's compass as a stroke of its sender.
TEST_F(WorldRoadTest, StrokesAndPingsCrossBetweenTheCompasses) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(StartServer(server, "drawer@example.org"));
  ASSERT_NE(EnterGame(server, u"Hale Brook"), 0u);
  CQvPlayerProcess player(server, m_dir, "drawer@example.org", "second player password",
                          "Road Drawer",
                          "wait PLAYER_AGENT_SET\n"
                          "wait PARTY_INVITE_IN_ADD 30000\n"
                          "join\n"
                          "wait COMPASS_DRAWING 30000\n"
                          "draw 5\n"
                          "sleep 3000\n"
                          "leave\n");
  ASSERT_TRUE(player.Started());
  Within([] {
    FrameLayoutPass();
    FrameContentTick(0.05f);
  });
  const u32 view = GameView();
  Compass* compass = nullptr;
  Within([&] { compass = CompassOf(FrameGetChild(view, 13)); });
  ASSERT_NE(compass, nullptr);
  ASSERT_NE(compass->canvas, nullptr);
  // Invited by name until the other stands on the map and takes it.
  u32 asked = 0;
  ASSERT_TRUE(PumpLive([&] {
    u32 players = 0;
    Within([&] {
      players = PartyCliGetPlayerCount(0);
      if (players < 2 && ++asked % 200 == 1)
        PartyCliInviteByName(u"Road Drawer");
    });
    return players == 2;
  })) << player.Output() << server.Log();
  // A click on the disc: a ping here, one knot there.
  float elapsed = 0;
  Within([&] {
    const float* r = compass->geometry.rect;
    const float point[2] = {(r[0] + r[2]) / 2 + 0.1f * (r[2] - r[0]), (r[1] + r[3]) / 2};
    EXPECT_TRUE(compass->canvas->OnMouseDown(point, false, COMPASS_FLAG_NONE));
    compass->canvas->OnMouseUp(point);
    EXPECT_EQ(compass->canvas->GetPingCount(), 1u);
  });
  // The compass sends on its pre-render; the other's stroke comes back.
  auto strokeFromTheOther = [&] {
    bool seen = false;
    Within([&] {
      CompassOnPreRender(compass, elapsed += 0.05f);
      for (const CompassStroke& stroke : compass->canvas->GetStrokes())
        seen = seen || (stroke.sender != COMPASS_SENDER_OWN && stroke.knots.size() == 5);
    });
    return seen;
  };
  ASSERT_TRUE(PumpLive(strokeFromTheOther)) << player.Output() << server.Log();
  EXPECT_TRUE(player.Printed("ui COMPASS_DRAWING ")) << player.Output();
  EXPECT_TRUE(player.Printed("draw 5 ")) << player.Output();
}

TEST_F(WorldRoadTest, AfterTheGameMapTheCompanionStillWhispersAndTrades) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(StartServer(server));
  // The account's second character is played: the selection asks the login
  // service to play it, which finds the whisperer by it.
  Connect();
  if (HasFatalFailure())
    return;
  StoreCharacter(u"Ada Lamp");
  StoreCharacter(u"Ena Brook");
  if (HasFatalFailure())
    return;
  u32 self = PlayStored(server, u"Ena Brook");
  ASSERT_NE(self, 0u);
  auto localAndFocused = [&](const char* where) {
    Settle();
    Within([&] {
      IAgentView::CCharData* view = IAgentView::AvCharFindView(self);
      ASSERT_NE(view, nullptr) << where;
      EXPECT_TRUE(view->IsLocal()) << where;
      float at[2];
      AgentGetPosition(at, self);
      EXPECT_NEAR(ManagerGetFocusPoint().x, at[0], 1.0f) << where;
      EXPECT_NEAR(ManagerGetFocusPoint().y, at[1], 1.0f) << where;
    });
  };
  localAndFocused("the outpost");
  auto whisper = [&](const char16_t* words) {
    Within([&] { CommCliSendChat((u"\"Wren," + std::u16string(words)).c_str(), 0); });
    return ActRoadWhisperAnswer(Await(NET_EVENT_WHISPER));
  };
  EXPECT_EQ(whisper(u"before the road"), u"before the road") << server.Log();
  // A trade opened by talking to her, gold offered and taken.
  auto openTrade = [&] {
    u32 companion = 0;
    EXPECT_TRUE(PumpLive([&] {
      Within([&] { companion = ActRoadCompanion(); });
      return companion != 0;
    })) << "the companion's agent view";
    Within([&] { CharCliWorldActionTalk(companion, 0); });
    bool open = false;
    EXPECT_TRUE(PumpLive([&] {
      Within([&] { open = TradeCliIsOpen(); });
      return open;
    })) << server.Log();
  };
  openTrade();
  bool offered = false;
  Within([&] { offered = TradeCliOfferGold(10); });
  EXPECT_TRUE(offered);
  EXPECT_TRUE(PumpLive([&] {
    bool pending = true;
    Within([&] { pending = TradeCliIsRequestPending(); });
    return !pending;
  })) << "the offer answered";

  auto travel = [&](u32 mission) {
    Within([&] {
      UiTravelRequest r = UiTravelRequestDefault();
      r.kind = UI_TRAVEL_MISSION;
      r.mission = mission;
      UiStateRequestTravel(m_game, r, 0);
    });
    EXPECT_TRUE(PumpUntil([&] { return State() == UI_STATE_LOADING; })) << server.Log();
    self = AwaitGameView(server);
    Within([&] { EXPECT_EQ(MapGetMissionId(), mission); });
  };
  travel(1);
  ASSERT_NE(self, 0u) << "on the game map, its loading screen gone with the scene's start";
  SkipOpeningScene(server);
  if (HasFatalFailure())
    return;
  localAndFocused("the game map");
  travel(0);
  ASSERT_NE(self, 0u) << "back in the outpost";
  localAndFocused("the outpost again");

  Within([] {
    EXPECT_FALSE(TradeCliIsOpen()) << "the trade ended with the map";
    EXPECT_FALSE(TradeCliIsRequestPending());
  });
  EXPECT_EQ(whisper(u"after the road"), u"after the road") << "not the old whisper again";
  openTrade();
  Within([&] { EXPECT_TRUE(TradeCliOfferGold(10)) << "a new trade takes an offer"; });
}

// The reconnect offer at a log-in: the game map's connection lost (reason
// 7) leaves a reconnect record, and the player logs in again naming the
// character (the record the lost connection left is put back after the
// in-game offer's No took it, as when the log-in connection went too): the
// offer shows over the selection. Yes plays the character back into the
// game map; the second time, No forgets the record and leaves the
// selection usable.
TEST_F(WorldRoadTest, TheReconnectOfferAtLogInAnswersBothWays) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  ASSERT_NE(PlayIntoGameMap(server, u"Dara Quill"), 0u);
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    EXPECT_EQ(server.WebGet("/test/disconnect?reason=7").rfind("HTTP/1.1 200", 0), 0u);
    u32 offer = 0;
    ASSERT_TRUE(PumpLive([&] {
      Within([&] { offer = FrameGetChild(m_game, UI_STATE_CHILD_RECONNECT); });
      return offer != 0;
    })) << server.Log();
    MissionReconnect kept;
    Within([&] {
      kept = IMissionGetState()->reconnect;
      FrameNotify(FrameGetChild(offer, UI_RECONNECT_NO), CTLBTN_NOTIFY_CLICK, 0, 0);
    });
    ASSERT_TRUE(kept.valid) << "the lost connection's record";
    ASSERT_TRUE(PumpUntil([&] { return Pregame() != 0; })) << "logged out";
    Within([&] {
      IMissionGetState()->reconnect = kept;
      NetCliLogin(EMAIL16, PASSWORD16, u"Dara Quill");
    });
    const NetPosted* login = Await(NET_EVENT_LOGIN);
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->Error(), 0);
    const std::vector<u8> record = login->data;
    u32 atLogin = 0;
    Within([&] {
      FrameNotify(Pregame(), UI_PREGAME_NOTIFY_LOGGED_IN, 0, unsigned_ptr(record.data()));
      atLogin = FrameGetChild(m_game, UI_STATE_CHILD_RECONNECT_LOGIN);
    });
    ASSERT_NE(atLogin, 0u) << "the offer at log-in";
    Within([&] {
      FrameNotify(FrameGetChild(atLogin, yes ? UI_RECONNECT_YES : UI_RECONNECT_NO),
                  CTLBTN_NOTIFY_CLICK, 0, 0);
      EXPECT_EQ(FrameGetChild(m_game, UI_STATE_CHILD_RECONNECT_LOGIN), 0u) << "the offer closes";
    });
    if (yes) {
      ASSERT_NE(AwaitGameView(server), 0u) << "back in the game map";
      Within([] { EXPECT_EQ(MapGetMissionId(), 1u); });
      SkipOpeningScene(server);
      if (HasFatalFailure())
        return;
    } else {
      Within([&] {
        EXPECT_FALSE(IMissionGetState()->reconnect.valid) << "the record forgotten";
        EXPECT_EQ(FrameGetChild(m_game, UI_STATE_CHILD_GAME_ERROR), 0u);
        EXPECT_TRUE(FrameIsEnabled(Pregame())) << "the selection stays usable";
      });
    }
  }
}

// The valley's game map: the chest beside the spawn opened through the
// character client; the game service drops its item, which the item client
// records and the agent view shows on the ground at the chest, with its
// marker, once the chest's state sequence reaches its event.
TEST_F(WorldRoadTest, TheChestDropsAnItemOnTheGround) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGame(server, u"Esme Hart", 1);
  ASSERT_NE(self, 0u);
  Within([] { EXPECT_EQ(MapGetMissionId(), 1u) << "the game map"; });
  SkipOpeningScene(server);
  if (HasFatalFailure())
    return;

  // The chest (the scene's gadget 1 at 6600, 5100, within reach of the
  // spawn) by its agent view.
  auto viewAt = [&](float x, float y, bool item) {
    u32 found = 0;
    Within([&] {
      for (u32 agent = 1; agent < 0x10000 && !found; ++agent) {
        if (agent == self || !AgentExists(agent))
          continue;
        const bool isView = item ? IAgentView::AvItemFindView(agent) != nullptr
                                 : IAgentView::AvGadgetFindView(agent) != nullptr;
        float at[2];
        AgentGetPosition(at, agent);
        if (isView && std::fabs(at[0] - x) < 1.0f && std::fabs(at[1] - y) < 1.0f)
          found = agent;
      }
    });
    return found;
  };
  u32 chest = 0;
  ASSERT_TRUE(PumpLive([&] { return (chest = viewAt(6600.0f, 5100.0f, false)) != 0; }))
      << "the chest's agent view";
  Within([&] {
    EXPECT_EQ(viewAt(6600.0f, 5100.0f, true), 0u) << "nothing lies there before";
    CharCliWorldActionGadget(chest, 0);
  });

  // The item's view at the chest, shown with its marker.
  u32 item = 0;
  ASSERT_TRUE(PumpLive([&] { return (item = viewAt(6600.0f, 5100.0f, true)) != 0; }))
      << server.Log();
  ASSERT_TRUE(PumpLive([&] {
    bool shown = false;
    Within([&] {
      const IAgentView::CItemData* view = IAgentView::AvItemFindView(item);
      shown = view && (view->m_flags & AV_FLAG_ITEM_SHOWN) && view->m_markerModel;
    });
    return shown;
  })) << "the item shows with its marker";
  Within([&] {
    const IAgentView::CItemData* view = IAgentView::AvItemFindView(item);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(ItemCliValidate(view->m_itemId)) << "the item client holds its record";
    EXPECT_NE(view->m_model, nullptr) << "its model, from the item's file";
    EXPECT_FALSE(view->IsCarried());
  });
  // Nobody owns it: its own nameplate, the item's name in the plain
  // colours; the hover line is its full name.
  Within([&] {
    IAgentView::CItemData* view = IAgentView::AvItemFindView(item);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_flags & AV_FLAG_NO_NAMEPLATE, 0u) << "the nameplate shows";
    IAgentView::Nameplate plate{}, hover{};
    view->GetNameplate(&plate, &hover);
    ASSERT_NE(plate.name, nullptr);
    const std::u16string shown = plate.name;
    const char16_t* name = ItemCliGetName(view->m_itemId, 255, 0);
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(shown.empty()) << "a name";
    EXPECT_EQ(shown, std::u16string(name));
    EXPECT_EQ(plate.solid, 1u);
    EXPECT_EQ(plate.colour, 0u) << "the plain colour, not another player's grey";
    EXPECT_EQ(plate.nearColour, 0u);
    ASSERT_NE(hover.name, nullptr);
    EXPECT_EQ(std::u16string(hover.name), std::u16string(ItemCliGetNameEx(view->m_itemId, 255, 0)));
  });
}

// The item windows' requests in the outpost against the game service: the
// move message with the split flag opens the split dialog (child 107) and
// its OK moves 2 of the stack of 5 into the pouch; the worn off-hand is
// taken off into bag slot 0; one of the usable stack is used through the
// game view's row; a hero joins and its worn piece is taken off into the
// pouch. Each is seen in the item client once the server's rows arrive.
TEST_F(WorldRoadTest, ItemsSplitTakenOffUsedAndAHerosPieceTakenOff) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGame(server, u"Ivo Marsh");
  ASSERT_NE(self, 0u);
  Within([] { EXPECT_EQ(MapGetMissionId(), 0u) << "the outpost"; });
  // The starter kit's worn off-hand, stack of 5 and usable stack of 3.
  constexpr u32 OFFHAND = 2, STACK = 6, USABLE = 8;
  constexpr u32 BAG_SLOT_BACKPACK = 0, BAG_SLOT_POUCH = 1, EQUIP_OFFHAND = 1, EQUIP_CHEST = 2;
  ASSERT_TRUE(PumpLive([&] {
    bool ready = false;
    Within([&] {
      ready = ItemCliHasInventory() && ItemCliValidate(STACK) && ItemCliValidate(USABLE) &&
              ItemCliValidate(OFFHAND);
    });
    return ready;
  })) << server.Log();
  const u32 view = GameView();
  ASSERT_NE(view, 0u);

  // 2 of the stack of 5 into the pouch's slot 5.
  Within([&] {
    u32 move[4] = {STACK, BAG_SLOT_POUCH, 5, 1};
    FrameBroadcastMessage(0x1000019e, move, nullptr);
    const u32 dialog = FrameGetChild(view, CONTROL_SPLIT_TO_BAG);
    ASSERT_NE(dialog, 0u) << "the split flag asks how many";
    const u32 edit = FrameGetChild(dialog, GM_ITEM_SPLIT_CHILD_EDIT);
    CtlEditSetText(edit, u"2");
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    FrameNotify(FrameGetChild(dialog, GM_ITEM_SPLIT_CHILD_OK), CTLBTN_NOTIFY_CLICK, 0, 0);
  });
  u32 part = 0;
  EXPECT_TRUE(PumpLive([&] {
    u32 left = 0;
    Within([&] {
      left = ItemCliGetQuantity(STACK);
      std::vector<u32> pouch;
      ItemCliGetBagItems(BAG_SLOT_POUCH, &pouch);
      for (u32 item : pouch)
        if (item && item != STACK && ItemCliGetQuantity(item) == 2)
          part = item;
    });
    return left == 3 && part != 0;
  })) << "3 stay, 2 in the pouch\n" << server.Log();

  // The worn off-hand into bag slot 0.
  Within([&] { GmItemUnequipToBag(self, EQUIP_OFFHAND, BAG_SLOT_BACKPACK, ITEM_SLOT_ANY); });
  EXPECT_TRUE(PumpLive([&] {
    bool off = false;
    Within([&] {
      off = ItemCliGetEquippedSlot(OFFHAND) == ITEM_EQUIP_SLOTS &&
            ItemCliGetItemBagSlot(OFFHAND) == BAG_SLOT_BACKPACK;
    });
    return off;
  })) << "the off-hand arrives in the backpack\n" << server.Log();

  // One of the usable stack used through the game view's row.
  Within([&] {
    u32 use[2] = {USABLE, self};
    FrameBroadcastMessage(0x1000019d, use, nullptr);
  });
  EXPECT_TRUE(PumpLive([&] {
    u32 left = 0;
    Within([&] { left = ItemCliValidate(USABLE) ? ItemCliGetQuantity(USABLE) : 0; });
    return left == 2;
  })) << "one fewer\n" << server.Log();

  // A hero joins wearing a piece of its own; the piece comes off into the
  // pouch.
  Within([] { CharCliHeroAddToParty(1); });
  u32 hero = 0, piece = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] {
      u32 it = 0;
      const CharActiveHero* active = CharCliHeroEnumActive(&it);
      hero = active ? active->agent : 0;
      piece = hero ? ItemCliGetEquippedItem(hero, EQUIP_CHEST, nullptr) : 0;
    });
    return hero && piece;
  })) << "the hero and its worn piece\n" << server.Log();
  Within([&] {
    EXPECT_EQ(GmItemGetInventoryOfAgent(hero), hero);
    EXPECT_EQ(GmItemGetAgentOfInventory(ItemCliGetItemInventoryId(piece)), hero);
    GmItemUnequipToBag(hero, EQUIP_CHEST, BAG_SLOT_POUCH, ITEM_SLOT_ANY);
  });
  EXPECT_TRUE(PumpLive([&] {
    bool moved = false;
    Within([&] {
      moved = ItemCliGetItemInventoryId(piece) == self &&
              ItemCliGetItemBagSlot(piece) == BAG_SLOT_POUCH;
    });
    return moved;
  })) << "the hero's piece in the player's pouch\n" << server.Log();
}

// What the agent view broadcast of a fight: the skill's activation and
// execution and the floating numbers, each as its id and words.
struct ActRoadFightMsg {
  u32 id;
  std::vector<u32> words;
};
std::vector<ActRoadFightMsg>& ActRoadFight() {
  static std::vector<ActRoadFightMsg> s_fight;
  return s_fight;
}
u32 ActRoadFightProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 id = hdr->msgId;
  if (msg && (id == UI_MSG_AGENT_SKILL_ACTIVATED || id == UI_MSG_AGENT_SKILL_EXECUTED)) {
    std::vector<u32> words(id == UI_MSG_AGENT_SKILL_ACTIVATED ? 4 : 2);
    std::memcpy(words.data(), msg, words.size() * 4);
    ActRoadFight().push_back({id, words});
    return 0;
  }
  if (msg && id == UI_MSG_AGENT_FLOAT_SKILL) {
    const auto* f = static_cast<const UiMsgAgentFloatSkill*>(msg);
    ActRoadFight().push_back({id, {f->agent, f->category, f->skill, u32(f->value)}});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The valley's game map: the own character, composited from its starter
// kit, walks towards the prowler leaving footprints and marker-grid
// entries; the next-target key picks the prowler (the server hears message
// 191); skill 2 (hot key 1) cast on it plays its activation, execution and
// impact, and its damage shows over the prowler.
TEST_F(WorldRoadTest, TheCharacterWalksTargetsTheProwlerAndStrikesIt) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGameMap(server, u"Fenn Ash", [&] {
    ActRoadFight().clear();
    AddRecorder(
        10, &ActRoadFightProc,
        {UI_MSG_AGENT_SKILL_ACTIVATED, UI_MSG_AGENT_SKILL_EXECUTED, UI_MSG_AGENT_FLOAT_SKILL});
  });
  ASSERT_NE(self, 0u);
  // Live pumping with the frames ticked and drawn, as the client runs them
  // (the agent view updates on the tick, the world draws on the frame).
  auto frames = [&](const std::function<bool()>& done, float limit = 15.0f) {
    return PumpFramesFor(done, limit);
  };

  // Composited from the starter kit: the composite has its model, which the
  // view shows, and it wears the kit's pieces.
  ASSERT_TRUE(frames([&] {
    bool built = false;
    Within([&] {
      const IAgentView::CCharData* view = IAgentView::AvCharFindView(self);
      HModel model = view && view->m_composite ? CompositeGetModel(view->m_composite) : nullptr;
      built = model && view->m_model;
      if (model)
        HandleClose(model);
    });
    return built;
  })) << "the own character's composite";
  // The kit's chest piece (composite 9, its own colour) and legs (11) as
  // the character client holds them for the composite, built with them.
  Within([&] {
    EXPECT_EQ(CharCliAgentGetEquipItem(self, 0), 9u | 43u << 16);
    EXPECT_EQ(CharCliAgentGetEquipItem(self, 1), 11u);
  });
  EXPECT_TRUE(frames([&] {
    u32 pending = 1;
    Within([&] { pending = CompositeGetPendingCount(); });
    return pending == 0;
  })) << "the composites built";

  // The walk: about 500 units east, where the prowler's whole patrol is
  // within the skills' reach.
  auto markers = [&] {
    u32 count = 0, w = 0, h = 0;
    Within([&] {
      if (const u16* grid = AvGetMarkerGrid(&w, &h))
        count = u32(std::count_if(grid, grid + size_t(w) * h, [](u16 e) { return e != 0; }));
    });
    return count;
  };
  const u32 markersBefore = markers();
  u32 cellsBefore = 0;
  Within([&] { cellsBefore = AvFootprintCellCount(); });
  Within([] { CharCliMoveToPoint({6900.0f, 5500.0f, 0, 0}); });
  ASSERT_TRUE(frames([&] {
    float at[2] = {};
    Within([&] { AgentGetPosition(at, self); });
    return std::hypot(at[0] - 6900.0f, at[1] - 5500.0f) < 10.0f;
  })) << "the walk's end " << server.Log();
  EXPECT_GT(markers(), markersBefore) << "the walk left marker-grid entries";
  Within([&] {
    EXPECT_GT(AvFootprintCellCount(), cellsBefore) << "footprints on the way";
  });

  // The next-target key (149) picks the prowler; the server hears it.
  Key(FRAME_MSG_KEY_DOWN, 149);
  Key(FRAME_MSG_KEY_UP, 149);
  u32 prowler = 0;
  Within([&] { prowler = AvSelectGetTarget(); });
  ASSERT_NE(prowler, 0u) << "a target";
  Within([&] { EXPECT_EQ(AvCharGetAllegiance(prowler), 3u) << "the hostile"; });
  const std::string heard = "targets agent " + std::to_string(prowler) + " ";
  EXPECT_TRUE(PumpLive([&] { return server.Log().find(heard) != std::string::npos; }))
      << server.Log();

  // Skill 2 on it: cast for a second, executed, its hit and the damage.
  Within([&] { CharCliSkillUse(self, 1, prowler, 0); });
  auto find = [&](u32 id, u32 agent) -> const ActRoadFightMsg* {
    for (const ActRoadFightMsg& m : ActRoadFight())
      if (m.id == id && m.words[0] == agent)
        return &m;
    return nullptr;
  };
  auto fight = [&] {
    std::string text;
    for (const ActRoadFightMsg& m : ActRoadFight()) {
      text += std::to_string(m.id) + ":";
      for (u32 w : m.words)
        text += " " + std::to_string(w);
      text += "\n";
    }
    return text;
  };
  // The hit may show before the caster's execution: the caster's trigger
  // runs by its own animation's timing.
  ASSERT_TRUE(frames([&] {
    return find(UI_MSG_AGENT_FLOAT_SKILL, prowler) && find(UI_MSG_AGENT_SKILL_EXECUTED, self);
  })) << "the execution and the damage over the prowler; the fight:\n"
      << fight() << server.Log();
  const ActRoadFightMsg* activated = find(UI_MSG_AGENT_SKILL_ACTIVATED, self);
  ASSERT_NE(activated, nullptr) << "the cast's activation";
  EXPECT_EQ(activated->words[1], 2u) << "skill 2";
  float until = 0;
  std::memcpy(&until, &activated->words[2], 4);
  EXPECT_NEAR(until, 1.0f, 0.25f) << "executes after its second of casting";
  const ActRoadFightMsg* executed = find(UI_MSG_AGENT_SKILL_EXECUTED, self);
  ASSERT_NE(executed, nullptr) << "the execution";
  EXPECT_EQ(executed->words[1], 2u);
  EXPECT_LT(activated - ActRoadFight().data(), executed - ActRoadFight().data());
  const ActRoadFightMsg* damage = find(UI_MSG_AGENT_FLOAT_SKILL, prowler);
  EXPECT_EQ(damage->words[1], 0xFFFFFF00u) << "a hostile's damage colour";
  EXPECT_NE(damage->words[3], 0u) << "a number";
  EXPECT_EQ(find(UI_MSG_AGENT_FLOAT_SKILL, self), nullptr) << "nothing over the caster";
}

// Where the game service last logged the character standing ("stands at
// X, Y"); false before it logged one.
bool ActRoadServerStand(const std::string& log, float out[2]) {
  const std::string key = ": stands at ";
  const size_t at = log.rfind(key);
  if (at == std::string::npos)
    return false;
  return std::sscanf(log.c_str() + at + key.size(), "%f, %f", &out[0], &out[1]) == 2;
}

// Walking in the start outpost: the forward key, held through the game
// view's key handling while the frames tick, walks the character the
// camera's way, and where it stops is where the game service holds it;
// then a left press on the ground through the frames' mouse walks it to
// the point under the pointer, where the service holds it again.
TEST_F(WorldRoadTest, TheKeysWalkAndAClickOnTheGroundMovesThere) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGame(server, u"Ivo Marr");
  ASSERT_NE(self, 0u);
  auto frames = [&](const std::function<bool()>& done, float limit = 15.0f) {
    return PumpFramesFor(done, limit);
  };
  auto where = [&](float out[2]) { Within([&] { AgentGetPosition(out, self); }); };
  auto still = [&] {
    float v[2] = {1, 1};
    Within([&] { AgentGetVelocity(self, v); });
    return v[0] == 0.0f && v[1] == 0.0f;
  };
  // The service holds the character where the client has it, within a unit.
  auto heldThere = [&] {
    float at[2], stand[2];
    where(at);
    return ActRoadServerStand(server.Log(), stand) &&
           std::hypot(stand[0] - at[0], stand[1] - at[1]) < 1.0f;
  };
  frames([] { return false; }, 1.0f);  // the camera settles behind the character

  float start[2], view[3];
  where(start);
  Within([&] { GmCamGetViewDirection(view, false); });
  Key(FRAME_MSG_KEY_DOWN, 173);
  frames([] { return false; }, 1.5f);
  Key(FRAME_MSG_KEY_UP, 173);
  ASSERT_TRUE(frames(still)) << "the walk stops with the key";
  float walked[2];
  where(walked);
  const float dx = walked[0] - start[0], dy = walked[1] - start[1];
  EXPECT_GT(std::hypot(dx, dy), 200.0f) << "a second and a half of walking";
  const float off = std::atan2(dy, dx) - std::atan2(view[1], view[0]);
  EXPECT_LT(std::fabs(std::remainder(off, 6.2831853f)), 0.2f) << "the camera's way";
  EXPECT_TRUE(frames(heldThere)) << "where the service holds it\n" << server.Log();

  // A point on the ground 300 units further on, projected with the game
  // camera, pressed and released through the frames' mouse.
  frames([] { return false; }, 1.0f);
  const u32 view3d = GameView();
  float goal[2] = {walked[0] + 300.0f * view[0] / std::hypot(view[0], view[1]),
                   walked[1] + 300.0f * view[1] / std::hypot(view[0], view[1])};
  float point[2] = {0, 0};
  Within([&] {
    // The frames' drawing leaves their own transforms loaded: the game
    // camera, as the game view loads it before each message it handles.
    const GmViewState* state = GmViewGetState();
    GmViewSetCamera(view3d, state->cameraPosition, state->cameraTarget, state->cameraFov);
    ProjectPoint({goal[0], goal[1], MapQueryTerrainAltitude(goal[0], goal[1], 0.0f)}, point);
  });
  if (HasFatalFailure())
    return;
  float fractions[2];
  Within([&] { ActRoadViewFractions(view3d, point, fractions); });
  auto mouse = [&](u32 code, u32 held) { Within([&] { ActRoadMouse(fractions, code, held); }); };
  mouse(EVENT_MOUSE_MOVE, 0);
  Within([&] { EXPECT_EQ(FrameGetMouseFrame(), view3d) << "the point is the game view's"; });
  mouse(EVENT_BUTTON_DOWN, 1);
  mouse(EVENT_BUTTON_UP, 0);
  ASSERT_TRUE(frames([&] {
    float at[2];
    where(at);
    return still() && std::hypot(at[0] - walked[0], at[1] - walked[1]) > 100.0f;
  })) << "the walk to the point";
  float arrived[2];
  where(arrived);
  EXPECT_LT(std::hypot(arrived[0] - goal[0], arrived[1] - goal[1]), 10.0f) << "at the point";
  EXPECT_TRUE(frames(heldThere)) << "where the service holds it\n" << server.Log();
}

// The login record as the network client posts it after a log-in that
// names a character, read where the UI state frame reads it: bytes 220 to
// 235 are the login ticket (the account's identity for the interface's
// context), 236 to 251 the named character's id (the id the character list
// gives it, which the stored reconnect record is matched against), and the
// four words from 256 the territory choice (none from this server).
TEST_F(WorldRoadTest, TheLoginRecordCarriesTheTicketAndTheNamedCharacter) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(StartServer(server));
  StartWithCharacter(u"Cora Vell");
  if (HasFatalFailure())
    return;
  std::vector<u8> first;
  for (int login = 0; login < 2; ++login) {
    Within([&] { NetCliLogin(EMAIL16, PASSWORD16, u"Cora Vell"); });
    const NetPosted* posted = Await(NET_EVENT_LOGIN);
    ASSERT_NE(posted, nullptr);
    ASSERT_EQ(posted->Error(), 0);
    ASSERT_EQ(posted->data.size(), NET_LOGIN_EVENT_BYTES);
    const std::vector<u8> record = posted->data;
    u8 listed[NET_CHARACTER_RECORD_BYTES] = {};
    u8 id[16] = {};
    Within([&] { ASSERT_TRUE(NetCliGetCharacterByName(u"Cora Vell", listed)); });
    UiCharRecord decoded;
    UiCharRecordDecode(listed, &decoded);
    std::memcpy(id, decoded.id, 16);
    ASSERT_TRUE(std::any_of(id, id + 16, [](u8 b) { return b != 0; }));
    EXPECT_EQ(std::memcmp(record.data() + 236, id, 16), 0) << "the named character's id";
    EXPECT_TRUE(std::any_of(record.begin() + 220, record.begin() + 236, [](u8 b) { return b; }))
        << "a login ticket";
    EXPECT_TRUE(std::all_of(record.begin() + 256, record.begin() + 272, [](u8 b) { return !b; }))
        << "no territory choice";
    if (login == 0) {
      first = record;
      continue;
    }
    EXPECT_NE(std::memcmp(record.data() + 220, first.data() + 220, 16), 0)
        << "a fresh ticket each log-in";
    // The pre-game screen hands the record to the UI state frame: the
    // context takes the ticket as the account's identity, and a reconnect
    // record kept for the named character is offered.
    Within([&] {
      MissionReconnect& kept = IMissionGetState()->reconnect;
      kept = MissionReconnect();
      kept.valid = true;
      std::memcpy(kept.characterId, id, 16);
      FrameNotify(Pregame(), UI_PREGAME_NOTIFY_LOGGED_IN, 0, unsigned_ptr(record.data()));
      EXPECT_EQ(std::memcmp(UiContextGet()->account, record.data() + 220, 16), 0);
      EXPECT_TRUE(FrameGetChild(m_game, UI_STATE_CHILD_RECONNECT_LOGIN))
          << "the reconnect offer of the character the record names";
      IMissionGetState()->reconnect = MissionReconnect();
    });
  }
}

// The login service and a summary sent again for a character of the
// account: only the place is taken (the look stays as stored), a place that
// is no mission of the game service and bytes that do not decode are
// refused, and the stored summary stays as it was.
TEST_F(WorldRoadTest, TheLoginServiceTakesOnlyTheSummarysPlace) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(StartServer(server));
  StartClient(u"127.0.0.1");
  ASSERT_NE(Await(NET_EVENT_SERVER_HELLO), nullptr);
  StoreCharacter(u"Fen Ward");
  if (HasFatalFailure())
    return;
  auto login = [&] {
    Within([] { NetCliLogin(EMAIL16, PASSWORD16, u""); });
    const NetPosted* posted = Await(NET_EVENT_LOGIN);
    return posted && posted->Error() == 0;
  };
  ASSERT_TRUE(login());
  UiChSummary stored;
  ASSERT_TRUE(ListedSummary(u"Fen Ward", &stored));

  struct Case {
    const char* what;
    u32 mapId, mapParam;
    bool garbage;
    s32 error;
  } cases[] = {
      {"the game map", 1, 7, false, 0},
      {"no mission of the service", 5, 8, false, 16},
      {"bytes that do not decode", 0, 9, true, 16},
      {"back to the outpost", 0, 10, false, 0},
  };
  u32 mapId = stored.mapId, mapParam = stored.mapParam;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiChSummary sent = stored;
    sent.appearance = stored.appearance ^ 0x00FF0000u;  // another look: never taken
    sent.level = 20;
    sent.mapId = c.mapId;
    sent.mapParam = c.mapParam;
    std::vector<u8> bytes;
    UiChSummaryEncode(sent, &bytes);
    if (c.garbage)
      bytes[0] = 99;  // a version no decoder knows
    const u8 id[16] = {};
    Within([&] { NetCliCreateCharacter(u"Fen Ward", id, u32(bytes.size()), bytes.data()); });
    const NetPosted* answer = Await(NET_EVENT_CREATE_CHARACTER);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->Error(), c.error) << server.Log();
    if (c.error == 0) {
      mapId = c.mapId;
      mapParam = c.mapParam;
    }
    ASSERT_TRUE(login());
    UiChSummary listed;
    ASSERT_TRUE(ListedSummary(u"Fen Ward", &listed));
    EXPECT_EQ(listed.mapId, mapId);
    EXPECT_EQ(listed.mapParam, mapParam);
    EXPECT_EQ(listed.appearance, stored.appearance) << "the look stays the service's";
    EXPECT_EQ(listed.level, stored.level);
  }
  UiChSummary none;
  EXPECT_FALSE(ListedSummary(u"Nobody Here", &none)) << "no second character was made";
}

// Character creation, whole: an account without characters goes from the
// login to the type page at once, the roleplaying card starts the creation
// on the game service's creation map; chapter, profession, sex, a face and
// a dye are chosen; a name that breaks a rule keeps Create disabled, a
// taken name is refused with error 29 and text 1274 quoting it, a free
// name is stored and played into the world; after logging out the
// selection lists the new character in the slot the slot order gave it.
TEST_F(WorldRoadTest, CreateACharacterAndPlayIt) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(StartServer(server, "other@example.org", PASSWORD));
  // The name another account's character holds.
  StartWithCharacter(u"Cora Vell", std::nullopt, u"other@example.org");
  if (HasFatalFailure())
    return;
  // No character: the type page comes at once.
  u32 create = 0;
  CrContext* context = nullptr;
  OpenCreation(server, &create, &context);
  if (HasFatalFailure())
    return;
  // The frames' update runs the context's paced requests, as each drawn
  // frame broadcasts it.
  auto update = [&] {
    Within([] {
      FrameUpdateMsg msg = {0.016f, 0.016f, 1};
      IFrame::Broadcast(FRAME_MSG_UPDATE, &msg, nullptr);
    });
  };
  auto idle = [&] {
    bool idle = false;
    Within([&] { idle = !CrContextIsRequestPending(context); });
    return idle;
  };
  // Chapter 1, profession 2 (the server's preview answers), sex 1, the
  // second face, a dye for the torso.
  Within([&] {
    CrContextSetChapter(context, 1);
    FrameSendMessage(FrameGetChild(create, CHAR_CREATE_CHILD_NEXT), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
  });
  ASSERT_TRUE(PumpUntil([&] {
    update();
    return idle();
  })) << server.Log();
  Within([&] { CrContextRequestProfession(context, 2); });
  ASSERT_TRUE(PumpUntil([&] {
    update();
    u32 profession = 0;
    Within([&] { profession = CrContextGetProfession(context); });
    return profession == 2 && idle();
  })) << server.Log();
  Within([&] {
    FrameSendMessage(FrameGetChild(create, CHAR_CREATE_CHILD_NEXT), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
    CrContextSetSex(context, 1);
    FrameSendMessage(FrameGetChild(create, CHAR_CREATE_CHILD_NEXT), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
    CrContextSetAppearanceValue(context, CHAR_APPEARANCE_FACE, 1);
    FrameSendMessage(FrameGetChild(create, CHAR_CREATE_CHILD_NEXT), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
    u32 dye = 0;
    CrItemColorGetChoice(2, &dye);
    CrContextSetSlotColor(context, CR_SLOT_TORSO, dye);
    FrameSendMessage(FrameGetChild(create, CHAR_CREATE_CHILD_NEXT), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
    EXPECT_EQ(CrContextGetState(context), CR_STATE_NAME);
  });
  ASSERT_TRUE(PumpUntil([&] {
    update();
    bool pending = true;
    Within([&] { pending = CrContextIsSlotPending(context, CR_SLOT_TORSO); });
    return !pending && idle();
  })) << "the dye answered " << server.Log();
  // The dyed chest piece reaches the preview's item in the packed colour
  // the palette shows for the dye (the word the composites read), not
  // the dye's number, which they showed nearly grey.
  u32 chest = 0, dye = 0;
  Within([&] {
    CrItemColorGetChoice(2, &dye);
    const u32 item = CrSlotGetItem(CR_SLOT_TORSO);
    ASSERT_TRUE(item && ItemCliValidate(item));
    chest = ItemCliGetData(item)->fileId;
    EXPECT_EQ(ItemCliGetData(item)->color, CrItemColorPacked(dye)) << "the item row's colour word";
  });
  ASSERT_NE(CrItemColorPacked(dye), dye) << "the packed colour, not the dye's number";
  // The name: the name creator's field of the name step.
  u32 edit = 0, button = 0;
  Within([&] {
    const u32 creator = FrameGetChild(FrameGetChild(create, CHAR_CREATE_CHILD_NAME), 1);
    edit = FrameGetChild(creator, NAME_CREATOR_CHILD_EDIT);
    button = FrameGetChild(create, CHAR_CREATE_CHILD_CREATE);
  });
  ASSERT_TRUE(edit && button);
  auto typeName = [&](const std::u16string& name) {
    Within([&] {
      CtlEditSetText(edit, u"");
      Type(edit, name);
    });
  };
  auto enabled = [&] {
    bool on = false;
    Within([&] { on = FrameIsEnabled(button); });
    return on;
  };
  typeName(u"Cora9");
  EXPECT_FALSE(enabled()) << "a name that breaks a rule";
  // A taken name: error 29 with text 1274 quoting it.
  typeName(u"Cora Vell");
  ASSERT_TRUE(enabled()) << "a valid name";
  Within([&] { FrameSendMessage(button, CTLBTN_MSG_CLICK, nullptr, nullptr); });
  u32 dialog = 0;
  ASSERT_TRUE(PumpUntil([&] {
    Within([&] { dialog = FrameGetChild(create, CHAR_CREATE_CHILD_CREATE_ERROR); });
    return dialog != 0;
  })) << server.Log();
  Within([&] {
    const u32 view = FrameGetChild(FrameGetChild(dialog, 0), DLG_MSG_CHILD_TEXT);
    TArray<char16_t> text;
    FrameSendMessage(view, CTL_TEXTML_MSG_GET_CODED, nullptr, &text);
    const std::u16string expected =
        UiErrorDialogText(TextEncodeParams(1274, TEXT_PARAM_STR1, u"Cora Vell"), 29);
    EXPECT_EQ(std::u16string(text.Ptr(), text.Count()).c_str(), expected);
    FrameNotify(dialog, 6, 0, 0);
  });
  // A free name: stored, played, the loading screen and the game view.
  typeName(u"Wren Hale");
  ASSERT_TRUE(enabled());
  Within([&] { FrameSendMessage(button, CTLBTN_MSG_CLICK, nullptr, nullptr); });
  ASSERT_TRUE(PumpUntil([&] { return State() == UI_STATE_LOADING; })) << server.Log();
  ASSERT_TRUE(PumpUntil([&] { return State() == UI_STATE_GAME; })) << server.Log();
  Within([&] { EXPECT_EQ(std::u16string(MissionCliGetCharacterName()), u"Wren Hale"); });
  // The new character walks into the outpost's portal: the game map comes,
  // not a second creation.
  ASSERT_NE(AwaitGameView(server), 0u);
  Within([] { CharCliMoveToPoint({7600.0f, 5200.0f, 0, 0}); });
  u32 mission = MISSION_NONE;
  EXPECT_TRUE(PumpFrames([&] {
    Within([&] { mission = MissionCliGetMissionId(); });
    return mission == 1 && State() == UI_STATE_GAME;
  })) << "state " << State() << " mission " << mission << "\n" << server.Log();
  // Logged out (the root's part: leaving closes the game connection): the
  // selection lists the new character in its slot.
  Within([&] {
    const u32 leave[2] = {1, 0};
    FrameBroadcastMessage(UI_MSG_LEAVE_GAME, const_cast<u32*>(leave), nullptr);
    NetCliCancelGameRequests(true);
  });
  ASSERT_TRUE(PumpUntil([&] { return State() == UI_STATE_PREGAME_LOGIN; }))
      << server.Log();
  // The login view is a fresh pre-game screen with its own login dialog.
  Within([&] { PlaceLogin(); });
  ASSERT_TRUE(m_dialog && m_account && m_password);
  LogIn(PASSWORD16);
  ASSERT_TRUE(PumpUntil([&] { return State() == UI_STATE_PREGAME_CHAR_SELECT; }))
      << server.Log();
  EXPECT_EQ(Scene(), std::vector<std::u16string>{u"Wren Hale"});
  Within([&] {
    const std::vector<UiPregameSlotView> slots = UiPregameGetSlots();
    ASSERT_FALSE(slots.empty());
    EXPECT_TRUE(slots[0].hasModel) << "the slot the creation stood in";
    EXPECT_EQ(slots[0].name, u"Wren Hale");
  });
  // The stored summary lists the chest piece in the same packed colour,
  // the colour the selection's figure is dressed in.
  Within([&] {
    u8 listed[NET_CHARACTER_RECORD_BYTES] = {};
    ASSERT_TRUE(NetCliGetCharacterByName(u"Wren Hale", listed));
    UiCharRecord record;
    UiCharRecordDecode(listed, &record);
    UiChSummary summary;
    ASSERT_TRUE(UiCharRecordParseSummary(record, &summary));
    bool dyed = false;
    for (const UiChSummaryItem& item : summary.items)
      dyed |= item.id == chest && item.colour == CrItemColorPacked(dye);
    EXPECT_TRUE(dyed) << "the chest piece in the dye's packed colour";
  });
}


// The login screen's message panel reads the login service's data file: the
// demo's announcement for everyone is listed, the German one is not.
TEST_F(WorldRoadTest, TheMessagePanelShowsTheDemoAnnouncement) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(StartServer(server));
  StartWithoutCharacter();
  if (HasFatalFailure())
    return;
  auto headers = [&] {
    std::vector<std::u16string> found;
    Within([&] {
      const u32 motd = FrameGetChild(m_login, ACT_FR_LOGIN_MOTD);
      const u32 page = motd ? CtlViewGetPage(FrameGetChild(motd, 1)) : 0;
      for (u32 n = 0; page && n < 16; ++n)
        if (const u32 entry = FrameGetChild(page, n)) {
          TArray<char16_t> coded;
          FrameSendMessage(FrameGetChild(entry, 1), CTL_TEXTML_MSG_GET_CODED, nullptr, &coded);
          found.emplace_back(coded.begin(), coded.end());
        }
    });
    return found;
  };
  auto listed = [&](const std::u16string& header) {
    for (const std::u16string& coded : headers())
      if (coded.find(header) != std::u16string::npos)
        return true;
    return false;
  };
  ASSERT_TRUE(PumpUntil([&] { return listed(u"Welcome to the Vardenholm demo"); }))
      << headers().size() << " entries; the server's log:\n" << server.Log();
  EXPECT_FALSE(listed(u"Willkommen")) << "for German clients only";
  Within([&] {
    EXPECT_TRUE(FrameIsShown(FrameGetChild(m_login, ACT_FR_LOGIN_MOTD)));
  });
}

// In the outpost the district chooser lists the districts the login service
// counts, and district 2 is entered as a map of its own.
TEST_F(WorldRoadTest, TheDistrictChooserListsTheServersCountsAndDistrictTwoIsItsOwn) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  ASSERT_NE(PlayIntoGame(server, u"Cora Vell"), 0u);
  u32 chooser = 0, list = 0;
  Within([&] {
    EXPECT_EQ(MissionCliGetDistrict(), 1) << "any district enters district 1";
    chooser = FrameGetChild(FrameGetChild(m_game, UI_STATE_CHILD_GAME_VIEW), CONTROL_DISTRICT);
    list = FrameGetChild(chooser, UI_DISTRICT_CHILD_LIST);
  });
  ASSERT_TRUE(chooser && list) << "the outpost shows the chooser";
  // The player opens the list: the counts are asked, and the list opens
  // with them.
  Within([&] {
    FrameSendMessage(list, CTL_DROPLIST_MSG_OPEN, nullptr, nullptr);
    FrameNotify(list, CTL_DROPLIST_NOTIFY_OPENED, 0, 0);
  });
  std::vector<u32> items;
  ASSERT_TRUE(PumpUntil([&] {
    bool open = false;
    Within([&] {
      open = CtlDropListIsOpen(list);
      u32 count = 0;
      FrameSendMessage(list, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
      items.clear();
      for (u32 i = 0; i < count; ++i)
        items.push_back(CtlDropListGetItemData(list, i));
    });
    return open;
  })) << server.Log();
  s32 territory = 0;
  Within([&] { territory = s32(NetCliGetTerritory()); });
  const u32 two = UiDistrictItem(territory, 0, UI_DISTRICT_KIND_NUMBER, 2);
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[1], UiDistrictItem(territory, 0, UI_DISTRICT_KIND_NUMBER, 1));
  EXPECT_EQ(items[2], two) << "the service counts two English districts";
  // District 2, confirmed: the travel, and the map entered is district 2.
  Within([&] {
    FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(2), nullptr);
    FrameNotify(list, CTL_DROPLIST_NOTIFY_SELECTION, 2, 0);
    const u32 confirm = FrameGetChild(chooser, UI_DISTRICT_CHILD_CONFIRM);
    ASSERT_TRUE(confirm) << "a district other than this one is confirmed";
    FrameNotify(confirm, DLG_MSG_NOTIFY_BTN_6, 0, 0);
  });
  ASSERT_TRUE(PumpUntil([&] { return State() == UI_STATE_LOADING; })) << server.Log();
  ASSERT_NE(AwaitGameView(server), 0u);
  Within([&] {
    EXPECT_EQ(MissionCliGetDistrict(), 2) << "the map entered is district 2";
    EXPECT_EQ(MapGetMissionId(), 0u);
  });
}

// In the world the log-out key's question offers three ways; Log out
// brings the login screen back.
TEST_F(WorldRoadTest, TheLogOutKeyLeadsBackToTheLogin) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  ASSERT_NE(PlayIntoGame(server, u"Ilse Morrow", std::nullopt, [&] { AddRootLeave(); }), 0u);

  const u32 dialog = PressLogOutKey();
  ASSERT_TRUE(dialog) << "the question in game";
  Within([&] {
    for (u32 button : {DLG_MSG_CHILD_BTN_6, DLG_MSG_CHILD_BTN_4, DLG_MSG_CHILD_BTN_2})
      EXPECT_TRUE(FrameGetChild(dialog, button)) << button;
    FrameSendMessage(FrameGetChild(dialog, DLG_MSG_CHILD_BTN_6), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
    EXPECT_FALSE(FrameGetChild(m_parent, UI_ROOT_CHILD_LOGOUT));
  });
  // The game connection closes and its end takes the interface back to
  // the login, with no error and no reconnect offered.
  ASSERT_TRUE(PumpUntil([&] { return State() == UI_STATE_PREGAME_LOGIN; })) << server.Log();
  Within([&] {
    EXPECT_FALSE(FrameGetChild(m_game, UI_STATE_CHILD_GAME_ERROR));
    EXPECT_FALSE(FrameGetChild(m_game, UI_STATE_CHILD_RECONNECT));
  });
}

// The start menu's Log Out (item 3): the start button opens the menu, its
// row asks the log-out question and Log out leads back to the login.
TEST_F(WorldRoadTest, LogOutThroughTheStartMenu) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  ASSERT_NE(PlayIntoGame(server, u"Wren Aldous", std::nullopt, [&] { AddRootLeave(); }), 0u);
  const u32 view = GameView();
  u32 dialog = 0;
  Within([&] {
    const u32 button = FrameGetChild(view, CONTROL_START_MENU_BAR);
    ASSERT_TRUE(button) << "the start button";
    FrameMouseMsg press = {};
    press.x = 10;
    press.y = 10;
    press.over = 1;
    IFrame::Send(IFrame::FromId(button), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    const u32 menu = FrameGetChild(button, GM_START_MENU_CHILD_MENU);
    ASSERT_TRUE(menu) << "the menu open";
    const u32 row = FrameGetChild(menu, 3);
    ASSERT_TRUE(row) << "its Log Out row";
    FrameMouseMsg click = {};
    click.over = 1;
    IFrame::Send(IFrame::FromId(row), FRAME_MSG_CLICK, &click, nullptr);
    EXPECT_FALSE(FrameGetChild(button, GM_START_MENU_CHILD_MENU)) << "closed by the choice";
    dialog = FrameGetChild(m_parent, UI_ROOT_CHILD_LOGOUT);
  });
  ASSERT_TRUE(dialog) << "the log-out question";
  Within([&] {
    FrameSendMessage(FrameGetChild(dialog, DLG_MSG_CHILD_BTN_6), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
  });
  ASSERT_TRUE(PumpUntil([&] { return State() == UI_STATE_PREGAME_LOGIN; })) << server.Log();
  Within([&] {
    EXPECT_FALSE(FrameGetChild(m_game, UI_STATE_CHILD_GAME_ERROR));
    EXPECT_FALSE(FrameGetChild(m_game, UI_STATE_CHILD_RECONNECT));
  });
}

// A character made in this session, back from the world through the
// log-out question's Character Selection: the selection lists it (no
// second log-in brings the account's list again), and stays up instead of
// going on to the type page of an account without characters.
TEST_F(WorldRoadTest, CharacterSelectionFromTheWorldListsTheCharacterJustMade) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(StartServer(server));
  StartWithoutCharacter();
  if (HasFatalFailure())
    return;
  // The root's class of the log-out key and its part of leaving the game.
  AddRootLeave();
  CreateAndPlay(server, u"Road Walker");
  if (HasFatalFailure())
    return;
  const u32 dialog = PressLogOutKey();
  ASSERT_TRUE(dialog) << "the log-out question";
  Within([&] {
    FrameSendMessage(FrameGetChild(dialog, DLG_MSG_CHILD_BTN_4), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
  });
  ASSERT_TRUE(PumpUntil([&] {
    const u32 state = State();
    return state == UI_STATE_PREGAME_CHAR_SELECT || state == UI_STATE_PREGAME_CHAR_CREATE_PREPARE;
  })) << server.Log();
  EXPECT_EQ(State(), UI_STATE_PREGAME_CHAR_SELECT) << "the selection, not the type page";
  EXPECT_EQ(Scene(), std::vector<std::u16string>{u"Road Walker"});
  // Its summary, sent again on the way out of the world, keeps its level.
  UiChSummary listed;
  ASSERT_TRUE(ListedSummary(u"Road Walker", &listed));
  EXPECT_EQ(listed.level, 1u);
}

// In the outpost the options key opens the options; the master volume and
// a key binding changed there reach the server as the account's data
// after the store's 3 s; after the log-out key and Log out, a new login
// brings both back from the server.
TEST_F(WorldRoadTest, OptionsChangedInTheGameComeBackWithTheNextLogin) {
  constexpr u32 PREF_VALUE_VOL_MASTER = 39;
  constexpr u32 ACTION_FORWARD = 173;
  constexpr u32 KEY_A = 65;
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  ASSERT_NE(PlayIntoGame(server, u"Ilse Morrow", std::nullopt, [&] { AddRootLeave(); }), 0u);
  u32 volumeBefore = 0, keyBefore = 0;
  Within([&] {
    volumeBefore = PrefGetValue(PREF_VALUE_VOL_MASTER);
    keyBefore = PrefGetKeys()[KEY_A];
    // F11, the options key of the account's bindings.
    const u32 f11[3] = {42, 0, 0};
    IFrame::KeyDown(f11);
    IFrame::KeyUp(f11);
    const u32 window = FrameGetChild(m_parent, UI_ROOT_CHILD_OPTIONS);
    ASSERT_TRUE(window) << "the options key opens the options";
    const u32 sound = UiOptionsGetPageContent(window, UI_OPTIONS_PAGE_SOUND);
    ASSERT_TRUE(sound);
    FrameNotify(FrameGetChild(sound, UI_OPT_SOUND_CHILD_MASTER), CTL_SLIDER_NOTIFY_VALUE, 35, 0);
    const u32 keys = UiOptionsGetPageContent(window, UI_OPTIONS_PAGE_KEYS);
    ASSERT_TRUE(keys);
    const u32 actions = CtlViewGetPage(FrameGetChild(keys, DLG_KEY_CHILD_ACTIONS));
    FrameSendMessage(actions, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(ACTION_FORWARD), nullptr);
    FrameKeyMsg a = {KEY_A, 0, 0};
    IFrame::Send(IFrame::FromId(FrameGetChild(keys, DLG_KEY_CHILD_CAPTURE)), FRAME_MSG_KEY_DOWN,
                 &a, nullptr);
    FrameSendMessage(FrameGetChild(keys, DLG_KEY_CHILD_ASSIGN), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MASTER), 35u);
    EXPECT_EQ(PrefGetKeys()[KEY_A], ACTION_FORWARD);
  });
  if (HasFatalFailure())
    return;
  ASSERT_NE(volumeBefore, 35u);
  ASSERT_NE(keyBefore, ACTION_FORWARD);
  // The store sends the account's data 3 s after the change.
  ASSERT_NE(Await(NET_EVENT_ACCOUNT_DATA), nullptr) << "the account's data is uploaded";

  const u32 dialog = PressLogOutKey();
  ASSERT_TRUE(dialog);
  Within([&] {
    FrameSendMessage(FrameGetChild(dialog, DLG_MSG_CHILD_BTN_6), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
    EXPECT_FALSE(FrameGetChild(m_parent, UI_ROOT_CHILD_OPTIONS)) << "log-out closes the options";
  });
  ASSERT_TRUE(PumpUntil([&] { return State() == UI_STATE_PREGAME_LOGIN; })) << server.Log();
  // The master volume is the machine's setting and stays; the key table
  // is the account's: here it goes back to what it was, so only the
  // account's data from the server can bring the binding back.
  Within([&] {
    PlaceLogin();
    EXPECT_NE(PrefGetValueInfo(PREF_VALUE_VOL_MASTER)->location, PREF_LOCATION_ACCT);
    std::vector<u32> table(PrefGetKeys(), PrefGetKeys() + CONST_KEYS);
    table[KEY_A] = keyBefore;
    PrefSetKeys(u32(table.size()), table.data());
    EXPECT_EQ(PrefGetKeys()[KEY_A], keyBefore);
  });
  LogIn(PASSWORD16);
  const NetPosted* login = Await(NET_EVENT_LOGIN);
  ASSERT_NE(login, nullptr);
  ASSERT_EQ(login->Error(), 0);
  ASSERT_TRUE(PumpUntil([&] { return State() == UI_STATE_PREGAME_CHAR_SELECT; }));
  Within([&] {
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MASTER), 35u);
    EXPECT_EQ(PrefGetKeys()[KEY_A], ACTION_FORWARD);
  });
}

// The root's part of a screenshot, on the test's root: the key and the
// capture after the next drawn frame.
u32 ScreenshotRootProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_KEY_DOWN || hdr->msgId == FRAME_MSG_POST_RENDER)
    return UiRootFrameProc(hdr, msg, param);
  return FrameCallBaseProc(hdr, msg, param);
}

// In the outpost the screenshot key of the account's bindings takes the
// next drawn frame: "Screens/qv001.jpg" in the user-data folder, a JPEG of
// the device's size, and the chat line that names it; the next press
// writes qv002.
TEST_F(WorldRoadTest, TheScreenshotKeyWritesTheNextFrame) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  ASSERT_TRUE(StartServer(server));
  // The user-data folder in the test's own.
  const char* previous = std::getenv("XDG_DOCUMENTS_DIR");
  const std::string kept = previous ? previous : "";
  ::setenv("XDG_DOCUMENTS_DIR", (m_dir + "/documents").c_str(), 1);
  struct Restore {
    bool had;
    std::string value;
    ~Restore() {
      if (had)
        ::setenv("XDG_DOCUMENTS_DIR", value.c_str(), 1);
      else
        ::unsetenv("XDG_DOCUMENTS_DIR");
    }
  } restore{previous != nullptr, kept};
  auto screenshotRoot = [&] {
    Within([&] {
      FrameAddClass(m_parent, &ScreenshotRootProc, 0);
      FrameAddKeyBinding(m_parent, 174, 5);
    });
  };
  ASSERT_NE(EnterGame(server, u"Ilse Morrow", std::nullopt, screenshotRoot), 0u);

  std::filesystem::path folder;
  u32 width = 0, height = 0;
  Within([&] {
    char16_t userData[UI_SCREENSHOT_PATH_CHARS] = {};
    InstallGetUserDataPath(userData, UI_SCREENSHOT_PATH_CHARS);
    folder = std::filesystem::path(std::string(userData, userData + StrLen(userData))) / "Screens";
    // The recording device shows a 320 x 240 window.
    GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 320);
    GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 240);
    GrDeviceSetMode(nullptr, GR_MODE_WINDOWED);
    width = GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH);
    height = GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT);
    // What the device shows: a frame of one colour.
    m_recorder->readBackFormat = GR_FORMAT_ARGB_8888;
    m_recorder->readBackDims = {width, height};
    m_recorder->readBackPixels.assign(size_t(width) * height * 4, 0x80);
  });
  ASSERT_NE(folder.string().find(m_dir), std::string::npos) << folder;
  ASSERT_GT(width, 0u);
  for (const char* name : {"qv001.jpg", "qv002.jpg"}) {
    SCOPED_TRACE(name);
    Within([&] {
      // Print Screen: key 16 of the account's bindings.
      const u32 key[3] = {16, 0, 0};
      IFrame::KeyDown(key);
      IFrame::KeyUp(key);
      EXPECT_TRUE(UiScreenshotIsArmed());
      FrameLayoutPass();
      IFrame::SysDrawFrame(0.016f);
      EXPECT_FALSE(UiScreenshotIsArmed()) << "taken after the frame";
    });
    const std::filesystem::path file = folder / name;
    ASSERT_TRUE(PumpUntil([&] {
      std::error_code error;
      return std::filesystem::file_size(file, error) > 4 && !error;
    })) << file;
    std::ifstream in(file, std::ios::binary);
    const std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    u32 w = 0, h = 0;
    for (size_t i = 2; i + 8 < bytes.size(); ++i) {
      if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
        h = u32(bytes[i + 5]) << 8 | bytes[i + 6];
        w = u32(bytes[i + 7]) << 8 | bytes[i + 8];
        break;
      }
    }
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
  }
}

// What the player says in the outpost comes back from the server and shows
// in the chat log, the player's own words readable.
TEST_F(WorldRoadTest, ThePlayersOwnChatLineShowsInTheLog) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  ASSERT_NE(PlayIntoGame(server, u"Bram Holt"), 0u);
  // The player opens the chat window's typing line, types and presses
  // Enter: the line goes out on the local channel.
  const u32 view = GameView();
  Within([&] {
    const u32 chat = FrameGetChild(view, CONTROL_CHAT);
    FrameSendMessage(chat, GM_CHAT_MSG_OPEN_TYPING, nullptr, nullptr);
    const u32 edit = FrameGetChild(chat, GM_CHAT_CHILD_MESSAGE);
    ASSERT_TRUE(edit);
    CtlEditSetText(edit, u"hello valley");
    FrameKeyMsg enter = {20, 0, 0};  // Enter
    IFrame::Send(IFrame::FromId(edit), FRAME_MSG_KEY_DOWN, &enter, nullptr);
  });
  auto lines = [&] {
    std::vector<std::u16string> found;
    Within([&] {
      const u32 chat = FrameGetChild(view, CONTROL_CHAT);
      for (u32 entry : GmChatLogEntries(FrameGetChild(chat, 4))) {
        GmChatEntryState s;
        if (GmChatLogGetEntry(entry, &s) && s.channel == 3)
          found.push_back(s.text);
      }
    });
    return found;
  };
  auto said = [&] {
    for (const std::u16string& text : lines())
      if (text.find(u"hello valley") != std::u16string::npos &&
          text.find(u"Bram Holt") != std::u16string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(PumpLive(said)) << lines().size() << " lines on channel 3; the server's log:\n"
                              << server.Log();
}

// A notice line of the game server: on the game map the chest opened and
// its dialogue answered bring the scene's notice, which the blurb of the
// game view's "Blurb" queue shows (with its sound, the pending flag gone).
TEST_F(WorldRoadTest, AServerNoticeShowsInTheBlurb) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGameMap(server, u"Ivy Lark");
  ASSERT_NE(self, 0u);
  u32 blurb = 0;
  Within([&] {
    const u32 queue = FrameGetChild(GameView(), CONTROL_BLURB);
    blurb = queue ? FrameGetChild(queue, 0) : 0;
  });
  ASSERT_NE(blurb, 0u) << "the queue's one notice";
  Within([&] { EXPECT_FALSE(FrameIsShown(blurb)) << "no notice yet"; });
  // The chest beside the spawn (the scene's gadget 1 at 6600, 5100).
  u32 chest = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] {
      for (u32 agent = 1; agent < 0x10000 && !chest; ++agent) {
        if (agent == self || !AgentExists(agent) || !IAgentView::AvGadgetFindView(agent))
          continue;
        float at[2];
        AgentGetPosition(at, agent);
        if (std::fabs(at[0] - 6600.0f) < 1.0f && std::fabs(at[1] - 5100.0f) < 1.0f)
          chest = agent;
      }
    });
    return chest != 0;
  })) << "the chest's agent view";
  // The answer follows the opening on the same connection.
  Within([&] {
    CharCliWorldActionGadget(chest, 0);
    CharCliSendMsg81(1);
  });
  auto shown = [&] {
    bool yes = false;
    Within([&] {
      const u32 list = FrameGetChild(blurb, BLURB_CHILD_LIST);
      u32 empty = 1;
      if (list)
        FrameSendMessage(list, CTL_FRAMELIST_MSG_IS_EMPTY, nullptr, &empty);
      yes = FrameIsShown(blurb) && !empty &&
            (GmBlurbGetFlags(blurb) & BLURB_SOUND_PENDING) == 0;
    });
    return yes;
  };
  const bool ok = PumpLive(shown);
  u32 lines = 0;
  Within([&] {
    u32 index = 0;
    CharNoticeLine line{};
    while (CharCliEnumNoticeLines(&index, &line))
      ++lines;
  });
  EXPECT_TRUE(ok) << lines << " notice lines; the server's log:\n" << server.Log();
}

// In the mission: the opening cut-scene's overlay shows its bars and its
// skip button; the skip goes to the server, which ends the scene for its
// one member, and the overlay takes them away; the progress entry and the
// clock the server then sends fill the progress and status panels.
TEST_F(WorldRoadTest, TheCutSceneOverlayAndTheMissionPanelsFollowTheServer) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_NE(PlayIntoGame(server, u"Rue Marsh", 1), 0u);
  u32 overlay = 0, skip = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] {
      overlay = FrameGetChild(GameView(), CONTROL_CINEMATIC_EFFECTS);
      skip = overlay ? FrameGetChild(overlay, CINE_CHILD_SKIP) : 0;
      if (!overlay || !FrameGetChild(overlay, CINE_CHILD_BAR_TOP) ||
          !FrameGetChild(overlay, CINE_CHILD_BAR_BOTTOM))
        skip = 0;
    });
    return skip != 0;
  })) << "the overlay's bars and skip button; the server's log:\n" << server.Log();
  Within([&] {
    FrameSendMessage(skip, CTLBTN_MSG_CLICK, nullptr, nullptr);
    EXPECT_FALSE(FrameIsEnabled(skip)) << "asked once";
  });
  ASSERT_TRUE(PumpLive([&] {
    bool gone = false;
    Within([&] {
      gone = !CinematicCliIsRunning() && !FrameGetChild(overlay, CINE_CHILD_SKIP) &&
             !FrameGetChild(overlay, CINE_CHILD_BAR_TOP) &&
             !FrameGetChild(overlay, CINE_CHILD_SKIP_COUNT);
    });
    return gone;
  })) << "the scene skipped and the overlay cleared; the server's log:\n" << server.Log();
  // The scene's end brings the mission's progress entry and its clock.
  EXPECT_TRUE(PumpLive([&] {
    bool shown = false;
    Within([&] {
      const u32 progress = FrameGetChild(GameView(), CONTROL_MISSION_PROGRESS);
      const u32 container = FrameGetChild(GameView(), CONTROL_MISSION_STATUS);
      const u32 status = container ? FrameGetChild(container, 0) : 0;
      MissionStatusLineState line{};
      shown = progress && FrameGetChild(progress, 0) && status &&
              GmMissionStatusLineGetState(FrameGetChild(status, MISSION_STATUS_LINE_CLOCK),
                                          &line) &&
              line.timerType == TIMER_TYPE_MISSION && line.value > 0;
    });
    return shown;
  })) << "the progress line and the mission clock; the server's log:\n" << server.Log();
}

// The combat HUD's core on the game map: the weapon bar switches to the
// second set, which the server answers (327), and gives that set the sword
// (53, answered 326); the core-action menu on the prowler offers attack
// (the starter sword attacks), approach and calling the target.
TEST_F(WorldRoadTest, TheWeaponBarSwitchesSetsAndTheProwlersMenuOffersAttack) {
  // The prowler stands still where the scene puts it, within reach of the
  // spawn.
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nNpcsStill = 1\n");
  const u32 self = PlayIntoGameMap(server, u"Fenn Ash");
  ASSERT_NE(self, 0u);
  // The bar and its inventory: the kit's sword and shield are set 1.
  u32 bar = 0;
  bool inventory = false;
  ASSERT_TRUE(PumpLive([&] {
    const u32 view = GameView();
    Within([&] {
      bar = FrameGetChild(view, CONTROL_WEAPON_BAR);
      inventory = ItemCliHasInventory();
    });
    return bar != 0 && inventory;
  })) << "the weapon bar " << bar << " over an inventory " << inventory;
  u32 kit[2] = {0, 0};
  ASSERT_TRUE(PumpLive([&] {
    Within([&] { ItemCliGetWeaponSetItems(0, kit); });
    return kit[0] != 0;
  })) << "set 1 holds the kit's sword";
  Within([&] {
    EXPECT_EQ(GmWeaponBarCurrentSet(bar), 0u);
    EXPECT_TRUE(FrameGetChild(bar, WEAPON_SLOT_CHILD_FIRST + 1)) << "set 2 shown";
    GmWeaponBarSelectSet(bar, 1);
    EXPECT_EQ(GmWeaponBarPendingSet(bar), 1) << "asked, waiting for the answer";
  });
  ASSERT_TRUE(PumpLive([&] {
    s32 pending = 0;
    Within([&] { pending = GmWeaponBarPendingSet(bar); });
    return pending == WEAPON_SET_NONE;
  })) << server.Log();
  Within([&] {
    EXPECT_EQ(GmWeaponBarCurrentSet(bar), 1u) << "the server's answer made set 2 active";
    EXPECT_EQ(ItemCliGetWeaponSet(), 1u);
    EXPECT_TRUE(GmWeaponSlotIsActive(FrameGetChild(bar, WEAPON_SLOT_CHILD_FIRST + 1)));
    CharCliSwapWeaponSet(self, kit[0], 0);
  });
  ASSERT_TRUE(PumpLive([&] {
    u32 items[2] = {0, 0};
    Within([&] { ItemCliGetWeaponSetItems(1, items); });
    return items[0] == kit[0];
  })) << "set 2 holds the sword as the server answered; " << server.Log();

  // The prowler, the map's hostile character.
  u32 prowler = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] {
      for (u32 agent = 1; agent < 256 && !prowler; ++agent)
        if (agent != self && AvValidate(agent) && AvGetKind(agent) == AV_KIND_CHAR &&
            AvCharGetAllegiance(agent) == 3)
          prowler = agent;
    });
    return prowler != 0;
  })) << "the prowler";
  // Its core-action control, as the target frame holds one: the menu opened.
  std::vector<u32> offered;
  Within([&] {
    EXPECT_EQ(GmCoreActionCanAttack(), 1u) << "the starter sword attacks";
    EXPECT_EQ(GmCoreActionGetDefault(prowler), 0u) << "attack is the default";
    const u32 control = FrameCreate(m_parent, 0, 11, &GmCoreActionProc, nullptr, nullptr);
    const float pos[2] = {100, 400}, size[2] = {140, 18};
    FrameSetRect(control, pos, size);
    FrameSendMessage(control, CORE_ACTION_MSG_SET_AGENT, FrameMsgValue(prowler), nullptr);
    const u32 menu = FrameGetChild(control, CORE_ACTION_CHILD_MENU);
    u32 button = 0;
    FrameSendMessage(menu, UI_DROP_MENU_MSG_GET_BUTTON, nullptr, &button);
    FrameNotify(button, 7, 0, 0);
    const u32 list = FrameGetChild(menu, UI_DROP_MENU_CHILD_LIST);
    for (u32 c = list ? FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0) : 0; c;
         c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
      offered.push_back(u32(FrameGetData(c)));
    FrameDestroy(control);
  });
  EXPECT_EQ(offered, (std::vector<u32>{24, 25, 3})) << "attack, approach, call the target";
  // A click on the prowler: the game view asks the core actions installed
  // at its creation, which order the attack (message 36); the service
  // strikes the prowler, whose health falls as the client sees it.
  Within([&] {
    UiMsgGameSelect click{UiMsgGameSelect::FLAG_DUE_TO_CLICK, prowler};
    FrameBroadcastMessage(UI_MSG_GAME_SELECT, &click, nullptr);
  });
  const std::string heard = "attacks agent " + std::to_string(prowler);
  EXPECT_TRUE(PumpLive([&] { return server.Log().find(heard) != std::string::npos; }))
      << server.Log();
  EXPECT_TRUE(PumpLive([&] {
    CharStatReport health{};
    Within([&] { AvCharGetHealth(prowler, &health); });
    return health.fraction > 0 && health.fraction < 1;
  })) << "the prowler hurt; " << server.Log();
}

// The quest giver talked to on the game map: the NPC dialogue opens with his
// words, the server's buttons follow into it (accepting and the guide in
// the column, "Not now" in the bottom row), and two quick clicks on
// accepting give the quest with one answer.
TEST_F(WorldRoadTest, TheQuestGiversDialogueIsAnsweredOnce) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  ASSERT_NE(PlayIntoGameMap(server, u"Dara Quill"), 0u);
  const u32 giver = AwaitAgentAt(6100, 5200);
  ASSERT_NE(giver, 0u) << "the quest giver's agent view";
  Within([&] { CharCliWorldActionTalk(giver, 0); });
  const u32 view = GameView();
  u32 dialog = 0, accept = 0, bottom = 0, column = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] {
      dialog = FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_NPC_INTERACT);
      const u32 page = dialog ? CtlViewGetPage(FrameGetChild(dialog, GM_NPC_CHILD_VIEW)) : 0;
      column = 0;
      for (u32 c = page ? FrameGetRelative(page, FRAME_RELATION_FIRST_CHILD, 0) : 0; c;
           c = FrameGetRelative(page, FRAME_RELATION_NEXT_SIBLING, c))
        if (FrameGetChildId(c) == GM_NPC_PAGE_CHILD_SERVER_BUTTON) {
          if (FrameGetData(c) == 1)
            accept = c;
          ++column;
        }
      bottom = dialog ? FrameGetChild(dialog, GM_NPC_CHILD_BOTTOM_BUTTON) : 0;
    });
    return accept && bottom && column == 2;
  })) << server.Log();
  Within([&] {
    EXPECT_EQ(FrameGetData(bottom), 2u) << "declining is in the bottom row";
    u32 word = 1;
    IFrame::Send(IFrame::FromId(accept), 15, &word, nullptr);
    IFrame::Send(IFrame::FromId(accept), 15, &word, nullptr);
  });
  ASSERT_TRUE(PumpLive([&] {
    u32 quest = 0, iterator = 0;
    Within([&] { quest = CharCliChallengeEnum(&iterator); });
    return quest != CHAR_QUEST_NONE;
  })) << server.Log();
  Settle();
  EXPECT_EQ(server.Log().find("no dialogue is open"), std::string::npos)
      << "a second answer reached the server: " << server.Log();
}

// In the start outpost a hero joins the party: the game view gives it a
// commander slot from the party's row, the commander opens on it, and its
// third behaviour button sets the hero's mode, which the game service
// answers with the hero's row.
TEST_F(WorldRoadTest, AHeroJoinsAndItsCommanderSetsItsBehaviour) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGame(server, u"Tam Holt");
  ASSERT_NE(self, 0u);
  const u32 view = GameView();
  Within([] { CharCliHeroAddToParty(1); });
  u32 hero = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] {
      u32 it = 0;
      const CharActiveHero* active = CharCliHeroEnumActive(&it);
      hero = active && GmHeroCommanderFindSlot(active->agent) ? active->agent : 0;
    });
    return hero != 0;
  })) << "the hero and its commander slot\n" << server.Log();
  Within([&] {
    EXPECT_EQ(PartyCliGetHeroCount(0), 1u) << "the party's row";
    EXPECT_EQ(GmHeroCommanderFindSlot(hero)->slot, 0u);
    FrameBroadcastMessage(0x10000198, FrameMsgValue(1), nullptr);  // open hero 1's commander
  });
  u32 commander = 0;
  Within([&] {
    commander = DialogGetFrame(view, DLG_AGENT_COMMANDER_0);
    ASSERT_NE(commander, 0u);
    u32 shown = 0;
    FrameSendMessage(commander, AGENT_COMMANDER_MSG_GET_AGENT, nullptr, &shown);
    EXPECT_EQ(shown, hero);
    EXPECT_EQ(CharCliHeroFindByAgent(hero)->mode, 0u);
    FrameMouseMsg press{0, 0, 5, 5, 1, 1, 0};
    IFrame::Send(IFrame::FromId(FrameGetChild(commander, AGENT_COMMANDER_CHILD_MODE_FIRST + 2)),
                 FRAME_MSG_MOUSE_DOWN, &press, nullptr);
  });
  EXPECT_TRUE(PumpLive([&] {
    u32 mode = 0;
    Within([&] {
      const CharActiveHero* active = CharCliHeroFindByAgent(hero);
      mode = active ? active->mode : 0;
    });
    return mode == 2;
  })) << "the service answered the new mode\n" << server.Log();
  // Closing it tells the party windows.
  Within([&] {
    GmCommanderQuery q{hero, 0};
    FrameBroadcastMessage(UI_MSG_HERO_COMMANDER_QUERY, &q, nullptr);
    EXPECT_EQ(q.open, 1u);
    FrameClose(commander);
    EXPECT_EQ(DialogGetFrame(view, DLG_AGENT_COMMANDER_0), 0u);
  });
}

// On the valley's game map the next-target key picks the prowler: the
// game view's target frame shows it, tinted as a hostile.
TEST_F(WorldRoadTest, TheTargetFrameShowsTheSelectedProwler) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGameMap(server, u"Bryn Dale");
  ASSERT_NE(self, 0u);
  const u32 view = GameView();
  u32 target = 0;
  Within([&] {
    target = FrameGetChild(view, CONTROL_TARGET);
    ASSERT_NE(target, 0u) << "the HUD's target frame";
    EXPECT_FALSE(FrameIsShown(FrameGetChild(target, AGENT_SELECTION_CHILD_STATUS)))
        << "nothing chosen yet";
  });
  u32 prowler = 0;
  ASSERT_TRUE(PumpLive([&] {
    Key(FRAME_MSG_KEY_DOWN, 149);
    Key(FRAME_MSG_KEY_UP, 149);
    Within([&] { prowler = AvSelectGetManual(); });
    return prowler != 0;
  })) << server.Log();
  Within([&] {
    EXPECT_EQ(AvCharGetAllegiance(prowler), 3u) << "the hostile";
    const u32 status = FrameGetChild(target, AGENT_SELECTION_CHILD_STATUS);
    EXPECT_TRUE(FrameIsShown(status));
    u32 shown = 0;
    FrameSendMessage(status, AGENT_STATUS_MSG_GET_AGENT, nullptr, &shown);
    EXPECT_EQ(shown, prowler);
    EXPECT_EQ(GmAgentSelectionTint(prowler) >> 24, 0x80u) << "tinted with its name colour";
    // The clear button lets go of it.
    FrameNotify(FrameGetChild(target, AGENT_SELECTION_CHILD_CLEAR), 6, 0, 0);
    EXPECT_EQ(AvSelectGetManual(), 0u);
    EXPECT_FALSE(FrameIsShown(status));
  });
}

// A report about the outpost's companion, as the chat window's "report"
// raises it: the vote window opens, keeps the chosen reason and its vote
// reaches the game service, which logs it.
TEST_F(WorldRoadTest, TheVoteWindowReportsTheCompanion) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  ASSERT_NE(PlayIntoGame(server, u"Bram Holt"), 0u);
  const u32 view = GameView();
  u32 vote = 0;
  Within([&] {
    UiMsgReportPlayer report{0, u"Wren"};
    FrameBroadcastMessage(UI_MSG_REPORT_PLAYER, &report, nullptr);
    vote = FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_VOTE);
    ASSERT_NE(vote, 0u) << "the vote window";
    // The fifth reason button is reason 5; then the vote.
    FrameNotify(FrameGetChild(vote, 4), CTLBTN_NOTIFY_CLICK, 0, 0);
    FrameNotify(FrameGetChild(vote, GM_VOTE_CHILD_VOTE), CTLBTN_NOTIFY_CLICK, 0, 0);
    EXPECT_FALSE(FrameIsValid(vote)) << "the vote closes the window";
    EXPECT_EQ(PrefGetValue(GM_VOTE_PREF_REASON), 5u);
  });
  EXPECT_TRUE(PumpLive([&] {
    return server.Log().find("reports the companion for reason 5") != std::string::npos;
  })) << server.Log();
}




// The skill bar's slots, as the game view's HUD holds them: whether the
// skill image of hot key `key` shows the child effect `child` (a child
// exists only while it shows).
bool ActRoadSlotShows(u32 view, u32 key, u32 child) {
  const u32 bar = FrameGetChild(view, CONTROL_SKILL_BAR);
  const u32 slot = bar ? FrameGetChild(bar, key) : 0;
  const u32 image = slot ? FrameGetChild(slot, SKILL_SLOT_CHILD_IMAGE) : 0;
  return image && FrameGetChild(image, child) != 0;
}

// What the character client told the slots of the own bar: each key
// message's id, skill and flag (the recharge's flag 1).
struct ActRoadKeyMsg {
  u32 id, skill, flag;
};
std::vector<ActRoadKeyMsg>& ActRoadKeys() {
  static std::vector<ActRoadKeyMsg> s_keys;
  return s_keys;
}
u32 ActRoadKeyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 id = hdr->msgId;
  if (msg && (id == UI_MSG_SKILLBAR_PENDING_CHANGED || id == UI_MSG_SKILLBAR_ACTIVE_CHANGED)) {
    const auto* k = static_cast<const UiMsgSkillbarKey*>(msg);
    ActRoadKeys().push_back({id, k->skill, k->flag});
    return 0;
  }
  if (msg && id == UI_MSG_SKILLBAR_RECHARGE_STARTED) {
    ActRoadKeys().push_back({id, static_cast<const UiMsgSkillbarRecharge*>(msg)->skill, 1});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// On the game map, next to the prowler: skill 2 (hot key 1, a second's
// cast) and at once skill 1 (hot key 0) used on it. The game service casts
// skill 2 and keeps skill 1 waiting: slot 0 shows it pending, slot 1 its
// cast active; then skill 1 goes (instant: active and over in one turn)
// and both slots show their recharge sweeps.
TEST_F(WorldRoadTest, SkillsUsedOnTheProwlerShowPendingActiveAndRechargeOnTheBar) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGameMap(server, u"Bree Tallow", [&] {
    ActRoadKeys().clear();
    AddRecorder(12, &ActRoadKeyProc,
                {UI_MSG_SKILLBAR_PENDING_CHANGED, UI_MSG_SKILLBAR_ACTIVE_CHANGED,
                 UI_MSG_SKILLBAR_RECHARGE_STARTED});
  });
  ASSERT_NE(self, 0u);
  const u32 view = GameView();
  Within([&] {
    const u32 bar = FrameGetChild(view, CONTROL_SKILL_BAR);
    ASSERT_NE(bar, 0u) << "the HUD's skill bar";
    u32 skill = 0, copy = 0;
    CharCliSkillBarGetSlot(self, 0, &skill, &copy);
    EXPECT_EQ(skill, 1u);
    CharCliSkillBarGetSlot(self, 1, &skill, &copy);
    EXPECT_EQ(skill, 2u);
  });
  if (HasFatalFailure())
    return;
  // Within the skills' reach of the prowler's whole patrol.
  Within([] { CharCliMoveToPoint({6900.0f, 5500.0f, 0, 0}); });
  ASSERT_TRUE(PumpLive([&] {
    float at[2] = {};
    Within([&] { AgentGetPosition(at, self); });
    return std::hypot(at[0] - 6900.0f, at[1] - 5500.0f) < 10.0f;
  })) << "the walk's end " << server.Log();
  u32 prowler = 0;
  Within([&] {
    for (u32 agent = 1; agent < 256 && !prowler; ++agent)
      if (agent != self && AvValidate(agent) && AvGetKind(agent) == AV_KIND_CHAR &&
          AvCharGetAllegiance(agent) == 3)
        prowler = agent;
  });
  ASSERT_NE(prowler, 0u) << "the prowler";

  // What each slot showed at some frame, sampled as the frames update.
  struct Seen {
    bool pending = false, active = false, recharge = false;
  } seen[2];
  auto sample = [&] {
    Within([&] {
      FrameUpdateMsg update = {0.02f, 0.02f, 1};
      IFrame::Broadcast(FRAME_MSG_UPDATE, &update, nullptr);
      for (u32 key = 0; key < 2; ++key) {
        seen[key].pending |= ActRoadSlotShows(view, key, GM_CTL_SKILL_IMAGE_CHILD_CYCLING);
        seen[key].active |= ActRoadSlotShows(view, key, GM_CTL_SKILL_IMAGE_CHILD_OVERLAY_C);
        seen[key].recharge |= ActRoadSlotShows(view, key, GM_CTL_SKILL_IMAGE_CHILD_SWEEP);
      }
    });
  };
  Within([&] {
    EXPECT_FALSE(ActRoadSlotShows(view, 0, GM_CTL_SKILL_IMAGE_CHILD_SWEEP)) << "ready";
    CharCliSkillUse(self, 1, prowler, 0);
    CharCliSkillUse(self, 0, prowler, 0);
  });
  ASSERT_TRUE(PumpLive([&] {
    sample();
    return seen[0].recharge && seen[1].recharge;
  })) << "both recharging; " << server.Log();
  EXPECT_TRUE(seen[0].pending) << "skill 1 waited for the cast";
  EXPECT_TRUE(seen[1].active) << "skill 2's cast";
  EXPECT_FALSE(seen[1].pending);
  // Skill 1's messages in their order, as its slot took them.
  std::vector<std::vector<u32>> first;
  for (const ActRoadKeyMsg& k : ActRoadKeys())
    if (k.skill == 1)
      first.push_back({k.id, k.flag});
  const std::vector<std::vector<u32>> expected = {
      {UI_MSG_SKILLBAR_PENDING_CHANGED, 1}, {UI_MSG_SKILLBAR_PENDING_CHANGED, 0},
      {UI_MSG_SKILLBAR_ACTIVE_CHANGED, 1},  {UI_MSG_SKILLBAR_ACTIVE_CHANGED, 0},
      {UI_MSG_SKILLBAR_RECHARGE_STARTED, 1}};
  EXPECT_EQ(first, expected) << server.Log();
}

// The second player's skill use shows in the party skill monitor: the
// client and the headless player meet on the game map, the client invites
// the other into its party and selects it; the other's skill 2 (a second's
// cast) on the client's character appears as an activation in the
// other's agent monitor, shown while the other is selected.
TEST_F(WorldRoadTest, ThePartyMembersSkillShowsInTheSkillMonitor) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(StartServer(server, "caster@example.org"));
  const u32 self = EnterGameMap(server, u"Tamsin Reed");
  ASSERT_NE(self, 0u);
  CQvPlayerProcess player(server, m_dir, "caster@example.org", "second player password",
                          "Road Caster",
                          "wait PLAYER_AGENT_SET\n"
                          "travel 1\n"
                          "wait PLAYER_AGENT_SET\n"
                          "wait CINEMATIC 20000\n"
                          "skip\n"
                          "wait CINE_ENDED 20000\n"
                          "wait PARTY_INVITE_IN_ADD 30000\n"
                          "join\n"
                          "sleep 2000\n"
                          "use 1 Tamsin Reed\n"
                          "sleep 4000\n"
                          "leave\n");
  ASSERT_TRUE(player.Started());
  // Invited once the other waits for it (past its cut-scene), by name
  // until it takes it.
  u32 asked = 0;
  ASSERT_TRUE(PumpLive([&] { return ++asked % 100 == 0 && player.Printed("step 7"); }))
      << player.Output() << server.Log();
  asked = 0;
  ASSERT_TRUE(PumpLive([&] {
    u32 players = 0;
    Within([&] {
      players = PartyCliGetPlayerCount(0);
      if (players < 2 && ++asked % 200 == 1)
        PartyCliInviteByName(u"Road Caster");
    });
    return players == 2;
  })) << player.Output() << server.Log();
  u32 other = 0;
  Within([&] { other = CharCliPlayerGetAgent(CharCliFindPlayerByName(u"Road Caster")); });
  ASSERT_NE(other, 0u) << "the other's agent";
  ASSERT_NE(other, self);
  const u32 view = GameView();
  u32 monitor = 0;
  Within([&] {
    monitor = FrameGetChild(view, CONTROL_SKILL_MONITOR);
    AvSelectSetManual(other);
  });
  ASSERT_NE(monitor, 0u) << "the HUD's skill monitor";
  u32 agentMonitor = 0, bar = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] {
      FrameUpdateMsg update = {0.02f, 0.02f, 1};
      IFrame::Broadcast(FRAME_MSG_UPDATE, &update, nullptr);
      agentMonitor = FrameGetChild(monitor, SKMON_CHILD_MONITOR_FIRST + other);
      bar = agentMonitor ? FrameGetChild(agentMonitor, SKMON_CHILD_WARMUP_FIRST) : 0;
    });
    return bar != 0;
  })) << "the other's activation; " << player.Output() << server.Log();
  EXPECT_TRUE(player.Printed("step 10")) << "the use step ran; " << player.Output();
  // Faded in over a tenth of a second as the selected agent's monitor.
  ASSERT_TRUE(PumpLive([&] {
    float opacity = 0;
    Within([&] {
      FrameContentTick(0.05f);
      opacity = FrameGetOpacity(agentMonitor);
    });
    return opacity == 1.0f;
  })) << "the selected member's monitor shows";
  Within([&] {
    EXPECT_EQ(FrameGetChild(monitor, SKMON_CHILD_MONITOR_FIRST + self), 0u)
        << "the client used no skill";
  });
}

// The agents whose dialogue the character client opened.
std::vector<u32>& ActRoadDialogs() {
  static std::vector<u32> s_dialogs;
  return s_dialogs;
}
u32 ActRoadDialogProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_NPC_DIALOG && msg) {
    ActRoadDialogs().push_back(static_cast<const UiMsgDialog*>(msg)->agent);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// Double-clicking the quest giver talks to it: the pointer over the
// giver's middle, projected with the game camera as the view loads it,
// pressed twice (the second press a double click); the core actions'
// default for an NPC is to talk, and the game service answers with the
// giver's speech and the quest's dialogue.
TEST_F(WorldRoadTest, DoubleClickingTheQuestGiverTalksToIt) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGameMap(server, u"Orrin Vale", [&] {
    ActRoadDialogs().clear();
    ActRoadSelections().clear();
    AddRecorder(12, &ActRoadDialogProc, {UI_MSG_NPC_DIALOG});
    AddRecorder(9, &ActRoadSelectionProc, {UI_MSG_GAME_SELECT});
  });
  ASSERT_NE(self, 0u);
  const u32 giver = AwaitAgentAt(6100.0f, 5200.0f);
  ASSERT_NE(giver, 0u) << "the quest giver's agent view";
  // The giver stands behind the arriving character: the reverse view
  // (held) turns the eye round; frames drawn so the world pass finds the
  // agents in view, which picking takes.
  HoldReverseView();
  const u32 view = GameView();
  float point[2] = {0, 0};
  Within([&] {
    // The frames' drawing leaves their own transforms loaded: the game
    // camera first, as the game view loads it before each message it
    // handles, then the giver's middle projected with it.
    const GmViewState* state = GmViewGetState();
    GmViewSetCamera(view, state->cameraPosition, state->cameraTarget, state->cameraFov);
    ProjectAgent(giver, point);
  });
  if (HasFatalFailure())
    return;
  float fractions[2];
  Within([&] { ActRoadViewFractions(view, point, fractions); });
  auto mouse = [&](u32 code, u32 held, u32 second) {
    Within([&] { ActRoadMouse(fractions, code, held, second); });
  };
  mouse(EVENT_MOUSE_MOVE, 0, 0);
  mouse(EVENT_BUTTON_DOWN, 1, 0);
  mouse(EVENT_BUTTON_UP, 0, 0);
  mouse(EVENT_BUTTON_DOWN, 1, 1);
  mouse(EVENT_BUTTON_UP, 0, 1);
  Key(FRAME_MSG_KEY_UP, 144);
  Within([&] { EXPECT_EQ(AvSelectGetTarget(), giver) << "the quest giver is selected"; });
  ASSERT_EQ(ActRoadSelections().size(), 2u) << "a click, then a double click";
  EXPECT_EQ(ActRoadSelections()[1].agentId, giver);
  EXPECT_EQ(ActRoadSelections()[1].selectFlags,
            UiMsgGameSelect::FLAG_DUE_TO_CLICK | UiMsgGameSelect::FLAG_DBL_CLICK);
  EXPECT_TRUE(PumpLive([&] {
    return std::find(ActRoadDialogs().begin(), ActRoadDialogs().end(), giver) !=
           ActRoadDialogs().end();
  })) << "the giver's dialogue; " << server.Log();
}

}  // namespace

namespace {

// UI_MSG_MAP_EXPLORED as the frames broadcast it.
u32 s_roadExplored = 0;
u32 ActRoadExploredProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_MAP_EXPLORED) {
    ++s_roadExplored;
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The demo outpost's map: the game service's markers (the trader's, the
// way out's, always shown) reach the map window opened by start-menu item
// 9; the explored grid of the world map arrives on entry (world 0: 32 x
// 32 blocks, the spawn's block (16, 16): the valley map lies at map
// pixels (448, 448)), and walking west across the block's edge (x 6144,
// map pixel 512) makes the service send the row, which the client
// announces with UI_MSG_MAP_EXPLORED and the window's layers take.
TEST_F(WorldRoadTest, TheMapWindowShowsTheOutpostsMarkersAndWalkingExplores) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGame(server, u"Ivo Marsh", std::nullopt, [&] {
    s_roadExplored = 0;
    AddRecorder(11, &ActRoadExploredProc, {UI_MSG_MAP_EXPLORED});
  });
  ASSERT_NE(self, 0u);
  auto explored = [&](s32 bx, s32 by) {
    bool on = false;
    Within([&] {
      const GmMapExploreGrid grid = GmMapGetExploreGrid();
      on = grid.across == 32 && GmMapIsExplored(grid, bx, by);
    });
    return on;
  };
  ASSERT_TRUE(PumpLive([&] {
    bool both = false;
    Within([&] {
      MapMarker m;
      both = CharCliMarkerGet(2, &m) && CharCliMarkerGet(3, &m);
    });
    return both && explored(16, 16);
  })) << "the markers and the explored grid\n" << server.Log();
  EXPECT_FALSE(explored(15, 16));
  // The trader's marker plain, the way out's always shown in a team colour.
  Within([&] {
    MapMarker m;
    ASSERT_TRUE(CharCliMarkerGet(2, &m));
    EXPECT_EQ(m.flags & CHAR_MARKER_SHOWN, 0u);
    EXPECT_EQ(m.teamColor, 0u);
    ASSERT_TRUE(CharCliMarkerGet(3, &m));
    EXPECT_NE(m.flags & CHAR_MARKER_SHOWN, 0u);
    EXPECT_EQ(m.teamColor, 1u);
  });

  // The map window: the world map's view under the markers, both in view.
  u32 window = 0;
  const u32 view = GameView();
  Within([&] {
    GmViewRunStartMenuItem(view, 9);
    window = DialogGetFrame(view, DLG_MAP_WINDOW);
  });
  ASSERT_NE(window, 0u);
  CMapMarkerLayer* markers = nullptr;
  Within([&] {
    CMapWindow* w = GmMapWindowOf(window);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->IsRestricted()) << "the outpost shows the world map";
    for (const auto& layer : w->Layers())
      if (auto* m = dynamic_cast<CMapMarkerLayer*>(layer.get()))
        markers = m;
  });
  ASSERT_NE(markers, nullptr);
  Within([&] {
    for (u32 id : {2u, 3u}) {
      const CMapMarkerLayer::Entry* e = markers->GetEntry(id);
      ASSERT_NE(e, nullptr) << id;
      EXPECT_TRUE(e->used) << id;
      EXPECT_TRUE(e->visible) << id << ": on the explored block";
    }
  });

  // The walk west, with the frames ticked and drawn as the client runs
  // them, until the block beside comes in.
  const u32 before = s_roadExplored;
  Within([] { CharCliMoveToPoint({5950.0f, 5400.0f, 0, 0}); });
  EXPECT_TRUE(PumpFrames([&] { return explored(15, 16); })) << "the block west of the spawn\n" << server.Log();
  EXPECT_GT(s_roadExplored, before) << "announced to the windows";
  Within([&] { EXPECT_NE(GmMapWindowOf(window), nullptr) << "the window stays open"; });
}

// The world map opened in the outpost shows the second outpost of the
// valley, which the service unlocked at entry; a double click on its tag
// travels there, closes the map and the second outpost is entered.
TEST_F(WorldRoadTest, ADoubleClickOnTheWorldMapsTagTravelsToTheSecondOutpost) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  ASSERT_NE(PlayIntoGame(server, u"Cora Vell"), 0u);
  u32 view = 0;
  Within([&] {
    EXPECT_EQ(MissionCliGetMissionId(), 0u);
    // The game view over the test's screen: the world map fills it.
    view = FrameGetChild(m_game, UI_STATE_CHILD_GAME_VIEW);
    Place(view, 0, 0, 1024, 768);
    GmViewToggleWorldMap(view);
  });
  ASSERT_NE(view, 0u);
  TravelByTheSecondOutpostsTag(server, view);
  if (HasFatalFailure())
    return;
  Within([&] {
    EXPECT_EQ(MissionCliGetMissionId(), 3u);
    EXPECT_EQ(MapGetMissionId(), 3u);
  });
}



// In the outpost the starter dye goes into the dye window with the chest
// piece: Apply sends the dye request, and the game service recolours the
// piece with the dye's colour word and takes one dye off the stack; the
// character's look shows the colour.
TEST_F(WorldRoadTest, TheDyeWindowDyesTheChestPiece) {
  constexpr u32 CHEST = 3;   // the starter kit's chest piece, worn
  constexpr u32 DYE = 12;    // the starter kit's stack of two dyes
  constexpr u32 DYE_WORD = 5;
  constexpr u32 UI_MSG_DYE = 0x10000190;
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  ASSERT_NE(PlayIntoGame(server, u"Bram Holt"), 0u);
  const u32 view = GameView();
  ASSERT_TRUE(PumpLive([&] {
    bool ready = false;
    Within([&] { ready = ItemCliValidate(DYE) && ItemCliValidate(CHEST); });
    return ready;
  })) << server.Log();
  u32 dialog = 0;
  Within([&] {
    GmDyeCreate create{DYE, CHEST};
    FrameBroadcastMessage(UI_MSG_DYE, &create, nullptr);
    dialog = FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_DYE);
    ASSERT_NE(dialog, 0u) << "the dye window";
    ASSERT_TRUE(FrameIsEnabled(FrameGetChild(dialog, GM_DYE_CHILD_APPLY)))
        << "one dye on a piece of other colours";
    FrameNotify(FrameGetChild(dialog, GM_DYE_CHILD_APPLY), CTLBTN_NOTIFY_CLICK, 0, 0);
    EXPECT_FALSE(FrameIsValid(dialog)) << "Apply closes the window";
  });
  ASSERT_TRUE(PumpLive([&] {
    u32 color = 0, quantity = 0;
    Within([&] {
      color = ItemCliGetData(CHEST)->color;
      quantity = ItemCliValidate(DYE) ? ItemCliGetQuantity(DYE) : 0;
    });
    return color == DYE_WORD && quantity == 1;
  })) << server.Log();
  Within([&] {
    EXPECT_TRUE(ItemCliGetData(CHEST)->flags & ITEM_FLAG_CUSTOM_COLOR);
  });
  // The character wears it in the dye's colour: the composite's chest
  // piece (its first) takes the packed colour of the word.
  ASSERT_TRUE(PumpLive([&] {
    u32 colour = 0;
    Within([&] { colour = CharCliAgentGetEquipColor(CharCliAgentGetControlled(), 0); });
    return colour == ConstItemColorPackWord(DYE_WORD);
  })) << server.Log();
}

// The starter kit's skill tome, read in the outpost: the game service opens
// its window with the next profession's unlocked skills, Learn answers the
// first one listed, and the service teaches it and takes the tome.
TEST_F(WorldRoadTest, TheSkillTomeTeachesTheChosenSkill) {
  constexpr u32 TOME = 14;  // the starter kit's tome (after the satchel)
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_NE(PlayIntoGame(server, u"Ilse Brandt"), 0u);
  const u32 view = GameView();
  ASSERT_TRUE(PumpLive([&] {
    bool ready = false;
    Within([&] { ready = ItemCliValidate(TOME); });
    return ready;
  })) << server.Log();
  Within([&] { GmItemUseOnAgent(TOME, CharCliAgentGetControlled()); });
  u32 tome = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] { tome = DialogGetFrame(view, DLG_SKILL_TOME); });
    return tome != 0;
  })) << "the tome's window\n" << server.Log();
  u32 skill = 0;
  Within([&] {
    EXPECT_NE(FrameGetTitle(tome), nullptr) << "titled with the tome's name";
    const u32 list = FrameGetChild(tome, GM_SKILL_TOME_CHILD_LIST);
    for (u32 s = 1; s < 32 && !skill; ++s) {
      u32 copies = 0;
      FrameSendMessage(list, GM_SKLIST_MSG_COPY_COUNT, FrameMsgValue(s), &copies);
      if (copies)
        skill = s;
    }
    ASSERT_NE(skill, 0u) << "an unlocked skill listed";
    EXPECT_EQ(CharCliSkillGetOwnedCopies(skill), 0u);
    FrameSendMessage(list, GM_SKLIST_MSG_SELECT, FrameMsgValue(skill), nullptr);
    FrameNotify(list, GM_SKLIST_NOTIFY_SELECTED, 0, 0);
    const u32 learn = FrameGetChild(tome, GM_SKILL_TOME_CHILD_LEARN);
    ASSERT_TRUE(FrameIsEnabled(learn));
    FrameNotify(learn, CTLBTN_NOTIFY_CLICK, 0, 0);
    EXPECT_FALSE(FrameIsValid(tome)) << "Learn closes the window";
  });
  ASSERT_TRUE(PumpLive([&] {
    bool done = false;
    Within([&] { done = CharCliSkillGetOwnedCopies(skill) > 0 && !ItemCliValidate(TOME); });
    return done;
  })) << "the skill learned, the tome used up\n" << server.Log();
  EXPECT_NE(server.Log().find("from a tome"), std::string::npos) << server.Log();
}

// In the outpost the stylist gives the character another hair style: the
// confirmed Apply sends the new look, and the game service announces the
// character's record with it.
TEST_F(WorldRoadTest, TheStylistChangesTheHairStyle) {
  constexpr u32 UI_MSG_HAIR_STYLE = 0x10000043;
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  ASSERT_NE(PlayIntoGame(server, u"Bram Holt"), 0u);
  const u32 view = GameView();
  auto style = [&] {
    u32 s = 0;
    Within([&] {
      s = u32(CharCliAppearanceUnpack(CHAR_LOOK_HAIR_STYLE,
                                      CharCliAgentGetAppearance(CharCliAgentGetControlled())));
    });
    return s;
  };
  const u32 before = style();
  const u32 after = before == 0 ? 1 : 0;
  Within([&] {
    FrameBroadcastMessage(UI_MSG_HAIR_STYLE, nullptr, nullptr);
    const u32 stylist = FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_HAIR_STYLE);
    ASSERT_NE(stylist, 0u) << "the stylist";
    FrameNotify(FrameGetChild(stylist, GM_STYLIST_CHILD_STYLES), GM_STYLIST_NOTIFY_PICK, after, 0);
    ASSERT_TRUE(FrameIsEnabled(FrameGetChild(stylist, GM_STYLIST_CHILD_APPLY)));
    FrameNotify(FrameGetChild(stylist, GM_STYLIST_CHILD_APPLY), CTLBTN_NOTIFY_CLICK, 0, 0);
    const u32 confirm = FrameGetChild(stylist, GM_STYLIST_CHILD_CONFIRM);
    ASSERT_NE(confirm, 0u) << "Apply asks first";
    FrameNotify(confirm, GM_STYLIST_NOTIFY_CONFIRMED, 0, 0);
    EXPECT_FALSE(FrameIsValid(stylist)) << "the stylist closes";
  });
  ASSERT_TRUE(PumpLive([&] { return style() == after; })) << server.Log();
  EXPECT_NE(server.Log().find("restyled to"), std::string::npos) << server.Log();
}

// The outpost's trader (Mira, by the crates): talking opens the vendor
// window with a buy and a sell tab. Three of the first offered item (50
// gold each) are bought: the gold falls by 150, the stack arrives in a bag
// and the purchase sound plays; one of them is sold back for its value (25).
TEST_F(WorldRoadTest, TheTradersWindowBuysThreeAndSellsOneBack) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGame(server, u"Tove Marr");
  ASSERT_NE(self, 0u);
  ListenToVendorSounds();
  const u32 trader = AwaitAgentAt(6600.0f, 5300.0f);
  ASSERT_NE(trader, 0u) << "the trader's agent";
  u32 gold = 0, pages[2] = {};
  ASSERT_TRUE(TalkToVendor(trader, {0, 1}, pages, &gold))
      << "the vendor window with its two tabs; " << server.Log();
  const u32 buy = pages[0], sell = pages[1];
  // The first offered item is chosen; three of it cost 150.
  u32 offered = 0;
  Within([&] {
    const u32 detail = FrameGetChild(buy, VN_BUY_CHILD_DETAIL);
    offered = CtlGetMsg74(detail);
    ASSERT_NE(offered, 0u);
    EXPECT_TRUE(ItemCliValidate(offered)) << "the offered item's record came first";
    FrameSendMessage(FrameGetChild(detail, VN_BUY_ENTRY_CHILD_QUANTITY), VN_QUANTITY_MSG_SET,
                     FrameMsgValue(3), nullptr);
    const u32 button = FrameGetChild(buy, VN_BUY_CHILD_BTN_BUY);
    EXPECT_TRUE(FrameIsEnabled(button));
    FrameSendMessage(button, CTLBTN_MSG_CLICK, nullptr, nullptr);
  });
  if (HasFatalFailure())
    return;
  // The stack bought, by its value and quantity, in one of the bags.
  auto findStack = [](u32 quantity) {
    for (u32 bag = 0; bag <= ITEM_BAG_SLOT_BASIC_LAST; ++bag) {
      std::vector<u32> items;
      ItemCliGetBagItems(bag, &items);
      for (u32 item : items)
        if (item && ItemCliGetData(item)->value == 25 && ItemCliGetQuantity(item) == quantity)
          return item;
    }
    return 0u;
  };
  u32 bought = 0;
  ASSERT_TRUE(PumpLive([&] {
    u32 now = 0;
    Within([&] {
      now = ItemCliGetGold();
      bought = findStack(3);
    });
    return now == gold - 150 && bought != 0 && !s_roadVendorSounds.empty();
  })) << "the purchase; " << server.Log();
  EXPECT_EQ(s_roadVendorSounds, std::vector<u32>{VN_SOUND_BUY});
  // Sold back: the stack is picked in the sell page's inventory list, one
  // of it sold.
  Within([&] {
    const u32 inventory = FrameGetChild(sell, VN_SELL_CHILD_INVENTORY);
    u32 entry = 0;
    FrameSendMessage(inventory, VN_INVENTORY_MSG_ENTRY, FrameMsgValue(bought), &entry);
    ASSERT_NE(entry, 0u) << "the stack is listed";
    FrameNotify(entry, VN_ITEM_NOTIFY_PRESS, 0, 0);
    const u32 detail = FrameGetChild(sell, VN_SELL_CHILD_DETAIL);
    EXPECT_EQ(CtlGetMsg74(detail), bought);
    FrameSendMessage(FrameGetChild(detail, VN_SELL_ENTRY_CHILD_QUANTITY), VN_QUANTITY_MSG_SET,
                     FrameMsgValue(1), nullptr);
    const u32 button = FrameGetChild(sell, VN_SELL_CHILD_BTN_SELL);
    EXPECT_TRUE(FrameIsEnabled(button));
    FrameSendMessage(button, CTLBTN_MSG_CLICK, nullptr, nullptr);
  });
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(PumpLive([&] {
    u32 now = 0, left = 0;
    Within([&] {
      now = ItemCliGetGold();
      left = ItemCliValidate(bought) ? ItemCliGetQuantity(bought) : 0;
    });
    return now == gold - 125 && left == 2 && s_roadVendorSounds.size() == 2;
  })) << "the sale; " << server.Log();
  EXPECT_EQ(s_roadVendorSounds, (std::vector<u32>{VN_SOUND_BUY, VN_SOUND_SELL}));
  Within([] { VnSetSoundProc(nullptr); });
}

// The outpost's second trader (Tobin, common materials in bundles of ten
// at 6 gold an item): the buy tab lists his stock once its prices come; a
// quote asked and accepted buys a bundle (60 gold), and on the sell tab
// the bundle quoted at its value (3 an item) is sold back.
TEST_F(WorldRoadTest, TheTraderQuotesABundleBoughtAndSoldBack) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGame(server, u"Tove Marr");
  ASSERT_NE(self, 0u);
  ListenToVendorSounds();
  const u32 trader = AwaitAgentAt(6800.0f, 5300.0f);
  ASSERT_NE(trader, 0u) << "the trader's agent";
  u32 gold = 0, pages[2] = {};
  ASSERT_TRUE(TalkToVendor(trader, {0, 1}, pages, &gold))
      << "the vendor window with the trader's two tabs; " << server.Log();
  const u32 buy = pages[0], sell = pages[1];
  auto enabled = [this](u32 page, u32 child) {
    bool on = false;
    Within([&] { on = FrameIsEnabled(FrameGetChild(page, child)); });
    return on;
  };
  auto click = [this](u32 page, u32 child) {
    Within([&] { FrameSendMessage(FrameGetChild(page, child), CTLBTN_MSG_CLICK, nullptr, nullptr); });
  };
  ASSERT_TRUE(PumpLive([&] { return enabled(buy, VN_TRADE_BUY_CHILD_BTN_QUOTE); }))
      << "the stock listed, its first item chosen; " << server.Log();
  click(buy, VN_TRADE_BUY_CHILD_BTN_QUOTE);
  ASSERT_TRUE(PumpLive([&] { return enabled(buy, VN_TRADE_BUY_CHILD_BTN_BUY); }))
      << "the quote; " << server.Log();
  click(buy, VN_TRADE_BUY_CHILD_BTN_BUY);
  auto findBundle = [] {
    for (u32 bag = 0; bag <= ITEM_BAG_SLOT_BASIC_LAST; ++bag) {
      std::vector<u32> items;
      ItemCliGetBagItems(bag, &items);
      for (u32 item : items)
        if (item && ItemCliGetData(item)->value == 3 && ItemCliGetQuantity(item) == 10)
          return item;
    }
    return 0u;
  };
  u32 bundle = 0;
  ASSERT_TRUE(PumpLive([&] {
    u32 now = 0;
    Within([&] {
      now = ItemCliGetGold();
      bundle = findBundle();
    });
    return now == gold - 60 && bundle != 0 && !s_roadVendorSounds.empty();
  })) << "the bundle bought; " << server.Log();
  EXPECT_EQ(s_roadVendorSounds, std::vector<u32>{VN_SOUND_BUY});
  // The bundle is picked on the sell tab, quoted and sold.
  Within([&] {
    u32 entry = 0;
    FrameSendMessage(FrameGetChild(sell, VN_TRADE_SELL_CHILD_INVENTORY), VN_INVENTORY_MSG_ENTRY,
                     FrameMsgValue(bundle), &entry);
    ASSERT_NE(entry, 0u) << "the trader takes it";
    FrameNotify(entry, VN_ITEM_NOTIFY_PRESS, 0, 0);
  });
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(enabled(sell, VN_TRADE_SELL_CHILD_BTN_QUOTE));
  click(sell, VN_TRADE_SELL_CHILD_BTN_QUOTE);
  ASSERT_TRUE(PumpLive([&] { return enabled(sell, VN_TRADE_SELL_CHILD_BTN_SELL); }))
      << "the trader's offer; " << server.Log();
  click(sell, VN_TRADE_SELL_CHILD_BTN_SELL);
  EXPECT_TRUE(PumpLive([&] {
    u32 now = 0;
    bool gone = false;
    Within([&] {
      now = ItemCliGetGold();
      gone = findBundle() == 0;
    });
    return now == gold - 30 && gone && s_roadVendorSounds.size() == 2;
  })) << "the sale; " << server.Log();
  EXPECT_EQ(s_roadVendorSounds, (std::vector<u32>{VN_SOUND_BUY, VN_SOUND_BUY}));
  Within([] { VnSetSoundProc(nullptr); });
}

// The outpost's skill trainer (Sella, the skills of professions 7 and 8):
// a skill chosen in the list and learned costs a skill point and 50 gold;
// it comes back owned and the list marks it so.
TEST_F(WorldRoadTest, TheTrainerTeachesASkillTheListMarksOwned) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGame(server, u"Tove Marr");
  ASSERT_NE(self, 0u);
  ListenToVendorSounds();
  const u32 trainer = AwaitAgentAt(6200.0f, 5500.0f);
  ASSERT_NE(trainer, 0u) << "the trainer's agent";
  u32 points = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] { points = CharCliGetStat(13); });
    return points != 0;
  })) << "the skill points at entry";
  u32 gold = 0, page = 0;
  ASSERT_TRUE(TalkToVendor(trainer, {0}, &page, &gold)) << "the trainer's page; " << server.Log();
  constexpr u32 SKILL = 13;
  // The skill selected in the trainer's list: its entry as the list has it.
  // Runs in the client's thread.
  auto selectSkill = [&] {
    const u32 list = FrameGetChild(page, VN_LEARN_CHILD_LIST);
    FrameSendMessage(list, GM_SKLIST_MSG_SELECT, FrameMsgValue(SKILL), nullptr);
    GmSkListEntry selected{0, 0};
    FrameSendMessage(list, GM_SKLIST_MSG_SELECTION, nullptr, &selected);
    return selected;
  };
  Within([&] {
    const GmSkListEntry selected = selectSkill();
    EXPECT_EQ(selected.skillId, SKILL);
    EXPECT_EQ(selected.flags & GM_SKLIST_ENTRY_DESATURATED, 0u) << "not owned yet";
    const u32 learn = FrameGetChild(page, VN_LEARN_CHILD_BTN_ACCEPT);
    ASSERT_TRUE(FrameIsEnabled(learn));
    FrameSendMessage(learn, CTLBTN_MSG_CLICK, nullptr, nullptr);
  });
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(PumpLive([&] {
    u32 now = 0, left = 0, copies = 0;
    Within([&] {
      now = ItemCliGetGold();
      left = CharCliGetStat(13);
      copies = CharCliSkillGetOwnedCopies(SKILL);
    });
    return now == gold - 50 && left == points - 1 && copies && !s_roadVendorSounds.empty();
  })) << "the skill learned; " << server.Log();
  Within([&] {
    const GmSkListEntry selected = selectSkill();
    EXPECT_EQ(selected.skillId, SKILL);
    EXPECT_NE(selected.flags & GM_SKLIST_ENTRY_DESATURATED, 0u) << "marked owned";
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(page, VN_LEARN_CHILD_BTN_ACCEPT)));
  });
  Within([] { VnSetSoundProc(nullptr); });
}

// The outpost's smith (Orla): two of her cloth (element 0) and one of her
// leather (element 1) bought on her buy tab, then her blade crafted on the
// craft tab for formula 0's 100 gold and those materials.
TEST_F(WorldRoadTest, TheSmithCraftsABladeFromMaterialsBought) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGame(server, u"Tove Marr");
  ASSERT_NE(self, 0u);
  ListenToVendorSounds();
  const u32 smith = AwaitAgentAt(6400.0f, 5200.0f);
  ASSERT_NE(smith, 0u) << "the smith's agent";
  u32 gold = 0, pages[2] = {};
  ASSERT_TRUE(TalkToVendor(smith, {0, 1}, pages, &gold))
      << "the smith's buy and craft tabs; " << server.Log();
  const u32 buy = pages[0], craft = pages[1];
  // The materials: 2 of the first offer, 1 of the last, 4 gold each.
  auto purchase = [&](bool last, u32 quantity, u32 spent) {
    Within([&] {
      const u32 list = CtlViewGetPage(FrameGetChild(buy, VN_BUY_CHILD_LIST));
      u32 frame = 0, code = 0;
      CtlFrameListGetRelativeItem(list, last ? CTL_FRAMELIST_LAST : CTL_FRAMELIST_FIRST, 0, &frame,
                                  &code);
      FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(code), nullptr);
      const u32 detail = FrameGetChild(buy, VN_BUY_CHILD_DETAIL);
      FrameSendMessage(FrameGetChild(detail, VN_BUY_ENTRY_CHILD_QUANTITY), VN_QUANTITY_MSG_SET,
                       FrameMsgValue(quantity), nullptr);
      FrameSendMessage(FrameGetChild(buy, VN_BUY_CHILD_BTN_BUY), CTLBTN_MSG_CLICK, nullptr, nullptr);
    });
    return PumpLive([&] {
      u32 now = 0;
      Within([&] { now = ItemCliGetGold(); });
      return now == gold - spent;
    });
  };
  ASSERT_TRUE(purchase(false, 2, 8)) << "two of the cloth; " << server.Log();
  ASSERT_TRUE(purchase(true, 1, 12)) << "one of the leather; " << server.Log();
  // The craft tab's first item, the blade, can now be made once.
  ASSERT_TRUE(PumpLive([&] {
    bool on = false;
    Within([&] { on = FrameIsEnabled(FrameGetChild(craft, VN_CRAFT_CHILD_BTN_CRAFT)); });
    return on;
  })) << "the blade craftable; " << server.Log();
  s_roadVendorSounds.clear();
  Within([&] {
    FrameSendMessage(FrameGetChild(craft, VN_CRAFT_CHILD_BTN_CRAFT), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
  });
  auto materials = [] {
    u32 n = 0;
    for (u32 bag = 0; bag <= ITEM_BAG_SLOT_BASIC_LAST; ++bag) {
      std::vector<u32> items;
      ItemCliGetBagItems(bag, &items);
      for (u32 item : items)
        if (item && ItemCliGetElement(item) < 2)
          n += ItemCliGetQuantity(item);
    }
    return n;
  };
  EXPECT_TRUE(PumpLive([&] {
    u32 now = 0, left = 0;
    Within([&] {
      now = ItemCliGetGold();
      left = materials();
    });
    return now == gold - 112 && left == 0 && !s_roadVendorSounds.empty();
  })) << "the craft; " << server.Log();
  EXPECT_EQ(s_roadVendorSounds, std::vector<u32>{VN_SOUND_CRAFT});
  Within([] { VnSetSoundProc(nullptr); });
}

// The outpost's collector (Bryn, who also sells the pelts he wants): three
// pelts bought on his buy tab (2 gold each, twice their value) meet the
// count on his collect tab, and a reward is collected for them.
TEST_F(WorldRoadTest, TheCollectorGivesARewardForThreePelts) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGame(server, u"Tove Marr");
  ASSERT_NE(self, 0u);
  ListenToVendorSounds();
  const u32 collector = AwaitAgentAt(6600.0f, 5600.0f);
  ASSERT_NE(collector, 0u) << "the collector's agent";
  u32 gold = 0, pages[2] = {};
  ASSERT_TRUE(TalkToVendor(collector, {0, 1}, pages, &gold))
      << "the collector's buy and collect tabs; " << server.Log();
  const u32 buy = pages[0], collect = pages[1];
  Within([&] {
    EXPECT_TRUE(FrameIsShown(FrameGetChild(collect, VN_COLLECT_CHILD_MISSING))) << "none yet";
    const u32 detail = FrameGetChild(buy, VN_BUY_CHILD_DETAIL);
    FrameSendMessage(FrameGetChild(detail, VN_BUY_ENTRY_CHILD_QUANTITY), VN_QUANTITY_MSG_SET,
                     FrameMsgValue(3), nullptr);
    FrameSendMessage(FrameGetChild(buy, VN_BUY_CHILD_BTN_BUY), CTLBTN_MSG_CLICK, nullptr, nullptr);
  });
  ASSERT_TRUE(PumpLive([&] {
    bool on = false;
    Within([&] { on = FrameIsEnabled(FrameGetChild(collect, VN_COLLECT_CHILD_BTN_COLLECT)); });
    return on;
  })) << "three pelts meet the count; " << server.Log();
  s_roadVendorSounds.clear();
  Within([&] {
    EXPECT_FALSE(FrameIsShown(FrameGetChild(collect, VN_COLLECT_CHILD_MISSING)));
    FrameSendMessage(FrameGetChild(collect, VN_COLLECT_CHILD_BTN_COLLECT), CTLBTN_MSG_CLICK,
                     nullptr, nullptr);
  });
  auto count = [](u32 type) {
    u32 n = 0;
    for (u32 bag = 0; bag <= ITEM_BAG_SLOT_BASIC_LAST; ++bag) {
      std::vector<u32> items;
      ItemCliGetBagItems(bag, &items);
      for (u32 item : items)
        if (item && ItemCliGetData(item)->type == type)
          n += ItemCliGetQuantity(item);
    }
    return n;
  };
  u32 knives = 0;
  Within([&] { knives = count(27); });
  EXPECT_TRUE(PumpLive([&] {
    u32 now = 0, pelts = 1, rewards = 0;
    Within([&] {
      now = ItemCliGetGold();
      pelts = 0;
      for (u32 bag = 0; bag <= ITEM_BAG_SLOT_BASIC_LAST; ++bag) {
        std::vector<u32> items;
        ItemCliGetBagItems(bag, &items);
        for (u32 item : items)
          if (item && ItemCliGetData(item)->type == 11 && ItemCliGetData(item)->value == 1)
            pelts += ItemCliGetQuantity(item);
      }
      rewards = count(27);
    });
    return now == gold - 6 && pelts == 0 && rewards == knives + 1 && !s_roadVendorSounds.empty();
  })) << "the reward; " << server.Log();
  EXPECT_EQ(s_roadVendorSounds, std::vector<u32>{VN_SOUND_CRAFT});
  Within([] { VnSetSoundProc(nullptr); });
}

// The coded text of the message dialog a page shows as its child, or
// nothing while it has none.
std::u16string RoadDialogText(u32 page, u32 child) {
  const u32 dialog = FrameGetChild(page, child);
  if (!dialog || !FrameHasClass(dialog, &UiMessageDialogProc))
    return std::u16string();
  TArray<char16_t> text;
  FrameSendMessage(FrameGetChild(FrameGetChild(dialog, 0), DLG_MSG_CHILD_TEXT),
                   CTL_TEXTML_MSG_GET_CODED, nullptr, &text);
  return text.Count() ? std::u16string(text.Ptr()) : std::u16string();
}

// At the outpost's trader the player puts all his gold into storage and
// buys at once: the page still shows the gold, the game service has none
// left when the purchase arrives and refuses it, and the page shows the
// reason's text; no gold or item moves.
TEST_F(WorldRoadTest, APurchaseRefusedForLackOfGoldShowsTheReason) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_NE(PlayIntoGame(server, u"Tove Marr"), 0u);
  const u32 trader = AwaitAgentAt(6600.0f, 5300.0f);
  ASSERT_NE(trader, 0u) << "the trader's agent";
  u32 buy = 0;
  ASSERT_TRUE(TalkToVendor(trader, {0}, &buy)) << "the buy tab; " << server.Log();
  u32 gold = 0, stored = 0;
  Within([&] {
    gold = ItemCliGetGold();
    stored = ItemCliGetGoldStorage();
    ASSERT_GT(gold, 50u);
    const u32 button = FrameGetChild(buy, VN_BUY_CHILD_BTN_BUY);
    ASSERT_TRUE(FrameIsEnabled(button));
    ItemCliMoveGold(0, gold + stored);
    FrameSendMessage(button, CTLBTN_MSG_CLICK, nullptr, nullptr);
  });
  if (HasFatalFailure())
    return;
  std::u16string reason;
  Within([&] { reason = TextEncode(VnTransactionErrorText(VN_SERVICE_BUY, 1)); });
  ASSERT_TRUE(PumpLive([&] {
    std::u16string shown;
    Within([&] { shown = RoadDialogText(buy, VN_BUY_CHILD_FAILURE); });
    return shown == reason;
  })) << "the refusal's text; " << server.Log();
  Within([&] {
    EXPECT_EQ(ItemCliGetGold(), 0u);
    EXPECT_EQ(ItemCliGetGoldStorage(), gold + stored) << "nothing was paid";
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(buy, VN_BUY_CHILD_BTN_BUY))) << "no gold now";
  });
}

// The second outpost's unlock vendor (Ysolde), reached over the world map:
// her hero tab unlocks hero 2 for its 1200 reward points, and her skill tab,
// on another profession's skills, unlocks a skill with one of the
// account's unlock credits, leaving the points alone.
TEST_F(WorldRoadTest, TheUnlockVendorUnlocksAHeroForPointsAndASkillForACredit) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  ASSERT_NE(PlayIntoGame(server, u"Cora Vell"), 0u);
  u32 view = 0;
  Within([&] {
    view = FrameGetChild(m_game, UI_STATE_CHILD_GAME_VIEW);
    Place(view, 0, 0, 1024, 768);
    GmViewToggleWorldMap(view);
  });
  TravelByTheSecondOutpostsTag(server, view);
  if (HasFatalFailure())
    return;
  ListenToVendorSounds();
  u32 vendor = 0, points = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] {
      vendor = ActRoadAgentAt(4900.0f, 5900.0f);
      points = CharCliGetStat(11);
    });
    return vendor != 0 && points != 0;
  })) << "the vendor's agent and the reward points";
  Within([&] {
    GmViewToggleWorldMap(view);
    CharCliWorldActionTalk(vendor, 0);
  });
  const u32 game = GameView();
  u32 heroes = 0, skills = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] {
      heroes = ActRoadVendorPage(game, 0);
      skills = ActRoadVendorPage(game, 2);
    });
    return heroes && skills;
  })) << "the vendor's hero, item and skill tabs; " << server.Log();

  // Hero 2 for its price; hero 1 the account has.
  constexpr u32 HERO = 2, PRICE = 1200;
  auto heroList = [&] {
    const u32 list = FrameGetChild(heroes, VN_HERO_CHILD_LIST);
    return CtlViewGetPage(FrameGetChild(list, VN_HERO_LIST_CHILD_PANEL));
  };
  ASSERT_TRUE(PumpLive([&] {
    u32 entry = 0;
    Within([&] { entry = CtlFrameListGetItemFrameId(heroList(), HERO); });
    return entry != 0;
  })) << "the offered heroes; " << server.Log();
  Within([&] {
    FrameSendMessage(heroList(), CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(HERO), nullptr);
    const u32 unlock = FrameGetChild(heroes, VN_HERO_CHILD_UNLOCK);
    ASSERT_TRUE(FrameIsEnabled(unlock));
    FrameSendMessage(unlock, CTLBTN_MSG_CLICK, nullptr, nullptr);
  });
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(PumpLive([&] {
    u32 now = 0;
    std::u16string tag, unlocked;
    Within([&] {
      unlocked = TextEncode(1076);
      now = CharCliGetStat(11);
      const u32 entry = CtlFrameListGetItemFrameId(heroList(), HERO);
      const u32 price = FrameGetChild(entry, VN_HERO_ENTRY_CHILD_PRICE);
      TArray<char16_t> text;
      FrameSendMessage(price, CTLTEXT_MSG_GET_TEXT, nullptr, &text);
      tag = text.Count() ? std::u16string(text.Ptr()) : std::u16string();
    });
    return now == points - PRICE && tag == unlocked;
  })) << "the hero unlocked; " << server.Log();
  Within([&] { EXPECT_FALSE(FrameIsEnabled(FrameGetChild(heroes, VN_HERO_CHILD_UNLOCK))); });

  // A profession neither the character's nor the next (whose skills the
  // account has): its first skill, paid with a credit of type 3.
  u32 profession = 0, credits = 0;
  Within([&] {
    const u32 primary = CharCliAgentGetPrimaryProfession(CharCliAgentGetControlled());
    profession = (primary + 1) % 8 + 1;
    credits = UiAccountFeatureGetCount(3);
    const u32 buttons[VN_UNLOCK_SKILL_PROF_BUTTONS] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 9};
    for (u32 i = 0; i < VN_UNLOCK_SKILL_PROF_BUTTONS; ++i)
      if (buttons[i] == profession)
        FrameNotify(FrameGetChild(skills, VN_UNLOCK_SKILL_CHILD_PROF_FIRST + i),
                    CTLBTN_NOTIFY_CHECKED, 0, 0);
  });
  ASSERT_GT(credits, 0u) << "the account's credits at entry";
  const u32 skill = 2 * profession - 1;
  const u32 list = [&] {
    u32 l = 0;
    Within([&] { l = FrameGetChild(skills, VN_UNLOCK_SKILL_CHILD_LIST); });
    return l;
  }();
  ASSERT_TRUE(PumpLive([&] {
    u32 held = 0;
    Within([&] { FrameSendMessage(list, GM_SKLIST_MSG_COPY_COUNT, FrameMsgValue(skill), &held); });
    return held != 0;
  })) << "profession " << profession << "'s skills; " << server.Log();
  Within([&] {
    FrameSendMessage(list, GM_SKLIST_MSG_SELECT, FrameMsgValue(skill), nullptr);
    GmSkListEntry selected{0, 0};
    FrameSendMessage(list, GM_SKLIST_MSG_SELECTION, nullptr, &selected);
    EXPECT_EQ(selected.skillId, skill);
    EXPECT_EQ(selected.flags & GM_SKLIST_ENTRY_DESATURATED, 0u) << "locked";
    const u32 unlock = FrameGetChild(skills, VN_UNLOCK_CHILD_UNLOCK);
    ASSERT_TRUE(FrameIsEnabled(unlock));
    FrameSendMessage(unlock, CTLBTN_MSG_CLICK, nullptr, nullptr);
  });
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(PumpLive([&] {
    u32 left = 0;
    Within([&] { left = UiAccountFeatureGetCount(3); });
    return left == credits - 1 && !s_roadVendorSounds.empty();
  })) << "the skill unlocked for a credit; " << server.Log();
  Within([&] {
    EXPECT_EQ(CharCliGetStat(11), points - PRICE) << "no points spent on the skill";
    FrameSendMessage(list, GM_SKLIST_MSG_SELECT, FrameMsgValue(skill), nullptr);
    GmSkListEntry selected{0, 0};
    FrameSendMessage(list, GM_SKLIST_MSG_SELECTION, nullptr, &selected);
    EXPECT_NE(selected.flags & GM_SKLIST_ENTRY_DESATURATED, 0u) << "marked unlocked";
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(skills, VN_UNLOCK_CHILD_UNLOCK)));
  });
  EXPECT_EQ(s_roadVendorSounds, std::vector<u32>{VN_SOUND_BUY});
  Within([] { VnSetSoundProc(nullptr); });
}

// The party window in the start outpost: the client types the second
// player's name (qvplayer, "Road Guest") into the invite panel and clicks
// the invite button until the other, on the map, takes the invitation;
// both then show in the window's roster. The leave button takes the
// client out again, and the roster shows it alone.
TEST_F(WorldRoadTest, ThePartyWindowInvitesTheSecondPlayerWhoJoinsAndLeaves) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(StartServer(server, "guest@example.org"));
  ASSERT_NE(EnterGame(server, u"Hale Marsh"), 0u);
  CQvPlayerProcess player(server, m_dir, "guest@example.org", "second player password",
                          "Road Guest",
                          "wait PLAYER_AGENT_SET\n"
                          "wait PARTY_INVITE_IN_ADD 30000\n"
                          "join\n"
                          "wait PARTY_PLAYER_REMOVE 30000\n"
                          "sleep 2000\n"
                          "leave\n");
  ASSERT_TRUE(player.Started());
  const u32 view = GameView();
  // The window as the game view keeps it (it is made again whenever the
  // own party is replaced): its formation, invite panel and roster.
  auto formation = [&] {
    return FrameGetChild(FrameGetChild(view, CONTROL_PARTY_MAIN), PT_FRAME_CHILD_FORMATION);
  };
  auto invite = [&] { return FrameGetChild(formation(), PT_FORM_CHILD_INVITE); };
  // How many of the own party's players the roster lists.
  auto listed = [&] {
    u32 n = 0;
    Within([&] {
      FrameLayoutPass();
      n = ActRoadRosterCount(CtlViewGetPage(FrameGetChild(invite(), PT_INVITE_CHILD_VIEW)));
    });
    return n;
  };
  ASSERT_TRUE(PumpLive([&] { return listed() == 1; })) << "alone at first" << server.Log();
  // The name typed, the invite button clicked (again, a while apart,
  // until the other stands on the map and takes it).
  ASSERT_TRUE(InviteUntilJoined(invite, u"Road Guest")) << player.Output() << server.Log();
  ASSERT_TRUE(PumpLive([&] { return listed() == 2; })) << "both in the window's roster";
  EXPECT_TRUE(player.Printed("ui PARTY_INVITE_IN_ADD ")) << player.Output();
  // The leave button: the client is alone in a party of its own again.
  Within([&] {
    const u32 leave = FrameGetChild(formation(), PT_FORM_CHILD_LEAVE);
    EXPECT_TRUE(FrameIsShown(leave));
    FrameSendMessage(leave, PT_BUTTON_MSG_ACT, nullptr, nullptr);
  });
  ASSERT_TRUE(PumpLive([&] {
    u32 players = 0;
    Within([&] { players = PartyCliGetPlayerCount(0); });
    return players == 1 && listed() == 1;
  })) << player.Output() << server.Log();
}

// The party enters its mission together: the client invites the second
// player (qvplayer, "Road Fellow") by name, both say they are ready (the
// client through its entry's ready menu), and the leader's enter button
// sends the party on; both arrive on the game map, where the party window
// lists both players.
TEST_F(WorldRoadTest, ThePartyEntersTheMissionTogetherByTheEnterButton) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(StartServer(server, "fellow@example.org"));
  ASSERT_NE(EnterGame(server, u"Hale Ford"), 0u);
  CQvPlayerProcess player(server, m_dir, "fellow@example.org", "second player password",
                          "Road Fellow",
                          "wait PLAYER_AGENT_SET\n"
                          "wait PARTY_INVITE_IN_ADD 30000\n"
                          "join\n"
                          "ready 1\n"
                          "wait PARTY_TRAVEL 30000\n"
                          "wait PLAYER_AGENT_SET 30000\n"
                          "sleep 15000\n"
                          "leave\n");
  ASSERT_TRUE(player.Started());
  // Called within the client's context: the game view as the UI state
  // frame holds it.
  auto window = [&] {
    return FrameGetChild(FrameGetChild(m_game, UI_STATE_CHILD_GAME_VIEW), CONTROL_PARTY_MAIN);
  };
  auto formation = [&] { return FrameGetChild(window(), PT_FRAME_CHILD_FORMATION); };
  auto invite = [&] { return FrameGetChild(formation(), PT_FORM_CHILD_INVITE); };
  // The invitation typed and clicked until the other, on the map, takes it.
  ASSERT_TRUE(InviteUntilJoined(invite, u"Road Fellow")) << player.Output() << server.Log();
  // Ready through the own entry's ready menu, as its item is chosen.
  auto ownEntry = [&] {
    FrameLayoutPass();
    const u32 page = CtlViewGetPage(FrameGetChild(invite(), PT_INVITE_CHILD_VIEW));
    u32 item = 0;
    FrameSendMessage(FrameGetChild(page, PT_ROSTER_LIST_PLAYERS), CTL_FRAMELIST_MSG_ITEM_FRAME,
                     FrameMsgValue(MissionCliGetPlayerId()), &item);
    return item;
  };
  ASSERT_TRUE(PumpLive([&] {
    u32 menu = 0;
    Within([&] { menu = FrameGetChild(ownEntry(), PT_PLAYER_CHILD_READY); });
    return menu != 0;
  })) << "the own entry's ready menu";
  Within([&] {
    FrameNotify(FrameGetChild(ownEntry(), PT_PLAYER_CHILD_READY), UI_DROP_MENU_NOTIFY_CHOSEN,
                PT_READY_ITEM_READY, 0);
  });
  ASSERT_TRUE(PumpLive([&] {
    u32 ready = 0;
    Within([&] {
      for (u32 i = 0; i < PartyCliGetPlayerCount(0); ++i)
        if (const PartyPlayer* p = PartyCliGetPlayer(0, i); p && (p->flags & 2))
          ++ready;
    });
    return ready == 2;
  })) << "both ready: " << player.Output() << server.Log();
  // The enter button sends the party on.
  Within([&] {
    const u32 enter = FrameGetChild(formation(), PT_FORM_CHILD_ENTER);
    ASSERT_NE(enter, 0u);
    EXPECT_TRUE(FrameIsShown(enter));
    EXPECT_TRUE(FrameIsEnabled(enter));
    FrameNotify(enter, 6, 0, 0);
  });
  EXPECT_TRUE(PumpUntil([&] { return State() == UI_STATE_LOADING; })) << server.Log();
  ASSERT_NE(AwaitGameView(server), 0u);
  Within([] { EXPECT_EQ(MapGetMissionId(), 1u) << "the game map"; });
  // The party window of the game map: the roster of both players.
  auto listed = [&] {
    u32 n = 0;
    Within([&] {
      FrameLayoutPass();
      n = ActRoadRosterCount(CtlViewGetPage(FrameGetChild(window(), PT_FRAME_CHILD_ROSTER_VIEW)));
    });
    return n;
  };
  ASSERT_TRUE(PumpLive([&] { return listed() == 2; })) << player.Output() << server.Log();
  EXPECT_TRUE(player.Printed("ui PARTY_TRAVEL 1")) << player.Output();
  // Both are on the map with the client: each entry's plate names its
  // player's character, the own one too.
  ASSERT_TRUE(PumpLive([&] {
    u32 named = 0;
    Within([&] {
      FrameLayoutPass();
      const u32 page = CtlViewGetPage(FrameGetChild(window(), PT_FRAME_CHILD_ROSTER_VIEW));
      const u32 list = FrameGetChild(page, PT_ROSTER_LIST_PLAYERS);
      for (u32 i = 0; list && i < PartyCliGetPlayerCount(0); ++i) {
        const PartyPlayer* p = PartyCliGetPlayer(0, i);
        u32 item = 0, agent = 0, flags = 0;
        if (p)
          FrameSendMessage(list, CTL_FRAMELIST_MSG_ITEM_FRAME, FrameMsgValue(p->player), &item);
        const u32 plate = FrameGetChild(item, PT_ENTRY_CHILD_PLATE);
        FrameSendMessage(plate, AGENT_STATUS_MSG_GET_AGENT, nullptr, &agent);
        FrameSendMessage(plate, AGENT_STATUS_MSG_GET_FLAGS, nullptr, &flags);
        named += p && agent && agent == CharCliPlayerGetAgent(p->player) &&
                         !(flags & AGENT_STATUS_FLAG_ABSENT)
                     ? 1
                     : 0;
      }
    });
    return named == 2;
  })) << "both plates name their characters: " << server.Log();
}

// Party search: the second player (qvplayer, "Road Seeker") advertises its
// party; the client opens the party search window, finds the advertisement
// on the parties page, selects it and asks to join (which advertises its
// own party too); the other takes it in, and the client's party is the
// other's.
TEST_F(WorldRoadTest, PartySearchFindsTheOthersAdvertisementAndJoinsIt) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(StartServer(server, "seeker@example.org"));
  ASSERT_NE(EnterGame(server, u"Hale Seek"), 0u);
  CQvPlayerProcess player(server, m_dir, "seeker@example.org", "second player password",
                          "Road Seeker",
                          "wait PLAYER_AGENT_SET\n"
                          "advertise 2 Looking for a third\n"
                          "wait PARTY_SEARCH_INCOMING 30000\n"
                          "take\n"
                          "sleep 8000\n"
                          "leave\n");
  ASSERT_TRUE(player.Started());
  // The window, opened as the party search button asks; its parties page.
  Within([&] { FrameBroadcastMessage(UI_MSG_PARTY_SEARCH_TOGGLE, nullptr, nullptr); });
  auto window = [&] {
    return FrameGetChild(FrameGetChild(m_game, UI_STATE_CHILD_GAME_VIEW),
                         CONTROL_DIALOG_FIRST + DLG_PARTY_SEARCH);
  };
  auto page = [&] {
    u32 p = 0;
    FrameSendMessage(FrameGetChild(window(), PT_SEARCH_CHILD_PAGES), CTL_PAGE_MSG_GET_PAGE,
                     FrameMsgValue(PT_SEARCH_LIST_PARTIES), &p);
    return p;
  };
  // The other's advertisement, listed in its type's category.
  u32 entry = 0, line = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] {
      FrameLayoutPass();
      u32 cursor = 0;
      while (const PartySearchEntry* e = PartyCliSearchEnumEntries(&cursor))
        if (e->index != PartyCliSearchGetOwnEntry()) {
          entry = e->index;
          const u32 category = FrameGetChild(page(), PT_SEARCH_PARTIES_CHILD_CATEGORY + e->e);
          line = CtlFrameListGetItemFrameId(
              FrameGetChild(category, PT_SEARCH_CATEGORY_CHILD_LIST), entry);
        }
    });
    return window() && line != 0;
  })) << "the advertisement on the parties page: " << player.Output() << server.Log();
  // Selected as a click on its line selects it; the join button asks.
  Within([&] {
    FrameNotify(line, 7, entry, 0);
    const u32 join = FrameGetChild(window(), PT_SEARCH_CHILD_JOIN);
    EXPECT_TRUE(FrameIsShown(join));
    EXPECT_TRUE(FrameIsEnabled(join));
    FrameNotify(join, CTLBTN_NOTIFY_CLICK, 0, 0);
  });
  ASSERT_TRUE(PumpLive([&] {
    u32 players = 0;
    Within([&] { players = PartyCliGetPlayerCount(0); });
    return players == 2;
  })) << "taken into the other's party: " << player.Output() << server.Log();
  Within([] { EXPECT_FALSE(PartyCliIsLeader()) << "the other leads"; });
  EXPECT_TRUE(player.Printed("ui PARTY_SEARCH_INCOMING ")) << player.Output();
  EXPECT_FALSE(player.Printed("take 0")) << player.Output();
}

// Templates against the game service: the character takes a secondary
// profession and attribute points of both, its build is saved as
// "Sub\\Mine" through the save dialog (the file appears below the
// user-data folder), an attribute is changed, and the template loaded
// through the load dialog sends 63, 14 and 40: the service's answers bring
// the character back to the saved points.
TEST_F(WorldRoadTest, ASavedTemplateLoadedBringsTheBuildBack) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGame(server, u"Ida Fenn");
  ASSERT_NE(self, 0u);
  const u32 view = GameView();
  u32 second = 0, a = 0, b = 0;
  Within([&] {
    ASSERT_EQ(MissionCliGetMap(), u32(MISSION_MAP_OUTPOST));
    const u32 primary = CharCliAgentGetPrimaryProfession(self);
    second = primary % 10 + 1;
    u32 count = 0;
    const ConstAttribRow* const* own = ConstAttribGetForProfession(primary, &count);
    ASSERT_GT(count, 0u);
    a = own[0]->attribute;
    // An attribute of the secondary profession that is not its own
    // primary attribute (which only a primary profession may have).
    const ConstAttribRow* const* other = ConstAttribGetForProfession(second, &count);
    for (u32 i = 0; i < count && !b; ++i)
      if (other[i]->flags != 1)
        b = other[i]->attribute;
    ASSERT_NE(b, 0u);
    CharCliChangeSecondaryProfession(self, second);
  });
  if (HasFatalFailure())
    return;
  auto points = [&](u32 attribute) {
    u32 value = 0;
    Within([&] {
      if (const CharAttribute* rec = CharCliAttribGet(self, attribute))
        value = rec->base;
    });
    return value;
  };
  ASSERT_TRUE(PumpLive([&] {
    u32 now = 0;
    Within([&] { now = CharCliAgentGetSecondaryProfession(self); });
    return now == second;
  })) << server.Log();
  Within([&] {
    const u32 ids[2] = {a, b}, values[2] = {5, 3};
    CharCliAttribSetAll(self, 2, ids, values);
  });
  ASSERT_TRUE(PumpLive([&] { return points(a) == 5 && points(b) == 3; })) << server.Log();
  // Saved as "Sub\\Mine".
  std::filesystem::path file;
  Within([&] {
    char16_t folder[ACCOUNT_TEMPLATE_PATH_CHARS] = {};
    AccountCliTemplateGetDirectory(ACCOUNT_TEMPLATE_TYPE_SKILL, folder);
    file = std::filesystem::path(std::u16string(folder)) / "Sub" / "Mine.txt";
    std::filesystem::remove(file);
    TemplatesSaveCreate save{};
    save.type = ACCOUNT_TEMPLATE_TYPE_SKILL;
    save.agent = self;
    FrameBroadcastMessage(UI_MSG_TEMPLATES_OPEN_SAVE, &save, nullptr);
    const u32 dialog = DialogGetFrame(view, DLG_TEMPLATES_SAVE_SKILL);
    ASSERT_NE(dialog, 0u) << "the save dialog";
    const u32 name = FrameGetChild(dialog, TEMPLATES_SAVE_CHILD_NAME);
    CtlEditSetText(name, u"Sub\\Mine");
    FrameNotify(name, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    const u32 button = FrameGetChild(dialog, TEMPLATES_SAVE_CHILD_SAVE);
    ASSERT_TRUE(FrameIsEnabled(button));
    FrameNotify(button, CTLBTN_NOTIFY_CLICK, 0, 0);
    EXPECT_EQ(DialogGetFrame(view, DLG_TEMPLATES_SAVE_SKILL), 0u) << "closed after the save";
  });
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(std::filesystem::exists(file)) << file;
  // An attribute changed, then the template loaded.
  Within([&] {
    const u32 ids[2] = {a, b}, values[2] = {7, 3};
    CharCliAttribSetAll(self, 2, ids, values);
  });
  ASSERT_TRUE(PumpLive([&] { return points(a) == 7; })) << server.Log();
  Within([&] {
    TemplatesLoadCreate load{ACCOUNT_TEMPLATE_TYPE_SKILL, self};
    FrameBroadcastMessage(UI_MSG_TEMPLATES_OPEN_LOAD, &load, nullptr);
    const u32 dialog = DialogGetFrame(view, DLG_TEMPLATES_LOAD_SKILL);
    ASSERT_NE(dialog, 0u) << "the load dialog";
    const u32 list = FrameGetChild(dialog, TEMPLATES_LOAD_CHILD_LIST);
    u32 dir = 0;
    while (AccountCliTemplateDirEnum(ACCOUNT_TEMPLATE_TYPE_SKILL, u"", &dir) &&
           std::u16string(AccountCliTemplateDirGetName(dir)) != u"Sub") {
    }
    ASSERT_NE(dir, 0u) << "the folder Sub";
    TemplatesListSelection folder{dir, 0};
    FrameSendMessage(list, TEMPLATES_LIST_MSG_SELECT, &folder, nullptr);
    FrameSendMessage(list, TEMPLATES_LIST_MSG_OPEN, nullptr, nullptr);
    u32 id = 0;
    while (AccountCliTemplateEnum(ACCOUNT_TEMPLATE_TYPE_SKILL, u"Sub\\", &id) &&
           std::u16string(AccountCliTemplateGetName(id)) != u"Mine") {
    }
    ASSERT_NE(id, 0u) << "the template Mine";
    TemplatesListSelection mine{id, 1};
    FrameSendMessage(list, TEMPLATES_LIST_MSG_SELECT, &mine, nullptr);
    FrameNotify(list, TEMPLATES_LIST_NOTIFY_SELECTED, 0, reinterpret_cast<unsigned_ptr>(&mine));
    const u32 button = FrameGetChild(dialog, TEMPLATES_LOAD_CHILD_LOAD);
    ASSERT_TRUE(FrameIsShown(button) && FrameIsEnabled(button)) << "Mine loads onto the character";
    FrameNotify(button, CTLBTN_NOTIFY_CLICK, 0, 0);
  });
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(PumpLive([&] { return points(a) == 5 && points(b) == 3; }))
      << "the service's answers bring the saved points back\n" << server.Log();
  const std::string log = server.Log();
  const size_t secondary = log.rfind("secondary profession"), attributes = log.rfind("sets 2 attributes"),
               bar = log.find("loads a skill bar");
  EXPECT_NE(secondary, std::string::npos) << log;
  EXPECT_NE(bar, std::string::npos) << log;
  EXPECT_TRUE(secondary < attributes && attributes < bar) << "63, then 14, then 40\n" << log;
  std::filesystem::remove(file);
}

// The character sheet in the outpost: the attributes window opens from the
// start menu with the server's level and skill points; an attribute of the
// character is raised and lowered again through the attribute list, the
// server's records following each step; title 0 is chosen on the title
// page and the server's player record shows its tier.
TEST_F(WorldRoadTest, TheAttributesWindowRaisesAndLowersAnAttributeAndDisplaysATitle) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_NE(PlayIntoGame(server, u"Bram Holt"), 0u);
  const u32 view = GameView();
  u32 agent = 0, attribute = CHAR_ATTRIBUTES;
  ASSERT_TRUE(PumpLive([&] {
    bool ready = false;
    Within([&] {
      agent = CharCliAgentGetControlled();
      u32 cursor = 0;
      const CharAttribute* a = agent ? CharCliAttribEnum(agent, &cursor) : nullptr;
      attribute = a ? a->attribute : CHAR_ATTRIBUTES;
      ready = a && CharCliTitleGet(0) && CharCliGetStat(14) != 0;
    });
    return ready;
  })) << "the sheet's rows " << server.Log();
  auto level = [&] {
    u32 base = 0;
    Within([&] {
      const CharAttribute* a = CharCliAttribGet(agent, attribute);
      base = a ? a->base : 0;
    });
    return base;
  };
  auto points = [&] {
    u32 p = 0;
    Within([&] { p = CharCliAttribGetPointsAvail(agent); });
    return p;
  };
  const u32 startLevel = level(), startPoints = points();
  u32 window = 0, list = 0;
  Within([&] {
    AttribFrameSetLastPage(ATTRIB_PAGE_TITLES);
    GmViewRunStartMenuItem(view, 1);
    window = FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_ATTRIBUTES);
    ASSERT_NE(window, 0u) << "the attributes window";
    list = FrameCreate(window, 0, 90, &AttribListProc, nullptr, nullptr);
    FrameSendMessage(list, ATTRIB_LIST_MSG_SET_AGENT, FrameMsgValue(agent), nullptr);
  });
  auto button = [&](u32 child) {
    const u32 page = CtlViewGetPage(FrameGetChild(list, ATTRIB_LIST_CHILD_VIEW));
    return FrameGetChild(FrameGetChild(CtlFrameListGetItemFrameId(page, attribute), child),
                         ATTRIB_BTN_CHILD_BUTTON);
  };
  Within([&] {
    ASSERT_TRUE(FrameIsEnabled(button(ATTRIB_ITEM_CHILD_INC))) << "points to raise it";
    FrameNotify(button(ATTRIB_ITEM_CHILD_INC), CTLBTN_NOTIFY_CLICK, 0, 0);
  });
  // The server's record replaces the step: its refund is the new level.
  ASSERT_TRUE(PumpLive([&] {
    u32 refund = 0;
    Within([&] {
      const CharAttribute* a = CharCliAttribGet(agent, attribute);
      refund = a ? a->refund : 0;
    });
    return level() == startLevel + 1 && refund == startLevel + 1;
  })) << server.Log();
  EXPECT_EQ(points(), startPoints - (startLevel + 1));
  Within([&] { FrameNotify(button(ATTRIB_ITEM_CHILD_DEC), CTLBTN_NOTIFY_CLICK, 0, 0); });
  ASSERT_TRUE(PumpLive([&] {
    u32 refund = 0;
    Within([&] {
      const CharAttribute* a = CharCliAttribGet(agent, attribute);
      refund = a ? a->refund : 0;
    });
    return level() == startLevel && refund == startLevel && points() == startPoints;
  })) << server.Log();
  // Title 0 on the title page: its box asks, the server's record answers.
  Within([&] {
    const u32 pages = FrameGetChild(window, ATTRIB_FRAME_CHILD_PAGES);
    u32 page = 0;
    FrameSendMessage(pages, 74, FrameMsgValue(ATTRIB_PAGE_TITLES), &page);
    ASSERT_NE(page, 0u);
    const u32 entry =
        CtlFrameListGetItemFrameId(CtlViewGetPage(FrameGetChild(page, ATTRIB_PAGE_CHILD_VIEW)), 0);
    ASSERT_NE(entry, 0u) << "title 0's entry";
    const u32 check = FrameGetChild(entry, ATTRIB_TITLE_CHILD_CHECK);
    ASSERT_TRUE(FrameIsShown(check));
    FrameSendMessage(check, CTLBTN_MSG_CLICK, nullptr, nullptr);
  });
  ASSERT_TRUE(PumpLive([&] {
    u32 tier = 0, shown = 0;
    Within([&] {
      tier = CharCliTitleGet(0) ? CharCliTitleGet(0)->tier : 0;
      shown = CharCliPlayerGetTitleValue(MissionCliGetPlayerId());
    });
    return tier != 0 && shown == tier;
  })) << "the server shows the title's tier " << server.Log();
}

// The automated tournament window: the list shows the game service's three
// tournaments; the running one is viewed, its round's parties arrive from
// the server as a match, a lone party and a pair both out; round 1 and the
// plain list follow.
TEST_F(WorldRoadTest, TheTournamentWindowViewsTheRunningTournamentsRounds) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_NE(PlayIntoGame(server, u"Bram Holt"), 0u);
  const u32 view = GameView();
  ASSERT_TRUE(PumpLive([&] {
    u32 count = 0;
    Within([&] { count = MissionCliGetTournamentCount(); });
    return count == 3;
  })) << "the tournaments at entry " << server.Log();
  u32 window = 0;
  Within([&] {
    window = GmViewToggleDialog(view, DLG_AUTO_TOURN, nullptr);
    ASSERT_NE(window, 0u) << "the tournament window";
    const u32 panel = FrameGetChild(window, ATN_FRAME_CHILD_LIST);
    const u32 list = FrameGetChild(panel, ATN_PANEL_CHILD_LIST);
    const u32 page = CtlViewGetPage(FrameGetChild(list, ATN_LIST_CHILD_VIEW));
    u32 first = 0, code = 0;
    CtlFrameListGetRelativeItem(page, CTL_FRAMELIST_FIRST, 0, &first, &code);
    EXPECT_EQ(code, 1u) << "the same start: the lower id first";
    FrameSendMessage(page, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(1), nullptr);
    ASSERT_TRUE(FrameIsEnabled(FrameGetChild(panel, ATN_PANEL_CHILD_VIEW)));
    FrameNotify(FrameGetChild(panel, ATN_PANEL_CHILD_VIEW), CTLBTN_NOTIFY_CLICK, 0, 0);
  });
  auto rows = [&](u32 category) {
    u32 n = 0;
    Within([&] {
      const u32 parties =
          FrameGetChild(FrameGetChild(window, ATN_FRAME_CHILD_PARTIES), ATN_VIEW_CHILD_PARTIES);
      const u32 categories = CtlViewGetPage(FrameGetChild(parties, ATN_PARTIES_CHILD_VIEW));
      const u32 item = CtlFrameListGetItemFrameId(categories, category);
      const u32 list = item ? FrameGetChild(item, ATN_CATEGORY_CHILD_ROWS) : 0;
      for (u32 c = list ? FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0) : 0; c;
           c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
        ++n;
    });
    return n;
  };
  // Round 2 (the current): the match and the pair both out in category 1
  // (the lone party's status leaves it out), all five in category 2.
  ASSERT_TRUE(PumpLive([&] { return rows(1) == 4 && rows(2) == 5; })) << server.Log();
  u32 tournament = 0, round = 0, mode = 0;
  Within([&] {
    AutoTournGetView(window, &tournament, &round, &mode);
    EXPECT_EQ(round, 2u);
    FrameNotify(FrameGetChild(window, ATN_FRAME_CHILD_PARTIES), ATN_NOTIFY_ROUND, 1, 0);
  });
  ASSERT_TRUE(PumpLive([&] {
    u32 n = 0;
    Within([&] { n = MissionCliGetTournamentRoundCount(1, 1); });
    return n == 5 && rows(1) == 4;
  })) << "round 1's parties " << server.Log();
  Within([&] {
    FrameNotify(FrameGetChild(window, ATN_FRAME_CHILD_PARTIES), ATN_NOTIFY_MODE, 1, 0);
  });
  EXPECT_EQ(rows(1), 4u) << "the plain list: the four parties of status 1, each alone";
  Within([&] { PrefSetValue(0, 0); });
}

// The inventory window against the game service: the stack of 5 dropped
// from the backpack's bag onto the pouch's slot 4 moves there; the worn
// off-hand dropped on the bags bar's backpack comes off, and a double click
// on it in the backpack puts it on again (the equipment panel shows it);
// the usable stack dropped on the trash goes after the question; the
// satchel double-clicked is equipped into bag slot 2 and shows on the bar.
TEST_F(WorldRoadTest, TheInventoryMovesEquipsAndDestroysItems) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGame(server, u"Ivo Marsh");
  ASSERT_NE(self, 0u);
  constexpr u32 OFFHAND = 2, STACK = 6, USABLE = 8;
  constexpr u32 BACKPACK = 0, POUCH = 1;
  ASSERT_TRUE(PumpLive([&] {
    bool ready = false;
    Within([&] {
      ready = ItemCliHasInventory() && ItemCliValidate(STACK) && ItemCliValidate(USABLE) &&
              ItemCliValidate(OFFHAND);
    });
    return ready;
  })) << server.Log();
  const u32 view = GameView();
  u32 inventory = 0;
  auto drop = [](u32 target, u32 kind, u32 item) {
    s32 accept = 0;
    FrameDragMsg over{5, 5, kind, &item, 0, &accept, 0, 0};
    IFrame::Send(IFrame::FromId(target), FRAME_MSG_DRAG_TARGET_OVER, &over, nullptr);
    FrameDragMsg d{5, 5, kind, &item, 0, nullptr, 0, 0};
    IFrame::Send(IFrame::FromId(target), FRAME_MSG_DRAG_TARGET, &d, nullptr);
    return accept;
  };
  auto slotItem = [](u32 slot) {
    u32 item = 0;
    FrameSendMessage(slot, 70, nullptr, &item);
    return item;
  };
  // A double click on `item` in the page of `bag`, opened first.
  auto doubleClickInBag = [&](u32 bag, u32 item) {
    Within([&] {
      FrameSendMessage(inventory, INV_MSG_OPEN, FrameMsgValue(bag), nullptr);
      const u32 page = FrameGetChild(inventory, bag);
      ASSERT_NE(page, 0u);
      const u32 slot = FrameGetChild(page, ItemCliGetSlotInBag(item) + INV_BAG_CHILD_FIRST_SLOT);
      ASSERT_EQ(slotItem(slot), item);
      FrameMouseMsg m{};
      m.doubleClick = 1;
      IFrame::Send(IFrame::FromId(slot), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
    });
  };
  Within([&] {
    inventory = GmViewShowDialog(view, DLG_INVENTORY, true, nullptr);
    ASSERT_NE(inventory, 0u) << "the inventory window";
    FrameSendMessage(inventory, INV_MSG_OPEN, FrameMsgValue(BACKPACK), nullptr);
    const u32 backpack = FrameGetChild(inventory, BACKPACK);
    ASSERT_NE(backpack, 0u) << "the backpack's bag";
    const u32 at = ItemCliGetSlotInBag(STACK);
    EXPECT_EQ(slotItem(FrameGetChild(backpack, at + INV_BAG_CHILD_FIRST_SLOT)), STACK);
    FrameSendMessage(inventory, INV_MSG_OPEN, FrameMsgValue(POUCH), nullptr);
    const u32 pouch = FrameGetChild(inventory, POUCH);
    ASSERT_NE(pouch, 0u) << "the pouch's bag";
    EXPECT_EQ(drop(FrameGetChild(pouch, 4 + INV_BAG_CHILD_FIRST_SLOT), INV_DRAG_ITEM, STACK),
              INV_ACCEPT_MOVE);
  });
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(PumpLive([&] {
    bool moved = false;
    Within([&] {
      const u32 pouch = FrameGetChild(inventory, POUCH);
      moved = ItemCliGetItemBagSlot(STACK) == POUCH && ItemCliGetSlotInBag(STACK) == 4 && pouch &&
              slotItem(FrameGetChild(pouch, 4 + INV_BAG_CHILD_FIRST_SLOT)) == STACK;
    });
    return moved;
  })) << "the stack in the pouch's slot 4\n" << server.Log();

  // The off-hand dropped on the bar's backpack comes off into it.
  Within([&] {
    const u32 bar = FrameGetChild(FrameGetChild(inventory, INV_CHILD_BAGS), 0);
    EXPECT_EQ(drop(bar, INV_DRAG_ITEM, OFFHAND), INV_ACCEPT_MOVE);
  });
  ASSERT_TRUE(PumpLive([&] {
    bool off = false;
    Within([&] { off = ItemCliGetItemBagSlot(OFFHAND) == BACKPACK; });
    return off;
  })) << "the off-hand in the backpack\n" << server.Log();
  // A double click on it puts it on again.
  doubleClickInBag(BACKPACK, OFFHAND);
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(PumpLive([&] {
    bool worn = false;
    Within([&] {
      const u32 panel = FrameGetChild(inventory, INV_CHILD_EQUIPMENT);
      worn = ItemCliGetEquippedSlot(OFFHAND) == 1 &&
             slotItem(FrameGetChild(panel, INV_EQUIPMENT_CHILD_SLOT_FIRST + 1)) == OFFHAND;
    });
    return worn;
  })) << "the off-hand worn and shown by the panel\n" << server.Log();

  // The weapon likewise: taken off onto the pouch's bar slot, then worn
  // again by a double click in the pouch.
  constexpr u32 WEAPON = 1;
  Within([&] {
    const u32 bar = FrameGetChild(FrameGetChild(inventory, INV_CHILD_BAGS), POUCH);
    EXPECT_EQ(drop(bar, INV_DRAG_ITEM, WEAPON), INV_ACCEPT_MOVE);
  });
  ASSERT_TRUE(PumpLive([&] {
    bool off = false;
    Within([&] { off = ItemCliGetItemBagSlot(WEAPON) == POUCH; });
    return off;
  })) << "the weapon in the pouch\n" << server.Log();
  doubleClickInBag(POUCH, WEAPON);
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(PumpLive([&] {
    bool worn = false;
    Within([&] {
      const u32 panel = FrameGetChild(inventory, INV_CHILD_EQUIPMENT);
      worn = ItemCliGetEquippedSlot(WEAPON) == 0 &&
             slotItem(FrameGetChild(panel, INV_EQUIPMENT_CHILD_SLOT_FIRST)) == WEAPON;
    });
    return worn;
  })) << "the weapon worn and shown by the panel\n" << server.Log();

  // The usable stack on the trash: nothing until the question is answered.
  Within([&] {
    const u32 trash = FrameGetChild(FrameGetChild(inventory, INV_CHILD_BAGS), 5);
    EXPECT_EQ(drop(trash, INV_DRAG_ITEM, USABLE), INV_ACCEPT_TRASH);
    const u32 dialog = FrameGetChild(trash, 0);
    ASSERT_NE(dialog, 0u) << "the trash asks";
    FrameNotify(dialog, 10, 0, 0);
  });
  EXPECT_TRUE(PumpLive([&] {
    bool gone = false;
    Within([&] { gone = !ItemCliValidate(USABLE) || !ItemCliIsInInventory(USABLE); });
    return gone;
  })) << "the usable stack destroyed\n" << server.Log();

  // The satchel double-clicked in the backpack is equipped into bag slot 2
  // and the bags bar shows it there.
  constexpr u32 SATCHEL = 13;
  doubleClickInBag(BACKPACK, SATCHEL);
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(PumpLive([&] {
    bool equipped = false;
    Within([&] {
      const u32 bar = FrameGetChild(FrameGetChild(inventory, INV_CHILD_BAGS), 2);
      equipped = ItemCliGetBagItemId(2) == SATCHEL && slotItem(bar) == SATCHEL;
    });
    return equipped;
  })) << "the satchel in bag slot 2\n" << server.Log();
}

// Salvage against the game service (its demo items): the kit double-clicked
// in the backpack follows the pointer, dropped on the worn axe it asks the
// service, whose offer opens the salvage window; linen chosen, the axe
// becomes linen in its slot and the kit has one use left.
TEST_F(WorldRoadTest, AKitSalvagesTheAxeIntoTheChosenMaterial) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nDemoItems = 1\n");
  ASSERT_NE(PlayIntoGame(server, u"Ivo Marsh"), 0u);
  constexpr u32 KIT = 15, AXE = 17, LINEN = 22;  // the demo items, then the next new id
  constexpr u32 BACKPACK = 0, LINEN_ELEMENT = 2;
  ASSERT_TRUE(PumpLive([&] {
    bool ready = false;
    Within([&] {
      ready = ItemCliHasInventory() && ItemCliValidate(KIT) && ItemCliValidate(AXE) &&
              ItemCliIsDetailed(KIT);
    });
    return ready;
  })) << server.Log();
  const u32 view = GameView();
  u32 inventory = 0, axeSlot = 0;
  auto slotOf = [&](u32 item) {
    const u32 backpack = FrameGetChild(inventory, BACKPACK);
    return FrameGetChild(backpack, ItemCliGetSlotInBag(item) + INV_BAG_CHILD_FIRST_SLOT);
  };
  Within([&] {
    inventory = GmViewShowDialog(view, DLG_INVENTORY, true, nullptr);
    ASSERT_NE(inventory, 0u) << "the inventory window";
    FrameSendMessage(inventory, INV_MSG_OPEN, FrameMsgValue(BACKPACK), nullptr);
    ASSERT_NE(FrameGetChild(inventory, BACKPACK), 0u) << "the backpack's bag";
    axeSlot = ItemCliGetSlotInBag(AXE);
    // The kit double-clicked starts its targeting drag.
    const u32 kitSlot = slotOf(KIT);
    FrameMouseMsg m{};
    m.doubleClick = 1;
    IFrame::Send(IFrame::FromId(kitSlot), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
    // Dropped on the axe: accepted as a salvage.
    u32 kit = KIT;
    s32 accept = 0;
    const u32 target = slotOf(AXE);
    FrameDragMsg over{5, 5, INV_DRAG_USE_TOOL, &kit, 0, &accept, 0, 0};
    IFrame::Send(IFrame::FromId(target), FRAME_MSG_DRAG_TARGET_OVER, &over, nullptr);
    EXPECT_EQ(accept, s32(INV_ACCEPT_TOOL));
    FrameDragMsg d{5, 5, INV_DRAG_USE_TOOL, &kit, 0, nullptr, 0, 0};
    IFrame::Send(IFrame::FromId(target), FRAME_MSG_DRAG_TARGET, &d, nullptr);
    FrameDragCancel();
  });
  if (HasFatalFailure())
    return;
  u32 window = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] { window = FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_SALVAGE); });
    return window != 0;
  })) << "the salvage window opens on the service's offer\n" << server.Log();
  Within([&] {
    // Two materials offered, iron selected first; linen chosen.
    const u32 list = FrameGetChild(window, INV_SALVAGE_CHILD_LIST);
    ASSERT_NE(list, 0u);
    FrameNotify(list, CTL_FRAMELIST_NOTIFY_SELECTED, 1, 0);
    FrameNotify(FrameGetChild(window, INV_SALVAGE_CHILD_SALVAGE), CTLBTN_NOTIFY_CLICK, 0, 0);
  });
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(PumpLive([&] {
    bool done = false;
    Within([&] {
      done = !ItemCliValidate(AXE) && ItemCliValidate(LINEN) && ItemCliIsDetailed(LINEN) &&
             ItemCliGetItemBagSlot(LINEN) == BACKPACK && ItemCliGetSlotInBag(LINEN) == axeSlot &&
             ItemCliGetElement(LINEN) == LINEN_ELEMENT && ItemCliGetQuantity(KIT) == 1 &&
             !FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_SALVAGE);
    });
    return done;
  })) << "the axe became linen in its slot, the kit used once\n" << server.Log();
  Within([&] {
    u32 shown = 0;
    FrameSendMessage(slotOf(LINEN), 70, nullptr, &shown);
    EXPECT_EQ(shown, LINEN) << "the backpack shows the linen";
  });
}

// The upgrade offer against the game service (its demo items): the rune
// double-clicked follows the pointer, dropped on the axe the game view asks
// the service, whose result opens the upgrade dialog; accepted, the rune is
// used and the axe is worth the rune more.
TEST_F(WorldRoadTest, TheRuneDroppedOnTheAxeIsAppliedThroughTheUpgradeDialog) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nDemoItems = 1\n");
  ASSERT_NE(PlayIntoGame(server, u"Ivo Marsh"), 0u);
  constexpr u32 AXE = 17, RUNE = 18, BACKPACK = 0;
  u32 worth = 0;
  ASSERT_TRUE(PumpLive([&] {
    bool ready = false;
    Within([&] {
      ready = ItemCliHasInventory() && ItemCliValidate(RUNE) && ItemCliIsDetailed(RUNE) &&
              ItemCliValidate(AXE) && ItemCliIsDetailed(AXE);
      if (ready)
        worth = ItemCliGetData(AXE)->value + ItemCliGetData(RUNE)->value;
    });
    return ready;
  })) << server.Log();
  const u32 view = GameView();
  Within([&] {
    const u32 inventory = GmViewShowDialog(view, DLG_INVENTORY, true, nullptr);
    ASSERT_NE(inventory, 0u) << "the inventory window";
    FrameSendMessage(inventory, INV_MSG_OPEN, FrameMsgValue(BACKPACK), nullptr);
    const u32 backpack = FrameGetChild(inventory, BACKPACK);
    ASSERT_NE(backpack, 0u) << "the backpack's bag";
    auto slotOf = [&](u32 item) {
      return FrameGetChild(backpack, ItemCliGetSlotInBag(item) + INV_BAG_CHILD_FIRST_SLOT);
    };
    FrameMouseMsg m{};
    m.doubleClick = 1;
    IFrame::Send(IFrame::FromId(slotOf(RUNE)), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
    u32 rune = RUNE;
    s32 accept = 0;
    const u32 target = slotOf(AXE);
    FrameDragMsg over{5, 5, INV_DRAG_USE_UPGRADE, &rune, 0, &accept, 0, 0};
    IFrame::Send(IFrame::FromId(target), FRAME_MSG_DRAG_TARGET_OVER, &over, nullptr);
    EXPECT_EQ(accept, s32(INV_ACCEPT_COMBINE)) << "the rune fits the axe";
    FrameDragMsg d{5, 5, INV_DRAG_USE_UPGRADE, &rune, 0, nullptr, 0, 0};
    IFrame::Send(IFrame::FromId(target), FRAME_MSG_DRAG_TARGET, &d, nullptr);
    FrameDragCancel();
  });
  if (HasFatalFailure())
    return;
  u32 dialog = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] { dialog = FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_INV_UPGRADE); });
    return dialog != 0;
  })) << "the upgrade dialog opens on the service's result\n" << server.Log();
  Within([&] {
    FrameNotify(FrameGetChild(dialog, 1), CTLBTN_NOTIFY_CLICK, 0, 0);  // accept
  });
  EXPECT_TRUE(PumpLive([&] {
    bool done = false;
    Within([&] {
      done = !ItemCliValidate(RUNE) && ItemCliValidate(AXE) &&
             ItemCliGetData(AXE)->value == worth &&
             !FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_INV_UPGRADE);
    });
    return done;
  })) << "the rune used, the axe worth it more\n" << server.Log();
}

// The auxiliary bag and the material storage against the game service (its
// demo bags): the auxiliary window's button takes the waiting iron and
// linen into the backpack and the window closes; iron dropped on the
// storage window's material tab lands in its element's slot.
TEST_F(WorldRoadTest, TheAuxiliaryBagIsTakenAndIronDroppedOnTheMaterialTab) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nDemoItems = 1\n");
  ASSERT_NE(PlayIntoGame(server, u"Ivo Marsh"), 0u);
  constexpr u32 IRON = 19, LINEN = 20, BACKPACK = 0, AUX = 6, MATERIAL = 5, IRON_ELEMENT = 0;
  ASSERT_TRUE(PumpLive([&] {
    bool ready = false;
    Within([&] {
      ready = ItemCliHasInventory() && ItemCliValidate(IRON) && ItemCliIsDetailed(IRON) &&
              ItemCliValidate(LINEN) && ItemCliGetItemBagSlot(IRON) == AUX &&
              ItemCliGetBagSize(MATERIAL) != 0;
    });
    return ready;
  })) << server.Log();
  const u32 view = GameView();
  u32 aux = 0;
  Within([&] {
    aux = GmViewShowDialog(view, DLG_INV_AUXILIARY, true, nullptr);
    ASSERT_NE(aux, 0u) << "the auxiliary window";
    FrameNotify(FrameGetChild(aux, 0), CTLBTN_NOTIFY_CLICK, 0, 0);  // take them all
  });
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(PumpLive([&] {
    bool taken = false;
    Within([&] {
      taken = ItemCliGetItemBagSlot(IRON) == BACKPACK && ItemCliGetItemBagSlot(LINEN) == BACKPACK &&
              !FrameIsValid(aux);
    });
    return taken;
  })) << "both in the backpack, the window closed\n" << server.Log();
  Within([&] {
    InvAccountCreate create = {0, 1, 0};
    const u32 window = GmViewShowDialog(view, DLG_INV_ACCOUNT, true, &create);
    ASSERT_NE(window, 0u) << "the storage window";
    const u32 tab = FrameGetChild(FrameGetChild(window, INV_ACCOUNT_CHILD_PAGES),
                                  ~u32(INV_ACCOUNT_MATERIAL_PAGE));
    ASSERT_NE(tab, 0u) << "the material tab";
    u32 item = IRON;
    s32 accept = -1;
    FrameDragMsg over{0, 0, INV_DRAG_ITEM, &item, 0, &accept, 0, 0};
    IFrame::Send(IFrame::FromId(tab), FRAME_MSG_DRAG_TARGET_OVER, &over, nullptr);
    EXPECT_EQ(accept, INV_ACCEPT_TAKEN);
    FrameDragMsg drop{0, 0, INV_DRAG_ITEM, &item, 0, nullptr, 0, 0};
    IFrame::Send(IFrame::FromId(tab), FRAME_MSG_DRAG_TARGET, &drop, nullptr);
  });
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(PumpLive([&] {
    bool stored = false;
    Within([&] {
      stored = ItemCliGetItemBagSlot(IRON) == MATERIAL && ItemCliGetSlotInBag(IRON) == IRON_ELEMENT;
    });
    return stored;
  })) << "the iron in the material storage's iron slot\n" << server.Log();
}

// The account storage against the game service: 100 gold deposited and 50
// withdrawn through the storage window's split dialogs.
TEST_F(WorldRoadTest, TheStorageWindowDepositsAndWithdrawsGold) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_NE(PlayIntoGame(server, u"Ivo Marsh"), 0u);
  u32 carried = 0, stored = 0;
  ASSERT_TRUE(PumpLive([&] {
    bool ready = false;
    Within([&] {
      ready = ItemCliHasInventory() && ItemCliGetGold() >= 100;
      carried = ItemCliGetGold();
      stored = ItemCliGetGoldStorage();
    });
    return ready;
  })) << "the gold carried\n" << server.Log();
  const u32 view = GameView();
  u32 window = 0;
  // Through a split dialog: its amount typed, then OK.
  auto move = [&](u32 button, u32 dialogChild, u32 amount) {
    Within([&] {
      FrameNotify(FrameGetChild(window, button), CTLBTN_NOTIFY_CLICK, 0, 0);
      const u32 dialog = FrameGetChild(window, dialogChild);
      ASSERT_NE(dialog, 0u) << "the split dialog";
      FrameSendMessage(FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_EDIT), GM_GOLD_EDIT_MSG_SET_VALUE,
                       FrameMsgValue(amount), nullptr);
      FrameNotify(FrameGetChild(dialog, GM_GOLD_SPLIT_CHILD_OK), CTLBTN_NOTIFY_CLICK, 0, 0);
    });
  };
  Within([&] {
    InvAccountCreate create = {0, 0, 0};
    window = GmViewShowDialog(view, DLG_INV_ACCOUNT, true, &create);
    ASSERT_NE(window, 0u) << "the storage window";
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(window, INV_ACCOUNT_CHILD_DEPOSIT)));
  });
  if (HasFatalFailure())
    return;
  move(INV_ACCOUNT_CHILD_DEPOSIT, INV_ACCOUNT_CHILD_DEPOSIT_DIALOG, 100);
  EXPECT_TRUE(PumpLive([&] {
    bool moved = false;
    Within([&] {
      moved = ItemCliGetGold() == carried - 100 && ItemCliGetGoldStorage() == stored + 100;
    });
    return moved;
  })) << "100 deposited\n" << server.Log();
  Within([&] {
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(window, INV_ACCOUNT_CHILD_WITHDRAW)))
        << "something to withdraw";
  });
  move(INV_ACCOUNT_CHILD_WITHDRAW, INV_ACCOUNT_CHILD_WITHDRAW_DIALOG, 50);
  EXPECT_TRUE(PumpLive([&] {
    bool moved = false;
    Within([&] {
      moved = ItemCliGetGold() == carried - 50 && ItemCliGetGoldStorage() == stored + 50;
    });
    return moved;
  })) << "50 withdrawn\n" << server.Log();
}

// The demo book used from the inventory: the game service answers with the
// book-open row and the game view makes its book reader, child 10, holding
// the book's context.
TEST_F(WorldRoadTest, UsingTheDemoBookOpensItsReader) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_NE(PlayIntoGame(server, u"Ivo Marsh"), 0u);
  constexpr u32 BOOK = 7;
  ASSERT_TRUE(PumpLive([&] {
    bool ready = false;
    Within([&] { ready = ItemCliValidate(BOOK) && ItemCliIsDetailed(BOOK); });
    return ready;
  })) << server.Log();
  Within([&] { ItemCliUseItem(BOOK); });
  const u32 view = GameView();
  EXPECT_TRUE(PumpLive([&] {
    bool open = false;
    Within([&] {
      const BookContext* c = BookContextGet();
      open = FrameGetChild(view, CONTROL_BOOK) && c && c->item == BOOK && c->book == 0 &&
             c->bookDef.pageCount == 3;
    });
    return open;
  })) << "the reader with the book's two pages\n" << server.Log();

  // Page 2 taken out through the reader: the book's mask loses it and a
  // page item comes; put back in, the mask has it again.
  auto notifyReader = [&](u32 id, u32 page) {
    Within([&] {
      const u32 reader = FrameGetChild(view, CONTROL_BOOK);
      ASSERT_NE(reader, 0u);
      const u32 shown = FrameGetChild(reader, 0);
      ASSERT_NE(shown, 0u) << "the cipher scroll";
      ASSERT_TRUE(FrameHasClass(shown, &BookCipherScrollProc));
      FrameNotify(shown, id, page, 0);
    });
  };
  auto mask = [&]() {
    u32 m = 99;
    Within([&] {
      if (const BookContext* c = BookContextGet())
        m = c->bookDef.pageMask;
    });
    return m;
  };
  Within([&] { EXPECT_EQ(BookContextGet()->bookDef.pageMask, 0x3u) << "both pages bound"; });
  notifyReader(BOOK_NOTIFY_TAKE_PAGE, 2);
  EXPECT_TRUE(PumpLive([&] { return mask() == 0x1; })) << "page 2 out\n" << server.Log();
  u32 pageItem = 0;
  Within([&] { pageItem = BookGetPageItem(2); });
  EXPECT_NE(pageItem, 0u) << "the page item in the inventory";
  notifyReader(BOOK_NOTIFY_PUT_PAGE, 2);
  EXPECT_TRUE(PumpLive([&] { return mask() == 0x3; })) << "page 2 back in\n" << server.Log();
}

// The almanac, the demo's page-turning book in the storage pane: opened,
// turned through its contents to its last page (a jump and an animated
// turn), the page taken out by its take-out button and put back by the
// put-in button of the missing page.
TEST_F(WorldRoadTest, TheAlmanacTurnsToItsLastPageAndItsPageGoesOutAndBack) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_NE(PlayIntoGame(server, u"Ivo Marsh"), 0u);
  // The service's id of the almanac: the first demo book below its bag items.
  constexpr u32 ALMANAC = 982907;
  constexpr u32 LAST_PAGE = 13, ALL_PAGES = 0x1FFF;
  ASSERT_TRUE(PumpLive([&] {
    bool ready = false;
    Within([&] { ready = ItemCliValidate(ALMANAC) && ItemCliIsDetailed(ALMANAC); });
    return ready;
  })) << server.Log();
  Within([&] { ItemCliUseItem(ALMANAC); });
  const u32 view = GameView();
  EXPECT_TRUE(PumpLive([&] {
    bool open = false;
    Within([&] {
      const BookContext* c = BookContextGet();
      const u32 reader = FrameGetChild(view, CONTROL_BOOK);
      open = reader && c && c->item == ALMANAC && c->bookDef.pageCount == LAST_PAGE + 1 &&
             FrameHasClass(FrameGetChild(reader, 0), &BookTurningProc);
    });
    return open;
  })) << "the page-turning book at its contents\n" << server.Log();
  auto book = [&] { return FrameGetChild(FrameGetChild(view, CONTROL_BOOK), 0); };
  // The sheet that shows the open page: the other holds no page at rest.
  auto frontHalf = [&](u32 half) {
    const u32 b = book();
    for (u32 s = 0; s < 2; ++s)
      if (const u32 host = FrameGetChild(FrameGetChild(b, s), half))
        return FrameGetChild(host, 0);
    return 0u;
  };
  auto front = [&] {
    u32 page = BOOK_NO_PAGE;
    Within([&] { FrameSendMessage(book(), BOOK_TURN_MSG_FRONT, nullptr, &page); });
    return page;
  };
  auto mask = [&] {
    u32 m = 0;
    Within([&] {
      if (const BookContext* c = BookContextGet())
        m = c->bookDef.pageMask;
    });
    return m;
  };
  EXPECT_EQ(front(), 0u) << "the contents";
  EXPECT_EQ(mask(), ALL_PAGES);
  // The last page's caption in the right-hand contents.
  Within([&] {
    const u32 contents = frontHalf(5);
    ASSERT_NE(contents, 0u) << "the right-hand contents";
    const u32 list = CtlViewGetPage(FrameGetChild(contents, 2));
    const u32 entry = FrameGetChild(list, LAST_PAGE);
    ASSERT_NE(entry, 0u) << "page 13 listed";
    FrameSendMessage(FrameGetChild(entry, 1), CTL_TEXTBTN_MSG_ACTIVATE, nullptr, nullptr);
  });
  EXPECT_TRUE(PumpLive([&] { return front() == LAST_PAGE; })) << "turned to page 13";
  // Its take-out button.
  Within([&] {
    const u32 left = frontHalf(0);
    ASSERT_NE(left, 0u);
    const u32 takeOut = FrameGetChild(left, 0);
    ASSERT_TRUE(takeOut && FrameIsShown(takeOut)) << "the last page may be taken out";
    FrameSendMessage(takeOut, CTLBTN_MSG_CLICK, nullptr, nullptr);
  });
  EXPECT_TRUE(PumpLive([&] { return mask() == (ALL_PAGES & ~0x1000u); }))
      << "page 13 out\n" << server.Log();
  u32 pageItem = 0;
  EXPECT_TRUE(PumpLive([&] {
    Within([&] { pageItem = BookGetPageItem(LAST_PAGE); });
    return pageItem != 0;
  })) << "the page item in the bags";
  // The missing page offers its put-in button.
  EXPECT_TRUE(PumpLive([&] {
    bool offered = false;
    Within([&] {
      const u32 right = frontHalf(1);
      const u32 put = right ? FrameGetChild(right, 0) : 0;
      offered = put && FrameIsShown(put) && FrameIsEnabled(put);
      if (offered)
        FrameSendMessage(put, CTLBTN_MSG_CLICK, nullptr, nullptr);
    });
    return offered;
  })) << "the put-in button of the missing page";
  EXPECT_TRUE(PumpLive([&] { return mask() == ALL_PAGES; })) << "page 13 back in\n"
                                                             << server.Log();
  EXPECT_EQ(front(), LAST_PAGE) << "the book stays open at its last page";
}

// Observing: the second player (qvplayer, "Road Player") goes onto the game
// map, a match to watch; the client, in the outpost, opens the observer
// game selection, finds the match chosen and asks to observe it; the
// service's answer ends the request.
TEST_F(WorldRoadTest, TheObserveWindowListsTheMatchAndAsksToObserveIt) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(StartServer(server, "watched@example.org"));
  ASSERT_NE(EnterGame(server, u"Hale Watch"), 0u);
  CQvPlayerProcess player(server, m_dir, "watched@example.org", "second player password",
                          "Road Player",
                          "wait PLAYER_AGENT_SET\n"
                          "travel 1\n"
                          "sleep 25000\n"
                          "leave\n");
  ASSERT_TRUE(player.Started());
  auto window = [&] {
    return FrameGetChild(FrameGetChild(m_game, UI_STATE_CHILD_GAME_VIEW),
                         CONTROL_DIALOG_FIRST + DLG_OBSERVE_SELECT);
  };
  auto selected = [&] {
    u32 key = 0;
    FrameSendMessage(window(), OB_SELECT_MSG_GET_SELECTION, nullptr, &key);
    return key;
  };
  // The window opened again and again until the match is offered (the
  // mission client asks the service once the last list is 15 s old, and
  // every opening shows what it has).
  u32 tries = 0;
  ASSERT_TRUE(PumpLive([&] {
    u32 key = 0;
    Within([&] {
      if (++tries % 400 == 1) {
        const u32 view = FrameGetChild(m_game, UI_STATE_CHILD_GAME_VIEW);
        GmViewShowDialog(view, DLG_OBSERVE_SELECT, false, nullptr);
        IMissionGetState()->observeAsked = false;
        GmViewShowDialog(view, DLG_OBSERVE_SELECT, true, nullptr);
      }
      key = window() ? selected() : 0;
    });
    return key != 0;
  })) << "the match offered: " << player.Output() << server.Log();
  // Observing asks; the service's answer enables the button again.
  Within([&] {
    const u32 observe = FrameGetChild(window(), OB_SELECT_CHILD_OBSERVE);
    EXPECT_TRUE(FrameIsEnabled(observe));
    FrameNotify(observe, CTLBTN_NOTIFY_CLICK, 0, 0);
    EXPECT_FALSE(FrameIsEnabled(observe)) << "asked once";
  });
  ASSERT_TRUE(PumpLive([&] {
    bool enabled = false;
    Within([&] { enabled = FrameIsEnabled(FrameGetChild(window(), OB_SELECT_CHILD_OBSERVE)); });
    return enabled;
  })) << "the request answered: " << server.Log();
}

// A PvP-only character on the road: its PvP window gets the template from
// the game service, the first upgrade of the worn sword's page is chosen,
// and create (asking first over the starter sword) makes the PvP sword,
// which the character wears at once.
TEST_F(WorldRoadTest, APvpOnlyCharacterCreatesAnUpgradedItemAndWearsIt) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(StartServer(server));
  Connect();
  if (HasFatalFailure())
    return;
  // A PvP-only character of profession 1 in the store.
  UiChSummary summary;
  UiChSummaryInit(&summary);
  summary.pvp = 1;
  summary.chapter = 0;
  StoreSummary(u"Pim Vale", summary);
  if (HasFatalFailure())
    return;
  ASSERT_NE(PlayStored(server, u"Pim Vale"), 0u);
  const u32 view = GameView();
  ASSERT_TRUE(PumpLive([&] {
    bool pvp = false;
    Within([&] { pvp = CharCliIsPvpCharacter(); });
    return pvp;
  })) << "the PLAYER row's flag\n" << server.Log();
  u32 window = 0;
  Within([&] { window = GmViewShowDialog(view, DLG_PVP_ITEM_CREATE, true, nullptr); });
  ASSERT_NE(window, 0u);
  u32 create = 0;
  ASSERT_TRUE(PumpLive([&] {
    bool enabled = false;
    Within([&] {
      create = FrameGetChild(window, PVP_CHILD_CREATE);
      enabled = create && FrameIsEnabled(create);
    });
    return enabled;
  })) << "the template and the unlocks\n" << server.Log();
  // The worn sword's page: the first kind's upgrade (the account's one).
  u32 page = 0;
  s32 current = -1;
  Within([&] {
    const u32 tabs = FrameGetChild(window, PVP_CHILD_TABS);
    FrameSendMessage(tabs, CTL_PAGE_MSG_GET_CURRENT, nullptr, &current);
    FrameSendMessage(tabs, CTL_PAGE_MSG_GET_PAGE, FrameMsgValue(u32(current)), &page);
  });
  ASSERT_NE(page, 0u);
  Within([&] {
    const u32 list = FrameGetChild(page, PVP_PAGE_CHILD_UPGRADE_A);
    const u32 entries = CtlViewGetPage(FrameGetChild(list, PVP_LIST_CHILD_VIEW));
    const u32 entry = CtlFrameListGetItemFrameId(entries, 1);
    ASSERT_NE(entry, 0u) << "upgrade 1 listed";
    FrameMouseMsg m{};
    m.buttonState = 1;
    IFrame::Send(IFrame::FromId(entry), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
    PvpItemChoice c{};
    FrameSendMessage(page, PVP_PAGE_MSG_CHOICE, nullptr, &c);
    EXPECT_EQ(c.item, 1u) << "the template's sword";
    EXPECT_EQ(c.upgrades[0], 1u);
    FrameSendMessage(create, CTLBTN_MSG_CLICK, nullptr, nullptr);
    const u32 ask = FrameGetChild(window, PVP_CHILD_ASK_REPLACE);
    ASSERT_NE(ask, 0u) << "asked over the starter sword";
    FrameSendMessage(FrameGetChild(ask, DLG_MSG_CHILD_BTN_6), CTLBTN_MSG_CLICK, nullptr, nullptr);
  });
  EXPECT_TRUE(PumpLive([&] {
    bool worn = false;
    Within([&] {
      u32 visible = 0;
      const u32 item = ItemCliGetEquippedItem(ItemCliGetInventoryAgent(), 0, &visible);
      worn = PvpItemIsPvpItem(item);
    });
    return worn;
  })) << server.Log();
}

// The feat board's keeper in the outpost: talking opens the board on feat
// 1; the first category's list and its entries' players arrive from the
// server, and a switch to the second tab brings that category's list.
TEST_F(WorldRoadTest, TheFeatBoardShowsTheServersListsByCategory) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGame(server, u"Bram Holt");
  ASSERT_NE(self, 0u);
  const u32 view = GameView();
  const u32 keeper = AwaitAgentAt(5600.0f, 5600.0f);
  ASSERT_NE(keeper, 0u) << "the keeper " << server.Log();
  Within([&] { CharCliWorldActionTalk(keeper, 0); });
  u32 board = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] { board = FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_FEAT_BOARD); });
    return board != 0;
  })) << "the board opens " << server.Log();
  auto rows = [&](u32 category) {
    u32 n = 0;
    Within([&] {
      u32 page = 0;
      FrameSendMessage(FrameGetChild(board, FEAT_BOARD_CHILD_TABS), CTL_PAGE_MSG_GET_PAGE,
                       FrameMsgValue(category), &page);
      const u32 list = FrameGetChild(CtlViewGetPage(page), FEAT_PAGE_CHILD_LIST);
      for (u32 c = list ? FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0) : 0; c;
           c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
        ++n;
    });
    return n;
  };
  ASSERT_TRUE(PumpLive([&] {
    u32 names = 0;
    Within([&] {
      const MissionFeat* winner = MissionCliGetFeat(1, 0, 0);
      names = winner ? winner->nameCount : 0;
    });
    return rows(0) == 5 && names == 8;
  })) << "category 0 and its winners' names " << server.Log();
  Within([&] {
    const u32 tabs = FrameGetChild(board, FEAT_BOARD_CHILD_TABS);
    FrameSendMessage(tabs, CTL_PAGE_MSG_SHOW_PAGE, FrameMsgValue(1), nullptr);
    FrameNotify(tabs, CTL_PAGE_NOTIFY_CHOSEN, 1, 0);
  });
  ASSERT_TRUE(PumpLive([&] { return rows(1) == 5; })) << "category 1 " << server.Log();
}

// The credits browsing dialog opens on chapter 5 (empty) and shows
// chapter 2's blocks; a roll of chapter 2 scrolls and closes itself.
TEST_F(WorldRoadTest, TheCreditsBrowseAndRoll) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_NE(PlayIntoGame(server, u"Bram Holt"), 0u);
  const u32 view = GameView();
  Within([&] {
    FrameBroadcastMessage(UI_MSG_CREDITS_BROWSE, nullptr, nullptr);
    const u32 dialog = FrameGetChild(view, CONTROL_FEAT_NOTICE_2);
    ASSERT_NE(dialog, 0u) << "the browsing dialog";
    const u32 list = CtlViewGetPage(FrameGetChild(dialog, CREDITS_CHILD_LIST));
    EXPECT_EQ(FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0), 0u) << "chapter 5 is empty";
    FrameSendMessage(dialog, CREDITS_MSG_CHAPTER, FrameMsgValue(2), nullptr);
    EXPECT_NE(FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0), 0u) << "chapter 2's blocks";
    const UiMsgValue roll{2};
    FrameBroadcastMessage(UI_MSG_CREDITS_ROLL, const_cast<UiMsgValue*>(&roll), nullptr);
    EXPECT_NE(FrameGetChild(view, CONTROL_FEAT_NOTICE), 0u) << "the roll";
  });
  float position = 0, end = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] {
      if (const u32 roll = FrameGetChild(view, CONTROL_FEAT_NOTICE))
        CreditsGetRoll(roll, &position, &end);
    });
    return position > 0;
  })) << "the roll moves";
}

// Two players trade through the trade window: the client asks the headless
// player (qvplayer, "Road Trader") to trade, puts its costume robe in and
// offers 200 gold, the other puts its book in and offers 50; the client
// accepts, withdraws the acceptance (the trade stays open, back to
// composing), offers and accepts again, and the other's acceptance
// completes it: the robe and 200 gold go over, the book and 50 come back.
TEST_F(WorldRoadTest, TwoPlayersTradeAnItemAndGoldThroughTheTradeWindow) {
  constexpr u32 ROBE = 5;      // the starter kit's costume robe, in the backpack
  constexpr u32 TRADE_WITH = 0x100001a0;
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(StartServer(server, "trader@example.org"));
  const u32 self = EnterGame(server, u"Hale Brook");
  ASSERT_NE(self, 0u);
  CQvPlayerProcess player(server, m_dir, "trader@example.org", "second player password",
                          "Road Trader",
                          "wait PLAYER_AGENT_SET\n"
                          "wait TRADE_OPENED 30000\n"
                          "wait TRADE_PARTNER_GOLD 30000\n"
                          "offer-item 7 1\n"
                          "wait TRADE_DONE 5000\n"
                          "offer-gold 50\n"
                          "wait TRADE_DONE 5000\n"
                          "wait TRADE_PARTNER_NOTICE 30000\n"
                          "wait TRADE_PARTNER_RESET 30000\n"
                          "wait TRADE_PARTNER_GOLD 30000\n"
                          "wait TRADE_PARTNER_NOTICE 30000\n"
                          "accept\n"
                          "wait TRADE_CLOSED 30000\n"
                          "sleep 1000\n"
                          "leave\n");
  ASSERT_TRUE(player.Started());
  u32 gold = 0;
  Within([&] { gold = ItemCliGetGold(); });
  // The other player's agent, once its view stands.
  u32 other = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] {
      for (u32 agent = 1; agent < 0x10000 && !other; ++agent)
        if (agent != self && AgentExists(agent) && AvValidate(agent) &&
            AvCharGetPlayerId(agent) != 0 && AvCharGetPlayerId(agent) != 0xFFFE)
          other = agent;
    });
    return other != 0;
  })) << player.Output() << server.Log();
  const u32 view = GameView();
  u32 window = 0;
  auto state = [&] {
    u32 s = 0;
    Within([&] { s = GmTradeGetState(window); });
    return s;
  };
  auto idle = [&] {
    u32 t = 1;
    Within([&] { t = GmTradeGetTransaction(window); });
    return t == GM_TRADE_TRANSACT_NONE;
  };
  auto click = [&](u32 child) {
    Within([&] { FrameNotify(FrameGetChild(window, child), CTLBTN_NOTIFY_CLICK, 0, 0); });
  };
  // Asked through the game view: the window opens on the offer.
  Within([&] { FrameBroadcastMessage(TRADE_WITH, reinterpret_cast<void*>(unsigned_ptr(other)), nullptr); });
  ASSERT_TRUE(PumpLive([&] {
    Within([&] { window = FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_TRADE); });
    return window != 0;
  })) << player.Output() << server.Log();
  ASSERT_EQ(state(), GM_TRADE_STATE_COMPOSING);
  // The robe put in, 200 gold offered.
  Within([&] {
    u32 words[2] = {ROBE, 1};
    FrameNotify(FrameGetChild(window, GM_TRADE_CHILD_CART_PLAYER), GM_TRADE_CART_NOTIFY_ADDED, ROBE,
                reinterpret_cast<unsigned_ptr>(words));
  });
  ASSERT_TRUE(PumpLive(idle)) << server.Log();
  Within([&] {
    FrameSendMessage(FrameGetChild(window, GM_TRADE_CHILD_GOLD_EDIT_PLAYER),
                     GM_GOLD_EDIT_MSG_SET_VALUE, FrameMsgValue(200), nullptr);
  });
  click(GM_TRADE_CHILD_BTN_MODIFY);
  ASSERT_TRUE(PumpLive([&] { return idle() && state() == GM_TRADE_STATE_OFFERED; })) << server.Log();
  // The other's offer arrives; accepted, then withdrawn.
  auto acceptable = [&] {
    bool enabled = false;
    Within([&] { enabled = FrameIsEnabled(FrameGetChild(window, GM_TRADE_CHILD_BTN_ACCEPT)); });
    return enabled;
  };
  ASSERT_TRUE(PumpLive(acceptable)) << player.Output() << server.Log();
  click(GM_TRADE_CHILD_BTN_ACCEPT);
  ASSERT_TRUE(PumpLive([&] { return idle() && state() == GM_TRADE_STATE_ACCEPTED; }))
      << server.Log();
  click(GM_TRADE_CHILD_BTN_MODIFY);
  ASSERT_TRUE(PumpLive([&] { return idle() && state() == GM_TRADE_STATE_COMPOSING; }))
      << server.Log();
  Within([&] {
    EXPECT_TRUE(TradeCliIsOpen()) << "the reopened trade stays open";
    EXPECT_TRUE(FrameIsValid(window));
  });
  // Offered and accepted again; the other's acceptance completes it.
  click(GM_TRADE_CHILD_BTN_MODIFY);
  ASSERT_TRUE(PumpLive([&] { return idle() && state() == GM_TRADE_STATE_OFFERED; })) << server.Log();
  ASSERT_TRUE(PumpLive(acceptable)) << player.Output() << server.Log();
  click(GM_TRADE_CHILD_BTN_ACCEPT);
  ASSERT_TRUE(PumpLive([&] {
    bool gone = false;
    Within([&] { gone = !FrameIsValid(window); });
    return gone;
  })) << player.Output() << server.Log();
  // Both inventories changed.
  ASSERT_TRUE(PumpLive([&] {
    u32 now = 0;
    Within([&] { now = ItemCliGetGold(); });
    return now == gold - 200 + 50;
  })) << server.Log();
  Within([&] {
    EXPECT_FALSE(ItemCliValidate(ROBE)) << "the robe went over";
    EXPECT_FALSE(TradeCliIsOpen());
  });
  ASSERT_TRUE(PumpLive([&] { return player.Printed("end "); })) << player.Output();
  const std::string out = player.Output();
  EXPECT_NE(out.find("ui TRADE_CLOSED"), std::string::npos) << out;
  // Both started with the same gold.
  EXPECT_TRUE(std::regex_search(out, std::regex("ui ITEM_GOLD_CARRIED [0-9]+ " +
                                                std::to_string(gold - 50 + 200))))
      << out;
  EXPECT_TRUE(player.Printed("end 0")) << out;
}

// In the outpost the deck builder, opened from the start menu, pools the
// character's owned skills (the service gives it those of its bar). The
// skill of hot key 1 dropped from the pool onto the empty hot key 5 of the
// deck builder's bar moves there: the service takes the two changes and
// answers them, and the character's bar shows hot key 1 empty and the
// skill on hot key 5.
TEST_F(WorldRoadTest, ASkillFromTheDeckBuildersPoolDroppedOnItsBarChangesTheServersBar) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGame(server, u"Ida Fenn");
  ASSERT_NE(self, 0u);
  const u32 view = GameView();
  u32 moved = 0, slot = 0;
  Within([&] {
    ASSERT_EQ(MissionCliGetMap(), u32(MISSION_MAP_OUTPOST));
    u32 copy = 0, fifth = 0;
    CharCliSkillBarGetSlot(self, 1, &moved, &copy);
    CharCliSkillBarGetSlot(self, 5, &fifth, &copy);
    ASSERT_NE(moved, 0u) << "the bar's second skill";
    ASSERT_EQ(fifth, 0u);
    PrefSetFlag(GM_DECK_PREF_SHOW_POOL, 1);
    GmViewRunStartMenuItem(view, 2);
    const u32 deck = DialogGetFrame(view, DLG_DECK_BUILDER);
    ASSERT_NE(deck, 0u) << "the deck builder";
    const u32 skills = FrameGetChild(deck, GM_DECK_CHILD_SKILLS);
    const u32 pool = FrameGetChild(skills, GM_DECK_SKILLS_CHILD_LIST);
    u32 copies = 0;
    FrameSendMessage(pool, GM_SKLIST_MSG_COPY_COUNT, FrameMsgValue(moved), &copies);
    EXPECT_EQ(copies, 1u) << "the owned skill in the pool";
    slot = FrameGetChild(FrameGetChild(skills, GM_DECK_SKILLS_CHILD_BAR), 5);
    ASSERT_NE(slot, 0u) << "hot key 5 of the deck builder's bar";
    // What a drag out of the pool carries, dropped on the slot.
    const GmSkListDrag record{moved, self, GM_SKLIST_DRAG_KIND};
    s32 accept = 0;
    FrameDragMsg over{5, 5, GM_SKLIST_DRAG_KIND, &record, 0, &accept, 0, 0};
    IFrame::Send(IFrame::FromId(slot), FRAME_MSG_DRAG_TARGET_OVER, &over, nullptr);
    EXPECT_EQ(accept, SKILL_DRAG_ACCEPTED) << "the bar takes a pool skill in the outpost";
    FrameDragMsg drop{5, 5, GM_SKLIST_DRAG_KIND, &record, 0, nullptr, 0, 0};
    IFrame::Send(IFrame::FromId(slot), FRAME_MSG_DRAG_TARGET, &drop, nullptr);
  });
  if (HasFatalFailure())
    return;
  EXPECT_TRUE(PumpLive([&] {
    u32 second = 1, fifth = 0, copy = 0;
    Within([&] {
      CharCliSkillBarGetSlot(self, 1, &second, &copy);
      CharCliSkillBarGetSlot(self, 5, &fifth, &copy);
    });
    return second == 0 && fifth == moved;
  })) << "the service's bar: hot key 1 empty, the skill on hot key 5\n" << server.Log();
  EXPECT_EQ(server.Log().find("game message 35 ignored"), std::string::npos) << server.Log();
}

// The friends list against the login service: a character of another
// account and the companion added through the add box, the first renamed
// through its rename dialog, then refused a name another friend has (the
// dialog stays with the refusal), and moved to the ignored players by its
// name typed into the ignore box.
TEST_F(WorldRoadTest, TheFriendsListAddsRenamesAndIgnores) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_TRUE(StartServer(server, "ada@example.org", PASSWORD));
  Connect();
  if (HasFatalFailure())
    return;
  StoreCharacter(u"Ada Lamp", std::nullopt, u"ada@example.org");
  StoreCharacter(u"Hale Brook");
  if (HasFatalFailure())
    return;
  ASSERT_NE(PlayStored(server, u"Hale Brook"), 0u);
  const u32 view = GameView();
  u32 window = 0, content = 0;
  Within([&] {
    GmViewRunStartMenuItem(view, 4);
    window = FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_FRIENDS);
    content = FrameGetChild(window, GM_FRIENDS_CHILD_CONTENT);
  });
  ASSERT_NE(window, 0u);
  ASSERT_NE(content, 0u) << "logged in: the lists";
  auto item = [&](u32 group, u32 code) {
    u32 frame = 0;
    Within([&] {
      frame = CtlFrameListGetItemFrameId(
          FrameGetChild(GmFriendsGetGroup(content, group), GM_FRIEND_GROUP_CHILD_LIST), code);
    });
    return frame;
  };
  auto typeInto = [&](u32 box, const char16_t* name) {
    Within([&] {
      CtlEditSetText(box, name);
      FrameNotify(box, CTL_EDIT_NOTIFY_ENTER, 0, 0);
    });
  };
  auto record = [&](const char16_t* name) {
    FriendRecord copy = {};
    bool found = false;
    Within([&] {
      if (const FriendRecord* r = FriendFindByName(name)) {
        copy = *r;
        found = true;
      }
    });
    return found ? std::optional<FriendRecord>(copy) : std::nullopt;
  };
  // Two friends added through the add box (each answered before the next).
  for (const char16_t* name : {u"Ada Lamp", u"Wren"}) {
    const u32 box = item(0, GM_FRIEND_GROUP_ITEM_ADD_FRIEND);
    ASSERT_NE(box, 0u);
    typeInto(box, name);
    ASSERT_TRUE(PumpLive([&] { return record(name).has_value(); })) << server.Log();
    ASSERT_TRUE(PumpLive([&] {
      bool enabled = false;
      Within([&] { enabled = FrameIsEnabled(box); });
      return enabled;
    })) << "the box usable again";
  }
  const u32 adaGroup = GmFriendGroupOf(record(u"Ada Lamp")->category, record(u"Ada Lamp")->status);
  ASSERT_EQ(adaGroup, 1u) << "Ada is not playing";
  // Renamed through the dialog.
  auto rename = [&](const char16_t* to) {
    const std::optional<FriendRecord> r = record(u"Ada Lamp") ? record(u"Ada Lamp")
                                                              : record(u"Ada Friend");
    u32 dialog = 0;
    Within([&] {
      u32 words[2] = {r->friendId, 5};
      const u32 group = GmFriendsGetGroup(content, GmFriendGroupOf(r->category, r->status));
      FrameSendMessage(group, GM_FRIEND_GROUP_MSG_ACTION, words, nullptr);
      dialog = FrameGetChild(group, GM_FRIEND_GROUP_CHILD_RENAME);
      const u32 edit = FrameGetChild(dialog, GM_FRIEND_RENAME_CHILD_NEW);
      CtlEditSetText(edit, to);
      FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
      EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, GM_FRIEND_RENAME_CHILD_OK)));
      FrameNotify(FrameGetChild(dialog, GM_FRIEND_RENAME_CHILD_OK), CTLBTN_NOTIFY_CLICK, 0, 0);
    });
    return dialog;
  };
  const u32 first = rename(u"Ada Friend");
  ASSERT_TRUE(PumpLive([&] { return record(u"Ada Friend").has_value(); })) << server.Log();
  ASSERT_TRUE(PumpLive([&] {
    bool gone = false;
    Within([&] { gone = !FrameIsValid(first); });
    return gone;
  })) << "the dialog closes on success";
  // A name another friend has is refused: the dialog stays with the
  // refusal and can be used again.
  const u32 second = rename(u"Wren");
  ASSERT_TRUE(PumpLive([&] {
    bool warned = false;
    Within([&] {
      warned = FrameIsValid(second) &&
               FrameIsShown(FrameGetChild(second, GM_FRIEND_RENAME_CHILD_WARNING)) &&
               FrameIsEnabled(FrameGetChild(second, GM_FRIEND_RENAME_CHILD_NEW));
    });
    return warned;
  })) << server.Log();
  EXPECT_TRUE(record(u"Ada Friend").has_value()) << "the name stays";
  Within([&] { FrameDestroy(second); });
  // Her name typed into the ignore box moves her record there.
  typeInto(item(2, GM_FRIEND_GROUP_ITEM_ADD_IGNORED), u"Ada Friend");
  ASSERT_TRUE(PumpLive([&] {
    const std::optional<FriendRecord> r = record(u"Ada Friend");
    return r && r->category == FRIEND_CATEGORY_IGNORED;
  })) << server.Log();
  Within([&] {
    u32 cursor = 0, count = 0;
    while (FriendEnum(&cursor))
      ++count;
    EXPECT_EQ(count, 2u) << "moved, not added twice";
  });
}

// A hero joins in the start outpost and goes with the party onto the game
// map, where the compass's flag button of hero 1 takes up its flag and a
// drop on the disc places it: the game service answers with the hero's
// active row (75) and the flag's marker shows on the compass where it was
// put; cleared, it goes the same way.
TEST_F(WorldRoadTest, AHerosFlagPlacedWithTheCompassButtonComesBackOnTheGameMap) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_NE(PlayIntoGame(server, u"Wil Fenn"), 0u);
  auto activeHero = [&] {
    u32 hero = 0;
    Within([&] {
      u32 it = 0;
      const CharActiveHero* active = CharCliHeroEnumActive(&it);
      hero = active ? active->agent : 0;
    });
    return hero;
  };
  Within([] { CharCliHeroAddToParty(1); });
  ASSERT_TRUE(PumpLive([&] { return activeHero() != 0; })) << "the hero\n" << server.Log();
  Within([] { EXPECT_FALSE(CompassIsFlagAvailable(1)) << "no flags in an outpost"; });

  Within([&] {
    UiTravelRequest r = UiTravelRequestDefault();
    r.kind = UI_TRAVEL_MISSION;
    r.mission = 1;
    UiStateRequestTravel(m_game, r, 0);
  });
  ASSERT_TRUE(PumpUntil([&] { return State() == UI_STATE_LOADING; })) << server.Log();
  ASSERT_NE(AwaitGameView(server), 0u);
  Within([&] { EXPECT_EQ(MapGetMissionId(), 1u); });
  SkipOpeningScene(server);
  if (HasFatalFailure())
    return;
  u32 hero = 0;
  ASSERT_TRUE(PumpLive([&] {
    hero = activeHero();
    bool available = false;
    Within([&] { available = CompassIsFlagAvailable(1); });
    return hero && available;
  })) << "the hero came along and its flag button is there\n" << server.Log();
  Within([] {
    FrameLayoutPass();
    FrameContentTick(0.05f);
  });
  const u32 view = GameView();
  u32 frame = 0;
  Compass* compass = nullptr;
  float placed[2] = {0, 0};
  Within([&] {
    EXPECT_NE(GmHeroCommanderFindSlot(hero), nullptr) << "its commander slot";
    frame = FrameGetChild(view, 13);
    compass = CompassOf(frame);
    ASSERT_NE(compass, nullptr);
    ASSERT_NE(compass->arc, nullptr) << "the flag buttons";
    ASSERT_NE(compass->canvas, nullptr);
    EXPECT_FALSE(CompassIsFlagPlaced(1));
    // A point of hero 1's button, then a click there takes up its flag.
    float button[2] = {-1, -1};
    for (float y = 0; y < compass->geometry.height && button[0] < 0; y += 1)
      for (float x = 0; x < compass->geometry.width && button[0] < 0; x += 1) {
        const float at[2] = {x, y};
        if (compass->arc->ButtonAt(at).button == 1) {
          button[0] = x;
          button[1] = y;
        }
      }
    ASSERT_GE(button[0], 0.0f) << "hero 1's button on the arc";
    FrameMouseMsg click{};
    click.x = button[0];
    click.y = button[1];
    IFrame::Send(IFrame::FromId(frame), FRAME_MSG_CLICK, &click, nullptr);
    EXPECT_EQ(compass->dragged, 1u) << "hero 1's flag taken up";
    // Dropped on the disc a little north east of the centre.
    const float* r = compass->geometry.rect;
    FrameDragMsg drop{};
    drop.x = (r[0] + r[2]) / 2 + 0.1f * (r[2] - r[0]);
    drop.y = (r[1] + r[3]) / 2 + 0.2f * (r[3] - r[1]);
    const float point[2] = {drop.x, drop.y};
    CompassCanvasToWorld(point, r, placed);
    IFrame::Send(IFrame::FromId(frame), FRAME_MSG_DRAG_TARGET, &drop, nullptr);
    EXPECT_EQ(compass->dragged, COMPASS_FLAG_NONE);
  });
  if (HasFatalFailure())
    return;
  auto marker = [&] {
    bool shown = false;
    Within([&] { shown = std::isfinite(compass->canvas->GetFlag(1).x); });
    return shown;
  };
  ASSERT_TRUE(PumpLive(marker)) << "the server's answer: " << server.Log();
  Within([&] {
    const CharActiveHero* active = CharCliHeroFindByAgent(hero);
    ASSERT_NE(active, nullptr);
    EXPECT_NEAR(active->flagX, placed[0], 0.5f) << "the hero's row";
    EXPECT_NEAR(active->flagY, placed[1], 0.5f);
    EXPECT_NE(compass->canvas->GetFlag(1).model, nullptr);
    EXPECT_NEAR(compass->canvas->GetFlag(1).x, placed[0], 0.5f);
    EXPECT_NEAR(compass->canvas->GetFlag(1).y, placed[1], 0.5f);
    EXPECT_TRUE(CompassIsFlagPlaced(1));
    EXPECT_FALSE(CompassIsFlagPlaced(0)) << "the party flag stays where it was";
    CompassClearFlags(1);
  });
  ASSERT_TRUE(PumpLive([&] { return !marker(); })) << "taken away: " << server.Log();
  Within([] { EXPECT_FALSE(CompassIsFlagPlaced(1)); });
}

// The warden's quest on the game map completed by reaching its goal: the
// quest accepted in the giver's dialogue, the north gate opened, the walk
// through it to the goal; the completion display (the game view's child 8)
// shows the quest's reward and its line reaches the chat log on channel 10;
// the reward's capture offer then opens its window, a skill is captured and
// the placing window puts it on the bar.
TEST_F(WorldRoadTest, CompletingTheQuestShowsItsRewardAndPostsItOnChannel10) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  const u32 self = PlayIntoGameMap(server, u"Wren Hale");
  ASSERT_NE(self, 0u);
  // Live pumping with the frames ticked and drawn: the character walks on
  // the tick.
  auto frames = [&](const std::function<bool()>& done, float limit = 18.0f) {
    return PumpFramesFor(done, limit);
  };
  auto walkTo = [&](float x, float y) {
    Within([&] { CharCliMoveToPoint({x, y, 0, 0}); });
    return frames([&] {
      float at[2] = {};
      Within([&] { AgentGetPosition(at, self); });
      return std::hypot(at[0] - x, at[1] - y) < 10.0f;
    });
  };
  // The quest from its giver (the scene's NPC 1 at 6100, 5200): talking
  // opens the dialogue, accepting answers it.
  const u32 giver = AwaitAgentAt(6100, 5200);
  ASSERT_NE(giver, 0u) << "the quest giver's agent view";
  Within([&] {
    CharCliWorldActionTalk(giver, 0);
    CharCliDialogSelect(1);
  });
  ASSERT_TRUE(PumpLive([&] {
    u32 quest = 0, iterator = 0;
    Within([&] { quest = CharCliChallengeEnum(&iterator); });
    return quest != CHAR_QUEST_NONE;
  })) << server.Log();
  // The north gate (the scene's gadget 2 at 8500, 9000) opened from its
  // south side, then the goal beyond it (8500, 9400).
  u32 gate = 0;
  Within([&] {
    for (u32 agent = 1; agent < 0x10000 && !gate; ++agent) {
      if (agent == self || !AgentExists(agent) || !IAgentView::AvGadgetFindView(agent))
        continue;
      float at[2];
      AgentGetPosition(at, agent);
      if (std::fabs(at[0] - 8500.0f) < 1.0f && std::fabs(at[1] - 9000.0f) < 1.0f)
        gate = agent;
    }
  });
  ASSERT_NE(gate, 0u) << "the gate's agent view";
  ASSERT_TRUE(walkTo(8500.0f, 8400.0f)) << "before the gate " << server.Log();
  Within([&] { EXPECT_EQ(GadgetCliAgentGetState(gate) & 1u, 0u) << "the gate starts shut"; });
  Within([&] { CharCliWorldActionGadget(gate, 0); });
  ASSERT_TRUE(frames([&] {
    u32 state = 0;
    Within([&] { state = GadgetCliAgentGetState(gate); });
    return (state & 1u) != 0;  // open
  })) << "the gate opened " << server.Log();
  ASSERT_TRUE(walkTo(8500.0f, 9400.0f)) << "the goal " << server.Log();
  const u32 view = GameView();
  auto rewardLines = [&] {
    u32 found = 0;
    Within([&] {
      const u32 chat = FrameGetChild(view, CONTROL_CHAT);
      for (u32 entry : GmChatLogEntries(FrameGetChild(chat, GM_CHAT_CHILD_LOG))) {
        GmChatEntryState s;
        if (GmChatLogGetEntry(entry, &s) && s.channel == 10 &&
            s.text.find(u"100 experience and 5 faction") != std::u16string::npos)
          ++found;
      }
    });
    return found;
  };
  ASSERT_TRUE(frames([&] {
    bool shown = false;
    Within([&] {
      const u32 completion = FrameGetChild(view, CONTROL_QUEST_COMPLETE);
      shown = completion && FrameGetChild(completion, COMPLETION_CHILD_REWARDS) != 0;
    });
    return shown && rewardLines() != 0;
  })) << "the completion and its chat line " << server.Log();
  Within([&] {
    const u32 completion = FrameGetChild(view, CONTROL_QUEST_COMPLETE);
    u32 file = 0, sequence = 0;
    GmCompletionGetModel(completion, &file, &sequence);
    EXPECT_NE(file, 0u) << "the completion's model";
    EXPECT_TRUE(FrameIsShown(FrameGetChild(completion, COMPLETION_CHILD_REWARDS)));
  });
  EXPECT_EQ(rewardLines(), 1u) << "the reward posted once";
  // The mission's scene names chapter 2's credits: their roll starts.
  EXPECT_TRUE(frames([&] {
    bool rolling = false;
    Within([&] { rolling = FrameGetChild(view, CONTROL_FEAT_NOTICE) != 0; });
    return rolling;
  })) << "the credits roll " << server.Log();

  // The reward's capture offer: the window lists the next profession's
  // skills; the one captured is the character's, and the placing window
  // that follows puts it on hot key 2, which the service's bar takes.
  u32 capture = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] { capture = DialogGetFrame(view, DLG_SKILL_CAPTURE); });
    return capture != 0;
  })) << "the capture window " << server.Log();
  u32 skill = 0;
  Within([&] {
    const u32 list = FrameGetChild(capture, GM_SKILL_CAPTURE_CHILD_LIST);
    for (u32 s = 1; s < 32 && !skill; ++s) {
      u32 copies = 0;
      FrameSendMessage(list, GM_SKLIST_MSG_COPY_COUNT, FrameMsgValue(s), &copies);
      if (copies && !CharCliSkillGetOwnedCopies(s))
        skill = s;
    }
    ASSERT_NE(skill, 0u) << "a skill offered that the character lacks";
    FrameSendMessage(list, GM_SKLIST_MSG_SELECT, FrameMsgValue(skill), nullptr);
    FrameNotify(list, GM_SKLIST_NOTIFY_SELECTED, 0, 0);
    const u32 button = FrameGetChild(capture, GM_SKILL_CAPTURE_CHILD_CAPTURE);
    ASSERT_TRUE(FrameIsEnabled(button));
    FrameNotify(button, CTLBTN_NOTIFY_CLICK, 0, 0);
    EXPECT_FALSE(FrameIsValid(capture)) << "Capture closes the window";
  });
  if (HasFatalFailure())
    return;
  u32 place = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] { place = DialogGetFrame(view, DLG_SKILL_PLACE); });
    return place != 0;
  })) << "the placing window " << server.Log();
  Within([&] {
    EXPECT_GT(CharCliSkillGetOwnedCopies(skill), 0u) << "captured";
    IFrame::Notify(IFrame::FromId(FrameGetChild(place, GM_SKILL_PLACE_CHILD_SLOT0 + 2)),
                   GM_SKILL_PLACE_NOTIFY_PICKED, 0, 0);
    FrameNotify(FrameGetChild(place, GM_SKILL_PLACE_CHILD_EQUIP), CTLBTN_NOTIFY_CLICK, 0, 0);
    EXPECT_FALSE(FrameIsValid(place));
  });
  ASSERT_TRUE(PumpLive([&] {
    u32 onKey = 0, copy = 0;
    Within([&] { CharCliSkillBarGetSlot(self, 2, &onKey, &copy); });
    return onKey == skill;
  })) << "the service's bar " << server.Log();
  EXPECT_NE(server.Log().find("places skill " + std::to_string(skill) + " on hot key 2"),
            std::string::npos)
      << server.Log();
}

// The quest log on the road: the warden's quest accepted on the game map
// shows in the log; choosing the mission entry clears the active quest and
// choosing the quest makes it active again, each as the game service
// answers; back in the outpost the quest comes with the spawn, and the
// abandon button, confirmed, gives it up: it leaves the log on the
// service's answer.
TEST_F(WorldRoadTest, TheWardensQuestInTheLogMadeActiveAndAbandonedInTheOutpost) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  ASSERT_NE(PlayIntoGameMap(server, u"Quin Ashby"), 0u);
  const u32 giver = AwaitAgentAt(6100, 5200);
  ASSERT_NE(giver, 0u) << "the quest giver's agent view";
  Within([&] { CharCliWorldActionTalk(giver, 0); });
  u32 view = GameView();
  u32 accept = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] {
      const u32 dialog = FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_NPC_INTERACT);
      const u32 page = dialog ? CtlViewGetPage(FrameGetChild(dialog, GM_NPC_CHILD_VIEW)) : 0;
      for (u32 c = page ? FrameGetRelative(page, FRAME_RELATION_FIRST_CHILD, 0) : 0; c;
           c = FrameGetRelative(page, FRAME_RELATION_NEXT_SIBLING, c))
        if (FrameGetChildId(c) == GM_NPC_PAGE_CHILD_SERVER_BUTTON && FrameGetData(c) == 1)
          accept = c;
    });
    return accept != 0;
  })) << server.Log();
  Within([&] {
    u32 word = 1;
    IFrame::Send(IFrame::FromId(accept), 15, &word, nullptr);
  });
  u32 quest = CHAR_QUEST_NONE;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] {
      u32 iterator = 0;
      quest = CharCliChallengeEnum(&iterator);
    });
    return quest != CHAR_QUEST_NONE;
  })) << server.Log();

  // The entry of a tag in the open log, 0 when it has none.
  const auto entryOf = [&](const QuestTag& tag) {
    u32 found = 0;
    Within([&] {
      const u32 log = FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_QUEST);
      const u32 list = log ? CtlViewGetPage(FrameGetChild(log, QUEST_CHILD_LIST)) : 0;
      const u32 groups = list ? FrameGetChild(list, 0) : 0;
      for (u32 g = groups ? FrameGetRelative(groups, FRAME_RELATION_FIRST_CHILD, 0) : 0;
           g && !found; g = FrameGetRelative(groups, FRAME_RELATION_NEXT_SIBLING, g)) {
        const u32 entries = FrameGetChild(g, QUEST_GROUP_CHILD_LIST);
        for (u32 e = FrameGetRelative(entries, FRAME_RELATION_FIRST_CHILD, 0); e && !found;
             e = FrameGetRelative(entries, FRAME_RELATION_NEXT_SIBLING, e)) {
          QuestTag t = QUEST_TAG_NONE;
          FrameSendMessage(e, QUEST_ENTRY_MSG_TAG, nullptr, &t);
          if (t == tag)
            found = e;
        }
      }
    });
    return found;
  };
  const auto click = [&](u32 entry) {
    Within([&] {
      FrameMouseMsg m{};
      m.buttonState = 1;
      IFrame::Send(IFrame::FromId(entry), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
    });
  };
  const auto active = [&] {
    u32 id = CHAR_QUEST_NONE, mission = 0;
    AgentPoint marker{};
    bool has = false;
    Within([&] { has = CharCliChallengeGetActive(&id, &marker, &mission); });
    return has ? id : CHAR_QUEST_NONE;
  };
  const QuestTag tag = {QUEST_TYPE_CHALLENGE, quest};
  const QuestTag missionTag = {QUEST_TYPE_MISSION, QUEST_ID_NONE};
  Within([&] { GmViewRunStartMenuItem(view, 15); });
  ASSERT_NE(entryOf(tag), 0u) << "the accepted quest in the log";
  ASSERT_NE(entryOf(missionTag), 0u) << "the mission's objectives in the log";
  EXPECT_EQ(active(), quest) << "accepting made it active";
  click(entryOf(missionTag));
  EXPECT_TRUE(PumpLive([&] { return active() == CHAR_QUEST_NONE; })) << server.Log();
  click(entryOf(tag));
  EXPECT_TRUE(PumpLive([&] { return active() == quest; })) << server.Log();
  Settle();
  EXPECT_EQ(active(), quest) << "the service's answer keeps it";

  Within([&] {
    UiTravelRequest r = UiTravelRequestDefault();
    r.kind = UI_TRAVEL_MISSION;
    r.mission = 0;
    UiStateRequestTravel(m_game, r, 0);
  });
  ASSERT_TRUE(PumpUntil([&] { return State() == UI_STATE_LOADING; })) << server.Log();
  ASSERT_NE(AwaitGameView(server), 0u) << "back in the outpost";
  view = GameView();
  Within([&] { EXPECT_EQ(MapGetMissionId(), 0u); });
  ASSERT_TRUE(PumpLive([&] { return active() == quest; })) << "the quest came with the spawn";
  Within([&] {
    if (!FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_QUEST))
      GmViewRunStartMenuItem(view, 15);
  });
  ASSERT_TRUE(PumpLive([&] { return entryOf(tag) != 0; })) << server.Log();
  u32 button = 0;
  Within([&] {
    const u32 log = FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_QUEST);
    FrameSendMessage(FrameGetChild(log, QUEST_CHILD_LIST), QUEST_LIST_MSG_SELECT,
                     const_cast<QuestTag*>(&tag), nullptr);
    button = FrameGetChild(log, QUEST_CHILD_ABANDON);
    EXPECT_TRUE(FrameIsShown(button));
    EXPECT_TRUE(FrameIsEnabled(button)) << "abandoning in an outpost";
    FrameSendMessage(button, CTLBTN_MSG_CLICK, nullptr, nullptr);
    const u32 confirm = FrameGetChild(log, QUEST_CHILD_CONFIRM);
    ASSERT_NE(confirm, 0u);
    FrameSendMessage(FrameGetChild(confirm, DLG_MSG_CHILD_BTN_5), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
  });
  EXPECT_TRUE(PumpLive([&] {
    u32 first = 0;
    Within([&] {
      u32 iterator = 0;
      first = CharCliChallengeEnum(&iterator);
    });
    return first == CHAR_QUEST_NONE && entryOf(tag) == 0;
  })) << server.Log();
}

// The game map's match on the road: the score chart opened on the game map
// shows both teams' lines, and the lines grow as the game service sends a
// sample every 2 s; the summary line shows the two teams.
TEST_F(WorldRoadTest, OnTheGameMapTheScoreChartGrowsEveryTwoSeconds) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nTestControl = 1\n");
  ASSERT_NE(PlayIntoGameMap(server, u"Ivo Marsh"), 0u);
  const u32 view = GameView();
  u32 chart = 0;
  Within([&] { chart = GmViewShowDialog(view, DLG_SCORE_CHART, true, nullptr); });
  ASSERT_NE(chart, 0u);
  const auto state = [&] {
    ScoreHistoryState s{};
    Within([&] {
      FrameSendMessage(FrameGetChild(chart, SCORE_CHART_CHILD_HISTORY), SCORE_HISTORY_MSG_STATE,
                       nullptr, &s);
    });
    return s;
  };
  u32 samples = 0;
  ASSERT_TRUE(PumpLive([&] {
    Within([&] {
      u32 it = 0;
      const u32 team = CharCliScoreEnumTeams(&it);
      std::vector<u8> series;
      if (team)
        CharCliScoreEnumSeries(team, 2, &series);
      samples = u32(series.size());
    });
    return samples >= 2 && state().seriesCount == 2;
  })) << server.Log();
  const u32 before = samples;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpLive([&] {
    Within([&] {
      u32 it = 0;
      const u32 team = CharCliScoreEnumTeams(&it);
      std::vector<u8> series;
      CharCliScoreEnumSeries(team, 2, &series);
      samples = u32(series.size());
    });
    return samples >= before + 2;
  })) << server.Log();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 1.5) << "two samples take about 4 s of the service's clock";
  Settle();
  const ScoreHistoryState s = state();
  EXPECT_EQ(s.seriesCount, 2u);
  EXPECT_GE(s.vertexCount[0], 3 * (before + 2) - 2) << "the line grew with the samples";
  Within([&] {
    const u32 summary = FrameGetChild(view, CONTROL_SCORE_SUMMARY);
    EXPECT_NE(summary, 0u) << "the match's summary line";
    if (summary) {
      EXPECT_NE(FrameGetChild(summary, SCORE_SUMMARY_CHILD_TEXT_B), 0u);
    }
  });
}

// The Vale's representative at the second outpost (5000, 6100) against the
// game service: his page serves faction 0; a member of the demo guild,
// which stands with no faction, reads that his guild stands elsewhere and
// gets neither heading, confirmation nor accept button.
TEST_F(WorldRoadTest, TheFactionRepresentativesPageShowsTheGuildsStanding) {
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\n");
  ASSERT_NE(PlayIntoGame(server, u"Hale Dusk", 3), 0u);
  const u32 view = GameView();
  ASSERT_TRUE(AwaitDemoGuild()) << "the demo guild " << server.Log();
  const u32 envoy = AwaitAgentAt(5000, 6100);
  ASSERT_NE(envoy, 0u) << server.Log();
  // Its page opens in the vendor window the game view keeps for service 6.
  Within([&] { CharCliWorldActionTalk(envoy, 0); });
  u32 page = 0;
  ASSERT_TRUE(PumpLive([&] {
    page = 0;
    Within([&] {
      page = ActRoadVendorPage(view, 0, DLG_VENDOR_NPC);
      if (page && !FrameGetChild(page, VN_FACTION_CHILD_STATUS))
        page = 0;
    });
    return page != 0;
  })) << "the faction page " << server.Log();
  Within([&] {
    EXPECT_FALSE(FrameIsShown(FrameGetChild(page, VN_FACTION_CHILD_HEADING)));
    EXPECT_FALSE(FrameIsShown(FrameGetChild(page, VN_FACTION_CHILD_CONFIRM)));
    EXPECT_FALSE(FrameIsShown(FrameGetChild(page, VN_FACTION_CHILD_ACCEPT)));
    TArray<char16_t> status;
    FrameSendMessage(FrameGetChild(page, VN_FACTION_CHILD_STATUS), CTL_TEXTML_MSG_GET_CODED, nullptr,
                     &status);
    ASSERT_TRUE(status.Count());
    EXPECT_EQ(std::u16string(status.Ptr()).rfind(TextEncode(1015), 0), 0u)
        << "the guild stands with another faction (none)";
  });
}

// The guild window and the registrar (the outpost's warden, at 6200, 5300)
// against the game service: a member of the demo guild sees the
// registrar's notice, leaves the guild through his own roster entry (the
// page turns into the form), founds "Lantern Keepers" [LK] (500 gold; the
// page closes; the window shows him leading it), invites the companion
// (she accepts and shows online), promotes and kicks her (the chat names
// each), buys a tabard at the registrar, sets the message of the day
// (the history shows the companion's joining, promotion and kick and the
// new message, newest first), buys a guild service at the registrar, allies
// with the demo guild, and a request the service refuses shows the
// table's text.
TEST_F(WorldRoadTest, AGuildIsFoundedAndTheCompanionJoinsIsPromotedAndKicked) {
  // Gold enough for a guild service (10,000) besides the founding.
  CQvServerProcess server("FileArchive = " QV_CONTENT_ARCHIVE "\nStartGold = 20000\n");
  const u32 self = PlayIntoGame(server, u"Gil Warden");
  ASSERT_NE(self, 0u);
  const u32 view = GameView();
  ASSERT_TRUE(AwaitDemoGuild()) << "the demo guild " << server.Log();
  Within([&] { GmViewToggleDialog(view, DLG_GUILD, nullptr); });
  auto window = [&] { return FrameGetChild(view, CONTROL_DIALOG_FIRST + DLG_GUILD); };
  auto content = [&] { return FrameGetChild(window(), GUILD_CHILD_CONTENT); };
  // The roster page (page 0) of the navigation, shown first.
  auto roster = [&] {
    u32 page = 0;
    const u32 w = window(), c = w ? content() : 0;
    const u32 pages = c ? GuildNavPages(c) : 0;
    if (pages)
      FrameSendMessage(pages, CTL_PAGE_MSG_GET_PAGE, FrameMsgValue(0), &page);
    return page;
  };
  auto category = [&](u32 rank) {
    const u32 r = roster();
    const u32 list = r ? FrameGetChild(r, GUILD_ROSTER_CHILD_MEMBERS) : 0;
    const u32 view = list ? FrameGetChild(list, GUILD_LIST_CHILD_VIEW) : 0;
    const u32 page = view ? CtlViewGetPage(view) : 0;
    return page ? CtlFrameListGetItemFrameId(page, rank) : 0u;
  };
  // The entry of a member in a category of a rank, 0 when not there.
  auto entry = [&](u32 rank, const std::u16string& name) {
    const u32 c = category(rank);
    const u32 entries = c ? FrameGetChild(c, GUILD_CATEGORY_CHILD_ENTRIES) : 0;
    if (!entries)
      return 0u;
    for (u32 e = FrameGetRelative(entries, FRAME_RELATION_FIRST_CHILD, 0); e;
         e = FrameGetRelative(entries, FRAME_RELATION_NEXT_SIBLING, e))
      if (const GuildMember* m = GuildMemberById(FrameGetChildId(e)); m && m->displayName == name)
        return e;
    return 0u;
  };
  auto listed = [&](u32 rank, const std::u16string& name) {
    u32 e = 0;
    Within([&] {
      FrameLayoutPass();
      e = entry(rank, name);
    });
    return e != 0;
  };
  // A menu action on an entry, confirmed.
  auto act = [&](u32 rank, const std::u16string& name, u32 action) {
    Within([&] {
      const u32 e = entry(rank, name);
      ASSERT_NE(e, 0u);
      FrameNotify(FrameGetChild(e, GUILD_MEMBER_CHILD_MENU), UI_DROP_MENU_NOTIFY_CHOSEN, action, 0);
      const u32 confirm = FrameGetChild(e, GUILD_MEMBER_CHILD_CONFIRM);
      ASSERT_NE(confirm, 0u) << "asked first";
      FrameNotify(confirm, DLG_MSG_NOTIFY_BTN_6, 0, 0);
    });
  };
  auto chatted = [&](const std::u16string& part) {
    bool found = false;
    Within([&] {
      const u32 chat = FrameGetChild(view, CONTROL_CHAT);
      for (u32 e : GmChatLogEntries(FrameGetChild(chat, GM_CHAT_CHILD_LOG))) {
        GmChatEntryState s;
        if (GmChatLogGetEntry(e, &s) && s.text.find(part) != std::u16string::npos)
          found = true;
      }
    });
    return found;
  };
  ASSERT_TRUE(PumpLive([&] { return listed(5, u"Wren") && listed(4, u"Gil Warden"); }))
      << "the companion leads the demo guild " << server.Log();
  // The registrar names the player's guild.
  const u32 registrar = AwaitAgentAt(6200, 5300);
  ASSERT_NE(registrar, 0u) << "the registrar's agent";
  u32 gold = 0;
  Within([&] {
    gold = ItemCliGetGold();
    CharCliWorldActionTalk(registrar, 0);
  });
  u32 page = 0;
  auto registration = [&] {
    page = 0;
    Within([&] {
      page = ActRoadVendorPage(view, 0);
    });
    return page;
  };
  ASSERT_TRUE(PumpLive([&] { return registration() != 0; })) << server.Log();
  Within([&] {
    EXPECT_NE(FrameGetChild(page, VN_GUILD_REGISTER_CHILD_NOTICE), 0u) << "the notice";
    EXPECT_EQ(FrameGetChild(page, VN_GUILD_REGISTER_CHILD_NAMES), 0u);
  });
  // Leaving through the own entry's menu: the page becomes the form.
  act(4, u"Gil Warden", 15);
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(PumpLive([&] {
    u32 names = 0;
    Within([&] { names = FrameGetChild(page, VN_GUILD_REGISTER_CHILD_NAMES); });
    return names != 0;
  })) << server.Log();
  ASSERT_TRUE(PumpLive([&] { return chatted(u"You left the guild Wardens of the Vale"); }));
  // Name and tag typed; Accept founds the guild.
  Within([&] {
    const u32 names = CtlViewGetPage(FrameGetChild(page, VN_GUILD_REGISTER_CHILD_NAMES));
    for (auto [creator, text] : {std::pair{VN_GUILD_REGISTER_NAME, u"Lantern Keepers"},
                                 std::pair{VN_GUILD_REGISTER_TAG, u"LK"}}) {
      const u32 edit = FrameGetChild(FrameGetChild(names, creator), NAME_CREATOR_CHILD_EDIT);
      CtlEditSetText(edit, text);
      FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    }
    const u32 accept = FrameGetChild(page, VN_GUILD_REGISTER_CHILD_ACCEPT);
    ASSERT_TRUE(FrameIsEnabled(accept));
    FrameSendMessage(accept, CTLBTN_MSG_CLICK, nullptr, nullptr);
  });
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(PumpLive([&] {
    u32 now = 0;
    Within([&] { now = ItemCliGetGold(); });
    return now == gold - 500 && registration() == 0 && listed(5, u"Gil Warden");
  })) << "founded: the page closed, the window shows him leading " << server.Log();
  Within([&] { EXPECT_EQ(std::u16string(GuildCliGetName(0)), u"Lantern Keepers"); });
  // The companion invited from the invited category's edit (100 gold,
  // confirmed): she accepts and shows online among the members.
  Within([&] {
    const u32 edit = FrameGetChild(category(1), GUILD_CATEGORY_CHILD_EDIT);
    ASSERT_NE(edit, 0u);
    const u32 box = FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_EDIT);
    CtlEditSetText(box, u"Wren");
    FrameNotify(box, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    FrameSendMessage(FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_BUTTON), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
    const u32 confirm = FrameGetChild(edit, GUILD_INVITE_EDIT_CHILD_CONFIRM);
    ASSERT_NE(confirm, 0u);
    FrameNotify(confirm, DLG_MSG_NOTIFY_BTN_6, 0, 0);
  });
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(PumpLive([&] { return listed(3, u"Wren") && chatted(u"Wren was invited"); }))
      << server.Log();
  Within([&] {
    const GuildMember* wren = nullptr;
    u32 cursor = 0;
    while (const char16_t* n = GuildCliEnumMembers(&cursor))
      if (std::u16string(n) == u"Wren")
        wren = reinterpret_cast<const GuildMember*>(n);
    ASSERT_TRUE(wren);
    EXPECT_NE(wren->c, 0u) << "online";
  });
  act(3, u"Wren", 16);
  ASSERT_TRUE(PumpLive([&] { return listed(4, u"Wren") && chatted(u"Wren is now an officer"); }))
      << server.Log();
  act(4, u"Wren", 13);
  ASSERT_TRUE(PumpLive([&] {
    return !listed(4, u"Wren") && chatted(u"Wren was kicked from the guild");
  })) << server.Log();
  // The leader talks to the registrar again: the tabard page; the design
  // bought (100 gold), the page closes and the guild wears it.
  Within([&] {
    gold = ItemCliGetGold();
    CharCliWorldActionTalk(registrar, 0);
  });
  ASSERT_TRUE(PumpLive([&] {
    bool designer = false;
    Within([&] { designer = registration() && FrameGetChild(page, VN_TABARD_CHILD_ACCEPT); });
    return designer;
  })) << server.Log();
  Within([&] {
    const u32 accept = FrameGetChild(page, VN_TABARD_CHILD_ACCEPT);
    ASSERT_TRUE(FrameIsEnabled(accept));
    FrameSendMessage(accept, CTLBTN_MSG_CLICK, nullptr, nullptr);
  });
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(PumpLive([&] {
    u32 now = 0;
    bool dressed = false;
    Within([&] {
      now = ItemCliGetGold();
      const u32* t = GuildCliGetTabard(0);
      dressed = t && std::any_of(t, t + VN_TABARD_WORDS, [](u32 w) { return w != 0; });
    });
    return now == gold - 100 && dressed && registration() == 0;
  })) << "the tabard bought " << server.Log();
  // Once more at the registrar: the services page (the second tab) buys
  // the guild hall (10,000 gold); the chat names it and the entry shows
  // it owned.
  Within([&] {
    gold = ItemCliGetGold();
    CharCliWorldActionTalk(registrar, 0);
  });
  u32 services = 0;
  ASSERT_TRUE(PumpLive([&] {
    services = 0;
    Within([&] {
      services = ActRoadVendorPage(view, 1);
      if (services && !FrameGetChild(services, VN_GUILD_ADD_SERVICE_CHILD_LIST))
        services = 0;
    });
    return services != 0;
  })) << server.Log();
  Within([&] {
    const u32 list = CtlViewGetPage(FrameGetChild(services, VN_GUILD_ADD_SERVICE_CHILD_LIST));
    FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(1), nullptr);
    const u32 buy = FrameGetChild(services, VN_GUILD_ADD_SERVICE_CHILD_BUY);
    ASSERT_TRUE(FrameIsEnabled(buy));
    FrameSendMessage(buy, CTLBTN_MSG_CLICK, nullptr, nullptr);
  });
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(PumpLive([&] {
    u32 now = 0;
    Within([&] { now = ItemCliGetGold(); });
    return now == gold - 10000 && chatted(u"Your guild bought Guild Hall");
  })) << "the service bought " << server.Log();
  Within([&] {
    const u32 list = CtlViewGetPage(FrameGetChild(services, VN_GUILD_ADD_SERVICE_CHILD_LIST));
    EXPECT_TRUE(FrameIsShown(FrameGetChild(CtlFrameListGetItemFrameId(list, 1),
                                           VN_GUILD_SERVICE_CHILD_OWNED)));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(services, VN_GUILD_ADD_SERVICE_CHILD_BUY)));
    FrameNotify(FrameGetChild(services, VN_GUILD_ADD_SERVICE_CHILD_CANCEL), 6, 0, 0);
  });
  // The message of the day from the status page.
  Within([&] {
    const u32 pages = GuildNavPages(content());
    FrameSendMessage(pages, CTL_PAGE_MSG_SHOW_PAGE, FrameMsgValue(1), nullptr);
    u32 status = 0;
    FrameSendMessage(pages, CTL_PAGE_MSG_GET_PAGE, FrameMsgValue(1), &status);
    const u32 motd = FrameGetChild(status, GUILD_STATUS_CHILD_MOTD);
    ASSERT_NE(motd, 0u);
    FrameSendMessage(FrameGetChild(motd, GUILD_MOTD_CHILD_EDIT_BUTTON), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
    CtlEditSetText(FrameGetChild(motd, GUILD_MOTD_CHILD_EDIT), u"Lanterns at dusk");
    FrameSendMessage(FrameGetChild(motd, GUILD_MOTD_CHILD_SUBMIT), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
  });
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(PumpLive([&] {
    std::u16string motd;
    bool recorded = false;
    Within([&] {
      motd = GuildCliGetAnnouncement();
      recorded = GuildCliGetEvent(3) != nullptr;
    });
    return motd == u"Lanterns at dusk" && recorded;
  })) << server.Log();
  // The history below it: the companion joined, promoted, kicked, then the
  // new message of the day, newest first.
  Within([&] {
    u32 status = 0;
    FrameSendMessage(GuildNavPages(content()), CTL_PAGE_MSG_GET_PAGE, FrameMsgValue(1), &status);
    const u32 history = FrameGetChild(status, GUILD_STATUS_CHILD_HISTORY);
    const u32 list = CtlViewGetPage(FrameGetChild(history, GUILD_HISTORY_CHILD_LIST));
    u32 lines = 0;
    for (u32 l = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); l;
         l = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, l))
      ++lines;
    EXPECT_EQ(lines, 4u);
    const GuildEvent* newest = GuildCliGetEvent(3);
    ASSERT_NE(newest, nullptr);
    TArray<char16_t> top;
    FrameSendMessage(FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0), CTLTEXT_MSG_GET_TEXT,
                     nullptr, &top);
    EXPECT_EQ(std::u16string(top.Ptr()), GuildHistoryLineText(*newest))
        << "the message of the day's line on top";
    const std::u16string line = newest->text;
    EXPECT_EQ(line.rfind(TextEncode(100960), 0), 0u) << "a new message of the day";
    EXPECT_NE(line.find(u"Gil Warden"), std::u16string::npos) << "set by the player";
  });
  // The demo guild invited into the alliance (its leader, the companion,
  // accepts at once): the alliance page lists it among the members and
  // the own guild as the leader.
  u32 allied = 0;
  Within([&] { allied = GuildTransactionStart(6, reinterpret_cast<unsigned_ptr>(u"Wardens of the Vale"),
                                              u"Wardens of the Vale"); });
  ASSERT_NE(allied, 0u);
  ASSERT_TRUE(PumpLive([&] { return chatted(u"was invited into the alliance"); })) << server.Log();
  ASSERT_TRUE(PumpLive([&] {
    u32 members = 0, leader = 0;
    Within([&] {
      const u32 pages = GuildNavPages(content());
      FrameSendMessage(pages, CTL_PAGE_MSG_SHOW_PAGE, FrameMsgValue(3), nullptr);
      u32 alliance = 0;
      FrameSendMessage(pages, CTL_PAGE_MSG_GET_PAGE, FrameMsgValue(3), &alliance);
      const u32 list = alliance ? FrameGetChild(alliance, GUILD_ALLIANCE_CHILD_LIST) : 0;
      const u32 view = list ? FrameGetChild(list, GUILD_LIST_CHILD_VIEW) : 0;
      const u32 page = view ? CtlViewGetPage(view) : 0;
      members = page ? CtlFrameListGetItemFrameId(page, 2) : 0;
      leader = page ? CtlFrameListGetItemFrameId(page, 3) : 0;
    });
    return members != 0 && leader != 0;
  })) << server.Log();
  // A refused request: nobody of that name is on the map.
  u32 refused = 0;
  Within([&] { refused = GuildTransactionStart(10, reinterpret_cast<unsigned_ptr>(u"Nobody Here"),
                                               u"Nobody Here"); });
  ASSERT_NE(refused, 0u);
  ASSERT_TRUE(PumpLive([&] {
    bool shown = false;
    Within([&] {
      u32 root = view;
      while (FrameGetParent(root))
        root = FrameGetParent(root);
      for (u32 f = FrameGetRelative(root, FRAME_RELATION_FIRST_CHILD, 0); f;
           f = FrameGetRelative(root, FRAME_RELATION_NEXT_SIBLING, f)) {
        if (!FrameHasClass(f, &UiMessageDialogProc))
          continue;
        TArray<char16_t> text;
        FrameSendMessage(FrameGetChild(FrameGetChild(f, 0), DLG_MSG_CHILD_TEXT),
                         CTL_TEXTML_MSG_GET_CODED, nullptr, &text);
        shown = shown || (text.Count() && std::u16string(text.Ptr()) ==
                                              TextEncodeParams(629, TEXT_PARAM_STR1, u"Nobody Here"));
      }
    });
    return shown;
  })) << server.Log();
}

}  // namespace
