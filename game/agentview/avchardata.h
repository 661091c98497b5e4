// Per-agent character data: guild, professions, level, team, pose, energy,
// health and status, kept for every agent id the character client reports
// whether or not the agent has a view, from the first report until the
// character module shuts down. CharStat is the regenerating stat tracker:
// value (as reported) and current (as changed since) are fractions of the
// maximum; what shows is the smaller. The setters here are the ones for an
// agent without a view; the character view adds its own that also queue
// effects.
#pragma once

#include "base/rtl/types.h"
#include "game/char/charcli.h"  // CHAR_STATUS_DEAD

constexpr u32 AV_CHAR_STAT_ENERGY = 0;
constexpr u32 AV_CHAR_STAT_HEALTH = 1;
constexpr u32 AV_CHAR_STATUS_UI_MASK = 0x80008892;
constexpr u8 AV_CHAR_LEVEL_UNKNOWN = 255;

struct StatStep {
  float result;
  float delta;
};
// a + step, at most 1 and at least min(a, 0).
StatStep StatStepClamped(float a, float step);
// Rescales a fraction and its rate from maximum b to maximum m.
void StatRescale(u32 m, u32 b, float* fraction, float* rate);

struct CharStat {
  float rate = 0;
  float currentRate = 0;
  float value = 1.0f;
  float current = 1.0f;
  u32 maximum = 0;

  void Advance(float seconds);
  void AdvanceShown(float step);
  void SetMax(u32 maximum);
  float Shown() const { return value < current ? value : current; }
};

struct CharViewData {
  u16 guildId = 0;
  u8 primary = 0;
  u8 secondary = 0;
  u8 level = AV_CHAR_LEVEL_UNKNOWN;
  u8 team = 0;
  u8 unread = 0;
  u8 pose = 0;
  CharStat stats[2];
  u32 status = 0;
};

struct CharStatReport {
  float fraction;
  u32 maximum;
  float currentRate;
  float value;
  u32 status;
};

CharViewData* AvCharDataGet(u32 agent);
void AvCharDataReset(u32 agent);
bool AvCharDataExists(u32 agent);
u8 AvCharDataGetLevel(u32 agent);
u8 AvCharDataGetProfession(u32 agent, u32 which);
u32 AvCharDataGetStatus(u32 agent);
void AvCharDataGetStat(u32 agent, u32 stat, CharStatReport* out);
void AvCharAdvanceDataStats(float seconds);
// Frees every record (character module shutdown).
void AvCharDataShutdown();

// Setters for an agent without a view.
void AvCharDataSetGuildId(u32 agent, u32 guild);
void AvCharDataSetLevel(u32 agent, u32 level);
void AvCharDataSetProfessions(u32 agent, u32 primary, u32 secondary);
void AvCharDataSetTeam(u32 agent, u32 team);
void AvCharDataSetPose(u32 agent, u32 pose);
void AvCharDataHealthChange(u32 agent, u32 source, float amount, float value, u32 flags);
void AvCharDataSetStatValue(u32 agent, u32 source, u32 stat, float amount, float value, u32 flags);
void AvCharDataSetStatRates(u32 agent, u32 stat, float value, float rate);
void AvCharDataSetStatCurrent(u32 agent, u32 stat, float current);
// mapKind 0 (outpost) refills the current.
void AvCharDataSetStatMax(u32 agent, u32 stat, u32 maximum, u32 mapKind);
void AvCharDataSetStatDrain(u32 agent, u32 stat, float rate);
void AvCharDataSetEnergyRegen(u32 agent, u32 stat, float step);
void AvCharDataSetStatus(u32 agent, u32 status, bool announce);
void AvCharDataSetStatusQuiet(u32 agent, u32 status, bool announce);
