// The guild tabard page and its three pickers: the leader designs the
// guild's tabard (colours, pattern and shape, emblem) on a doll of his own
// character and buys it; a player without a guild sees a notice.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/time.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framestate.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/guild/cli/guildcli.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlart.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlcolorpick.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/game/gmagentdoll.h"
#include "game/ui/game/gmgold.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/uierror.h"
#include "game/uimsg/uimsg.h"

namespace vnguildtabard_impl {

constexpr u32 TEXT_NO_GUILD = 1037, TEXT_HELP = 1027, TEXT_CANCEL = 967, TEXT_ACCEPT = 35;
constexpr u32 TEXT_RANDOM = 34;
constexpr u32 TEXT_EMBLEM = 1029, TEXT_BACKGROUND = 1030, TEXT_PATTERN_COLOR = 1031;
constexpr u32 TEXT_PATTERN = 1028;
constexpr u32 FLAG_IN_FLIGHT = 0x1;
constexpr u32 RANK_LEADER = 5;
constexpr u32 COLORS = 16;
constexpr u32 BRIGHTNESS_DEFAULT = 8;
constexpr float EMBLEM_SIZE = 64;
constexpr float EMBLEM_TIMER = 0.1f;

const u32* OwnTabard() {
  const u32* t = GuildCliGetTabard(0);
  if (!t)
    return nullptr;
  for (u32 i = 0; i < VN_TABARD_WORDS; ++i)
    if (t[i])
      return t;
  return nullptr;  // the guild has none yet
}

template <class T>
T* Object(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<T*>(*hdr->param) : nullptr;
}

template <class T>
T* Make(const FrameMsgHeader* hdr) {
  ASSERTMSG(hdr->param && !*hdr->param, "!obj");
  if (!hdr->param || *hdr->param)
    return nullptr;
  auto* t = new T;
  t->frame = hdr->frameId;
  *hdr->param = reinterpret_cast<unsigned_ptr>(t);
  return t;
}

template <class T>
void Free(const FrameMsgHeader* hdr) {
  delete Object<T>(hdr);
  if (hdr->param)
    *hdr->param = 0;
}

// ---- the colour picker ----

struct CColor {
  u32 frame = 0;
  ConstGuildColor colors[3] = {};  // background, emblem, pattern
  u32 current = 1;

  void Take(const u32* t) {
    colors[0] = ConstColorGuildUnpack(t[0]);
    colors[1] = ConstColorGuildUnpack(t[2]);
    colors[2] = ConstColorGuildUnpack(t[1]);
  }
  void Write(u32* t) const {
    t[0] = ConstColorGuildPack(colors[0]);
    t[2] = ConstColorGuildPack(colors[1]);
    t[1] = ConstColorGuildPack(colors[2]);
  }
  void Palette() {
    ASSERTMSG(current < 3, "m_currColor < arrsize(m_colors)");
    u32 packed[COLORS];
    for (u32 i = 0; i < COLORS; ++i)
      packed[i] = ConstColorGuildPack({i, colors[current].brightness});
    GmCtlColorPickColors set{packed, s32(colors[current].color)};
    FrameSendMessage(FrameGetChild(frame, VN_TABARD_COLOR_CHILD_PICK), GM_CTL_COLOR_PICK_MSG_SET_COLORS,
                     &set, nullptr);
  }
  void Slider() {
    FrameSendMessage(FrameGetChild(frame, VN_TABARD_COLOR_CHILD_BRIGHTNESS), CTL_SLIDER_MSG_SET_VALUE,
                     FrameMsgValue(colors[current].brightness), nullptr);
  }
  void Create(const u32* tabard) {
    const struct {
      u32 id, styles, text;
      const char16_t* name;
    } buttons[] = {{VN_TABARD_COLOR_CHILD_EMBLEM, 0xC0000, TEXT_EMBLEM, u"BtnEmblem"},
                   {VN_TABARD_COLOR_CHILD_BACKGROUND, 0x40000, TEXT_BACKGROUND, u"BtnBackground"},
                   {VN_TABARD_COLOR_CHILD_PATTERN, 0x40000, TEXT_PATTERN_COLOR, u"BtnPattern"}};
    for (const auto& b : buttons)
      FrameCreate(frame, b.styles, b.id, &UiCtlBtnProc, const_cast<char16_t*>(TextEncode(b.text)),
                  b.name);
    FrameSendMessage(FrameGetChild(frame, VN_TABARD_COLOR_CHILD_EMBLEM), CTLBTN_MSG_SET_CHECKED,
                     FrameMsgValue(1), nullptr);
    u32 packed[COLORS];
    for (u32 i = 0; i < COLORS; ++i)
      packed[i] = ConstColorGuildPack({i, BRIGHTNESS_DEFAULT});
    GmCtlColorPickCreate pick{packed, 1, 0, COLORS, 4, GM_CTL_COLOR_PICK_NONE};
    FrameCreate(frame, 0, VN_TABARD_COLOR_CHILD_PICK, &GmCtlColorPickProc, &pick, u"ColorPick");
    const u32 slider = FrameCreate(frame, 0, VN_TABARD_COLOR_CHILD_BRIGHTNESS, &UiCtlSliderProc,
                                   nullptr, u"Brightness");
    const s32 range[2] = {0, 15};
    FrameSendMessage(slider, CTL_SLIDER_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
    current = 1;
    if (tabard) {
      Take(tabard);
    } else {
      for (ConstGuildColor& c : colors)
        c = {0, BRIGHTNESS_DEFAULT};
    }
    Slider();
    Palette();
    FrameSetForm(frame, u"VnGuildTabardColor");
  }
  void Roll() {
    for (ConstGuildColor& c : colors) {
      c.brightness = RandomGet() & 15;
      c.color = RandomGet() & 15;
    }
    Palette();
  }
};

// ---- the pattern picker ----

struct CPattern {
  u32 frame = 0;
  u32 pattern = 0;
  u32 shape = 0;

