// The vendor window: a tab page per announced service.
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlpage.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/ui/controls/uictlinstance.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/uiapi.h"

namespace vnframe_impl {

constexpr u32 NO_TEXT = 100298;
constexpr u32 PAGES_STYLES = 0x2280;

struct Service {
  FrameProc page;
  u32 title;
};

// By service number.
const Service SERVICES[VN_SERVICES] = {
    {&VnAcctNameSetProc, 58765},{&VnBuyProc, 964},         {&VnCollectProc, 968},
    {&VnCraftProc, 972},     {&VnCustomizeProc, 977},   {&VnGuildAddServiceProc, 980},
    {&VnGuildAdjustFactionProc, 1008},                  {nullptr, NO_TEXT},
    {&VnGuildRegisterProc, 1023},                       {&VnGuildTabardProc, 1036},
    {&VnLearnSkillProc, 1038},                          {&VnSellProc, 1045},
    {&VnTradeBuyProc, 1049}, {&VnTradeSellProc, 1056},  {&VnUnlockHeroProc, 36206},
    {&VnUnlockItemProc, 1071},
    {&VnUnlockSkillProc, 1077},
};

void (*s_soundProc)(u32) = nullptr;

class CVnFrame : public UiCtlInstance {
 public:
  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
    *result = 0;
    if (hdr->msgId != VN_FRAME_MSG_ADD_SERVICE)
      return false;
    if (CVnFrame* self = UiCtlInstanceGetAs<CVnFrame>(hdr))
      self->AddService(static_cast<const VnTransaction*>(msg));
    return true;
  }

  void OnCreate(void*) override {
    FrameCreate(m_frame, PAGES_STYLES, VN_FRAME_CHILD_PAGES, &UiCtlPageProc, nullptr, u"Pages");
  }

  void OnNotify(void* msg) override {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (!n || n->frameId == m_frame || n->childId != VN_FRAME_CHILD_PAGES)
      return;
    const u32 pages = Pages();
    if (n->notifyId == CTL_PAGE_NOTIFY_CHOSEN) {
      for (u32 code = 0; code < m_pageCount; ++code) {
        if (const u32 page = CtlSendMsg74Query(pages, code))
          FrameSendMessage(page, VN_PAGE_MSG_TAB_CHANGED, nullptr, nullptr);
      }
    } else if (n->notifyId == CTL_PAGE_NOTIFY_PAGE) {
      const auto* p = reinterpret_cast<const CtlPageNotify*>(n->param);
      if (p && p->notifyId == VN_PAGE_NOTIFY_CLOSE)
        FrameDestroy(m_frame);
    }
  }

  void OnMeasure(void* msg) override {
    auto* m = static_cast<FrameMeasureMsg*>(msg);
    if (!m || !m->outDims)
      return;
    if (const u32 pages = Pages()) {
      const float avail[2] = {m->availWidth, m->availHeight};
      FrameMeasure(m->outDims, pages, avail);
    }
  }

 private:
  u32 Pages() const { return FrameGetChild(m_frame, VN_FRAME_CHILD_PAGES); }

  void AddService(const VnTransaction* record) {
    if (!record)
      return;
    const FrameProc proc = VnServicePage(record->service);
    if (!proc) {
      LogPrintfAnsi(2, "Vendor: service %u has no page, dropped", record->service);
      return;
    }
    const u32 pages = Pages();
    if (!pages)
      return;
    const std::u16string label = TextEncode(VnServiceTitle(record->service));
    CtlPageAddPage(pages, label.c_str(), 0, s32(m_pageCount), proc,
                   const_cast<VnTransaction*>(record));
    ++m_pageCount;
    FrameUpdateLayout(m_frame);
  }

  u32 m_pageCount = 0;
};

}  // namespace vnframe_impl

u32 VnServiceTitle(u32 service) {
  return service < VN_SERVICES ? vnframe_impl::SERVICES[service].title : vnframe_impl::NO_TEXT;
}

FrameProc VnServicePage(u32 service) {
  return service < VN_SERVICES ? vnframe_impl::SERVICES[service].page : nullptr;
}

u32 VnTransactionErrorText(u32 service, u32 reason) {
  switch (reason) {
    case 1: return 58771;
    case 2: return service == VN_SERVICE_ACCOUNT_DISPLAY_NAME ? 58770
                   : service == VN_SERVICE_GUILD_REGISTER   ? 1033
                                                            : 1084;
    case 3: return 1083;
    case 5: return 1085;
    case 6: return 1086;
    case 7: return 1088;
    case 8: return 1089;
    case 9: return 1087;
    case 10: return 1055;
    case 11: return 1064;
    case 12: return 1035;
    case 14: return 1034;
    case 15: return 1091;
    case 17: return 1090;
    case 18: return 1092;
    case 19: return 1093;
  }
  return 1084;
}

void VnPlaySound(u32 fileId) {
  if (vnframe_impl::s_soundProc)
    return vnframe_impl::s_soundProc(fileId);
  char16_t name[8];
  FileIdToName(fileId, name);
  UiPlaySound(name, false);
}

void VnSetSoundProc(void (*proc)(u32 fileId)) {
  vnframe_impl::s_soundProc = proc;
}

u32 VnFrameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return UiCtlInstanceProc<vnframe_impl::CVnFrame>(hdr, msg, param);
}
