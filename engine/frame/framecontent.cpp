// Frame content: ten layers of models per frame, rebuilt on request at the
// next render through paint messages; opacity with timed fades, the
// blinking caret layer and the dimming shade behind modal frames.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "engine/frame/frame.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grsolid.h"

namespace IFrame {

struct ContentPart {
  // fade
  float fadeDuration = 0;
  float fadeElapsed = 0;
  u32 fadeFlags = 0;
  float fadeSource = 0;
  float fadeTarget = 0;
  u32 invalid = 0xFFFFFFFF;
  struct Shade* shade = nullptr;
  std::vector<HGrModel> layers[FRAME_CONTENT_LAYERS];
  float opacity = 1;
  FrameRecord* frame = nullptr;
  TLink queueLink;
  TLink fadeLink;  // the fade list, then the pending-destroy list
};

struct Shade {
  float elapsed = 0;
  HGrModel model = nullptr;
  TLink link;
};

namespace {

constexpr u32 ALL_LAYERS = (1u << FRAME_CONTENT_LAYERS) - 1;
constexpr u32 FRAME_STAGE_LAYERS = 0x20F;  // 0 to 3 and 9: the frame transform
constexpr u32 CLIENT_STAGE_LAYERS = 0x1F0;  // 4 to 8: the client transform
constexpr float CARET_PERIOD = 0.5f;
constexpr float SHADE_SECONDS = 0.25f;
constexpr u32 SHADE_TEXOP = 7;
constexpr u32 SHADE_VALUE = 18;
constexpr u32 SHADE_SORT = 10;
constexpr u32 LAYER_MATERIAL_FLAGS = 0x3E0;

struct ContentState {
  TList<ContentPart> queue{LINK_OFFSET(ContentPart, queueLink)};
  TList<ContentPart> fades{LINK_OFFSET(ContentPart, fadeLink)};
  TList<ContentPart> pendingDestroy{LINK_OFFSET(ContentPart, fadeLink)};
  TList<Shade> shades{LINK_OFFSET(Shade, link)};
  u32 shadeCount = 0;
  HGrMaterial shadeMaterial = nullptr;
  u32 layerInvalid = 0;
  float caretTimer = 0;
  bool caretOn = true;
  ContentPart* caretPart = nullptr;
};
ContentState s_content;

const u32 s_layerColor[FRAME_CONTENT_LAYERS] = {
    0xFF000000, 0xFF202020, 0xFF808080, 0xFFFFFFFF, 0xFF808080,
    0xFF808080, 0xFFFFFFFF, 0xFFFFFFFF, 0x20000000, 0x20000000};

ContentPart* PartOf(FrameRecord* frame) {
  return frame ? frame->content : nullptr;
}

void ReleaseLayer(std::vector<HGrModel>* layer) {
  for (HGrModel model : *layer)
    HandleClose(model);
  layer->clear();
}

// The render list names models without holding them: it is dropped before
// any model goes.
void RemoveLayers(ContentPart* part, u32 mask) {
  for (u32 i = 0; i < FRAME_CONTENT_LAYERS; ++i) {
    if ((mask >> i & 1) && !part->layers[i].empty()) {
      CacheInvalidateRender();
      ReleaseLayer(&part->layers[i]);
    }
  }
}

// Product of the opacities up to and including the nearest popup or overlay.
float EffectiveOpacity(FrameRecord* frame) {
  float e = 1;
  for (; frame; frame = frame->rel.parent) {
    if (frame->content)
      e *= frame->content->opacity;
    if (frame->styles & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY))
      break;
  }
  return std::clamp(e, 0.0f, 1.0f);
}

u8 AlphaOf(float e) {
  return u8(std::lround(255 * e));
}

bool CaretVisible(const ContentPart* part) {
  return part == s_content.caretPart && s_content.caretOn;
}

void ShowCaret(ContentPart* part, bool on) {
  for (HGrModel model : part->layers[FRAME_LAYER_CARET])
    GrModelSetEnabled(model, on);
}

// Applies an effective opacity to the frame and, through their own
// opacities, to the children that are not popups or overlays.
void ApplyOpacity(FrameRecord* frame, float e) {
  u32 id = frame->id;
  u8 a = AlphaOf(e);
  SetState(frame, a == 0 ? FRAME_STATE_TRANSPARENT : 0, a == 0 ? 0 : FRAME_STATE_TRANSPARENT, 0);
  if (!IsLive(id))
    return;
  if (Test(frame, FRAME_STATE_OWN_OPACITY)) {
    Send(frame, FRAME_MSG_OPACITY, &e, nullptr);
    if (!IsLive(id))
      return;
  } else if (ContentPart* part = frame->content) {
    for (auto& layer : part->layers) {
      for (HGrModel model : layer)
        GrModelSetAlpha(model, a);
    }
  }
  for (FrameRecord* child = Relative(frame, FRAME_RELATION_FIRST_CHILD, nullptr); child;
       child = Relative(frame, FRAME_RELATION_NEXT_SIBLING, child)) {
    if (child->styles & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY))
      continue;
    float own = child->content ? child->content->opacity : 1;
    ApplyOpacity(child, std::clamp(e * own, 0.0f, 1.0f));
    if (!IsLive(id))
      return;
  }
}

