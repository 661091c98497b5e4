// The interface's account context.
#include "game/ui/uicontext.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/time.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/uidistrictcounts.h"

namespace {

UiContext* s_context = nullptr;

}  // namespace

void UiContextCreate() {
  ASSERT(!s_context);
  if (s_context)
    return;
  s_context = new UiContext();
  std::memset(s_context->account, 0, sizeof(s_context->account));
  s_context->sessionStart = s_context->lastReminder = TimeGetMinutes();
  GmContextCreate();
  DistrictCountsCreate();
}

void UiContextDestroy() {
  if (!s_context)
    return;
  DistrictCountsDestroy();
  GmContextDestroy();
  delete s_context;
  s_context = nullptr;
}

void UiContextSetAccount(const u8 account[16]) {
  ASSERT(s_context);
  if (!s_context || std::memcmp(s_context->account, account, sizeof(s_context->account)) == 0)
    return;
  GmContextReset();
  DistrictCountsClear();
  std::memcpy(s_context->account, account, sizeof(s_context->account));
  s_context->sessionStart = s_context->lastReminder = TimeGetMinutes();
}

UiContext* UiContextGet() {
  ASSERT(s_context);
  return s_context;
}
