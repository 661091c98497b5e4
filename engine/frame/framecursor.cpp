// The mouse cursor: the art of the frame under the mouse, or one of six
// shared cursors; shown by the graphics device as a hardware cursor when
// the adapter has one, else drawn as a model above everything.
#include <cstring>
#include <string>
#include <unordered_map>

#include "base/rtl/str.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtrans.h"

namespace IFrame {

struct CursorArt {
  u32 hotX = 0;
  u32 hotY = 0;
  HGrMaterial material = nullptr;  // the software cursor's, made on first use
  HGrTexture texture = nullptr;
  bool dirty = true;  // the device cursor must be set again
};

namespace {

constexpr u32 CURSOR_SIDE = 32;
constexpr u32 CURSOR_TEXTURE_FLAGS = 68;
constexpr u32 ADAPTER_HARDWARE_CURSOR = 0x40;
constexpr u32 CURSOR_TEXOP = 7;
constexpr u32 CURSOR_VALUE = 0x12;
constexpr u32 CURSOR_MATERIAL_FLAGS = 992;

struct CursorState {
  CursorArt sysArt[FRAME_CURSORS];
  CursorArt* active = nullptr;
  u32 count = 0;
  HGrModel swModel = nullptr;
  s32 shown = 0;  // shown while 0 or more
  float mouse[2] = {0, 0};
  std::unordered_map<std::u16string, HGrTexture> files;
};
CursorState s_cursor;

// The default arrow, tip at the first pixel: a head of 12 rows and a stem
// below it, outlined in black, white inside, transparent around it.
HGrTexture CreateDefaultImage() {
  // DXT1 with colour 0 black and colour 1 white (0 <= 1: three colours and
  // transparency); index 0 black, 1 white, 3 transparent.
  u8 indices[CURSOR_SIDE][CURSOR_SIDE];
  std::memset(indices, 3, sizeof(indices));
  for (u32 y = 0; y < 12; ++y) {
    for (u32 x = 0; x <= y; ++x)
      indices[y][x] = (x == 0 || x == y || y == 11) ? 0 : 1;
  }
  for (u32 y = 11; y < 19; ++y) {
    for (u32 x = 4; x < 7; ++x)
      indices[y][x] = (x == 4 || x == 6 || y == 18) ? 0 : 1;
  }
  u32** palette = nullptr;
  u8** bits = GrImageAlloc(GR_FORMAT_DXT1, Coord2u{CURSOR_SIDE, CURSOR_SIDE}, 1, palette);
  if (!bits)
    return nullptr;
  u8* out = bits[0];
  for (u32 by = 0; by < CURSOR_SIDE / 4; ++by) {
    for (u32 bx = 0; bx < CURSOR_SIDE / 4; ++bx) {
      const u8 block[4] = {0x00, 0x00, 0xFF, 0xFF};  // colour 0 black, colour 1 white
      std::memcpy(out, block, 4);
      for (u32 row = 0; row < 4; ++row) {
        u8 packed = 0;
        for (u32 col = 0; col < 4; ++col)
          packed |= u8(indices[by * 4 + row][bx * 4 + col] << (2 * col));
        out[4 + row] = packed;
      }
      out += 8;
    }
  }
  HGrTexture texture = GrTextureCreate(bits, GR_FORMAT_DXT1, Coord2u{CURSOR_SIDE, CURSOR_SIDE}, 1,
                                       CURSOR_TEXTURE_FLAGS);
  GrImageFree(bits);
  return texture;
}

void SetTexture(CursorArt* art, HGrTexture texture) {
  if (texture == art->texture)
    return;
  HGrTexture kept = texture ? HandleDuplicate(texture) : nullptr;
  HandleCloseSafe(art->texture);
  HandleCloseSafe(art->material);
  art->material = nullptr;
  art->texture = kept;
  art->dirty = true;
}

void CopyArt(CursorArt* to, const CursorArt& from) {
  SetTexture(to, from.texture);
  to->hotX = from.hotX;
  to->hotY = from.hotY;
  to->dirty = true;
}

void ReleaseArt(CursorArt* art) {
  HandleCloseSafe(art->texture);
  HandleCloseSafe(art->material);
  art->texture = nullptr;
  art->material = nullptr;
}

HGrTexture FileTexture(const char16_t* name) {
  std::u16string key(name);
  for (char16_t& ch : key)
    ch = StrCharLower(ch);
  auto it = s_cursor.files.find(key);
  if (it == s_cursor.files.end())
    it = s_cursor.files.emplace(key, GrTextureCreateFromFile(name, CURSOR_TEXTURE_FLAGS)).first;
  return it->second;
}

// Applies the active art to the software cursor model.
void ApplyArt() {
  CursorArt* art = s_cursor.active;
  if (!s_cursor.swModel || !art || !art->texture)
    return;
  if (!art->material) {
    u32 op = CURSOR_TEXOP, value = CURSOR_VALUE;
    art->material = GrMaterialCreate(1, &art->texture, &op, &value, nullptr, nullptr,
                                     CURSOR_MATERIAL_FLAGS, 0);
  }
  if (art->material)
    GrModelSetSubmodelMaterial(s_cursor.swModel, 0, art->material);
}

void Activate(CursorArt* art) {
  if (art == s_cursor.active)
    return;
  s_cursor.active = art;
  if (s_cursor.swModel)
    ApplyArt();
  else
    art->dirty = true;
}

void CreateSoftwareModel() {
  HandleCloseSafe(s_cursor.swModel);
  s_cursor.swModel = nullptr;
  float unit = FrameGetUnitScale();
  const float rect[4] = {0, 0, CURSOR_SIDE * unit, CURSOR_SIDE * unit};
  const float uvPos[2] = {0, 0};
  const float uvEnd[2] = {1, 1};
  const u32 white = 0xFFFFFFFF;
  HGrMaterial material = GrMaterialCreateColorEx(&white, CURSOR_MATERIAL_FLAGS, 0);
  s_cursor.swModel = FrameQuadCreate(rect, uvPos, uvEnd, material);
  HandleCloseSafe(material);
  ApplyArt();
}

// The art the mouse shows now: the hovered frame's own, shared cursor 0 for
// a frame without one, the system cursor index over no frame.
CursorArt* WantedArt() {
  u32 hover = FrameGetMouseFrame();
  if (hover && IsLive(hover)) {
    FrameRecord* frame = FromId(hover);
    return frame->cursorArt ? frame->cursorArt : &s_cursor.sysArt[0];
  }
  return &s_cursor.sysArt[SystemCursor()];
}

CursorArt* OwnArt(u32 frameId) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return nullptr;
  if (!frame->cursorArt) {
    frame->cursorArt = new CursorArt;
    CopyArt(frame->cursorArt, s_cursor.sysArt[0]);
  }
  return frame->cursorArt;
}

void Changed(CursorArt* art) {
  art->dirty = true;
  if (art == s_cursor.active)
    ApplyArt();
}

}  // namespace

