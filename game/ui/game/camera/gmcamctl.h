// Camera controllers: each frame one of them decides what the camera looks
// at and how its targets move, and ends with GmCamStateUpdate. The camera
// (gmcamera.h) owns exactly one and rebuilds it when the requested kind,
// the followed agent or the look-at agent changes. Main thread only.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"
#include "game/ui/game/camera/gmcamstate.h"

class CCamController {
 public:
  virtual ~CCamController() = default;
  // False when it could not drive the state (no valid agent).
  virtual bool Update(GmCamState*, float /*dt*/, u32 /*agent*/) { return false; }
  virtual void OnEffectAdd(u32 /*type*/) {}
  virtual void OnLeave(GmCamState*) {}
  // kind bit 4 rotates by v, bit 2 zooms by v[1].
  virtual void OnInput(GmCamState* state, u32 kind, const float v[2]);
  virtual void OnWheel(GmCamState* state, s32 clicks);
  virtual void OnEffectRemove(u32 /*type*/) {}
};

// The camera-wide values the controllers read (owned by the camera).
struct GmCamShared {
  float fov = 1.3089970f;        // field-of-view value
  float rotateFactor = 1.0f;     // rotation speed factor
  float freeFov = 1.3089970f;    // free camera's field of view
  float freeSpeedFactor = 1.0f;  // scaled by free-camera keys 7 and 8
  u32 freeKeys = 0;              // free-camera key bits
  bool firstPerson = false;
  float firstPersonSum = 0.0f;   // outward clicks while in first person
};
GmCamShared* GmCamGetShared();

// Effect types that change the look point.
constexpr u32 GMCAM_EFFECT_LARGE_FORM = 2504;
constexpr u32 GMCAM_EFFECT_RAISED = 3401;

// The flags shared by the following kinds.
class CCamControllerFlags : public CCamController {
 public:
  void OnEffectAdd(u32 type) override { SetEffect(type, true); }
  void OnEffectRemove(u32 type) override { SetEffect(type, false); }

 protected:
  void SetEffect(u32 type, bool on);
  void LookPoint(float out[3], u32 agent, float heightFactor) const;
  void DistanceLimits(GmCamState* state, bool consultFirstPerson) const;
  bool m_largeForm = false;
  bool m_raised = false;
};

class CCamControllerFollow : public CCamControllerFlags {
 public:
  CCamControllerFollow(GmCamState* state, u32 lookAtAgent);
  bool Update(GmCamState* state, float dt, u32 agent) override;
  void OnLeave(GmCamState* state) override { DistanceLimits(state, false); }
  void OnInput(GmCamState* state, u32 kind, const float v[2]) override;
  void OnWheel(GmCamState* state, s32 clicks) override;

 private:
  u32 m_lookAtAgent;
  bool m_aligned = true;
};

class CCamControllerCinematic : public CCamController {
 public:
  bool Update(GmCamState* state, float dt, u32 agent) override;
  void OnInput(GmCamState*, u32, const float*) override {}
  void OnWheel(GmCamState*, s32) override {}
};

class CCamControllerOrbit : public CCamController {
 public:
  // facingAngle: atan2 of the followed agent's facing.
  CCamControllerOrbit(GmCamState* state, float facingAngle);
  bool Update(GmCamState* state, float dt, u32 agent) override;
  void OnLeave(GmCamState* state) override { state->minDistance = 25.0f; }
  void OnInput(GmCamState* state, u32 kind, const float v[2]) override;
  void OnWheel(GmCamState* state, s32 clicks) override;
  bool IsRotating() const { return m_rotating != 0.0f; }

 private:
  float m_facingAngle;
  float m_direction;
  float m_rotating = 1.0f;
  float m_height = 0.0f;
};

class CCamControllerFree : public CCamController {
 public:
  explicit CCamControllerFree(const float position[3]);
  bool Update(GmCamState* state, float dt, u32 agent) override;
  void OnLeave(GmCamState* state) override;
  void OnInput(GmCamState* state, u32 kind, const float v[2]) override;
  void OnWheel(GmCamState* state, s32 clicks) override;

