// The agent status dot: four status marks and the combo mark of one agent,
// following the agent view's status and combo messages.
#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frameimagelist.h"
#include "game/agentview/av.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avcharaction.h"
#include "game/ui/game/controls/gmeffectfloater.h"

// Named after the file: the library's files compile in batches.
namespace gmstatusdot_impl {

HFrameImageList s_dotImageList = nullptr;
HFrameImageList s_comboImageList = nullptr;

struct Dot {
  u32 frameId = 0;
  u32 agentId = 0;
};

struct StatusMsg {
  u32 agent;
  u32 flags;
  u32 changed;
};

Dot* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Dot*>(*hdr->param) : nullptr;
}

HFrameImageList MakeList(u32 fileId, GrPixelFormat format, u32 value, u32 count) {
  char16_t name[3];
  FileIdToName(fileId, name);
  return FrameImageListCreate(format, 7, value, Coord2u{16, 16}, Coord2u{32, 32}, name, count);
}

void Changed(u32 frameId) {
  FrameInvalidateLayout(frameId);
}

bool Show(u32 frameId, u32 child, bool show) {
  const u32 c = FrameGetChild(frameId, child);
  if (!c || FrameIsVisible(c) == show)
    return false;
  FrameShow(c, show);
  return true;
}

void FollowStatus(u32 frameId, u32 flags) {
  bool changed = false;
  for (u32 i = 0; i < GM_STATUS_DOT_STATUS_CHILDREN; ++i)
    changed |= Show(frameId, i + 1, (flags & GM_STATUS_DOT_FLAGS[i]) != 0);
  if (changed)
    Changed(frameId);
}

void FollowCombo(u32 frameId, u32 state) {
  const u32 c = FrameGetChild(frameId, GM_STATUS_DOT_CHILD_COMBO);
  if (!c)
    return;
  if (state >= CHAR_COMBO_STATES) {
    LogPrintfAnsi(2, "Status dot: combo state %u out of range, hidden", state);
    state = 0;
  }
  if (state)
    CtlImageListSetList(c, s_comboImageList, state - 1);
  if (Show(frameId, GM_STATUS_DOT_CHILD_COMBO, state != 0) || state)
    Changed(frameId);
}

// The shown children in child order (0 to 4).
u32 Shown(u32 frameId, u32 out[GM_STATUS_DOT_STATUS_CHILDREN + 1]) {
  u32 n = 0;
  for (u32 i = 0; i <= GM_STATUS_DOT_STATUS_CHILDREN; ++i) {
    const u32 c = FrameGetChild(frameId, i);
    if (c && FrameIsVisible(c))
      out[n++] = c;
  }
  return n;
}

}  // namespace gmstatusdot_impl

void GmAgentStatusDotSetAgent(u32 frameId, u32 agent) {
  using namespace gmstatusdot_impl;
  if (!FrameIsValid(frameId) || !FrameHasClass(frameId, &GmAgentStatusDotProc))
    return;
  FrameSendMessage(frameId, GM_STATUS_DOT_MSG_SET_AGENT, &agent, nullptr);
}

u32 GmAgentStatusDotProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmstatusdot_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      if (!s_dotImageList)
        s_dotImageList = MakeList(GM_STATUS_DOT_ART_STATUS, GrPixelFormat(2), 18, 4);
      if (!s_comboImageList)
        s_comboImageList = MakeList(GM_STATUS_DOT_ART_COMBO, GrPixelFormat(15), 18, 3);
      break;
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_dotImageList);
      HandleCloseSafe(s_comboImageList);
      s_dotImageList = s_comboImageList = nullptr;
      break;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      ASSERTMSG(hdr->param && !*hdr->param, "!*hdr.param");
      if (!hdr->param || *hdr->param)
        return result;
      auto* d = new Dot{hdr->frameId, 0};
      *hdr->param = reinterpret_cast<unsigned_ptr>(d);
      const u32 agent =
          msg ? u32(reinterpret_cast<unsigned_ptr>(*static_cast<void* const*>(msg))) : 0;
      FrameSetMouseFlags(d->frameId, 0, u32(-1));
      for (u32 i = 1; i <= GM_STATUS_DOT_STATUS_CHILDREN; ++i) {
        const u32 c = FrameCreate(d->frameId, 0, i, &CtlImageListProc, nullptr, nullptr);
        if (c) {
          CtlImageListSetList(c, s_dotImageList, i - 1);
          FrameShow(c, false);
        }
      }
      if (const u32 c = FrameCreate(d->frameId, 0, GM_STATUS_DOT_CHILD_COMBO, &CtlImageListProc,
                                    nullptr, nullptr)) {
        CtlImageListSetList(c, s_comboImageList, 0);
        FrameShow(c, false);
      }
      if (agent)
        GmAgentStatusDotSetAgent(d->frameId, agent);
      FrameRegisterMessage(d->frameId, UI_MSG_AGENT_STATUS_CHANGED);
      FrameRegisterMessage(d->frameId, UI_MSG_AGENT_MARK_CHANGED);
      return result;
    }
    case FRAME_MSG_DESTROY:
      delete Of(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  Dot* d = Of(hdr);
  if (!d)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case GM_STATUS_DOT_MSG_SET_AGENT: {
      d->agentId = msg ? *static_cast<const u32*>(msg) : 0;
      const bool character =
          d->agentId && AvValidate(d->agentId) && AvGetKind(d->agentId) == AV_KIND_CHAR;
      FollowStatus(d->frameId, character ? AvCharGetStatusFlags(d->agentId) : 0);
      FollowCombo(d->frameId, character ? AvCharGetComboState(d->agentId) : 0);
      Changed(d->frameId);
      return 0;
    }
    case UI_MSG_AGENT_STATUS_CHANGED: {
      const auto* s = static_cast<const StatusMsg*>(msg);
      if (s && s->agent == d->agentId && (s->changed & GM_STATUS_DOT_FLAG_MASK))
        FollowStatus(d->frameId, s->flags);
      return 0;
    }
    case UI_MSG_AGENT_MARK_CHANGED: {
      const auto* m = static_cast<const UiMsgAgentMark*>(msg);
      if (!m)
        return 0;
      FollowCombo(d->frameId, m->agent == d->agentId ? m->mark : 0);
      return 0;
    }
    case FRAME_MSG_LAYOUT: {
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      if (!l)
        break;
      const float b = std::min(l->height, float(GM_STATUS_DOT_SIZE));
      u32 shown[GM_STATUS_DOT_STATUS_CHILDREN + 1];
      const u32 n = Shown(d->frameId, shown);
      const float size[2] = {b, b};
      for (u32 i = 0; i < n; ++i) {
        const float pos[2] = {l->width - float(i + 1) * b, (l->height - b) / 2};
        FrameSetRect(shown[i], pos, size);
      }
      return 0;
    }
    case FRAME_MSG_MEASURE: {
      const auto* m = static_cast<const FrameMeasureMsg*>(msg);
      if (!m || !m->outDims)
        break;
      const float b = std::min(m->availHeight, float(GM_STATUS_DOT_SIZE));
      u32 shown[GM_STATUS_DOT_STATUS_CHILDREN + 1];
      m->outDims[0] = b * float(Shown(d->frameId, shown));
      m->outDims[1] = b;
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
