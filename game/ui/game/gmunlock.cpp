// The unlock announcement.
#include "game/ui/game/gmunlock.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/comm/commcli.h"
#include "game/composite/composite.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/context/gmapi.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/game/gmskhelpers.h"
#include "game/ui/uimissionimage.h"

// Named after the file: the library's files compile in batches.
namespace gmunlock_impl {

constexpr u32 COMM_NOTICE = 10;
constexpr u32 STYLE_HEADING = 0x80300;
constexpr u32 STYLE_DESCRIPTION = 768;
constexpr u32 STYLE_DOLL = 0xD000;
constexpr u32 STYLE_PICTURE = 8192;
constexpr u32 TEXT_STYLE_TITLE = 9;
constexpr u32 TEXT_STYLE_NAME = 8;
constexpr u32 TIMER_STAY = 0;
constexpr float PICTURE_SIZE = 64;
constexpr float ICON_WIDTH = 52;
constexpr float PICTURE_GAP = 8;
constexpr float DESCRIPTION_MIN_WIDTH = 200;
constexpr u32 DOLL_PANEL_STYLE = 1;
// The hero record's words (content/const/hero.tsv).
constexpr u32 HERO_WORD_NAME = 3;
constexpr u32 HERO_WORD_DESCRIPTION = 5;

// The item icon's material: one layer of the icon's texture, as the
// hints' pictures draw theirs.
constexpr u32 ICON_TEX_OP = 7;
constexpr u32 ICON_LAYER_FLAGS = 18;
constexpr u32 ICON_MATERIAL_FLAGS = 992;

struct CUnlock {
  u32 frame = 0;
  u32 type = GM_UNLOCK_SKILL;
  float seconds = 0;     // the reading time, 0 until known
  float stay = 0;        // the timer set when it showed, 0 before
  std::u16string name;   // coded

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }
  u32 Picture() const {
    switch (type) {
      case GM_UNLOCK_HERO: return Child(GM_UNLOCK_CHILD_DOLL);
      case GM_UNLOCK_ITEM: return Child(GM_UNLOCK_CHILD_ICON);
      case GM_UNLOCK_MAP: return Child(GM_UNLOCK_CHILD_MAP);
      default: return Child(GM_UNLOCK_CHILD_SKILL);
    }
  }
  float PictureWidth() const { return type == GM_UNLOCK_ITEM ? ICON_WIDTH : PICTURE_SIZE; }

  u32 Text(u32 id, u32 styles, const std::u16string& coded, u32 textStyle) {
    const u32 text = FrameCreate(frame, styles, id, &CtlTextMlProc, nullptr, nullptr);
    if (!text)
      return 0;
    // A press on a text reaches the popup, which it dismisses.
    FrameSetMouseFlags(text, 0, 0xFFFFFFFF);
    FrameSetTextStyle(text, textStyle);
    FrameSendMessage(text, CTL_TEXTML_MSG_SET_CODED_TEXT, const_cast<char16_t*>(coded.c_str()),
                     nullptr);
    return text;
  }

