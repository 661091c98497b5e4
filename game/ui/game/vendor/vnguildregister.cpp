// The guild registrar's page: a guild founded for gold with its name and
// tag; a player in a guild only sees a notice naming it.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/guild/cli/guildcli.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmgold.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/uierror.h"
#include "game/ui/uinamecreator.h"
#include "game/uimsg/uimsg.h"

namespace vnguildregister_impl {

constexpr u32 STYLE_NOTICE = 0x100;
constexpr u32 STYLE_CHILD = 0x20100;
constexpr u32 STYLE_LABEL = 0x300;
constexpr u32 COLOR_LABEL = 0xFFFFEAB8;
constexpr u32 TEXT_NOTICE = 1032, TEXT_CANCEL = 967, TEXT_ACCEPT = 35;
constexpr u32 TEXT_NAME = 1025, TEXT_TAG = 1026;
constexpr u32 FLAG_IN_FLIGHT = 0x1;
constexpr float BUTTON_MIN = 100;

enum EMode : u32 { MODE_UNINITIALIZED = 0, MODE_NOTICE = 1, MODE_FORM = 2 };

float MeasureHeight(u32 child, float width, float* outWidth = nullptr) {
  float out[2] = {};
  const float avail[2] = {width, 100000};
  if (child && FrameIsShown(child))
    FrameMeasure(out, child, avail);
  if (outWidth)
    *outWidth = out[0];
  return out[1];
}

void PlaceRect(u32 child, float x, float yTop, float w, float h) {
  if (!child)
    return;
  const float pos[2] = {x, yTop - h};
  const float size[2] = {std::max(w, 0.0f), std::max(h, 0.0f)};
  FrameSetRect(child, pos, size);
}

// ---- the name panel's page ----

u32 NameCreator(u32 page, u32 which) {
  return FrameGetChild(page, which);
}

void NamePanelLayout(u32 page, float width, float height) {
  if (width <= 0 || height <= 0)
    return;
  const float line = FrameGetLineHeight(page);
  float y = height;
  const u32 order[4] = {VN_GUILD_REGISTER_NAME_LABEL, VN_GUILD_REGISTER_NAME,
                        VN_GUILD_REGISTER_TAG_LABEL, VN_GUILD_REGISTER_TAG};
  for (u32 i = 0; i < 4; ++i) {
    const u32 c = FrameGetChild(page, order[i]);
    const float h = MeasureHeight(c, width);
    PlaceRect(c, 0, y, width, h);
    y -= h;
    y -= (i % 2 == 0) ? line / 2 : (i == 1 ? 2 * line : 0);
  }
}

float NamePanelMeasure(u32 page, float width) {
  const float line = FrameGetLineHeight(page);
  float h = 0;
  for (u32 id : {VN_GUILD_REGISTER_NAME_LABEL, VN_GUILD_REGISTER_NAME, VN_GUILD_REGISTER_TAG_LABEL,
                 VN_GUILD_REGISTER_TAG})
    h += MeasureHeight(FrameGetChild(page, id), width);
  return h + line / 2 * 2 + 2 * line;
}

// ---- the page ----

struct CRegister {
  u32 frame = 0;
  u32 price = 0;
  u32 flags = 0;
  EMode mode = MODE_UNINITIALIZED;

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }
  u32 NamePage() const { return CtlViewGetPage(Child(VN_GUILD_REGISTER_CHILD_NAMES)); }

  void Create(const VnTransaction* t) {
    ASSERTMSG(t, "msg.createParam");
    if (t) {
      ASSERTMSG(t->service == VN_SERVICE_GUILD_REGISTER,
                "tabDesc->service == CHAR_TRANSACTION_GUILD_REGISTER");
      price = t->price;
    }
    if (GuildCliGetGuildId())
      BuildNotice();
    else
      BuildForm();
  }

