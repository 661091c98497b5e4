// The card carousel: a row of large picture cards drawn as textured quads
// in a private perspective view, standing on a shallow arc. Cards fade in
// one after another with a flip, grow under the pointer or when selected,
// scroll while the pointer rests near an edge and follow the selection.
// The owner fills the carousel with control messages and hears about hover
// (notify 6), selection (notify 7) and clicks on disabled cards (notify 8).
//
// The geometry (arc, card positions, scroll limit, the keyboard search) is
// exposed as plain functions so that it can be checked without a device.
// Interface thread only.
#pragma once

#include <vector>

#include "base/rtl/mathutil.h"
#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmatrix.h"
#include "engine/gr/grmodel.h"

// The create parameter of the carousel frame.
struct UiCardSelectParams {
  float cardWidth;       // full card width in view units (the view is 2 wide)
  float cardHeight;
  float arcEndDepth;     // depth of the arc's two ends
  float arcBulgeDepth;   // depth term of the arc's middle; captions are measured there
  float textResolution;  // divisor of the caption box in pixels
  u32 visibleCards;      // card positions the arc spans; at least 2
};

// Control messages.
constexpr u32 UI_CARD_MSG_ADD = 70;           // msg: const UiCardSelectAdd*
constexpr u32 UI_CARD_MSG_CLEAR = 71;
constexpr u32 UI_CARD_MSG_DISABLE = 72;       // msg value: card index
constexpr u32 UI_CARD_MSG_ENABLE = 73;        // msg value: card index
constexpr u32 UI_CARD_MSG_GET_SELECTION = 74; // msg: s32* (-1 none)
constexpr u32 UI_CARD_MSG_IN_VIEW = 75;       // msg value: card index; param: u32*
constexpr u32 UI_CARD_MSG_RESTART_FADE = 76;
constexpr u32 UI_CARD_MSG_SET_SELECTION = 77; // msg value: card index (-1 none)
constexpr u32 UI_CARD_MSG_SET_PICTURE = 78;   // msg: const UiCardSelectPicture*
constexpr u32 UI_CARD_MSG_SET_CAPTION = 79;   // msg: const UiCardSelectCaption*

// Notifications to the owner.
constexpr u32 UI_CARD_NOTIFY_HIGHLIGHT = 6;  // param: const UiCardSelectNotify* {over, index}
constexpr u32 UI_CARD_NOTIFY_SELECT = 7;     // param: const UiCardSelectNotify* {confirm, index}
constexpr u32 UI_CARD_NOTIFY_DISABLED = 8;   // value: card index

// Card flags.
constexpr u32 UI_CARD_FLAG_APPEARED = 0x01;
constexpr u32 UI_CARD_FLAG_ENABLED = 0x02;
constexpr u32 UI_CARD_FLAG_HIGHLIGHT = 0x04;
constexpr u32 UI_CARD_FLAG_SELECTED = 0x08;
constexpr u32 UI_CARD_FLAG_VERTICAL = 0x10;
constexpr u32 UI_CARD_FLAG_VISIBLE = 0x20;

// Sounds.
constexpr u32 UI_CARD_SOUND_APPEAR = 175326;
constexpr u32 UI_CARD_SOUND_HIGHLIGHT = 175324;
constexpr u32 UI_CARD_SOUND_SELECT = 175330;

struct UiCardSelectAdd {
  u32 enabled;
  HGrMaterial material;  // the carousel takes its own reference
  float u0, v0, u1, v1;
};
struct UiCardSelectPicture {
  u32 index;
  HGrMaterial material;
};
struct UiCardSelectCaption {
  u32 index;
  u32 flags;  // bit 0: vertical caption
  u32 frameId;
  const char16_t* codedText;
};
struct UiCardSelectNotify {
  u32 flag;  // over the card (6) or confirm (7)
  u32 index;
};

u32 UiCardSelectProc(const FrameMsgHeader* hdr, void* msg, void* param);

// What a carousel holds (tests and tools): its parameters, the selected
// card (-1 none) and each card's flags; false for a frame that is no
// carousel.
struct UiCardSelectView {
  UiCardSelectParams params;
  s32 selected;
  std::vector<u32> cardFlags;
  std::vector<float> captionDepths;  // each card's caption origin z (0 before it is built)
};
// A caption stands this far before its card's face, toward the camera, so
// that the face never hides it whatever the device's depth compare.
constexpr float UI_CARD_CAPTION_LIFT = 0.002f;
bool UiCardSelectGetView(u32 frameId, UiCardSelectView* out);

// ---- Geometry -----------------------------------------------------------

// Arc parameter of card i of n with v visible positions and scroll s.
float UiCardSelectCardParam(u32 n, u32 v, u32 i, float s);
// The scroll limit L; negative when the row never scrolls.
float UiCardSelectScrollLimit(u32 n, u32 v);
// Keeps value and target of the scroll within -L..L (0 when the row cannot
// scroll: L < 0 or n <= v - 2).
void UiCardSelectClampScroll(u32 n, u32 v, MathSmooth1* scroll);

struct UiCardSelectArc {
  std::vector<Coord3f> points;  // v - 1 control points, left to right
  float viewWidth = 2;
  float fieldOfView = 1.308997f;
};
// Builds the arc for a frame of the given aspect (width / height). With two
// visible positions the arc is a single point at the centre.
void UiCardSelectBuildArc(const UiCardSelectParams& params, float aspect, UiCardSelectArc* arc);
// Position and tangent of the arc at t (0..1).
void UiCardSelectEvalArc(const UiCardSelectArc& arc, float t, Coord3f* position,
                         Coord3f* tangent);
// The keyboard search: from `selected` (-1 none) forward or backward with
// wrapping, at most n steps, the first card whose enabled[] is true; -1
// when none.
s32 UiCardSelectSearch(const std::vector<bool>& enabled, s32 selected, bool forward);

// The corner decoration's mesh (archive file UI_CARD_MESH_FILE, built from
// content/models/card_corner.mesh): "QCM1", vertex, index and group counts,
// nine 32-bit words a vertex (position, group, normal, texture) and 16-bit
// indices, little-endian. The parse refuses a file whose sizes disagree,
// whose group count is not 4 or whose indices or groups are out of range.
constexpr u32 UI_CARD_MESH_FILE = 164396;
constexpr u32 UI_CARD_MESH_GROUPS = 4;
constexpr u32 UI_CARD_MESH_VERTEX_WORDS = 9;
struct UiCardMesh {
  std::vector<u32> vertices;  // UI_CARD_MESH_VERTEX_WORDS a vertex
  std::vector<u16> indices;
};
bool UiCardSelectParseMesh(const void* data, u32 bytes, UiCardMesh* mesh);
