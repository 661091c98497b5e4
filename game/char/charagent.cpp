// Characters: players, character agents and their looks, the controlled
// agent, the character's values, the account record, speech. Each received
// row is checked where it arrives; the getters answer defaults for what the
// client does not know.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "game/agent/agent.h"
#include "game/agent/agentcontrol.h"
#include "engine/text/text.h"
#include "game/char/charint.h"
#include "game/const/const.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"

namespace {

constexpr u32 PLAYER_ID_MAX = 0xFFFF;

bool ICheckPlayer(u32 msgId, u32 player) {
  if (player && player <= PLAYER_ID_MAX)
    return true;
  LogPrintfAnsi(2, "Character message %u: player id %u out of range, dropped", msgId, player);
  return false;
}

bool ICheckProfession(u32 msgId, u32 primary, u32 secondary) {
  if (primary <= CHAR_PROFESSION_MAX && secondary <= CHAR_PROFESSION_MAX)
    return true;
  LogPrintfAnsi(2, "Character message %u: professions %u/%u out of range, dropped", msgId,
                primary, secondary);
  return false;
}

// A literal name as coded text: the text that is nothing but its first
// literal parameter, with the name as that parameter.
std::u16string ICodedLiteral(const std::u16string& name) {
  if (name.empty())
    return {};
  TextBuffer buffer;
  TextEncodeToBufferParams(&buffer, CONST_TEXT_TIME_LITERAL, TEXT_PARAM_STR1, name.c_str());
  return std::u16string(buffer.Ptr(), buffer.words.size() - 1);
}

void IMakeView(u32 agent, CharCharacter& record) {
  if (record.viewMade)
    return;
  record.viewMade = true;
  const AvDriver* av = ICharAv();
  if (record.classId >= CHAR_CLASS_PLAYER && record.classId <= CHAR_CLASS_PLAYER + PLAYER_ID_MAX) {
    if (av->AvCharCreateEx)
      av->AvCharCreateEx(agent, record.classId, record.classId - CHAR_CLASS_PLAYER);
  } else if (av->AvCharCreate) {
    av->AvCharCreate(agent, record.classId);
  }
}

void IOnPlayer(const CharMsgPlayer& m) {
  if (!ICheckPlayer(m.id, m.player) || (m.agent && !ICharCheckAgent(m.id, m.agent)) ||
      !ICheckProfession(m.id, m.primary, m.secondary))
    return;
  std::u16string name, secondName;
  if (!ICharLiteralName(m.id, m.name, CHARMSG_NAME_CHARS, &name) ||
      !ICharLiteralName(m.id, m.secondName, CHARMSG_NAME_CHARS, &secondName))
    return;
  CharState* state = ICharGetState();
  auto [it, added] = state->players.try_emplace(m.player);
  CharPlayer& player = it->second;
  const u32 oldTier = player.summary.titleTier;
  const u32 oldAgent = player.agent;
  player.agent = m.agent;
  player.summary.appearance = m.appearance;
  player.summary.flags = m.playerFlags;
  player.summary.titleTier = m.titleTier;
  player.summary.rank = m.rank;
  player.summary.primary = m.primary;
  player.summary.secondary = m.secondary;
  player.name = name;
  player.secondName = secondName;
  player.codedName = ICodedLiteral(name);
  player.codedSecond = ICodedLiteral(secondName);
  if (added ? m.titleTier != 0 : m.titleTier != oldTier) {
    const UiMsgValue msg{m.player};
    ICharBroadcast(UI_MSG_TITLE_DISPLAY_CHANGED, &msg);
  }
  if (m.agent != oldAgent && ICharParty().PlayerAgentChanged)
    ICharParty().PlayerAgentChanged(m.player, m.agent);
}

void IOnClassDef(const CharMsgClassDef& m) {
  if (m.classId < CHAR_CLASS_MONSTER || m.classId > CHAR_CLASS_MONSTER + CHAR_CLASS_MONSTER_MAX) {
    LogPrintfAnsi(2, "Character message %u: class id 0x%08x is no monster class, dropped", m.id,
                  m.classId);
    return;
  }
  if (!ICheckProfession(m.id, m.profession, 0))
    return;
  CharState* state = ICharGetState();
  state->classes[m.classId] = CharClassRecord{
      m.modelFile, m.skinFile, m.flags, m.profession, m.appearance, m.level, m.modelId};
  // The class's name is what a monster of it is called unless the server
  // names the agent itself (received 54).
  std::u16string name;
  ICharCodedText(m.id, m.name, CHARMSG_SHORT_TEXT_CHARS, &name);
  if (name.empty())
    state->classNames.erase(m.classId);
  else
    state->classNames[m.classId] = std::move(name);
}

void IOnCharAgent(const CharMsgCharAgent& m) {
  if (!ICharCheckAgent(m.id, m.agent) || (m.player && !ICheckPlayer(m.id, m.player)) ||
      !ICheckProfession(m.id, m.primary, m.secondary))
    return;
  if (m.compositeCount > CHARMSG_COMPOSITES) {
    LogPrintfAnsi(2, "Character message %u: %u composites, dropped", m.id, m.compositeCount);
    return;
  }
  CharCharacter& record = ICharMake(m.agent);
  // A status that arrives with the record (a character already dead, say)
  // reaches the view without the fuss of a change.
  if (m.state != record.state && ICharAv()->AvCharSetStatusQuiet)
    ICharAv()->AvCharSetStatusQuiet(m.agent, m.state);
  record.classId = m.classId;
  record.player = m.player;
  record.allegiance = m.allegiance;
  record.level = m.level;
  record.values[CHAR_APPEARANCE_LEVEL] = m.level;
  record.primary = m.primary;
  record.secondary = m.secondary;
  record.display.appearance = m.appearance;
  record.display.compositeMask = m.compositeMask;
  record.state = m.state;
  record.master = m.master;
  record.guild = m.guild;
  record.compositeCount = m.compositeCount;
  record.composites.fill(0);
  std::memcpy(record.composites.data(), m.composites, m.compositeCount * sizeof(u32));
}

void IOnEquip(const CharMsgAgentEquip& m) {
  if (!ICharCheckAgent(m.id, m.agent))
    return;
  if (m.slot >= CHAR_EQUIP_SLOTS) {
    LogPrintfAnsi(2, "Character message %u: equipment slot %u out of range, dropped", m.id,
                  m.slot);
    return;
  }
  CharCharacter& record = ICharMake(m.agent);
  record.display.equipItem[m.slot] = m.itemWord;
  record.display.equipColor[m.slot] = m.colour;
  if (ICharAv()->AvCharRebuildComposite)
    ICharAv()->AvCharRebuildComposite(m.agent, 0);
  const UiMsgAgentModel msg{m.slot, m.agent};
  ICharBroadcast(UI_MSG_AGENT_MODEL_CHANGED, &msg);
}

void IOnName(const CharMsgAgentName& m) {
  if (!ICharCheckAgent(m.id, m.agent))
    return;
  CharCharacter& record = ICharMake(m.agent);
  ICharCodedText(m.id, m.name, CHARMSG_SHORT_TEXT_CHARS, &record.name);
  record.hasName = !record.name.empty();
  const UiMsgAgentWord msg{m.agent, 0};
  ICharBroadcast(UI_MSG_AGENT_NAME_CHANGED, &msg);
}

void IOnControlled(u32 msgId, u32 agent) {
  if (agent && !ICharCheckAgent(msgId, agent))
    return;
  CharState* state = ICharGetState();
  state->controlled = agent;
  state->hit = false;
  IAgentSetControlled(agent);
  ICharControllerReset(agent);
  if (ICharAv()->AvSetControlledAgent)
    ICharAv()->AvSetControlledAgent(agent);
  if (agent && state->mapLoaded && !state->controlledAnnounced) {
    state->controlledAnnounced = true;
    ICharBroadcast(UI_MSG_PLAYER_AGENT_SET, nullptr);
  }
}

void IOnStat(const CharMsgAgentStat& m) {
  if (!ICharCheckAgent(m.id, m.agent))
    return;
  if (m.stat > 1 || !std::isfinite(m.fraction) || !std::isfinite(m.regen)) {
    LogPrintfAnsi(2, "Character message %u: agent %u stat %u refused, dropped", m.id, m.agent,
                  m.stat);
    return;
  }
  // The row counts health first; the agent view's stat 0 is the energy.
  const u32 stat = m.stat == 0 ? 1 : 0;
  const bool health = m.stat == 0;
  // The row's regeneration is in points a second; the view's rates are
  // fractions of the maximum a second.
  const float rate = m.max ? m.regen / float(m.max) : 0.0f;
  CharCharacter& record = ICharMake(m.agent);
  const float change =
      (record.statKnown & (1u << m.stat)) ? m.fraction - record.statFraction[m.stat] : 0.0f;
  record.statFraction[m.stat] = m.fraction;
  record.statKnown |= 1u << m.stat;
  const AvDriver* av = ICharAv();
  if (av->AvCharSetStatMax)
    av->AvCharSetStatMax(m.agent, stat, m.max);
  // A change against the last report is shown as such: lost health with
  // the hit that caused it, gained health, spent energy. A first report
  // or regained energy only sets the stat.
  if (health && change < 0) {
    if (av->AvCharHealthChange)
      av->AvCharHealthChange(m.agent, record.hitSource, change, record.hitSkill, 0);
  } else if (health && change > 0) {
    if (av->AvCharSetStatValue)
      av->AvCharSetStatValue(m.agent, record.hitSource, stat, change, record.hitSkill, 0);
  } else if (!health && change < 0) {
    if (av->AvCharSetEnergyRegen)
      av->AvCharSetEnergyRegen(m.agent, stat, change);
  } else if (av->AvCharSetStatCurrent) {
    av->AvCharSetStatCurrent(m.agent, stat, m.fraction);
  }
  if (health)
    record.hitSource = record.hitSkill = 0;
  if (av->AvCharSetStatRates)
    av->AvCharSetStatRates(m.agent, stat, m.fraction, rate);
  if (av->AvCharSetStatDrain)
    av->AvCharSetStatDrain(m.agent, stat, rate);
}

void IOnStatus(u32 msgId, u32 agent, u32 status) {
  if (!ICharCheckAgent(msgId, agent))
    return;
  ICharMake(agent).state = status;
  if (agent == ICharGetState()->controlled)
    ICharControllerOnStatus(status);
  if (ICharAv()->AvCharSetStatus)
    ICharAv()->AvCharSetStatus(agent, status);
}

void IOnProfessions(const CharMsgProfessions& m) {
  if (!ICharCheckAgent(m.id, m.agent) || !ICheckProfession(m.id, m.primary, m.secondary))
    return;
  CharCharacter& record = ICharMake(m.agent);
  record.primary = m.primary;
  record.secondary = m.secondary;
  const bool bitsChanged = record.professionBits != m.secondaryBits;
  record.professionBits = m.secondaryBits;
  if (ICharAv()->AvCharSetProfessions)
    ICharAv()->AvCharSetProfessions(m.agent, m.primary, m.secondary);
  const UiMsgAgentProfessions professions{m.agent, m.primary, m.secondary};
  ICharBroadcast(UI_MSG_AGENT_PROFESSIONS, &professions);
  if (bitsChanged) {
    const UiMsgAgentWord bits{m.agent, m.secondaryBits};
    ICharBroadcast(UI_MSG_PROFESSION_BITS_CHANGED, &bits);
  }
}

// Stats that are a faction's current points, and the faction.
int IFactionOfStat(u32 stat) {
  switch (stat) {
    case 1: return 0;
    case 3: return 1;
    case 5: return 3;
    case 11: return 2;
    default: return -1;
  }
}

void IOnValue(u32 msgId, u32 key, u32 value) {
  CharState* state = ICharGetState();
  if (key < CHAR_STATS) {
    state->stats[key] = value;
    const UiMsgValue msg{key};
    ICharBroadcast(UI_MSG_CHAR_STAT_CHANGED, &msg);
    if (const int faction = IFactionOfStat(key); faction >= 0) {
      const UiMsgFaction f{value, state->factionMax[faction]};
      ICharBroadcast(UI_MSG_FACTION_CHANGED_0 + u32(faction), &f);
    }
    return;
  }
  switch (key) {
    case CHAR_KEY_FACTION_MAX_0:
    case CHAR_KEY_FACTION_MAX_0 + 1:
    case CHAR_KEY_FACTION_MAX_0 + 2:
    case CHAR_KEY_FACTION_MAX_0 + 3:
      state->factionMax[key - CHAR_KEY_FACTION_MAX_0] = value;
      break;
    case CHAR_KEY_FACTION_ALLEGIANCE:
      if (value != 0 && value != 1 && value != 4) {
        LogPrintfAnsi(2, "Character message %u: faction allegiance %u refused, dropped", msgId,
                      value);
        return;
      }
      state->factionAllegiance = value;
      break;
    case CHAR_KEY_VISIBILITY: {
      const UiMsgVisibility msg{state->visibility ^ value, value};
      state->visibility = value;
      ICharBroadcast(UI_MSG_VISIBILITY_CHANGED, &msg);
      break;
    }
    case CHAR_KEY_VALUE_684: {
      state->value684 = value;
      const UiMsgValue msg{value};
      ICharBroadcast(UI_MSG_CHAR_CONTROLLED_VALUE, &msg);
      break;
    }
    case CHAR_KEY_PET_VALUE:
      state->petValue = value;
      break;
    case CHAR_KEY_SEALED_DECK: {
      // The skills window builds the deck from the preferences: they hold
      // the new deck before anyone hears of it.
      state->sealedDeckSeed = value;
      if (const CharPrefHooks* prefs = ICharPrefs()) {
        prefs->SetValue(CHAR_PREF_SEALED_SEED, value);
        prefs->SetValue(CHAR_PREF_SEALED_SIZE, CHAR_SEALED_DECK_SIZE);
        for (u32 i = 0; i < CHAR_PREF_SEALED_FLAGS; ++i)
          prefs->SetFlag(CHAR_PREF_SEALED_FLAG_FIRST + i, 1);
      }
      const UiMsgValue msg{value};
      ICharBroadcast(UI_MSG_SEALED_DECK_START, &msg);
      const UiMsgAgent bar{state->controlled};
      ICharBroadcast(UI_MSG_SKILLBAR_CHANGED, &bar);
      break;
    }
    case CHAR_KEY_CHAPTER:
      state->chapter = value;
      break;
    default:
      LogPrintfAnsi(2, "Character message %u: unknown key %u, dropped", msgId, key);
      break;
  }
}

void IOnSpeech(const CharMsgSpeech& m) {
  if (m.agent && !ICharCheckAgent(m.id, m.agent))
    return;
  std::u16string text, sender, tag;
  ICharCodedText(m.id, m.text, CHARMSG_TEXT_CHARS, &text);
  if (!ICharLiteralName(m.id, m.sender, CHARMSG_NAME_CHARS, &sender) ||
      !ICharLiteralName(m.id, m.tag, CHARMSG_NAME_CHARS, &tag))
    return;
  // Players the text names by id (parameters of kinds 13 to 15) become
  // their names; the line lives in the text engine's scratch buffers until
  // the frame ends.
  const char16_t* line = text.empty() ? u""
                                      : TextResolveParams(text.c_str(), TEXT_PARAM_ID1,
                                                          TEXT_PARAM_LAST, &CharCliPlayerGetName);
  if (!tag.empty()) {
    const UiMsgChatTagged msg{m.channel, line, sender.c_str(), tag.c_str()};
    ICharBroadcast(UI_MSG_CHAT_MESSAGE_TAGGED, &msg);
  } else if (m.player) {
    if (!ICheckPlayer(m.id, m.player))
      return;
    // A player's line: the chat log and the speech bubbles read its channel.
    const UiMsgChatPlayer msg{m.channel, line, m.player};
    ICharBroadcast(UI_MSG_CHAT_PLAYER_MESSAGE, &msg);
  } else if (m.kind == 1 || m.kind == 11) {
    // The speaker's name, like the line, lives in the scratch buffers.
    const char16_t* speaker =
        sender.empty() ? nullptr
                       : TextEncodeParams(CONST_TEXT_TIME_LITERAL, TEXT_PARAM_STR1, sender.c_str());
    const UiMsgChatSpeech msg{m.kind, line, m.channel, m.agent, 0, speaker};
    ICharBroadcast(UI_MSG_CHAT_SPEECH, &msg);
  } else {
    LogPrintfAnsi(2, "Character message %u: speech kind %u, dropped", m.id, m.kind);
  }
}

void IOnAccount(const CharMsgAccountHead& m) {
  std::u16string name;
  if (!ICharLiteralName(m.id, m.name, CHARMSG_NAME_CHARS, &name))
    return;
  CharState* state = ICharGetState();
  const bool first = !state->hasAccount;
  state->account = CharAccountHead{};
  std::memcpy(state->account.name, name.data(), name.size() * sizeof(char16_t));
  std::memcpy(state->account.values, m.values, sizeof(m.values));
  state->hasAccount = true;
  ICharBroadcast(first ? UI_MSG_ACCOUNT_RECORD_SET : UI_MSG_ACCOUNT_RECORD_CHANGED,
                 &state->account);
}

}  // namespace

