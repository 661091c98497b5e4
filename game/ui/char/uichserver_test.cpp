// The selection screen's requests through the real network client against
// qvserver's login service on loopback: an account with two characters
// (stored with summaries from the summary encoder), Play on the character
// that is not the current one (event 35), Rename through the forced rename
// dialog (event 37) and Delete through the delete dialog (event 33). The
// client's posted events reach the screen as the frame system hands posted
// events to frames: as the system-event message.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "base/rtl/handle.h"
#include "engine/frame/frame.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include <memory>
#include "game/ui/char/uichselect.h"
#include "game/ui/char/uichsummary.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uinamecreator.h"
#include "net/cli/netcli_eventtest.h"
#include "net/cli/netcli_testutil.h"

namespace uichserver_test {

namespace {

struct Heard {
  u32 code;
  u32 value;
  std::u16string text;  // the name of 10, the new name of 13 and 14
};
std::vector<Heard>& HeardLog() {
  static std::vector<Heard> s_heard;
  return s_heard;
}

// The screen's parent: records what the screen tells it.
u32 ParentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_NOTIFY) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    Heard heard = {n->notifyId, n->value, {}};
    if (n->notifyId == UI_CHAR_SELECT_NOTIFY_DELETED && n->param)
      heard.text = reinterpret_cast<const char16_t*>(n->param);
    if (n->notifyId == UI_CHAR_SELECT_NOTIFY_RENAMED && n->param) {
      const auto* pair = reinterpret_cast<const UiCharRenamePair*>(n->param);
      heard.text.assign(pair->newName, std::char_traits<char16_t>::length(pair->newName));
    }
    if (n->notifyId == UI_CHAR_SELECT_NOTIFY_PLAY && n->param) {
      const auto* play = reinterpret_cast<const UiCharPlayRecord*>(n->param);
      heard.text.assign(play->name, std::char_traits<char16_t>::length(play->name));
      heard.value = play->summaryBytes;
    }
    HeardLog().push_back(heard);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// Turns a control message into the system-event message for the classes
// below it, as the frame system broadcasts a posted event.
constexpr u32 RELAY_EVENT = 0x7FFE0000;
u32 RelayProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId != RELAY_EVENT)
    return FrameCallBaseProc(hdr, msg, param);
  FrameMsgHeader event = *hdr;
  event.msgId = FRAME_MSG_SYSTEM_EVENT;
  return FrameCallBaseProc(&event, msg, param);
}

class UiCharSelectServerTest : public NetCliEventTest {
 protected:
  void TearDown() override {
    if (m_context)
      Within([this] {
        FrameShutdown();
        if (m_device)
          HandleClose(m_device);
      });
    m_recorder.reset();
    UiNameCreatorSetTerritoryProc(nullptr);
    UiCtlSetPrefFlagProc(nullptr);
    NetCliEventTest::TearDown();
  }

  // The client's answer handed to a frame and its classes.
  void Deliver(u32 frame, const NetPosted* posted) {
    Within([&] {
      if (!FrameHasClass(frame, &RelayProc))
        FrameAddClass(frame, &RelayProc, 0);
      FrameSystemEventMsg event = {0, posted->code, u32(posted->data.size()),
                                   posted->data.data()};
      FrameSendMessage(frame, RELAY_EVENT, &event, nullptr);
    });
  }

  bool Heard(u32 code, const std::u16string& text) const {
    for (const auto& h : HeardLog())
      if (h.code == code && h.text == text)
        return true;
    return false;
  }

  // A recording graphics device for the screen's models and fonts.
  std::unique_ptr<CGrRecorder> m_recorder;
  HHandle m_device = nullptr;
};

