// The party skill monitor and the skill warm-up: two HUD frames of the game
// view that show skills being used.
//
// The skill monitor ("SkillMonitor", child 102) keeps one agent monitor per
// agent that used a skill; only the manually selected agent's monitor is
// visible, the others collect invisibly and fade in when their agent is
// selected. Each use shows a skill progress control: an instant use for 5 s,
// an activation for its activation time + 5 s, then it fades out in 1 s.
// Clicking an icon with the call key held announces the skill to the party.
//
// The skill warm-up ("SkillWarmup", child 104) shows the controlled
// character's own activation bar for skills that take at least 1.5 s.
//
// Both are fed by the agent view's and character client's UI messages; an
// agent id past the agent range or a malformed activation time is logged and
// ignored. Event-pump thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Child ids: an agent monitor is SKMON_CHILD_MONITOR_FIRST + agent id; inside
// it instant uses count from SKMON_CHILD_FAST_FIRST, activations from
// SKMON_CHILD_WARMUP_FIRST, each wrapping before the next range.
constexpr u32 SKMON_CHILD_MONITOR_FIRST = 0x1000000;
constexpr u32 SKMON_CHILD_FAST_FIRST = 0x1000000;
constexpr u32 SKMON_CHILD_FAST_LAST = 0x1FFFFFE;
constexpr u32 SKMON_CHILD_WARMUP_FIRST = 0x2000000;
constexpr u32 SKMON_CHILD_WARMUP_LAST = 0x2FFFFFE;
constexpr u32 SKMON_AGENT_LIMIT = 0xFFFFFF;  // agent ids below this get a monitor

constexpr float SKMON_SHOW_SECONDS = 5.0f;       // after the activation time
constexpr float SKMON_FADE_SECONDS = 0.1f;
constexpr float SKMON_FADE_OUT_SECONDS = 1.0f;
constexpr float SKWARMUP_MIN_SECONDS = 1.5f;     // shorter activations show no bar
constexpr float SKWARMUP_INTERRUPT_FADE_SECONDS = 2.0f;

// The UI messages read here (the agent view's and the character client's).
constexpr u32 SKMON_MSG_AGENT_VIEW_DESTROYED = 0x10000008;  // param: agent id
constexpr u32 SKMON_MSG_SELECTION_CHANGED = 0x10000020;     // six words, word 4 manual
constexpr u32 SKMON_MSG_ACTIVATION_COMPLETED = 0x10000024;  // {agent, skill}
constexpr u32 SKMON_MSG_SKILL_USED = 0x10000025;            // {agent, skill}
constexpr u32 SKMON_MSG_ACTIVATION_INTERRUPTED = 0x10000026;  // {agent, skill}
constexpr u32 SKMON_MSG_ACTIVATION_STARTED = 0x10000027;   // {agent, skill, seconds}

// The skill monitor's control message: the agent monitor of an agent, found
// or made (msg: the agent id; param: u32* the frame, 0 for none).
constexpr u32 SKMON_MSG_GET_AGENT_FRAME = 70;

constexpr u32 SKMON_KEY_CALL = 148;  // key action: held to call a skill to the party

u32 GmSkMonitorProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmSkMonitorAgentProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmSkWarmupProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The agent monitor of agent inside the skill monitor, found or made
// (0 for an agent id of 0 or past SKMON_AGENT_LIMIT).
u32 GmSkMonitorGetAgentFrame(u32 monitor, u32 agent);
