// The performance display: one of the core's performance graphs at a time,
// drawn over the finished frame while debug mode 1 is on. Each graph shows
// its series as polylines over a value grid (the newest sample overwrites
// the oldest at a moving position), ten value labels, a legend and the
// graph's toggles, which the player switches with keys ('0'..'9', 'a'..'z');
// Tab cycles between the graphs.
//
// Everything is drawn pre-transformed from memory. The labels are written
// once per layout in the graphics core's built-in font, into textures of
// 16-texel rows.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "engine/gr/dx9/dxcontext.h"
#include "engine/gr/grddi.h"

class CGpuTexture;

constexpr u32 DX_PERF_LABEL_WIDTH = 128;
constexpr u32 DX_PERF_ROW_HEIGHT = 16;
constexpr u32 DX_PERF_PANEL_WIDTH = 120;

struct DxPerfLineVertex {
  float x, y, z, rhw;
  u32 color;
};
struct DxPerfTextVertex {
  float x, y, z, rhw;
  u32 color;
  float u, v;
};

class CIGrFont;

// Writes `rows` texts in `font` into `coverage` (width 128, one byte per
// texel, rows of 16 texels top-down: row i at y = 16 i); 0 is clear, 255
// full. Text wider than a row is cut off at its right edge.
void IDxPerfWriteLabels(CIGrFont* font, u8* coverage, u32 rows, const std::u16string* texts);

struct DxPerfLabels {
  CGpuTexture* texture = nullptr;  // null when it could not be made
  std::vector<DxPerfTextVertex> quads;
};

struct DxPerfGraph {
  u32 id = 0;
  u32 width = 0, height = 0;  // back buffer the layout was made for
  float left = 0, bottom = 0, right = 0, top = 0;
  std::vector<DxPerfLineVertex> lines;
  DxPerfLabels values, titles, series, toggles;
  float min = 0, max = 1;
  std::u16string title;
  std::vector<std::u16string> seriesNames, toggleNames;
  std::vector<u32> colors;
  u32 toggleState = 0;
  bool dirty = true;
  std::vector<std::vector<DxPerfLineVertex>> rings;
  u32 writePosition = 0;
};

struct DxPerfDisplay {
  u32 selected = 0;
  std::vector<DxPerfGraph*> graphs = {nullptr};  // by graph id; entry 0 stays null
  bool on = true;
  CIGrFont* font = nullptr;  // the labels' font, made on the first layout
};

// Command 14.
u32 IDxPerfDisplayCommand(DxDeviceContext* context, const DdiCmdPerfDisplay& cmd);
// Command 30: one sample of every series of a graph.
u32 IDxPerfDisplaySample(DxDeviceContext* context, const DdiCmdPerfGraphSample& cmd);
// Command 28 for id type 6.
void IDxPerfDisplayReleaseGraph(DxDeviceContext* context, u32 graphId);
void IDxPerfDisplayCycle(DxPerfDisplay* display, bool backwards);
void IDxPerfDisplayChar(DxPerfDisplay* display, u32 character);
// Lays out (when needed) and draws the selected graph in a scene of its own.
void IDxPerfDisplayDraw(DxDeviceContext* context);
// The display over the frame with the overlay's states, the draw state
// forgotten afterwards (present and read-back).
void IDxPerfDisplayOverlay(DxDeviceContext* context);
void IDxPerfDisplayDestroy(DxDeviceContext* context);
// The value labels of a range, as the display writes them.
std::u16string IDxPerfValueLabel(float min, float max, u32 k);
