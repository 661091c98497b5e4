// The name and address page "ActCrAddress" of the account editing wizard:
// first and last name, two address lines, city, postal code and a country
// from the game's country table, checked as a whole after every change and
// after the wizard fills it; the page tells its wizard valid (notify 6,
// only after a change) or not (7). Frame-system thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 ACT_CR_NAME_FIRST_LABEL = 0;
constexpr u32 ACT_CR_NAME_FIRST_EDIT = 1;
constexpr u32 ACT_CR_NAME_LAST_LABEL = 2;
constexpr u32 ACT_CR_NAME_LAST_EDIT = 3;
constexpr u32 ACT_CR_ADDRESS_EXPLAIN = 4;
constexpr u32 ACT_CR_ADDRESS1_LABEL = 5;
constexpr u32 ACT_CR_ADDRESS1_EDIT = 6;
constexpr u32 ACT_CR_ADDRESS2_LABEL = 7;
constexpr u32 ACT_CR_ADDRESS2_EDIT = 8;
constexpr u32 ACT_CR_CITY_LABEL = 9;
constexpr u32 ACT_CR_CITY_EDIT = 10;
constexpr u32 ACT_CR_POSTAL_LABEL = 11;
constexpr u32 ACT_CR_POSTAL_EDIT = 12;
constexpr u32 ACT_CR_COUNTRY_LABEL = 13;
constexpr u32 ACT_CR_COUNTRY_LIST = 14;
constexpr u32 ACT_CR_ADDRESS_BORDER = 15;
constexpr u32 ACT_CR_ADDRESS_MARK = 16;
constexpr u32 ACT_CR_ADDRESS_ERROR = 18;

constexpr u32 ACT_CR_ADDRESS_MSG_READ = 70;   // msg: ActCrAddressRecord*
constexpr u32 ACT_CR_ADDRESS_MSG_WRITE = 71;  // msg: const ActCrAddressRecord*

// The address record: a leading word, then the fields at bytes 4, 60, 116,
// 180, 244, 268 and 324 (the country as its item's text).
struct ActCrAddressRecord {
  u32 reserved;
  char16_t first[28];
  char16_t last[28];
  char16_t address1[32];
  char16_t address2[32];
  char16_t postal[12];
  char16_t city[28];
  char16_t country[28];
};

// The country item that stands for none chosen: its data word.
constexpr u32 ACT_CR_COUNTRY_NONE = u32('_') | u32('_') << 8;
// A two-letter code packed into an item's data word.
u32 ActCrCountryData(const char* code);
// The country list's order: "__" first, then CA, FR, DE, IT, ES, GB and
// US, then every other country by its text without regard to ASCII case.
// Not 0 when item A belongs after item B.
u32 ActCrCountryAfter(const char16_t* textA, u32 dataA, const char16_t* textB, u32 dataB);
// The fields are complete (first and last name, city and postal code, and
// one address line at least) and a country is chosen.
bool ActCrAddressIsValid(const ActCrAddressRecord& record, u32 countryData);

u32 ActCrAddressProc(const FrameMsgHeader* hdr, void* msg, void* param);
