#include "engine/gr/dx9/dxperf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/mathutil.h"
#include "engine/gr/dx9/dxdraw.h"
#include "engine/gr/dx9/dxexec.h"
#include "engine/gr/dx9/dxstate.h"
#include "engine/gr/grfont.h"
#include "engine/gr/grid.h"
#include "platform/gpu/gpu_device.h"

namespace {

constexpr u32 kLineFvf = GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE;
constexpr u32 kTextFvf = GPU_FVF_XYZRHW | GPU_FVF_DIFFUSE | (1u << GPU_FVF_TEXCOUNT_SHIFT);
constexpr u32 kWhite = 0xFFFFFFFF;
constexpr u32 kGrid = 0xFF7F7F7F;
constexpr u32 kClearToggle = 0xFFC0C0C0;
constexpr u32 kToggleRow = 20;
constexpr u32 kMaxToggles = 32;

void Line(std::vector<DxPerfLineVertex>* out, float x0, float y0, float x1, float y1, u32 color) {
  out->push_back({x0, y0, 0, 1, color});
  out->push_back({x1, y1, 0, 1, color});
}

void Box(std::vector<DxPerfLineVertex>* out, float l, float t, float r, float b, u32 color) {
  Line(out, l, t, r, t, color);
  Line(out, r, t, r, b, color);
  Line(out, r, b, l, b, color);
  Line(out, l, b, l, t, color);
}

// The source texels of each destination texel when `from` texels shrink to
// `to` (to <= from): an area average, weights in 1/65536.
struct ShrinkTap {
  u32 index, weight;
};
std::vector<std::vector<ShrinkTap>> ShrinkTaps(u32 from, u32 to) {
  std::vector<std::vector<ShrinkTap>> taps(to);
  const double step = double(from) / to;
  for (u32 d = 0; d < to; ++d) {
    const double lo = d * step, hi = (d + 1) * step;
    for (u32 i = u32(lo); i < from && double(i) < hi; ++i) {
      const double covered = std::min(hi, i + 1.0) - std::max(lo, double(i));
      taps[d].push_back({i, u32(std::lround(covered / step * 65536))});
    }
  }
  return taps;
}

// A texture of 128 x (rows x 16, rounded up to a power of two) texels: white
// with the text's coverage as alpha.
CGpuTexture* TextTexture(CGpuDevice* device, CIGrFont* font, const std::vector<std::u16string>& texts) {
  const u32 rows = u32(texts.size());
  if (!rows)
    return nullptr;
  const u32 height = MathRoundUpPow2(rows * DX_PERF_ROW_HEIGHT);
  CGpuTexture* texture = nullptr;
  if (device->CreateTexture(DX_PERF_LABEL_WIDTH, height, 1, 0, GPU_FMT_A8R8G8B8, GPU_POOL_MANAGED,
                            &texture) != GPU_OK)
    return nullptr;
  std::vector<u8> coverage(DX_PERF_LABEL_WIDTH * height, 0);
  IDxPerfWriteLabels(font, coverage.data(), rows, texts.data());
  GpuLockedRect locked = {};
  if (texture->LockRect(0, &locked, nullptr, 0) == GPU_OK) {
    for (u32 y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<u32*>(static_cast<u8*>(locked.bits) + y * u32(locked.pitch));
      for (u32 x = 0; x < DX_PERF_LABEL_WIDTH; ++x)
        row[x] = u32(coverage[y * DX_PERF_LABEL_WIDTH + x]) << 24 | 0x00FFFFFF;
    }
    texture->UnlockRect(0);
  }
  return texture;
}

// Two triangles showing texture row `row` at (x, y), `width` pixels wide.
void TextQuad(DxPerfLabels* labels, u32 textureHeight, u32 row, float x, float y, float width,
              u32 color) {
  const float u1 = width / DX_PERF_LABEL_WIDTH;
  const float v0 = float(row * DX_PERF_ROW_HEIGHT) / float(textureHeight);
  const float v1 = float((row + 1) * DX_PERF_ROW_HEIGHT) / float(textureHeight);
  const float h = float(DX_PERF_ROW_HEIGHT);
  const DxPerfTextVertex a = {x, y, 0, 1, color, 0, v0}, b = {x + width, y, 0, 1, color, u1, v0},
                         c = {x + width, y + h, 0, 1, color, u1, v1},
                         d = {x, y + h, 0, 1, color, 0, v1};
  for (const DxPerfTextVertex& v : {a, b, c, a, c, d})
    labels->quads.push_back(v);
}

void Release(DxPerfLabels* labels) {
  if (labels->texture)
    labels->texture->Release();
  labels->texture = nullptr;
  labels->quads.clear();
}

void DestroyGraph(DxPerfGraph* graph) {
  Release(&graph->values);
  Release(&graph->titles);
  Release(&graph->series);
  Release(&graph->toggles);
  delete graph;
}

u32 TextureHeight(u32 rows) {
  return MathRoundUpPow2(rows * DX_PERF_ROW_HEIGHT);
}

void Layout(CGpuDevice* device, CIGrFont* font, DxPerfGraph* g, u32 w, u32 h) {
  const bool resized = g->width != w || g->height != h;
  g->width = w;
  g->height = h;
  const u32 graphHeight = h * 60 / 100;
  g->left = 4;
  g->right = float(w > 192 ? w - 192 : 0) + 4;
  g->top = float((h - graphHeight) / 2);
  g->bottom = g->top + float(graphHeight);
  if (resized) {
    const u32 samples = (w > 192 ? w - 192 : 0) / 2;
    g->rings.assign(g->colors.size(), {});
    for (size_t s = 0; s < g->colors.size(); ++s)
      for (u32 k = 0; k < samples; ++k)
        g->rings[s].push_back({g->left + 2.0f * float(k), g->bottom, 0, 1, g->colors[s]});
    g->writePosition = 0;
  }
  g->lines.clear();
  Box(&g->lines, g->left, g->top, g->right, g->bottom, kWhite);
  for (u32 k = 1; k <= 9; ++k) {
    const float y = g->top + (g->bottom - g->top) * float(k) / 10;
    Line(&g->lines, 5, y, g->right, y, kGrid);
  }
  // Value labels at the right of the graph, each centred on its level.
  if (!g->values.texture) {
    std::vector<std::u16string> texts;
    for (u32 k = 1; k <= 10; ++k)
      texts.push_back(IDxPerfValueLabel(g->min, g->max, k));
    g->values.texture = TextTexture(device, font, texts);
  }
  g->values.quads.clear();
  for (u32 k = 1; k <= 10; ++k) {
    const float y = g->bottom - (g->bottom - g->top) * float(k) / 10 - DX_PERF_ROW_HEIGHT / 2.0f;
    TextQuad(&g->values, TextureHeight(10), k - 1, g->right + 4, y, 60, kWhite);
  }
  // Legend and toggles panel, 4 pixels from the right edge.
  const float panel = float(w) - DX_PERF_PANEL_WIDTH - 4;
  if (!g->titles.texture)
    g->titles.texture = TextTexture(device, font, {g->title, u"Legend", u"Toggles"});
  if (!g->series.texture)
    g->series.texture = TextTexture(device, font, g->seriesNames);
  if (!g->toggles.texture)
    g->toggles.texture = TextTexture(device, font, g->toggleNames);
  g->titles.quads.clear();
  g->series.quads.clear();
  g->toggles.quads.clear();
  float y = g->top;
  TextQuad(&g->titles, TextureHeight(3), 0, panel, y, DX_PERF_PANEL_WIDTH, kWhite);
  y += DX_PERF_ROW_HEIGHT * 2;
  TextQuad(&g->titles, TextureHeight(3), 1, panel, y, DX_PERF_PANEL_WIDTH, kWhite);
  y += DX_PERF_ROW_HEIGHT;
  const u32 seriesRows = TextureHeight(u32(g->seriesNames.size()));
  for (u32 s = 0; s < g->seriesNames.size(); ++s, y += DX_PERF_ROW_HEIGHT)
    TextQuad(&g->series, seriesRows, s, panel, y, DX_PERF_PANEL_WIDTH, g->colors[s]);
  y += DX_PERF_ROW_HEIGHT;
  if (!g->toggleNames.empty())
    TextQuad(&g->titles, TextureHeight(3), 2, panel, y, DX_PERF_PANEL_WIDTH, kWhite);
  y += DX_PERF_ROW_HEIGHT;
  const u32 toggleRows = TextureHeight(u32(g->toggleNames.size()));
  for (u32 t = 0; t < g->toggleNames.size(); ++t, y += kToggleRow) {
    const bool set = g->toggleState & (1u << t);
    Box(&g->lines, panel, y + 2, panel + 12, y + 14, kWhite);
    if (set) {
      Line(&g->lines, panel + 2, y + 8, panel + 5, y + 12, kWhite);
      Line(&g->lines, panel + 5, y + 12, panel + 11, y + 3, kWhite);
    }
    TextQuad(&g->toggles, toggleRows, t, panel + 16, y, DX_PERF_PANEL_WIDTH - 16,
             set ? kWhite : kClearToggle);
  }
  g->dirty = false;
}

void DrawLabels(CGpuDevice* device, const DxPerfLabels& labels) {
  if (!labels.texture || labels.quads.empty())
    return;
  device->SetTexture(0, labels.texture);
  device->DrawPrimitiveUP(GPU_PT_TRIANGLELIST, u32(labels.quads.size() / 3), labels.quads.data(),
                          sizeof(DxPerfTextVertex));
}

void SelectNext(DxPerfDisplay* display, bool backwards) {
  const u32 count = u32(display->graphs.size());
  for (u32 step = 1; step < count; ++step) {
    const u32 id =
        backwards ? (display->selected + count - step) % count : (display->selected + step) % count;
    if (display->graphs[id]) {
      display->selected = id;
      return;
    }
  }
  if (display->selected >= count || !display->graphs[display->selected])
    display->selected = 0;
}

}  // namespace