  void Create(const u32* tabard) {
    const u32 text = FrameCreate(frame, 0x4000, VN_TABARD_PATTERN_CHILD_TEXT, &CtlTextProc, nullptr,
                                 u"TxtPattern");
    CtlTextSetCodedText(text, TextEncode(TEXT_PATTERN));
    const struct {
      u32 id;
      u32 arrow;  // the arrow art's class parameter
      const char16_t* name;
    } buttons[] = {// The pattern by the outer buttons, the shape by the inner ones.
                   {VN_TABARD_PATTERN_CHILD_LEFT_LARGE, 1, u"BtnLeftLarge"},
                   {VN_TABARD_PATTERN_CHILD_LEFT, 0, u"BtnLeft"},
                   {VN_TABARD_PATTERN_CHILD_RIGHT, 2, u"BtnRight"},
                   {VN_TABARD_PATTERN_CHILD_RIGHT_LARGE, 4, u"BtnRightLarge"}};
    for (const auto& b : buttons) {
      if (const u32 button = FrameCreate(frame, 0x20000, b.id, &UiCtlBtnProc, nullptr, b.name))
        FrameAddClass(button, &VnArrowButtonArtProc, b.arrow);
    }
    if (tabard) {
      pattern = tabard[3] % VnTabardPatternCount();
      shape = tabard[4] % VnTabardShapeCount();
    }
    FrameSetForm(frame, u"VnGuldTabardPattern");
  }
  void Step(u32 button) { VnTabardPatternStep(button, &pattern, &shape); }
  void Roll() {
    pattern = RandomGet() % VnTabardPatternCount();
    shape = RandomGet() % VnTabardShapeCount();
  }
  void Write(u32* t) const {
    t[3] = pattern;
    t[4] = shape;
    const u32* own = OwnTabard();
    t[6] = own ? own[6] : 0;
  }
};

// ---- the emblem picker ----

struct CEmblem {
  u32 frame = 0;
  u32 selected = 0;

  u32 List() const { return CtlViewGetPage(FrameGetChild(frame, VN_TABARD_EMBLEM_CHILD_VIEW)); }
  u32 Entry(u32 index) const {
    const u32 list = List();
    return list ? CtlFrameListGetItemFrameId(list, index) : 0;
  }

