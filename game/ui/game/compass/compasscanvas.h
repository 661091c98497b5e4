// The compass canvas: the lines party members draw on their compasses
// (strokes that fade over five seconds), pings (pulsing rings that live
// three seconds, at most eight) and the markers of the placed hero and
// party flags on the rim. The own stroke's knots go to the party through
// the character client in batches about 250 ms apart, at most 16 knots a
// message.
//
// A knot is a world position in steps of 96 world units. Points are frame
// coordinates (y up); the layer rect is the compass's. Event-pump thread
// only.
#pragma once

#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/types.h"
#include "engine/gr/grgeom.h"
#include "engine/gr/grmodel.h"
#include "engine/sound/sndsound.h"
#include "game/ui/game/compass/compassint.h"
#include "game/uimsg/uimsg.h"

constexpr u32 COMPASS_PINGS = 8;
constexpr float COMPASS_PING_SECONDS = 3.0f;
constexpr float COMPASS_STROKE_SECONDS = 5.0f;
constexpr u32 COMPASS_KNOT_MS = 25;          // knot spacing while drawing and replaying
constexpr u32 COMPASS_SEND_MS = 250;         // batch spacing of the own knots
constexpr u32 COMPASS_MESSAGE_KNOTS = 16;    // knots a message carries
constexpr u32 COMPASS_OWN_STROKE_IDS = 8;
constexpr s32 COMPASS_SENDER_OWN = 0;
constexpr s32 COMPASS_SENDER_PATH = -1;
constexpr u32 COMPASS_RED = 0xFFFF0000;
constexpr u32 COMPASS_STROKE_COLOUR = 0xFFFFFFFF;
constexpr u32 COMPASS_PATH_COLOUR = 0xFFFFFF20;
// Limits on what others' drawings may hold (outside data): knots kept per
// stroke and strokes at a time. A stroke that reaches its limit drops its
// oldest knots; a stroke past the table's limit is not taken.
constexpr u32 COMPASS_STROKE_KNOTS_MAX = 1024;
constexpr u32 COMPASS_STROKES_MAX = 64;

// Art and sounds.
constexpr u32 COMPASS_STRIP_ART = 50465;
constexpr u32 COMPASS_PULSE_ART = 50468;
constexpr u32 COMPASS_RING_ART = 49225;
constexpr u32 COMPASS_PING_SOUND = 63533;
constexpr u32 COMPASS_FLAG_SOUND = 50466;

struct CompassKnot {
  u32 stamp;  // ms; in the future while a received knot waits its turn
  float age;  // seconds
  float x, y;
};
struct CompassStroke {
  s32 sender;  // 0 own, -1 a shown path, else the party member
  u32 id;
  u32 colour;
  std::vector<CompassKnot> knots;
};
struct CompassPing {
  float age = 0;
  u32 agent = 0;  // followed agent (kind 1)
  u32 colour = 0;
  HGrModel pulse = nullptr;
  HGrModel ring = nullptr;
  float x = 0, y = 0;
  HSound sound = nullptr;
  u32 kind = 0;  // 0 at a position, 1 following the agent
};
struct CompassFlagSlot {
  HGrModel model = nullptr;
  float x = 0, y = 0;
};
// A strip vertex (format 265: position, colour, one texture set).
struct CompassVertex {
  float x, y, z;
  u32 colour;
  float u, v;
};

// A world position as a knot (rounded, held within 16 bits).
void CompassWorldToKnot(float x, float y, s32 out[2]);
// Catmull-Rom span from p1 to p2 with neighbours p0 and p3: coefficients
// a, b, c, d of ((a t + b) t + c) t + d, for x and y.
void CompassSplineCoefficients(const float p0[2], const float p1[2], const float p2[2],
                               const float p3[2], float out[4][2]);

class CCompassCanvas {
 public:
  CCompassCanvas(u32 frame, const float rect[4], HHandle flagImages);
  ~CCompassCanvas();
  CCompassCanvas(const CCompassCanvas&) = delete;
  CCompassCanvas& operator=(const CCompassCanvas&) = delete;

  void SetRect(const float rect[4]);
  void AddModels(u32 frame);
  void PreRender(const float centre[2], const float rotation[2]);

  // place false: starts the own stroke; true: places `flag` at the point
  // when it lies in the drawing disc (answers whether it was placed).
  bool OnMouseDown(const float point[2], bool place, u32 flag);
  void OnMouseMove(const float point[2]);
  void OnMouseUp(const float point[2]);
  bool IsInDisc(const float point[2]) const;

  void OnRemoteStroke(u32 sender, u32 stroke, u32 count, const s32 (*knots)[2]);
  void AddPing(float x, float y, u32 colour, u32 agent = 0);
  void PingAgent(u32 agent);
  void ShowPath(u32 count, const float (*points)[2]);
  void OnFlagMoved(u32 agent, const UiMsgPoint& point, bool nearMarker);

  // What the last pre-render drew and what is waiting, for the compass and
  // its tests.
  u32 GetPingCount() const { return u32(m_pings.size()); }
  const CompassPing& GetPing(u32 i) const { return m_pings[i]; }
  const std::vector<CompassStroke>& GetStrokes() const { return m_strokes; }
  const std::vector<float>& GetIntensities() const { return m_intensities; }
  const std::vector<float>& GetPoints() const { return m_points; }  // x, y pairs
  const std::vector<u32>& GetStrokeCounts() const { return m_counts; }
  u32 GetVertexCount() const { return u32(m_vertices.size()); }
  u32 GetIndexCount() const { return u32(m_indices.size()); }
  u32 GetPendingCount() const { return u32(m_pending.size() / 2); }
  const CompassFlagSlot& GetFlag(u32 flag) const { return m_flags[flag]; }
  bool IsDrawing() const { return m_drawing; }

 private:
  CompassStroke* Find(s32 sender, u32 id);
  void Release(s32 sender, u32 id);
  void MakePending(float x, float y);
  void Send(u32 elapsedMs);
  void UpdatePings(float dt, const float centre[2], const float rotation[2]);
  void PlaceFlags(const float centre[2], const float rotation[2]);
  void BuildStrokes(float dt, u32 now, const float centre[2], const float rotation[2]);
  void BuildGeometry();
  void RemovePing(u32 i);
  HGrModel CreateFlagModel(u32 flag, bool nearMarker);
  void Repaint();

  u32 m_frame;
  float m_rect[4];
  HHandle m_flagImages = nullptr;
  CompassFlagSlot m_flags[COMPASS_FLAGS];
  HGrDynaset m_dynaset = nullptr;
  HGrModel m_strip = nullptr;
  std::vector<u32> m_freeIds;  // taken from the back
  u32 m_nextId = COMPASS_OWN_STROKE_IDS;
  u32 m_lastRender;
  u32 m_lastKnot = 0;
  bool m_drawing = false;
  u32 m_ownId = 0;
  std::vector<CompassPing> m_pings;
  std::vector<CompassStroke> m_strokes;
  std::vector<s32> m_pending;  // x, y pairs
  u32 m_countdown = COMPASS_SEND_MS;
  std::vector<float> m_points;
  std::vector<float> m_intensities;
  std::vector<u32> m_colours;
  std::vector<u32> m_counts;
  std::vector<CompassVertex> m_vertices;
  std::vector<u16> m_indices;
};
