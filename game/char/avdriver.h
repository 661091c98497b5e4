// The seam through which the character client calls the agent view. The
// agent view sits above the game modules and includes them; they must not
// include it, so it installs this table of entry points when it starts
// (CharCliSetAvDriver) and removes it (null) when it shuts down. Until then,
// and for an entry left null, a call does nothing and answers nothing. The
// table is read on the client's one thread; the installer keeps it alive
// while installed. Each entry is the agent-view function of the same name
// without the "Av" being looked up: same arguments, same order.
#pragma once

#include <vector>

#include "base/rtl/types.h"

struct AvDriver {
  // Views of character agents.
  void (*AvCharCreate)(u32 agent, u32 classId);
  void (*AvCharCreateEx)(u32 agent, u32 classId, u32 player);
  void (*AvCharDestroy)(u32 agent);
  void (*AvSetControlledAgent)(u32 agent);
  void (*AvSetMapMarker)(u32 marker);

  // The wrappers the agent values drive.
  void (*AvCharRebuildComposite)(u32 agent, u32 value);
  void (*AvCharQueueAction0)(u32 agent);
  void (*AvCharQueueAction1)(u32 agent);
  void (*AvCharQueueAction2)(u32 agent);
  void (*AvCharQueueAction3)(u32 agent, u32 source, u32 value);
  void (*AvCharQueueEffect0)(u32 agent, u32 value, u32 on);
  void (*AvCharQueueEffect1)(u32 agent);
  void (*AvCharSetOverheadMarker)(u32 agent, u32 marker);
  void (*AvCharClearOverheadMarker)(u32 agent);
  void (*AvCharQueueAction15)(u32 agent);
  void (*AvCharMarkValueChanged)(u32 agent);
  void (*AvCharQueueEffect9)(u32 agent, u32 source, u32 value);
  void (*AvCharQueueAction5)(u32 agent, u32 value, u32 b, u32 c);
  void (*AvCharQueueAction6)(u32 agent, u32 value, u32 modifier);
  void (*AvCharQueueAction7)(u32 agent, u32 value, u32 modifier);
  void (*AvCharQueueAction8)(u32 agent, u32 value, u32 modifier);
  void (*AvCharSetGlow)(u32 agent, u32 glow);
  void (*AvCharSetGuildId)(u32 agent, u32 guild);
  void (*AvCharSetGuildIdQuiet)(u32 agent, u32 guild);
  void (*AvCharSetStatDrain)(u32 agent, u32 stat, float rate);
  void (*AvCharSetStatCurrent)(u32 agent, u32 stat, float value);
  void (*AvCharSetStatMax)(u32 agent, u32 stat, u32 maximum);
  void (*AvCharQueueEffect19)(u32 agent, float value);
  void (*AvCharSetLevel)(u32 agent, u32 level);
  void (*AvCharSetLevelEffect)(u32 agent, u32 level);
  void (*AvCharQueueEffect7)(u32 agent, u32 source, u32 value);
  void (*AvCharQueueAction13)(u32 agent, u32 value);
  void (*AvCharFind)(u32 agent);
  void (*AvCharQueueAction17)(u32 agent);
  void (*AvCharQueueAction18)(u32 agent);
  void (*AvCharQueueAction19)(u32 agent);
  void (*AvCharQueueAction21)(u32 agent, u32 source, u32 value);
  void (*AvCharQueueEffect13)(u32 agent, u32 value, u32 amount);
  void (*AvCharQueueAction22)(u32 agent);
  void (*AvCharQueueAction23)(u32 agent);
  void (*AvCharQueueAction25)(u32 agent, u32 source, u32 value);
  void (*AvCharSetTeam)(u32 agent, u32 team);
  void (*AvCharSetPose)(u32 agent, u32 pose);