  void Create(const u32* tabard) {
    const u32 view = FrameCreate(frame, 0xA000, VN_TABARD_EMBLEM_CHILD_VIEW, &UiCtlViewProc, nullptr,
                                 u"Emblems");
    CtlViewCreatePage(view, 0, &CtlFrameListProc, nullptr);
    FrameSendMessage(List(), CTL_FRAMELIST_MSG_SET_LAYOUT,
                     reinterpret_cast<void*>(&VnTabardEmblemRowsLayout), nullptr);
    FrameSendMessage(List(), CTL_FRAMELIST_MSG_SET_MEASURE,
                     reinterpret_cast<void*>(&VnTabardEmblemRowsMeasure), nullptr);
    const u32 count = ConstGuildGetValidEmblemCount();
    for (u32 i = 0; i < count; ++i)
      CtlFrameListAddItem(List(), 0, i, &VnGuildTabardEmblemEntryProc,
                          reinterpret_cast<void*>(unsigned_ptr(i)));
    if (tabard)
      Select(tabard[5]);
    FrameSetTimer(frame, 0, EMBLEM_TIMER);
    FrameSetForm(frame, u"VnGuildTabardEmblem");
  }

  void Select(u32 index) {
    if (index == selected)
      return;
    if (const u32 old = Entry(selected))
      FrameSendMessage(old, 70, FrameMsgValue(0), nullptr);
    if (const u32 now = Entry(index))
      FrameSendMessage(now, 70, FrameMsgValue(1), nullptr);
    selected = index;
  }

  void ScrollToSelection() {
    const u32 list = List();
    if (!list || !CtlFrameListGetItemFrameId(list, selected))
      return;
    float rect[4] = {};
    CtlFrameListGetItemRect(list, selected, rect);
    const u32 view = FrameGetChild(frame, VN_TABARD_EMBLEM_CHILD_VIEW);
    CtlViewScrollData scroll{};
    CtlViewGetScrollH(view, &scroll);
    const float origin[2] = {rect[0], rect[1]};
    float pos[2] = {};
    FrameConvertPoint(pos, 0, origin, view);
    CtlViewSetScrollPosH(view, s32(float(scroll.position) + pos[0]));
  }

  void Roll() {
    const u32 count = ConstGuildGetValidEmblemCount();
    if (count) {
      u32 b = RandomGet() % count;
      if (b == selected)
        b = (b + 1) % count;
      if (b != selected)
        Select(b);
    }
    ScrollToSelection();
  }

  void OnTimer() {
    const u32 view = FrameGetChild(frame, VN_TABARD_EMBLEM_CHILD_VIEW);
    CtlViewScrollData scroll{};
    CtlViewGetScrollH(view, &scroll);
    if (scroll.rangeMax == 0) {
      FrameSetTimer(frame, 0, EMBLEM_TIMER);
      return;
    }
    ScrollToSelection();
  }
};

// ---- the page ----

enum EMode : u32 { MODE_NONE = 0, MODE_NOTICE = 1, MODE_DESIGN = 2 };
constexpr u32 DESIGN_MESSAGES[] = {UI_MSG_VENDOR_TRANSACTION_FAILED, UI_MSG_VENDOR_TRANSACTION_DONE,
                                   UI_MSG_ITEM_GOLD_CARRIED, UI_MSG_GUILD_RANK, UI_MSG_GUILD_LEFT};

struct CPage {
  u32 frame = 0;
  u32 flags = 0;
  u32 price = 0;
  EMode mode = MODE_NONE;
  u32 tabard[VN_TABARD_WORDS] = {};
  bool zoom = true;
  u32 failures = 0;  // failure dialogs shown, each under a child id of its own

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }

