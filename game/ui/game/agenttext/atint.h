// Inside the agent texts: the object behind each text frame and the shared
// state the three source files use. Not for other modules.
#pragma once

#include "engine/gr/grmaterial.h"
#include "game/ui/game/agenttext/atbase.h"

namespace IAt {

// Every agent text.
class CAtBase {
 public:
  CAtBase(u32 frame) : m_frame(frame) {}
  virtual ~CAtBase() = default;
  // Projects the agent and computes the rectangle and position.
  virtual void Place();

  // Projection: false (and hidden) when the agent is not on screen.
  bool Project();
  // Rectangle from the anchor with a box, clamped to the view; position.
  void PlaceBox(const float box[2]);
  void Hide();
  void Show();
  bool Hidden() const { return (m_flags & AT_FLAG_HIDDEN) != 0; }
  // Moves the frame to its position at its measured size.
  void MoveFrame();

  u32 m_agent = 0;
  float m_pos[2] = {};
  AtRect m_rect = {};
  float m_anchor[2] = {};
  u32 m_flags = 0;
  u32 m_frame;
  float m_offset[2] = {};
  float m_scale = 1.0f;
  u32 m_kind = 2;
  u32 m_value = 0;
  // The frame's measured size from the last Place, and where MoveFrame last
  // put the frame.
  float m_size[2] = {};
  bool m_sizeKnown = false;
  bool m_moved = false;
  float m_framePos[2] = {};
  float m_frameSize[2] = {};
};

// Name plates, bubbles and party labels: placed and separated every frame.
class CAtAvoid : public CAtBase {
 public:
  explicit CAtAvoid(u32 frame);
  ~CAtAvoid() override;
  void Place() override;
  // Leaves the sorted and the creation-order lists (once).
  void Detach();

  AtAvoidNode m_node;
  bool m_listed = true;
  CAtAvoid* m_allPrev = nullptr;  // creation order
  CAtAvoid* m_allNext = nullptr;
};

// Rising texts and, below them, the model floaters.
class CAtFloat : public CAtBase {
 public:
  explicit CAtFloat(u32 frame);
  ~CAtFloat() override;
  void Place() override;
  virtual void Update(float seconds);
  virtual void Create(const void* record);
  virtual void Measure(float out[2]);

  // Joins the float list's end (once).
  void Join();
  // Moves sideways off the floats already in the list; gap after a move.
  void Stack(float gap);

  u32 m_colour = 0xFFFFFFFF;
  u32 m_row = 1;
  CAtFloat* m_floatPrev = nullptr;
  CAtFloat* m_floatNext = nullptr;
  bool m_linked = false;
};

CAtBase* Object(const FrameMsgHeader* hdr);
void SetObject(const FrameMsgHeader* hdr, CAtBase* object);
// Deletes the frame's object (its destructor unlinks it).
void DeleteObject(const FrameMsgHeader* hdr);

// The game view's client width (the frame's parent).
float ViewWidth(u32 frame);
// Squared distance from the camera to the agent; false without a camera.
float CameraDistanceSquared(u32 agent);

// The float list's head (creation order) and the stacking side.
CAtFloat* FloatHead();
CAtFloat* FloatTail();
bool ToggleFloatSide();

// The model floaters' resources (atmodel.cpp), made by AtInitialize.
void ModelInitialize();
void ModelShutdown();
// The name plates' resources (atname.cpp).
void NameInitialize();
void NameShutdown();

// The file name of an art file id.
void ArtName(u32 fileId, char16_t out[3]);

}  // namespace IAt
