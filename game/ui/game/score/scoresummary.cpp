// The score summary (score.h): one centred white text, or the two teams'
// texts side by side in their dark team colours with a short highlight
// beside a team text that changed.
#include <algorithm>
#include <string>

#include "engine/controls/ctltext.h"
#include "engine/frame/frametext.h"
#include "game/const/const.h"
#include "game/ui/game/compass/compasstarget.h"
#include "game/ui/game/score/score.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace scoresummary_impl {

constexpr u32 TEXT_A_STYLES = 0xA2300;
constexpr u32 TEXT_B_STYLES = 0xA8300;
constexpr u32 TEXT_STYLES = 0xA4300;
constexpr u32 TEAM_TEXT_STYLE = 10;
constexpr u32 ONE_TEXT_STYLE = 8;
constexpr u32 TEXT_FLAGS = 8;
constexpr u32 EFFECT_STYLES = 0x20;
constexpr float EFFECT_SIZE = 24;
constexpr float EFFECT_INSET = 12;
constexpr float BIG = 100000;

struct Summary {
  u32 frameId = 0;
  std::u16string textA, textB;
};

Summary* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Summary*>(*hdr->param) : nullptr;
}

float Height(u32 frame, float width) {
  if (!frame)
    return 0;
  float size[2] = {0, 0};
  const float avail[2] = {width, BIG};
  FrameMeasure(size, frame, avail);
  return size[1];
}

u32 MakeText(u32 frame, u32 child, u32 styles, u32 textStyle, u32 color) {
  u32 text = FrameGetChild(frame, child);
  if (!text) {
    text = FrameCreate(frame, styles, child, &CtlTextProc, nullptr, nullptr);
    if (!text)
      return 0;
    FrameSetTextStyle(text, textStyle);
    FrameSetMouseFlags(text, 0, u32(-1));
    CtlSendMsg75(text, TEXT_FLAGS);
  }
  FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
  return text;
}

// The colours come from the game service: a side without a team (colour 0)
// shows in the neutral team colour, which has no dark variant.
u32 DarkTeamColor(u32 index) {
  u32 color = 0;
  if (index)
    ConstColorGetTeamColorDark(&color, index);
  else
    ConstColorGetTeamColor(&color, 0);
  return color;
}

void SetText(u32 text, const char16_t* coded) {
  if (text)
    CtlTextSetCodedText(text, coded && coded[0] ? coded : u"");
}

// The highlight beside a team text that changed: 12 units inside its
// outer edge, at its vertical centre.
void Highlight(Summary* s, u32 textChild, u32 effectChild, bool left) {
  const u32 frame = s->frameId;
  if (const u32 old = FrameGetChild(frame, effectChild))
    FrameDestroy(old);
  const u32 text = FrameGetChild(frame, textChild);
  if (!text)
    return;
  float at[2] = {0, 0}, size[2] = {0, 0}, parent[2] = {0, 0};
  u32 anchors = 0;
  FrameGetGeometry(text, at, size, parent, &anchors);
  const float rect[4] = {at[0], at[1], at[0] + size[0], at[1] + size[1]};
  const float height = size[1];
  float param[2] = {EFFECT_SIZE, height};
  const u32 effect =
      FrameCreate(frame, EFFECT_STYLES, effectChild, &CompassQuestEffectProc, param, nullptr);
  if (!effect)
    return;
  const float one[2] = {1, 1};
  const float x = left ? rect[0] + EFFECT_INSET : rect[2] - EFFECT_INSET;
  const float pos[2] = {x, (rect[1] + rect[3]) / 2};
  FrameSetRect(effect, pos, one);
}