  void BuildNotice() {
    mode = MODE_NOTICE;
    const u32 help = FrameCreate(frame, 0x40000, VN_TABARD_CHILD_HELP, &CtlTextProc, nullptr,
                                 u"TxtHelp");
    CtlTextSetCodedText(help, TextEncode(TEXT_NO_GUILD));
    FrameCreate(frame, 0x220000, VN_TABARD_CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_CANCEL)), u"BtnCancel");
    FrameRegisterMessage(frame, UI_MSG_GUILD_OWN_GUILD);
    FrameSetForm(frame, u"VnGuildTabard-Empty");
  }

  void BuildDesigner() {
    mode = MODE_DESIGN;
    for (u32 id : DESIGN_MESSAGES)
      FrameRegisterMessage(frame, id);
    const u32* own = OwnTabard();
    const u32 help = FrameCreate(frame, 0x40000, VN_TABARD_CHILD_HELP, &CtlTextProc, nullptr,
                                 u"TxtHelp");
    CtlTextSetCodedText(help, TextEncode(TEXT_HELP));
    FrameSetTextStyle(help, 8);
    const u32 doll = FrameCreate(frame, 0, VN_TABARD_CHILD_DOLL, &GmAgentDollProc, nullptr, u"Doll");
    FrameSetLayer(doll, -1);
    FrameSendMessage(doll, AGENT_DOLL_MSG_SET_AGENT, FrameMsgValue(CharCliAgentGetControlled()),
                     nullptr);
    View(1);
    if (const u32 zoom =
            FrameCreate(frame, 0x20000, VN_TABARD_CHILD_ZOOM, &UiCtlBtnProc, nullptr, u"BtnZoom"))
      FrameAddClass(zoom, &VnArrowButtonArtProc, 8);
    void* param = const_cast<u32*>(own);
    FrameCreate(frame, 0, VN_TABARD_CHILD_COLOR, &VnGuildTabardColorProc, param, u"ColorPicker");
    FrameCreate(frame, 0, VN_TABARD_CHILD_PATTERN, &VnGuildTabardPatternProc, param,
                u"PatternPicker");
    FrameCreate(frame, 0, VN_TABARD_CHILD_EMBLEM, &VnGuildTabardEmblemProc, param, u"EmblemPicker");
    const u32 gold = FrameCreate(frame, 0x20000, VN_TABARD_CHILD_GOLD, &GmGoldProc, nullptr, u"Gold");
    FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, FrameMsgValue(price), nullptr);
    FrameCreate(frame, 0x20000, VN_TABARD_CHILD_ACCEPT, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_ACCEPT)), u"BtnAccept");
    FrameCreate(frame, 0x20000, VN_TABARD_CHILD_RANDOM, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_RANDOM)), u"BtnRandom");
    FrameCreate(frame, 0x20000, VN_TABARD_CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_CANCEL)), u"BtnCancel");
    if (own) {
      std::copy(own, own + VN_TABARD_WORDS, tabard);
      Dress();
    } else {
      Roll();
    }
    UpdateAccept();
    FrameSetForm(frame, u"VnGuildTabard-Full");
  }

  void Rebuild(EMode next) {
    FrameDestroyChildren(frame);
    if (mode == MODE_NOTICE)
      FrameUnregisterMessage(frame, UI_MSG_GUILD_OWN_GUILD);
    else if (mode == MODE_DESIGN)
      for (u32 id : DESIGN_MESSAGES)
        FrameUnregisterMessage(frame, id);
    mode = MODE_NONE;
    flags = 0;
    if (next == MODE_DESIGN)
      BuildDesigner();
    else
      BuildNotice();
  }

  void View(u32 view) {
    GmDollView v{view, 0};
    FrameSendMessage(Child(VN_TABARD_CHILD_DOLL), AGENT_DOLL_MSG_VIEW, &v, nullptr);
  }
  void Dress() {
    FrameSendMessage(Child(VN_TABARD_CHILD_DOLL), AGENT_DOLL_MSG_TABARD, tabard, nullptr);
  }
  void ReadPicker(u32 child) {
    FrameSendMessage(Child(child), VN_TABARD_PICKER_MSG_WRITE, nullptr, tabard);
  }
  void Roll() {
    for (u32 c : {VN_TABARD_CHILD_COLOR, VN_TABARD_CHILD_EMBLEM, VN_TABARD_CHILD_PATTERN})
      FrameSendMessage(Child(c), VN_TABARD_PICKER_MSG_ROLL, nullptr, nullptr);
    for (u32 c : {VN_TABARD_CHILD_COLOR, VN_TABARD_CHILD_EMBLEM, VN_TABARD_CHILD_PATTERN})
      ReadPicker(c);
    Dress();
  }
  void UpdateAccept() {
    const u32* own = OwnTabard();
    const bool differs = !own || !std::equal(tabard, tabard + VN_TABARD_WORDS, own);
    const bool ok = !(flags & FLAG_IN_FLIGHT) && GuildCliGetGuildId() &&
                    ItemCliGetGold() >= price && GuildCliGetRank() >= RANK_LEADER && differs;
    FrameEnable(Child(VN_TABARD_CHILD_ACCEPT), ok);
  }
  void Accept() {
    GuildTabard t{};
    static_assert(sizeof(t) == sizeof(tabard));
    std::memcpy(&t, tabard, sizeof(tabard));
    CharCliGuildSetTabard(price, t);
    FrameEnable(Child(VN_TABARD_CHILD_ACCEPT), false);
    flags |= FLAG_IN_FLIGHT;
  }
  void Close() { FrameNotify(frame, VN_PAGE_NOTIFY_CLOSE, 0, 0); }

  void OnFailed(const UiMsgAgentWord* m) {
    if (!m || m->agent != VN_SERVICE_GUILD_TABARD || !(flags & FLAG_IN_FLIGHT))
      return;
    flags &= ~FLAG_IN_FLIGHT;
    UpdateAccept();
    // Each failure's dialog replaces the one before, under an id of its own
    // (the help text keeps child 0).
    if (const u32 old = Child(VN_TABARD_CHILD_FAILURE))
      FrameDestroy(old);
    const std::u16string text = TextEncode(VnTransactionErrorText(VN_SERVICE_GUILD_TABARD, m->value));
    UiMessageDialogCreate(frame, VN_TABARD_CHILD_FAILURE, text.c_str(), false, false);
    ++failures;
  }

  void OnNotify(const FrameNotifyRecord* n) {
    switch (n->childId) {
      case VN_TABARD_CHILD_ZOOM:
        View(zoom ? 6 : 1);
        zoom = !zoom;
        return;
      case VN_TABARD_CHILD_ACCEPT: return Accept();
      case VN_TABARD_CHILD_RANDOM:
        Roll();
        return UpdateAccept();
      case VN_TABARD_CHILD_CANCEL: return Close();
      case VN_TABARD_CHILD_COLOR:
      case VN_TABARD_CHILD_EMBLEM:
      case VN_TABARD_CHILD_PATTERN:
        ReadPicker(n->childId);
        Dress();
        return UpdateAccept();
    }
  }
};

}  // namespace vnguildtabard_impl

