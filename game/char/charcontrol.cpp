// The controlled character: its movement controller and the actions the
// player takes with it. The controller moves the character in the agent
// world at once (the agents' local calls) and tells the server with the
// move, direction and stop requests; the tracker of the agent world reports
// where the character goes. While the character is dead or knocked down the
// controller is locked (flag 0x10) and moves nothing.
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "game/agent/agent.h"
#include "game/agent/agentcontrol.h"
#include "game/char/charint.h"
#include "net/gamemsg/charmsg.h"

CharController::CharController() : sent{INFINITY, INFINITY, 0, 0} {}

namespace {

CharController& IController() {
  return ICharGetState()->controller;
}

// A finite vector of non-zero length as a unit vector; false otherwise.
bool IUnit(const float v[2], float out[2]) {
  if (!std::isfinite(v[0]) || !std::isfinite(v[1]))
    return false;
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  if (!(length > 0.0f) || !std::isfinite(length))
    return false;
  out[0] = v[0] / length;
  out[1] = v[1] / length;
  return true;
}

// The controlled character when the controller may move it.
u32 IMovable() {
  const u32 agent = ICharGetState()->controlled;
  return agent && AgentExists(agent) && !ICharControllerLocked() ? agent : 0;
}

// The movement kind of the walking keys' signs: forward 1, 2, 3; back 4,
// 5, 6 (plain, minus side, plus side); sideways only 7 and 8.
u32 IMoveKind(s32 forward, s32 sideways) {
  const u32 side = sideways < 0 ? 1 : sideways > 0 ? 2 : 0;
  if (forward > 0)
    return 1 + side;
  if (forward < 0)
    return 4 + side;
  return side ? 6 + side : 1;
}

void IMoveTo(u32 agent, const AgentPoint& point) {
  CharController& c = IController();
  AgentPoint here;
  AgentGetPoint(&here, agent);
  const float toward[2] = {point.x - here.x, point.y - here.y};
  float facing[2];
  if (IUnit(toward, facing))
    std::memcpy(c.facing, facing, sizeof(facing));
  IAgentSetLocalPath(point);
  c.sent = point;
  const CharMsgPointWord msg{CHARMSG_SEND_MOVE_TO_POINT, {point.x, point.y, point.plane},
                             point.word};
  ICharSend(sizeof(msg), &msg);
}

bool IFinitePoint(const AgentPoint& point) {
  return std::isfinite(point.x) && std::isfinite(point.y);
}

void ISendTargetCall(u32 id, u32 target, u32 call) {
  ICharControllerStop();
  const GameMsgTwoWords msg{id, target, call};
  ICharSend(sizeof(msg), &msg);
}

}  // namespace

bool ICharControllerLocked() {
  const CharState* state = ICharGetState();
  if (state->cinematicLock)
    return true;
  const CharCharacter* record = ICharFind(state->controlled);
  if (record && (record->state & CHAR_STATUS_DEAD))
    return true;
  const CharController& c = state->controller;
  return c.knockedDown && s32(AgentGetTime() - c.knockdownStart) < s32(CHAR_KNOCKDOWN_MS);
}

void ICharControllerReset(u32 agent) {
  CharController& c = IController();
  c = CharController();
  IAgentSetTurnRate(0.0f);
  if (agent && AgentExists(agent))
    AgentGetDirection(agent, c.facing);
}

void ICharControllerOnValue(u32 type) {
  if (type != CHAR_VALUE_KNOCKDOWN)
    return;
  CharController& c = IController();
  c.knockedDown = true;
  c.knockdownStart = AgentGetTime();
  IAgentStop();  // a walk of the local prediction ends where it fell
  ICharControllerEndTurn();
}

void ICharControllerOnStatus(u32 status) {
  if (status & CHAR_STATUS_DEAD) {
    IAgentStop();
    ICharControllerEndTurn();
  }
}

void ICharControllerEndTurn() {
  IController().turn = 0.0f;
  IAgentSetTurnRate(0.0f);
}

void ICharControllerStop() {
  const u32 agent = ICharGetState()->controlled;
  if (!agent || !AgentExists(agent))
    return;
  CharController& c = IController();
  AgentPoint here;
  AgentGetPoint(&here, agent);
  if (here.x == c.sent.x && here.y == c.sent.y && here.plane == c.sent.plane)
    return;  // it stands where the server last heard it should
  IAgentStop();
  c.sent = AgentPoint{here.x, here.y, here.plane, 0};
  const CharMsgStop msg{CHARMSG_SEND_STOP, {here.x, here.y, here.plane}};
  ICharSend(sizeof(msg), &msg);
}