void ICharOnAgentRow(u32 id, const void* msg) {
  CharState* state = ICharGetState();
  switch (id) {
    case CHARMSG_PLAYER:
      IOnPlayer(GameMsgCopy<CharMsgPlayer>(msg));
      break;
    case CHARMSG_PLAYER_REMOVE: {
      const auto m = GameMsgCopy<GameMsgWord>(msg);
      if (!ICheckPlayer(id, m.value))
        break;
      auto it = state->players.find(m.value);
      if (it == state->players.end())
        break;
      const u32 agent = it->second.agent;
      state->players.erase(it);
      if (agent && ICharParty().PlayerAgentChanged)
        ICharParty().PlayerAgentChanged(m.value, 0);
      break;
    }
    case CHARMSG_CLASS_DEF:
      IOnClassDef(GameMsgCopy<CharMsgClassDef>(msg));
      break;
    case CHARMSG_CHAR_AGENT:
      IOnCharAgent(GameMsgCopy<CharMsgCharAgent>(msg));
      break;
    case CHARMSG_AGENT_EQUIP:
      IOnEquip(GameMsgCopy<CharMsgAgentEquip>(msg));
      break;
    case CHARMSG_AGENT_NAME:
      IOnName(GameMsgCopy<CharMsgAgentName>(msg));
      break;
    case CHARMSG_CONTROLLED:
      IOnControlled(id, GameMsgCopy<GameMsgWord>(msg).value);
      break;
    case CHARMSG_AGENT_STAT:
      IOnStat(GameMsgCopy<CharMsgAgentStat>(msg));
      break;
    case CHARMSG_AGENT_STATUS: {
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      IOnStatus(id, m.value1, m.value2);
      break;
    }
    case CHARMSG_PROFESSIONS:
      IOnProfessions(GameMsgCopy<CharMsgProfessions>(msg));
      break;
    case CHARMSG_MINION: {
      const auto m = GameMsgCopy<GameMsgThreeWords>(msg);
      if (ICharCheckAgent(id, m.value1) && (!m.value2 || ICharCheckAgent(id, m.value2))) {
        CharCharacter& record = ICharMake(m.value1);
        const u32 oldOwner = record.minionOwner;
        record.minionOwner = m.value2;
        record.minionFlags = m.value3;
        const CharPartyHooks& party = ICharParty();
        if (oldOwner && oldOwner != m.value2 && party.MinionReleased)
          party.MinionReleased(oldOwner, m.value1);
        if (m.value2 && m.value2 != oldOwner && party.MinionBound)
          party.MinionBound(m.value2, m.value1);
      }
      break;
    }
    case CHARMSG_MORALE: {
      const auto m = GameMsgCopy<GameMsgThreeWords>(msg);
      if (!ICharCheckAgent(id, m.value1))
        break;
      state->morale[m.value1] = m.value2;
      const UiMsgAgentWord agentMorale{m.value1, m.value2};
      ICharBroadcast(UI_MSG_AGENT_MORALE, &agentMorale);
      if (m.value1 == state->controlled) {
        state->moraleBonus = m.value3;
        const UiMsgMorale own{m.value2, m.value3};
        ICharBroadcast(UI_MSG_MORALE, &own);
      }
      break;
    }
    case CHARMSG_CHAR_VALUE: {
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      IOnValue(id, m.value1, m.value2);
      break;
    }
    case CHARMSG_HENCHMAN: {
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      if (!ICharCheckAgent(id, m.value1))
        break;
      // Only changes are told: the roster adds a line for each available
      // henchman and removes lines that must exist.
      auto it = std::find(state->henchmen.begin(), state->henchmen.end(), m.value1);
      const bool listed = it != state->henchmen.end();
      if (listed == (m.value2 != 0))
        break;
      if (listed)
        state->henchmen.erase(it);
      else
        state->henchmen.push_back(m.value1);
      const UiMsgAgent payload{m.value1};
      ICharBroadcast(m.value2 ? UI_MSG_HENCHMAN_AVAILABLE : UI_MSG_HENCHMAN_UNAVAILABLE, &payload);
      break;
    }
    case CHARMSG_BUNDLE: {
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      if (!ICharCheckAgent(id, m.value1))
        break;
      ICharMake(m.value1).bundleItem = m.value2;
      if (m.value2) {
        const UiMsgAgentWord payload{m.value1, m.value2};
        ICharBroadcast(UI_MSG_AGENT_BUNDLE_TAKEN, &payload);
      } else {
        const UiMsgAgent payload{m.value1};
        ICharBroadcast(UI_MSG_AGENT_BUNDLE_DROPPED, &payload);
      }
      break;
    }
    case CHARMSG_SPEECH:
      IOnSpeech(GameMsgCopy<CharMsgSpeech>(msg));
      break;
    case CHARMSG_ACCOUNT_HEAD:
      IOnAccount(GameMsgCopy<CharMsgAccountHead>(msg));
      break;
    case CHARMSG_CHAR_PREFS: {
      // The row's count never exceeds its data; the blob is the preference
      // store's to read.
      const auto m = GameMsgCopy<CharMsgPrefs>(msg);
      state->charPrefs.assign(m.data, m.data + std::min(m.bytes, CHARMSG_PREFS_BYTES));
      state->hasCharPrefs = true;
      break;
    }
    default:
      break;
  }
}

