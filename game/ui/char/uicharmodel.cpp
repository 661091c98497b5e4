// The preview light set, the composite slot rule and the stance choice.
#include "game/ui/char/uicharmodel.h"

#include "base/os/errdump/ederror.h"
#include "engine/model/mdlseq.h"
#include "game/item/cli/itemcli.h"

namespace {

struct LightSpec {
  u8 colour[3];
  float intensity;
  Coord3f direction;
  u8 second[3];
};
constexpr LightSpec LIGHTS[2] = {
    {{134, 164, 209}, 0.347f, {0.2194650f, -0.8458410f, 0.4843080f}, {112, 98, 98}},
    {{255, 205, 125}, 0.323232f, {0.0f, -1.0f, 0.0f}, {0, 0, 0}},
};

u32 s_charLightRefCount = 0;
u32 s_sharedValue = 0;
u32 s_quality = 0;
HGrLightZone s_zone = nullptr;
HGrLight s_lights[2] = {};

// Stance letters and their sequence ids; any other character tries the
// generic idle.
struct Stance {
  char letter;
  u32 sequence;
};
constexpr Stance STANCES[] = {
    {'a', 0x8985FC25}, {'b', 0x8985FC26}, {'c', 0x8985FC27}, {'d', 0x8985FC28},
    {'h', 0x8985FC2C}, {'p', 0x8985FC33}, {'r', 0x8985FC35}, {'s', 0x8985FC36},
    {'t', 0x8985FC37}, {'u', 0x8985FC38}, {'w', 0x8985FC39}, {'y', 0x8985FC3B},
};
constexpr u32 STANCE_OTHER = 0x33E46F23;
// The seven letters and the five zero characters after them.
constexpr u32 STANCE_TRIES = 12;
constexpr u32 PLAY_FLAGS = 16;
constexpr u32 PLAY_FLAGS_WITH_FLAG = 18;

const char* Preference(u32 type) {
  switch (type) {
    case 1: case 2: case 12: case 27: return "wstuhcr";
    case 5: return "bswuhcr";
    case 6: return "phbuscr";
    case 15: return "hbwsucr";
    case 22: return "rswcubh";
    case 24: return "stuhbcr";
    case 26: return "crswuhb";
    case 28: return "tsrcubh";
    case 32: return "dswtuhc";
    case 35: return "yhcwsur";
    case 36: return "atrswch";
    default: return "usthbcr";
  }
}

u32 StanceSequence(char c) {
  for (const Stance& s : STANCES)
    if (s.letter == c)
      return s.sequence;
  return STANCE_OTHER;
}

u32 Known(u32 itemId) {
  return itemId && ItemCliValidate(itemId) ? itemId : 0;
}

}  // namespace

void UiCharModelAddRefLights() {
  s_quality = ModelGetShaderQuality();
  if (s_charLightRefCount++)
    return;
  const float factor = s_quality ? 0.5f : 1.0f;
  s_zone = GrLightZoneCreate(GR_LIGHT_ZONE_NO_GLOBAL);
  for (u32 i = 0; i < 2; ++i) {
    const LightSpec& l = LIGHTS[i];
    s_lights[i] = GrLightCreate(s_zone, GR_LIGHT_DIRECTIONAL, l.colour, l.intensity * factor);
    GrLightSetDualColor(s_lights[i], l.second, factor);
    GrLightSetDirection(s_lights[i], l.direction, true);
  }
}

void UiCharModelReleaseLights() {
  ASSERTMSG(s_charLightRefCount, "s_charLightRefCount");
  if (!s_charLightRefCount || --s_charLightRefCount)
    return;
  for (HGrLight& light : s_lights) {
    HandleClose(light);
    light = nullptr;
  }
  HandleClose(s_zone);
  s_zone = nullptr;
}

void UiCharModelSetLights(u32 count, const HGrModel* models) {
  ASSERTMSG(s_charLightRefCount, "s_charLightRefCount");
  ASSERTMSG(count && models, "count && models");
  if (s_charLightRefCount && count && models)
    GrModelSetLightZone(count, models, s_zone);
}

void UiCharModelSetComposite(HComposite composite, HModel model,
                             const u32 itemIds[UI_CHAR_MODEL_SLOTS], const u32* colours, u32 slot,
                             u32 flags) {
  ASSERT(itemIds);
  ASSERT(slot < UI_CHAR_MODEL_SLOTS);
  if (!itemIds || slot >= UI_CHAR_MODEL_SLOTS)
    return;
  if ((slot == 4 && (flags & UI_CHAR_MODEL_HIDE_HEAD)) ||
      (slot == 7 && (flags & UI_CHAR_MODEL_HIDE_COSTUME)) ||
      (slot == 8 && (flags & UI_CHAR_MODEL_HIDE_COSTUME_HEAD))) {
    CompositeSetSlotItem(composite, slot, 0, 0);
    return;
  }
  auto colour = [&](u32 s) { return colours ? colours[s] : 0u; };
  if (slot > 1) {
    CompositeSetSlotItem(composite, slot, Known(itemIds[slot]), colour(slot));
    return;
  }
  const u32 stanceFlag = flags & UI_CHAR_MODEL_STANCE_FLAG;
  const u32 b = Known(itemIds[0]);
  const u32 a = Known(itemIds[1]);
  if (b && (ItemCliGetData(b)->flags & ITEM_FLAG_TWO_HANDED)) {
    CompositeSetSlotItem(composite, 1, 0, 0);
    CompositeSetSlotItem(composite, 0, b, colour(0));
    UiCharModelPlayStance(model, b, stanceFlag);
    return;
  }
  CompositeSetSlotItem(composite, 1, a, colour(1));
  CompositeSetSlotItem(composite, 0, b, colour(0));
  // The weapon hand's item decides the stance once the off hand is set.
  UiCharModelPlayStance(model, slot == 1 && b ? b : (slot == 0 ? b : a), stanceFlag);
}

void UiCharModelPlayStance(HModel model, u32 itemId, u32 flag) {
  ASSERTMSG(model, "model");
  if (!model)
    return;
  const u32 item = Known(itemId);
  const u32 type = item ? ItemCliGetData(item)->type : UI_CHAR_MODEL_NO_ITEM_TYPE;
  const char* letters = Preference(type);
  u32 index = 0;
  for (u32 i = 0; i < STANCE_TRIES; ++i) {
    const char c = i < 7 ? letters[i] : '\0';
    u32 count = 0;
    const u32 first = ModelFindSequence(model, StanceSequence(c), &count);
    if (count) {
      index = first;
      break;
    }
  }
  ModelPlaySequence(model, index, flag ? PLAY_FLAGS_WITH_FLAG : PLAY_FLAGS);
}

u32 IUiCharModelLightRefCount() {
  return s_charLightRefCount;
}

HGrLightZone IUiCharModelLightZone() {
  return s_zone;
}

HGrLight IUiCharModelLight(u32 index) {
  return index < 2 ? s_lights[index] : nullptr;
}

void UiCharModelSetSharedValue(u32 value) {
  s_sharedValue = value;
}

u32 UiCharModelGetSharedValue() {
  return s_sharedValue;
}
