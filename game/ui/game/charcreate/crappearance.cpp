// The appearance frame: four pick groups in two columns, the one under the
// mouse open. Also the pure rules of the step: the grid's cells, the arrow
// keys, the thumbnails' looks and their opacity animation.
#include "game/ui/game/charcreate/crappearance.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "game/char/charcli.h"
#include "game/ui/game/charcreate/crcontext.h"

// Named after the file: the library's files compile in batches.
namespace crappearance_impl {

constexpr u32 KEY_DOWN = 28;
constexpr u32 KEY_LEFT = 29;
constexpr u32 KEY_RIGHT = 30;
constexpr u32 KEY_UP = 31;
constexpr float CELL_X0 = 8;
constexpr float CELL_TOP = 23;
constexpr float SIDE_MARGIN = 20;
constexpr float TOP_MARGIN = 36;
constexpr float GROUP_GAP = 40;

struct Group {
  u32 child;
  const char16_t* name;
  u32 property;
  u32 viewMode;
};
// In creation order.
constexpr Group GROUPS[CR_APPEARANCE_GROUPS] = {
    {CR_APPEARANCE_CHILD_SKIN, u"SkinColor", CHAR_APPEARANCE_SKIN, 3},
    {CR_APPEARANCE_CHILD_HAIR_STYLE, u"HairStyle", CHAR_APPEARANCE_HAIR_STYLE, 5},
    {CR_APPEARANCE_CHILD_HAIR_COLOR, u"HairColor", CHAR_APPEARANCE_HAIR_COLOR, 5},
    {CR_APPEARANCE_CHILD_FACE, u"FaceType", CHAR_APPEARANCE_FACE, 4},
};

struct Appearance {
  u32 frameId;
  CrContext* context;
};

Appearance* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Appearance*>(*hdr->param) : nullptr;
}

void Open(u32 frame, u32 child, bool open) {
  if (u32 group = FrameGetChild(frame, child))
    FrameSendMessage(group, CR_PICK_MSG_OPEN, FrameMsgValue(open ? 1 : 0), nullptr);
}

void Create(Appearance* a) {
  for (const Group& g : GROUPS) {
    CrPickCreate create = {a->context, g.property, g.viewMode};
    FrameCreate(a->frameId, FRAME_STYLE_PARENT_RELAYOUT, g.child, &CrAppearancePickProc, &create,
                g.name);
  }
  FrameSetForm(a->frameId, CR_APPEARANCE_FORM);
  FrameRegisterMessage(a->frameId, CR_MSG_SEX_CHANGED);
  FrameRegisterMessage(a->frameId, CR_MSG_PROFESSION_CHANGED);
  FrameRegisterMessage(a->frameId, FRAME_MSG_HOVER);
  for (u32 child = 0; child < CR_APPEARANCE_GROUPS; ++child)
    if (u32 group = FrameGetChild(a->frameId, child))
      FrameInvalidateLayout(group);
  Open(a->frameId, CR_APPEARANCE_CHILD_HAIR_STYLE, true);
}

// The group that is the hovered frame or holds it opens; the others close.
// A frame outside the groups changes nothing.
void OnHover(Appearance* a, u32 hovered) {
  if (!hovered)
    return;
  u32 opened = CR_APPEARANCE_GROUPS;
  for (u32 child = 0; child < CR_APPEARANCE_GROUPS && opened == CR_APPEARANCE_GROUPS; ++child) {
    const u32 group = FrameGetChild(a->frameId, child);
    if (group && FrameIsAncestor(group, hovered))
      opened = child;
  }
  if (opened == CR_APPEARANCE_GROUPS)
    return;
  for (u32 child = 0; child < CR_APPEARANCE_GROUPS; ++child)
    Open(a->frameId, child, child == opened);
}

// Two columns from the top: hair style over hair colour on the left, face
// over skin colour on the right.
void PlaceColumn(u32 frame, u32 upperChild, u32 lowerChild, bool right, float w, float h) {
  const u32 upper = FrameGetChild(frame, upperChild);
  const u32 lower = FrameGetChild(frame, lowerChild);
  if (!upper || !lower)
    return;
  const float unbounded[2] = {0, 0};
  float upperSize[2], lowerSize[2];
  FrameMeasure(upperSize, upper, unbounded);
  FrameMeasure(lowerSize, lower, unbounded);
  const float upperPos[2] = {right ? w - SIDE_MARGIN - upperSize[0] : SIDE_MARGIN,
                             h - TOP_MARGIN - upperSize[1]};
  const float lowerPos[2] = {right ? w - SIDE_MARGIN - lowerSize[0] : SIDE_MARGIN,
                             upperPos[1] - GROUP_GAP - lowerSize[1]};
  FrameSetRect(upper, upperPos, upperSize);
  FrameSetRect(lower, lowerPos, lowerSize);
}

}  // namespace crappearance_impl

