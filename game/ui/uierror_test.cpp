// Error texts by code and by request kind, and the message dialogs that
// show them.
#include "game/ui/uierror.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltest_util.h"
#include "engine/dialog/dlgmsg.h"
#include "base/os/net/addr.h"
#include "engine/text/text.h"
#include "game/mission/missionint.h"
#include "game/ui/controls/uictlskin.h"

namespace {

using namespace ctltest;

// The close-key preference answered here instead of by the store.
struct CloseKeyFlagOff {
  CloseKeyFlagOff() { UiCtlSetPrefFlagProc([](u32) { return false; }); }
  ~CloseKeyFlagOff() { UiCtlSetPrefFlagProc(nullptr); }
};


std::u16string Id(u32 id) {
  return TextEncode(id);
}

class UiErrorTest : public CtlTextFixture {
  CloseKeyFlagOff m_closeKey;
};

TEST_F(UiErrorTest, TextsByCode) {
  const std::pair<u32, u32> cases[] = {
      {3, 1262}, {241, 1262}, {5, 1258}, {45, 1271}, {104, 1246}, {186, 47358},
      {247, 99707}, {0, 1272}, {2, 1272}, {999, 1272}, {250, 1272},
  };
  for (auto [code, text] : cases)
    EXPECT_EQ(UiErrorTextForCode(code), Id(text)) << code;
  const std::u16string inner = Id(81862);
  EXPECT_EQ(UiErrorTextForCode(128), std::u16string(TextEncodeParams(81872, 10, inner.c_str())));
}

TEST_F(UiErrorTest, SuspensionRoundsUpToHoursAndAYearIsPermanent) {
  auto hours = [](u32 id, u32 n) { return std::u16string(TextEncodeParams(id, 1, n)); };
  struct Case {
    u32 minutes, type;
    std::u16string expected;
  };
  const Case cases[] = {
      {0, 3, Id(1271)},
      {61, 3, hours(1323, 2)},
      {1, 3, hours(1323, 1)},
      {60, 1, hours(1319, 1)},
      {120, 22, hours(1334, 2)},
      {525540, 7, hours(1316, 8759)},  // the last hour below a year
      {525541, 7, Id(1307)},           // a started hour counts: a year
      {525600, 7, Id(1307)},
      {525600, 3, Id(1310)},
      {525600, 20, Id(81870)},
      {60, 30, Id(88053)},
      {0xFFFFFFFF, 4, Id(1315)},       // no overflow on a huge value
  };
  for (const Case& c : cases)
    EXPECT_EQ(UiErrorSuspensionText(c.minutes, c.type), c.expected) << c.minutes << " " << c.type;
}

TEST_F(UiErrorTest, DialogTextCarriesTheCodeInThreeDigits) {
  const std::u16string text = UiErrorTextForCode(5);
  EXPECT_EQ(UiErrorDialogText(text, 5),
            std::u16string(TextEncodeParams(1240, 10, text.c_str(), 8, u"005")));
  const std::u16string unknown = UiErrorTextForCode(250);
  EXPECT_EQ(UiErrorDialogText(unknown, 250),
            std::u16string(TextEncodeParams(1240, 10, unknown.c_str(), 8, u"250")));
  EXPECT_EQ(UiErrorDialogText(text, 104), text);  // the choice dialog shows it unchanged
}

TEST_F(UiErrorTest, ReplyTextsByKindWithTheAddress) {
  UiErrorReply reply;
  reply.name = u"Eldra";
  reply.requestName = u"Tovan";
  reply.address = u"127.0.0.1:6112";
  const std::u16string address = TextEncodeParams(8, 7, reply.address.c_str());
  auto withAddress = [&address](const std::u16string& text) {
    return std::u16string(TextEncodeParams(1241, 10, text.c_str(), 11, address.c_str()));
  };
  struct Case {
    u32 kind, code;
    std::u16string expected;
  };
  const Case cases[] = {
      {13, 22, withAddress(TextEncodeParams(1270, 7, u"Tovan"))},
      {13, 5, withAddress(Id(1258))},
      {16, 22, std::u16string(TextEncodeParams(1270, 7, u"Tovan"))},  // kind 16: no address
      {16, 70, Id(1252)},
      {18, 67, std::u16string(TextEncodeParams(1278, 7, u"Eldra"))},
      {29, 19, withAddress(Id(1289))},
      {37, 29, std::u16string(TextEncodeParams(1274, 7, u"Eldra"))},
      {203, 232, Id(88054)},
      {37, 232, Id(1272)},
      {99, 5, Id(1258)},
  };
  for (const Case& c : cases) {
    reply.code = c.code;
    EXPECT_EQ(UiErrorTextForReply(c.kind, reply), c.expected) << c.kind << " " << c.code;
  }
  // Kind 22 names its address in the name field.
  reply.code = 5;
  const std::u16string named = TextEncodeParams(8, 7, u"Eldra");
  EXPECT_EQ(UiErrorTextForReply(22, reply),
            std::u16string(TextEncodeParams(1241, 10, Id(1258).c_str(), 11, named.c_str())));
  // The territory text holds the address itself.
  reply.code = 8;
  reply.territory = 2;
  const std::u16string territory = Id(2578), text17 = Id(17);
  EXPECT_EQ(UiErrorTextForReply(14, reply),
            std::u16string(TextEncodeParams(1296, 10, territory.c_str(), 11, address.c_str(), 12,
                                            text17.c_str())));
  reply.address.clear();
  EXPECT_EQ(UiErrorTextForReply(14, reply),
            std::u16string(TextEncodeParams(1295, 10, territory.c_str(), 11, text17.c_str())));
  // Diagnostic values add a line.
  reply.code = 18;
  reply.diagnostics[0] = -3;
  reply.diagnostics[1] = 7;
  const std::u16string line = TextEncodeParams(8, 7, u"\n\n[-3:7:0:0]");
  EXPECT_EQ(UiErrorTextForReply(14, reply),
            std::u16string(TextAppendCoded(Id(1280).c_str(), line.c_str())));
}

TEST_F(UiErrorTest, CodeSevenAlsoNamesTheReconnectServer) {
  const auto literal = [](const char16_t* address) {
    return std::u16string(TextEncodeParams(8, 7, address));
  };
  const auto one = [&](u32 text, const char16_t* address) {
    return std::u16string(
        TextEncodeParams(1241, 10, Id(text).c_str(), 11, literal(address).c_str()));
  };
  const auto two = [&](const char16_t* first, const char16_t* second) {
    return std::u16string(TextEncodeParams(38864, 10, Id(1257).c_str(), 11,
                                           literal(first).c_str(), 12, literal(second).c_str()));
  };
  MissionReconnect& record = IMissionGetState()->reconnect;
  struct Case {
    const char* what;
    const char16_t* recorded;  // null: no reconnect record
    u32 kind, code;
    const char16_t* address;
    std::u16string expected;
  } cases[] = {
      {"no request address: the record's alone", u"10.0.0.9", 13, 7, u"", one(1257, u"10.0.0.9")},
      {"another address: both", u"10.0.0.9", 13, 7, u"10.0.0.5", two(u"10.0.0.5", u"10.0.0.9")},
      {"the same address: once", u"10.0.0.9", 13, 7, u"10.0.0.9", one(1257, u"10.0.0.9")},
      {"a kind without address: the record's", u"10.0.0.9", 16, 7, u"10.0.0.5",
       one(1257, u"10.0.0.9")},
      {"no record: the request's", nullptr, 13, 7, u"10.0.0.5", one(1257, u"10.0.0.5")},
      {"no record, no address: the text", nullptr, 13, 7, u"", Id(1257)},
      {"another code ignores the record", u"10.0.0.9", 13, 5, u"", Id(1258)},
  };
  for (const Case& c : cases) {
    record = MissionReconnect{};
    if (c.recorded) {
      record.valid = true;
      ASSERT_TRUE(AddrFromString(&record.address, c.recorded, 6112));
    }
    UiErrorReply reply;
    reply.code = c.code;
    reply.address = c.address;
    EXPECT_EQ(UiErrorTextForReply(c.kind, reply), c.expected) << c.what;
  }
  record = MissionReconnect{};
}

TEST_F(UiErrorTest, MessageDialogNotifiesItsParentAndGoes) {
  for (bool choice : {false, true}) {
    NotifyLog().clear();
    u32 d = choice ? UiErrorDialogCreateForCode(parent, 16, 104)
                   : UiErrorDialogCreateForCode(parent, 16, 5);
    ASSERT_TRUE(FrameIsValid(d));
    EXPECT_TRUE(FrameHasClass(d, &UiCtlDlgProc));
    u32 inner = FrameGetChild(d, 0);
    ASSERT_TRUE(inner);
    EXPECT_TRUE(FrameHasClass(inner, &UiCtlDlgMsgProc));
    u32 ok = FrameGetChild(inner, DLG_MSG_CHILD_BTN_5);
    ASSERT_TRUE(ok);
    FrameSendMessage(ok, CTLBTN_MSG_CLICK, nullptr, nullptr);
    EXPECT_FALSE(FrameIsValid(d)) << choice;
    bool toParent = false;
    for (const Notified& n : NotifyLog()) {
      if (n.frameId == d)
        toParent = n.notifyId == (choice ? 7u : 6u);
    }
    EXPECT_TRUE(toParent) << choice;
  }
}

}  // namespace