using namespace vnguildtabard_impl;

u32 VnTabardPatternCount() {
  const u32 n = ConstGuildGetTabardPatternCount();
  return n ? n : 1;
}

u32 VnTabardShapeCount() {
  const u32 n = ConstGuildGetTabardShapeCount();
  return n ? n : 1;
}

void VnTabardPatternStep(u32 button, u32* pattern, u32* shape) {
  const u32 patterns = VnTabardPatternCount(), shapes = VnTabardShapeCount();
  switch (button) {
    case VN_TABARD_PATTERN_CHILD_LEFT_LARGE:
      *pattern = *pattern ? *pattern - 1 : patterns - 1;
      break;
    case VN_TABARD_PATTERN_CHILD_RIGHT_LARGE:
      *pattern = *pattern + 1 < patterns ? *pattern + 1 : 0;
      break;
    case VN_TABARD_PATTERN_CHILD_LEFT:
      if (*shape) {
        --*shape;
      } else {
        *shape = shapes - 1;
        *pattern = *pattern ? *pattern - 1 : patterns - 1;
      }
      break;
    case VN_TABARD_PATTERN_CHILD_RIGHT:
      if (*shape + 1 < shapes) {
        ++*shape;
      } else {
        *shape = 0;
        *pattern = *pattern + 1 < patterns ? *pattern + 1 : 0;
      }
      break;
  }
}

void VnTabardEmblemRowsLayout(const TArray<u32>& items, const FrameLayoutMsg* layout) {
  if (!layout || !items.Count())
    return;
  const u32 n = items.Count();
  const u32 top = n / 2;
  const float h = EMBLEM_SIZE;
  for (u32 i = 0; i < n; ++i) {
    const bool first = i < top;
    const float x = float(first ? i : i - top) * EMBLEM_SIZE;
    const float pos[2] = {x, first ? layout->height - h : layout->height - 2 * h};
    const float size[2] = {EMBLEM_SIZE, h};
    FrameSetRect(items[i], pos, size);
  }
}

void VnTabardEmblemRowsMeasure(const TArray<u32>& items, const FrameMeasureMsg* measure) {
  if (!measure || !measure->outDims)
    return;
  const u32 n = items.Count();
  measure->outDims[0] = float(std::max(n / 2, n - n / 2)) * EMBLEM_SIZE;
  measure->outDims[1] = n ? 2 * EMBLEM_SIZE : 0;
}