void Invalidate(FrameRecord* frame, u32 mask) {
  ContentPart* part = PartOf(frame);
  ASSERTMSG(mask, "layerFlags");
  if (!part || !mask)
    return;
  part->invalid |= mask;
  part->queueLink.Unlink();
  s_content.queue.Link(part);
}

void InvalidateTree(FrameRecord* frame) {
  Invalidate(frame, 0xFFFFFFFF);
  for (FrameRecord* child = Relative(frame, FRAME_RELATION_FIRST_CHILD, nullptr); child;
       child = Relative(frame, FRAME_RELATION_NEXT_SIBLING, child))
    InvalidateTree(child);
}

// Positions the models of the layers in mask: layers drawn in the visible
// rectangle by the frame transform, the others by the client transform.
void ApplyTransforms(FrameRecord* frame, u32 mask) {
  ContentPart* part = frame->content;
  for (bool client : {false, true}) {
    u32 stage = mask & (client ? CLIENT_STAGE_LAYERS : FRAME_STAGE_LAYERS);
    if (!stage)
      continue;
    float rect[4];
    StageRect(frame, client, rect);
    LoadDrawTransforms(frame, rect);
    for (u32 i = 0; i < FRAME_CONTENT_LAYERS; ++i) {
      if ((stage >> i & 1) && !part->layers[i].empty())
        GrModelSetTransforms(u32(part->layers[i].size()), part->layers[i].data());
    }
    if (!client && part->shade && part->shade->model && (mask & 1))
      GrModelSetTransform(part->shade->model);
  }
}

void RebuildShade(FrameRecord* frame) {
  Shade* shade = frame->content->shade;
  if (!shade || !s_content.shadeMaterial)
    return;
  CacheInvalidateRender();
  HandleCloseSafe(shade->model);
  float screen[2];
  ScreenDims(screen);
  const float* client = frame->rect.client;
  const float rect[4] = {-client[0], -client[1], screen[0] - client[0], screen[1] - client[1]};
  const float uv0[2] = {0, 0};
  const float uv1[2] = {1, 1};
  shade->model = FrameQuadCreate(rect, uv0, uv1, s_content.shadeMaterial);
  if (shade->model) {
    float c = std::max(0.0f, (SHADE_SECONDS - shade->elapsed) * 4);
    GrModelSetAlpha(shade->model, u8(std::lround(255 * 0.2f * (1 - c * c))));
  }
}

