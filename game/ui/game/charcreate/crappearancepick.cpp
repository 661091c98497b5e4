// A pick group of the appearance step and its thumbnails. The group keeps
// which of its thumbnails need a new look: a change of the sex or the
// profession changes every thumbnail at once (refresh), a change of another
// property reloads them one by one on timer 0, every 1/32 s (reload); a
// closed group does either when it next opens.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/time.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framestate.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlanimsel.h"
#include "game/ui/game/charcreate/crappearance.h"
#include "game/ui/game/charcreate/crcontext.h"
#include "game/ui/game/charcreate/crlabelart.h"
#include "game/ui/game/controls/gmdoll.h"
#include "game/ui/uiapi.h"

// Named after the file: the library's files compile in batches.
namespace crappearancepick_impl {

constexpr u32 LOAD_TIMER = 0;
constexpr float LOAD_INTERVAL = 0.03125f;
constexpr u32 FADE_TIMER = 0;
constexpr float FADE_INTERVAL = 1.0f / 60.0f;
constexpr float FADE_SECONDS = 0.5f;
constexpr float CLOSED_BACKGROUND = 0.1f;
constexpr float SELECTION_INSET_X = 8.1f;
constexpr float SELECTION_INSET_Y = 7.1f;
constexpr float SPRING_SECONDS = 0.075f;
constexpr float MAX_DELAY = 2;
constexpr u32 THUMB_STYLES = 0x18200;
constexpr u32 THUMB_PART_MASK = u32(-16);
constexpr u32 KEY_FIRST = 28;
constexpr u32 KEY_LAST = 31;
constexpr u32 LABEL_STYLE = 8;
constexpr u32 LABEL_COLOR = 0xFFFFEAB8;
constexpr u32 LABEL_FLAGS = 16;
constexpr u32 PANEL_ART = 164437;
constexpr u32 TEX_OP_BLEND = 7;
constexpr s32 LAYER_BACKGROUND = 0;
constexpr s32 LAYER_THUMB = 1;
constexpr s32 LAYER_LABEL = 1;
constexpr s32 LAYER_THUMB_GROWN = 2;
constexpr s32 LAYER_SELECTION = 4;
constexpr u32 READ_STATE = FRAME_MSG_EX + 100;

u32 LabelText(u32 property) {
  switch (property) {
    case CHAR_APPEARANCE_HAIR_STYLE:
      return 415;
    case CHAR_APPEARANCE_HAIR_COLOR:
      return 416;
    case CHAR_APPEARANCE_SKIN:
      return 417;
    default:
      return 419;
  }
}

void PlaySound(u32 fileId) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  UiPlaySound(name, false);
}

// ---- the pick group ----

struct Pick {
  u32 frameId;
  CrContext* context;
  u32 property;
  u32 viewMode;
  bool open = false;
  bool refreshNeeded = false;
  bool reloadNeeded = false;
  u32 next = 0;
  u32 state = CR_STATE_APPEARANCE;
};

Pick* PickOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Pick*>(*hdr->param) : nullptr;
}

u32 Thumb(const Pick* p, u32 i) { return FrameGetChild(p->frameId, CR_PICK_CHILD_THUMB + i); }

u32 Count(const Pick* p) { return CrAppearancePickCount(p->context, p->property); }

s32 CurrentIndex(const Pick* p) {
  return s32(CrAppearanceValueToIndex(p->property,
                                      CrContextGetAppearanceValue(p->context, p->property),
                                      CrContextGetChapterIndex(p->context),
                                      CrContextGetSex(p->context),
                                      CrContextGetProfession(p->context)));
}

float GroupHeight(u32 frame) {
  float rect[4];
  FrameGetRect(rect, frame);
  return rect[3] - rect[1];
}

void SendWord(const Pick* p, u32 i) {
  if (u32 thumb = Thumb(p, i))
    FrameSendMessage(thumb, DOLL_MSG_APPEARANCE,
                     FrameMsgValue(CrAppearanceThumbWord(p->context, p->property, i)), nullptr);
}

void LoadNext(Pick* p) {
  if (p->next >= Count(p))
    return;
  FrameSetTimer(p->frameId, LOAD_TIMER, LOAD_INTERVAL);
  SendWord(p, p->next);
  ++p->next;
}

void Restart(Pick* p) {
  p->reloadNeeded = false;
  FrameKillTimer(p->frameId, LOAD_TIMER);
  p->next = 0;
  LoadNext(p);
}