void CursorConstruct(FrameRecord* frame) {
  frame->cursorArt = nullptr;
  if (s_cursor.count++)
    return;
  HGrTexture image = CreateDefaultImage();
  for (CursorArt& art : s_cursor.sysArt) {
    SetTexture(&art, image);
    art.hotX = art.hotY = 0;
  }
  HandleCloseSafe(image);
  u32 caps = 0;
  GrDeviceEnumAdapter(0, 0, 0, nullptr, &caps, nullptr);
  if (!(caps & ADAPTER_HARDWARE_CURSOR))
    CreateSoftwareModel();
  s_cursor.active = nullptr;
  Activate(&s_cursor.sysArt[SystemCursor()]);
}

void CursorTeardown(FrameRecord* frame) {
  if (CursorArt* art = frame->cursorArt) {
    if (s_cursor.active == art)
      Activate(&s_cursor.sysArt[SystemCursor()]);
    ReleaseArt(art);
    delete art;
    frame->cursorArt = nullptr;
  }
  ASSERTMSG(s_cursor.count, "s_cursorCount");
  if (!s_cursor.count || --s_cursor.count)
    return;
  HandleCloseSafe(s_cursor.swModel);
  s_cursor.swModel = nullptr;
  for (CursorArt& art : s_cursor.sysArt)
    ReleaseArt(&art);
  for (auto& entry : s_cursor.files)
    HandleCloseSafe(entry.second);
  s_cursor.files.clear();
  s_cursor.active = nullptr;
}

void CursorMouseMove(const float fractions[2]) {
  s_cursor.mouse[0] = fractions[0];
  s_cursor.mouse[1] = fractions[1];
}

void CursorUpdate() {
  Activate(WantedArt());
  CursorArt* art = s_cursor.active;
  if (s_cursor.swModel || s_cursor.shown < 0 || !art || !art->dirty)
    return;
  GrDeviceSetCursor(nullptr, art->texture, s32(art->hotX), s32(art->hotY));
  art->dirty = false;
}