// ---- the kind-1 definition ----

void ICharAgentCreated(u32 agent, u32 classId) {
  CharState* state = ICharGetState();
  CharCharacter& record = ICharMake(agent);
  record.classId = classId;
  record.alive = true;
  record.viewMade = false;
  if (state->mapLoaded)
    IMakeView(agent, record);
}

void ICharAgentDestroyed(u32 agent) {
  CharState* state = ICharGetState();
  auto it = state->characters.find(agent);
  if (it == state->characters.end())
    return;
  const bool viewMade = it->second.viewMade;
  const u32 owner = it->second.minionOwner;
  state->characters.erase(it);
  if (owner && ICharParty().MinionReleased)
    ICharParty().MinionReleased(owner, agent);
  std::erase(state->henchmen, agent);
  if (state->controlled == agent)
    state->controlled = 0;
  if (viewMade && ICharAv()->AvCharDestroy)
    ICharAv()->AvCharDestroy(agent);
}

void ICharMakeViews() {
  for (auto& [agent, record] : ICharGetState()->characters)
    if (record.alive)
      IMakeView(agent, record);
}

// ---- getters ----

u32 CharCliAgentGetControlled() {
  return ICharGetState()->controlled;
}

u32 CharCliAgentGetMaster(u32 agent) {
  const CharCharacter* record = ICharFind(agent);
  return record ? record->master : 0;
}