void PlaceSelection(const Pick* p) {
  const u32 selection = FrameGetChild(p->frameId, CR_PICK_CHILD_SELECTION);
  if (!selection)
    return;
  // A look whose value is none of the shown choices has no ring.
  const s32 index = CurrentIndex(p);
  const bool shown = index >= 0 && u32(index) < Count(p);
  FrameShow(selection, shown);
  if (!shown)
    return;
  float cell[2];
  CrAppearancePickCellPos(GroupHeight(p->frameId), u32(index), cell);
  const float pos[2] = {cell[0] - SELECTION_INSET_X, cell[1] - SELECTION_INSET_Y};
  const float size[2] = {CR_SELECTION_SIZE, CR_SELECTION_SIZE};
  FrameSetRect(selection, pos, size);
}

void HideSurplus(const Pick* p, u32 count) {
  for (u32 i = count; i < CR_APPEARANCE_THUMBS; ++i)
    if (u32 thumb = Thumb(p, i))
      FrameShow(thumb, false);
}

void Select(const Pick* p) {
  PlaceSelection(p);
  const u32 count = Count(p);
  const s32 index = CurrentIndex(p);
  for (u32 i = 0; i < count; ++i)
    if (u32 thumb = Thumb(p, i))
      FrameSendMessage(thumb, CR_THUMB_MSG_SELECT, FrameMsgValue(s32(i) == index ? 1 : 0),
                       nullptr);
  HideSurplus(p, count);
}

void Refresh(Pick* p) {
  p->refreshNeeded = false;
  const u32 count = Count(p);
  for (u32 i = 0; i < count; ++i)
    SendWord(p, i);
  Select(p);
}

void Fade(u32 frame, float from, float to) {
  if (frame)
    FrameFadeOpacity(frame, from, to, FADE_SECONDS, 0);
}

void OnState(Pick* p, bool open) {
  p->open = open;
  const u32 background = FrameGetChild(p->frameId, CR_PICK_CHILD_BACKGROUND);
  const u32 selection = FrameGetChild(p->frameId, CR_PICK_CHILD_SELECTION);
  if (p->state != CR_STATE_APPEARANCE || !background || !selection)
    return;
  const u32 count = Count(p);
  const CrThumbFade fade = open ? CrThumbFade{0, 1, FADE_SECONDS} : CrThumbFade{1, 0, FADE_SECONDS};
  for (u32 i = 0; i < count; ++i) {
    const u32 thumb = Thumb(p, i);
    if (!thumb)
      continue;
    FrameSendMessage(thumb, CR_THUMB_MSG_FADE, const_cast<CrThumbFade*>(&fade), nullptr);
    if (open) {
      FrameShow(thumb, true);
      float delay = RandomFloatRange(0, MAX_DELAY);
      FrameSendMessage(thumb, DOLL_MSG_DELAY, &delay, nullptr);
    }
  }
  HideSurplus(p, count);
  if (open) {
    if (p->refreshNeeded)
      Refresh(p);
    if (p->reloadNeeded)
      Restart(p);
    Fade(background, CLOSED_BACKGROUND, 1);
    Fade(selection, 0, 1);
    FrameSetFocus(p->frameId);
  } else {
    Fade(background, 1, CLOSED_BACKGROUND);
    Fade(selection, 1, 0);
  }
}

void OnKey(Pick* p, u32 key) {
  const s32 next = CrAppearanceArrowIndex(key, CurrentIndex(p), Count(p));
  if (next >= 0)
    CrContextSetAppearanceValue(p->context, p->property, u32(next));
}