void Rebuild(ContentPart* part) {
  FrameRecord* frame = part->frame;
  u32 id = frame->id;
  const float* fr = frame->rect.frame;
  const float* cr = frame->rect.client;
  float width = cr[2] - cr[0], height = cr[3] - cr[1];
  FramePaintDoneMsg done = {};
  done.invalidLayers = part->invalid & ALL_LAYERS;
  done.width = width;
  done.height = height;
  done.clientRect[2] = width;
  done.clientRect[3] = height;
  const float frameRect[4] = {fr[0] - cr[0], fr[1] - cr[1], fr[2] - cr[0], fr[3] - cr[1]};
  std::copy(frameRect, frameRect + 4, done.frameRect);
  FrameNcGetElements(id, &done.clickElement, &done.trackElement);
  if (NotVisible(frame) || !(fr[2] > fr[0]) || !(fr[3] > fr[1])) {
    RemoveLayers(part, ALL_LAYERS);
    return;
  }
  u32 mask = done.invalidLayers;
  RemoveLayers(part, mask);
  s_content.layerInvalid = mask;
  part->invalid = 0;
  if (mask & 1) {
    RebuildShade(frame);
    FramePaintRecord paint = {0, 0, {frameRect[0], frameRect[1], frameRect[2], frameRect[3]}, 0,
                              nullptr};
    Send(frame, FRAME_MSG_PAINT, &paint, nullptr);
  }
  if (IsLive(id))
    Send(frame, FRAME_MSG_PAINT_DONE, &done, nullptr);
  if (IsLive(id)) {
    ApplyTransforms(frame, mask);
    if (part->invalid & ALL_LAYERS) {
      LogPrintfAnsi(1, "Frame: Cyclical model invalidation detected (layers:%u)",
                    part->invalid & ALL_LAYERS);
    }
  }
  s_content.layerInvalid = 0;
}

// The content part of a frame that may take models in the layer now.
ContentPart* AddTarget(u32 frameId, u32 layer) {
  ASSERTMSG(frameId, "frameId");
  ASSERTMSG(layer < FRAME_CONTENT_LAYERS, "layer < FRAME_CONTENT_LAYERS");
  if (!frameId || layer >= FRAME_CONTENT_LAYERS)
    return nullptr;
  ASSERTMSG(s_content.layerInvalid & 1u << layer, "s_layerInvalid & 1 << layer");
  if (!(s_content.layerInvalid & 1u << layer))
    return nullptr;
  return PartOf(Checked(frameId));
}

// The layer takes the passed reference (own) or a duplicate of it.
void AddToLayer(ContentPart* part, u32 layer, HGrModel model, bool own) {
  if (!model)
    return;
  HGrModel kept = own ? model : HandleDuplicate(model);
  part->layers[layer].push_back(kept);
  if (!Test(part->frame, FRAME_STATE_OWN_OPACITY)) {
    u8 a = AlphaOf(EffectiveOpacity(part->frame));
    if (a < 255)
      GrModelSetAlpha(kept, a);
  }
  if (layer == FRAME_LAYER_CARET && !CaretVisible(part))
    GrModelSetEnabled(kept, 0);
  CacheInvalidateRender();
}

// Hands a new model to the layer, and to the caller when it asks.
void AddNew(ContentPart* part, u32 layer, HGrModel model, HGrModel* outModel) {
  AddToLayer(part, layer, model, !outModel);
  if (outModel)
    *outModel = model;
}

void SnapRect(float out[4], const float rect[4]) {
  for (u32 i = 0; i < 4; ++i)
    out[i] = FrameSnapValue(rect[i]);
}

bool ArtDimsValid(const Coord2u& artDims, const char16_t* artFilename) {
  bool w = MathIsPow2(artDims.x), h = MathIsPow2(artDims.y), order = artDims.x >= artDims.y;
  ASSERTMSG(w, "MathIsPow2(artDims.x)");
  ASSERTMSG(h, "MathIsPow2(artDims.y)");
  ASSERTMSG(order, "artDims.x >= artDims.y");
  ASSERTMSG(artFilename, "artFilename");
  return w && h && order && artFilename;
}

