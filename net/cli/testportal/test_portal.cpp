// A login library for the bridge's tests: the twelve entry points, doing
// nothing but answering a log-in at once (notice 0 with result 77, on the
// caller's thread).
#include <cstdint>
#include <cstring>

#include "platform/login/portal.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
PortalNotifyProc s_notify = nullptr;
const std::uint8_t USER_ID[16] = {};
}  // namespace

TEST_EXPORT std::uint32_t PortalInitialize(std::uint32_t) {
  return 0;
}
TEST_EXPORT std::uint32_t PortalInitializeWithParams(std::uint32_t, std::uint32_t, const void*,
                                                     std::uint32_t, const char16_t*) {
  return 0;
}
TEST_EXPORT void PortalStartCleanup() {}
TEST_EXPORT void PortalDestroy() {
  s_notify = nullptr;
}
TEST_EXPORT void PortalRegisterNotify(PortalNotifyProc proc, std::uint32_t) {
  s_notify = proc;
}
TEST_EXPORT void PortalLogin(const char16_t*, const char16_t*, const char16_t*) {
  std::uint8_t notice[PORTAL_NOTICE_BYTES] = {};
  const std::int16_t result = 77;
  std::memcpy(notice, &result, sizeof(result));
  if (s_notify)
    s_notify(PORTAL_NOTIFY_LOGIN, 0, notice);
}
TEST_EXPORT void PortalLoginSecondaryAuth(const char16_t*, std::uint32_t) {}
TEST_EXPORT const std::uint8_t* PortalGetUserId() {
  return USER_ID;
}
TEST_EXPORT void PortalListGameAccounts(const char16_t*) {}
TEST_EXPORT void PortalRequestGameToken(const char16_t*, const char16_t*) {}
TEST_EXPORT void PortalCancelLogin() {}
#ifndef TEST_PORTAL_PARTIAL
TEST_EXPORT void PortalGetGameAccountList(void* record16) {
  std::memset(record16, 0, 16);
}
#endif