u32 CharCliAgentGetLevel(u32 agent) {
  const CharCharacter* record = ICharFind(agent);
  return record ? record->values[CHAR_APPEARANCE_LEVEL] : 0;
}

u32 CharCliAgentGetAllegiance(u32 agent) {
  const CharCharacter* record = ICharFind(agent);
  return record ? record->allegiance : CHAR_ALLEGIANCE_UNKNOWN;
}

bool CharCliAgentIsInSet(u32 agent) {
  const CharState* state = ICharGetState();
  return std::find(state->henchmen.begin(), state->henchmen.end(), agent) !=
         state->henchmen.end();
}

const CharDisplayData* CharCliAgentGetDisplayData(u32 agent) {
  const CharCharacter* record = ICharFind(agent);
  return record ? &record->display : nullptr;
}

const char16_t* CharCliAgentGetName(u32 agent, u32) {
  CharState* state = ICharGetState();
  const CharCharacter* record = ICharFind(agent);
  if (!record)
    return nullptr;
  if (record->hasName)
    return record->name.c_str();
  if (record->player) {
    auto it = state->players.find(record->player);
    if (it != state->players.end() && !it->second.codedName.empty())
      return it->second.codedName.c_str();
  }
  auto named = state->classNames.find(record->classId);
  if (named != state->classNames.end())
    return named->second.c_str();
  return state->textUnknown.c_str();
}