u32 VnGuildTabardColorProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  CColor* self = Object<CColor>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (CColor* c = Make<CColor>(hdr))
        c->Create(FrameCreateParamAs<u32>(msg));
      return result;
    }
    case FRAME_MSG_DESTROY:
      ASSERTMSG(self, "obj");
      Free<CColor>(hdr);
      break;
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case VN_TABARD_PICKER_MSG_ROLL:
      self->Roll();
      return 0;
    case VN_TABARD_PICKER_MSG_WRITE:
      ASSERTMSG(param, "tabard");
      if (param)
        self->Write(static_cast<u32*>(param));
      return 0;
    case VN_TABARD_PICKER_MSG_TAKE:
      if (msg) {
        self->Take(static_cast<const u32*>(msg));
        self->Slider();
      }
      return 0;
    case VN_TABARD_COLOR_MSG_GET_PAIR:
      if (auto* out = static_cast<u32*>(param)) {
        const u32 pair = FrameMsgValueOf(msg) < 3 ? FrameMsgValueOf(msg) : 0;
        out[0] = self->colors[pair].color;
        out[1] = self->colors[pair].brightness;
        out[2] = self->current;
      }
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != hdr->frameId)
        break;
      if (n->childId == VN_TABARD_COLOR_CHILD_BRIGHTNESS) {
        if (n->notifyId == CTL_SLIDER_NOTIFY_VALUE || n->notifyId == CTL_SLIDER_NOTIFY_RELEASE) {
          self->colors[self->current].brightness = std::min<u32>(n->value, 15);
          self->Palette();
          FrameNotify(hdr->frameId, 6, 0, 0);
        }
        return 0;
      }
      if (n->childId == VN_TABARD_COLOR_CHILD_PICK) {
        if (n->notifyId == GM_CTL_COLOR_PICK_NOTIFY_PICKED && n->value < COLORS) {
          self->colors[self->current].color = n->value;
          FrameNotify(hdr->frameId, 6, 0, 0);
        }
        return 0;
      }
      if (n->notifyId == 6 && n->childId < 3) {
        self->current = n->childId;
        for (u32 id : {VN_TABARD_COLOR_CHILD_BACKGROUND, VN_TABARD_COLOR_CHILD_EMBLEM,
                       VN_TABARD_COLOR_CHILD_PATTERN})
          FrameSendMessage(FrameGetChild(hdr->frameId, id), CTLBTN_MSG_SET_CHECKED,
                           FrameMsgValue(id == n->childId ? 1 : 0), nullptr);
        self->Slider();
        self->Palette();
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 VnGuildTabardPatternProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  CPattern* self = Object<CPattern>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (CPattern* p = Make<CPattern>(hdr))
        p->Create(FrameCreateParamAs<u32>(msg));
      return result;
    }
    case FRAME_MSG_DESTROY:
      Free<CPattern>(hdr);
      break;
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case VN_TABARD_PICKER_MSG_ROLL:
      self->Roll();
      return 0;
    case VN_TABARD_PICKER_MSG_WRITE:
      ASSERTMSG(param, "tabard");
      if (param)
        self->Write(static_cast<u32*>(param));
      return 0;
    case VN_TABARD_PICKER_MSG_TAKE:
      if (const auto* t = static_cast<const u32*>(msg)) {
        self->pattern = t[3] % VnTabardPatternCount();
        self->shape = t[4] % VnTabardShapeCount();
      }
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && FrameGetParent(n->frameId) == hdr->frameId && n->notifyId == 6 &&
          n->childId >= VN_TABARD_PATTERN_CHILD_LEFT_LARGE &&
          n->childId <= VN_TABARD_PATTERN_CHILD_RIGHT_LARGE) {
        self->Step(n->childId);
        FrameNotify(hdr->frameId, 6, 0, 0);
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 VnGuildTabardEmblemProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  CEmblem* self = Object<CEmblem>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (CEmblem* e = Make<CEmblem>(hdr))
        e->Create(FrameCreateParamAs<u32>(msg));
      return result;
    }
    case FRAME_MSG_DESTROY:
      Free<CEmblem>(hdr);
      break;
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case VN_TABARD_PICKER_MSG_ROLL:
      self->Roll();
      return 0;
    case VN_TABARD_PICKER_MSG_WRITE:
      ASSERTMSG(param, "tabard");
      if (param)
        static_cast<u32*>(param)[5] = self->selected;
      return 0;
    case VN_TABARD_PICKER_MSG_TAKE:
      if (const auto* t = static_cast<const u32*>(msg))
        self->Select(t[5]);
      return 0;
    case FRAME_MSG_TIMER:
      self->OnTimer();
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->param) {
        const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->param);
        if (inner->notifyId == 6) {
          const u32 index = inner->childId;
          ASSERTMSG(index < ConstGuildGetValidEmblemCount(), "index < ConstGuildGetValidEmblemCount()");
          if (index < ConstGuildGetValidEmblemCount()) {
            self->Select(index);
            FrameNotify(hdr->frameId, 6, 0, 0);
          }
        }
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 VnGuildTabardEmblemEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case 70: {
      const bool selected = FrameMsgValueOf(msg) != 0;
      const unsigned_ptr data = FrameGetData(hdr->frameId);
      if (bool(data & 1) != selected) {
        FrameSetData(hdr->frameId, (data & ~unsigned_ptr(1)) | (selected ? 1 : 0));
        FrameClearContent(hdr->frameId);  // drawn again with its ring
      }
      return 0;
    }
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && m->button == 0) {
        FrameNotify(hdr->frameId, 6, 0, 0);
        return 0;
      }
      break;
    }
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = EMBLEM_SIZE;
        m->outDims[1] = EMBLEM_SIZE;
        return 0;
      }
      break;
    case FRAME_MSG_PAINT_DONE: {
      const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
      if (!paint || !(paint->invalidLayers & 1))
        break;
      const u32 index = FrameGetChildId(hdr->frameId);
      const u32* record = ConstGuildGetEmblem(index);
      const u32 file = record ? record[0] : 0;
      const float* r = paint->frameRect;
      if (file) {
        char16_t name[3];
        FileIdToName(file, name);
        const float pos[2] = {0, 0}, size[2] = {64, 64};
        FrameAddArtContent(hdr->frameId, r, name, Coord2u{64, 64}, pos, size, 4, 0, 0, nullptr);
      }
      const bool selected = FrameGetData(hdr->frameId) & 1;
      UiArtAddHighlight(hdr->frameId, r, 0, selected, false, nullptr);
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 VnGuildTabardProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  CPage* self = Object<CPage>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg))
        *info->baseProc = &CtlDefDlgProc;
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      CPage* p = Make<CPage>(hdr);
      if (!p)
        return result;
      const auto* t = FrameCreateParamAs<VnTransaction>(msg);
      ASSERTMSG(t, "msg.createParam");
      if (t) {
        ASSERTMSG(t->service == VN_SERVICE_GUILD_TABARD,
                  "tabDesc->service == CHAR_TRANSACTION_GUILD_TABARD");
        p->price = t->price;
      }
      if (GuildCliGetGuildId())
        p->BuildDesigner();
      else
        p->BuildNotice();
      return result;
    }
    case FRAME_MSG_DESTROY: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      Free<CPage>(hdr);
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
      if (service == VN_SERVICE_GUILD_TABARD && (self->flags & FLAG_IN_FLIGHT)) {
        self->flags &= ~FLAG_IN_FLIGHT;
        self->Close();
      }
      return 0;
    }
    case UI_MSG_GUILD_OWN_GUILD:
      if (self->mode == MODE_NOTICE)
        self->Rebuild(MODE_DESIGN);
      return 0;
    case UI_MSG_GUILD_LEFT:
      if (self->mode == MODE_DESIGN)
        self->Rebuild(MODE_NOTICE);
      return 0;
    case UI_MSG_GUILD_RANK:
    case UI_MSG_ITEM_GOLD_CARRIED:
      if (self->mode == MODE_DESIGN)
        self->UpdateAccept();
      return 0;
    case VN_TABARD_MSG_GET:
      if (param)
        std::copy(self->tabard, self->tabard + VN_TABARD_WORDS, static_cast<u32*>(param));
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && FrameGetParent(n->frameId) == hdr->frameId && n->notifyId == 6) {
        self->OnNotify(n);
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