// ---- the controller ----

void CharCliGetControlledDirection(float out[2]) {
  CharState* state = ICharGetState();
  out[0] = out[1] = 0.0f;
  // While the keys turn it, the character's facing is the agent's.
  if (state->controller.turn != 0.0f && state->controlled && AgentExists(state->controlled))
    AgentGetDirection(state->controlled, state->controller.facing);
  if (state->controlled) {
    out[0] = state->controller.facing[0];
    out[1] = state->controller.facing[1];
  }
}

void CharCliGetControlledPosition(float out[2]) {
  CharCliGetControlledDirection(out);
}

void CharCliMoveDirection(const float dir[2], float distance, s32 forwardSign, s32 sidewaysSign,
                          u32 send) {
  const u32 agent = IMovable();
  float unit[2];
  if (!agent || !IUnit(dir, unit) || !std::isfinite(distance))
    return;
  CharController& c = IController();
  c.moveKind = IMoveKind(forwardSign, sidewaysSign);
  IAgentSetLocalDir(unit);
  if (!send)
    return;
  // The character walks on: the point it stops at is not known yet.
  c.sent = CharController().sent;
  const CharMsgMoveDir msg{CHARMSG_SEND_MOVE_DIR, {unit[0], unit[1]}, distance, c.moveKind};
  ICharSend(sizeof(msg), &msg);
}

void CharCliMoveToMapPoint(const AgentPoint& point) {
  const u32 agent = IMovable();
  if (!agent || !IFinitePoint(point))
    return;
  float rect[4];
  if (IAgentGetWorldRect(rect) &&
      (point.x < rect[0] || point.y < rect[1] || point.x > rect[2] || point.y > rect[3]))
    return;
  IMoveTo(agent, point);
}

void CharCliMoveToPoint(const AgentPoint& point) {
  const u32 agent = IMovable();
  if (agent && IFinitePoint(point))
    IMoveTo(agent, point);
}

void CharCliSetRotation(float turn) {
  if (!IMovable() || !std::isfinite(turn))
    return;
  CharController& c = IController();
  c.turn = std::fmax(-1.0f, std::fmin(1.0f, turn));
  IAgentSetTurnRate(c.turn * CHAR_TURN_RADIANS_PER_SECOND);
}

void CharCliCameraFollow(const float dir[2]) {
  float unit[2];
  if (!IMovable() || !IUnit(dir, unit))
    return;
  std::memcpy(IController().facing, unit, sizeof(unit));
  IAgentSetFacing(unit);
}

void CharCliSetAutoRun(u32 flag) {
  CharController& c = IController();
  if (flag)
    c.flags |= CHAR_CONTROL_AUTO_RUN;
  else
    c.flags &= ~CHAR_CONTROL_AUTO_RUN;
}

void CharCliSetCinematicLock(bool on) {
  if (on && IMovable())
    ICharControllerStop();
  if (on)
    ICharControllerEndTurn();
  ICharGetState()->cinematicLock = on;
}

void CharCliCancelAction() {
  if (IMovable())
    ICharControllerStop();
}

// ---- actions ----

void CharCliWorldActionAttack(u32 target, u32 call) {
  if (ICharGetState()->mapKind == CHAR_MAP_GAME)
    ISendTargetCall(CHARMSG_SEND_ACT_ATTACK, target, call);
}

void CharCliWorldActionInteract(u32 target) {
  if (ICharControllerLocked())
    return;
  ICharControllerStop();
  const GameMsgWord msg{CHARMSG_SEND_ACT_INTERACT, target};
  ICharSend(sizeof(msg), &msg);
}

void CharCliWorldActionTalk(u32 target, u32 call) {
  if (!ICharControllerLocked())
    ISendTargetCall(CHARMSG_SEND_ACT_TALK, target, call);
}

void CharCliWorldActionItem(u32 target, u32 call) {
  if (!ICharControllerLocked())
    ISendTargetCall(CHARMSG_SEND_ACT_ITEM, target, call);
}

void CharCliWorldActionGadget(u32 target, u32 call) {
  if (!ICharControllerLocked())
    ISendTargetCall(CHARMSG_SEND_ACT_GADGET, target, call);
}

void CharCliSendMsg38() {
  const CharCharacter* record = ICharFind(ICharGetState()->controlled);
  if (!record || (record->state & CHAR_STATUS_DEAD))
    return;
  const GameMsgEmpty msg{CHARMSG_SEND_CANCEL_ACTION};
  ICharSend(sizeof(msg), &msg);
}