u32 CharCliAgentGetAppearance(u32 agent) {
  const CharCharacter* record = ICharFind(agent);
  return record ? record->display.appearance : 0;
}

u32 CharCliAgentGetAppearanceValue(u32 agent, u32 index) {
  ASSERT(index < CHAR_APPEARANCE_VALUES);
  const CharCharacter* record = ICharFind(agent);
  return record && index < CHAR_APPEARANCE_VALUES ? record->values[index] : 0;
}

const CharClassRecord* CharCliGetClassRecord(u32 classId) {
  CharState* state = ICharGetState();
  if (classId >= CHAR_CLASS_PLAYER && classId <= CHAR_CLASS_PLAYER + PLAYER_ID_MAX) {
    auto it = state->players.find(classId - CHAR_CLASS_PLAYER);
    if (it == state->players.end())
      return nullptr;
    const CharPlayerSummary& s = it->second.summary;
    state->playerClass = CharClassRecord{0, 0, 0, s.primary, s.appearance, 0, 0};
    if (const CharCharacter* record = ICharFind(it->second.agent))
      state->playerClass.level = record->values[CHAR_APPEARANCE_LEVEL];
    return &state->playerClass;
  }
  auto it = state->classes.find(classId);
  return it == state->classes.end() ? nullptr : &it->second;
}

