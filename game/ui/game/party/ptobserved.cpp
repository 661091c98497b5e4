// The observed-parties HUD and its strip (see ptobserved.h).
#include "game/ui/game/party/ptobserved.h"

#include <cmath>

#include "base/rtl/log.h"
#include "engine/controls/ctlinstance.h"
#include "game/char/charcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/party/ptroster.h"
#include "game/uimsg/uimsg.h"

namespace ptobserved_impl {

constexpr u32 STRIP_STYLES = 0x300;
constexpr u32 STRIP_BORDER = 36;
constexpr u32 COLUMN_STYLES = 0x17300;
constexpr u32 COLUMN_UNUSED = 2;  // frame data bit of a column the layout did not use

float Height(u32 frame, float width) {
  float dims[2] = {0, 0};
  const float avail[2] = {width, 0};
  if (frame)
    FrameMeasure(dims, frame, avail);
  return dims[1];
}

class CPtObservedParties : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    FrameShow(m_frameId, false);
    FrameRegisterMessage(m_frameId, FRAME_MSG_HOVER);
    FrameRegisterMessage(m_frameId, UI_MSG_OBSERVED_TEAMS);
    CharCliObserverUpdate();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_HOVER:
        if (const auto* h = static_cast<const FrameHoverMsg*>(msg))
          m_hovered = h->newFrameId &&
                      (h->newFrameId == m_frameId || FrameIsAncestor(m_frameId, h->newFrameId));
        return FrameCallBaseProc(hdr, msg, param);
      case UI_MSG_OBSERVED_TEAMS:
        if (const auto* m = static_cast<const UiMsgObservedTeams*>(msg))
          SetTeams(m->count, m->tokens);
        return 0;
      case PT_OBSERVED_MSG_GET_PARTIES:
        if (param)
          *static_cast<std::vector<u32>*>(param) = m_parties;
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Layout(w, h); });
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float availWidth, float, float* out) {
          const float want = float(m_parties.size() * PT_OBSERVED_COLUMN_WIDTH);
          const float width = availWidth > 0 && availWidth < want ? availWidth : want;
          float tallest = 0;
          for (u32 c = FrameGetRelative(m_frameId, FRAME_RELATION_FIRST_CHILD, 0); c;
               c = FrameGetRelative(m_frameId, FRAME_RELATION_NEXT_SIBLING, c))
            if (FrameIsShown(c)) {
              const float h = Height(c, width);
              tallest = h > tallest ? h : tallest;
            }
          out[0] = width;
          out[1] = tallest;
        });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void SetTeams(u32 count, const u32* tokens) {
    if (m_hovered)
      return;
    std::vector<u32> parties;
    for (u32 i = 0; tokens && i < count; ++i) {
      const u32 party = MissionCliGetTeamPartyId(tokens[i], 0);
      if (!party) {
        LogPrintfAnsi(1, "Observed parties: team %u has no party", tokens[i]);
        continue;
      }
      parties.push_back(party);
    }
    FrameShow(m_frameId, !parties.empty());
    if (parties != m_parties) {
      m_parties = parties;
      FrameInvalidateLayout(m_frameId);
      if (const u32 parent = FrameGetParent(m_frameId))
        FrameInvalidateLayout(parent);
    }
  }
  void Layout(float width, float height) {
    const u32 n = PtObservedColumns(width, u32(m_parties.size()));
    for (u32 c = FrameGetRelative(m_frameId, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(m_frameId, FRAME_RELATION_NEXT_SIBLING, c))
      FrameSetData(c, FrameGetData(c) | COLUMN_UNUSED);
    std::vector<u32> used;
    for (u32 i = 0; i < n; ++i) {
      const u32 party = m_parties[i];
      u32 column = FrameGetChild(m_frameId, party + PT_OBSERVED_COLUMN_BASE);
      if (!column)
        column = FrameCreate(m_frameId, COLUMN_STYLES, party + PT_OBSERVED_COLUMN_BASE,
                             &PtRosterProc, const_cast<u32*>(&party), nullptr);
      if (!column)
        continue;
      FrameSetData(column, FrameGetData(column) & ~COLUMN_UNUSED);
      used.push_back(column);
    }
    for (u32 c = FrameGetRelative(m_frameId, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(m_frameId, FRAME_RELATION_NEXT_SIBLING, c))
      FrameShow(c, !(FrameGetData(c) & COLUMN_UNUSED));
    if (!n)
      return;
    const float w = width / float(n);
    float x = 0;
    for (u32 column : used) {
      const float h = Height(column, w);
      const float pos[2] = {x, height - h}, size[2] = {w, h};
      FrameSetRect(column, pos, size);
      x += w + float(PT_OBSERVED_COLUMN_GAP);
    }
  }

  std::vector<u32> m_parties;
  bool m_hovered = false;
};

class CPtObservedHud : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    FrameSetMouseFlags(m_frameId, 0, u32(-1));
    FrameRegisterMessage(m_frameId, UI_MSG_PARTY_OBSERVED);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_PARTY_OBSERVED:
        if (!FrameGetChild(m_frameId, PT_OBSERVED_HUD_CHILD_STRIP)) {
          const u32 strip = FrameCreate(m_frameId, STRIP_STYLES, PT_OBSERVED_HUD_CHILD_STRIP,
                                        &PtObservedPartiesProc, nullptr, nullptr);
          if (strip)
            FrameAddClass(strip, &UiCtlPanelProc, STRIP_BORDER);
        }
        return 0;
      case FRAME_MSG_PLACED: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (const auto* p = static_cast<const FramePlacedMsg*>(msg)) {
          const bool lower = p->parentDims[1] / 2 > p->pos[1] + p->size[1] / 2;
          const bool left = p->pos[0] + p->size[0] / 2 < p->parentDims[0] / 2;
          if (lower != m_lower || left != m_left) {
            m_lower = lower;
            m_left = left;
            FrameInvalidateLayout(m_frameId);
          }
        }
        return result;
      }
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
          if (const u32 strip = FrameGetChild(m_frameId, PT_OBSERVED_HUD_CHILD_STRIP)) {
            float dims[2] = {0, 0};
            const float avail[2] = {width, height};
            FrameMeasure(dims, strip, avail);
            const float pos[2] = {m_left ? 0 : width - dims[0], m_lower ? 0 : height - dims[1]};
            FrameSetRect(strip, pos, dims);
          }
        });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  bool m_lower = false, m_left = false;
};

}  // namespace ptobserved_impl

using namespace ptobserved_impl;

u32 PtObservedColumns(float width, u32 count) {
  const u32 fit = width > 0 ? u32(std::ceil(width / float(PT_OBSERVED_COLUMN_MIN))) : 0;
  return count < fit ? count : fit;
}

u32 PtObservedPartiesHudProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtObservedHud>(hdr, msg, param);
}
u32 PtObservedPartiesProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtObservedParties>(hdr, msg, param);
}
