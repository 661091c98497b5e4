#include "game/agentview/avchardata.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "game/agent/agent.h"
#include "engine/frame/frame.h"
#include "game/agentview/av.h"

namespace {

std::vector<std::unique_ptr<CharViewData>>& Records() {
  static std::vector<std::unique_ptr<CharViewData>> records;
  return records;
}

CharViewData* Find(u32 agent) {
  auto& r = Records();
  return agent < r.size() ? r[agent].get() : nullptr;
}

void ZeroOnDeath(CharViewData* d) {
  for (CharStat& s : d->stats) {
    s.current = 0;
    s.currentRate = 0;
  }
}

struct StatusMsg {
  u32 agent;
  u32 status;
  u32 changed;
};

}  // namespace

StatStep StatStepClamped(float a, float step) {
  float r = a + step;
  r = std::min(r, 1.0f);
  r = std::max(r, std::min(a, 0.0f));
  return {r, r - a};
}

void StatRescale(u32 m, u32 b, float* fraction, float* rate) {
  const float points = static_cast<float>(b) * *fraction;
  float e = static_cast<float>(m) - static_cast<float>(b);
  if (e > 0)
    e = std::min(e, static_cast<float>(m) - points);
  *fraction = (points + e) / static_cast<float>(m);
  *rate = *rate * static_cast<float>(b) / static_cast<float>(m);
}

void CharStat::Advance(float seconds) {
  if (currentRate != 0)
    current = StatStepClamped(current, currentRate * seconds).result;
  if (rate != 0)
    value = StatStepClamped(value, rate * seconds).result;
}

void CharStat::AdvanceShown(float step) {
  const float c = Shown();
  float n = c + step;
  if (n > 1)
    n = 1;
  else if (n < std::min(c, 0.0f))
    n = c > 0 ? 0 : c;
  current = n;
}

void CharStat::SetMax(u32 m) {
  if (m == 0) {
    *this = CharStat{};
    return;
  }
  if (maximum != 0) {
    StatRescale(m, maximum, &value, &rate);
    StatRescale(m, maximum, &current, &currentRate);
  }
  maximum = m;
}

CharViewData* AvCharDataGet(u32 agent) {
  auto& r = Records();
  if (agent > AGENT_ID_MAX)
    return nullptr;
  if (agent >= r.size())
    r.resize(agent + 1);
  if (!r[agent])
    r[agent] = std::make_unique<CharViewData>();
  return r[agent].get();
}

void AvCharDataReset(u32 agent) {
  CharViewData* d = AvCharDataGet(agent);
  if (!d)
    return;
  const u8 unread = d->unread, pose = d->pose;
  *d = CharViewData{};
  d->unread = unread;
  d->pose = pose;
}

bool AvCharDataExists(u32 agent) {
  const CharViewData* d = Find(agent);
  return d && d->level != AV_CHAR_LEVEL_UNKNOWN;
}

u8 AvCharDataGetLevel(u32 agent) {
  const CharViewData* d = Find(agent);
  return d ? d->level : AV_CHAR_LEVEL_UNKNOWN;
}

u8 AvCharDataGetProfession(u32 agent, u32 which) {
  const CharViewData* d = Find(agent);
  return d ? (which ? d->secondary : d->primary) : 0;
}

u32 AvCharDataGetStatus(u32 agent) {
  const CharViewData* d = Find(agent);
  return d ? d->status : 0;
}

void AvCharDataGetStat(u32 agent, u32 stat, CharStatReport* out) {
  const CharViewData* d = Find(agent);
  if (!d || stat > 1) {
    *out = {1.0f, 0, 0, 0, 0};
    return;
  }
  const CharStat& s = d->stats[stat];
  out->fraction = std::clamp(s.Shown(), 0.0f, 1.0f);
  out->maximum = s.maximum;
  out->currentRate = s.currentRate;
  out->value = std::max(s.value, 0.0f);
  out->status = d->status;
  if (d->status & CHAR_STATUS_DEAD) {
    out->fraction = 0;
    out->currentRate = 0;
  }
}

void AvCharAdvanceDataStats(float seconds) {
  auto& r = Records();
  for (size_t i = 1; i < r.size(); ++i) {
    if (r[i]) {
      r[i]->stats[0].Advance(seconds);
      r[i]->stats[1].Advance(seconds);
    }
  }
}

void AvCharDataShutdown() {
  std::vector<std::unique_ptr<CharViewData>>().swap(Records());
}