const CharClassRecord* CharCliAgentGetClassRecord(u32 agent) {
  const CharCharacter* record = ICharFind(agent);
  return record ? CharCliGetClassRecord(record->classId) : nullptr;
}

u32 CharCliAgentGetEquipItem(u32 agent, u32 slot) {
  ASSERT(slot < CHAR_EQUIP_SLOTS);
  const CharCharacter* record = ICharFind(agent);
  return record && slot < CHAR_EQUIP_SLOTS ? record->display.equipItem[slot] : 0;
}

u32 CharCliAgentGetEquipColor(u32 agent, u32 slot) {
  ASSERT(slot < CHAR_EQUIP_SLOTS);
  const CharCharacter* record = ICharFind(agent);
  return record && slot < CHAR_EQUIP_SLOTS ? record->display.equipColor[slot] : 0;
}

u32 CharCliCharacterEnumCompositeData(u32 agent, u32* iterator, u32* compositeId) {
  const CharCharacter* record = ICharFind(agent);
  if (!record || *iterator >= record->compositeCount)
    return 0;
  *compositeId = record->composites[(*iterator)++];
  return 1;
}

u32 CharCliCharacterGetCompositeMask(u32 agent) {
  const CharCharacter* record = ICharFind(agent);
  return record ? record->display.compositeMask : 0;
}

u32 CharCliAgentGetPrimaryProfession(u32 agent) {
  const CharCharacter* record = ICharFind(agent);
  return record ? record->primary : CHAR_PROFESSION_UNKNOWN;
}

u32 CharCliAgentGetSecondaryProfession(u32 agent) {
  const CharCharacter* record = ICharFind(agent);
  return record ? record->secondary : CHAR_PROFESSION_UNKNOWN;
}

u32 CharCliAgentGetProfessionBits(u32 agent) {
  const CharCharacter* record = ICharFind(agent);
  return record ? record->professionBits : 0;
}

u32 CharCliAgentGetBundleItem(u32 agent) {
  const CharCharacter* record = ICharFind(agent);
  return record ? record->bundleItem : 0;
}

