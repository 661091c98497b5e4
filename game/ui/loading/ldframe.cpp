// The loading screen.
#include "game/ui/loading/ldframe.h"

#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/net/addr.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/text/text.h"
#include "game/agentview/avapi.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/download/download.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlprogress.h"
#include "game/ui/uiart.h"

const u32 LD_REGION_ART[LD_REGIONS] = {134761, 134767, 134771, 134773, 134769, 134763, 134775,
                                       134765, 164522, 164516, 164520, 164518, 205497, 205495,
                                       205491, 205493, 205499, 283969, 283975, 283971, 283973,
                                       293929, 337363, 337357, 337361, 337359, 369352};

namespace {

constexpr u32 METRIC_FRAME_RATE = GR_METRIC_FPS_LIMIT;
constexpr u32 FRAME_RATE = 60;
constexpr u32 CAPS_READ_BACK = 0x80000;
constexpr float PREVIEW_FOV = 1.308997f;
constexpr float PREVIEW_FAR = 48000;
constexpr u32 PREVIEW_MAX_SIDE = 1024;
constexpr u32 PREVIEW_TEXTURE_FLAGS = 48;
constexpr u32 REGION_TEXTURE_FLAGS = 16;
constexpr u32 HEADER_TEXTURE_FLAGS = 48;
constexpr u32 HEADER_TEXTURE_OP = 7;
constexpr u32 HEADER_LAYER_FLAGS = 274;
constexpr u32 ART_MATERIAL_FLAGS = 992;
constexpr u32 PASS_BLEND = 7;
constexpr u32 STAGE_ARGS = 9;
constexpr u32 STAGE_FLAGS = 132626;
constexpr u32 STAGE_SELECT = 0;
constexpr u32 SERVER_TEXT_COLOR = 0xFF7F7F7F;
constexpr u32 SERVER_TEXT_STYLE = 2;
constexpr u32 MISSION_TEXT_COLOR = 0xFFFFFFFF;
constexpr u32 MISSION_TEXT_STYLE = 8;
constexpr u32 LINE_TEXT_FLAGS = 8;
constexpr u32 PROGRESS_SKIN = 1;
constexpr float FADE_SECONDS = 1.5f;
constexpr u32 ADDRESS_CHARS = 32;
constexpr u32 PERCENT_MAX = 100;
constexpr u32 BYTES_PER_MEGABYTE = 1024000;
constexpr u32 FLAG_BUILT = 1;
constexpr u32 FLAG_CLOSING = 2;

void RealProgress(u32* stamp, u32* percent, u32* state, u32* bytes, u32* rate, s32* remaining) {
  DownloadGetProgressEx(stamp, percent, state, bytes, rate, remaining);
}

const LdDownloadOps REAL_OPS = {&DownloadCancelAll, &DownloadRequestManifestsAlt, &DownloadTrackSet,
                                &DownloadTrackEnd, &RealProgress};

struct LdState {
  u32 count = 0;
  u32 frame = 0;
  u32 flags = 0;
  u32 mission = MISSIONS;
  u32 savedMetric = 0;
  u32 lastStamp = 0;
  u32 lastUpdate = 0;
  LdDownloadOps ops = REAL_OPS;
};

LdState s_ld;

const ConstMissionData* Mission(u32 mission) {
  return mission < MISSIONS ? ConstMissionClientData(mission) : nullptr;
}

HGrMaterial MakePictureMaterial(HGrTexture texture) {
  const u32 blend = PASS_BLEND, stages = 1, args = STAGE_ARGS, colorOp = STAGE_SELECT,
            alphaOp = STAGE_SELECT, flags = STAGE_FLAGS;
  return GrMaterialCreatePasses(1, &blend, &stages, 1, &args, &texture, &colorOp, &alphaOp, &flags,
                                nullptr, nullptr, ART_MATERIAL_FLAGS, 0);
}

u32 NextPowerOfTwo(u32 value) {
  u32 p = 1;
  while (p < value && p < PREVIEW_MAX_SIDE)
    p <<= 1;
  return p;
}

// The picture of the map seen from its mission points, read back from the
// device; null when nothing could be read.
HGrTexture RenderPreview(u32 width, u32 height) {
  Coord3f eye, target;
  MapGetMissionPoint(&eye, &target);
  GrTransformPush(GR_TRANSFORM_PROJECTION);
  GrTransformPush(GR_TRANSFORM_VIEW);
  GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
  GrTransformPerspectiveAspect(GR_TRANSFORM_PROJECTION, PREVIEW_FOV, PREVIEW_FAR,
                               float(width) / float(height), GR_PERSPECTIVE_DIAGONAL);
  GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
  GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, {0, 0, -1});
  AvHideMarkers();
  MapRenderPreview(eye, target, {0, 0, -1}, nullptr);
  GrDeviceFlush(nullptr);
  std::vector<u32> pixels(size_t(width) * height);
  const bool read =
      GrDeviceReadBackBuffer(nullptr, GR_FORMAT_ARGB_8888, {width, height}, pixels.data());
  GrTransformPop(GR_TRANSFORM_VIEW, 1);
  GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
  HGrTexture texture = nullptr;
  if (read) {
    const Coord2u dims = {NextPowerOfTwo(width), NextPowerOfTwo(height)};
    u8** scaled = GrImageAlloc(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    u8* source = reinterpret_cast<u8*>(pixels.data());
    GrImageScale(scaled, nullptr, GR_FORMAT_ARGB_8888, dims, &source, nullptr, GR_FORMAT_ARGB_8888,
                 {width, height}, 1.0f);
    texture = GrTextureCreate(scaled, GR_FORMAT_ARGB_8888, dims, 1, PREVIEW_TEXTURE_FLAGS);
    GrImageFree(scaled);
  } else {
    LogPrintfAnsi(2,
                  "Loading screen: the back buffer could not be read; the region picture is shown");
  }
  AvShowMarkers();
  return texture;
}

// Child 6: the map preview or the region picture.
void BuildBackground(u32 frame, u32 mission, bool preview) {
  if (u32 old = FrameGetChild(frame, LD_CHILD_BACKGROUND))
    FrameDestroy(old);
  const u32 child = FrameCreate(frame, 8320, LD_CHILD_BACKGROUND, &CtlImgProc, nullptr, nullptr);
  if (!child)
    return;
  FrameSetLayer(child, -1);
  FrameSetStateBit4000(child, nullptr);
  if (!GrDeviceExists())
    return;
  HGrTexture texture = nullptr;
  CtlImgArt art = {nullptr, {1, 1}, {0, 0}, {0, 0}};
  const u32 width = GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH);
  const u32 height = GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT);
  if (preview && mission != LD_MISSION_NO_PREVIEW &&
      (GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & CAPS_READ_BACK) && width && height) {
    ASSERTMSG(MapIsCreated(), "MapIsCreated()");
    if (MapIsCreated()) {
      texture = RenderPreview(width, height);
      art.naturalSize[0] = float(width);
      art.naturalSize[1] = float(height);
    }
  }
  if (!texture) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(LdFrameRegionArt(mission), name);
    texture = GrTextureCreateFromFile(name, REGION_TEXTURE_FLAGS);
    art = {nullptr, {1 - 1 / 1024.0f, 1 - 1 / 512.0f}, {0.5f / 1024, 0.5f / 512}, {1024, 768}};
  }
  if (!texture)
    return;
  art.material = MakePictureMaterial(texture);
  HandleClose(texture);
  const bool valid = art.material && GrDeviceValidateMaterial(nullptr, art.material);
  ASSERTMSG(valid, "GrDeviceValidateMaterial(NULL, img.material)");
  if (art.material) {
    FrameSendMessage(child, CTLIMG_MSG_SET_ART, &art, nullptr);
    HandleClose(art.material);
  }
}

