// The highlight border of slots, rows and candidates.
#include "game/ui/controls/uictlart.h"

#include "base/rtl/file.h"
#include "engine/frame/framecontent.h"

namespace {

constexpr u32 ART_HIGHLIGHT_BOTH = 122683;
constexpr u32 ART_HIGHLIGHT_SELECTED = 122681;
constexpr u32 ART_HIGHLIGHT_HOVER = 122679;
constexpr u32 HIGHLIGHT_TEX_OP = 7;

}  // namespace

u32 UiArtHighlightArt(bool selected, bool highlighted) {
  if (selected && highlighted)
    return ART_HIGHLIGHT_BOTH;
  if (selected)
    return ART_HIGHLIGHT_SELECTED;
  return highlighted ? ART_HIGHLIGHT_HOVER : 0;
}

u32 UiArtAddHighlight(u32 frameId, const float rect[4], u32 layer, bool selected,
                      bool highlighted, HGrModel* outModel) {
  const u32 art = UiArtHighlightArt(selected, highlighted);
  if (!art)
    return 0;
  const float grown[4] = {rect[0] - 2, rect[1] - 2, rect[2] + 2, rect[3] + 2};
  char16_t name[3];
  FileIdToName(art, name);
  FrameAddArtBorder(frameId, grown, name, Coord2u{16, 16}, HIGHLIGHT_TEX_OP, 0, layer, outModel);
  return 1;
}
