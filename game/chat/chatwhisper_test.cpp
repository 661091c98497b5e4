// Whispers from the login server's records: filtered, held while delivery
// is off, the sound once per sender in three minutes on the simulated
// clock, strangers kept out when the player asks so; friend notices.
#include "game/chat/chatwhisper.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/chat/chatlog.h"
#include "game/chat/chatwhisperint.h"
#include "game/comm/commcli.h"
#include "game/friend/friend.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "tools/testing/qvtest.h"

namespace chatwhisper_test {

namespace {

u32 s_sounds = 0;
std::vector<u32> s_lines;  // comm types of posted lines
std::vector<std::u16string> s_texts;  // their coded texts
bool s_friendsOnly = false;

u32 Proc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_CHAT_TEXT) {
    s_lines.push_back(static_cast<const UiMsgChatText*>(msg)->commType);
    s_texts.push_back(static_cast<const UiMsgChatText*>(msg)->text);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

const ChatPrefHooks s_prefs{nullptr, [](u32 pref) { return pref == 85 && s_friendsOnly; }};

std::vector<u8> WhisperRecord(const std::u16string& sender, const std::u16string& text) {
  std::vector<u8> r(44 + (text.size() + 1) * 2, 0);
  std::memcpy(r.data() + 4, sender.data(), sender.size() * 2);
  std::memcpy(r.data() + 44, text.data(), text.size() * 2);
  return r;
}

class ChatWhisperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    TimeUseSimulated();
    TimeSetSimulated(116444736000000000ull, 1000);
    FrameInitialize(640, 480);
    FrameRegisterMessage(FrameCreate(0, 0, 0, &Proc, nullptr, nullptr), UI_MSG_CHAT_TEXT);
    IChatSetWhisperSoundProc([] { ++s_sounds; });
    ChatSetPrefHooks(&s_prefs);
    FriendShutdown();
    ChatInitialize();
    s_sounds = 0;
    s_lines.clear();
    s_texts.clear();
    s_friendsOnly = false;
  }
  void TearDown() override {
    ChatShutdown();
    FriendShutdown();
    ChatSetPrefHooks(nullptr);
    IChatSetWhisperSoundProc(nullptr);
    FrameShutdown();
    TimeUseReal();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }
  void Whisper(const std::u16string& sender, const std::u16string& text) {
    const std::vector<u8> r = WhisperRecord(sender, text);
    ChatOnNetEvent(NET_EVENT_WHISPER, r.data(), u32(r.size()));
  }
  PropContext* m_context = nullptr;
};

TEST_F(ChatWhisperTest, HeldUntilDeliveryThenOneSoundPerSender) {
  Whisper(u"Ada", u"hello");
  EXPECT_TRUE(s_lines.empty());  // delivery is off: held
  ChatLogEnable();
  EXPECT_EQ(s_lines, (std::vector<u32>{COMM_TYPE_WHISPER}));
  EXPECT_EQ(s_sounds, 1u);
  TimeAdvance(120000);
  Whisper(u"Ada", u"again");
  EXPECT_EQ(s_sounds, 1u);  // two minutes later: no sound
  TimeAdvance(CHAT_WHISPER_QUIET_MS);
  Whisper(u"Ada", u"later");
  EXPECT_EQ(s_sounds, 2u);  // three minutes of silence: the sound again
  Whisper(u"Bo", u"hi");
  EXPECT_EQ(s_sounds, 3u);
  Whisper(u"Cy", u"");  // an empty text is dropped
  EXPECT_EQ(s_lines.size(), 4u);
}

