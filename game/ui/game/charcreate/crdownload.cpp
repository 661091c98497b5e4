// The download indicator of the creation doll.
#include "game/ui/game/charcreate/crdownload.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlinstance.h"

// Named after the file: the library's files compile in batches.
namespace crdownload_impl {

constexpr u32 ICON_CELLS[CR_DOWNLOAD_SLOTS] = {8, 8, 2, 3, 4, 5, 6, 2, 2};
constexpr u32 TEXT_STYLES = 0x22000;

HFrameImageList s_imageList = nullptr;
class CDownload;
// The live indicators, for the tests' look at their entries.
std::vector<CDownload*> s_live;

class CDownload : public UiCtlInstance {
 public:
  CDownload() { s_live.push_back(this); }
  ~CDownload() { s_live.erase(std::find(s_live.begin(), s_live.end(), this)); }

  static bool OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result);

  void OnCreate(void*) override {
    const std::u16string coded = TextEncode(CR_DOWNLOAD_TEXT);
    const u32 text = FrameCreate(m_frame, TEXT_STYLES, CR_DOWNLOAD_CHILD_TEXT, &CtlTextProc,
                                 const_cast<char16_t*>(coded.c_str()), nullptr);
    FrameSetOpacity(text, 0);
    FrameRegisterMessage(m_frame, FRAME_MSG_PRE_RENDER);
  }

  void OnLayout(void* msg) override {
    const auto* layout = static_cast<const FrameLayoutMsg*>(msg);
    if (!layout)
      return;
    m_size[0] = layout->width;
    m_size[1] = layout->height;
    const u32 text = FrameGetChild(m_frame, CR_DOWNLOAD_CHILD_TEXT);
    if (!text)
      return;
    const float pos[2] = {0, 0};
    const float size[2] = {TextWidth(), m_size[1]};
    FrameSetRect(text, pos, size);
  }

  void OnPreRender(void* msg) override {
    const float dt = msg ? *static_cast<const float*>(msg) : 0.0f;
    for (CrDownloadEntry& entry : m_entries) {
      entry.progress = std::min(1.0f, entry.progress + dt);
      PlaceIcon(entry);
    }
  }

  float TextWidth() const {
    const u32 text = FrameGetChild(m_frame, CR_DOWNLOAD_CHILD_TEXT);
    if (!text)
      return 0;
    float out[2] = {0, 0};
    const float avail[2] = {m_size[0] > 0 ? m_size[0] : 10000.0f,
                            m_size[1] > 0 ? m_size[1] : 10000.0f};
    FrameMeasure(out, text, avail);
    return out[0];
  }

  void PlaceIcon(const CrDownloadEntry& entry) const {
    const u32 icon = FrameGetChild(m_frame, entry.slot + 1);
    if (!icon)
      return;
    const float pos[2] = {CrDownloadEntryX(entry), 0};
    const float size[2] = {CR_DOWNLOAD_ICON_SIZE, CR_DOWNLOAD_ICON_SIZE};
    FrameSetRect(icon, pos, size);
  }

  bool Has(u32 slot) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [slot](const CrDownloadEntry& e) { return e.slot == slot; });
  }

  void Add(u32 slot) {
    const u32 cell = CrDownloadIconCell(slot);
    if (cell == CR_DOWNLOAD_NO_ICON || Has(slot))
      return;
    if (m_entries.empty())
      FrameFadeOpacity(FrameGetChild(m_frame, CR_DOWNLOAD_CHILD_TEXT), 0, 1,
                       CR_DOWNLOAD_FADE_SECONDS, 0);
    m_entries.push_back({slot, 0, 0, 0});
    if (const u32 old = FrameGetChild(m_frame, slot + 1))
      FrameDestroy(old);
    CtlImageListCell image = {s_imageList, cell};
    const u32 icon = FrameCreate(m_frame, 0, slot + 1, &CtlImageListProc,
                                 s_imageList ? &image : nullptr, nullptr);
    FrameFadeOpacity(icon, 0, 1, CR_DOWNLOAD_FADE_SECONDS, 0);
    CrDownloadLayout(TextWidth(), &m_entries);
    CrDownloadEntry& added = m_entries.back();
    added.startX = added.targetX;
    PlaceIcon(added);
  }

  void Remove(u32 slot) {
    if (slot >= CR_DOWNLOAD_SLOTS)
      return;
    if (const u32 icon = FrameGetChild(m_frame, slot + 1))
      FrameFadeOpacity(icon, 1, 0, CR_DOWNLOAD_FADE_SECONDS, FRAME_FADE_DESTROY);
    const auto gone = std::remove_if(m_entries.begin(), m_entries.end(),
                                     [slot](const CrDownloadEntry& e) { return e.slot == slot; });
    if (gone == m_entries.end())
      return;
    m_entries.erase(gone, m_entries.end());
    CrDownloadLayout(TextWidth(), &m_entries);
    if (m_entries.empty())
      FrameFadeOpacity(FrameGetChild(m_frame, CR_DOWNLOAD_CHILD_TEXT), 1, 0,
                       CR_DOWNLOAD_FADE_SECONDS, 0);
  }

  float m_size[2] = {0, 0};
  std::vector<CrDownloadEntry> m_entries;
};

bool CDownload::OnMessage(const FrameMsgHeader* hdr, void* msg, void* param, u32* result) {
  (void)param;
  *result = 0;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
      ASSERTMSG(!s_imageList, "!s_imageList");
      if (!s_imageList) {
        char16_t art[FILE_ID_MAX_PATH];
        FileIdToName(CR_DOWNLOAD_ART, art);
        s_imageList = FrameImageListCreate(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{32, 32},
                                           Coord2u{128, 64}, art, 8);
      }
      return true;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_imageList);
      s_imageList = nullptr;
      return true;
    case CR_DOWNLOAD_MSG_ADD:
    case CR_DOWNLOAD_MSG_REMOVE: {
      CDownload* self = UiCtlInstanceGetAs<CDownload>(hdr);
      if (!self)
        return true;
      const u32 slot = FrameMsgValueOf(msg);
      if (hdr->msgId == CR_DOWNLOAD_MSG_ADD)
        self->Add(slot);
      else
        self->Remove(slot);
      return true;
    }
  }
  return false;
}

}  // namespace crdownload_impl

u32 CrDownloadIconCell(u32 equipSlot) {
  using namespace crdownload_impl;
  return equipSlot < CR_DOWNLOAD_SLOTS ? ICON_CELLS[equipSlot] : CR_DOWNLOAD_NO_ICON;
}

void CrDownloadLayout(float textWidth, std::vector<CrDownloadEntry>* entries) {
  float x = textWidth + CR_DOWNLOAD_TEXT_GAP;
  for (CrDownloadEntry& entry : *entries) {
    entry.startX = CrDownloadEntryX(entry);
    entry.targetX = x;
    entry.progress = 0;
    x += CR_DOWNLOAD_ICON_STEP;
  }
}

float CrDownloadEntryX(const CrDownloadEntry& entry) {
  return entry.startX + entry.progress * (entry.targetX - entry.startX);
}

std::vector<CrDownloadEntry> CrDownloadGetEntries(u32 frameId) {
  using namespace crdownload_impl;
  for (const CDownload* indicator : s_live)
    if (indicator->m_frame == frameId)
      return indicator->m_entries;
  return {};
}

u32 CrDownloadProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace crdownload_impl;
  return UiCtlInstanceProc<CDownload>(hdr, msg, param);
}