  void Create(const GmUnlockCreate* create) {
    FrameSetOpacity(frame, 0);
    if (!create || create->type >= GM_UNLOCK_TYPES) {
      LogPrintfAnsi(1, "Unlock notice: type %u unknown", create ? create->type : ~0u);
      return;
    }
    type = create->type;
    std::u16string description;
    switch (type) {
      case GM_UNLOCK_HERO: {
        const auto* hero = static_cast<const GmUnlockHero*>(create->data);
        const u32* record = hero && hero->hero < HEROES ? ConstHeroGetData(hero->hero) : nullptr;
        name = TextEncode(record ? record[HERO_WORD_NAME] : 1);
        description = TextEncode(record ? record[HERO_WORD_DESCRIPTION] : 1);
        const u32 doll = FrameCreate(frame, STYLE_DOLL, GM_UNLOCK_CHILD_DOLL, &GmDollProc, nullptr,
                                     nullptr);
        if (doll)
          FrameAddClass(doll, &UiCtlPanelProc, DOLL_PANEL_STYLE);
        if (doll && hero && hero->modelFile) {
          const HComposite composite =
              CompositeCreateMonster(hero->modelFile, hero->geometryFile, {0, 0, 0}, nullptr, nullptr);
          if (composite) {
            const GmDollComposite given = {composite};
            FrameSendMessage(doll, DOLL_MSG_COMPOSITE, const_cast<GmDollComposite*>(&given), nullptr);
            HandleClose(composite);
          }
        }
        FrameRegisterMessage(frame, FRAME_MSG_TICK);
        break;
      }
      case GM_UNLOCK_ITEM: {
        const auto* item = static_cast<const GmUnlockItem*>(create->data);
        name = item && item->name ? item->name : TextEncode(1);
        if (item && item->description)
          description = item->description;
        const u32 icon = FrameCreate(frame, STYLE_PICTURE, GM_UNLOCK_CHILD_ICON, &CtlImgProc,
                                     nullptr, nullptr);
        if (icon && item && item->iconFile && GrDeviceExists()) {
          if (HGrTexture texture = CompositeLoadUiTextureDefault(item->iconFile)) {
            const u32 op = ICON_TEX_OP, flags = ICON_LAYER_FLAGS;
            CtlImgArt art = {
                GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, ICON_MATERIAL_FLAGS, 0),
                {1, 1}, {0, 0}, {ICON_WIDTH, PICTURE_SIZE}};
            HandleClose(texture);
            if (art.material) {
              FrameSendMessage(icon, CTLIMG_MSG_SET_ART, &art, nullptr);
              HandleClose(art.material);
            }
          }
        }
        if (description.empty())
          seconds = GM_UNLOCK_MIN_SECONDS;  // nothing to read: shows when the queue says so
        break;
      }
      case GM_UNLOCK_MAP: {
        const u32 mission = create->data ? *static_cast<const u32*>(create->data) : 0;
        const ConstMissionData* record = mission < MISSIONS ? ConstMissionGetData(mission) : nullptr;
        name = TextEncode(record ? record->name : 1);
        description = TextEncode(record ? record->description : 1);
        unsigned_ptr word = mission;  // the picture reads a pointer-sized word
        FrameCreate(frame, STYLE_PICTURE, GM_UNLOCK_CHILD_MAP, &UiMissionImageProc, &word, nullptr);
        break;
      }
      case GM_UNLOCK_SKILL: {
        const u32 skill = create->data ? *static_cast<const u32*>(create->data) : 0;
        const ConstSkillData* record = skill < SKILLS ? ConstSkillGetData(skill) : nullptr;
        name = TextEncode(record ? record->name : 1);
        if (record)
          description = GmSkGetDescriptionText(skill);
        const u32 image = FrameCreate(frame, 0, GM_UNLOCK_CHILD_SKILL, &GmCtlSkImageProc, nullptr,
                                      nullptr);
        FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(skill), nullptr);
        break;
      }
    }
    Text(GM_UNLOCK_CHILD_TITLE, STYLE_HEADING, TextEncode(GM_UNLOCK_TITLE_TEXTS[type]),
         TEXT_STYLE_TITLE);
    if (const u32 text = Text(GM_UNLOCK_CHILD_NAME, STYLE_HEADING, name, TEXT_STYLE_NAME)) {
      u32 color = GM_UNLOCK_NAME_COLOR;
      FrameSendMessage(text, CTL_TEXTML_MSG_SET_TEXT_COLOR, &color, nullptr);
      FrameSetData(text, type);
    }
    Text(GM_UNLOCK_CHILD_DESCRIPTION, STYLE_DESCRIPTION,
         description.empty() ? std::u16string(TextEncode(1)) : description, 0);
  }

  void OnDecoded() {
    if (seconds != 0)
      return;
    TArray<char16_t> decoded;
    FrameSendMessage(Child(GM_UNLOCK_CHILD_DESCRIPTION), CTL_TEXTML_MSG_GET_DECODED, nullptr,
                     &decoded);
    const std::u16string text(decoded.Ptr(), decoded.Count() && !decoded.Ptr()[decoded.Count() - 1]
                                                 ? decoded.Count() - 1
                                                 : decoded.Count());
    seconds = std::max(GmGetTextDisplaySeconds(text.c_str()), GM_UNLOCK_MIN_SECONDS);
    u32 may = 0;
    FrameNotify(frame, GM_UNLOCK_NOTIFY_MAY_SHOW, 0, reinterpret_cast<unsigned_ptr>(&may));
    if (may)
      Show();
  }

  void Show() {
    if (seconds == 0)
      return;  // shows once its reading time is known
    FrameKillTimer(frame, TIMER_STAY);
    FrameFadeOpacity(frame, 0, 1, GM_UNLOCK_FADE_SECONDS, 0);
    stay = seconds + 1;
    FrameSetTimer(frame, TIMER_STAY, stay);
    CommCliPostText(COMM_NOTICE,
                    TextEncodeParams(GM_UNLOCK_CHAT_TEXTS[type], TEXT_PARAM_CODED1, name.c_str()));
    FrameActivate(frame);
  }

  void FadeOut() {
    FrameKillTimer(frame, TIMER_STAY);
    FrameFadeOpacity(frame, 1, 0, GM_UNLOCK_FADE_SECONDS, FRAME_FADE_DESTROY);
  }

  void OnTick() {
    if (const u32 doll = Child(GM_UNLOCK_CHILD_DOLL))
      FrameSetOpacity(doll, FrameGetOpacity(frame));
  }

  void Layout(float width, float height) {
    const float pw = PictureWidth();
    if (const u32 picture = Picture()) {
      const float pos[2] = {0, height - PICTURE_SIZE}, size[2] = {pw, PICTURE_SIZE};
      FrameSetRect(picture, pos, size);
    }
    const float x = pw + PICTURE_GAP;
    const float w = std::max(width - x, 0.0f);
    const float line = FrameGetLineHeight(frame);
    float y = height;
    auto place = [&](u32 id, float h) {
      const u32 child = Child(id);
      if (!child)
        return;
      const float pos[2] = {x, y - h}, size[2] = {w, h};
      FrameSetRect(child, pos, size);
      y -= h;
    };
    place(GM_UNLOCK_CHILD_TITLE, Height(GM_UNLOCK_CHILD_TITLE, w));
    y -= 2;
    place(GM_UNLOCK_CHILD_NAME, Height(GM_UNLOCK_CHILD_NAME, w));
    y -= line;
    place(GM_UNLOCK_CHILD_DESCRIPTION, std::max(y, 0.0f));
  }

  float Height(u32 id, float width, float* outWidth = nullptr) const {
    float out[2] = {};
    const float avail[2] = {width, 100000};
    if (const u32 child = Child(id))
      FrameMeasure(out, child, avail);
    if (outWidth)
      *outWidth = out[0];
    return out[1];
  }

  void Measure(float availWidth, float out[2]) {
    float tw = 0, nw = 0, dw = 0;
    const float th = Height(GM_UNLOCK_CHILD_TITLE, availWidth, &tw);
    const float nh = Height(GM_UNLOCK_CHILD_NAME, availWidth, &nw);
    const float dh = Height(GM_UNLOCK_CHILD_DESCRIPTION, std::max(availWidth, DESCRIPTION_MIN_WIDTH), &dw);
    dw = std::max(dw, DESCRIPTION_MIN_WIDTH);
    out[0] = std::max({tw, nw, dw}) + PictureWidth() + PICTURE_GAP;
    out[1] = std::max(th + nh + 4 + FrameGetLineHeight(frame) + dh, PICTURE_SIZE);
  }
};

