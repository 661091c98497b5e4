// The placement container: an invisible frame of the game view that keeps
// its children against the side of the screen it sits on. When the player
// or the layout moves it towards an edge or a corner, its anchor bits
// follow (UiPlacementGetAnchor) and every child is placed against that
// edge, or centred on an axis with no bit. The frame queue (uiframequeue.h)
// stacks on it. Frame coordinates grow upward, so the top edge is the far
// one: a child anchored there stands at y = H - h.
#pragma once

#include "engine/frame/frame.h"

// Anchor bits, kept in the class's data word (0 at creation).
constexpr u32 UI_PLACEMENT_LEFT = 0x2;
constexpr u32 UI_PLACEMENT_BOTTOM = 0x4;
constexpr u32 UI_PLACEMENT_RIGHT = 0x8;
constexpr u32 UI_PLACEMENT_TOP = 0x10;

// Control messages. Create: msg UiPlacementChild*, param u32* the new
// child's frame id. Destroy: msg the child id. Get: msg the child id,
// param u32* its frame id.
constexpr u32 UI_PLACEMENT_MSG_CREATE_CHILD = 70;
constexpr u32 UI_PLACEMENT_MSG_DESTROY_CHILD = 71;
constexpr u32 UI_PLACEMENT_MSG_GET_CHILD = 72;
// Styles every child receives besides its own.
constexpr u32 UI_PLACEMENT_CHILD_STYLES = 0x300;

struct UiPlacementChild {
  u32 styles;
  u32 childId;
  FrameProc proc;
  void* createParam;
};

u32 UiPlacementContainerProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Where a child of size `child` stands in a container of size `container`
// with anchor bits `anchor`.
void UiPlacementChildPos(u32 anchor, const float container[2], const float child[2],
                         float outPos[2]);