u32 FooterProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_PAINT_DONE) {
    const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
    if (paint && (paint->invalidLayers & 1)) {
      const float size[2] = {paint->width, paint->height};
      UiDrawBandArt(hdr->frameId, size, 0);
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 CreateText(u32 frame, u32 styles, u32 childId, const char16_t* coded, const char16_t* name,
               s32 layer) {
  const u32 child =
      FrameCreate(frame, styles, childId, &CtlTextProc, const_cast<char16_t*>(coded), name);
  if (child)
    FrameSetLayer(child, layer);
  return child;
}

void CreateChildren(u32 frame) {
  // 3: the mission's name.
  const ConstMissionData* data = Mission(s_ld.mission);
  const std::u16string name = data ? TextEncode(data->name) : std::u16string();
  if (u32 mission = CreateText(frame, 0x24000, LD_CHILD_MISSION, name.c_str(), u"Mission", 1)) {
    FrameSetTextStyle(mission, MISSION_TEXT_STYLE);
    const u32 color = MISSION_TEXT_COLOR;
    FrameSendMessage(mission, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&color), nullptr);
  }
  // 2: the progress bar.
  if (u32 bar = FrameCreate(frame, 0x2100, LD_CHILD_PROGRESS, &UiCtlProgressActionProc, nullptr,
                            nullptr)) {
    FrameSetLayer(bar, 1);
    FrameSendMessage(bar, UI_CTL_PROGRESS_ACTION_MSG_SKIN, FrameMsgValue(PROGRESS_SKIN), nullptr);
  }
  // 4 and 5: the progress and remaining-work lines.
  const std::u16string connecting = TextEncode(LD_TEXT_CONNECTING);
  for (const auto& [childId, styles] : {std::pair<u32, u32>{LD_CHILD_PROGRESS_TEXT, 0x80100},
                                        std::pair<u32, u32>{LD_CHILD_REMAINING_TEXT, 0x8100}})
    if (u32 line = CreateText(frame, styles, childId, connecting.c_str(), nullptr, 1))
      FrameSendMessage(line, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(LINE_TEXT_FLAGS), nullptr);
  // 8: the band along the top.
  if (u32 footer = FrameCreate(frame, FRAME_STYLE_FILL_PARENT, LD_CHILD_FOOTER, &FooterProc,
                               nullptr, nullptr)) {
    FrameSetMouseFlags(footer, 0, 0xFFFFFFFF);
    FrameSetLayer(footer, 0);
  }
  // 0: the header band.
  CtlImgArt header = {nullptr, {1, 1}, {0, 0}, {8, 32}};
  if (GrDeviceExists()) {
    char16_t art[FILE_ID_MAX_PATH];
    FileIdToName(LD_ART_HEADER, art);
    HGrTexture texture = GrTextureCreateFromFile(art, HEADER_TEXTURE_FLAGS);
    const u32 op = HEADER_TEXTURE_OP, flags = HEADER_LAYER_FLAGS;
    if (texture) {
      header.material =
          GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, ART_MATERIAL_FLAGS, 0);
      HandleClose(texture);
    }
  }
  FrameCreate(frame, FRAME_STYLE_PARENT_RELAYOUT, LD_CHILD_HEADER, &CtlImgProc,
              header.material ? &header : nullptr, nullptr);
  if (header.material)
    HandleClose(header.material);
  FrameSetForm(frame, u"Loading");
}