// Names and texts from the login server go into the chat lines as literals.
// A tab or a coded-text marker among them stopped the client on the text
// engine's assertion; now a tab is a space, the other control characters
// are left out and the rest of the text arrives.
TEST_F(ChatWhisperTest, ControlCharactersInServerTextsAreRepaired) {
  ChatLogEnable();
  // A record of kind 46 or 49: code, number (46 only), then the texts.
  auto texts = [](u32 kind, u32 code, const std::u16string& first, const std::u16string& second) {
    std::vector<u8> r(kind == 46 ? 8 + 2048 : 4 + (first.size() + 1) * 2, 0);
    BytePut32(r.data(), code);
    const u32 at = kind == 46 ? 8 : 4;
    if (kind == 46)
      BytePut32(r.data() + 4, 12);
    std::memcpy(r.data() + at, first.data(), first.size() * 2);
    if (kind == 46)
      std::memcpy(r.data() + at + 1024, second.data(), second.size() * 2);
    return r;
  };
  const std::u16string marks{u'a', 1, 2, 3, u'b', 8, 27, u'c'};
  struct Case {
    const char* what;
    u32 kind;
    std::vector<u8> record;
    std::u16string line;  // the coded text posted
  };
  const Case cases[] = {
      {"a whisper with a tab", NET_EVENT_WHISPER, WhisperRecord(u"Ada", u"see\tyou at\tnoon"),
       TextEncodeParams(1645, 7u, u"Ada", 8u, u"see you at noon")},
      {"a whisper with markers", NET_EVENT_WHISPER, WhisperRecord(u"Ada", marks),
       TextEncodeParams(1645, 7u, u"Ada", 8u, u"abc")},
      {"a sender with a tab", NET_EVENT_WHISPER, WhisperRecord(u"Kel\tAran", u"hi"),
       TextEncodeParams(1645, 7u, u"Kel Aran", 8u, u"hi")},
      {"a notice of kind 46", 46, texts(46, 2, u"Bo\t", marks),
       TextEncodeParams(CommCliChannelTextId(2), 1u, 12u, 7u, u"Bo ", 8u, u"abc")},
      {"a notice of kind 49", 49, texts(49, 0, marks, u""), TextEncodeParams(1890, 7u, u"abc")},
  };
  for (const Case& c : cases) {
    s_texts.clear();
    ChatOnNetEvent(c.kind, c.record.data(), u32(c.record.size()));
    ASSERT_FALSE(s_texts.empty()) << c.what;
    EXPECT_EQ(s_texts.back(), c.line) << c.what;
  }
}

TEST_F(ChatWhisperTest, FriendsOnlyKeepsStrangersOut) {
  ChatLogEnable();
  s_friendsOnly = true;
  FriendAdd(u"Pal", u"Old Pal", 3);  // a local friend (category 3), character name Pal
  std::vector<u8> ignored(104, 0);
  BytePut32(ignored.data() + 4, 2);
  std::memcpy(ignored.data() + 24, u"Foe", 6);
  std::memcpy(ignored.data() + 64, u"Foe", 6);
  FriendOnNetEvent(NET_EVENT_FRIEND, ignored.data(), u32(ignored.size()));
  Whisper(u"Foe", u"psst");
  Whisper(u"Stranger", u"psst");
  EXPECT_TRUE(s_lines.empty());
  Whisper(u"Pal", u"hi");
  EXPECT_EQ(s_lines, (std::vector<u32>{COMM_TYPE_WHISPER}));
}

TEST_F(ChatWhisperTest, FriendListNotices) {
  u32 count = 31;
  ChatOnNetEvent(NET_EVENT_FRIEND_LIST, &count, 4);
  u32 flag = 1;
  ChatOnNetEvent(47, &flag, 4);
  EXPECT_EQ(s_lines, (std::vector<u32>{COMM_TYPE_NOTICE, COMM_TYPE_NOTICE, 13}));
}

// A new play session clears the lines but keeps the whispers held for it;
// the end of a login forgets them too, and the next login starts with the
// delivery off and the sound due again.
TEST_F(ChatWhisperTest, ClearKeepsHeldWhispersCloseForgetsThem) {
  struct Case {
    const char* name;
    void (*end)();
    u32 delivered;    // held whispers shown at the next enable
    u32 soundsAfter;  // sounds by then and after Ada whispers again
  };
  // Closing forgets Ada as a recent whisperer: her sound is due again.
  const Case cases[] = {{"clear", &ChatLogClear, 1, 1}, {"close", &ChatLogClose, 0, 1}};
  for (const Case& c : cases) {
    ChatLogEnable();
    Whisper(u"Ada", u"hello");  // heard: the sound, a line in the log
    ChatLogAdd(u"line", COMM_TYPE_NOTICE);
    ChatLogDisable();
    Whisper(u"Bo", u"held");
    s_lines.clear();
    s_sounds = 0;
    c.end();
    u32 position = 0, type = 0;
    u64 time = 0;
    EXPECT_EQ(ChatLogGetEntry(&position, &type, &time), nullptr) << c.name;
    ChatLogEnable();
    EXPECT_EQ(s_lines.size(), c.delivered) << c.name;
    EXPECT_EQ(s_sounds, c.delivered) << c.name;
    Whisper(u"Ada", u"again");
    EXPECT_EQ(s_sounds, c.soundsAfter) << c.name;
    ChatLogClose();
  }
}

}  // namespace

}  // namespace chatwhisper_test