void PickCreate(Pick* p) {
  const u32 frame = p->frameId;
  const u32 label = FrameCreate(frame, 0, CR_PICK_CHILD_LABEL, &CtlTextProc,
                                const_cast<char16_t*>(TextEncode(LabelText(p->property))),
                                u"Label");
  if (label) {
    FrameSetTextStyle(label, LABEL_STYLE);
    u32 colour = LABEL_COLOR;
    FrameSendMessage(label, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
    FrameSendMessage(label, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(LABEL_FLAGS), nullptr);
    FrameAddClass(label, &CrLabelArtProc, 0);
    // Over the background, which would hide it on a shared layer.
    FrameSetLayer(label, LAYER_LABEL);
  }
  for (u32 i = 0; i < CR_APPEARANCE_THUMBS; ++i) {
    char16_t name[8];
    char ascii[8];
    std::snprintf(ascii, sizeof ascii, "Face%u", i + 1);
    for (u32 k = 0; k < sizeof ascii; ++k)
      name[k] = char16_t(ascii[k]);
    CrThumbCreate create = {p->context, p->property, i};
    const u32 thumb =
        FrameCreate(frame, THUMB_STYLES, CR_PICK_CHILD_THUMB + i, &CrAppearanceThumbProc, &create,
                    name);
    if (!thumb)
      continue;
    FrameSetLayer(thumb, LAYER_THUMB);
    GmDollView view = {p->viewMode, 1};
    FrameSendMessage(thumb, DOLL_MSG_VIEW, &view, nullptr);
    FrameSendMessage(thumb, DOLL_MSG_PART_MASK, FrameMsgValue(THUMB_PART_MASK), nullptr);
    GmDollMouse mouse = {0, 0, p->viewMode};
    FrameSendMessage(thumb, DOLL_MSG_MOUSE, &mouse, nullptr);
    FrameShow(thumb, false);
    FrameInvalidateLayout(thumb);
  }
  if (const u32 background = FrameCreate(frame, 0, CR_PICK_CHILD_BACKGROUND,
                                         &CrPickBackgroundProc, nullptr, u"Background")) {
    FrameSetLayer(background, LAYER_BACKGROUND);
    FrameSetOpacity(background, CLOSED_BACKGROUND);
  }
  if (const u32 selection = FrameCreate(frame, 0, CR_PICK_CHILD_SELECTION,
                                        &UiCtlAnimSelectionProc, nullptr, u"Selection")) {
    FrameSetOpacity(selection, 0);
    FrameSetLayer(selection, LAYER_SELECTION);
    FrameSetMouseFlags(selection, 0, u32(-1));
  }
  for (u32 msgId : {CR_MSG_APPEARANCE_CHANGED, CR_MSG_SEX_CHANGED, CR_MSG_PROFESSION_CHANGED,
                    CR_MSG_STATE_CHANGED})
    FrameRegisterMessage(frame, msgId);
  FrameSetForm(frame, CR_PICK_FORM);
  if (u32 first = Thumb(p, 0))
    FrameSendMessage(first, CR_THUMB_MSG_SELECT, FrameMsgValue(1), nullptr);
  for (u32 key = KEY_FIRST; key <= KEY_LAST; ++key)
    FrameAddKeyBinding(frame, key, FRAME_KEY_IGNORE_MODIFIERS);
  // The grown thumbnail is the current choice's, under the selection ring,
  // from the start (not only after the next change).
  Select(p);
}

// ---- the thumbnail ----

struct ThumbObject {
  u32 property;
  CrContext* context;
  CrThumbOpacity opacity = {FADE_SECONDS, 0, 0, FADE_SECONDS};
  u32 frameId;
  bool hover = false;
  u32 index;
  MathSmooth1 offset = {SPRING_SECONDS, 0, 0, 0};
  MathSmooth1 size = {SPRING_SECONDS, CR_THUMB_SIZE, CR_THUMB_SIZE, 0};
  bool selected = false;
  float placed[3] = {-1, -1, -1};  // x, y and side last placed
};

ThumbObject* ThumbOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<ThumbObject*>(*hdr->param) : nullptr;
}

void Grow(ThumbObject* t, bool grown) {
  t->offset.target = grown ? CR_THUMB_GROWN_OFFSET : 0;
  t->size.target = grown ? CR_THUMB_GROWN_SIZE : CR_THUMB_SIZE;
  FrameSetLayer(t->frameId, grown ? LAYER_THUMB_GROWN : LAYER_THUMB);
}

void ShowOpacity(ThumbObject* t) {
  float o = CrThumbOpacityAt(t->opacity);
  FrameSendMessage(t->frameId, DOLL_MSG_LEVEL, &o, nullptr);
  FrameSetOpacity(t->frameId, o);
}

void Place(ThumbObject* t) {
  float cell[2];
  CrAppearancePickCellPos(GroupHeight(FrameGetParent(t->frameId)), t->index, cell);
  const float pos[2] = {cell[0] - t->offset.value, cell[1] - t->offset.value};
  const float side = t->size.value;
  if (pos[0] == t->placed[0] && pos[1] == t->placed[1] && side == t->placed[2])
    return;
  t->placed[0] = pos[0];
  t->placed[1] = pos[1];
  t->placed[2] = side;
  const float size[2] = {side, side};
  FrameSetRect(t->frameId, pos, size);
}

}  // namespace crappearancepick_impl

