// The gadget client: the definitions of gadgets (chests, doors, signs) and
// the gadget agents the game server places, their states and animations,
// the dialogue a gadget opens, and the doors' walkable layers of the map.
// Its state lives in slot 14 of the property context (PROP_SLOT_GADGET) and
// runs on the thread that pumps the client's event context. Gadget agents
// are agents of kind 2 of the agent world (their definition data is the
// gadget index); their views are made through the AvDriver table once the
// map is built. What the server sends is checked where it arrives: an
// agent id out of range or a gadget the client does not know is logged and
// dropped, a text that is not valid coded text is kept empty.
#pragma once

#include "base/rtl/types.h"

constexpr u32 GADGET_DEFS_MAX = 1024;       // gadget indices 0..1023
constexpr u32 GADGET_NAME_CHARS = 32;
constexpr u32 GADGET_DIALOG_CHARS = 1024;  // the joined dialogue text

// A gadget definition.
struct GadgetData {
  u32 modelFile;
  u32 flags;
  u32 scale;  // the scale byte, 100 = 1.0
};

// Registers the gadget rows (receive 262..267) and the definition of gadget
// agents (kind 2). Call after NetCliInitialize and AgentInitialize, again
// after every NetCliInitialize.
void GadgetCliInitialize();
void GadgetCliShutdown();
// Forgets the map's gadgets and any unfinished dialogue (the mission
// client, with the agent world's AgentDestroyAll first).
void GadgetCliReset();
// The mission client: the map is built; views of gadget agents that waited
// for it are made now.
void GadgetCliMapLoaded();

// The gadget's definition, null when the server sent none.
const GadgetData* GadgetCliGetData(u32 index);
// The coded name of a gadget agent's gadget, null for an agent that is no
// known gadget.
const char16_t* GadgetCliAgentGetName(u32 agent);
// The gadget index of a gadget agent, GADGET_DEFS_MAX when none.
u32 GadgetCliAgentGetIndex(u32 agent);
// The last state flags the server gave a gadget agent (0 before any).
u32 GadgetCliAgentGetState(u32 agent);
