// The effect floater: three key tracks evaluated every tick, the image model
// placed by them on content layer 5, the parent told when all have run.
#include "game/ui/game/controls/gmeffectfloater.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/frame/framecontent.h"
#include "engine/gr/grtrans.h"
#include "game/ui/game/gmxpbar.h"

// Named after the file: the library's files compile in batches.
namespace gmeffectfloater_impl {

// Private: param receives the floater object (tests read its state).
constexpr u32 MSG_GET_STATE = 70;

struct Floater {
  u32 frameId = 0;
  float elapsed = 0;
  float duration = 0;
  HGrModel model = nullptr;
  float rect[4] = {0, 0, 0, 0};
  float width = 0, height = 0;
  std::vector<GmFloaterScalarKey> opacity, scale;
  std::vector<GmFloaterPointKey> position;
  float curOpacity = 1, curScale = 1;
  float curPosition[2] = {0, 0};
  bool done = false;
};

Floater* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Floater*>(*hdr->param) : nullptr;
}

template <class Key>
std::vector<Key> Track(const Key* keys, u32 count) {
  std::vector<Key> track;
  if (keys && count)
    track.assign(keys, keys + count);
  GmEffectFloaterTimes(track.data(), u32(track.size()));
  return track;
}

template <class Key>
float Total(const std::vector<Key>& track) {
  return track.empty() ? 0 : track.back().duration;
}

// The key after t (binary search on the times); count when t is at or past
// the last key.
template <class Key>
u32 NextKey(const Key* keys, u32 count, float t) {
  const Key* end = keys + count;
  const Key* next =
      std::upper_bound(keys, end, t, [](float v, const Key& k) { return v < k.duration; });
  return u32(next - keys);
}

void Evaluate(Floater* f) {
  f->curOpacity =
      GmEffectFloaterEvalScalar(f->opacity.data(), u32(f->opacity.size()), f->elapsed, 1);
  f->curScale = GmEffectFloaterEvalScalar(f->scale.data(), u32(f->scale.size()), f->elapsed, 1);
  GmEffectFloaterEvalPoint(f->curPosition, f->position.data(), u32(f->position.size()), f->elapsed);
}

void Paint(const Floater* f, u32 styles) {
  if (!f->model)
    return;
  const float rw = f->rect[2] - f->rect[0];
  const float rh = f->rect[3] - f->rect[1];
  if (!(rw > 0) || !(rh > 0)) {
    LogPrintfAnsi(2, "Effect floater: empty art rectangle (%g, %g, %g, %g), not drawn", f->rect[0],
                  f->rect[1], f->rect[2], f->rect[3]);
    return;
  }
  float size[2] = {f->curScale * f->width, f->curScale * f->height};
  float pos[2] = {f->curPosition[0], f->curPosition[1]};
  if (styles & GM_EFFECT_FLOATER_STYLE_RELATIVE) {
    float ppos[2], psize[2] = {0, 0}, pparent[2];
    u32 anchor = 0;
    if (const u32 parent = FrameGetParent(f->frameId))
      FrameGetGeometry(parent, ppos, psize, pparent, &anchor);
    for (int i = 0; i < 2; ++i) {
      size[i] *= psize[i];
      pos[i] *= psize[i];
    }
  }
  GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
  GrTransformTranslate(GR_TRANSFORM_WORLD, Coord3f{pos[0], pos[1], 0});
  GrTransformScale(GR_TRANSFORM_WORLD, Coord3f{size[0] / rw, size[1] / rh, 1});
  GrTransformTranslate(GR_TRANSFORM_WORLD, Coord3f{-f->rect[0] - rw / 2, -f->rect[1] - rh / 2, 0});
  GrModelSetWorldTransform(f->model, 0);
  const long alpha = std::lround(255 * std::clamp(f->curOpacity, 0.0f, 1.0f));
  const u32 colour = u32(alpha) << 24 | 0xFFFFFF;
  GrModelSetColor(f->model, &colour);
  FrameAddModels(f->frameId, 1, &f->model, GM_EFFECT_FLOATER_LAYER);
}

}  // namespace gmeffectfloater_impl

void GmEffectFloaterTimes(GmFloaterScalarKey* keys, u32 count) {
  float t = 0;
  for (u32 i = 0; i < count; ++i) {
    if (i == 0) {
      keys[i].easing = 0;
    } else {
      t += std::max(keys[i].duration, 0.0f);
    }
    keys[i].duration = t;
  }
}

void GmEffectFloaterTimes(GmFloaterPointKey* keys, u32 count) {
  float t = 0;
  for (u32 i = 0; i < count; ++i) {
    if (i == 0) {
      keys[i].easing = 0;
    } else {
      t += std::max(keys[i].duration, 0.0f);
    }
    keys[i].duration = t;
  }
}

