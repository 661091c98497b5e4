// The skill image's effect children. Each class keeps its image lists from
// its first frame to its last (class init and shutdown); every effect draws
// into its paint rectangle when content layer 0 is rebuilt unless noted.
#include "game/ui/game/controls/gmctlskimageeffect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/framestate.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/controls/ctlprogress.h"
#include "game/ui/controls/uictlprogress.h"
#include "game/ui/game/gmclock.h"

// Named after the file: the library's files compile in batches.
namespace gmctlskimageeffect_impl {

constexpr float CELL_SECONDS = 1.0f / 16;
constexpr u32 ANIMATED_CELLS = 16;
constexpr float INF = std::numeric_limits<float>::infinity();

struct ListSpec {
  u32 format, texOp, value;
  u32 cellW, cellH, artW, artH;
  u32 file;
  u32 count;
};

HFrameImageList MakeList(const ListSpec& s) {
  char16_t art[3];
  FileIdToName(s.file, art);
  return FrameImageListCreate(GrPixelFormat(s.format), s.texOp, s.value, Coord2u{s.cellW, s.cellH},
                              Coord2u{s.artW, s.artH}, art, s.count);
}

void ClassInit(HFrameImageList* list, const ListSpec& spec) {
  ASSERTMSG(!*list, "!sm_imageList");
  if (!*list)
    *list = MakeList(spec);
}

void ClassShutdown(HFrameImageList* list) {
  ASSERTMSG(*list, "sm_imageList");
  HandleCloseSafe(*list);
  *list = nullptr;
}

template <typename T>
T* ObjectOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<T*>(*hdr->param) : nullptr;
}

template <typename T>
T* CreateObject(const FrameMsgHeader* hdr) {
  ASSERTMSG(hdr->param && !*hdr->param, "!*hdr.param");
  if (!hdr->param || *hdr->param)
    return nullptr;
  T* object = new T();
  object->frameId = hdr->frameId;
  *hdr->param = reinterpret_cast<unsigned_ptr>(object);
  return object;
}

template <typename T>
void DestroyObject(const FrameMsgHeader* hdr) {
  delete ObjectOf<T>(hdr);
  if (hdr->param)
    *hdr->param = 0;
}

const FramePaintDoneMsg* PaintOf(const FrameMsgHeader* hdr, void* msg, u32 layerBit) {
  if (hdr->msgId != FRAME_MSG_PAINT_DONE)
    return nullptr;
  const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
  return done && (done->invalidLayers & layerBit) ? done : nullptr;
}

// ---- the static family ----

struct StaticSpec {
  ListSpec list;
  u32 cell;
  bool clearOnCreate;
};