  // Called directly by the character client's rows.
  void (*AvCharQueueAction24)(u32 agent, float seconds);
  void (*AvCharSetStatus)(u32 agent, u32 status);
  void (*AvCharSetProfessions)(u32 agent, u32 primary, u32 secondary);
  // Stats and status as the character client reads them from its rows: a
  // loss of health (shown with the hit that caused it), a gain of a stat,
  // the stats' reported values and rates, energy spent (stat 0), and a
  // status word that arrives with the character's record.
  void (*AvCharHealthChange)(u32 agent, u32 source, float amount, u32 skill, u32 flags);
  void (*AvCharSetStatValue)(u32 agent, u32 source, u32 stat, float amount, u32 skill,
                             u32 flags);
  void (*AvCharSetStatRates)(u32 agent, u32 stat, float value, float rate);
  void (*AvCharSetEnergyRegen)(u32 agent, u32 stat, float step);
  void (*AvCharSetStatusQuiet)(u32 agent, u32 status);
  // Rows that only the agent view shows (the character client checks them
  // first; the entries marked so need the agent's view): attack speed (view),
  // a projectile's flight and its hit, a transform into a monster class
  // (view; 0 ends it), a voice by its sound name, mannequins (0..63) placed
  // at {x, y, z} facing {x, y}.
  void (*AvCharSetAttackSpeed)(u32 agent, float interval, float modifier);
  void (*AvCharQueueAction11)(u32 agent, u32 key, float seconds, u32 effect, float x, float y,
                              u32 plane);
  void (*AvCharQueueAction12)(u32 agent, u32 key, u32 value);
  void (*AvCharSetTransform)(u32 agent, u32 classId);
  void (*AvCharClearTransform)(u32 agent);
  void (*AvCharPlayVoice)(u32 agent, const char16_t* sound, u32 flags);
  void (*AvMannequinSetPlacement)(u32 number, const float position[3], const float facing[2]);
  void (*AvMannequinCreate)(u32 number, u32 appearance, u32 count, const u32* compositeIds,
                            const u32* colours, const u32* variants);
  void (*AvMannequinDestroy)(u32 number);

  // Views of gadget agents (the gadget client).
  void (*AvGadgetCreate)(u32 agent, u32 gadgetIndex);
  void (*AvGadgetDestroy)(u32 agent);
  void (*AvGadgetSetState)(u32 agent, u32 flags);
  void (*AvGadgetSetAnimation)(u32 agent, u32 flags);

  // Cut-scenes (the cut-scene client): the mode, and an agent's sequence a
  // script plays.
  void (*AvCinematicBegin)();
  void (*AvCinematicEnd)();
  void (*AvCharPlaySequence)(u32 agent, u32 sequence, u32 looped, u32 variant);

  // The item client: views of items lying in the world, their owners and
  // carriers.
  void (*AvItemRefresh)(u32 agent);
  void (*AvItemCreate)(u32 agent, u32 item);
  void (*AvItemDestroy)(u32 agent);
  void (*AvItemSetOwner)(u32 agent, u32 owner);
  void (*AvItemLinkToChar)(u32 itemAgent, u32 agent);
  void (*AvItemAssign)(u32 a, u32 b);

  // The party client: the party links character views draw.
  void (*AvCharRefreshPartyLink)(u32 agent);
  void (*AvCharRefreshAllPartyLinks)();

  // Composites (no "Av" prefix: the composite functions by their own
  // names). An item's data changed, so composites wearing it rebuild; and
  // the archive files that the composites of `count` composite file ids
  // need are appended to `files`.
  void (*CompositeOnItemChanged)(u32 item);
  void (*CompositeCollectFiles)(u32 count, const u32* compositeIds, std::vector<u32>* files);
};

// Installs the agent view's table (null removes it). The pointer is kept.
void CharCliSetAvDriver(const AvDriver* driver);
const AvDriver* CharCliGetAvDriver();
// The installed table, or an empty one (every entry null) when none is.
const AvDriver* CharCliAvDriverOrNone();