u32 CharCliGetMinionOwner(u32 agent) {
  const CharCharacter* record = ICharFind(agent);
  return record ? record->minionOwner : 0;
}

u32 CharCliGetMinionFlags(u32 agent) {
  const CharCharacter* record = ICharFind(agent);
  return record ? record->minionFlags : 0;
}

// ---- looks ----

namespace {

struct LookField {
  u32 shift;
  u32 width;
};
constexpr LookField kLookFields[CHAR_LOOK_FIELDS] = {
    {15, 5}, {10, 5}, {24, 6}, {20, 4}, {30, 2}, {1, 4}, {0, 1}, {5, 5},
};

}  // namespace

u32 CharCliAppearancePack(u32 field, s32 value) {
  ASSERT(field < CHAR_LOOK_FIELDS);
  const LookField f = kLookFields[field < CHAR_LOOK_FIELDS ? field : 0];
  const u32 mask = ((1u << f.width) - 1) << f.shift;
  if (value == -1)
    return mask;
  return (static_cast<u32>(value) << f.shift) & mask;
}

s32 CharCliAppearanceUnpack(u32 field, u32 appearance) {
  ASSERT(field < CHAR_LOOK_FIELDS);
  const LookField f = kLookFields[field < CHAR_LOOK_FIELDS ? field : 0];
  const u32 raw = (appearance >> f.shift) & ((1u << f.width) - 1);
  if (field == CHAR_LOOK_HEIGHT && (raw & (1u << (f.width - 1))))
    return static_cast<s32>(raw) - (1 << f.width);
  return static_cast<s32>(raw);
}

// ---- players ----

namespace {

const CharPlayer* IPlayer(u32 player) {
  const CharState* state = ICharGetState();
  auto it = state->players.find(player);
  return it == state->players.end() ? nullptr : &it->second;
}

// The player of the controlled character.
const CharPlayer* IOwnPlayer() {
  const CharCharacter* record = ICharFind(ICharGetState()->controlled);
  return record && record->player ? IPlayer(record->player) : nullptr;
}

}  // namespace

u32 CharCliPlayerGetAgent(u32 player) {
  const CharPlayer* p = IPlayer(player);
  return p ? p->agent : 0;
}

const char16_t* CharCliPlayerGetName(u32 player) {
  const CharPlayer* p = IPlayer(player);
  return p && !p->codedName.empty() ? p->codedName.c_str() : nullptr;
}

const char16_t* CharCliPlayerGetSecondName(u32 player) {
  const CharPlayer* p = IPlayer(player);
  if (!p)
    return nullptr;
  return p->codedSecond.empty() ? ICharGetState()->textUnknown.c_str() : p->codedSecond.c_str();
}

const char16_t* CharCliPlayerGetSecondNameChecked(u32 player) {
  const CharPlayer* p = IPlayer(player);
  return p && !p->codedSecond.empty() ? p->codedSecond.c_str() : nullptr;
}

const char16_t* CharCliPlayerGetPlainSecondName(u32 player) {
  const CharPlayer* p = IPlayer(player);
  return p && !p->secondName.empty() ? p->secondName.c_str() : nullptr;
}

u32 CharCliFindPlayerByName(const char16_t* name) {
  if (!name || !*name)
    return 0;
  const std::u16string wanted(name);
  for (const auto& [id, player] : ICharGetState()->players)
    if (player.name == wanted)
      return id;
  return 0;
}

const CharPlayerSummary* CharCliPlayerGetAppearance(u32 player) {
  const CharPlayer* p = IPlayer(player);
  return p ? &p->summary : nullptr;
}

u32 CharCliPlayerGetTitleValue(u32 player) {
  const CharPlayer* p = IPlayer(player);
  return p ? p->summary.titleTier : 0;
}

u32 CharCliPlayerGetLinkedRecord(u32 player) {
  const CharPlayer* p = IPlayer(player);
  return p ? p->summary.rank : 0;
}

bool CharCliIsPvpCharacter() {
  const CharPlayer* p = IOwnPlayer();
  return p && (p->summary.flags & CHAR_PLAYER_FLAG_PVP);
}

const CharAccountHead* CharCliGetContextHead() {
  const CharState* state = ICharGetState();
  return state->hasAccount ? &state->account : nullptr;
}

const char16_t* CharCliGetOwnNameOverride() {
  const CharCharacter* record = ICharFind(ICharGetState()->controlled);
  return record && record->player && record->hasName ? record->name.c_str() : nullptr;
}

u32 CharCliEnumPartyMembers(u32* cursor) {
  const CharState* state = ICharGetState();
  if (*cursor >= state->henchmen.size())
    return 0;
  return state->henchmen[(*cursor)++];
}