u32 StaticProc(const FrameMsgHeader* hdr, void* msg, void* param, const StaticSpec& spec,
               HFrameImageList* list) {
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      ClassInit(list, spec.list);
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      ClassShutdown(list);
      return 0;
    case FRAME_MSG_CREATE:
      if (spec.clearOnCreate)
        FrameClearContent(hdr->frameId);
      break;
    case FRAME_MSG_PAINT_DONE:
      if (const FramePaintDoneMsg* done = PaintOf(hdr, msg, 1); done && *list)
        FrameAddImageListContent(hdr->frameId, done->clientRect, *list, spec.cell, 0, nullptr);
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

const StaticSpec OVERLAY_A = {{0, 7, 410, 32, 32, 64, 64, 157942, 4}, 3, false};
const StaticSpec OVERLAY_B = {{2, 7, 384, 56, 56, 64, 64, 265557, 1}, 0, false};
const StaticSpec HOVER = {{0, 7, 410, 64, 64, 64, 64, 144753, 1}, 0, true};
const StaticSpec OVERLAY_C = {{0, 7, 410, 32, 32, 64, 64, 157942, 4}, 1, false};
const StaticSpec HIGHLIGHT = {{0, 7, 410, 64, 64, 64, 64, 143776, 1}, 0, false};
const StaticSpec SELECTED = {{2, 7, 410, 56, 56, 64, 64, 265562, 1}, 0, false};

HFrameImageList s_overlayA, s_overlayB, s_hover, s_overlayC, s_highlight, s_selected;

// ---- adrenaline fill ----

const ListSpec ADRENALINE_LIST = {0, 7, 410, 64, 64, 256, 256, 143772, 16};
HFrameImageList s_adrenaline;

struct Adrenaline {
  u32 frameId = 0;
  float fraction = 1;
  u32 cell = 0;
  float cellTime = 0;
  GmCtlSkBlink blink = {INF, 0, false};
};

// Random start of an animated sheet, so that icons side by side differ.
void RandomStart(u32* cell, float* cellTime) {
  *cell = RandomGet() % ANIMATED_CELLS;
  *cellTime = float(RandomGet() % 1024) / 1024.0f * CELL_SECONDS;
}

bool StepCell(u32* cell, float* cellTime, float elapsed) {
  *cellTime += elapsed;
  if (*cellTime < CELL_SECONDS)
    return false;
  *cell = (*cell + 1) % ANIMATED_CELLS;
  *cellTime = 0;
  return true;
}

void PaintAdrenaline(const Adrenaline* a, const float rect[4]) {
  if (!s_adrenaline)
    return;
  float texDims[2], texPos[2];
  HGrMaterial material = FrameImageListGetImage(s_adrenaline, a->cell, texDims, texPos);
  if (!material)
    return;
  const float e = a->blink.solid ? rect[1] : rect[1] + (rect[3] - rect[1]) * a->fraction;
  // The part still to fill, dimmed, above the fill height.
  if (rect[3] > e) {
    const float upper[4] = {rect[0], e, rect[2], rect[3]};
    const float dims[2] = {texDims[0], texDims[1] * (1 - (e - rect[1]) / (rect[3] - rect[1]))};
    HGrModel model = nullptr;
    FrameAddModelContent(a->frameId, upper, material, texPos, dims, 0, &model);
    if (model) {
      GrModelSetAlpha(model, 0x60);
      HandleClose(model);
    }
  }
  // The filled part below it, its texture height scaled by the fraction.
  if (e > rect[1]) {
    const float lower[4] = {rect[0], rect[1], rect[2], e};
    const float pos[2] = {texPos[0], texPos[1] + texDims[1] * (1 - a->fraction)};
    const float dims[2] = {texDims[0], texDims[1] * a->fraction};
    FrameAddModelContent(a->frameId, lower, material, pos, dims, 0, nullptr);
  }
  HandleClose(material);
}

// ---- timer bar ----

struct TimerBar {
  u32 frameId = 0;
};
constexpr u32 BAR_CHILD = 0;
constexpr u32 BAR_STYLES = 0x100;

// ---- unavailable veil ----

constexpr u32 VEIL_FILE = 122685;
HFrameImageList s_veil;

// ---- key cap ----

const ListSpec KEY_LIST = {17, 7, 10, 24, 24, 128, 128, 143032, 22};
HFrameImageList s_keys;
struct KeyCap {
  u32 frameId = 0;
  u32 key = GM_CTL_SK_KEYS;
};

// ---- placeholder ----

const ListSpec LOADING_LIST = {19, 7, 410, 56, 56, 64, 64, 257172, 1};
HFrameImageList s_loading;
struct Loading {
  u32 frameId = 0;
  u32 m_pendingFileId = 0;
};
constexpr u32 LOADING_TIMER = 0;
constexpr float LOADING_POLL_SECONDS = 1;
constexpr float LOADING_FADE_SECONDS = 1.5f;

// ---- cycling ----

const ListSpec CYCLING_LIST = {0, 7, 410, 64, 64, 256, 256, 143774, 16};
HFrameImageList s_cycling;
struct Cycling {
  u32 frameId = 0;
  u32 cell = 0;
  float cellTime = 0;
};

// ---- sweep ----

struct Sweep {
  u32 frameId = 0;
  GmClock clock;
  HGrModel model = nullptr;
};

// ---- requirement marks ----

const ListSpec PROVIDED_LIST = {0, 7, 410, 32, 32, 128, 64, 164476, 6};
const ListSpec REQUIRED_LIST = {0, 7, 410, 32, 32, 128, 64, 164477, 6};
const ListSpec WEAPON_LIST = {19, 7, 410, 21, 64, 128, 128, 158160, 9};
const ListSpec FAILED_LIST = {0, 7, 410, 56, 56, 64, 64, 158162, 1};
HFrameImageList s_providedList, s_requiredList, s_weaponList, s_failedList;
struct Requirements {
  u32 frameId = 0;
  GmCtlSkRequirements marks = {GM_CTL_SK_MARK_NONE, GM_CTL_SK_MARK_NONE, GM_CTL_SK_WEAPON_NONE, 1};
};

void AddCell(u32 frameId, HFrameImageList list, u32 cell, float l, float b, float r, float t) {
  if (!list)
    return;
  const float rect[4] = {l, b, r, t};
  FrameAddImageListContent(frameId, rect, list, cell, 5, nullptr);
}

void PaintMarks(const Requirements* q, const FramePaintDoneMsg* done) {
  const float* rc = done->clientRect;
  const float w = rc[2] - rc[0], h = rc[3] - rc[1];
  const GmCtlSkRequirements& m = q->marks;
  if (m.provided != GM_CTL_SK_MARK_NONE)
    AddCell(q->frameId, s_providedList, GmCtlSkEffectProvidedCell(m.provided),
            rc[2] - w * 4 / 7, rc[3] - h * 4 / 7, rc[2], rc[3]);
  if (m.weapon != GM_CTL_SK_WEAPON_NONE) {
    AddCell(q->frameId, s_weaponList, GmCtlSkEffectWeaponCell(m.weapon), rc[0],
            rc[3] - h * 8 / 7, rc[0] + w * 3 / 8, rc[3]);
    return;
  }
  if (m.target != GM_CTL_SK_MARK_NONE)
    AddCell(q->frameId, s_requiredList, GmCtlSkEffectTargetCell(m.target), rc[0],
            rc[3] - h * 4 / 7, rc[0] + w * 4 / 7, rc[3]);
}

}  // namespace gmctlskimageeffect_impl

u32 GmCtlSkEffectOverlayAProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskimageeffect_impl;
  return StaticProc(hdr, msg, param, OVERLAY_A, &s_overlayA);
}
u32 GmCtlSkEffectOverlayBProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskimageeffect_impl;
  return StaticProc(hdr, msg, param, OVERLAY_B, &s_overlayB);
}
u32 GmCtlSkEffectHoverProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskimageeffect_impl;
  return StaticProc(hdr, msg, param, HOVER, &s_hover);
}
u32 GmCtlSkEffectOverlayCProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskimageeffect_impl;
  return StaticProc(hdr, msg, param, OVERLAY_C, &s_overlayC);
}
u32 GmCtlSkEffectHighlightProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskimageeffect_impl;
  return StaticProc(hdr, msg, param, HIGHLIGHT, &s_highlight);
}
u32 GmCtlSkEffectSelectedProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskimageeffect_impl;
  return StaticProc(hdr, msg, param, SELECTED, &s_selected);
}

void GmCtlSkBlinkStart(GmCtlSkBlink* blink, float seconds) {
  using namespace gmctlskimageeffect_impl;
  blink->countdown = std::max(seconds, 0.0f);
  blink->nextBlink = std::min(blink->countdown, 4.0f);
  blink->solid = false;
}

bool GmCtlSkBlinkTick(GmCtlSkBlink* blink, float elapsed, float* step) {
  using namespace gmctlskimageeffect_impl;
  if (step)
    *step = 0;
  if (std::isinf(blink->countdown))
    return false;  // no countdown running
  if (blink->countdown > 0)
    blink->countdown -= elapsed;
  if (blink->countdown <= 0) {
    blink->countdown = 0;
    const bool changed = !blink->solid;
    blink->solid = true;
    return changed;
  }
  if (blink->countdown > blink->nextBlink)
    return false;
  // The blinking speeds up towards the end.
  blink->solid = !blink->solid;
  const float s = std::clamp(blink->countdown / 8, 1.0f / 16, 1.0f / 3);
  blink->nextBlink = std::max(blink->countdown - s, 0.0f);
  if (step)
    *step = s;
  return true;
}

u32 GmCtlSkEffectAdrenalineProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskimageeffect_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      ClassInit(&s_adrenaline, ADRENALINE_LIST);
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      ClassShutdown(&s_adrenaline);
      return 0;
    case FRAME_MSG_CREATE:
      if (Adrenaline* a = CreateObject<Adrenaline>(hdr)) {
        RandomStart(&a->cell, &a->cellTime);
        FrameRegisterMessage(hdr->frameId, FRAME_MSG_TICK);
      }
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      DestroyObject<Adrenaline>(hdr);
      return FrameCallBaseProc(hdr, msg, param);
  }
  Adrenaline* a = ObjectOf<Adrenaline>(hdr);
  if (!a)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_TICK: {
      const auto* tick = static_cast<const FrameTickMsg*>(msg);
      const float elapsed = tick ? tick->smoothed : 0;
      bool redraw = StepCell(&a->cell, &a->cellTime, elapsed);
      redraw |= GmCtlSkBlinkTick(&a->blink, elapsed, nullptr);
      if (redraw)
        FrameClearContentLayers(a->frameId, 1);
      return 0;
    }
    case FRAME_MSG_PAINT_DONE:
      if (const FramePaintDoneMsg* done = PaintOf(hdr, msg, 1))
        PaintAdrenaline(a, done->clientRect);
      break;
    case GM_CTL_SK_ADRENALINE_MSG_FRACTION: {
      float value = 0;
      if (msg)
        value = *static_cast<const float*>(msg);
      value = std::isnan(value) ? 0 : std::clamp(value, 0.0f, 1.0f);
      if (value != a->fraction) {
        a->fraction = value;
        FrameClearContentLayers(a->frameId, 1);
      }
      return 0;
    }
    case GM_CTL_SK_ADRENALINE_MSG_COUNTDOWN:
      ASSERTMSG(msg, "seconds");
      if (msg) {
        GmCtlSkBlinkStart(&a->blink, *static_cast<const float*>(msg));
        FrameClearContentLayers(a->frameId, 1);
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmCtlSkEffectTimerBarProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskimageeffect_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      if (CreateObject<TimerBar>(hdr)) {
        const u32 bar = FrameCreate(hdr->frameId, BAR_STYLES, BAR_CHILD, &UiCtlProgressThinProc,
                                    nullptr, nullptr);
        if (bar) {
          FrameSetMouseFlags(bar, 0, u32(-1));
          FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_MAX,
                           FrameMsgValue(GM_CTL_SK_TIMER_BAR_MAXIMUM), nullptr);
          FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_CURRENT, FrameMsgValue(0), nullptr);
        }
        FrameRegisterMessage(hdr->frameId, FRAME_MSG_TICK);
      }
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      DestroyObject<TimerBar>(hdr);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_LAYOUT: {
      const auto* m = static_cast<const FrameLayoutMsg*>(msg);
      const u32 bar = FrameGetChild(hdr->frameId, BAR_CHILD);
      if (m && bar) {
        const float avail[2] = {m->width, m->height};
        float measured[2] = {0, 0};
        FrameMeasure(measured, bar, avail);
        const float unit = FrameGetUnitScale() > 0 ? FrameGetUnitScale() : 1;
        const float width = m->width * 0.85f;
        const float pos[2] = {(m->width - width) / 2, std::floor(m->height * 0.04f / unit) * unit};
        const float size[2] = {width, std::min(measured[1], m->height)};
        FrameSetRect(bar, pos, size);
      }
      break;
    }
    case GM_CTL_SK_TIMER_BAR_MSG_COLOUR:
      if (const u32 bar = FrameGetChild(hdr->frameId, BAR_CHILD))
        FrameSendMessage(bar, UI_CTL_PROGRESS_THIN_MSG_COLOR, msg, nullptr);
      return 0;
    case GM_CTL_SK_TIMER_BAR_MSG_TIME: {
      const u32 bar = FrameGetChild(hdr->frameId, BAR_CHILD);
      const auto* time = static_cast<const float*>(msg);
      if (!bar || !time)
        return 0;
      const float remaining = time[0], total = time[1];
      const u32 maximum = GM_CTL_SK_TIMER_BAR_MAXIMUM;
      float rate = 0;
      u32 value = 0;
      if (std::isinf(remaining) && remaining > 0) {
        value = maximum;
      } else if (!(total > 0)) {
        LogPrintfAnsi(2, "SkillImage: timer bar with a total of %g s drawn empty", double(total));
      } else {
        value = u32(std::clamp(std::floor(remaining / total * float(maximum)), 0.0f,
                               float(maximum)));
        rate = -float(maximum) / total;
      }
      u32 current = 0;
      FrameSendMessage(bar, CTL_PROGRESS_MSG_GET_CURRENT, nullptr, &current);
      if (value > current)
        FrameSendMessage(bar, UI_CTL_PROGRESS_THIN_MSG_FLASH, nullptr, nullptr);
      FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_CURRENT, FrameMsgValue(value), nullptr);
      FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_RATE, &rate, nullptr);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmCtlSkEffectUnavailableProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskimageeffect_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
      ASSERTMSG(!s_veil, "!sm_imageList");
      if (s_veil)
        return 0;
      s_veil = FrameImageListCreateBlank(GR_FORMAT_ARGB_8888, 7, 410, Coord2u{56, 56});
      if (!s_veil)
        return 0;
      const u32 cell = FrameImageListAllocIndex(s_veil);
      char16_t name[3];
      FileIdToName(VEIL_FILE, name);
      if (HGrTexture texture = GrTextureCreateFromFile(name, 48)) {
        FrameImageListBlitRect(s_veil, cell, texture, Coord2u{0, 0}, 0, 0);
        HandleClose(texture);
      }
      return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
      ClassShutdown(&s_veil);
      return 0;
    case FRAME_MSG_PAINT_DONE:
      if (const FramePaintDoneMsg* done = PaintOf(hdr, msg, 1); done && s_veil) {
        HGrModel model = nullptr;
        FrameAddImageListContent(hdr->frameId, done->clientRect, s_veil, 0, 0, &model);
        if (model) {
          const u32 tint = GM_CTL_SK_UNAVAILABLE_TINT;
          GrModelSetColor(model, &tint);
          HandleClose(model);
        }
      }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