void IDxPerfWriteLabels(CIGrFont* font, u8* coverage, u32 rows, const std::u16string* texts) {
  // Each text is drawn at the font's cell height, then shrunk by area
  // averaging so the cell fills a row, keeping the glyphs' proportions.
  const Coord2u cell = IGrFontGetCell(font);
  const u32 cellRows = std::max(cell.y, DX_PERF_ROW_HEIGHT);
  const u32 wide = DX_PERF_LABEL_WIDTH * cellRows / DX_PERF_ROW_HEIGHT;
  const auto across = ShrinkTaps(wide, DX_PERF_LABEL_WIDTH);
  const auto down = ShrinkTaps(cellRows, DX_PERF_ROW_HEIGHT);
  std::vector<u8> cellText(size_t(wide) * cellRows);
  std::vector<u32> narrowed(size_t(DX_PERF_LABEL_WIDTH) * cellRows);
  for (u32 r = 0; r < rows; ++r) {
    std::fill(cellText.begin(), cellText.end(), 0);
    if (texts[r].empty())
      continue;
    IGrFontRasterize(font, texts[r].c_str(), u32(texts[r].size()), cellText.data(), wide, wide);
    for (u32 y = 0; y < cellRows; ++y)
      for (u32 x = 0; x < DX_PERF_LABEL_WIDTH; ++x) {
        u32 sum = 0;
        for (const ShrinkTap& t : across[x])
          sum += cellText[size_t(y) * wide + t.index] * t.weight;
        narrowed[size_t(y) * DX_PERF_LABEL_WIDTH + x] = sum >> 16;
      }
    u8* out = coverage + size_t(r) * DX_PERF_ROW_HEIGHT * DX_PERF_LABEL_WIDTH;
    for (u32 y = 0; y < DX_PERF_ROW_HEIGHT; ++y)
      for (u32 x = 0; x < DX_PERF_LABEL_WIDTH; ++x) {
        u32 sum = 0;
        for (const ShrinkTap& t : down[y])
          sum += narrowed[size_t(t.index) * DX_PERF_LABEL_WIDTH + x] * t.weight;
        out[y * DX_PERF_LABEL_WIDTH + x] = u8(std::min(255u, (sum + 32768) >> 16));
      }
  }
}