const u8* CharCliGetCharPrefs(u32* bytes) {
  const CharState* state = ICharGetState();
  static const u8 kEmpty = 0;
  *bytes = u32(state->charPrefs.size());
  if (!state->hasCharPrefs)
    return nullptr;
  return state->charPrefs.empty() ? &kEmpty : state->charPrefs.data();
}

// ---- the character's values ----

u32 CharCliGetStat(u32 stat) {
  ASSERT(stat < CHAR_STATS);
  return stat < CHAR_STATS ? ICharGetState()->stats[stat] : 0;
}

u32 CharCliGetFactionMaxA() {
  return ICharGetState()->factionMax[0];
}

u32 CharCliGetFactionMaxC() {
  return ICharGetState()->factionMax[1];
}

u32 CharCliGetFactionMaxD() {
  return ICharGetState()->factionMax[2];
}

u32 CharCliGetFactionMaxB() {
  return ICharGetState()->factionMax[3];
}

u32 CharCliGetFactionAllegiance() {
  return ICharGetState()->factionAllegiance;
}

u32 CharCliGetVisibilityFlags() {
  return ICharGetState()->visibility;
}

bool CharCliIsVisibilityFlagSet(u32 bits) {
  return (ICharGetState()->visibility & bits) != 0;
}

u32 CharCliGetControlledChapter() {
  return ICharGetState()->chapter;
}

u32 CharCliGetPetValue() {
  return ICharGetState()->petValue;
}

u32 CharCliGetControlledValue684() {
  return ICharGetState()->value684;
}

u32 CharCliGetSealedDeckSeed() {
  return ICharGetState()->sealedDeckSeed;
}

bool CharCliControlledIsFlagged() {
  const CharCharacter* record = ICharFind(ICharGetState()->controlled);
  return record && (record->state & 1);
}

bool CharCliControlledRecentlyHit() {
  const CharState* state = ICharGetState();
  return state->controlled && state->hit &&
         static_cast<s32>(AgentGetTime() - state->lastHitTime) < s32(CHAR_RECENT_HIT_MS);
}

// ---- requests ----

void CharCliSendMsg191(u32 shownTarget, u32 secondary) {
  const GameMsgTwoWords msg{CHARMSG_SEND_SELECT, shownTarget, secondary};
  ICharSend(sizeof(msg), &msg);
}

void CharCliUploadCharPrefs(u32 bytes, const void* data) {
  ASSERT(bytes <= CHAR_PREFS_BYTES);
  if (bytes > CHAR_PREFS_BYTES || !ICharGetState()->controlled)
    return;
  CharMsgPrefs msg{};
  msg.id = CHARMSG_SEND_CHAR_PREFS;
  msg.bytes = bytes;
  std::memcpy(msg.data, data, bytes);
  ICharSend(sizeof(msg), &msg);
}

void CharCliSendMsg30(u32 word) {
  ICharSendWord(CHARMSG_SEND_MSG30, word);
}

void CharCliSendMsg31(u32 agent, u32 buff) {
  ICharSendTwoWords(CHARMSG_SEND_MSG31, agent, buff);
}

void CharCliSendMsg32(u32 agent, u32 skill) {
  ICharSendTwoWords(CHARMSG_SEND_MSG32, agent, skill);
}

void CharCliCallTarget(u32 kind, u32 agent) {
  ICharSendTwoWords(CHARMSG_SEND_CALL_TARGET, kind, agent);
}

void CharCliSendMsg34(u32 agent, u32 skill) {
  ICharSendTwoWords(CHARMSG_SEND_CALL_SKILL, agent, skill);
}

void CharCliSendMsg64(u32 agent) {
  ICharSendWord(CHARMSG_SEND_MSG64, agent);
}

void CharCliSendMsg65(u32 marker) {
  ICharSendWord(CHARMSG_SEND_OBSERVE_MARKER, marker);
}

void CharCliSendMsg66(u32 player) {
  ICharSendWord(CHARMSG_SEND_MSG66, player);
}

void CharCliSendMsg42(u32 item) {
  CharCliSendMsg42Pair(item, 1);
}

void CharCliSendMsg42Pair(u32 item, u32 count) {
  if (ICharGetState()->mapKind == CHAR_MAP_GAME)
    ICharSendTwoWords(CHARMSG_SEND_DROP_ITEM, item, count);
}

void CharCliSendMsg45(u32 amount) {
  if (ICharGetState()->mapKind == CHAR_MAP_GAME)
    ICharSendWord(CHARMSG_SEND_DROP_GOLD, amount);
}

// ---- morale ----

u32 CharCliEffectGetValue(u32 agent) {
  const CharState* state = ICharGetState();
  auto it = state->morale.find(agent);
  return it == state->morale.end() ? CHAR_MORALE_NEUTRAL : it->second;
}

u32 CharCliGetMorale() {
  return CharCliEffectGetValue(ICharGetState()->controlled);
}

u32 CharCliGetMoraleBonus() {
  return ICharGetState()->moraleBonus;
}