void ReleaseShade(ContentPart* part) {
  if (!part->shade)
    return;
  CacheInvalidateRender();
  HandleCloseSafe(part->shade->model);
  delete part->shade;
  part->shade = nullptr;
  if (!--s_content.shadeCount && s_content.shadeMaterial) {
    HandleClose(s_content.shadeMaterial);
    s_content.shadeMaterial = nullptr;
  }
}

void FadeTo(ContentPart* part, float elapsed);

}  // namespace

void ContentConstruct(FrameRecord* frame) {
  ContentPart* part = new ContentPart;
  part->frame = frame;
  frame->content = part;
  s_content.queue.Link(part);
}

void ContentCreatedHook(FrameRecord* frame) {
  if (!(frame->styles & FRAME_STYLE_MODAL) || !frame->content)
    return;
  if (!s_content.shadeCount++) {
    const u32 black = 0xFF000000;
    HGrTexture texture = GrTextureCreateColorEx(&black, 0);
    u32 op = SHADE_TEXOP, value = SHADE_VALUE;
    s_content.shadeMaterial = GrMaterialCreate(1, &texture, &op, &value, nullptr, nullptr,
                                               LAYER_MATERIAL_FLAGS, SHADE_SORT);
    HandleCloseSafe(texture);
  }
  frame->content->shade = new Shade;
  s_content.shades.Link(frame->content->shade);
}

void ContentStateHook(FrameRecord* frame, u32 newState, u32 changed) {
  ContentPart* part = frame->content;
  if (!part)
    return;
  // A frame left out while it was not visible (hidden, clipped away or
  // fully transparent) has no models: coming back rebuilds its subtree.
  if ((changed & FRAME_STATE_HIDDEN) ||
      ((changed & FRAME_STATE_NOT_VISIBLE) && !(newState & FRAME_STATE_NOT_VISIBLE)))
    InvalidateTree(frame);
  if (changed & FRAME_STATE_FOCUS) {
    bool focus = newState & FRAME_STATE_FOCUS;
    if (s_content.caretPart && s_content.caretPart != part)
      ShowCaret(s_content.caretPart, false);
    s_content.caretTimer = 0;
    s_content.caretOn = true;
    s_content.caretPart = focus ? part : nullptr;
    ShowCaret(part, focus);
  }
}

void ContentRectChanged(FrameRecord* frame, bool resized) {
  if (!frame->content)
    return;
  if (resized) {
    Invalidate(frame, 0xFFFFFFFF);
  } else {
    ApplyTransforms(frame, ALL_LAYERS);
    CacheInvalidateRender();
  }
}

void ContentTeardown(FrameRecord* frame) {
  ContentPart* part = frame->content;
  if (!part)
    return;
  RemoveLayers(part, ALL_LAYERS);
  ReleaseShade(part);
  if (s_content.caretPart == part)
    s_content.caretPart = nullptr;
  frame->content = nullptr;
  delete part;  // its links leave the lists
}

void ContentReset() {
  ASSERTMSG(s_content.queue.Empty() && !s_content.shadeCount, "content lists empty");
  s_content.layerInvalid = 0;
  s_content.caretTimer = 0;
  s_content.caretOn = true;
  s_content.caretPart = nullptr;
}

const std::vector<HGrModel>* ContentLayer(FrameRecord* frame, u32 layer) {
  return frame->content && layer < FRAME_CONTENT_LAYERS ? &frame->content->layers[layer]
                                                         : nullptr;
}

HGrModel ContentShade(FrameRecord* frame) {
  return frame->content && frame->content->shade ? frame->content->shade->model : nullptr;
}

