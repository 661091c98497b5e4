// The options tests' fixture: an event context with the preference store
// started from its defaults (the pages store their settings at once), the
// install's registry of no territory (the languages offered depend on it),
// the frame system, a recording graphics device, the dialogs' close key off,
// and the UI messages the pages broadcast recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlslider.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/preftest_util.h"
#include "game/ui/account/acttest_util.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/dialog/dlgoptpage.h"

namespace opttest {

struct Broadcast {
  u32 id;
  u32 value;
};

inline std::vector<Broadcast>& Broadcasts() {
  static std::vector<Broadcast> s_broadcasts;
  return s_broadcasts;
}

inline u32 BroadcastRecorderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId >= 0x10000000) {
    Broadcasts().push_back({hdr->msgId, msg ? *static_cast<const u32*>(msg) : 0});
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class OptTest : public PrefTest {
 protected:
  void SetUp() override {
    PrefTest::SetUp();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    m_recorder = std::make_unique<CGrRecorder>();
    Start();
    PropContextSet(m_context->prop);
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    parent = m_frame;
    const float pos[2] = {0, 0}, size[2] = {1024, 768};
    FrameSetRect(parent, pos, size);
    UiCtlSetPrefFlagProc([](u32) { return false; });
    Broadcasts().clear();
    recorder = FrameCreate(0, FRAME_STYLE_HIDDEN, 0x7000, &BroadcastRecorderProc, nullptr,
                           nullptr);
  }
  void TearDown() override {
    UiCtlSetPrefFlagProc(nullptr);
    if (m_context)
      FrameDestroyChildren(parent);
    if (device)
      HandleClose(device);
    PropContextSet(nullptr);
    PrefTest::TearDown();
    m_recorder.reset();
  }
  void Listen(u32 msgId) { FrameRegisterMessage(recorder, msgId); }
  static void Place(u32 frameId, float x, float y, float w, float h) {
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(frameId, pos, size);
  }
  static void Redraw() { FrameLayoutPass(); }
  static bool Checked(u32 button) {
    u32 checked = 0;
    FrameSendMessage(button, CTLBTN_MSG_GET_CHECKED, nullptr, &checked);
    return checked != 0;
  }
  static s32 SliderValue(u32 slider) {
    s32 value = -1;
    FrameSendMessage(slider, CTL_SLIDER_MSG_GET_VALUE, nullptr, &value);
    return value;
  }
  // A drop list read as the pages read it.
  static s32 Selection(u32 list) { return OptListSelection(list); }
  static u32 Count(u32 list) { return OptListItemCount(list); }
  static u32 Data(u32 list, u32 index) { return OptListItemData(list, s32(index)); }
  // A child telling its parent, as the control does.
  static void Tell(u32 child, u32 code, u32 value = 0) { FrameNotify(child, code, value, 0); }

  std::optional<CInstallFolder> m_install{std::in_place, -1};
  std::unique_ptr<CGrRecorder> m_recorder;
  HGrDevice device = nullptr;
  u32 parent = 0;
  u32 recorder = 0;
};

}  // namespace opttest
