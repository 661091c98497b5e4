// The character selector's pure parts: the region picture of a card and the
// decorative strip's vertices. The selector itself is UiChSelectorProc
// (uichselect.h): a thin owner of the card carousel that keeps one card per
// slot, renders each visible character into one of at most
// UI_CH_SELECTOR_TARGETS render targets of 128 x 128 round robin, and
// shows only the card frame where the device has no render targets.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "game/ui/char/uichselect.h"

constexpr u32 UI_CH_SELECTOR_TARGETS = 8;
constexpr u32 UI_CH_SELECTOR_REGIONS = 27;

// The archive file of a card's background: by the region of the summary's
// map; region 7's picture for a summary that does not parse, a map id of
// 877 or above or a region of 27 or above.
u32 UiChSelectorRegionPicture(const UiCharRecord& record);
// Tests answer the region of a map; null reads the mission table.
using UiChSelectorRegionProc = u32 (*)(u32 mapId);
void UiChSelectorSetRegionProc(UiChSelectorRegionProc proc);

// Eight vertices (x, y, z, u, v) of the strip across a frame W x H.
void UiChSelectorStripVertices(float W, float H, std::vector<float>* out);