namespace {

void SetOpacityValue(ContentPart* part, float opacity) {
  part->opacity = opacity;
  FrameRecord* frame = part->frame;
  float parentE = 1;
  if (frame->rel.parent && !(frame->styles & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY)))
    parentE = EffectiveOpacity(frame->rel.parent);
  ApplyOpacity(frame, std::clamp(parentE * opacity, 0.0f, 1.0f));
}

void FadeTo(ContentPart* part, float elapsed) {
  part->fadeElapsed = elapsed;
  float t = part->fadeDuration > 0 ? std::min(elapsed / part->fadeDuration, 1.0f) : 1.0f;
  SetOpacityValue(part, part->fadeSource + (part->fadeTarget - part->fadeSource) * t);
}

}  // namespace

}  // namespace IFrame

using namespace IFrame;

void FrameContentTick(float elapsed) {
  // Frames invalidated while painting wait for the next render.
  TList<ContentPart> queued(LINK_OFFSET(ContentPart, queueLink));
  while (ContentPart* part = s_content.queue.Head())
    queued.Link(part);
  while (ContentPart* part = queued.Head()) {
    part->queueLink.Unlink();
    Rebuild(part);
  }
  while (ContentPart* part = s_content.pendingDestroy.Head()) {
    part->fadeLink.Unlink();
    DestroyRecord(part->frame);
  }
  s_content.caretTimer += elapsed;
  if (s_content.caretTimer > CARET_PERIOD) {
    s_content.caretOn = !s_content.caretOn;
    if (s_content.caretPart)
      ShowCaret(s_content.caretPart, s_content.caretOn);
    s_content.caretTimer = 0;
  }
  // A fade may destroy frames or move the focus: work from a local list.
  TList<ContentPart> fades(LINK_OFFSET(ContentPart, fadeLink));
  while (ContentPart* part = s_content.fades.Head())
    fades.Link(part);
  while (ContentPart* part = fades.Head()) {
    s_content.fades.Link(part);
    u32 id = part->frame->id;
    FadeTo(part, part->fadeElapsed + elapsed);
    if (!IsLive(id) || part->fadeElapsed < part->fadeDuration)
      continue;
    if (part->fadeFlags & FRAME_FADE_FOCUS) {
      FrameSetFocus(id);
      if (!IsLive(id))
        continue;
    }
    if (part->fadeFlags & FRAME_FADE_DESTROY)
      s_content.pendingDestroy.Link(part);
    else
      part->fadeLink.Unlink();
  }
  for (Shade* shade = s_content.shades.Head(); shade;) {
    Shade* next = s_content.shades.Next(shade);
    shade->elapsed += elapsed;
    float c = std::max(0.0f, (SHADE_SECONDS - shade->elapsed) * 4);
    if (shade->model)
      GrModelSetAlpha(shade->model, u8(std::lround(255 * 0.2f * (1 - c * c))));
    if (shade->elapsed >= SHADE_SECONDS)
      shade->link.Unlink();
    shade = next;
  }
}

void FrameClearContent(u32 frameId) {
  Invalidate(Checked(frameId), 0xFFFFFFFF);
}

void FrameClearContentLayers(u32 frameId, u32 layerFlags) {
  ASSERTMSG(layerFlags, "flags");
  if (layerFlags)
    Invalidate(Checked(frameId), layerFlags);
}

void FrameSetOpacity(u32 frameId, float opacity) {
  ASSERTMSG(opacity >= 0 && opacity <= 1, "opacity >= 0 && opacity <= 1");
  ContentPart* part = PartOf(Checked(frameId));
  if (!part || !(opacity >= 0 && opacity <= 1) || opacity == part->opacity)
    return;
  if (part->fadeLink.IsLinked() && part->fadeDuration > 0 &&
      part->fadeSource != part->fadeTarget) {
    part->fadeElapsed = part->fadeDuration * (opacity - part->fadeSource) /
                        (part->fadeTarget - part->fadeSource);
  }
  SetOpacityValue(part, opacity);
}

