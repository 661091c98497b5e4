// The login-library bridge: the library's twelve entry points, and its
// notices handed over to the thread of the client's event context.
#include <cstring>

#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "engine/event/event.h"
#include "net/cli/gcinternal.h"
#include "platform/login/portal.h"

namespace {

// The posted event that carries a notice to the event thread: u32 code,
// then the notice record.
constexpr u32 GCPORTAL_EVENT_NOTICE = 0x7F01;

const PortalApi* s_api = nullptr;
EventContext* s_context = nullptr;
bool s_missing = false;

const char16_t* const LANGUAGE_TAGS[] = {u"en", u"ko", u"fr",      u"de", u"it", u"es",
                                         u"zh-Hant", u"zh-Hans", u"ja", u"pl", u"ru"};

void OnLibraryNotice(u32 code, u32, const void* notice) {
  u8 record[4 + PORTAL_NOTICE_BYTES];
  std::memcpy(record, &code, 4);
  std::memcpy(record + 4, notice, PORTAL_NOTICE_BYTES);
  if (s_context)
    EventPost(s_context, 0, GCPORTAL_EVENT_NOTICE, record, sizeof(record));
}

void OnNoticeEvent(const EventHeader& header, const void* record) {
  u32 words[3];
  std::memcpy(words, record, sizeof(words));
  if (words[1] != GCPORTAL_EVENT_NOTICE || words[2] != 4 + PORTAL_NOTICE_BYTES)
    return;
  const u8* data = static_cast<const u8*>(record) + sizeof(words);
  u32 code;
  std::memcpy(&code, data, 4);
  *header.handled = 1;
  GcApiOnPortalNotify(code, 0, data + 4);
}

const char16_t* ProductCode() {
  return AppGetProductCode();
}

}  // namespace

bool GcPortalLoad(const char16_t* portalText, bool* fatal) {
  *fatal = false;
  if (s_missing)
    return false;
  s_api = PortalGetApi();
  s_context = EventContextGetActive();
  EventRegisterHandler(EVENT_POST, &OnNoticeEvent);
  if (portalText && *portalText) {
    SockAddr address;
    if (!AddrFromString(&address, portalText, 6600))
      AddrFromIpv4(&address, 0x7F000001, 6600);
    s_api->InitializeWithParams(1, 0, &address, AddrGetPort(&address), ProductCode());
  } else {
    s_api->Initialize(6112);
  }
  return true;
}

void GcPortalSetMissingForTests(bool missing) {
  s_missing = missing;
}

void GcPortalUnload() {
  if (!s_api)
    return;
  s_api->Destroy();
  EventUnregisterHandler(EVENT_POST, &OnNoticeEvent);
  s_api = nullptr;
  s_context = nullptr;
}

bool GcPortalIsLoaded() {
  return s_api != nullptr;
}

void GcPortalLogin(const char16_t* email, const char16_t* password, u32 language) {
  s_api->RegisterNotify(&OnLibraryNotice, 0);
  s_api->Login(email, password, language <= 10 ? LANGUAGE_TAGS[language] : nullptr);
}

void GcPortalCancelLogin() {
  if (s_api)
    s_api->CancelLogin();
}

const u8* GcPortalGetUserId() {
  return s_api->GetUserId();
}

void GcPortalListGameAccounts() {
  s_api->ListGameAccounts(ProductCode());
}

void GcPortalRequestGameToken(const char16_t* accountName) {
  if (s_api)
    s_api->RequestGameToken(ProductCode(), accountName);
}

void GcPortalStartCleanup() {
  if (s_api)
    s_api->StartCleanup();
}

void GcPortalLoginSecondaryAuth(const char16_t* code, u32 remember) {
  if (s_api)
    s_api->LoginSecondaryAuth(code, remember);
}

void GcPortalGetGameAccountList(void* record16) {
  if (s_api)
    s_api->GetGameAccountList(record16);
}
