#include "base/services/url.h"

#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/str.h"
#include "platform/sys/shell.h"

namespace {

template <typename T, size_t N>
constexpr size_t arrsize(const T (&)[N]) {
  return N;
}

// The program's web and server sites.
constexpr const char* URL_GAME_SITE = "https://www.vardenholm.example";
constexpr const char* URL_ACCOUNT_SITE = "https://account.vardenholm.example";
constexpr const char* URL_HELP_CENTRE = "https://support.vardenholm.example";
constexpr const char* URL_WIKI = "https://wiki.vardenholm.example";

constexpr const char* s_languageAbbrev[] = {"en",  "kr",  "fr",  "de", "it", "es",
                                            "cht", "chs", "jpn", "pl", "ru"};

constexpr const char* s_dnsBaseNames[] = {"game.kestrava.example", "platform.vardenholm.example"};

enum EUrlType : unsigned {
  URL_TYPE_HOME,
  URL_TYPE_ACCOUNT,
  URL_TYPE_NEWS,
  URL_TYPE_FIXED,
  URL_TYPE_HELP,
  URL_TYPE_WIKI,
  URL_TYPE_PASSWORD_HELP,
  URL_TYPE_NEWS_PAGE,
};

struct UrlData {
  unsigned type;
  const char* data;
};

const UrlData s_urls[] = {
    /* 0 */ {URL_TYPE_FIXED, ""},
    /* 1 */ {URL_TYPE_HELP, "3d-init-failure"},
    /* 2 */ {URL_TYPE_HELP, "unsupported-hardware"},
    /* 3 */ {URL_TYPE_WIKI, "Fan_sites"},
    /* 4 */ {URL_TYPE_HOME, ""},
    /* 5 */ {URL_TYPE_WIKI, "Category:Guides"},
    /* 6 */ {URL_TYPE_HELP, "graphics-driver-failure"},
    /* 7 */ {URL_TYPE_HELP, "hardware-failure"},
    /* 8 */ {URL_TYPE_HELP, "networknews"},
    /* 9 */ {URL_TYPE_HELP, "new-player-faq"},
    /* 10 */ {URL_TYPE_FIXED, "https://account.vardenholm.example/"},
    /* 11 */ {URL_TYPE_ACCOUNT, "password-reset"},
    /* 12 */ {URL_TYPE_FIXED, "https://account.vardenholm.example/password/change"},
    /* 13 */ {URL_TYPE_HELP, "blocked-region"},
    /* 14 */ {URL_TYPE_HELP, "gold-buying"},
    /* 15 */
    {URL_TYPE_FIXED, "https://support.vardenholm.example/hc/en-us/articles/account-security"},
    /* 16 */ {URL_TYPE_HELP, "open-proxy"},
    /* 17 */ {URL_TYPE_FIXED, "https://support.vardenholm.example/"},
    /* 18 */ {URL_TYPE_PASSWORD_HELP, ""},
    /* 19 */ {URL_TYPE_WIKI, "Release_notes"},
    /* 20 */ {URL_TYPE_WIKI, ""},
    /* 21 */ {URL_TYPE_NEWS, "2"},
    /* 22 */ {URL_TYPE_NEWS, "4"},
    /* 23 */ {URL_TYPE_NEWS, "5"},
    /* 24 */ {URL_TYPE_NEWS, "1"},
    /* 25 */ {URL_TYPE_NEWS, "3"},
    /* 26 */ {URL_TYPE_FIXED, "https://chs.vardenholm.example/account/create"},
    /* 27 */ {URL_TYPE_FIXED, "https://jpn.vardenholm.example/account/create"},
    /* 28 */ {URL_TYPE_FIXED, "https://kr.vardenholm.example/account/create"},
    /* 29 */ {URL_TYPE_FIXED, "https://store.vardenholm.example/"},
    /* 30 */ {URL_TYPE_FIXED, "https://cht.vardenholm.example/account/create"},
    /* 31 */ {URL_TYPE_FIXED, "https://chs.vardenholm.example/account/edit"},
    /* 32 */ {URL_TYPE_FIXED, "https://jpn.vardenholm.example/account/edit"},
    /* 33 */ {URL_TYPE_FIXED, "https://portal.vardenholm.example/account/manage"},
    /* 34 */ {URL_TYPE_FIXED, "https://portal.vardenholm.example/account/edit"},
    /* 35 */ {URL_TYPE_FIXED, "https://cht.vardenholm.example/account/edit"},
    /* 36 */ {URL_TYPE_FIXED, "https://cht.vardenholm.example/account/password"},
    /* 37 */ {URL_TYPE_FIXED, "https://portal.vardenholm.example/login"},
    /* 38 */ {URL_TYPE_FIXED, "https://www.kestrava.example/"},
    /* 39 */ {URL_TYPE_HELP, "articles/error-code-45"},
    /* 40 */ {URL_TYPE_NEWS_PAGE, "11"},
    /* 41 */ {URL_TYPE_NEWS_PAGE, "12"},
    /* 42 */ {URL_TYPE_NEWS_PAGE, "13"},
    /* 43 */ {URL_TYPE_NEWS_PAGE, "14"},
    /* 44 */ {URL_TYPE_NEWS_PAGE, "15"},
    /* 45 */ {URL_TYPE_NEWS_PAGE, "16"},
    /* 46 */ {URL_TYPE_NEWS_PAGE, "17"},
    /* 47 */ {URL_TYPE_NEWS_PAGE, "18"},
    /* 48 */ {URL_TYPE_FIXED, "https://store.vardenholm.example/"},
    /* 49 */ {URL_TYPE_NEWS_PAGE, "20"},
    /* 50 */ {URL_TYPE_NEWS_PAGE, "21"},
    /* 51 */ {URL_TYPE_NEWS_PAGE, "23"},
};
static_assert(arrsize(s_urls) == URLS);

// Password help by language: French, German, Italian, Spanish, Japanese, and
// one page for all other languages.
const char* IPasswordHelp(int language) {
  switch (language) {
    case 2:
      return "https://account.vardenholm.example/fr/password-help";
    case 3:
      return "https://account.vardenholm.example/de/password-help";
    case 4:
      return "https://account.vardenholm.example/it/password-help";
    case 5:
      return "https://account.vardenholm.example/es/password-help";
    case 8:
      return "https://account.vardenholm.example/jpn/password-help";
    default:
      return "https://account.vardenholm.example/password-help";
  }
}

int s_language = LANGUAGE_INVALID;

const char* ILanguageAbbrev() {
  const int language = s_language;
  ASSERT(LANGUAGE_INVALID != language);
  ASSERT((unsigned)language < arrsize(s_languageAbbrev));
  return s_languageAbbrev[language];
}

// The wide text as UTF-8.
std::string IWideToUtf8(const char16_t* text) {
  std::string out(StrUtf8Bytes(text), '\0');
  out.resize(StrToUtf8(out.data(), text, static_cast<unsigned>(out.size())));
  return out;
}

}  // namespace