bool CrAppearancePickGetState(u32 groupFrame, CrPickState* out) {
  using namespace crappearancepick_impl;
  const Pick* p = nullptr;
  if (!FrameIsValid(groupFrame) || !FrameHasClass(groupFrame, &CrAppearancePickProc))
    return false;
  FrameSendMessage(groupFrame, READ_STATE, nullptr, &p);
  if (!p)
    return false;
  *out = {p->property, p->open, p->refreshNeeded, p->reloadNeeded, p->next, p->state};
  return true;
}

bool CrAppearanceThumbGetState(u32 thumbFrame, CrThumbState* out) {
  using namespace crappearancepick_impl;
  const ThumbObject* t = nullptr;
  if (!FrameIsValid(thumbFrame) || !FrameHasClass(thumbFrame, &CrAppearanceThumbProc))
    return false;
  FrameSendMessage(thumbFrame, READ_STATE, nullptr, &t);
  if (!t)
    return false;
  *out = {t->index, t->selected, t->hover, t->opacity, t->offset.target, t->size.target};
  return true;
}

u32 CrAppearancePickProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace crappearancepick_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      const auto* create = FrameCreateParamAs<CrPickCreate>(msg);
      ASSERTMSG(create && create->context, "msg.createParam");
      if (!hdr->param || *hdr->param || !create || !create->context)
        return 0;
      auto* p = new Pick{hdr->frameId, create->context, create->property, create->viewMode};
      *hdr->param = reinterpret_cast<unsigned_ptr>(p);
      PickCreate(p);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete PickOf(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return 0;
  }
  Pick* p = PickOf(hdr);
  if (!p)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case READ_STATE:
      if (param)
        *static_cast<const Pick**>(param) = p;
      return 0;
    case FRAME_MSG_KEY_DOWN: {
      const auto* key = static_cast<const FrameKeyMsg*>(msg);
      if (!key || !p->open || key->key < KEY_FIRST || key->key > KEY_LAST)
        break;
      OnKey(p, key->key);
      return 1;
    }
    case FRAME_MSG_LAYOUT: {
      // The background covers the group.
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      if (u32 background = FrameGetChild(p->frameId, CR_PICK_CHILD_BACKGROUND); background && l) {
        const float pos[2] = {0, 0};
        const float size[2] = {l->width, l->height};
        FrameSetRect(background, pos, size);
      }
      PlaceSelection(p);
      break;
    }
    case FRAME_MSG_MEASURE: {
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      if (!m || !m->outDims)
        break;
      const u32 rows = (Count(p) + CR_APPEARANCE_COLUMNS - 1) / CR_APPEARANCE_COLUMNS;
      m->outDims[0] = CR_PICK_WIDTH;
      m->outDims[1] = float(rows) * CR_PICK_CELL + CR_PICK_EXTRA_HEIGHT;
      return 0;
    }
    case FRAME_MSG_TIMER: {
      const auto* t = static_cast<const FrameTimerMsg*>(msg);
      if (t && t->timerId == LOAD_TIMER) {
        LoadNext(p);
        return 0;
      }
      break;
    }
    case CR_PICK_MSG_OPEN:
      OnState(p, FrameMsgValueOf(msg) != 0);
      return 0;
    case CR_MSG_APPEARANCE_CHANGED: {
      const u32 property = msg ? *static_cast<const u32*>(msg) : CHAR_APPEARANCES;
      if (property == p->property)
        Select(p);
      if (property != CHAR_APPEARANCE_HEIGHT && property != CHAR_APPEARANCE_PROFESSION) {
        p->reloadNeeded = true;
        if (p->open)
          Restart(p);
      }
      return 0;
    }
    case CR_MSG_SEX_CHANGED:
    case CR_MSG_PROFESSION_CHANGED:
      p->refreshNeeded = true;
      FrameInvalidateLayout(p->frameId);
      if (p->open)
        Refresh(p);
      return 0;
    case CR_MSG_STATE_CHANGED: {
      p->state = CrContextGetState(p->context);
      if (p->state != CR_STATE_APPEARANCE)
        return 0;
      OnState(p, p->open);
      Select(p);
      const u32 count = Count(p);
      for (u32 i = 0; i < count; ++i)
        if (u32 thumb = Thumb(p, i))
          FrameInvalidateLayout(thumb);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 CrAppearanceThumbProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace crappearancepick_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &GmDollProc;
      return 0;
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      const auto* create = FrameCreateParamAs<CrThumbCreate>(msg);
      ASSERTMSG(create && create->context, "msg.createParam");
      if (!hdr->param || *hdr->param || !create || !create->context)
        return 0;
      auto* t = new ThumbObject();
      t->property = create->property;
      t->context = create->context;
      t->frameId = hdr->frameId;
      t->index = create->index;
      *hdr->param = reinterpret_cast<unsigned_ptr>(t);
      FrameRegisterMessage(hdr->frameId, FRAME_MSG_TICK);
      FrameSendMessage(hdr->frameId, DOLL_MSG_APPEARANCE,
                       FrameMsgValue(CrAppearanceThumbWord(t->context, t->property, t->index)),
                       nullptr);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete ThumbOf(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return 0;
  }
  ThumbObject* t = ThumbOf(hdr);
  if (!t)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case READ_STATE:
      if (param)
        *static_cast<const ThumbObject**>(param) = t;
      return 0;
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & 1u)) {
        const float* r = done->frameRect;
        const float rect[4] = {r[0] - 2.5f, r[1] - 2.5f, r[2] + 2.5f, r[3] + 2.5f};
        char16_t name[FILE_ID_MAX_PATH];
        FileIdToName(CR_THUMB_ART, name);
        const float pos[2] = {0, 0};
        const float size[2] = {64, 64};
        FrameAddArtContent(hdr->frameId, rect, name, Coord2u{64, 64}, pos, size, TEX_OP_BLEND, 0,
                           0, nullptr);
      }
      break;
    }
    case FRAME_MSG_MOUSE_DOWN:
      CrContextSetAppearanceValue(t->context, t->property, t->index);
      PlaySound(CR_THUMB_SOUND);
      break;
    case FRAME_MSG_MOUSE_OVER:
      t->hover = FrameMsgValueOf(msg) != 0;
      if (!t->selected)
        Grow(t, t->hover);
      break;
    case FRAME_MSG_TIMER: {
      const auto* timer = static_cast<const FrameTimerMsg*>(msg);
      if (!timer || timer->timerId != FADE_TIMER)
        break;
      t->opacity.elapsed = std::min(t->opacity.elapsed + timer->elapsed, t->opacity.duration);
      ShowOpacity(t);
      if (t->opacity.elapsed < t->opacity.duration)
        FrameSetTimer(hdr->frameId, FADE_TIMER, FADE_INTERVAL);
      return 0;
    }
    case FRAME_MSG_TICK: {
      const auto* tick = static_cast<const FrameTickMsg*>(msg);
      const float dt = tick ? tick->smoothed : 0;
      MathSmoothDamp1(&t->offset, dt);
      MathSmoothDamp1(&t->size, dt);
      Place(t);
      break;
    }
    case CR_THUMB_MSG_SELECT: {
      const bool selected = FrameMsgValueOf(msg) != 0;
      if (selected != t->selected) {
        t->selected = selected;
        Grow(t, selected);
      }
      return 0;
    }
    case CR_THUMB_MSG_FADE: {
      const auto* fade = static_cast<const CrThumbFade*>(msg);
      if (!fade)
        return 0;
      CrThumbOpacityRestart(&t->opacity, *fade);
      FrameKillTimer(hdr->frameId, FADE_TIMER);
      FrameSetTimer(hdr->frameId, FADE_TIMER, FADE_INTERVAL);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 CrPickBackgroundProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace crappearancepick_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_BORDERS:
      if (param) {
        // {left, bottom, right, top}
        const float borders[4] = {13, 13, 11, 10};
        std::copy(borders, borders + 4, static_cast<float*>(param));
      }
      return 0;
    case FRAME_MSG_HIT_TEST:
      return 0;
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & 1u)) {
        char16_t name[FILE_ID_MAX_PATH];
        FileIdToName(PANEL_ART, name);
        FrameAddArtBorder(hdr->frameId, done->frameRect, name, Coord2u{128, 128}, 7, 0, 0,
                          nullptr);
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
