// Web pages by number, and the host names of the program's servers.
#pragma once

#include "base/rtl/types.h"

constexpr int LANGUAGE_INVALID = -1;

enum EUrlId : unsigned {
  URL_ID_NONE = 0,
  URL_ID_3D_INIT_FAILURE = 1,
  URL_ID_UNSUPPORTED_HARDWARE = 2,
  URL_ID_FAN_SITES = 3,
  URL_ID_HOME = 4,
  URL_ID_GUIDES = 5,
  URL_ID_GRAPHICS_DRIVER_FAILURE = 6,
  URL_ID_HARDWARE_FAILURE = 7,
  URL_ID_NETWORK_NEWS = 8,
  URL_ID_NEW_PLAYER_FAQ = 9,
  URL_ID_ACCOUNT = 10,
  URL_ID_PASSWORD_RESET = 11,
  URL_ID_PASSWORD_CHANGE = 12,
  URL_ID_BLOCKED_REGION = 13,
  URL_ID_GOLD_BUYING = 14,
  URL_ID_SUPPORT_ARTICLE = 15,
  URL_ID_OPEN_PROXY = 16,
  URL_ID_SUPPORT = 17,
  URL_ID_PASSWORD_HELP = 18,
  URL_ID_RELEASE_NOTES = 19,
  URL_ID_WIKI = 20,
  URL_ID_ERROR_CODE_45 = 39,
  URLS = 52,
};

// Server base domains.
enum EDnsBase : unsigned {
  DNS_BASE_GAME = 0,
  DNS_BASE_PLATFORM = 1,
};

// DnsNameBuild flags.
constexpr u32 DNS_FLAG_FULLY_QUALIFIED = 1;  // end the name with a dot
constexpr u32 DNS_FLAG_SUB_NUMBER = 2;       // write the sub-number even when it is 1

// Languages 0 to 10 are stored; any other value stores English (0).
void UrlSetLanguage(int language);

// Writes the address of a page (at most `chars` characters with the end).
void UrlBuild(unsigned urlId, const char* pageName, unsigned chars, char* buffer);
void UrlGet(unsigned urlId, unsigned chars, char* buffer);
// The wiki's search page for a wide search text.
void UrlBuildSearch(const char16_t* searchText, unsigned chars, char* buffer);

// Query escaping: a blank becomes '+', digits, letters and '_' stay, every
// other byte becomes '%' and two upper-case hexadecimal digits. The output
// stops when the buffer is full.
void UrlEscape(char* dest, const char* text, unsigned chars);
unsigned UrlEscapedSize(const char* text);

// Open a page in the user's browser.
void UrlLaunch(unsigned urlId);
void UrlLaunchStringAnsi(const char* address);
void UrlLaunchString(const char16_t* address);

// The wide host name: prefix, number, ".sub" (when the sub-number is not 1 or
// DNS_FLAG_SUB_NUMBER is set), a dot and the base domain, and a final dot
// with DNS_FLAG_FULLY_QUALIFIED.
void DnsNameBuild(unsigned dnsBase, const char16_t* prefix, unsigned number, int subNumber,
                  unsigned chars, char16_t* dest, u32 flags);
