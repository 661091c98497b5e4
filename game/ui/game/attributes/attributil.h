// Small helpers the character sheet's files share: measuring and placing
// children from the top of a frame (frame coordinates grow upwards), and a
// tooltip whose text a function builds again when one of its UI messages
// says so.
#pragma once

#include <string>

#include "base/rtl/array.h"
#include "engine/controls/ctlinstance.h"
#include "engine/frame/frame.h"
#include "game/ui/uitip.h"

namespace attributil {

inline float Width(u32 frame, float width) {
  if (!frame || !FrameIsShown(frame))
    return 0;
  float dims[2] = {0, 0};
  const float avail[2] = {width, 0};
  FrameMeasure(dims, frame, avail);
  return dims[0];
}

// Places a child with its top edge `top` below the top of a frame of
// height `frameHeight`.
inline void PlaceFromTop(u32 frame, float frameHeight, float x, float top, float w, float h) {
  if (!frame)
    return;
  const float pos[2] = {x, frameHeight - top - h}, size[2] = {w, h};
  FrameSetRect(frame, pos, size);
}

// A source tooltip: text(datum) builds its coded text; refetch(datum, id,
// msg) says whether a UI message changes it.
struct TipFuncs {
  std::u16string (*text)(unsigned_ptr datum);
  bool (*refetch)(unsigned_ptr datum, u32 msgId, const void* msg);
  const u32* messages;
  u32 messageCount;
};

template <const TipFuncs* F>
class CFuncTip : public IUiTipSource {
 public:
  explicit CFuncTip(unsigned_ptr datum) : m_datum(datum) {}
  const char16_t* GetText() override {
    m_text = F->text(m_datum);
    return m_text.c_str();
  }
  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void*) override {
    return F->refetch(m_datum, hdr->msgId, msg) ? 1 : 0;
  }
  void ListMessages(TArray<u32>* ids) override {
    for (u32 i = 0; i < F->messageCount; ++i)
      ids->Push(F->messages[i]);
  }
  static IUiTipSource* Make(const UiTipSourceParams* params) {
    return new CFuncTip<F>(params->datum);
  }

 private:
  unsigned_ptr m_datum;
  std::u16string m_text;
};

template <const TipFuncs* F>
void SetFuncTip(u32 frame, unsigned_ptr datum, u32 styles = 0) {
  UiTipSourceParams tip = {&CFuncTip<F>::Make, datum};
  FrameSetTooltip(frame, styles, &UiTipSourceProc, &tip, sizeof tip);
}

}  // namespace attributil
