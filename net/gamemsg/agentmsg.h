// The agents' rows of channel 0 (send 10..11, receive 30..47) and their
// struct images. Agent ids are 1..0xFFFF; times are the agent clock's
// wrapping milliseconds.
#pragma once

#include "net/gamemsg/gamemsg.h"

enum EAgentMsg : u32 {
  AGENT_TRACK = 10,  // sent: the controlled agent's movement report
  AGENT_ADD = 30,
  AGENT_REMOVE = 31,
  AGENT_MOVE_TO = 32,
  AGENT_MOVE_DIR = 33,
  AGENT_PLACE = 34,
  AGENT_FACE = 35,
  AGENT_SPEED = 36,
  AGENT_TEAM = 37,
  AGENT_CLOCK = 38,
};

#pragma pack(push, 1)
struct AgentMsgTrack {  // send 10
  u32 id;
  u32 agent;
  GameMsgPoint point;
  float facing[2];
  u32 agentTime;
  u32 moving;  // 1 byte on the wire
  u32 placeSerial;
};
struct AgentMsgAdd {  // recv 30
  u32 id;
  u32 agent;
  u32 defKind;
  u32 defData;
  GameMsgPoint point;
  float facing[2];
  float speed;
  u32 teamToken;
};
struct AgentMsgRemove {  // recv 31
  u32 id;
  u32 agent;
};
struct AgentMsgMoveTo {  // recv 32
  u32 id;
  u32 agent;
  GameMsgPoint goal;
  float speed;
  u32 startTime;
};
struct AgentMsgMoveDir {  // recv 33
  u32 id;
  u32 agent;
  float dir[2];
  float speed;
  u32 startTime;
};
struct AgentMsgPlace {  // recv 34
  u32 id;
  u32 agent;
  GameMsgPoint point;
  float facing[2];
  u32 serial;
};
struct AgentMsgFace {  // recv 35
  u32 id;
  u32 agent;
  float facing[2];
};
struct AgentMsgSpeed {  // recv 36
  u32 id;
  u32 agent;
  float speed;
};
struct AgentMsgTeam {  // recv 37
  u32 id;
  u32 agent;
  u32 token;
};
struct AgentMsgClock {  // recv 38
  u32 id;
  u32 serverTime;
};
#pragma pack(pop)
