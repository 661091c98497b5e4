// The chat filter: word lists applied to texts (one table of cases), the
// player's file loaded, kept and reloaded by its write time on the
// simulated clock.
#include "game/chat/chatfilter.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "game/chat/chatfilterint.h"
#include "tools/testing/qvtest.h"

namespace {

ChatFilterList List(std::initializer_list<std::u16string> entries) {
  ChatFilterList list;
  for (const std::u16string& e : entries) {
    list += e;
    list.push_back(0);
  }
  list.push_back(0);
  return list;
}

TEST(ChatFilterList, AppliesEntriesToTexts) {
  struct Case {
    const char* what;
    ChatFilterList list;
    bool replace;
    std::u16string text, want;
    bool matched;
  } cases[] = {
      {"censor replaces the first occurrence only", List({u"aBad"}), true, u"bad and BAD",
       u"--- and BAD", true},
      {"whole word inside a longer word", List({u"wbad"}), true, u"badly", u"badly", false},
      {"whole word: the first occurrence decides", List({u"wbad"}), true, u"badly bad",
       u"badly bad", false},
      {"whole word between breaks", List({u"wbad"}), true, u"so,bad.", u"so,---.", true},
      {"anywhere inside a word", List({u"abad"}), true, u"badly", u"---ly", true},
      {"suppress empties the text", List({u"abad"}), false, u"so bad", u"", true},
      {"censor never empties", List({u"abad"}), true, u"bad", u"---", true},
      {"entries in order", List({u"afoo", u"abar"}), true, u"bar foo", u"--- ---", true},
      {"empty list", List({}), true, u"bad", u"bad", false},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    EXPECT_EQ(ChatFilterApplyList(c.list, text.data(), c.replace), c.matched) << c.what;
    EXPECT_EQ(std::u16string(text.c_str()), c.want) << c.what;
  }
}

class ChatFilterFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    TimeUseSimulated();
    TimeSetSimulated(116444736000000000ull, 5000);
    m_folder = std::filesystem::temp_directory_path() /
               ("qv_chatfilter_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_folder);
    const std::u16string folder = m_folder.u16string();
    IChatFilterSetUserFolder(folder.c_str());
    IChatFilterResetLists();
  }
  void TearDown() override {
    IChatFilterSetUserFolder(nullptr);
    IChatFilterResetLists();
    std::filesystem::remove_all(m_folder);
    TimeUseReal();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }
  // Writes ChatFilter.ini (UTF-16 with its mark) with a write time.
  void Write(const std::u16string& body, std::filesystem::file_time_type when) {
    const std::filesystem::path path = m_folder / "ChatFilter.ini";
    std::u16string text = u"\uFEFF[ChatFilter]\r\n" + body;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(text.data()), std::streamsize(text.size() * 2));
    std::filesystem::last_write_time(path, when);
  }
  std::u16string Filter(std::u16string text) {
    ChatFilterText(text.data(), 0);
    return text.c_str();
  }
  PropContext* m_context = nullptr;
  std::filesystem::path m_folder;
};

TEST_F(ChatFilterFileTest, UserListFollowsTheFilesWriteTime) {
  const auto t0 = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  Write(u"drat=Censor\r\nblast=Suppress,Word\r\nodd=Other\r\n", t0);
  EXPECT_EQ(Filter(u"drat it"), u"---- it");
  EXPECT_EQ(Filter(u"blasted"), u"blasted");
  EXPECT_EQ(Filter(u"a blast!"), u"a blast!");  // '!' is no word break
  EXPECT_EQ(Filter(u"blast"), u"");
  EXPECT_EQ(Filter(u"odd"), u"odd");
  // A newer file is read only once a second has passed.
  Write(u"odd=Censor\r\n", t0 + std::chrono::minutes(1));
  EXPECT_EQ(Filter(u"odd drat"), u"odd ----");
  TimeAdvance(CHAT_FILTER_CHECK_MS);
  EXPECT_EQ(Filter(u"odd drat"), u"--- drat");
  // An older copy is not noticed.
  Write(u"drat=Censor\r\n", t0);
  TimeAdvance(CHAT_FILTER_CHECK_MS);
  EXPECT_EQ(Filter(u"odd drat"), u"--- drat");
}

TEST_F(ChatFilterFileTest, NoFileNoUserFiltering) {
  EXPECT_EQ(Filter(u"drat"), u"drat");
}

}  // namespace