void UrlSetLanguage(int language) {
  s_language =
      (language >= 0 && language < static_cast<int>(arrsize(s_languageAbbrev))) ? language : 0;
}

void UrlBuild(unsigned urlId, const char* pageName, unsigned chars, char* buffer) {
  ASSERT(urlId != URL_ID_NONE);
  ASSERT(urlId < arrsize(s_urls));
  ASSERT(pageName);
  ASSERT(buffer);
  ASSERT(chars > 0);
  const UrlData& urlData = s_urls[urlId];
  switch (urlData.type) {
    case URL_TYPE_HOME:
      if (urlData.data[0])
        StrPrintfAnsi(buffer, chars, "%s/%s/%s", URL_GAME_SITE, urlData.data, ILanguageAbbrev());
      else
        StrPrintfAnsi(buffer, chars, "%s/%s", URL_GAME_SITE, ILanguageAbbrev());
      break;
    case URL_TYPE_ACCOUNT:
      StrPrintfAnsi(buffer, chars, "%s/%s", URL_ACCOUNT_SITE, urlData.data);
      break;
    case URL_TYPE_NEWS:
      ASSERT(!pageName[0]);
      [[fallthrough]];
    case URL_TYPE_NEWS_PAGE:
      StrPrintfAnsi(buffer, chars, "%s/news/default.php?id=%s&lang=%s", URL_GAME_SITE, urlData.data,
                    ILanguageAbbrev());
      break;
    case URL_TYPE_FIXED:
      ASSERT(!pageName[0]);
      StrPrintfAnsi(buffer, chars, "%s", urlData.data);
      break;
    case URL_TYPE_HELP: {
      ASSERT(!pageName[0]);
      const char* abbrev = ILanguageAbbrev();
      StrPrintfAnsi(buffer, chars, "%s/hc/%s/%s", URL_HELP_CENTRE,
                    s_language == 0 ? "en-us" : abbrev, urlData.data);
      break;
    }
    case URL_TYPE_WIKI: {
      const char* page = pageName[0] ? pageName : urlData.data[0] ? urlData.data : "Main_Page";
      StrPrintfAnsi(buffer, chars, "%s/wiki/%s", URL_WIKI, page);
      break;
    }
    case URL_TYPE_PASSWORD_HELP:
      ILanguageAbbrev();
      StrPrintfAnsi(buffer, chars, "%s", IPasswordHelp(s_language));
      break;
    default:
      ErrorAssert("No valid case for switch variable 'urlData.type'", __FILE__, __LINE__);
  }
}