 private:
  float m_position[3];
  float m_moveSpeed = 50.0f;
  float m_turnSpeed = 50.0f;
  bool m_printed = false;  // the print key's view went out while it is held
};

class CCamControllerFacing : public CCamControllerFlags {
 public:
  explicit CCamControllerFacing(GmCamState* state);
  bool Update(GmCamState* state, float dt, u32 agent) override;
  void OnLeave(GmCamState* state) override;
  void OnInput(GmCamState*, u32, const float*) override {}
  void OnWheel(GmCamState*, s32) override {}
};

class CCamControllerBehind : public CCamControllerFacing {
 public:
  CCamControllerBehind(GmCamState* state, u32 lookAtAgent);
  bool Update(GmCamState* state, float dt, u32 agent) override;
  void OnInput(GmCamState* state, u32 kind, const float v[2]) override;

 private:
  u32 m_lookAtAgent;
  bool m_locked;
};

class CCamControllerHeading : public CCamControllerFlags {
 public:
  explicit CCamControllerHeading(GmCamState* state);
  bool Update(GmCamState* state, float dt, u32 agent) override;
  void OnLeave(GmCamState* state) override { DistanceLimits(state, false); }
  void OnInput(GmCamState* state, u32 kind, const float v[2]) override;
  void OnWheel(GmCamState* state, s32 clicks) override;
};

// The observer's cameras. Both take the followed agent or, without one, a
// map marker the character client knows; both keep the eye clear of the
// terrain by altitude and do without the sight-line pull-in while they
// last.
class CCamControllerWatch : public CCamController {
 public:
  // An agent without a view looks where the marker, or else the view, is.
  CCamControllerWatch(GmCamState* state, u32 agent, u32 marker);
  bool Update(GmCamState* state, float dt, u32 agent) override;
  void OnLeave(GmCamState* state) override;

 private:
  u32 m_agent;
  GmCamPoint m_look;  // eased at rate 2.5 toward the agent, 100 above it
};

// Frames the group around the agent or marker and turns toward the nearest
// group of other teams 1000 to 2000 units away.
class CCamControllerFraming : public CCamController {
 public:
  CCamControllerFraming(GmCamState* state, u32 agent, u32 marker);
  bool Update(GmCamState* state, float dt, u32 agent) override;
  void OnLeave(GmCamState* state) override;
  float YawRamp() const { return m_yawRamp; }
  float MoveRamp() const { return m_moveRamp; }

 private:
  // The average position of the agents (view kinds 0x80 and 0x8) whose
  // horizontal distance from base lies within minRange..maxRange, leaving
  // out those of the team token when useTeam; base itself when none.
  void AverageAgents(float out[3], const float base[3], float minRange, float maxRange,
                     bool useTeam, u32 team);

  u32 m_agent;
  float m_yawRamp = 1.0f;   // 0..2
  float m_moveRamp = 1.0f;  // 0..2
  TArray<u32> m_reusableAgentArray{64};
  GmCamPoint m_look;
};

// The character and a partner (team token 0x6E6F6E63 among view kind 0x80,
// else the first of view kind 8) framed together from 600 to 800 units.
class CCamControllerPair : public CCamController {
 public:
  explicit CCamControllerPair(GmCamState* state);
  bool Update(GmCamState* state, float dt, u32 agent) override;
  void OnInput(GmCamState* state, u32 kind, const float v[2]) override;
  void OnWheel(GmCamState* state, s32 clicks) override;
  // The partner of the last update (0: none).
  u32 Partner() const { return m_partner; }

 private:
  u32 FindPartner(u32 self);

  bool m_aligned = false;
  u32 m_partner = 0;
  TArray<u32> m_agents{64};  // reused by the partner search
};

// Yaw from the current look direction (atan2 of look-at minus eye).
void GmCamFreezeYaw(GmCamState* state);
// CharCliCameraFollow with the yaw target's direction.
void GmCamTellHeading(const GmCamState& state);
// True when flag preference 91 is set or input or a reset came less than
// 1 s ago.
bool GmCamIsInputLocked(const GmCamState& state);