TEST_F(UiCharSelectServerTest, PlaysRenamesAndDeletesThroughTheLoginService) {
  CQvServerProcess server;
  ASSERT_TRUE(server.AddAccount("mira@example.org", "lantern quarry seven"));
  ASSERT_TRUE(server.Start());
  StartClient(u"127.0.0.1");
  ASSERT_NE(Await(NET_EVENT_SERVER_HELLO), nullptr);
  ASSERT_EQ(LoginError(u"mira@example.org", u"lantern quarry seven"), 0);
  // Two characters with summaries from the encoder.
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
  ASSERT_EQ(LoginError(u"mira@example.org", u"lantern quarry seven"), 0);

  HeardLog().clear();
  UiNameCreatorSetTerritoryProc([] { return s32(0); });
  // The dialogs' close-key preference without a preference store.
  UiCtlSetPrefFlagProc([](u32) { return false; });
  u32 parent = 0, screen = 0;
  Within([&] {
    m_recorder = std::make_unique<CGrRecorder>();
    m_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    FrameInitialize(1024, 768);
    parent = FrameCreate(0, 0, 0, &ParentProc, nullptr, nullptr);
    screen = UiCharSelectCreate(parent, 1);
  });
  ASSERT_TRUE(screen);
  EXPECT_EQ(std::count_if(HeardLog().begin(), HeardLog().end(),
                          [](const auto& h) { return h.code == UI_CHAR_SELECT_NOTIFY_SLOT_ADDED; }),
            2);

  // Play the character that is not the current one: event 35.
  Within([&] {
    FrameSendMessage(screen, UI_CHAR_SELECT_MSG_SELECT, const_cast<char16_t*>(u"Bea Torr"),
                     nullptr);
    FrameSendMessage(FrameGetChild(screen, UI_CHAR_SELECT_PLAY), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
  });
  const NetPosted* played = Await(NET_EVENT_PLAY_CHARACTER);
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->Error(), 0);
  Deliver(screen, played);
  EXPECT_TRUE(Heard(UI_CHAR_SELECT_NOTIFY_PLAY, u"Bea Torr"));

  // Rename Bea through the forced rename dialog: event 37.
  u32 dialog = 0;
  Within([&] {
    char16_t name[] = u"Bea Torr";
    dialog = FrameCreate(screen, 48, UI_CHAR_SELECT_FORCED_RENAME_DIALOG, &UiChRenameForcedProc,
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
  Deliver(dialog, renamed);
  EXPECT_TRUE(Heard(UI_CHAR_SELECT_NOTIFY_RENAMED, u"Bea Corr"));

  // Delete Al by typing the name: event 33.
  Within([&] {
    FrameSendMessage(screen, UI_CHAR_SELECT_MSG_SELECT, const_cast<char16_t*>(u"Al Dorne"),
                     nullptr);
    FrameSendMessage(FrameGetChild(screen, UI_CHAR_SELECT_DELETE), CTLBTN_MSG_CLICK, nullptr,
                     nullptr);
    const u32 confirm = FrameGetChild(screen, UI_CHAR_SELECT_DELETE_DIALOG);
    ASSERT_TRUE(confirm);
    const u32 edit = FrameGetChild(confirm, 1);
    CtlEditSetText(edit, u"al dorne");
    FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    FrameSendMessage(FrameGetChild(confirm, 2), CTLBTN_MSG_CLICK, nullptr, nullptr);
  });
  const NetPosted* deleted = Await(NET_EVENT_DELETE_CHARACTER);
  ASSERT_NE(deleted, nullptr);
  EXPECT_EQ(deleted->Error(), 0);
  Deliver(screen, deleted);
  EXPECT_TRUE(Heard(UI_CHAR_SELECT_NOTIFY_DELETED, u"Al Dorne"));
  // The account now lists the renamed character alone.
  std::vector<std::u16string> listed;
  Within([&] {
    u8 record[NET_CHARACTER_RECORD_BYTES];
    for (u32 i = 0; NetCliGetCharacterByIndex(i, record); ++i) {
      UiCharRecord r;
      UiCharRecordDecode(record, &r);
      if (r.status == 0)
        listed.push_back(r.name);
    }
  });
  EXPECT_EQ(listed, (std::vector<std::u16string>{u"Bea Corr"}));
}

}  // namespace

}  // namespace uichserver_test