std::u16string IDxPerfValueLabel(float min, float max, u32 k) {
  const float value = min + (max - min) * float(k) / 10;
  char text[32];
  std::snprintf(text, sizeof(text), std::fmod(max - min, 10.0f) < 0.01f ? "%0.0f" : "%0.2f",
                double(value));
  return std::u16string(text, text + std::strlen(text));
}

u32 IDxPerfDisplayCommand(DxDeviceContext* context, const DdiCmdPerfDisplay& cmd) {
  if (!context || !context->device)
    return DDI_RESULT_BAD_ARGUMENT;
  if (context->devLost)
    return DDI_RESULT_DEVICE_LOST_SKIPPED;
  if (context->perfDisplay)
    context->perfDisplay->on = cmd.on != 0;
  else if (cmd.on)
    context->perfDisplay = new DxPerfDisplay;
  return DDI_RESULT_OK;
}

u32 IDxPerfDisplaySample(DxDeviceContext* context, const DdiCmdPerfGraphSample& cmd) {
  DxPerfDisplay* display = context->perfDisplay;
  if (!display || !cmd.graphId)
    return DDI_RESULT_OK;
  if (display->graphs.size() <= cmd.graphId)
    display->graphs.resize((cmd.graphId / 64 + 1) * 64, nullptr);
  DxPerfGraph*& graph = display->graphs[cmd.graphId];
  if (!graph) {
    const char16_t* title = nullptr;
    u32 seriesCount = 0, toggleCount = 0, toggleState = 0;
    const char16_t* const* seriesNames = nullptr;
    const char16_t* const* toggleNames = nullptr;
    const u32* colors = nullptr;
    const float* range = nullptr;
    IDxCallbacksChecked().perfGraphGetData(cmd.graphId, &title, &seriesCount, &seriesNames, &colors,
                                           &range, &toggleCount, &toggleNames, &toggleState);
    if (!seriesCount)
      return DDI_RESULT_OK;
    graph = new DxPerfGraph;
    graph->id = cmd.graphId;
    graph->title = title ? title : u"";
    for (u32 s = 0; s < seriesCount; ++s) {
      graph->seriesNames.push_back(seriesNames[s] ? seriesNames[s] : u"");
      graph->colors.push_back(colors[s]);
    }
    for (u32 t = 0; t < std::min(toggleCount, kMaxToggles); ++t)
      graph->toggleNames.push_back(toggleNames[t] ? toggleNames[t] : u"");
    graph->toggleState = toggleState;
    graph->min = range[0];
    graph->max = range[1];
    if (IDxCallbacksChecked().idMarkCreated)
      IDxCallbacksChecked().idMarkCreated(context->deviceId, DDI_ID_PERF_GRAPH, cmd.graphId);
  }
  // Push the sample: rings exist once the graph has been laid out.
  const float span = graph->max - graph->min;
  for (size_t s = 0; s < graph->rings.size() && cmd.samples; ++s) {
    auto& ring = graph->rings[s];
    if (ring.empty())
      continue;
    float f = span != 0 ? (cmd.samples[s] - graph->min) / span : 0;
    f = std::clamp(f, 0.0f, 1.0f);
    ring[graph->writePosition % ring.size()].y = graph->bottom - f * (graph->bottom - graph->top);
  }
  if (!graph->rings.empty() && !graph->rings[0].empty())
    graph->writePosition = (graph->writePosition + 1) % u32(graph->rings[0].size());
  return DDI_RESULT_OK;
}