void OnCreate(u32 frame, const LdLoadStart* start) {
  ASSERTMSG(!s_ld.count++, "!count++");
  FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
  if (GrDeviceExists()) {
    s_ld.savedMetric = GrDeviceGetModeMetric(nullptr, GR_MODE_WINDOWED, METRIC_FRAME_RATE);
    GrDeviceSetModeMetric(nullptr, GR_MODE_FULLSCREEN, METRIC_FRAME_RATE, FRAME_RATE);
    GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, METRIC_FRAME_RATE, FRAME_RATE);
  }
  if (u32 server = CreateText(frame, FRAME_STYLE_HIDDEN, LD_CHILD_SERVER, u"", u"ServerIp", 2)) {
    FrameSetTextStyle(server, SERVER_TEXT_STYLE);
    const u32 color = SERVER_TEXT_COLOR;
    FrameSendMessage(server, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&color), nullptr);
  }
  s_ld.frame = frame;
  s_ld.flags = FLAG_BUILT;
  // The mission id comes from the server through the mission client.
  const LdLoadStart record = start ? *start : LdLoadStart{MISSIONS, 0, 0};
  s_ld.mission = record.mission;
  if (record.mission >= MISSIONS)
    LogPrintfAnsi(2, "Loading screen: mission %u is not a mission; the default picture is shown",
                  record.mission);
  BuildBackground(frame, record.mission, record.preview != 0);
  FrameRegisterMessage(frame, FRAME_MSG_TICK);
  s_ld.ops.cancelAll();
  s_ld.ops.requestManifests();
  s_ld.lastStamp = 0;
  s_ld.ops.trackSet(record.track != 0, true);
  CreateChildren(frame);
}