void CrAppearancePickCellPos(float groupHeight, u32 i, float out[2]) {
  using namespace crappearance_impl;
  out[0] = float(i % CR_APPEARANCE_COLUMNS) * CR_PICK_CELL + CELL_X0;
  out[1] = groupHeight - float(i / CR_APPEARANCE_COLUMNS + 1) * CR_PICK_CELL - CELL_TOP;
}

s32 CrAppearanceArrowIndex(u32 key, s32 index, u32 count) {
  using namespace crappearance_impl;
  const s32 n = s32(std::min(count, CR_APPEARANCE_THUMBS));
  if (n == 0)
    return -1;
  const s32 columns = s32(CR_APPEARANCE_COLUMNS);
  const s32 l = index >= 0 && index < n ? index : 0;
  s32 next;
  switch (key) {
    case KEY_DOWN:
      next = l + columns;
      if (next >= n)
        next = l % columns;
      break;
    case KEY_LEFT:
      next = l - 1;
      if (next < 0)
        next = n - 1;
      break;
    case KEY_RIGHT:
      next = l + 1;
      if (next >= n)
        next = 0;
      break;
    case KEY_UP:
      next = l - columns;
      if (next < 0) {
        next += (n + columns - 1) / columns * columns;
        if (next >= n)
          next -= columns;
      }
      break;
    default:
      return -1;
  }
  ASSERTMSG(next >= 0 && next < n, "newValue >= 0 && newValue < (signed)valueCount");
  return std::clamp(next, 0, n - 1);
}

u32 CrAppearancePickCount(const CrContext* context, u32 property) {
  const u32 count =
      CrAppearanceValueCount(property, CrContextGetChapterIndex(context), CrContextGetSex(context),
                             CrContextGetProfession(context));
  return std::min(count, CR_APPEARANCE_THUMBS);
}

u32 CrAppearanceThumbWord(const CrContext* context, u32 property, u32 index) {
  const s32 value =
      CrAppearanceIndexToValue(property, index, CrContextGetChapterIndex(context),
                               CrContextGetSex(context), CrContextGetProfession(context));
  const u32 field = CharCliAppearancePack(property, -1);
  const u32 height = CharCliAppearancePack(CHAR_APPEARANCE_HEIGHT, -1);
  u32 word = CrContextGetAppearance(context);
  word = (word & ~field) | (CharCliAppearancePack(property, value) & field);
  return word | height;
}

float CrThumbOpacityAt(const CrThumbOpacity& anim) {
  if (!(anim.duration > 0))
    return anim.to;
  const float t = std::clamp(anim.elapsed / anim.duration, 0.0f, 1.0f);
  return anim.from + t * (anim.to - anim.from);
}

void CrThumbOpacityRestart(CrThumbOpacity* anim, const CrThumbFade& fade) {
  const float shown = CrThumbOpacityAt(*anim);
  anim->from = fade.from;
  anim->to = fade.to;
  anim->duration = std::max(fade.duration, 0.0f);
  // Where the new curve passes the opacity shown now; a flat curve has no
  // such place and starts at its end.
  if (fade.to == fade.from) {
    anim->elapsed = anim->duration;
    return;
  }
  const float elapsed = anim->duration * (shown - fade.from) / (fade.to - fade.from);
  anim->elapsed = std::clamp(elapsed, 0.0f, anim->duration);
}

u32 CrAppearanceGroupProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace crappearance_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      auto* context = msg ? *static_cast<CrContext* const*>(msg) : nullptr;
      ASSERTMSG(context, "msg.createParam");
      if (!hdr->param || *hdr->param || !context)
        return 0;
      auto* a = new Appearance{hdr->frameId, context};
      *hdr->param = reinterpret_cast<unsigned_ptr>(a);
      Create(a);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return 0;
  }
  Appearance* a = Of(hdr);
  if (!a)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_HOVER:
      if (msg)
        OnHover(a, static_cast<const FrameHoverMsg*>(msg)->newFrameId);
      return 0;
    case FRAME_MSG_LAYOUT: {
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      if (l) {
        PlaceColumn(a->frameId, CR_APPEARANCE_CHILD_HAIR_STYLE, CR_APPEARANCE_CHILD_HAIR_COLOR,
                    false, l->width, l->height);
        PlaceColumn(a->frameId, CR_APPEARANCE_CHILD_FACE, CR_APPEARANCE_CHILD_SKIN, true,
                    l->width, l->height);
      }
      break;
    }
    case CR_MSG_SEX_CHANGED:
    case CR_MSG_PROFESSION_CHANGED:
      FrameInvalidateLayout(a->frameId);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