void AvCharDataSetGuildId(u32 agent, u32 guild) {
  if (CharViewData* d = AvCharDataGet(agent))
    d->guildId = static_cast<u16>(guild);
}

void AvCharDataSetLevel(u32 agent, u32 level) {
  CharViewData* d = AvCharDataGet(agent);
  if (!d)
    return;
  d->level = static_cast<u8>(level);
  u32 msg[2] = {agent, level};
  FrameBroadcastMessage(UI_MSG_AGENT_LEVEL_CHANGED, msg, nullptr);
}

void AvCharDataSetProfessions(u32 agent, u32 primary, u32 secondary) {
  CharViewData* d = AvCharDataGet(agent);
  if (!d)
    return;
  d->primary = static_cast<u8>(primary);
  d->secondary = static_cast<u8>(secondary);
  u32 msg[3] = {agent, primary, secondary};
  FrameBroadcastMessage(UI_MSG_AGENT_PROFESSIONS_CHANGED, msg, nullptr);
}

void AvCharDataSetTeam(u32 agent, u32 team) {
  if (CharViewData* d = AvCharDataGet(agent))
    d->team = static_cast<u8>(team);
}

void AvCharDataSetPose(u32 agent, u32 pose) {
  if (CharViewData* d = AvCharDataGet(agent))
    d->pose = static_cast<u8>(pose);
}

void AvCharDataHealthChange(u32 agent, u32, float amount, float, u32 flags) {
  CharViewData* d = AvCharDataGet(agent);
  if (d && !(flags & 0x2))
    d->stats[AV_CHAR_STAT_HEALTH].AdvanceShown(amount);
}

void AvCharDataSetStatValue(u32 agent, u32, u32 stat, float amount, float, u32 flags) {
  CharViewData* d = AvCharDataGet(agent);
  if (d && stat < 2 && !(flags & 0x1))
    d->stats[stat].AdvanceShown(amount);
}

void AvCharDataSetStatRates(u32 agent, u32 stat, float value, float rate) {
  CharViewData* d = AvCharDataGet(agent);
  if (!d || stat > 1)
    return;
  d->stats[stat].value = value;
  d->stats[stat].rate = rate;
}

void AvCharDataSetStatCurrent(u32 agent, u32 stat, float current) {
  CharViewData* d = AvCharDataGet(agent);
  if (d && stat < 2)
    d->stats[stat].current = current;
}

void AvCharDataSetStatMax(u32 agent, u32 stat, u32 maximum, u32) {
  CharViewData* d = AvCharDataGet(agent);
  if (d && stat < 2)
    d->stats[stat].maximum = maximum;
}

void AvCharDataSetStatDrain(u32 agent, u32 stat, float rate) {
  CharViewData* d = AvCharDataGet(agent);
  if (d && stat < 2)
    d->stats[stat].currentRate = rate;
}

void AvCharDataSetEnergyRegen(u32 agent, u32 stat, float step) {
  ASSERT(stat == AV_CHAR_STAT_ENERGY);
  CharViewData* d = AvCharDataGet(agent);
  if (d && stat == AV_CHAR_STAT_ENERGY)
    d->stats[stat].AdvanceShown(step);
}

void AvCharDataSetStatus(u32 agent, u32 status, bool announce) {
  CharViewData* d = AvCharDataGet(agent);
  if (!d)
    return;
  d->status = status;
  if (status & CHAR_STATUS_DEAD)
    ZeroOnDeath(d);
  if (announce) {
    StatusMsg msg{agent, status & AV_CHAR_STATUS_UI_MASK, AV_CHAR_STATUS_UI_MASK};
    FrameBroadcastMessage(UI_MSG_AGENT_STATUS_CHANGED, &msg, nullptr);
  }
}

void AvCharDataSetStatusQuiet(u32 agent, u32 status, bool announce) {
  CharViewData* d = AvCharDataGet(agent);
  if (!d)
    return;
  const u32 old = d->status;
  if ((status & CHAR_STATUS_DEAD) && !(old & CHAR_STATUS_DEAD))
    ZeroOnDeath(d);
  d->status = status;
  const u32 changed = (old ^ status) & AV_CHAR_STATUS_UI_MASK;
  if (announce && changed) {
    StatusMsg msg{agent, status & AV_CHAR_STATUS_UI_MASK, changed};
    FrameBroadcastMessage(UI_MSG_AGENT_STATUS_CHANGED, &msg, nullptr);
  }
}