void OnDestroy(u32 frame) {
  ASSERTMSG(s_ld.count, "!--count");
  if (s_ld.count)
    --s_ld.count;
  if (GrDeviceExists()) {
    GrDeviceSetModeMetric(nullptr, GR_MODE_FULLSCREEN, METRIC_FRAME_RATE, s_ld.savedMetric);
    GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, METRIC_FRAME_RATE, s_ld.savedMetric);
  }
  s_ld.ops.trackEnd();
  FrameUnregisterMessage(frame, FRAME_MSG_TICK);
  s_ld.frame = 0;
  s_ld.flags = 0;
}

void Place(u32 child, float x, float y, const float size[2]) {
  const float pos[2] = {x, y};
  FrameSetRect(child, pos, size);
}

void OnLayout(u32 frame, const FrameLayoutMsg* layout) {
  const float W = layout->width, H = layout->height;
  const u32 bar = FrameGetChild(frame, LD_CHILD_PROGRESS);
  const u32 progress = FrameGetChild(frame, LD_CHILD_PROGRESS_TEXT);
  const u32 remaining = FrameGetChild(frame, LD_CHILD_REMAINING_TEXT);
  float barSize[2] = {0, 0};
  float barLeft = 0, barTop = H / 48;
  if (bar) {
    const float avail[2] = {0.8f * W, 0};
    FrameMeasure(barSize, bar, avail);
    barLeft = (W - barSize[0]) / 2;
    Place(bar, barLeft, H / 48, barSize);
    barTop = H / 48 + barSize[1];
  }
  const float barRight = barLeft + barSize[0];
  // The lines stand on the bar (frame y grows upward).
  const float lineY = barTop + 4;
  float progressSize[2] = {0, 0};
  const float all[2] = {W, H};
  if (progress) {
    FrameMeasure(progressSize, progress, all);
    Place(progress, barLeft, lineY, progressSize);
  }
  if (remaining) {
    float size[2];
    FrameMeasure(size, remaining, all);
    if (progressSize[0] + barLeft > barRight - size[0]) {
      FrameShow(remaining, false);
    } else {
      FrameShow(remaining, true);
      Place(remaining, barRight - size[0], lineY, size);
    }
  }
  if (u32 header = FrameGetChild(frame, LD_CHILD_HEADER)) {
    const float size[2] = {W, 0.13020833f * H};
    Place(header, 0, 0, size);
  }
}

void SetLine(u32 frame, u32 childId, const LdTextLine& line) {
  if (u32 child = FrameGetChild(frame, childId))
    CtlTextSetCodedText(child, LdFrameEncode(line).c_str());
}

void ShowServerAddress(u32 frame) {
  const u32 server = FrameGetChild(frame, LD_CHILD_SERVER);
  if (!server || FrameIsShown(server))
    return;
  u8 bytes[MISSION_ADDRESS_BYTES];
  MissionCliGetServerAddress(bytes);
  SockAddr address;
  static_assert(sizeof(address) == MISSION_ADDRESS_BYTES);
  std::memcpy(&address, bytes, sizeof(address));
  if (!address.family)
    return;
  char16_t text[ADDRESS_CHARS + 1] = {};
  AddrToString(&address, text, ADDRESS_CHARS, 0);
  CtlTextSetCodedText(server, TextEncodeParams(LD_TEXT_LITERAL, TEXT_PARAM_STR1, text));
  FrameShow(server, true);
}

void OnTick(u32 frame) {
  if (s_ld.flags & FLAG_CLOSING)
    return;
  ShowServerAddress(frame);
  u32 stamp = 0, percent = 0, state = 0, bytes = 0, rate = 0;
  s32 remaining = -1;
  s_ld.ops.getProgress(&stamp, &percent, &state, &bytes, &rate, &remaining);
  const u32 now = TimeGetMs();
  if (now - s_ld.lastUpdate < LD_REFRESH_MS || stamp == s_ld.lastStamp)
    return;
  s_ld.lastStamp = stamp;
  s_ld.lastUpdate = now;
  if (percent > PERCENT_MAX) {
    LogPrintfOnceAnsi(2, __FILE__, __LINE__,
                      "Loading screen: download progress of %u%% shown as 100%%", percent);
    percent = PERCENT_MAX;
  }
  if (u32 bar = FrameGetChild(frame, LD_CHILD_PROGRESS))
    FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_PERCENT, FrameMsgValue(percent), nullptr);
  LdTextLine line;
  if (!LdFrameProgressLine(state, bytes, rate, &line)) {
    LogPrintfOnceAnsi(2, __FILE__, __LINE__,
                      "Loading screen: no progress line for download state %u", state);
    return;
  }
  SetLine(frame, LD_CHILD_PROGRESS_TEXT, line);
  SetLine(frame, LD_CHILD_REMAINING_TEXT, LdFrameRemainingLine(remaining));
}

