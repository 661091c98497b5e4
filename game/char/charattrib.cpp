// Attributes: each agent's attribute rows and points as the server sends
// them (received 59, which replaces everything), the local steps up and
// down that wait for the server's answer, and the price of skills.
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "game/char/charint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"

namespace {

constexpr u32 COST_MAXIMUM = 255;  // on the wire: -1, the attribute is at its maximum

CharAttribute* IFindRow(CharAttributes* attributes, u32 attribute) {
  for (CharAttribute& row : attributes->rows)
    if (row.attribute == attribute)
      return &row;
  return nullptr;
}

CharAttributes* IFind(u32 agent) {
  CharState* state = ICharGetState();
  auto it = state->attributes.find(agent);
  return it == state->attributes.end() ? nullptr : &it->second;
}

void IRaiseRow(u32 agent, const CharAttribute* row) {
  const UiMsgAttrib msg{agent, row};
  ICharBroadcast(UI_MSG_ATTRIB_CHANGED, &msg);
}

void ISendStep(u32 agent, u32 attribute, u32 up) {
  const GameMsgThreeWords msg{CHARMSG_SEND_ATTRIB_STEP, agent, attribute, up};
  ICharSend(sizeof(msg), &msg);
}

}  // namespace

void ICharOnAttributes(const void* msg) {
  CharMsgAttributes m;
  std::memcpy(&m, msg, sizeof(m));
  if (!ICharCheckAgent(m.id, m.agent))
    return;
  if (m.count > CHAR_ATTRIBUTES) {
    LogPrintfAnsi(2, "Character message %u: %u attributes, dropped", m.id, m.count);
    return;
  }
  CharAttributes fresh;
  fresh.avail = m.avail;
  fresh.total = m.total;
  for (u32 i = 0; i < m.count; ++i) {
    const CharMsgAttribute& in = m.item[i];
    if (in.attribute >= CHAR_ATTRIBUTES || IFindRow(&fresh, in.attribute)) {
      LogPrintfAnsi(2, "Character message %u: attribute %u refused, dropped", m.id,
                    in.attribute);
      return;
    }
    fresh.rows.push_back(CharAttribute{in.attribute, in.base, s32(s8(u8(in.effective))),
                                       in.refund,
                                       in.cost == COST_MAXIMUM ? -1 : s32(in.cost)});
  }
  CharAttributes& now = ICharGetState()->attributes[m.agent];
  CharAttributes old = std::move(now);
  now = std::move(fresh);
  for (const CharAttribute& row : old.rows)
    if (!IFindRow(&now, row.attribute)) {
      const UiMsgAgentWord removed{m.agent, row.attribute};
      ICharBroadcast(UI_MSG_ATTRIB_REMOVED, &removed);
    }
  if (now.avail != old.avail) {
    const UiMsgAgentWord points{m.agent, now.avail};
    ICharBroadcast(UI_MSG_ATTRIBS_CHANGED, &points);
  }
  if (now.total != old.total) {
    const UiMsgAgentWord total{m.agent, now.total};
    ICharBroadcast(UI_MSG_ATTRIB_TOTAL_CHANGED, &total);
  }
  for (const CharAttribute& row : now.rows) {
    const CharAttribute* before = IFindRow(&old, row.attribute);
    if (!before || std::memcmp(before, &row, sizeof(row)) != 0)
      IRaiseRow(m.agent, &row);
  }
}

const CharAttribute* CharCliAttribGet(u32 agent, u32 attribute) {
  ASSERT(attribute < CHAR_ATTRIBUTES);
  CharAttributes* attributes = IFind(agent);
  return attributes ? IFindRow(attributes, attribute) : nullptr;
}

const CharAttribute* CharCliAttribEnum(u32 agent, u32* iterator) {
  CharAttributes* attributes = IFind(agent);
  if (!attributes || *iterator >= attributes->rows.size())
    return nullptr;
  return &attributes->rows[(*iterator)++];
}

u32 CharCliAttribGetPointsAvail(u32 agent) {
  const CharAttributes* attributes = IFind(agent);
  return attributes ? attributes->avail : 0;
}

u32 CharCliAttribGetPointsTotal(u32 agent) {
  const CharAttributes* attributes = IFind(agent);
  return attributes ? attributes->total : 0;
}

void CharCliAttribIncrease(u32 agent, u32 attribute) {
  ASSERT(attribute < CHAR_ATTRIBUTES);
  CharAttributes* attributes = IFind(agent);
  CharAttribute* row = attributes ? IFindRow(attributes, attribute) : nullptr;
  if (!row || row->cost == 0 || row->cost == -1 || attributes->avail < u32(row->cost))
    return;
  attributes->avail -= u32(row->cost);
  ++row->base;
  ++row->effective;
  IRaiseRow(agent, row);
  ISendStep(agent, attribute, 1);
}

void CharCliAttribDecrease(u32 agent, u32 attribute) {
  ASSERT(attribute < CHAR_ATTRIBUTES);
  CharAttributes* attributes = IFind(agent);
  CharAttribute* row = attributes ? IFindRow(attributes, attribute) : nullptr;
  if (!row || row->base == 0)
    return;
  attributes->avail += row->refund;
  --row->base;
  --row->effective;
  IRaiseRow(agent, row);
  ISendStep(agent, attribute, 0);
}

u32 CharCliGetSkillPrice(u32 index) {
  static constexpr u32 kPrices[] = {50,  60,  70,  80,  90,  100, 125, 150, 175, 200, 250,
                                    300, 350, 400, 475, 550, 625, 700, 800, 900, 1000};
  return index < std::size(kPrices) ? kPrices[index] : 1000;
}