void CharCliSendMsg71(u32 agent) {
  ICharControllerStop();
  const GameMsgWord msg{CHARMSG_SEND_TRADE_REQUEST, agent};
  ICharSend(sizeof(msg), &msg);
}

void CharCliSendMsg80(u32 agent, u32 thing) {
  ICharControllerStop();
  const GameMsgThreeWords msg{CHARMSG_SEND_DROP_ON_AGENT, agent, CHAR_DRAG_KIND_AGENT, thing};
  ICharSend(sizeof(msg), &msg);
}

// ---- the character's own requests ----

void CharCliDropBundle() {
  const CharCharacter* record = ICharFind(ICharGetState()->controlled);
  if (!record || !record->bundleItem)
    return;
  const GameMsgEmpty msg{CHARMSG_SEND_DROP_BUNDLE};
  ICharSend(sizeof(msg), &msg);
}

void CharCliSelectWeaponSet(u32 set) {
  ASSERT(set < CHAR_WEAPON_SETS);
  if (set >= CHAR_WEAPON_SETS)
    return;
  const GameMsgWord msg{CHARMSG_SEND_WEAPON_SET, set};
  ICharSend(sizeof(msg), &msg);
}

void CharCliSwapWeaponSet(u32 agent, u32 weapon, u32 offHand) {
  const GameMsgThreeWords msg{CHARMSG_SEND_WEAPON_SWAP, agent, weapon, offHand};
  ICharSend(sizeof(msg), &msg);
}

void CharCliUseItemOnSelf(u32 item) {
  const GameMsgWord msg{CHARMSG_SEND_USE_ITEM, item};
  ICharSend(sizeof(msg), &msg);
}

void CharCliUseItemOnHero(u32 heroAgent, u32 item) {
  const GameMsgTwoWords msg{CHARMSG_SEND_USE_ITEM_ON_HERO, heroAgent, item};
  ICharSend(sizeof(msg), &msg);
}

void CharCliMoveItemToBag(u32 equipSlot, u32 bag, u32 bagSlot) {
  ASSERT(equipSlot <= 0xFF && bagSlot <= 0xFF);
  const CharMsgUnequip msg{CHARMSG_SEND_UNEQUIP, equipSlot & 0xFF, bag, bagSlot & 0xFF};
  ICharSend(sizeof(msg), &msg);
}

void CharCliMoveItemToAgent(u32 heroAgent, u32 equipSlot, u32 bag, u32 bagSlot) {
  ASSERT(equipSlot <= 0xFF && bagSlot <= 0xFF);
  const CharMsgUnequipHero msg{CHARMSG_SEND_UNEQUIP_HERO, heroAgent, equipSlot & 0xFF, bag,
                               bagSlot & 0xFF};
  ICharSend(sizeof(msg), &msg);
}

void CharCliSendCompassDrawing(u32 stroke, u32 count, const s32 knots[][2]) {
  ASSERT(count <= CHARMSG_COMPASS_KNOTS);
  CharMsgCompassDraw msg{};
  msg.id = CHARMSG_SEND_COMPASS_DRAW;
  msg.stroke = stroke;
  msg.count = count <= CHARMSG_COMPASS_KNOTS ? count : CHARMSG_COMPASS_KNOTS;
  for (u32 i = 0; i < msg.count; ++i)
    msg.knot[i] = (u32(knots[i][1]) << 16) | (u32(knots[i][0]) & 0xFFFF);
  ICharSend(sizeof(msg), &msg);
}

void CharCliVote(const char16_t* name, u32 reason) {
  ASSERT(reason < CHAR_VOTE_REASONS);
  u32 length = 0;
  while (name && name[length] && length < CHARMSG_NAME_CHARS)
    ++length;
  // A name the row cannot carry whole is not cut to another player's.
  if (reason >= CHAR_VOTE_REASONS || length == 0 || length >= CHARMSG_NAME_CHARS)
    return;
  CharMsgVote msg{};
  msg.id = CHARMSG_SEND_VOTE;
  std::memcpy(msg.name, name, length * sizeof(char16_t));
  msg.reason = reason;
  ICharSend(sizeof(msg), &msg);
}

void CharCliSendHairstyle(u32 appearance) {
  const GameMsgWord msg{CHARMSG_SEND_HAIRSTYLE, appearance};
  ICharSend(sizeof(msg), &msg);
}

void CharCliSendCreateCharacter(u32 chapter, u32 profession) {
  const CharMsgCreatePreview msg{CHARMSG_SEND_CREATE_PREVIEW, chapter, profession};
  ICharSend(sizeof(msg), &msg);
}