void OnClose(u32 frame) {
  s_ld.flags |= FLAG_CLOSING;
  FrameFadeOpacity(frame, 1, 0, FADE_SECONDS, FRAME_FADE_DESTROY);
}

}  // namespace

u32 LdFrameGet() {
  return s_ld.frame;
}

u32 LdFrameRegionArt(u32 mission) {
  const ConstMissionData* data = Mission(mission);
  const u32 region = data ? data->region : 0;
  return LD_REGION_ART[region < LD_REGIONS ? region : 0];
}

bool LdFrameProgressLine(u32 state, u32 bytes, u32 rate, LdTextLine* out) {
  // Rounded to whole kilobytes in 64 bits: a rate near 2^32 does not wrap.
  const u32 rateKb = u32((u64(rate) + 512) / 1024);
  switch (state) {
    case DOWNLOAD_PHASE_CONNECTING:
      *out = {LD_TEXT_CONNECTING, 0, {0, 0, 0}};
      return true;
    case DOWNLOAD_PHASE_DOWNLOADING:
      if (bytes < BYTES_PER_MEGABYTE)
        *out = {LD_TEXT_KILOBYTES, 2, {bytes / 1024, rateKb, 0}};
      else
        *out = {LD_TEXT_MEGABYTES, 3, {bytes / BYTES_PER_MEGABYTE, (bytes / 102400) % 10, rateKb}};
      return true;
    case DOWNLOAD_PHASE_DECOMPRESSING:
      *out = {LD_TEXT_DECOMPRESSING, 0, {0, 0, 0}};
      return true;
    case DOWNLOAD_PHASE_LOADING:
      *out = {LD_TEXT_LOADING, 0, {0, 0, 0}};
      return true;
    case DOWNLOAD_PHASE_FAILED:
      *out = {LD_TEXT_FAILED, 0, {0, 0, 0}};
      return true;
  }
  return false;
}

LdTextLine LdFrameRemainingLine(s32 remaining) {
  if (remaining < 0)
    return {LD_TEXT_UNKNOWN_REMAINING, 0, {0, 0, 0}};
  return {LD_TEXT_REMAINING, 1, {u32(remaining), 0, 0}};
}

std::u16string LdFrameEncode(const LdTextLine& line) {
  switch (line.count) {
    case 0:
      return TextEncode(line.textId);
    case 1:
      return TextEncodeParams(line.textId, TEXT_PARAM_NUM1, line.params[0]);
    case 2:
      return TextEncodeParams(line.textId, TEXT_PARAM_NUM1, line.params[0], TEXT_PARAM_NUM1 + 1,
                              line.params[1]);
  }
  return TextEncodeParams(line.textId, TEXT_PARAM_NUM1, line.params[0], TEXT_PARAM_NUM1 + 1,
                          line.params[1], TEXT_PARAM_NUM1 + 2, line.params[2]);
}

void LdFrameSetDownloadOps(const LdDownloadOps* ops) {
  s_ld.ops = ops ? *ops : REAL_OPS;
}

u32 LdFrameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      OnCreate(frame, msg ? *static_cast<const LdLoadStart* const*>(msg) : nullptr);
      break;
    case FRAME_MSG_DESTROY:
      OnDestroy(frame);
      break;
    case FRAME_MSG_LAYOUT: {
      // The form places the named children first.
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (msg)
        OnLayout(frame, static_cast<const FrameLayoutMsg*>(msg));
      return result;
    }
    case FRAME_MSG_TICK:
      OnTick(frame);
      return 0;
    case LD_MSG_CLOSE:
      OnClose(frame);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