void UrlGet(unsigned urlId, unsigned chars, char* buffer) {
  UrlBuild(urlId, "", chars, buffer);
}

void UrlBuildSearch(const char16_t* searchText, unsigned chars, char* buffer) {
  ASSERT(searchText[0]);
  // The address is cut to the buffer between escapes, never inside one
  // ("%C3" whole or not at all): the escaped words get only the room the
  // search page's own address leaves.
  UrlBuild(URL_ID_WIKI, "?search=", chars, buffer);
  const unsigned used = StrLenAnsi(buffer);
  if (used + 1 >= chars)
    return;
  const std::string utf8 = IWideToUtf8(searchText);
  UrlEscape(buffer + used, utf8.c_str(), chars - used);
}

unsigned UrlEscapedSize(const char* text) {
  return 3 * StrLenAnsi(text) + 1;
}

void UrlEscape(char* dest, const char* text, unsigned chars) {
  static const char hex[] = "0123456789ABCDEF";
  if (!chars)
    return;
  unsigned used = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const unsigned char c = *p;
    const bool keep =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    const unsigned need = (keep || c == ' ') ? 1 : 3;
    if (used + need >= chars)
      break;
    if (c == ' ') {
      dest[used++] = '+';
    } else if (keep) {
      dest[used++] = static_cast<char>(c);
    } else {
      dest[used++] = '%';
      dest[used++] = hex[c >> 4];
      dest[used++] = hex[c & 15];
    }
  }
  dest[used] = 0;
}

void UrlLaunch(unsigned urlId) {
  char url[256];
  UrlGet(urlId, sizeof(url), url);
  ASSERT(url[0]);
  UrlLaunchStringAnsi(url);
}

void UrlLaunchStringAnsi(const char* address) {
  SysShellOpenUrl(address);
}

void UrlLaunchString(const char16_t* address) {
  UrlLaunchStringAnsi(IWideToUtf8(address).c_str());
}

void DnsNameBuild(unsigned dnsBase, const char16_t* prefix, unsigned number, int subNumber,
                  unsigned chars, char16_t* dest, u32 flags) {
  ASSERT((unsigned)dnsBase < arrsize(s_dnsBaseNames));
  // The sub-number takes at most three characters: ".1" to ".99".
  char16_t sub[4] = u"";
  if (subNumber != 1 || (flags & DNS_FLAG_SUB_NUMBER))
    StrPrintf(sub, 4, u".%d", subNumber);
  StrPrintf(dest, chars, u"%s%u%s.%S%s", prefix, number, sub, s_dnsBaseNames[dnsBase],
            (flags & DNS_FLAG_FULLY_QUALIFIED) ? u"." : u"");
}