float FrameGetOpacity(u32 frameId) {
  ContentPart* part = PartOf(Checked(frameId));
  return part ? part->opacity : 0;
}

void FrameFadeOpacity(u32 frameId, float sourceOpacity, float targetOpacity, float seconds,
                      u32 flags) {
  bool valid = sourceOpacity >= 0 && sourceOpacity <= 1 && targetOpacity >= 0 &&
               targetOpacity <= 1 && seconds >= 0;
  ASSERTMSG(valid, "0 <= opacity <= 1 && seconds >= 0");
  ContentPart* part = PartOf(Checked(frameId));
  if (!part || !valid)
    return;
  if (flags & FRAME_FADE_FROM_CURRENT)
    sourceOpacity = part->opacity;
  part->fadeSource = sourceOpacity;
  part->fadeTarget = targetOpacity;
  part->fadeDuration = seconds;
  part->fadeFlags = flags;
  if (seconds > 0 && targetOpacity != sourceOpacity)
    part->fadeElapsed = seconds * (part->opacity - sourceOpacity) / (targetOpacity - sourceOpacity);
  else
    part->fadeElapsed = seconds;
  if (!part->fadeLink.IsLinked())
    s_content.fades.Link(part);
}

u32 FrameGetContentModels(u32 frameId, u32 layer, const HGrModel** models) {
  ContentPart* part = PartOf(Checked(frameId));
  if (!part || layer >= FRAME_CONTENT_LAYERS) {
    *models = nullptr;
    return 0;
  }
  *models = part->layers[layer].data();
  return u32(part->layers[layer].size());
}

void FrameAddModels(u32 frameId, u32 count, const HGrModel* models, u32 layer) {
  ContentPart* part = AddTarget(frameId, layer);
  ASSERTMSG(!count || models, "!modelCount || models");
  if (!part || (count && !models))
    return;
  for (u32 i = 0; i < count; ++i)
    AddToLayer(part, layer, models[i], false);
}

void FrameAddModelContent(u32 frameId, const float rect[4], HGrMaterial material,
                          const float uvPos[2], const float uvDims[2], u32 layer,
                          HGrModel* outModel) {
  ContentPart* part = AddTarget(frameId, layer);
  if (!part)
    return;
  float snapped[4];
  SnapRect(snapped, rect);
  const float uvEnd[2] = {uvPos[0] + uvDims[0], uvPos[1] + uvDims[1]};
  AddNew(part, layer, FrameQuadCreate(snapped, uvPos, uvEnd, material), outModel);
}

void FrameAddImageListContent(u32 frameId, const float rect[4], HHandle imageList,
                              u32 imageIndex, u32 layer, HGrModel* outModel) {
  ContentPart* part = AddTarget(frameId, layer);
  if (!part)
    return;
  float texDims[2], texPos[2];
  HGrMaterial material = FrameImageListGetImage(imageList, imageIndex, texDims, texPos);
  if (!material)
    return;
  FrameAddModelContent(frameId, rect, material, texPos, texDims, layer, outModel);
  HandleClose(material);
}

void FrameAddArtContent(u32 frameId, const float rect[4], const char16_t* artFilename,
                        const Coord2u& artDims, const float pixelPos[2], const float pixelSize[2],
                        u32 texOp, u32 value, u32 layer, HGrModel* outModel) {
  ContentPart* part = AddTarget(frameId, layer);
  if (!part || !ArtDimsValid(artDims, artFilename))
    return;
  if (!(rect[2] > rect[0]) || !(rect[3] > rect[1])) {
    if (outModel)
      *outModel = nullptr;
    return;
  }
  float snapped[4];
  SnapRect(snapped, rect);
  AddNew(part, layer,
         FrameArtQuadCreate(snapped, artFilename, artDims, pixelPos, pixelSize, texOp,
                            value | 0x180),
         outModel);
}