void IDxPerfDisplayReleaseGraph(DxDeviceContext* context, u32 graphId) {
  DxPerfDisplay* display = context->perfDisplay;
  if (!display || graphId >= display->graphs.size() || !display->graphs[graphId])
    return;
  DestroyGraph(display->graphs[graphId]);
  display->graphs[graphId] = nullptr;
  if (display->selected == graphId)
    SelectNext(display, false);
}

void IDxPerfDisplayCycle(DxPerfDisplay* display, bool backwards) {
  SelectNext(display, backwards);
}

void IDxPerfDisplayChar(DxPerfDisplay* display, u32 character) {
  if (!display->selected || display->selected >= display->graphs.size())
    return;
  DxPerfGraph* graph = display->graphs[display->selected];
  if (!graph)
    return;
  u32 bit;
  if (character >= '0' && character <= '9')
    bit = character - '0';
  else if (character >= 'a' && character <= 'z')
    bit = (character - 'a' + 10) % 32;
  else
    return;
  graph->toggleState ^= 1u << bit;
  IDxCallbacksChecked().perfGraphSetToggles(graph->id, graph->toggleState);
  graph->dirty = true;
}

void IDxPerfDisplayDraw(DxDeviceContext* context) {
  DxPerfDisplay* display = context->perfDisplay;
  if (!display || !display->on)
    return;
  if (!display->selected)
    SelectNext(display, false);
  if (!display->selected)
    return;
  DxPerfGraph* graph = display->graphs[display->selected];
  CGpuDevice* device = context->device;
  CGpuSurface* backBuffer = nullptr;
  if (device->GetBackBuffer(0, 0, GPU_BACKBUFFER_TYPE_MONO, &backBuffer) != GPU_OK)
    return;
  GpuSurfaceDesc desc = {};
  backBuffer->GetDesc(&desc);
  backBuffer->Release();
  if (graph->dirty || graph->width != desc.width || graph->height != desc.height) {
    if (!display->font)
      display->font = IGrFontCreateBuiltIn();
    Layout(device, display->font, graph, desc.width, desc.height);
  }
  if (device->BeginScene() != GPU_OK)
    return;
  DxStateCache& cache = IDxShaderCache(context);
  device->SetVertexShader(nullptr);
  cache.vertexShader = nullptr;
  device->SetFVF(kLineFvf);
  device->SetTexture(0, nullptr);
  if (!graph->lines.empty())
    device->DrawPrimitiveUP(GPU_PT_LINELIST, u32(graph->lines.size() / 2), graph->lines.data(),
                            sizeof(DxPerfLineVertex));
  for (const auto& ring : graph->rings)
    if (ring.size() >= 2)
      device->DrawPrimitiveUP(GPU_PT_LINESTRIP, u32(ring.size() - 1), ring.data(),
                              sizeof(DxPerfLineVertex));
  device->SetFVF(kTextFvf);
  DrawLabels(device, graph->values);
  DrawLabels(device, graph->titles);
  DrawLabels(device, graph->series);
  DrawLabels(device, graph->toggles);
  device->SetTexture(0, nullptr);
  device->EndScene();
  if (context->samplerCount)
    context->samplerIds[0] = DDI_INVALID_ID;
  IDxDrawForgetVertexFormat(context);
}

void IDxPerfDisplayOverlay(DxDeviceContext* context) {
  if (!context->perfDisplay || context->devLost)
    return;
  IDxShaderSetOverlayStates(context);
  IDxPerfDisplayDraw(context);
  IDxDrawClearState(context);
}

void IDxPerfDisplayDestroy(DxDeviceContext* context) {
  DxPerfDisplay* display = context->perfDisplay;
  if (!display)
    return;
  for (DxPerfGraph* graph : display->graphs)
    if (graph)
      DestroyGraph(graph);
  IGrFontRelease(display->font);
  delete display;
  context->perfDisplay = nullptr;
}
