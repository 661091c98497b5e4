// Coded texts decoded for frames: one pending decode per (frame, request
// id); the frame receives FRAME_MSG_TEXT_READY when its text is ready.
#include <map>
#include <utility>

#include "engine/frame/framepriv.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"

namespace IFrame {

namespace {

struct PendingLoad {
  u32 frameId;
  u32 requestId;
};

std::map<std::pair<u32, u32>, PendingLoad*> s_loads;

void OnText(unsigned_ptr param, const char16_t* text) {
  auto* load = reinterpret_cast<PendingLoad*>(param);
  u32 frameId = load->frameId;
  FrameTextReadyMsg msg = {load->requestId, text};
  s_loads.erase({load->frameId, load->requestId});
  delete load;
  if (IsLive(frameId))
    Send(FromId(frameId), FRAME_MSG_TEXT_READY, &msg, nullptr);
}

void Cancel(std::map<std::pair<u32, u32>, PendingLoad*>::iterator it) {
  PendingLoad* load = it->second;
  s_loads.erase(it);
  TextCancelDecode(&OnText, reinterpret_cast<unsigned_ptr>(load));
  delete load;
}

}  // namespace

void TextLoadTeardown(FrameRecord* frame) {
  auto it = s_loads.lower_bound({frame->id, 0});
  while (it != s_loads.end() && it->first.first == frame->id)
    Cancel(it++);
}

}  // namespace IFrame

using namespace IFrame;

void FrameTextLoad(u32 frameId, const char16_t* codedString, u32 requestId) {
  FrameTextLoadInLanguage(frameId, codedString, requestId, TextGetLanguage());
}

void FrameTextLoadInLanguage(u32 frameId, const char16_t* codedString, u32 requestId,
                             u32 language) {
  ASSERTMSG(codedString, "string");
  if (!codedString || !Checked(frameId))
    return;
  auto it = s_loads.find({frameId, requestId});
  if (it != s_loads.end())
    Cancel(it);
  auto* load = new PendingLoad{frameId, requestId};
  s_loads[{frameId, requestId}] = load;
  // A cached text arrives before TextDecode returns.
  TextDecodeInLanguage(codedString, language, &OnText, reinterpret_cast<unsigned_ptr>(load));
}