  void BuildNotice() {
    ASSERTMSG(mode == MODE_UNINITIALIZED, "m_mode == MODE_UNINITIALIZED");
    mode = MODE_NOTICE;
    const char16_t* name = GuildCliGetName(GuildCliGetGuildId());
    const u32 text = FrameCreate(frame, STYLE_NOTICE, VN_GUILD_REGISTER_CHILD_NOTICE, &CtlTextProc,
                                 nullptr, u"TxtNotice");
    CtlTextSetCodedText(text, TextEncodeParams(TEXT_NOTICE, TEXT_PARAM_STR1, name ? name : u""));
    FrameCreate(frame, STYLE_CHILD, VN_GUILD_REGISTER_CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_CANCEL)), u"BtnCancel");
    FrameRegisterMessage(frame, UI_MSG_GUILD_LEFT);
    FrameInvalidateLayout(frame);
  }

  void BuildForm() {
    ASSERTMSG(mode == MODE_UNINITIALIZED, "m_mode == MODE_UNINITIALIZED");
    mode = MODE_FORM;
    for (u32 id : {UI_MSG_GUILD_OWN_GUILD, UI_MSG_GUILD_LEFT, UI_MSG_VENDOR_TRANSACTION_FAILED,
                   UI_MSG_VENDOR_TRANSACTION_DONE, UI_MSG_ITEM_GOLD_CARRIED})
      FrameRegisterMessage(frame, id);
    const u32 view = FrameCreate(frame, STYLE_CHILD, VN_GUILD_REGISTER_CHILD_NAMES, &UiCtlViewProc,
                                 nullptr, u"Names");
    CtlViewCreatePage(view, 0, &VnGuildRegisterNameProc, nullptr);
    const u32 gold = FrameCreate(frame, STYLE_CHILD, VN_GUILD_REGISTER_CHILD_GOLD, &GmGoldProc,
                                 nullptr, u"Gold");
    FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, FrameMsgValue(price), nullptr);
    FrameCreate(frame, STYLE_CHILD, VN_GUILD_REGISTER_CHILD_ACCEPT, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_ACCEPT)), u"BtnAccept");
    FrameCreate(frame, STYLE_CHILD, VN_GUILD_REGISTER_CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_CANCEL)), u"BtnCancel");
    UpdateAccept();
    FrameInvalidateLayout(frame);
  }

  bool NamesValid() const {
    u32 valid = 0;
    FrameSendMessage(NamePage(), VN_GUILD_REGISTER_MSG_VALID, nullptr, &valid);
    return valid != 0;
  }

  // A request in flight keeps Accept disabled, so a second paid request
  // cannot go out before the first is answered.
  void UpdateAccept() {
    const bool ok = !(flags & FLAG_IN_FLIGHT) && !GuildCliGetGuildId() &&
                    ItemCliGetGold() >= price && NamesValid();
    FrameEnable(Child(VN_GUILD_REGISTER_CHILD_ACCEPT), ok);
  }

  std::u16string Read(u32 msg, u32 chars) const {
    char16_t buffer[40] = {};
    FrameSendMessage(NamePage(), msg, FrameMsgValue(chars), buffer);
    buffer[std::min<u32>(chars, 39)] = 0;
    return buffer;
  }

  void Accept() {
    FrameEnable(Child(VN_GUILD_REGISTER_CHILD_ACCEPT), false);
    const std::u16string name = Read(VN_GUILD_REGISTER_MSG_GET_NAME, VN_GUILD_REGISTER_NAME_CHARS);
    const std::u16string tag = Read(VN_GUILD_REGISTER_MSG_GET_TAG, VN_GUILD_REGISTER_TAG_CHARS);
    flags |= FLAG_IN_FLIGHT;
    CharCliGuildRegister(price, name.c_str(), tag.c_str());
  }

  void Close() { FrameNotify(frame, VN_PAGE_NOTIFY_CLOSE, 0, 0); }

  void OnFailed(const UiMsgAgentWord* m) {
    if (!m || m->agent != VN_SERVICE_GUILD_REGISTER || !(flags & FLAG_IN_FLIGHT))
      return;
    flags &= ~FLAG_IN_FLIGHT;
    UpdateAccept();
    const u32 textId = VnTransactionErrorText(VN_SERVICE_GUILD_REGISTER, m->value);
    const std::u16string name = Read(VN_GUILD_REGISTER_MSG_GET_NAME, VN_GUILD_REGISTER_NAME_CHARS);
    const std::u16string text = m->value == 14
                                    ? std::u16string(TextEncodeParams(textId, TEXT_PARAM_STR1, name.c_str()))
                                    : std::u16string(TextEncode(textId));
    if (const u32 old = Child(VN_GUILD_REGISTER_CHILD_FAILURE))
      FrameDestroy(old);
    UiMessageDialogCreate(frame, VN_GUILD_REGISTER_CHILD_FAILURE, text.c_str(), false, false);
  }

  void OnLeft() {
    if (mode == MODE_NOTICE) {
      FrameDestroyChildren(frame);
      FrameUnregisterMessage(frame, UI_MSG_GUILD_LEFT);
      mode = MODE_UNINITIALIZED;
    }
    if (mode != MODE_FORM)
      BuildForm();
  }

  void Layout(float width, float height) {
    float top = height;
    if (const u32 notice = Child(VN_GUILD_REGISTER_CHILD_NOTICE)) {
      const float h = MeasureHeight(notice, width);
      PlaceRect(notice, 0, top, width, h);
      top -= h;
    }
    const u32 accept = Child(VN_GUILD_REGISTER_CHILD_ACCEPT);
    const u32 cancel = Child(VN_GUILD_REGISTER_CHILD_CANCEL);
    float aw = 0, cw = 0;
    const float rowH = std::max(MeasureHeight(accept, width, &aw), MeasureHeight(cancel, width, &cw));
    aw = std::max(aw, BUTTON_MIN);
    cw = std::max(cw, BUTTON_MIN);
    PlaceRect(cancel, width - cw, rowH, cw, rowH);
    PlaceRect(accept, width - cw - 4 - aw, rowH, aw, rowH);
    float bottom = rowH;
    if (const u32 gold = Child(VN_GUILD_REGISTER_CHILD_GOLD)) {
      float gw = 0;
      const float gh = MeasureHeight(gold, width, &gw);
      PlaceRect(gold, width - gw, bottom + 4 + gh, gw, gh);
      bottom += gh + 8;
    }
    if (const u32 names = Child(VN_GUILD_REGISTER_CHILD_NAMES))
      PlaceRect(names, 0, top, width, std::max(top - bottom, 0.0f));
  }
};

}  // namespace vnguildregister_impl

