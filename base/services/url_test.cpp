#include "base/services/url.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sys/shell.h"
#include "tools/testing/qvtest.h"

namespace {

std::string Build(unsigned urlId, const char* pageName = "", unsigned chars = 256) {
  char buffer[256];
  UrlBuild(urlId, pageName, chars, buffer);
  return buffer;
}

std::u16string Dns(unsigned base, const char16_t* prefix, unsigned number, int sub, u32 flags,
                   unsigned chars = 128) {
  char16_t buffer[128];
  DnsNameBuild(base, prefix, number, sub, chars, buffer, flags);
  return buffer;
}

std::string Narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

class UrlTest : public testing::Test {
 protected:
  void SetUp() override { UrlSetLanguage(0); }
};

TEST_F(UrlTest, AddressesByKind) {
  struct Case {
    int language;
    unsigned urlId;
    const char* pageName;
    const char* expected;
  } cases[] = {
      {0, URL_ID_HOME, "", "https://www.vardenholm.example/en"},
      {3, URL_ID_HOME, "", "https://www.vardenholm.example/de"},
      {0, URL_ID_PASSWORD_RESET, "", "https://account.vardenholm.example/password-reset"},
      {2, 21, "", "https://www.vardenholm.example/news/default.php?id=2&lang=fr"},
      {10, 51, "ignored", "https://www.vardenholm.example/news/default.php?id=23&lang=ru"},
      {0, URL_ID_SUPPORT, "", "https://support.vardenholm.example/"},
      {0, URL_ID_3D_INIT_FAILURE, "",
       "https://support.vardenholm.example/hc/en-us/3d-init-failure"},
      {2, URL_ID_3D_INIT_FAILURE, "", "https://support.vardenholm.example/hc/fr/3d-init-failure"},
      {8, URL_ID_ERROR_CODE_45, "",
       "https://support.vardenholm.example/hc/jpn/articles/error-code-45"},
      {0, URL_ID_FAN_SITES, "", "https://wiki.vardenholm.example/wiki/Fan_sites"},
      {0, URL_ID_FAN_SITES, "Other", "https://wiki.vardenholm.example/wiki/Other"},
      {0, URL_ID_WIKI, "", "https://wiki.vardenholm.example/wiki/Main_Page"},
      {3, URL_ID_PASSWORD_HELP, "", "https://account.vardenholm.example/de/password-help"},
      {9, URL_ID_PASSWORD_HELP, "", "https://account.vardenholm.example/password-help"},
  };
  for (const Case& c : cases) {
    UrlSetLanguage(c.language);
    EXPECT_EQ(Build(c.urlId, c.pageName), c.expected) << c.urlId;
  }
}

TEST_F(UrlTest, EveryRowBuilds) {
  for (unsigned id = 1; id < URLS; ++id)
    EXPECT_NE(Build(id), "") << id;
}

TEST_F(UrlTest, LanguageOutOfRangeIsEnglish) {
  for (int language : {11, -5, 100}) {
    UrlSetLanguage(language);
    EXPECT_EQ(Build(URL_ID_HOME), "https://www.vardenholm.example/en") << language;
  }
}

TEST_F(UrlTest, OutputIsCutToTheBuffer) {
  EXPECT_EQ(Build(URL_ID_HOME, "", 9), "https://");
  EXPECT_EQ(Build(URL_ID_HOME, "", 1), "");
}

TEST_F(UrlTest, Misuse) {
  char buffer[16];
  EXPECT_ASSERT(UrlBuild(URL_ID_NONE, "", 16, buffer), "urlId != URL_ID_NONE");
  EXPECT_ASSERT(UrlBuild(URLS, "", 16, buffer), "urlId < arrsize(s_urls)");
  EXPECT_ASSERT(UrlBuild(URL_ID_HOME, nullptr, 16, buffer), "pageName");
  EXPECT_ASSERT(UrlBuild(URL_ID_HOME, "", 16, nullptr), "buffer");
  EXPECT_ASSERT(UrlBuild(URL_ID_HOME, "", 0, buffer), "chars > 0");
  // Pages that take no page name.
  EXPECT_ASSERT(UrlBuild(URL_ID_ACCOUNT, "x", 16, buffer), "!pageName[0]");
  EXPECT_ASSERT(UrlBuild(21, "x", 16, buffer), "!pageName[0]");
  EXPECT_ASSERT(UrlBuild(URL_ID_3D_INIT_FAILURE, "x", 16, buffer), "!pageName[0]");
}

TEST(UrlLanguage, UnsetLanguageAsserts) {
  // Runs in a fresh process: nothing has set the language yet.
  auto getHome = [] {
    try {
      char buffer[64];
      UrlGet(URL_ID_HOME, sizeof(buffer), buffer);
    } catch (const AssertFailure& failure) {
      std::fprintf(stderr, "[%s]", failure.expression.c_str());
      std::_Exit(7);
    }
  };
  EXPECT_EXIT(getHome(), testing::ExitedWithCode(7), "\\[LANGUAGE_INVALID != language\\]");
}

TEST(UrlEscape, EscapesForAQuery) {
  struct Case {
    const char* text;
    unsigned chars;
    const char* expected;
  } cases[] = {
      {"two words", 64, "two+words"},
      {"A_z09", 64, "A_z09"},
      {"a&b=c/d", 64, "a%26b%3Dc%2Fd"},
      {"\xC3\xA9t\xC3\xA9", 64, "%C3%A9t%C3%A9"},
      {"abc", 3, "ab"},  // stops when full
      {"a&b", 4, "a"},   // an escape that does not fit is left out whole
      {"", 1, ""},
  };
  for (const Case& c : cases) {
    char buffer[64];
    UrlEscape(buffer, c.text, c.chars);
    EXPECT_EQ(std::string(buffer), c.expected) << c.text;
  }
  EXPECT_EQ(UrlEscapedSize("abc"), 10u);
  EXPECT_EQ(UrlEscapedSize(""), 1u);
}

TEST_F(UrlTest, SearchEscapesUtf8) {
  char buffer[256];
  UrlBuildSearch(u"gr\u00fcn tree", sizeof(buffer), buffer);
  EXPECT_EQ(std::string(buffer), "https://wiki.vardenholm.example/wiki/?search=gr%C3%BCn+tree");
  EXPECT_ASSERT(UrlBuildSearch(u"", sizeof(buffer), buffer), "searchText[0]");
}

TEST_F(UrlTest, SearchCutAtTheBufferKeepsEveryEscapeWhole) {
  const std::string page = "https://wiki.vardenholm.example/wiki/?search=";
  // Long searches of two-byte letters: the address stops before an escape
  // that would not fit, whatever the room left.
  for (unsigned extra = 0; extra < 6; ++extra) {
    const std::u16string words = std::u16string(extra, u'a') + std::u16string(200, u'\u00fc');
    char buffer[256];
    UrlBuildSearch(words.c_str(), sizeof(buffer), buffer);
    const std::string url(buffer);
    ASSERT_EQ(url.substr(0, page.size()), page) << extra;
    const std::string query = url.substr(page.size());
    EXPECT_GE(url.size(), 253u) << extra;
    EXPECT_LT(url.size(), 256u) << extra;
    EXPECT_EQ(query.substr(0, extra), std::string(extra, 'a'));
    // Escapes of the letter, each whole: the rest is a run of "%C3%BC".
    const std::string rest = query.substr(extra);
    for (size_t i = 0; i < rest.size(); i += 3)
      EXPECT_EQ(rest.substr(i, 3), i / 3 % 2 ? "%BC" : "%C3") << extra << " at " << i;
    EXPECT_EQ(rest.size() % 3, 0u) << extra;
  }
}

std::vector<std::string> s_opened;

bool RecordOpen(const char* address) {
  s_opened.push_back(address);
  return true;
}

TEST_F(UrlTest, LaunchOpensWebAddressesOnly) {
  s_opened.clear();
  SysShellOpenHook previous = SysSetShellOpenHook(RecordOpen);
  UrlLaunch(URL_ID_HOME);
  UrlLaunchString(u"https://wiki.vardenholm.example/wiki/\u00e9");
  UrlLaunchStringAnsi("file:///etc/passwd");
  UrlLaunchStringAnsi("/usr/bin/xterm");
  SysSetShellOpenHook(previous);
  EXPECT_EQ(s_opened, (std::vector<std::string>{"https://www.vardenholm.example/en",
                                                "https://wiki.vardenholm.example/wiki/\xC3\xA9"}));
}

TEST(DnsName, BuildsHostNames) {
  struct Case {
    unsigned base;
    unsigned number;
    int sub;
    u32 flags;
    const char* expected;
  } cases[] = {
      {DNS_BASE_GAME, 1, 1, 0, "Auth1.game.kestrava.example"},
      {DNS_BASE_GAME, 1, 1, DNS_FLAG_SUB_NUMBER, "Auth1.1.game.kestrava.example"},
      {DNS_BASE_GAME, 1, 1, DNS_FLAG_FULLY_QUALIFIED, "Auth1.game.kestrava.example."},
      {DNS_BASE_PLATFORM, 12, 3, 0, "Auth12.3.platform.vardenholm.example"},
      {DNS_BASE_GAME, 2, 99, 0, "Auth2.99.game.kestrava.example"},
      {DNS_BASE_GAME, 2, 123, 0, "Auth2.12.game.kestrava.example"},  // three characters
  };
  for (const Case& c : cases)
    EXPECT_EQ(Narrow(Dns(c.base, u"Auth", c.number, c.sub, c.flags)), c.expected);
  EXPECT_EQ(Narrow(Dns(DNS_BASE_GAME, u"File", 1, 1, 0, 6)), "File1");
  char16_t buffer[8];
  EXPECT_ASSERT(DnsNameBuild(2, u"Auth", 1, 1, 8, buffer, 0),
                "(unsigned)dnsBase < arrsize(s_dnsBaseNames)");
}

}  // namespace