std::vector<CUnlock*> s_live;

CUnlock* Find(u32 frame) {
  for (CUnlock* u : s_live)
    if (u->frame == frame)
      return u;
  return nullptr;
}

}  // namespace gmunlock_impl

using namespace gmunlock_impl;

float GmUnlockGetDisplaySeconds(u32 frame) {
  const CUnlock* u = Find(frame);
  return u ? u->seconds : 0;
}

float GmUnlockGetStaySeconds(u32 frame) {
  const CUnlock* u = Find(frame);
  return u ? u->stay : 0;
}

u32 GmUnlockBlurbEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  CUnlock* self = UiCtlObjectOf<CUnlock>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CUnlock>(hdr, msg, param, [&](CUnlock& u) {
        u.frame = hdr->frameId;
        s_live.push_back(&u);
        FrameAddClass(hdr->frameId, &UiCtlTipProc, 0);
        u.Create(msg ? static_cast<const GmUnlockCreate*>(*static_cast<void**>(msg)) : nullptr);
      });
    case FRAME_MSG_DESTROY:
      s_live.erase(std::remove(s_live.begin(), s_live.end(), self), s_live.end());
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case GM_UNLOCK_MSG_SHOW:
      self->Show();
      return 0;
    case GM_UNLOCK_MSG_HIDE:
      if (param)
        *static_cast<u32*>(param) = 0;
      self->FadeOut();
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->childId == GM_UNLOCK_CHILD_DESCRIPTION && FrameGetParent(n->frameId) == hdr->frameId &&
          n->notifyId == CTL_TEXTML_NOTIFY_DECODED) {
        self->OnDecoded();
        return 0;
      }
      break;
    }
    case FRAME_MSG_TIMER: {
      const auto* t = static_cast<const FrameTimerMsg*>(msg);
      if (t && t->timerId == TIMER_STAY) {
        const u32 frame = hdr->frameId;
        self->FadeOut();
        FrameNotify(frame, GM_UNLOCK_NOTIFY_GONE, 0, 0);
        return 0;
      }
      break;
    }
    case FRAME_MSG_TICK:
      self->OnTick();
      break;
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && m->button == 0) {
        FrameDestroy(hdr->frameId);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      return UiCtlObjectLayout(hdr, msg, param, self);
    case FRAME_MSG_MEASURE:
      return UiCtlObjectMeasure(hdr, msg, param, self);
  }
  return FrameCallBaseProc(hdr, msg, param);
}
