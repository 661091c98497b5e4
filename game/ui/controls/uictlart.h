// The highlight border the game draws around a selected or hovered slot,
// list row or candidate. It lives with the skins, which are the lowest
// layer that draws it; the icon windows above reach it through uiicon.h.
#pragma once

#include "base/rtl/types.h"
#include "engine/gr/grmodel.h"

// The highlight border around a selected or highlighted slot: the
// rectangle grown by 2 units, art by state; nothing (0) with neither.
u32 UiArtAddHighlight(u32 frameId, const float rect[4], u32 layer, bool selected,
                      bool highlighted, HGrModel* outModel);
// The art a highlight uses, 0 for none.
u32 UiArtHighlightArt(bool selected, bool highlighted);
