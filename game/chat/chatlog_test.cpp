// The chat log: the ring of 512 lines, the unlogged channel, the dump's
// file number and its bytes, names copied without their bracketed part.
#include "game/chat/chatlog.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/rtl/propctx.h"
#include "game/chat/chatwhisper.h"
#include "tools/testing/qvtest.h"

namespace {

class ChatLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    ChatInitialize();
  }
  void TearDown() override {
    ChatShutdown();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }
  PropContext* m_context = nullptr;
};

TEST_F(ChatLogTest, RingKeepsTheNewest512Lines) {
  for (u32 i = 0; i < 513; ++i)
    ChatLogAdd(std::u16string(1, char16_t(u'0' + i % 40)).c_str() + 0, 0);
  ChatLogAdd(u"secret", 7);  // never kept
  u32 position = 0, type = 0, count = 0;
  u64 time = 0;
  const char16_t* first = ChatLogGetEntry(&position, &type, &time);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[0], char16_t(u'0' + 1));  // the first line is gone
  for (count = 1; ChatLogGetEntry(&position, &type, &time); ++count) {
  }
  EXPECT_EQ(count, CHAT_LOG_SIZE);
  EXPECT_EQ(type, CHAT_COMM_TYPES);
  EXPECT_FALSE(ChatChannelIsLogged(7));
  EXPECT_EQ(ChatChannelGetPrefId(11), 9u);
  EXPECT_EQ(ChatChannelGetPrefId(2), CHAT_PREF_NONE);
}

// A dump leaves out the lines of the channels whose flag preference hides
// them; the others keep their age order.
TEST_F(ChatLogTest, DumpLeavesOutHiddenChannels) {
  static u32 s_hidden = CHAT_PREF_NONE;
  static const ChatPrefHooks hooks{nullptr, [](u32 pref) { return pref == s_hidden; }};
  ChatSetPrefHooks(&hooks);
  const char16_t all[] = {0x105, 0, 0x106, 0, 0x107, 0};  // text ids 5, 6, 7
  ChatLogAdd(all + 0, 0);   // all chat: preference 4
  ChatLogAdd(all + 2, 2);   // no preference
  ChatLogAdd(all + 4, 11);  // preference 9
  // The lines the dump holds: its words without the separators and the
  // line breaks (string 2) that follow each line.
  auto lines = [] {
    std::u16string words = ChatLogDumpText();
    std::erase_if(words, [](char16_t w) { return w == 0x2 || w == 0x102; });
    return words;
  };
  struct Case {
    u32 hidden;
    std::u16string want;
  } cases[] = {
      {CHAT_PREF_NONE, u"\u0105\u0106\u0107"},
      {4, u"\u0106\u0107"},
      {9, u"\u0105\u0106"},
  };
  for (const Case& c : cases) {
    s_hidden = c.hidden;
    EXPECT_EQ(ChatChannelGetPref(0), c.hidden == 4 ? 1u : 0u);
    EXPECT_EQ(lines(), c.want) << "hidden preference " << c.hidden;
  }
  s_hidden = 4;
  ChatLogAdd(all + 0, 0);
  const std::u16string dump = ChatLogDumpText();
  EXPECT_EQ(std::count(dump.begin(), dump.end(), char16_t(0x102)), 4)
      << "two line breaks after each of the two lines left";
  EXPECT_EQ(ChatChannelGetPref(2), 0u) << "a channel without a preference is never hidden";
  ChatSetPrefHooks(nullptr);
}

TEST(ChatDump, NextNumber) {
  struct Case {
    std::vector<std::u16string> names;
    u32 want;
  } cases[] = {
      {{}, 1},
      {{u"qv005.txt", u"qv998.txt"}, 999},
      {{u"qv999.txt"}, 1},
      {{u"qv999.txt", u"qv001.txt", u"qv002.txt"}, 3},
      {{u"qvabc.txt", u"qv12.txt", u"note.txt"}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChatDumpNextNumber(c.names), c.want);
  std::vector<std::u16string> all;
  for (u32 n = 1; n < 1000; ++n) {
    char name[16];
    std::snprintf(name, sizeof(name), "qv%03u.txt", n);
    all.push_back(std::u16string(name, name + 9));
  }
  EXPECT_EQ(ChatDumpNextNumber(all), 0u);
}

TEST(ChatDump, WritesCrLfUtf16AndAFinalZero) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("qv_chatdump_" + std::to_string(::getpid()));
  ASSERT_TRUE(ChatDumpWriteFile(path.u16string().c_str(), u"a\nb"));
  std::ifstream in(path, std::ios::binary);
  const std::vector<u8> bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes, (std::vector<u8>{'a', 0, '\r', 0, '\n', 0, 'b', 0, 0, 0}));
  std::filesystem::remove(path);
}

TEST(ChatCopy, DropsTheBracketedPart) {
  struct Case {
    std::u16string source;
    u32 capacity;
    std::u16string want;
  } cases[] = {
      {u"Ada Lovelace [TAG]", 32, u"Ada Lovelace"},
      {u"(guest) Ada", 32, u""},
      {u"  Ada", 32, u"  Ada"},
      {u"Ada (3)", 32, u"Ada"},
      {u"Adalbert", 4, u"Ada"},
  };
  for (const Case& c : cases) {
    char16_t out[32];
    ChatCopyText(out, c.source.c_str(), c.capacity);
    EXPECT_EQ(std::u16string(out), c.want);
  }
}

}  // namespace