void Update(Summary* s, const UiMsgScoreSummary& m, bool effects) {
  const u32 frame = s->frameId;
  const std::u16string a = m.textA ? m.textA : u"";
  const std::u16string b = m.textB ? m.textB : u"";
  if (m.colourA || m.colourB) {
    // Only team texts shown before can change: the switch from the one
    // text highlights nothing.
    const bool shown = FrameGetChild(frame, SCORE_SUMMARY_CHILD_TEXT_A) != 0;
    if (const u32 one = FrameGetChild(frame, SCORE_SUMMARY_CHILD_TEXT))
      FrameDestroy(one);
    SetText(MakeText(frame, SCORE_SUMMARY_CHILD_TEXT_A, TEXT_A_STYLES, TEAM_TEXT_STYLE,
                     DarkTeamColor(m.colourA)),
            a.c_str());
    SetText(MakeText(frame, SCORE_SUMMARY_CHILD_TEXT_B, TEXT_B_STYLES, TEAM_TEXT_STYLE,
                     DarkTeamColor(m.colourB)),
            b.c_str());
    if (effects && shown) {
      if (!s->textA.empty() && s->textA != a)
        Highlight(s, SCORE_SUMMARY_CHILD_TEXT_A, SCORE_SUMMARY_CHILD_EFFECT_A, true);
      if (!s->textB.empty() && s->textB != b)
        Highlight(s, SCORE_SUMMARY_CHILD_TEXT_B, SCORE_SUMMARY_CHILD_EFFECT_B, false);
    }
  } else {
    for (u32 child : {SCORE_SUMMARY_CHILD_TEXT_A, SCORE_SUMMARY_CHILD_TEXT_B,
                      SCORE_SUMMARY_CHILD_EFFECT_A, SCORE_SUMMARY_CHILD_EFFECT_B})
      if (const u32 old = FrameGetChild(frame, child))
        FrameDestroy(old);
    SetText(MakeText(frame, SCORE_SUMMARY_CHILD_TEXT, TEXT_STYLES, ONE_TEXT_STYLE,
                     SCORE_SUMMARY_ONE_TEXT_COLOR),
            a.c_str());
  }
  s->textA = a;
  s->textB = b;
  FrameInvalidateLayout(frame);
}

}  // namespace scoresummary_impl

u32 ScoreSummaryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace scoresummary_impl;
  const u32 frame = hdr->frameId;
  Summary* s = Of(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      if (!hdr->param || s)
        return 0;
      s = new Summary;
      s->frameId = frame;
      *hdr->param = reinterpret_cast<unsigned_ptr>(s);
      FrameSetMouseFlags(frame, 0, u32(-1));
      const auto* record =
          msg ? static_cast<const UiMsgScoreSummary*>(*static_cast<void* const*>(msg)) : nullptr;
      if (record)
        Update(s, *record, false);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete s;
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
    case SCORE_SUMMARY_MSG_SET:
      if (s && msg)
        Update(s, *static_cast<const UiMsgScoreSummary*>(msg), true);
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        const float w = m->availWidth;
        m->outDims[0] = w;
        m->outDims[1] = Height(FrameGetChild(frame, SCORE_SUMMARY_CHILD_TEXT), w) +
                        std::max(Height(FrameGetChild(frame, SCORE_SUMMARY_CHILD_TEXT_A), w / 2),
                                 Height(FrameGetChild(frame, SCORE_SUMMARY_CHILD_TEXT_B), w / 2));
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
        float y = l->height;
        if (const u32 one = FrameGetChild(frame, SCORE_SUMMARY_CHILD_TEXT)) {
          const float h = Height(one, l->width);
          y -= h;
          const float pos[2] = {0, y}, size[2] = {l->width, h};
          FrameSetRect(one, pos, size);
        }
        const u32 a = FrameGetChild(frame, SCORE_SUMMARY_CHILD_TEXT_A);
        const u32 b = FrameGetChild(frame, SCORE_SUMMARY_CHILD_TEXT_B);
        const float half = l->width / 2;
        const float h = std::max(Height(a, half), Height(b, half));
        if (a) {
          const float pos[2] = {0, y - h}, size[2] = {half, h};
          FrameSetRect(a, pos, size);
        }
        if (b) {
          const float pos[2] = {half, y - h}, size[2] = {half, h};
          FrameSetRect(b, pos, size);
        }
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
