// The concise skill-text offer.
#include "game/ui/account/actdlgconciseskilltextoffer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/context/gmapi.h"

// Named after the file: the library's files compile in batches.
namespace actdlgconciseskilltextoffer_impl {

constexpr u32 TEXT_USE_CONCISE = 81865;
constexpr u32 TEXT_KEEP_FULL = 81866;
constexpr u32 TEXT_EXPLANATION = 81867;
constexpr u32 TEXT_CONCISE_EXAMPLE = 81868;
constexpr u32 TEXT_FULL_EXAMPLE = 81869;
constexpr u32 BUTTON_STYLES = 0x20300;
constexpr u32 TEXT_STYLES = 0x300;
constexpr u32 PLACE_TEXT = FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_CONSUME_Y;
constexpr u32 PLACE_BUTTON = FRAME_MARGINS_TOP | FRAME_MARGINS_CENTRE | FRAME_MARGINS_CONSUME_Y;
constexpr float UNLIMITED = 100000.0f;

ActConcisePrefSetter s_setter = nullptr;

void SetFlag(u32 flag, u32 value) {
  if (s_setter)
    s_setter(flag, value);
  else
    PrefSetFlag(flag, value);
}

// A sample text: the skill's name and its description in one form.
std::u16string Example(u32 text, u32 concise) {
  const ConstSkillData* skill = ConstSkillGetData(ACT_CONCISE_SAMPLE_SKILL);
  const std::u16string name = TextEncode(skill->name);
  const std::u16string description =
      GmSkillDescriptionTextConcise(ACT_CONCISE_SAMPLE_SKILL, concise);
  return TextEncodeParams(text, TEXT_PARAM_CODED1, name.c_str(), TEXT_PARAM_CODED1 + 1,
                          description.c_str());
}

class CConciseOffer : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) {
    *info->styles |= FRAME_STYLE_MODAL | FRAME_STYLE_POPUP;
  }

  void OnCreate(void*) {
    const u32 frame = m_frameId;
    const std::u16string useConcise = TextEncode(TEXT_USE_CONCISE);
    const std::u16string keepFull = TextEncode(TEXT_KEEP_FULL);
    const std::u16string explanation = TextEncode(TEXT_EXPLANATION);
    const std::u16string concise = Example(TEXT_CONCISE_EXAMPLE, 1);
    const std::u16string full = Example(TEXT_FULL_EXAMPLE, 0);
    FrameCreate(frame, BUTTON_STYLES, ACT_CONCISE_CHILD_USE_CONCISE, &UiCtlBtnProc,
                const_cast<char16_t*>(useConcise.c_str()), nullptr);
    FrameCreate(frame, BUTTON_STYLES, ACT_CONCISE_CHILD_KEEP_FULL, &UiCtlBtnProc,
                const_cast<char16_t*>(keepFull.c_str()), nullptr);
    FrameCreate(frame, TEXT_STYLES, ACT_CONCISE_CHILD_EXPLANATION, &CtlTextMlProc,
                const_cast<char16_t*>(explanation.c_str()), nullptr);
    FrameCreate(frame, TEXT_STYLES, ACT_CONCISE_CHILD_CONCISE_EXAMPLE, &CtlTextMlProc,
                const_cast<char16_t*>(concise.c_str()), nullptr);
    FrameCreate(frame, TEXT_STYLES, ACT_CONCISE_CHILD_FULL_EXAMPLE, &CtlTextMlProc,
                const_cast<char16_t*>(full.c_str()), nullptr);
    FrameAddClass(frame, &UiCtlDlgProc, 0);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY: {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && n->notifyId == CTLBTN_NOTIFY_CLICK &&
            (n->childId == ACT_CONCISE_CHILD_USE_CONCISE ||
             n->childId == ACT_CONCISE_CHILD_KEEP_FULL)) {
          Choose(n->childId == ACT_CONCISE_CHILD_USE_CONCISE);
          return 0;
        }
        break;
      }
      case FRAME_MSG_MEASURE: {
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        if (m && m->outDims)
          Measure(m->outDims);
        return 0;
      }
      case FRAME_MSG_LAYOUT: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (const auto* layout = static_cast<const FrameLayoutMsg*>(msg))
          Arrange(layout->width, layout->height);
        return result;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  // The choice is stored before anyone hears of it; the dialog goes once
  // the parent has been told, unless the parent already destroyed it.
  void Choose(bool concise) {
    const u32 frame = m_frameId;
    SetFlag(ACT_CONCISE_PREF_CONCISE, concise ? 1 : 0);
    SetFlag(ACT_CONCISE_PREF_PENDING, 0);
    FrameNotify(frame, concise ? ACT_CONCISE_NOTIFY_CONCISE : ACT_CONCISE_NOTIFY_FULL, 0, 0);
    if (FrameIsValid(frame) && !FrameIsDestroying(frame))
      FrameDestroy(frame);
  }

  // The buttons at their own width, the texts wrapped at 400 or at the
  // wider button; six line heights of space between them.
  void Measure(float out[2]) {
    const float unlimited[2] = {UNLIMITED, UNLIMITED};
    float concise[2] = {}, full[2] = {};
    FrameMeasure(concise, Child(ACT_CONCISE_CHILD_USE_CONCISE), unlimited);
    FrameMeasure(full, Child(ACT_CONCISE_CHILD_KEEP_FULL), unlimited);
    const float width = std::max({ACT_CONCISE_TEXT_WIDTH, concise[0], full[0]});
    const float wrapped[2] = {width, UNLIMITED};
    float w = std::max(concise[0], full[0]);
    float h = concise[1] + full[1];
    for (u32 id : {ACT_CONCISE_CHILD_EXPLANATION, ACT_CONCISE_CHILD_CONCISE_EXAMPLE,
                   ACT_CONCISE_CHILD_FULL_EXAMPLE}) {
      float size[2] = {};
      FrameMeasure(size, Child(id), wrapped);
      w = std::max(w, size[0]);
      h += size[1];
    }
    out[0] = w;
    out[1] = h + 6 * FrameGetLineHeight(m_frameId);
  }

  // Centred on its parent at its measured size (with the dialog's frame);
  // from the top the explanation, the full example and its button, the
  // concise example and its button.
  void Arrange(float width, float height) {
    float pos[2], size[2], parent[2];
    FrameGetGeometry(m_frameId, pos, size, parent, nullptr);
    const float unlimited[2] = {UNLIMITED, UNLIMITED};
    float want[2] = {};
    FrameMeasure(want, m_frameId, unlimited);
    const float place[2] = {std::floor((parent[0] - want[0]) / 2),
                            std::floor((parent[1] - want[1]) / 2)};
    auto differs = [](float a, float b) { return std::fabs(a - b) > 0.5f; };
    if (differs(want[0], size[0]) || differs(want[1], size[1]) || differs(place[0], pos[0]) ||
        differs(place[1], pos[1]))
      FrameSetRect(m_frameId, place, want);
    const float l = FrameGetLineHeight(m_frameId);
    float margins[4] = {0, 0, width, height};
    FrameMarginsPlaceChild(Child(ACT_CONCISE_CHILD_EXPLANATION), PLACE_TEXT, margins, nullptr);
    FrameMarginsApply(2 * l, FRAME_MARGINS_TOP, margins);
    FrameMarginsPlaceChild(Child(ACT_CONCISE_CHILD_FULL_EXAMPLE), PLACE_TEXT, margins, nullptr);
    FrameMarginsApply(l, FRAME_MARGINS_TOP, margins);
    FrameMarginsPlaceChild(Child(ACT_CONCISE_CHILD_KEEP_FULL), PLACE_BUTTON, margins, nullptr);
    FrameMarginsApply(2 * l, FRAME_MARGINS_TOP, margins);
    FrameMarginsPlaceChild(Child(ACT_CONCISE_CHILD_CONCISE_EXAMPLE), PLACE_TEXT, margins, nullptr);
    FrameMarginsApply(l, FRAME_MARGINS_TOP, margins);
    FrameMarginsPlaceChild(Child(ACT_CONCISE_CHILD_USE_CONCISE), PLACE_BUTTON, margins, nullptr);
  }
};

}  // namespace actdlgconciseskilltextoffer_impl

void ActDlgConciseSetPrefSetter(ActConcisePrefSetter setter) {
  actdlgconciseskilltextoffer_impl::s_setter = setter;
}

u32 ActDlgConciseSkillTextOfferProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace actdlgconciseskilltextoffer_impl;
  return CtlInstanceProc<CConciseOffer>(hdr, msg, param);
}