bool GmCtlSkEffectKeyCell(u32 k, u32* cell) {
  using namespace gmctlskimageeffect_impl;
  if (k >= 49 && k <= 57)
    *cell = k - 49;
  else if (k >= 96 && k <= 104)
    *cell = k - 96;
  else if (k >= 32 && k <= 43)
    *cell = k - 22;
  else if (k == 48 || k == 95)
    *cell = 9;
  else
    return false;
  return true;
}

u32 GmCtlSkEffectKeyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskimageeffect_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      ClassInit(&s_keys, KEY_LIST);
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      ClassShutdown(&s_keys);
      return 0;
    case FRAME_MSG_CREATE:
      CreateObject<KeyCap>(hdr);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      DestroyObject<KeyCap>(hdr);
      return FrameCallBaseProc(hdr, msg, param);
  }
  KeyCap* k = ObjectOf<KeyCap>(hdr);
  if (!k)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE: {
      u32 cell = 0;
      if (const FramePaintDoneMsg* done = PaintOf(hdr, msg, 1);
          done && s_keys && GmCtlSkEffectKeyCell(k->key, &cell))
        FrameAddImageListContent(k->frameId, done->clientRect, s_keys, cell, 0, nullptr);
      break;
    }
    case FRAME_MSG_MEASURE: {
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      if (m && m->outDims) {
        m->outDims[0] = std::min(m->availWidth, 24.0f);
        m->outDims[1] = std::min(m->availHeight, 24.0f);
      }
      return 0;
    }
    case GM_CTL_SK_KEY_MSG_SET: {
      const u32 key = FrameMsgValueOf(msg);
      ASSERTMSG(key <= GM_CTL_SK_KEYS, "key <= KEYS");
      if (key <= GM_CTL_SK_KEYS && key != k->key) {
        k->key = key;
        FrameClearContentLayers(k->frameId, 1);
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmCtlSkEffectLoadingProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskimageeffect_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      ClassInit(&s_loading, LOADING_LIST);
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      ClassShutdown(&s_loading);
      return 0;
    case FRAME_MSG_CREATE: {
      const auto* file = FrameCreateParamAs<u32>(msg);
      ASSERTMSG(file && *file, "m_pendingFileId");
      if (Loading* l = CreateObject<Loading>(hdr)) {
        l->m_pendingFileId = file ? *file : 0;
        FrameSetTimer(hdr->frameId, LOADING_TIMER, LOADING_POLL_SECONDS);
      }
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      DestroyObject<Loading>(hdr);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_PAINT_DONE:
      if (const FramePaintDoneMsg* done = PaintOf(hdr, msg, 1); done && s_loading)
        FrameAddImageListContent(hdr->frameId, done->clientRect, s_loading, 0, 0, nullptr);
      break;
    case FRAME_MSG_TIMER: {
      Loading* l = ObjectOf<Loading>(hdr);
      const auto* timer = static_cast<const FrameTimerMsg*>(msg);
      if (!l || !timer || timer->timerId != LOADING_TIMER)
        break;
      if (FileIdExists(nullptr, l->m_pendingFileId, 0))
        FrameFadeOpacity(l->frameId, 1, 0, LOADING_FADE_SECONDS, FRAME_FADE_DESTROY);
      else
        FrameSetTimer(l->frameId, LOADING_TIMER, LOADING_POLL_SECONDS);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmCtlSkEffectCyclingProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskimageeffect_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      ClassInit(&s_cycling, CYCLING_LIST);
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      ClassShutdown(&s_cycling);
      return 0;
    case FRAME_MSG_CREATE:
      if (Cycling* c = CreateObject<Cycling>(hdr)) {
        RandomStart(&c->cell, &c->cellTime);
        FrameRegisterMessage(hdr->frameId, FRAME_MSG_TICK);
      }
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      DestroyObject<Cycling>(hdr);
      return FrameCallBaseProc(hdr, msg, param);
  }
  Cycling* c = ObjectOf<Cycling>(hdr);
  if (!c)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_TICK: {
      const auto* tick = static_cast<const FrameTickMsg*>(msg);
      if (StepCell(&c->cell, &c->cellTime, tick ? tick->smoothed : 0))
        FrameClearContentLayers(c->frameId, 1);
      return 0;
    }
    case FRAME_MSG_PAINT_DONE:
      if (const FramePaintDoneMsg* done = PaintOf(hdr, msg, 1); done && s_cycling)
        FrameAddImageListContent(c->frameId, done->clientRect, s_cycling, c->cell, 0, nullptr);
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmCtlSkEffectSweepProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskimageeffect_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      if (Sweep* s = CreateObject<Sweep>(hdr)) {
        GmClockConstruct(&s->clock, 0);
        const float unit[4] = {0, 0, 1, 1};
        s->model = GmClockCreateModel(&s->clock, unit);
      }
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      if (Sweep* s = ObjectOf<Sweep>(hdr)) {
        HandleCloseSafe(s->model);
        GmClockDestroy(&s->clock);
      }
      DestroyObject<Sweep>(hdr);
      return FrameCallBaseProc(hdr, msg, param);
  }
  Sweep* s = ObjectOf<Sweep>(hdr);
  if (!s)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE:
      if (const FramePaintDoneMsg* done = PaintOf(hdr, msg, 1); done && s->model) {
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformScale(GR_TRANSFORM_WORLD, Coord3f{done->width, done->height, 1});
        GrModelSetWorldTransform(s->model, 0);
        FrameAddModels(s->frameId, 1, &s->model, 0);
      }
      break;
    case FRAME_MSG_TICK: {
      const auto* tick = static_cast<const FrameTickMsg*>(msg);
      if (!GmClockAdvance(&s->clock, tick ? tick->smoothed : 0)) {
        FrameUnregisterMessage(s->frameId, FRAME_MSG_TICK);
        FrameNotify(s->frameId, GM_CTL_SK_SWEEP_NOTIFY_DONE, 0, 0);
      }
      return 0;
    }
    case GM_CTL_SK_SWEEP_MSG_SET: {
      const auto* time = static_cast<const float*>(msg);
      if (!time)
        return 0;
      float remaining = time[0], total = time[1];
      if (!(total > 0) || std::isinf(total)) {
        LogPrintfAnsi(2, "SkillImage: sweep with a total of %g s drawn empty", double(total));
        total = 0;
      }
      float elapsed = total - remaining;
      if (!(elapsed > 0))
        elapsed = 0;
      GmClockSet(&s->clock, std::min(elapsed, total), total);
      FrameRegisterMessage(s->frameId, FRAME_MSG_TICK);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmCtlSkEffectProvidedCell(u32 mark) {
  using namespace gmctlskimageeffect_impl;
  static const u32 cells[6] = {3, 0, 1, 2, 4, 5};
  ASSERTMSG(mark < 6, "providedMark < arrsize");
  return cells[std::min<u32>(mark, 5)];
}
u32 GmCtlSkEffectWeaponCell(u32 mark) {
  using namespace gmctlskimageeffect_impl;
  static const u32 cells[9] = {3, 0, 4, 2, 5, 7, 8, 6, 1};
  ASSERTMSG(mark < 9, "weaponMark < arrsize");
  return cells[std::min<u32>(mark, 8)];
}
u32 GmCtlSkEffectTargetCell(u32 mark) {
  using namespace gmctlskimageeffect_impl;
  static const u32 cells[5] = {3, 0, 1, 2, 4};
  ASSERTMSG(mark < 5, "targetMark < arrsize");
  return cells[std::min<u32>(mark, 4)];
}

u32 GmCtlSkEffectRequirementsProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlskimageeffect_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      ClassInit(&s_providedList, PROVIDED_LIST);
      ClassInit(&s_requiredList, REQUIRED_LIST);
      ClassInit(&s_weaponList, WEAPON_LIST);
      ClassInit(&s_failedList, FAILED_LIST);
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      ClassShutdown(&s_providedList);
      ClassShutdown(&s_requiredList);
      ClassShutdown(&s_weaponList);
      ClassShutdown(&s_failedList);
      return 0;
    case FRAME_MSG_CREATE:
      CreateObject<Requirements>(hdr);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      DestroyObject<Requirements>(hdr);
      return FrameCallBaseProc(hdr, msg, param);
  }
  Requirements* q = ObjectOf<Requirements>(hdr);
  if (!q)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (!done)
        break;
      if ((done->invalidLayers & 1) && q->marks.failed && s_failedList)
        FrameAddImageListContent(q->frameId, done->clientRect, s_failedList, 0, 0, nullptr);
      if (done->invalidLayers & 0x20)
        PaintMarks(q, done);
      break;
    }
    case GM_CTL_SK_REQ_MSG_GET_FAILED:
      if (param)
        *static_cast<u32*>(param) = q->marks.failed;
      return 0;
    case GM_CTL_SK_REQ_MSG_SET: {
      const auto* m = static_cast<const GmCtlSkRequirements*>(msg);
      u32 changed = 0;
      if (m) {
        ASSERTMSG(m->weapon <= GM_CTL_SK_WEAPON_NONE, "weaponMark <= 9");
        const GmCtlSkRequirements& o = q->marks;
        if (m->provided != o.provided || m->target != o.target || m->weapon != o.weapon ||
            m->failed != o.failed) {
          q->marks = *m;
          FrameClearContentLayers(q->frameId, 1 | 0x20);
          changed = 1;
        }
      }
      if (param)
        *static_cast<u32*>(param) = changed;
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
