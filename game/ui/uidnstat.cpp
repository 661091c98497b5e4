// The status indicator (uidnstat.h).
#include "game/ui/uidnstat.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "base/os/net/addr.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtexture.h"
#include "game/download/download.h"
#include "game/mission/missioncli.h"
#include "game/ui/uitip.h"
#include "net/cli/netcli.h"

namespace {

constexpr u32 TIMER_LATENCY = 0;
constexpr u32 QUALITY_CELLS = 3;
constexpr u32 QUALITY_FORMAT = 17;
constexpr u32 QUALITY_TEX_OP = 7;
constexpr u32 DOWNLOAD_STYLES = 0x100;
constexpr u32 DOWNLOAD_TEX_OP = 7;
constexpr u32 DOWNLOAD_LAYER_FLAGS = 384;
// The image draws in the default sort group: the sort order 992 of the
// original layout is past our sort groups.
constexpr u32 DOWNLOAD_SORT_ORDER = 0;
constexpr u32 DOWNLOAD_TEXTURE_FLAGS = 16;
constexpr u32 MOUSE_SET = 16, MOUSE_CLEAR = 40;
constexpr u32 PLACE_FLAGS = 2;
constexpr u32 TIP_OWNER_POINT = 3, TIP_ALIGN = 12;
constexpr u32 ADDRESS_CHARS = 32;
constexpr u32 KB_LIMIT = 1024000;  // below: kilobytes; from here megabytes of 1,024,000
constexpr u32 MB_TENTH = 102400;

// The module's flags: the image allowed (true from start-up) and the
// download tracking an indicator holds.
bool s_enabled = true;
bool s_tracking = false;
HFrameImageList s_quality = nullptr;

class CDnStat;
std::vector<CDnStat*>& Live() {
  static std::vector<CDnStat*> s_live;
  return s_live;
}

class CDnStat : public CtlInstance {
 public:
  CDnStat() { Live().push_back(this); }
  ~CDnStat() override { Live().erase(std::find(Live().begin(), Live().end(), this)); }

  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    FrameSetMouseFlags(m_frameId, MOUSE_SET, MOUSE_CLEAR);
    DownloadGetProgress(&m_download.amount);
    FrameRegisterMessage(m_frameId, FRAME_MSG_TICK);
    const u32 image =
        FrameCreate(m_frameId, DOWNLOAD_STYLES, DNSTAT_CHILD_DOWNLOAD, &CtlImgProc, nullptr, nullptr);
    if (image && GrDeviceExists()) {
      char16_t name[FILE_ID_MAX_PATH];
      FileIdToName(DNSTAT_ART_DOWNLOAD, name);
      if (HGrTexture texture = GrTextureCreateFromFile(name, DOWNLOAD_TEXTURE_FLAGS)) {
        const u32 op = DOWNLOAD_TEX_OP, flags = DOWNLOAD_LAYER_FLAGS;
        CtlImgArt art = {nullptr, {1, 1}, {0, 0}, {float(DNSTAT_SIZE), float(DNSTAT_SIZE)}};
        art.material = GrMaterialCreate(1, &texture, &op, &flags, nullptr, nullptr, 0,
                                        DOWNLOAD_SORT_ORDER);
        HandleClose(texture);
        if (art.material) {
          FrameSendMessage(image, CTLIMG_MSG_SET_ART, &art, nullptr);
          HandleClose(art.material);
        }
      }
    }
    if (image)
      FrameShow(image, false);
    FrameSetTimer(m_frameId, TIMER_LATENCY, DNSTAT_PERIOD_SECONDS);
    UpdateTip();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_PAINT_DONE: {
        const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
        if (paint && (paint->invalidLayers & 1) && m_cell < DNSTAT_CELL_NONE && s_quality)
          FrameAddImageListContent(m_frameId, paint->frameRect, s_quality, m_cell, 0, nullptr);
        break;
      }
      case FRAME_MSG_LAYOUT:
        if (const u32 image = FrameGetChild(m_frameId, DNSTAT_CHILD_DOWNLOAD)) {
          float margins[4] = {0, 0, 0, 0};
          FrameMarginsParams p = {};
          FrameMarginsPlaceChild(image, PLACE_FLAGS, margins, &p);
        }
        break;
      case FRAME_MSG_MEASURE: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
          m->outDims[0] = float(DNSTAT_SIZE);
          m->outDims[1] = float(DNSTAT_SIZE);
        }
        return result;
      }
      case FRAME_MSG_TIMER: {
        FrameSetTimer(m_frameId, TIMER_LATENCY, DNSTAT_PERIOD_SECONDS);
        u32 last = 0, average = 0;
        NetCliGetLatency(&last, &average);
        SetRoundTrips(last, average);
        break;
      }
      case FRAME_MSG_TICK:
        if (const auto* tick = static_cast<const FrameTickMsg*>(msg))
          OnTick(tick->smoothed);
        break;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

  void SetRoundTrips(u32 last, u32 average) {
    m_last = last;
    m_average = average;
    UpdateTip();
  }

  u32 Cell() const { return m_cell; }

 private:
  void OnTick(float seconds) {
    const u32 frame = m_frameId;
    DnStatTickWork work;
    work.startTracking = [] { DownloadTrackSet(false, false); };
    work.readAmount = [] {
      u32 amount = 0;
      DownloadGetProgress(&amount);
      return amount;
    };
    work.show = [frame](bool show) {
      if (const u32 image = FrameGetChild(frame, DNSTAT_CHILD_DOWNLOAD))
        FrameShow(image, show);
    };
    work.endTracking = [] { DownloadTrackEnd(); };
    if (DnStatTick(&m_download, &s_tracking, seconds, s_enabled, s_enabled && DownloadIsActive(),
                   work))
      UpdateTip();
  }

  void UpdateTip() {
    TextBuffer tip;
    u8 address[MISSION_ADDRESS_BYTES] = {};
    MissionCliGetServerAddress(address);
    char16_t text[ADDRESS_CHARS + 1] = {};
    if (address[0])
      AddrToString(reinterpret_cast<const SockAddr*>(address), text, ADDRESS_CHARS, 0);
    DnStatBuildTip(&tip, GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_LIST_TOTAL), m_last,
                   m_average, text, m_download.amount);
    const u32 cell = DnStatQualityCell(m_last, m_average);
    if (cell != m_cell) {
      m_cell = cell;
      FrameClearContent(m_frameId);
    }
    if (tip.words.empty())
      return;
    FrameSetTooltip(m_frameId, 0, &UiTipTextProc, const_cast<char16_t*>(tip.Ptr()),
                    u32(tip.words.size() * sizeof(char16_t)));
    const float offset[2] = {0, 0};
    FrameSetTooltipRect(m_frameId, TIP_OWNER_POINT, TIP_ALIGN, offset);
  }

  u32 m_last = 0;
  u32 m_average = 0;
  u32 m_cell = DNSTAT_CELL_NONE;
  DnStatDownload m_download = {std::numeric_limits<float>::infinity(), 0, false};
};

