// Shared fixture of the frame tests: a frame system started for a window of
// 1024 x 768 pixels, a scripted frame procedure that records what it gets,
// and doubles of the neighbouring services.
#pragma once

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/rtl/log.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameiface.h"
#include "engine/frame/framepriv.h"
#include "tools/testing/qvtest.h"

namespace frametest {

struct Received {
  u32 frameId;
  u32 msgId;
};

using Handler = std::function<std::optional<u32>(const FrameMsgHeader*, void*, void*)>;

inline std::vector<Received>& Messages() {
  static std::vector<Received> s_messages;
  return s_messages;
}

// Per-message-id handlers; a handler that answers nothing passes the
// message on to the base class.
inline std::map<u32, Handler>& Handlers() {
  static std::map<u32, Handler> s_handlers;
  return s_handlers;
}

inline u32 TestProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId != FRAME_MSG_GET_CLASS_INFO && hdr->msgId != FRAME_MSG_CLASS_INIT &&
      hdr->msgId != FRAME_MSG_CLASS_SHUTDOWN)
    Messages().push_back({hdr->frameId, hdr->msgId});
  auto it = Handlers().find(hdr->msgId);
  if (it != Handlers().end()) {
    // A copy: the handler may replace itself.
    Handler handler = it->second;
    if (std::optional<u32> result = handler(hdr, msg, param))
      return *result;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The test procedure over the frame system's own class, which paints each
// frame's background in the layer colours.
inline u32 PaintedProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO) {
    *static_cast<FrameClassInfo*>(msg)->baseProc = &FrameBaseProc;
    return 0;
  }
  return TestProc(hdr, msg, param);
}

// The frames that received msgId, in order.
inline std::vector<u32> Receivers(u32 msgId) {
  std::vector<u32> ids;
  for (const Received& r : Messages()) {
    if (r.msgId == msgId)
      ids.push_back(r.frameId);
  }
  return ids;
}

// The log lines written since the fixture started.
inline LogQueue*& LogReader() {
  static LogQueue* s_queue = nullptr;
  return s_queue;
}

inline std::vector<std::u16string>& LogStore() {
  static std::vector<std::u16string> s_lines;
  return s_lines;
}

inline const std::vector<std::u16string>& LogLines() {
  u32 severity;
  while (const char16_t* text = LogQueueGet(LogReader(), &severity))
    LogStore().push_back(text);
  return LogStore();
}

inline std::string Narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

// Types the text into the focus: each character comes while a key is held,
// as from the keyboard (key 100 means nothing to an edit).
inline void TypeKeys(const std::u16string& text) {
  for (char16_t c : text) {
    const u32 key[3] = {100, 0, 0};
    const u32 record[3] = {c, 0, 0};
    IFrame::KeyDown(key);
    IFrame::KeyChar(record);
    IFrame::KeyUp(key);
  }
}

// Answers every measure with a fixed size per frame (0 x 0 by default).
inline std::map<u32, std::pair<float, float>>& MeasuredSizes() {
  static std::map<u32, std::pair<float, float>> s_sizes;
  return s_sizes;
}

inline void AnswerMeasures() {
  Handlers()[FRAME_MSG_MEASURE] = [](const FrameMsgHeader* hdr, void* msg,
                                     void*) -> std::optional<u32> {
    auto it = MeasuredSizes().find(hdr->frameId);
    if (it == MeasuredSizes().end())
      return std::nullopt;
    FrameMeasureMsg* m = static_cast<FrameMeasureMsg*>(msg);
    m->outDims[0] = it->second.first;
    m->outDims[1] = it->second.second;
    return 0u;
  };
}

inline std::vector<float> Rect(u32 frameId) {
  float r[4];
  FrameGetRect(r, frameId);
  return {r[0], r[1], r[2], r[3]};
}

inline std::vector<float> ClientRect(u32 frameId) {
  float r[4];
  FrameGetClientRect(r, frameId);
  return {r[0], r[1], r[2], r[3]};
}

class FrameFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages().clear();
    Handlers().clear();
    LogStore().clear();
    MeasuredSizes().clear();
    LogReader() = LogQueueCreate(0);
    FrameInitialize(1024, 768);
  }
  void TearDown() override {
    Handlers().clear();
    FrameShutdown();
    LogQueueDestroy(LogReader());
    LogReader() = nullptr;
  }

  static u32 Create(u32 parentId, u32 childId = 0, u32 styles = 0, const char16_t* name = nullptr) {
    return FrameCreate(parentId, styles, childId, &TestProc, nullptr, name);
  }

  static void Place(u32 frameId, float x, float y, float w, float h) {
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(frameId, pos, size);
  }
};

}  // namespace frametest
