// The account wizards' data pages: the new-login page's four checks and the
// name and address page's whole check, as rules and on the frame system
// (what the page tells its wizard after each change).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/frame/framepriv.h"
#include "game/const/const.h"
#include "game/ui/account/actcraddress.h"
#include "game/ui/account/actcremail.h"
#include "game/ui/account/acttest_util.h"
#include "game/ui/controls/uictltest_util.h"

namespace {

using namespace ctltest;

TEST(NewLoginChecks, EachFieldInItsOrder) {
  struct Case {
    const char* what;
    const char16_t* email;
    const char16_t* emailVerify;
    const char16_t* password;
    const char16_t* passwordVerify;
    bool passed[4];
  } cases[] = {
      {"all four", u"ayla@example.org", u"ayla@example.org", u"seven77", u"seven77",
       {true, true, true, true}},
      {"six characters", u"ayla@example.org", u"ayla@example.org", u"six666", u"six666",
       {true, true, false, false}},
      {"no dot after the at", u"ayla@example", u"ayla@example", u"seven77", u"seven77",
       {false, false, true, true}},
      {"no at", u"ayla.example.org", u"ayla.example.org", u"seven77", u"seven77",
       {false, false, true, true}},
      {"second e-mail in another case", u"ayla@example.org", u"Ayla@example.org", u"seven77",
       u"seven77", {true, false, true, true}},
      {"second password differs", u"ayla@example.org", u"ayla@example.org", u"seven77",
       u"seven78", {true, true, true, false}},
      {"second password in another case", u"ayla@example.org", u"ayla@example.org", u"Seven77",
       u"seven77", {true, true, true, false}},
      {"all empty", u"", u"", u"", u"", {false, false, false, false}},
  };
  for (const Case& c : cases) {
    const ActCrEmailChecks got = ActCrEmailCheck(c.email, c.emailVerify, c.password,
                                                 c.passwordVerify);
    for (u32 i = 0; i < 4; ++i)
      EXPECT_EQ(got.passed[i], c.passed[i]) << c.what << ", check " << i + 1;
    EXPECT_EQ(got.All(), c.passed[0] && c.passed[1] && c.passed[2] && c.passed[3]) << c.what;
  }
}

ActCrAddressRecord Address(const char16_t* first, const char16_t* last, const char16_t* line1,
                           const char16_t* line2, const char16_t* city, const char16_t* postal,
                           const char16_t* country = u"") {
  ActCrAddressRecord r = {};
  auto copy = [](char16_t* dst, const char16_t* src, size_t n) {
    for (size_t i = 0; i + 1 < n && src[i]; ++i)
      dst[i] = src[i];
  };
  copy(r.first, first, 28);
  copy(r.last, last, 28);
  copy(r.address1, line1, 32);
  copy(r.address2, line2, 32);
  copy(r.city, city, 28);
  copy(r.postal, postal, 12);
  copy(r.country, country, 28);
  return r;
}

TEST(AddressChecks, CompleteFieldsAndACountry) {
  const u32 ca = ActCrCountryData("CA");
  struct Case {
    const char* what;
    ActCrAddressRecord record;
    u32 country;
    bool valid;
  } cases[] = {
      {"complete", Address(u"Ayla", u"Venn", u"1 Mill Road", u"", u"Kestra", u"K1A"), ca, true},
      {"only the second line", Address(u"Ayla", u"Venn", u"", u"Flat 2", u"Kestra", u"K1A"), ca,
       true},
      {"no address line", Address(u"Ayla", u"Venn", u"", u"", u"Kestra", u"K1A"), ca, false},
      {"no first name", Address(u"", u"Venn", u"1 Mill Road", u"", u"Kestra", u"K1A"), ca, false},
      {"no last name", Address(u"Ayla", u"", u"1 Mill Road", u"", u"Kestra", u"K1A"), ca, false},
      {"no city", Address(u"Ayla", u"Venn", u"1 Mill Road", u"", u"", u"K1A"), ca, false},
      {"no postal code", Address(u"Ayla", u"Venn", u"1 Mill Road", u"", u"Kestra", u""), ca, false},
      {"no country chosen", Address(u"Ayla", u"Venn", u"1 Mill Road", u"Flat 2", u"Kestra", u"K1A"),
       ACT_CR_COUNTRY_NONE, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ActCrAddressIsValid(c.record, c.country), c.valid) << c.what;
}

TEST(AddressChecks, CountryOrder) {
  const u32 none = ACT_CR_COUNTRY_NONE;
  const u32 ca = ActCrCountryData("CA"), fr = ActCrCountryData("FR"),
            us = ActCrCountryData("US"), at = ActCrCountryData("AT"),
            be = ActCrCountryData("BE");
  struct Case {
    const char* what;
    const char16_t* textA;
    u32 a;
    const char16_t* textB;
    u32 b;
    bool after;
  } cases[] = {
      {"none before the first ones", u"(none)", none, u"Canada", ca, false},
      {"none before the others", u"(none)", none, u"Austria", at, false},
      {"the first ones after none", u"Canada", ca, u"(none)", none, true},
      {"Canada before France", u"Canada", ca, u"France", fr, false},
      {"the United States after France", u"United States", us, u"France", fr, true},
      {"the United States before Austria", u"United States", us, u"Austria", at, false},
      {"the others by text", u"Belgium", be, u"Austria", at, true},
      {"without regard to case", u"austria", at, u"Belgium", be, false},
      {"equal texts in either order", u"Austria", at, u"AUSTRIA", be, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ActCrCountryAfter(c.textA, c.a, c.textB, c.b) != 0, c.after) << c.what;
}

// The pages on the frame system (the country names are not in this
// fixture's small string file: the list's own order puts "none" and the
// first countries ahead all the same).
class DataPageTest : public CtlTextFixture, protected ActEditKeys {
 protected:
  // Typing into a given field, not the fixture's into the focus.
  using ActEditKeys::Type;
  // The country names decode over a few frames.
  u32 OpenAddressPage() {
    const u32 page = FrameCreate(parent, 0, 2, &ActCrAddressProc, nullptr, u"Address");
    Place(page, 0, 0, 400, 300);
    for (int i = 0; i < 3; ++i) {
      Settle();
      Redraw();
    }
    return page;
  }
  // The last validity the page told its parent (0: none).
  u32 LastNotice(u32 page) const {
    for (auto it = NotifyLog().rbegin(); it != NotifyLog().rend(); ++it)
      if (it->frameId == page && (it->notifyId == 6 || it->notifyId == 7))
        return it->notifyId;
    return 0;
  }
};

TEST_F(DataPageTest, NewLoginPageTellsItsWizardAfterEveryChange) {
  const u32 page = FrameCreate(parent, 0, 4, &ActCrEmailProc, nullptr, u"Email");
  Place(page, 0, 0, 400, 300);
  Redraw();
  const u32 email = FrameGetChild(page, ACT_CR_EMAIL_EDIT);
  const u32 emailVerify = FrameGetChild(page, ACT_CR_EMAIL_VERIFY_EDIT);
  const u32 password = FrameGetChild(page, ACT_CR_PASSWORD_EDIT);
  const u32 passwordVerify = FrameGetChild(page, ACT_CR_PASSWORD_VERIFY_EDIT);
  struct Step {
    const char* what;
    u32 edit;
    std::u16string text;
    u32 notice;
  } steps[] = {
      {"the address", email, u"ayla@example.org", 7},
      {"the same address", emailVerify, u"ayla@example.org", 7},
      {"six characters", password, u"six666", 7},
      {"six characters again", passwordVerify, u"six666", 7},
      {"seven characters", password, u"seven77", 7},
      {"seven characters again: all four", passwordVerify, u"seven77", 6},
      // The first address changes after the second matched it.
      {"the address changed", email, u"ayla@example.net", 7},
  };
  for (const Step& s : steps) {
    Type(s.edit, s.text);
    EXPECT_EQ(LastNotice(page), s.notice) << s.what;
  }
  ActCrEmailCredentials read;
  FrameSendMessage(page, ACT_CR_EMAIL_MSG_READ, &read, nullptr);
  EXPECT_EQ(std::u16string(read.email), u"ayla@example.net");
  EXPECT_EQ(std::u16string(read.password), u"seven77");
  ActCrEmailWipe(&read);
  EXPECT_EQ(read.password[0], 0);
}

TEST_F(DataPageTest, AddressPageNeedsACountryAndTellsValidOnlyAfterAChange) {
  const u32 page = OpenAddressPage();
  const u32 list = FrameGetChild(page, ACT_CR_COUNTRY_LIST);
  // Filled by the wizard, without a country: "__" keeps the page invalid
  // whatever the fields hold.
  const ActCrAddressRecord filled =
      Address(u"Ayla", u"Venn", u"1 Mill Road", u"Flat 2", u"Kestra", u"K1A");
  FrameSendMessage(page, ACT_CR_ADDRESS_MSG_WRITE, const_cast<ActCrAddressRecord*>(&filled),
                   nullptr);
  EXPECT_EQ(LastNotice(page), 7u);
  Type(FrameGetChild(page, ACT_CR_CITY_EDIT), u"Kestrava");
  EXPECT_EQ(LastNotice(page), 7u);
  u32 selected = ~0u;
  FrameSendMessage(list, CTL_DROPLIST_MSG_GET_SELECTION, &selected, nullptr);
  EXPECT_EQ(CtlDropListGetItemData(list, selected), ACT_CR_COUNTRY_NONE);
  ActCrAddressRecord read;
  FrameSendMessage(page, ACT_CR_ADDRESS_MSG_READ, &read, nullptr);
  EXPECT_EQ(std::u16string(read.city), u"Kestrava");
  EXPECT_EQ(std::u16string(read.address2), u"Flat 2");

  // A country chosen: the next change is valid; filling again is not a
  // change.
  FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(1), nullptr);
  Type(FrameGetChild(page, ACT_CR_POSTAL_EDIT), u"K1B");
  EXPECT_EQ(LastNotice(page), 6u);
  FrameSendMessage(page, ACT_CR_ADDRESS_MSG_WRITE, const_cast<ActCrAddressRecord*>(&filled),
                   nullptr);
  EXPECT_EQ(LastNotice(page), 7u);
  // Only the second address line is enough.
  FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(1), nullptr);
  FrameSendMessage(FrameGetChild(page, ACT_CR_ADDRESS1_EDIT), CTL_EDIT_MSG_SET_TEXT,
                   const_cast<char16_t*>(u""), nullptr);
  Type(FrameGetChild(page, ACT_CR_NAME_LAST_EDIT), u"Venner");
  EXPECT_EQ(LastNotice(page), 6u);
}

TEST_F(DataPageTest, CountryListStartsWithNoneAndTheFirstCountries) {
  const u32 page = OpenAddressPage();
  const u32 list = FrameGetChild(page, ACT_CR_COUNTRY_LIST);
  u32 count = 0;
  FrameSendMessage(list, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
  EXPECT_EQ(count, CONST_COUNTRIES + 1);
  const char* const first[] = {"__", "CA", "FR", "DE", "IT", "ES", "GB", "US"};
  for (u32 i = 0; i < std::size(first); ++i)
    EXPECT_EQ(CtlDropListGetItemData(list, i), ActCrCountryData(first[i])) << first[i];
}

}  // namespace
