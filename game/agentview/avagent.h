// IAgentView::CAgentData, the base class of every agent view (character
// 219, gadget 512, item 1024). It follows its agent's point, plane and
// facing from the agent world, stands its model on the ground, fades it
// with the distance from the camera, decides when the agent shows a
// nameplate and tells the interface, posts floating texts and answers ray
// tests. The manager (avmanager.h) owns the views and calls the virtual
// operations; a view is deleted only by ManagerDestroyAgent.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/list.h"
#include "base/rtl/types.h"
#include "game/agent/agent.h"
#include "engine/gr/grmatrix.h"
#include "engine/model/mdlapi.h"
#include "engine/services/spatial/partition.h"

// View flags.
constexpr u32 AV_FLAG_NO_GROUND = 0x1;
constexpr u32 AV_FLAG_DRAWN = 0x2;
constexpr u32 AV_FLAG_KEEP_DETAIL = 0x4;
constexpr u32 AV_FLAG_HOVER_CANDIDATE = 0x8;
constexpr u32 AV_FLAG_HOVERED = 0x10;
constexpr u32 AV_FLAG_NEAR = 0x20;
constexpr u32 AV_FLAG_ALIGN_TO_GROUND = 0x40;
constexpr u32 AV_FLAG_TARGETED = 0x80;
constexpr u32 AV_FLAG_MARKED = 0x100;
constexpr u32 AV_FLAG_SUSPENDED = 0x200;
constexpr u32 AV_FLAG_NAME_FILTER = 0x400;
constexpr u32 AV_FLAG_NO_NAMEPLATE = 0x800;
constexpr u32 AV_FLAG_NEAR_NAME_FILTER = 0x1000;
constexpr u32 AV_FLAG_TURNING_POSITIVE = 0x2000;
constexpr u32 AV_FLAG_TURNING_NEGATIVE = 0x4000;
constexpr u32 AV_FLAG_PLATE_ANY = 0x598;  // name filter, marked, targeted, hovered, candidate

// Beyond this distance from the eye nothing of a view is drawn or posted.
constexpr float AV_DRAW_RANGE = 5000.0f;
constexpr float AV_FADE_START = 4750.0f;
constexpr float AV_NEAR_RANGE_SQ = 2250000.0f;

namespace IAgentView {

class CTrigger;

struct Nameplate {
  const char16_t* name;  // coded text; null: no nameplate
  u32 solid;
  u32 colour;
  u32 nearColour;
  u32 extra;
};

struct SelectStyle {
  u32 colour;
  u32 ringKind;
};

// The nameplate rule for a flag word.
struct NameplateState {
  bool shown;
  bool nearShown;
  s32 style;
};
NameplateState NameplateRule(u32 flags);

class CAgentData {
 public:
  CAgentData(u32 agent, u32 kind);
  CAgentData(const CAgentData&) = delete;
  CAgentData& operator=(const CAgentData&) = delete;

  virtual u32 GetSelectStyle(u32 style, SelectStyle* out);
  virtual void GetNameplate(Nameplate* out, Nameplate* hover);
  virtual ~CAgentData();
  virtual void Update(float seconds);
  virtual void ProcessEvents() {}
  virtual bool IntersectRay(const Coord3f& origin, const Coord3f& direction, float* distance);
  // Appends the view's drawn models; true when it added any.
  virtual bool CollectDraw(bool culled, float seconds, TArray<HHandle>* drawList) = 0;
  virtual bool TestFilter(u32 filter, float* penalty);
  virtual void OnAgentEvent(CTrigger* trigger) { (void)trigger; }

  void SetFlag(u32 mask, bool on);
  void RefreshNameplate(u32 oldFlags, u32 newFlags, bool force);
  bool IsNameplateShown() const { return NameplateRule(m_flags).shown; }
  void SetModel(HModel model);
  void ReleaseModelLater();
  void SetScale(float scale, bool applyModel);
  void SetDetailLimit(u8 limit) { m_detailLimit = limit; }
  void SetKeepDetail(bool keep) { SetFlag(AV_FLAG_KEEP_DETAIL, keep); }
  void SetAlignToGround(bool align);
  void SetHovered(bool on);
  void SetTargeted(bool on);
  void SetMarked(bool on) { SetFlag(AV_FLAG_MARKED, on); }
  void UpdateDetail();
  float GroundAltitude(const AgentPoint& point, Coord3f* normal);
  void GetVelocity(Coord3f* out);
  void GetActionPoint(u32 key, Coord3f* out);
  bool RayNearCylinder(const Coord3f& origin, const Coord3f& direction, float maxT,
                       float widening);
  bool IntersectModel(HHandle model, const Coord3f& origin, const Coord3f& direction,
                      float* distance);

  void PostFloatText(u32 category, const char16_t* text, u32 colour, u32 size, u32 flags);
  void PostFloatValue(s32 value, u32 source, u32 category);
  void PostFloatSkill(u32 skill, s32 value, u32 source, u32 category);
  void PostFloatNotice(const char16_t* text, u32 colour, u32 size, u32 category);

  float Radius() const { return m_extents[1][0]; }
  float Height() const { return m_extents[1][1]; }

  TList<CAgentData> m_attached;
  u32 m_word = 0;
  s32 m_visStamp[2] = {-1, -1};
  TLink m_kindLink;
  TLink m_selectLink;
  u32 m_agent = 0;
  float m_groundAltitude = 0;
  float m_extents[3][2] = {};
  float m_facingAngle = 0;
  float m_facing[2] = {1, 0};
  u32 m_flags = 0;
  u32 m_plane = 0;
  HModel m_model = nullptr;
  Coord3f m_groundNormal = {0, 0, -1};
  u8 m_detailLevel = 255;
  u8 m_detailLimit = 255;
  float m_cacheX;
  float m_cacheY;
  u32 m_cachePlane = 0xFFFFFFFF;
  u32 m_cacheWord = 0;
  Coord3f m_position = {0, 0, 0};
  u16 m_drawCount = 0;
  u16 m_drawStart = 0;
  float m_scale = 1.0f;
  HHandle m_groundRing = nullptr;
  u32 m_kind = 0;
  Coord3f m_velocity = {0, 0, 0};
  Coord3f m_forward = {1, 0, 0};
  Coord3f m_up = {0, 0, -1};
  PartitionEntry m_partition;

 protected:
  void PlaceModel();
  void ComputeOrientation();
  void RingCreate(u32 style);
  void RingClose();
};

}  // namespace IAgentView
