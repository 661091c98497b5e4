// The compass's agents and quest: the agents within 4500 world units as
// coloured dots (dim and second-shape categories), the selected agent
// highlighted, in north-up mode an arrow for the camera's direction, and
// the active quest's marker, spinning inside the disc and a pulsing arrow
// on the rim when the quest lies farther. Setting a quest marker flashes
// the quest effect (CompassQuestEffectProc, child 0 of the compass frame).
// Event-pump thread only.
#pragma once

#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grmodel.h"
#include "game/ui/game/compass/compasscanvas.h"

constexpr u32 COMPASS_DOT_ART = 50465;
constexpr u32 COMPASS_HIGHLIGHT_ART = 50466;
constexpr u32 COMPASS_ARROW_ART = 23867;
constexpr u32 COMPASS_ARROW_OBSERVER_ART = 158487;
constexpr u32 COMPASS_QUEST_ART = 111829;
constexpr u32 COMPASS_QUEST_EFFECT_ART = 111831;
constexpr u32 COMPASS_QUEST_SOUND = 122702;
constexpr u32 COMPASS_DOT_CATEGORIES = 7;

struct CompassDotCategory {
  u32 filter;
  u32 style;  // bit 0 dim, bit 1 second shape
};
extern const CompassDotCategory COMPASS_DOT_CATEGORIES_TABLE[COMPASS_DOT_CATEGORIES];

// One dot drawn by the last update (for the golden and the tests).
struct CompassDot {
  u32 agent;
  float x, y;  // frame coordinates
  u32 colour;
  u32 style;
};

// The quest marker's look at a quest offset (e, f) in disc units after the
// spin: whether it is the rim arrow, its point (u, v) from the centre, the
// alpha, the angle and the pulse.
struct CompassQuestLook {
  bool arrow;
  float u, v;
  u32 alpha;
  float angle;
  float pulse;
};
CompassQuestLook CompassQuestGetLook(float e, float f, const float rotation[2], float spin);

class CCompassTarget {
 public:
  CCompassTarget(u32 frame, const float rect[4]);
  ~CCompassTarget();
  CCompassTarget(const CCompassTarget&) = delete;
  CCompassTarget& operator=(const CCompassTarget&) = delete;

  void SetRect(const float rect[4]);
  void AddModels(u32 frame);
  void Update(const float centre[2], const float rotation[2], const float view[2], float elapsed);
  void SetQuest(u32 quest, float x, float y, bool effect);
  void ClearQuest();
  s32 GetQuestId() const { return m_questId; }

  const std::vector<CompassDot>& GetDots() const { return m_dots; }
  bool IsQuestShown() const { return m_questShown; }
  const CompassQuestLook& GetQuestLook() const { return m_questLook; }
  bool IsArrowShown() const { return m_arrowShown; }

 private:
  void BuildDots(const float centre[2], const float rotation[2]);

  u32 m_frame;
  float m_rect[4];
  std::vector<CompassDot> m_dots;
  HGrDynaset m_dynaset = nullptr;
  HGrModel m_dotsModel = nullptr;
  HGrModel m_highlight[2] = {nullptr, nullptr};  // round, second shape
  HGrModel m_arrow = nullptr;
  HGrModel m_quest[2] = {nullptr, nullptr};      // marker, rim arrow
  s32 m_questId = -1;
  float m_questX, m_questY;
  float m_spin = 0;
  u32 m_selected = 0;
  bool m_questShown = false;
  bool m_arrowShown = false;
  CompassQuestLook m_questLook{};
  std::vector<CompassVertex> m_vertices;
};

u32 CompassQuestEffectProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The quest effect's alpha (0..255) t seconds after it began.
u32 CompassQuestEffectAlpha(float t);
// The quest effect's size factor, dt seconds on at t seconds into its life:
// it swells towards 1 in the first half and shrinks in the second, and
// stays above 0 however long a frame takes (a model is never drawn at a
// scale of 0 or below).
float CompassQuestEffectScale(MathSmooth1* scale, float t, float dt);