void CursorDraw() {
  if (s_cursor.shown < 0 || !s_cursor.swModel)
    return;
  // The centre of the hot-spot pixel lies on the mouse; image rows run
  // against the frame y axis.
  float screen[2];
  ScreenDims(screen);
  float unit = FrameGetUnitScale();
  CursorArt* art = s_cursor.active;
  float hx = art ? float(art->hotX) : 0, hy = art ? float(art->hotY) : 0;
  float x = s_cursor.mouse[0] * screen[0] - (hx + 0.5f) * unit;
  float y = s_cursor.mouse[1] * screen[1] - (CURSOR_SIDE - hy - 0.5f) * unit;
  const Coord3f scale = {2 / screen[0], 2 / screen[1], 1};
  const Coord3f centre = {-1, -1, 0};
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformScaleTranslate(GR_TRANSFORM_PROJECTION, scale, centre);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformTranslate(GR_TRANSFORM_VIEW, Coord3f{x, y, 1});
  GrModelSetTransform(s_cursor.swModel);
  GrDeviceRenderModels(nullptr, 1, &s_cursor.swModel, 0);
}

void CursorDisplayReset() {
  if (s_cursor.swModel)
    CreateSoftwareModel();
}

void CursorSetSoftware(bool on) {
  if (on && !s_cursor.swModel) {
    CreateSoftwareModel();
  } else if (!on && s_cursor.swModel) {
    HandleClose(s_cursor.swModel);
    s_cursor.swModel = nullptr;
    if (s_cursor.active)
      s_cursor.active->dirty = true;
  }
}

void CursorReset() {
  s_cursor.shown = 0;
  s_cursor.mouse[0] = s_cursor.mouse[1] = 0;
}

}  // namespace IFrame

using namespace IFrame;

void FrameSetCursorTexture(u32 frameId, HGrTexture texture) {
  ASSERTMSG(texture, "texture");
  CursorArt* art = texture ? OwnArt(frameId) : nullptr;
  if (!art)
    return;
  SetTexture(art, texture);
  Changed(art);
}

void FrameSetCursorFile(u32 frameId, const char16_t* filename) {
  ASSERTMSG(filename, "filename");
  CursorArt* art = filename ? OwnArt(frameId) : nullptr;
  if (!art)
    return;
  SetTexture(art, FileTexture(filename));
  Changed(art);
}

void FrameSetCursorFileEx(u32 frameId, const char16_t* filename, const u32 hotspot[2]) {
  ASSERTMSG(filename, "filename");
  CursorArt* art = filename ? OwnArt(frameId) : nullptr;
  if (!art)
    return;
  SetTexture(art, FileTexture(filename));
  art->hotX = hotspot[0];
  art->hotY = hotspot[1];
  Changed(art);
}

void FrameSetCursorId(u32 frameId, u32 cursor) {
  ASSERTMSG(cursor < FRAME_CURSORS, "cursor < arrsize(s_sysArt)");
  CursorArt* art = cursor < FRAME_CURSORS ? OwnArt(frameId) : nullptr;
  if (!art)
    return;
  CopyArt(art, s_cursor.sysArt[cursor]);
  Changed(art);
}

void FrameClearCursor(u32 frameId) {
  FrameRecord* frame = Checked(frameId);
  if (!frame || !frame->cursorArt)
    return;
  if (s_cursor.active == frame->cursorArt)
    Activate(&s_cursor.sysArt[0]);
  ReleaseArt(frame->cursorArt);
  delete frame->cursorArt;
  frame->cursorArt = nullptr;
}

void FrameLoadCursor(u32 cursor, const char16_t* filename, const u32 hotspot[2]) {
  ASSERTMSG(cursor < FRAME_CURSORS, "cursor < FRAME_CURSORS");
  ASSERTMSG(filename, "filename");
  if (cursor >= FRAME_CURSORS || !filename)
    return;
  CursorArt* art = &s_cursor.sysArt[cursor];
  SetTexture(art, FileTexture(filename));
  art->hotX = hotspot[0];
  art->hotY = hotspot[1];
  Changed(art);
}

void FrameSetSysCursor(bool show) {
  s32 before = s_cursor.shown;
  s_cursor.shown += show ? 1 : -1;
  if (s_cursor.swModel || !s_cursor.active)
    return;
  if (show && before < 0)
    s_cursor.active->dirty = true;
  if (!show && before >= 0)
    GrDeviceSetCursor(nullptr, nullptr, 0, 0);
}

bool FrameCursorIsSoftware() {
  return s_cursor.swModel != nullptr;
}

HGrModel FrameCursorModel() {
  return s_cursor.swModel;
}
