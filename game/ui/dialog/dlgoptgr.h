// The Graphics page of the options window: the display mode (three
// windowed variants, then each full-screen size the adapter offers), its
// refresh rate, multisampling, the UI text size and an overall quality
// slider, over the advanced panel with one control per detailed setting.
// Settings take effect at once on the default graphics device, the map, the
// agent view and post-processing and are stored in their preferences. A new
// display mode that may leave the player without a picture (a full-screen
// size, rate or switch) waits for the player's confirmation in a timeout
// dialog (child 8) for 15 seconds and is reverted without it; a mode the
// device refuses is reverted at once and reported (child 9).
#pragma once

#include <vector>

#include "engine/frame/frame.h"
#include "game/ui/uiapi.h"

constexpr u32 UI_OPT_GR_CHILD_ADVANCED = 0;
constexpr u32 UI_OPT_GR_CHILD_CONFIRM = 8;
constexpr u32 UI_OPT_GR_CHILD_FAILED = 9;
constexpr u32 UI_OPT_GR_CHILD_RESOLUTION = 11;
constexpr u32 UI_OPT_GR_CHILD_REFRESH = 12;
constexpr u32 UI_OPT_GR_CHILD_MULTISAMPLE = 13;
constexpr u32 UI_OPT_GR_CHILD_QUALITY = 14;
constexpr u32 UI_OPT_GR_CHILD_SCALE = 15;

// Children of the advanced panel.
constexpr u32 UI_OPT_ADV_CHILD_FILTERING = 8;
constexpr u32 UI_OPT_ADV_CHILD_POSTPROCESS = 9;
constexpr u32 UI_OPT_ADV_CHILD_VSYNC = 10;
constexpr u32 UI_OPT_ADV_CHILD_PLAYER_RESOLUTION = 11;
constexpr u32 UI_OPT_ADV_CHILD_NO_LOD = 12;
constexpr u32 UI_OPT_ADV_CHILD_AUTO_DETECT = 14;
constexpr u32 UI_OPT_ADV_CHILD_TERRAIN = 15;
constexpr u32 UI_OPT_ADV_CHILD_REFLECTIONS = 16;
constexpr u32 UI_OPT_ADV_CHILD_TEXTURE = 17;
constexpr u32 UI_OPT_ADV_CHILD_SHADOWS = 18;
constexpr u32 UI_OPT_ADV_CHILD_SHADER = 19;
constexpr u32 UI_OPT_ADV_CHILD_FPS = 20;
constexpr u32 UI_OPT_ADV_CHILD_GAMMA = 21;

// Control messages: the page's mode list (param: const UiOptGrModes**);
// the panel reads the settings into its controls again.
constexpr u32 UI_OPT_GR_MSG_GET_MODES = 70;
constexpr u32 UI_OPT_ADV_MSG_RELOAD = 70;

// The advanced panel's notification to the page: its settings were applied.
constexpr u32 UI_OPT_ADV_NOTIFY_APPLIED = 6;

u32 UiOptGraphicsProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 UiOptAdvancedProc(const FrameMsgHeader* hdr, void* msg, void* param);

// One entry of the display-mode list.
struct UiOptGrEntry {
  u32 mode;     // GR_MODE_FULLSCREEN or GR_MODE_WINDOWED
  u32 variant;  // windowed: 0, 1 or 2 (the windowed mode's border metric)
  u32 width;    // full screen; 0 for windowed
  u32 height;
  u32 refreshStart;  // index of the first rate in the refresh table
  u32 refreshCount;  // at least 1
};

struct UiOptGrModes {
  std::vector<UiOptGrEntry> entries;
  std::vector<u32> refresh;  // hertz; 0 the default rate
};

constexpr u32 UI_OPT_GR_WINDOWED_ENTRIES = 3;

// The list the page offers for the adapter's modes: the three windowed
// variants (one default rate each), then one full-screen entry per size of
// at least 800 x 600 at more than 23 bits, by width and height; each size's
// rates are the default one and every kept mode's rate, ascending, a rate
// offered at two depths listed twice.
UiOptGrModes UiOptGraphicsBuildModes(const std::vector<UiDisplayMode>& modes);

// The quality slider's position for the stored settings: terrain quality
// 1, 2 and 3 give 0, 1 and 2, at least 2 while post-processing runs, and 3
// with reflections 3 and shadows 4.
u32 UiOptGraphicsQualityFor(u32 terrainQuality, bool postProcessing, u32 reflections,
                            u32 shadows);

// The settings of a quality preset (0 to 3).
struct UiOptGrPreset {
  u32 terrain;
  u32 reflections;
  u32 shader;
  u32 filtering;
  u32 shadows;
  u32 textureLod;
  bool postProcess;
  u32 playerResolution;
};
UiOptGrPreset UiOptGraphicsPreset(u32 quality);

// The page's mode list as built (tests).
const UiOptGrModes* UiOptGraphicsGetModes(u32 page);