float GmEffectFloaterEvalScalar(const GmFloaterScalarKey* keys, u32 count, float t,
                                float fallback) {
  using namespace gmeffectfloater_impl;
  if (!keys || !count)
    return fallback;
  const u32 n = NextKey(keys, count, t);
  if (n >= count)
    return keys[count - 1].value;
  if (n == 0)
    return keys[0].value;
  const GmFloaterScalarKey& p = keys[n - 1];
  const GmFloaterScalarKey& k = keys[n];
  const float span = k.duration - p.duration;
  const float u = span > 0 ? (t - p.duration) / span : 1;
  switch (k.easing) {
    case 1:
      return p.value + (k.value - p.value) * u;
    case 2:
      return p.value + (k.value - p.value) * u * u * u;
    case 3:
      return p.value + (k.value - p.value) * std::pow(u, 0.33333334f);
    default:
      return p.value;
  }
}

void GmEffectFloaterEvalPoint(float out[2], const GmFloaterPointKey* keys, u32 count, float t) {
  using namespace gmeffectfloater_impl;
  out[0] = out[1] = 0;
  if (!keys || !count)
    return;
  const u32 n = NextKey(keys, count, t);
  const GmFloaterPointKey& last = keys[n >= count ? count - 1 : n];
  if (n >= count || n == 0) {
    out[0] = last.x;
    out[1] = last.y;
    return;
  }
  const GmFloaterPointKey& p = keys[n - 1];
  const float span = last.duration - p.duration;
  const float u = span > 0 ? (t - p.duration) / span : 1;
  const float from[2] = {p.x, p.y};
  const float to[2] = {last.x, last.y};
  GmEffectFloaterInterpolate(out, last.easing, from, to, u);
}

bool GmEffectFloaterGetState(u32 frameId, GmEffectFloaterState* out) {
  using namespace gmeffectfloater_impl;
  if (!out || !FrameIsValid(frameId) || !FrameHasClass(frameId, &GmEffectFloaterProc))
    return false;
  const Floater* f = nullptr;
  FrameSendMessage(frameId, MSG_GET_STATE, nullptr, &f);
  if (!f)
    return false;
  *out = {
      f->elapsed, f->duration, f->curOpacity, f->curScale, {f->curPosition[0], f->curPosition[1]},
      f->done};
  return true;
}

u32 GmEffectFloaterProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmeffectfloater_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* create =
          msg ? static_cast<const GmEffectFloaterCreate*>(*static_cast<void* const*>(msg))
              : nullptr;
      ASSERTMSG(create, "msg.createParam");
      ASSERTMSG(hdr->param && !*hdr->param, "!*hdr.param");
      if (create && hdr->param && !*hdr->param) {
        auto* f = new Floater();
        f->frameId = hdr->frameId;
        f->model = create->model ? GrModelDuplicate(create->model) : nullptr;
        f->rect[0] = create->left;
        f->rect[1] = create->lower;
        f->rect[2] = create->right;
        f->rect[3] = create->upper;
        f->width = create->width;
        f->height = create->height;
        f->opacity = Track(create->opacity, create->opacityCount);
        f->position = Track(create->position, create->positionCount);
        f->scale = Track(create->scale, create->scaleCount);
        f->duration = std::max({Total(f->opacity), Total(f->position), Total(f->scale)});
        Evaluate(f);
        *hdr->param = reinterpret_cast<unsigned_ptr>(f);
        FrameSetMouseFlags(hdr->frameId, 0, u32(-1));
        FrameRegisterMessage(hdr->frameId, FRAME_MSG_TICK);
      }
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_DESTROY:
      if (Floater* f = Of(hdr)) {
        HandleCloseSafe(f->model);
        delete f;
        *hdr->param = 0;
      }
      return FrameCallBaseProc(hdr, msg, param);
  }
  Floater* f = Of(hdr);
  if (!f)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case MSG_GET_STATE:
      if (param)
        *static_cast<const Floater**>(param) = f;
      return 0;
    case FRAME_MSG_TICK: {
      const auto* tick = static_cast<const FrameTickMsg*>(msg);
      if (f->done || !tick)
        return 0;
      f->elapsed += std::max(tick->smoothed, 0.0f);
      if (f->elapsed >= f->duration) {
        f->elapsed = f->duration;
        f->done = true;
      }
      Evaluate(f);
      FrameClearContentLayers(f->frameId, 1u << GM_EFFECT_FLOATER_LAYER);
      if (f->done) {
        FrameUnregisterMessage(f->frameId, FRAME_MSG_TICK);
        FrameNotify(f->frameId, GM_EFFECT_FLOATER_NOTIFY_DONE, 0, 0);
      }
      return 0;
    }
    case FRAME_MSG_PAINT_DONE: {
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & (1u << GM_EFFECT_FLOATER_LAYER)))
        Paint(f, hdr->styles);
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