void FrameAddArtStretched(u32 frameId, const float rect[4], const float margins[4],
                          const char16_t* artFilename, const Coord2u& artDims, u32 texOp,
                          u32 value, u32 layer, HGrModel* outModel) {
  ContentPart* part = AddTarget(frameId, layer);
  if (!part || !ArtDimsValid(artDims, artFilename))
    return;
  float snapped[4];
  SnapRect(snapped, rect);
  AddNew(part, layer,
         FrameArtStretchedCreate(snapped, margins, artFilename, artDims, texOp, value | 0x180),
         outModel);
}

void FrameAddArtBorder(u32 frameId, const float rect[4], const char16_t* artFilename,
                       const Coord2u& artDims, u32 texOp, u32 value, u32 layer,
                       HGrModel* outModel) {
  const float margins[4] = {artDims.x / 3.0f, artDims.y / 3.0f, artDims.x / 3.0f,
                            artDims.y / 3.0f};
  FrameAddArtStretched(frameId, rect, margins, artFilename, artDims, texOp, value, layer,
                       outModel);
}

void FrameAddColorContent(const FrameColorContent& add) {
  ContentPart* part = AddTarget(add.frameId, add.layer);
  if (!part)
    return;
  float snapped[4];
  SnapRect(snapped, add.rect);
  AddNew(part, add.layer, FrameOutlineCreate(snapped, add.colour, add.patternMask),
         add.outModel);
}

void FrameAddTextContent(u32 frameId, const char16_t* text, u32 count, const float rect[4],
                         u32 layoutFlags, u32 style, u32 fontFlags, u32 colour,
                         FrameTextParams* params, TArray<HGrModel>* outModels, u32 layer) {
  ASSERTMSG(frameId, "frameId");
  ASSERTMSG(text, "text");
  ContentPart* part = AddTarget(frameId, layer);
  if (!part || !text)
    return;
  TArray<HGrModel> models;
  FrameTextLayout(frameId, text, count, rect, layoutFlags, style, fontFlags, colour, params,
                  &models);
  for (HGrModel model : models) {
    AddToLayer(part, layer, model, !outModels);
    if (outModels)
      outModels->Push(model);
  }
}

void FrameAddTextContentEx(u32 frameId, const FrameTextContent& layout) {
  FrameAddTextContent(frameId, layout.text, layout.count, layout.rect, layout.layoutFlags,
                      FRAME_TEXT_STYLE_DEFAULT, layout.fontFlags, 0, layout.params,
                      layout.outModels, FRAME_LAYER_TEXT);
}

void FrameAddTextContentFromRecord(u32 frameId, const FrameTextLayoutRecord& record) {
  FrameTextContent content = {record.text, record.textStyle, {}, record.word1, record.word2, 0,
                              reinterpret_cast<FrameTextParams*>(record.data),
                              static_cast<TArray<HGrModel>*>(record.outList)};
  std::copy(record.rect, record.rect + 4, content.rect);
  FrameAddTextContentEx(frameId, content);
}

// The frame system's own class paints a flat quad in the layer's colour.
u32 IFrame::BasePaint(const FrameMsgHeader* hdr, const FramePaintRecord* add) {
  ASSERTMSG(add->layer < FRAME_CONTENT_LAYERS, "add.layer < arrsize(s_layerColor)");
  if (add->layer >= FRAME_CONTENT_LAYERS)
    return 0;
  ContentPart* part = AddTarget(hdr->frameId, add->layer);
  if (!part)
    return 0;
  HGrMaterial material =
      GrMaterialCreateColorEx(&s_layerColor[add->layer], LAYER_MATERIAL_FLAGS, 0);
  float rect[4];
  SnapRect(rect, add->rect);
  const float uv0[2] = {0, 0};
  const float uv1[2] = {1, 1};
  HGrModel model = FrameQuadCreate(rect, uv0, uv1, material);
  HandleCloseSafe(material);
  AddNew(part, add->layer, model, reinterpret_cast<HGrModel*>(add->outModel));
  return 0;
}