CDnStat* Find(u32 frame) {
  for (CDnStat* d : Live())
    if (d->m_frameId == frame)
      return d;
  return nullptr;
}

}  // namespace

u32 DnStatProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      if (!s_quality) {
        char16_t art[FILE_ID_MAX_PATH];
        FileIdToName(DNSTAT_ART_QUALITY, art);
        s_quality = FrameImageListCreate(GrPixelFormat(QUALITY_FORMAT), QUALITY_TEX_OP, 0,
                                         Coord2u{DNSTAT_SIZE, DNSTAT_SIZE},
                                         Coord2u{DNSTAT_SIZE * 4, DNSTAT_SIZE}, art, QUALITY_CELLS);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_quality);
      s_quality = nullptr;
      return 0;
  }
  return CtlInstanceProc<CDnStat>(hdr, msg, param);
}

void DnStatEnable(bool enable) {
  s_enabled = enable;
  if (!enable && s_tracking) {
    s_tracking = false;
    DownloadTrackEnd();
  }
}

bool DnStatIsEnabled() {
  return s_enabled;
}

bool DnStatIsTracking() {
  return s_tracking;
}

void DnStatSetRoundTrips(u32 frame, u32 lastMs, u32 averageMs) {
  if (CDnStat* d = Find(frame))
    d->SetRoundTrips(lastMs, averageMs);
}

u32 DnStatGetCell(u32 frame) {
  const CDnStat* d = Find(frame);
  return d ? d->Cell() : DNSTAT_CELL_NONE;
}

u32 DnStatQualityCell(u32 lastMs, u32 averageMs) {
  if (!lastMs && !averageMs)
    return DNSTAT_CELL_NONE;
  const float last = float(lastMs);
  return last < DNSTAT_FAIR_MS ? DNSTAT_CELL_GOOD
         : last < DNSTAT_POOR_MS ? DNSTAT_CELL_FAIR
                                 : DNSTAT_CELL_POOR;
}

void DnStatBuildTip(TextBuffer* out, u32 framesPerSecond, u32 lastMs, u32 averageMs,
                    const char16_t* address, u32 downloaded) {
  TextEncodeToBufferParams(out, DNSTAT_TEXT_FPS, TEXT_PARAM_NUM1, framesPerSecond);
  auto lines = [out] {
    TextAppendToBuffer(out, DNSTAT_TEXT_BREAK);
    TextAppendToBuffer(out, DNSTAT_TEXT_BREAK);
  };
  if (lastMs || averageMs) {
    lines();
    TextAppendToBufferParams(out, DNSTAT_TEXT_LATENCY, TEXT_PARAM_NUM1, lastMs,
                             TEXT_PARAM_NUM1 + 1, averageMs);
  }
  if (address && address[0]) {
    lines();
    TextAppendToBufferParams(out, DNSTAT_TEXT_ADDRESS, TEXT_PARAM_STR1, address);
  }
  if (downloaded) {
    TextBuffer amount;
    if (downloaded < KB_LIMIT)
      TextEncodeToBufferParams(&amount, DNSTAT_TEXT_KB, TEXT_PARAM_NUM1, downloaded / 1024);
    else
      TextEncodeToBufferParams(&amount, DNSTAT_TEXT_MB, TEXT_PARAM_NUM1, downloaded / KB_LIMIT,
                               TEXT_PARAM_NUM1 + 1, (downloaded / MB_TENTH) % 10);
    lines();
    TextAppendToBufferParams(out, DNSTAT_TEXT_WRAP, TEXT_PARAM_CODED1, amount.Ptr());
  }
}

bool DnStatTick(DnStatDownload* download, bool* tracking, float seconds, bool enabled,
                bool downloading, const DnStatTickWork& work) {
  download->quietSeconds += seconds;
  bool changed = false, show = false;
  u32 amount = download->amount;
  if (enabled && (*tracking || downloading)) {
    if (!*tracking) {
      download->quietSeconds = 0;
      *tracking = true;
      work.startTracking();
    }
    amount = work.readAmount();
    changed = amount != download->amount;
    show = changed || download->quietSeconds <= DNSTAT_LINGER_SECONDS || downloading;
  }
  if (show != download->shown) {
    download->shown = show;
    work.show(show);
    if (!show && *tracking) {
      *tracking = false;
      work.endTracking();
    }
  }
  if (changed) {
    download->quietSeconds = 0;
    download->amount = amount;
  }
  return changed;
}