using namespace vnguildregister_impl;

u32 VnGuildRegisterNameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 page = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const struct {
        u32 label, text, creator, type;
      } rows[] = {{VN_GUILD_REGISTER_NAME_LABEL, TEXT_NAME, VN_GUILD_REGISTER_NAME, NAME_CREATOR_GUILD},
                  {VN_GUILD_REGISTER_TAG_LABEL, TEXT_TAG, VN_GUILD_REGISTER_TAG, NAME_CREATOR_TAG}};
      for (const auto& r : rows) {
        const u32 label = FrameCreate(page, STYLE_LABEL, r.label, &CtlTextProc, nullptr, nullptr);
        CtlTextSetCodedText(label, TextEncode(r.text));
        FrameSetTextStyle(label, 7);
        u32 color = COLOR_LABEL;
        FrameSendMessage(label, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
        FrameCreate(page, STYLE_LABEL, r.creator, &UiNameCreatorProc, FrameMsgValue(r.type),
                    r.creator == VN_GUILD_REGISTER_NAME ? u"Name" : u"Tag");
      }
      FrameSetFocus(NameCreator(page, VN_GUILD_REGISTER_NAME));
      return result;
    }
    case VN_GUILD_REGISTER_MSG_GET_NAME:
    case VN_GUILD_REGISTER_MSG_GET_TAG: {
      ASSERTMSG(param, "dest");
      if (!param)
        return 0;
      const u32 which = hdr->msgId == VN_GUILD_REGISTER_MSG_GET_NAME ? VN_GUILD_REGISTER_NAME
                                                                      : VN_GUILD_REGISTER_TAG;
      FrameSendMessage(NameCreator(page, which), NAME_CREATOR_MSG_GET_NAME, msg, param);
      return 0;
    }
    case VN_GUILD_REGISTER_MSG_VALID: {
      ASSERTMSG(param, "nameAndTagAreValid");
      u32 name = 0, tag = 0;
      FrameSendMessage(NameCreator(page, VN_GUILD_REGISTER_NAME), NAME_CREATOR_MSG_IS_VALID, nullptr,
                       &name);
      FrameSendMessage(NameCreator(page, VN_GUILD_REGISTER_TAG), NAME_CREATOR_MSG_IS_VALID, nullptr,
                       &tag);
      if (param)
        *static_cast<u32*>(param) = name && tag ? 1 : 0;
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && FrameGetParent(n->frameId) == page && n->notifyId == 6 &&
          (n->childId == VN_GUILD_REGISTER_NAME || n->childId == VN_GUILD_REGISTER_TAG)) {
        FrameNotify(page, 6, 0, 0);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        NamePanelLayout(page, l->width, l->height);
      return result;
    }
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims) {
        m->outDims[0] = m->availWidth;
        m->outDims[1] = NamePanelMeasure(page, m->availWidth);
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 VnGuildRegisterProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* self = reinterpret_cast<CRegister*>(hdr->param ? *hdr->param : 0);
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg))
        *info->baseProc = &CtlDefDlgProc;
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (!hdr->param || *hdr->param)
        return result;
      auto* r = new CRegister;
      r->frame = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(r);
      r->Create(msg ? *static_cast<const VnTransaction* const*>(msg) : nullptr);
      return result;
    }
    case FRAME_MSG_DESTROY: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      delete self;
      if (hdr->param)
        *hdr->param = 0;
      return result;
    }
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case UI_MSG_VENDOR_TRANSACTION_FAILED:
      self->OnFailed(static_cast<const UiMsgAgentWord*>(msg));
      return 0;
    case UI_MSG_VENDOR_TRANSACTION_DONE: {
      u32 service = 0;
      if (msg)
        std::memcpy(&service, msg, 4);
      if (service == VN_SERVICE_GUILD_REGISTER && (self->flags & FLAG_IN_FLIGHT)) {
        self->flags &= ~FLAG_IN_FLIGHT;
        self->Close();
      }
      return 0;
    }
    case UI_MSG_GUILD_OWN_GUILD:
      self->Close();
      return 0;
    case UI_MSG_GUILD_LEFT:
      self->OnLeft();
      return 0;
    case UI_MSG_ITEM_GOLD_CARRIED:
      self->UpdateAccept();
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != hdr->frameId)
        break;
      if (n->childId == VN_GUILD_REGISTER_CHILD_ACCEPT && n->notifyId == 6) {
        self->Accept();
        return 0;
      }
      if (n->childId == VN_GUILD_REGISTER_CHILD_CANCEL && n->notifyId == 6) {
        self->Close();
        return 0;
      }
      if (n->childId == VN_GUILD_REGISTER_CHILD_NAMES && n->notifyId == 6) {
        self->UpdateAccept();
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        self->Layout(l->width, l->height);
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
