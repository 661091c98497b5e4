#include "game/ui/game/map/gmmaptag.h"

#include <cmath>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frame.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexmod.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/guild/cli/guildcli.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/ui/game/context/gmapi.h"
#include "game/ui/game/map/gmmaphelp.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

namespace {

u32 TravelFlagsOf(u32 mission) {
  bool locked = false;
  return GmMapGetTravelFlags(mission, &locked);
}

constexpr u32 MISSIONS_NONE = 877;
constexpr u32 FLAG_PORT = 0x10000;
constexpr u32 FLAG_SUCCESSOR = 0x8000000;
constexpr u32 FLAG_PARTY_PORT = 0x10000000;
constexpr u32 TAG_CHILD_IMAGE = 0;
constexpr u32 TAG_CHILD_NAME = 1;
constexpr u32 TEXT_STYLE_TRAVEL = 8;
constexpr u32 TEXT_STYLE_NO_TRAVEL = 7;
constexpr u32 QUEST_SPECIAL_MISSION = 17;
constexpr u32 QUEST_SPECIAL_MAP = 837;
constexpr u32 TIMER_PULSE_UP = 0;
constexpr u32 TIMER_PULSE_DOWN = 1;
constexpr u32 TEX_OP_BLEND = 7;
constexpr u32 TEX_LAYER_ALPHA_BLEND = 0x12;
constexpr u32 SOLID_MATERIAL_FLAGS = 992;
constexpr u32 MAX_TOKENS = 0xFFFFFF;
constexpr u32 TABARD_WORD_EMBLEM = 5;

LocationImageToken I(u32 list, bool hover) {
  return {IMAGE_TOKEN_TYPE_IMAGE, list, hover ? 1u : 0u, 0};
}
LocationImageToken T(u32 list, u32 index, u32 pulse) {
  return {IMAGE_TOKEN_TYPE_IMAGE, list, index, pulse};
}
LocationImageToken Placeholder(bool hover) {
  return {IMAGE_TOKEN_TYPE_PLACEHOLDER, 0, hover ? 1u : 0u, 0};
}

bool Bit(const u32* set, u32 index) {
  return set && index < CHAR_BITS_WORDS * 32 && (set[index / 32] >> (index % 32)) & 1;
}

// What the image rules read of a location, once.
struct Location {
  u32 mission;
  const ConstMissionData* record;
  bool compact, hover, party, port;
  u32 type;  // GmGetMapLocationType
  bool setA, setB;
  u32 status;
};

bool Pending(const Location& l) {
  switch (l.record->world) {
    case 0:
      return l.type == 5 && !l.setA;
    case 2:
      return (l.type == 5 || l.type == 6) && l.status == 0;
    case 4:
    case 5:
      return l.type == 5 && l.status == 0;
  }
  return false;
}

void ImagesDefault(const Location& l, std::vector<LocationImageToken>* s) {
  if (l.port) {
    s->push_back(I(l.compact ? 4 : 3, l.hover));
    return;
  }
  if (l.compact) {
    u32 b = 0, c = 0;
    switch (l.type) {
      case 1: case 12: case 15: b = 10; c = 15; break;
      case 4: b = 15; c = 16; break;
      case 5: case 6: case 7: case 9: b = 0; c = 5; break;
      case 13: case 19: b = 5; c = 10; break;
      default: return;
    }
    const u32 i = b + l.mission % (c - b);
    s->push_back(T(1, i, 0));
    if (Pending(l))
      s->push_back(T(2, i, 1));
    return;
  }
  const bool p = l.party;
  switch (l.type) {
    case 1: case 12: case 15:
      s->push_back(I(11, l.hover));
      break;
    case 2:
      if (p)
        s->push_back(T(49, Bit(CharCliGetMapBits83C(), l.mission) ? 0 : 1, 0));
      break;
    case 4:
      s->push_back(I(0, l.hover));
      break;
    case 5:
      if (l.setB)
        s->push_back(T(p ? 53 : 10, 0, 0));
      if (l.setA)
        s->push_back(T(p ? 52 : 9, 0, 0));
      s->push_back(I(p ? (l.setA && l.setB ? 55 : 50) : 7, l.hover));
      if (Pending(l))
        s->push_back(T(p ? 51 : 8, 0, 1));
      break;
    case 10: s->push_back(I(12, l.hover)); break;
    case 11: s->push_back(I(5, l.hover)); break;
    case 13: s->push_back(I(13, l.hover)); break;
    case 17: s->push_back(T(p ? 56 : 47, l.setA ? 1 : 0, 0)); break;
    case 18: s->push_back(T(p ? 57 : 48, l.setA ? 1 : 0, 0)); break;
    case 19: s->push_back(I(6, l.hover)); break;
    default: s->push_back(Placeholder(l.hover)); break;
  }
}

void AddFactionFill(const Location& l, std::vector<LocationImageToken>* s) {
  if (l.record->world != GMMAP_TERRITORY_WORLD || GmMapGetTerritorySide(l.mission) == GMMAP_SIDE_NONE)
    return;
  s->push_back({IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_BACKGROUND, LOCATION_IMAGE_LISTS,
                l.hover ? 1u : 0u, 0});
  s->push_back({IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_EMBLEM, LOCATION_IMAGE_LISTS,
                l.hover ? 1u : 0u, 0});
}

// A location a mission is played at: its base image and completion marks.
void ImagesMission(const Location& l, u32 base, const u32 marks[3], u32 open,
                   std::vector<LocationImageToken>* s) {
  const u32 partyMarks[3] = {52, 53, 54};
  if (!l.party) {
    s->push_back(I(base, l.hover));
    AddFactionFill(l, s);
  } else {
    AddFactionFill(l, s);
  }
  const u32* m = l.party ? partyMarks : marks;
  for (u32 k = 0; k < 3; ++k)
    if (l.status > k)
      s->push_back(T(m[k], 0, 0));
  if (Pending(l))
    s->push_back(T(l.party ? 51 : open, 0, 1));
  if (l.party)
    s->push_back(I(l.status < 3 ? 50 : 55, l.hover));
}

void ImagesWorld(const Location& l, std::vector<LocationImageToken>* s) {
  if (l.compact || l.port) {
    ImagesDefault(l, s);
    return;
  }
  const u32 world = l.record->world;
  auto single = [&](u32 list, bool fill) {
    s->push_back(I(list, l.hover));
    if (fill)
      AddFactionFill(l, s);
  };
  if (world == 2) {
    static const u32 marks[3] = {18, 19, 20};
    switch (l.type) {
      case 1: case 12: case 15: single(21, true); return;
      case 5: case 6: ImagesMission(l, 16, marks, 17, s); return;
      case 2: case 18: ImagesDefault(l, s); return;
      case 7: case 9: single(15, true); return;
      case 10: single(22, true); return;
      case 13: single(23, true); return;
    }
  } else if (world == 4) {
    static const u32 marks[3] = {31, 32, 33};
    switch (l.type) {
      case 1: single(34, false); return;
      case 5: ImagesMission(l, 30, marks, 24, s); return;
      case 2: case 18: ImagesDefault(l, s); return;
      case 9: single(29, false); return;
      case 10: single(35, false); return;
      case 13: single(36, false); return;
    }
  } else {
    static const u32 marks[3] = {40, 41, 42};
    switch (l.type) {
      case 5: ImagesMission(l, 39, marks, 24, s); return;
      case 2: ImagesDefault(l, s); return;
      case 8: single(37, false); return;
      case 9: single(38, false); return;
      case 10: single(43, false); return;
      case 13: single(44, false); return;
    }
  }
  s->push_back(Placeholder(l.hover));
}

bool ReadLocation(u32 mission, bool compact, bool hover, bool party, Location* l) {
  const ConstMissionData* record = mission < MISSIONS_NONE ? ConstMissionGetData(mission) : nullptr;
  if (!record)
    return false;
  l->mission = mission;
  l->record = record;
  l->compact = compact;
  l->hover = hover;
  l->party = party;
  l->port = (record->flags & FLAG_PORT) != 0;
  l->type = GmGetMapLocationType(mission);
  l->status = party ? CharCliGetMissionStatus(mission) : CharCliGetMissionStatus2(mission);
  l->setA = (l->status & 2) != 0;
  l->setB = (l->status & 1) != 0;
  return true;
}

// ---- the image lists ----------------------------------------------------------------------

// A layout: cell size, art size, the location point in the cell and the
// visible part's size.
struct Layout {
  u16 cellW, cellH, artW, artH;
  float anchorX, anchorY, extentW, extentH;
};
const Layout LAYOUTS[] = {
    {32, 32, 64, 32, 16, 16, 28, 28},     // 0: a place, plain and hovered
    {16, 16, 256, 16, 8, 8, 14, 14},      // 1: the compact variants
    {48, 48, 128, 64, 24, 24, 40, 40},     // 2: the faction fill under a place
    {32, 32, 32, 32, 16, 16, 28, 28},     // 3: a mark beside a place
    {40, 40, 128, 64, 20, 20, 36, 36},     // 4: a large place (the special locations)
};
struct ListRow {
  u32 file;    // art file id
  u32 layout;  // LAYOUTS index
};
constexpr u32 ART_PLACES = 55410;     // two-word name 0xD971 0x0100
constexpr u32 ART_COMPACT = 55411;
constexpr u32 ART_FILL = 175153;      // two-word name 0xAF30 0x0102
constexpr u32 ART_MARKS = 55412;
constexpr u32 ART_OPEN = 55413;
constexpr u32 ART_SPECIAL = 55414;
// Lists 0..57: what each pictures follows from the image rules.
const ListRow ROWS[LOCATION_IMAGE_LISTS] = {
    {ART_PLACES, 0},  {ART_COMPACT, 1}, {ART_COMPACT, 1}, {ART_PLACES, 0},  {ART_PLACES, 0},
    {ART_PLACES, 0},  {ART_PLACES, 0},  {ART_PLACES, 0},  {ART_OPEN, 3},    {ART_MARKS, 3},
    {ART_MARKS, 3},   {ART_PLACES, 0},  {ART_PLACES, 0},  {ART_PLACES, 0},  {ART_FILL, 2},
    {ART_PLACES, 0},  {ART_PLACES, 0},  {ART_OPEN, 3},    {ART_MARKS, 3},   {ART_MARKS, 3},
    {ART_MARKS, 3},   {ART_PLACES, 0},  {ART_PLACES, 0},  {ART_PLACES, 0},  {ART_OPEN, 3},
    {ART_SPECIAL, 4}, {ART_SPECIAL, 4}, {ART_SPECIAL, 4}, {ART_SPECIAL, 4}, {ART_PLACES, 0},
    {ART_PLACES, 0},  {ART_MARKS, 3},   {ART_MARKS, 3},   {ART_MARKS, 3},   {ART_PLACES, 0},
    {ART_PLACES, 0},  {ART_PLACES, 0},  {ART_PLACES, 0},  {ART_PLACES, 0},  {ART_PLACES, 0},
    {ART_MARKS, 3},   {ART_MARKS, 3},   {ART_MARKS, 3},   {ART_PLACES, 0},  {ART_PLACES, 0},
    {ART_SPECIAL, 4}, {ART_SPECIAL, 4}, {ART_PLACES, 0},  {ART_PLACES, 0},  {ART_PLACES, 0},
    {ART_PLACES, 0},  {ART_OPEN, 3},    {ART_MARKS, 3},   {ART_MARKS, 3},   {ART_MARKS, 3},
    {ART_PLACES, 0},  {ART_PLACES, 0},  {ART_PLACES, 0},
};
GmMapLocationList s_lists[LOCATION_IMAGE_LISTS];
bool s_listsBuilt = false;

// ---- the image control --------------------------------------------------------------------

struct ImageControl {
  u32 frame = 0;
  u32 mission = MISSIONS_NONE;
  u32 state = 0;
  std::vector<LocationImageToken> current;
};

ImageControl* ImageOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<ImageControl*>(*hdr->param) : nullptr;
}

HGrMaterial SolidMaterial(u32 colour) {
  HGrTexture texture = GrTextureCreateColor(&colour);
  if (!texture)
    return nullptr;
  const u32 texOp = TEX_OP_BLEND, layerFlags = TEX_LAYER_ALPHA_BLEND;
  HGrMaterial material =
      GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, SOLID_MATERIAL_FLAGS, 0);
  HandleClose(texture);
  return material;
}

HGrMaterial TextureMaterial(HGrTexture texture) {
  const u32 texOp = TEX_OP_BLEND, layerFlags = TEX_LAYER_ALPHA_BLEND;
  return GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, nullptr, SOLID_MATERIAL_FLAGS,
                          0);
}

// The picture of a token: material (a new reference or null), the cell's
// texture rectangle, its size and anchor, and the extents measured.
struct ImageProps {
  HGrMaterial material = nullptr;
  float texPos[2] = {0, 0}, texSize[2] = {1, 1};
  float size[2] = {0, 0}, anchor[2] = {0, 0}, extents[2] = {0, 0};
};

ImageProps GetImageProps(u32 mission, const LocationImageToken& token) {
  ImageProps props;
  switch (token.imageTokenType) {
    case IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_BACKGROUND: {
      const GmMapLocationList& list = s_lists[GMMAP_FACTION_FILL_LIST];
      std::memcpy(props.size, list.cell, sizeof(props.size));
      std::memcpy(props.anchor, list.anchor, sizeof(props.anchor));
      std::memcpy(props.extents, list.extents, sizeof(props.extents));
      if (!list.list || token.imageIndex >= list.count)
        break;
      float dims[2], pos[2];
      HGrTexture texture = FrameImageListGetImageTexture(list.list, token.imageIndex, dims, pos);
      if (!texture)
        break;
      const u32 side = GmMapGetTerritorySide(mission);
      if (const float* c = ConstColorGetTeamColorName(GmMapSideToTeamColour(side)))
        GrTextureAdjustColor(texture, c[0], c[1], c[2], c[3], c[4]);
      props.material = TextureMaterial(texture);
      HandleClose(texture);
      break;
    }
    case IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_EMBLEM: {
      // The hall's emblem; nothing without a hall at the location.
      const GuildHallEntry* hall = GuildCliFindGuildHall(mission);
      if (!hall)
        break;
      // The tabard comes from the server: an emblem beyond the table shows
      // nothing.
      const u32 index = hall->tabard[TABARD_WORD_EMBLEM];
      if (index >= ConstGuildGetEmblemCount()) {
        LogPrintfAnsi(2, "Location tags: hall %u names emblem %u, beyond the table", mission, index);
        break;
      }
      const u32* emblem = ConstGuildGetEmblem(index);
      if (!emblem || !emblem[0])
        break;
      char16_t name[3];
      FileIdToName(emblem[0], name);
      HGrTexture texture = GrTextureCreateFromFile(name, 0);
      if (!texture) {
        LogPrintfAnsi(2, "Location tags: emblem %u could not be read", emblem[0]);
        break;
      }
      GrTextureRemoveLevel(texture, false);
      const float b = token.imageIndex ? 0.9f : 0.7f;
      GrTextureAdjustColor(texture, 0, 1, 0, 1, b);
      props.material = TextureMaterial(texture);
      HandleClose(texture);
      props.size[0] = props.size[1] = 24;
      props.anchor[0] = props.anchor[1] = 12;
      props.extents[0] = props.extents[1] = 24;
      break;
    }
    case IMAGE_TOKEN_TYPE_PLACEHOLDER:
      props.material = SolidMaterial(token.imageIndex == 1 ? GMMAP_TAG_PLACEHOLDER_HOVER_COLOUR
                                                           : GMMAP_TAG_PLACEHOLDER_COLOUR);
      props.size[0] = props.size[1] = 32;
      props.anchor[0] = props.anchor[1] = 16;
      props.extents[0] = props.extents[1] = 32;
      break;
    case IMAGE_TOKEN_TYPE_IMAGE: {
      ASSERTMSG(token.imageListIndex < LOCATION_IMAGE_LISTS,
                "token.imageListIndex < LOCATION_IMAGE_LISTS");
      if (token.imageListIndex >= LOCATION_IMAGE_LISTS)
        break;
      const GmMapLocationList& list = s_lists[token.imageListIndex];
      std::memcpy(props.size, list.cell, sizeof(props.size));
      std::memcpy(props.anchor, list.anchor, sizeof(props.anchor));
      std::memcpy(props.extents, list.extents, sizeof(props.extents));
      ASSERTMSG(token.imageIndex < list.count || !list.list, "token.imageIndex < count");
      if (list.list && token.imageIndex < list.count)
        props.material =
            FrameImageListGetImage(list.list, token.imageIndex, props.texSize, props.texPos);
      break;
    }
    default:
      ASSERTMSG(false, "No valid case for switch variable 'token.imageTokenType'");
      break;
  }
  return props;
}

void ApplyImage(ImageControl* c, u32 index, const LocationImageToken& token) {
  const u32 child = FrameGetChild(c->frame, GMMAP_TAG_CHILD_IMAGE_FIRST + index);
  if (!child)
    return;
  ImageProps props = GetImageProps(c->mission, token);
  CtlImgSetArt(child, props.material, props.size, props.texSize, props.texPos);
  if (props.material)
    HandleClose(props.material);
  if (token.pulse)
    FrameSetOpacity(child, GMMAP_TAG_PULSE_LOW);
  else
    FrameFadeOpacity(child, 1.0f, 1.0f, 0.0f, FRAME_FADE_FROM_CURRENT);
}

void MeasureImages(const ImageControl* c, float out[2]) {
  out[0] = out[1] = 0;
  for (const LocationImageToken& token : c->current) {
    float w = 0, h = 0;
    if (token.imageTokenType == IMAGE_TOKEN_TYPE_IMAGE && token.imageListIndex < LOCATION_IMAGE_LISTS) {
      w = s_lists[token.imageListIndex].extents[0];
      h = s_lists[token.imageListIndex].extents[1];
    } else if (token.imageTokenType == IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_BACKGROUND) {
      w = s_lists[GMMAP_FACTION_FILL_LIST].extents[0];
      h = s_lists[GMMAP_FACTION_FILL_LIST].extents[1];
    } else if (token.imageTokenType == IMAGE_TOKEN_TYPE_PLACEHOLDER) {
      w = h = 32;
    } else if (token.imageTokenType == IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_EMBLEM) {
      w = h = GuildCliFindGuildHall(c->mission) ? 24.0f : 0.0f;
    }
    out[0] = std::fmax(out[0], w);
    out[1] = std::fmax(out[1], h);
  }
}

bool AnyPulse(const std::vector<LocationImageToken>& set) {
  for (const LocationImageToken& t : set)
    if (t.pulse)
      return true;
  return false;
}

void ApplyImageSet(ImageControl* c, const std::vector<LocationImageToken>& set) {
  ASSERTMSG(set.size() <= MAX_TOKENS, "set.size() <= 0xFFFFFF");
  const bool pulsed = AnyPulse(c->current);
  float before[2];
  MeasureImages(c, before);
  const size_t common = std::min(set.size(), c->current.size());
  for (size_t i = 0; i < common; ++i) {
    if (set[i] == c->current[i])
      continue;
    c->current[i] = set[i];
    ApplyImage(c, u32(i), set[i]);
  }
  for (size_t i = common; i < set.size(); ++i) {
    const u32 id = GMMAP_TAG_CHILD_IMAGE_FIRST + u32(i);
    ASSERTMSG(!FrameGetChild(c->frame, id), "!FrameGetChild(frame, child)");
    const u32 child = FrameCreate(c->frame, 768, id, &CtlImgProc, nullptr, nullptr);
    if (child)
      FrameSetLayer(child, s32(i));
    c->current.push_back(set[i]);
    ApplyImage(c, u32(i), set[i]);
  }
  for (size_t i = set.size(); i < c->current.size(); ++i)
    if (const u32 child = FrameGetChild(c->frame, GMMAP_TAG_CHILD_IMAGE_FIRST + u32(i)))
      FrameDestroy(child);
  c->current.resize(set.size());
  const bool pulses = AnyPulse(c->current);
  if (pulses && !pulsed) {
    FrameSetTimer(c->frame, TIMER_PULSE_UP, RandomFloat() * GMMAP_TAG_PULSE_FIRST_MAX);
  } else if (!pulses && pulsed) {
    FrameKillTimer(c->frame, TIMER_PULSE_UP);
    FrameKillTimer(c->frame, TIMER_PULSE_DOWN);
  }
  float after[2];
  MeasureImages(c, after);
  if (std::fabs(after[0] - before[0]) > 0.01f || std::fabs(after[1] - before[1]) > 0.01f)
    FrameUpdateLayout(c->frame);
}

void RebuildImages(ImageControl* c) {
  std::vector<LocationImageToken> set;
  set.reserve(16);
  GmMapLocationBuildImages(c->mission, c->state == GMMAP_TAG_STATE_COMPACT,
                           FrameIsMouseOver(c->frame), PartyCliIsStateBit4(), &set);
  ApplyImageSet(c, set);
}

void FadePulsing(ImageControl* c, float from, float to, float seconds) {
  for (size_t i = 0; i < c->current.size(); ++i)
    if (c->current[i].pulse)
      if (const u32 child = FrameGetChild(c->frame, GMMAP_TAG_CHILD_IMAGE_FIRST + u32(i)))
        FrameFadeOpacity(child, from, to, seconds, 0);
}

void ImageCreate(const FrameMsgHeader* hdr, void* msg) {
  ASSERTMSG(hdr->param && !*hdr->param, "!object");
  if (!hdr->param || *hdr->param)
    return;
  if (!s_listsBuilt)
    GmMapLocationImageListsCreate();
  auto* c = new ImageControl;
  c->frame = hdr->frameId;
  c->current.reserve(16);
  const unsigned_ptr mission = msg ? reinterpret_cast<unsigned_ptr>(*static_cast<void**>(msg)) : 0;
  c->mission = u32(mission);
  *hdr->param = reinterpret_cast<unsigned_ptr>(c);
  if (TravelFlagsOf(c->mission) & GMMAP_TRAVEL) {
    char16_t name[3];
    FileIdToName(GMMAP_TAG_TRAVEL_CURSOR_FILE, name);
    const u32 hotspot[2] = {0, 0};
    FrameSetCursorFileEx(hdr->frameId, name, hotspot);
  }
  RebuildImages(c);
  for (u32 id : {UI_MSG_GUILD_HALL_LIST, UI_MSG_PARTY_SEARCH_FLAG, UI_MSG_QUEST_REMOVED,
                 UI_MSG_QUEST_COMPLETE_MEDAL, UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL})
    FrameRegisterMessage(hdr->frameId, id);
}

void ImageLayout(ImageControl* c, const FrameLayoutMsg& layout) {
  for (size_t n = c->current.size(); n-- > 0;) {
    const u32 child = FrameGetChild(c->frame, GMMAP_TAG_CHILD_IMAGE_FIRST + u32(n));
    if (!child)
      continue;
    const ImageProps props = [&] {
      ImageProps p;
      const LocationImageToken& t = c->current[n];
      if (t.imageTokenType == IMAGE_TOKEN_TYPE_IMAGE && t.imageListIndex < LOCATION_IMAGE_LISTS) {
        std::memcpy(p.size, s_lists[t.imageListIndex].cell, sizeof(p.size));
        std::memcpy(p.anchor, s_lists[t.imageListIndex].anchor, sizeof(p.anchor));
      } else if (t.imageTokenType == IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_BACKGROUND) {
        std::memcpy(p.size, s_lists[GMMAP_FACTION_FILL_LIST].cell, sizeof(p.size));
        std::memcpy(p.anchor, s_lists[GMMAP_FACTION_FILL_LIST].anchor, sizeof(p.anchor));
      } else if (t.imageTokenType == IMAGE_TOKEN_TYPE_PLACEHOLDER) {
        p.size[0] = p.size[1] = 64;  // the square's cell
        p.anchor[0] = p.anchor[1] = 32;
      } else {
        p.size[0] = p.size[1] = 24;
        p.anchor[0] = p.anchor[1] = 12;
      }
      return p;
    }();
    float size[2] = {props.size[0], props.size[1]};
    if (c->current[n].imageTokenType == IMAGE_TOKEN_TYPE_PLACEHOLDER) {
      size[0] = size[1] = 32;  // the square is half its cell
    }
    const float scale = size[0] / props.size[0];
    const float pos[2] = {layout.width / 2 - props.anchor[0] * scale,
                          layout.height / 2 - props.anchor[1] * scale};
    FrameSetRect(child, pos, size);
  }
}

// ---- the tag frame ------------------------------------------------------------------------

struct Tag {
  u32 frame = 0;
  u32 mission = MISSIONS_NONE;
};

Tag* TagOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<Tag*>(*hdr->param) : nullptr;
}

void UpdateNameColour(Tag* tag) {
  const u32 name = FrameGetChild(tag->frame, TAG_CHILD_NAME);
  if (!name)
    return;
  const u32 quest = GmMapGetActiveQuestMap();
  const bool questColour = quest == tag->mission ||
                           (tag->mission == QUEST_SPECIAL_MISSION && quest == QUEST_SPECIAL_MAP);
  const u32 colour = questColour ? GMMAP_TAG_QUEST_COLOUR : 0;
  FrameSendMessage(name, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&colour), nullptr);
}

void UpdateImageChild(Tag* tag) {
  const ConstMissionData* record = ConstMissionGetData(tag->mission);
  if (!record)
    return;
  const u32 travel = TravelFlagsOf(tag->mission);
  const bool wanted = (travel & GMMAP_EXPLORABLE) ||
                      (record->type == 2 && (record->flags & FLAG_PARTY_PORT) &&
                       PartyCliIsStateBit4());
  const u32 child = FrameGetChild(tag->frame, TAG_CHILD_IMAGE);
  if (wanted && !child) {
    const u32 image = FrameCreate(tag->frame, 768, TAG_CHILD_IMAGE, &GmMapLocationImageProc,
                                  reinterpret_cast<void*>(unsigned_ptr(tag->mission)), nullptr);
    if (image) {
      FrameSetLayer(image, 0);
      if ((travel & (GMMAP_EXPLORABLE | GMMAP_TAG)) == GMMAP_EXPLORABLE) {
        const char16_t* text = TextEncode(record->name);
        FrameSetTooltip(image, 0, &UiTipTextProc, const_cast<char16_t*>(text),
                        u32((StrLen(text) + 1) * sizeof(char16_t)));
      }
    }
  } else if (!wanted && child) {
    FrameDestroy(child);
  }
}

void TagCreate(const FrameMsgHeader* hdr, void* msg) {
  ASSERTMSG(hdr->param && !*hdr->param, "!object");
  if (!hdr->param || *hdr->param)
    return;
  const unsigned_ptr mission = msg ? reinterpret_cast<unsigned_ptr>(*static_cast<void**>(msg)) : MISSIONS_NONE;
  auto* tag = new Tag;
  tag->frame = hdr->frameId;
  tag->mission = mission < MISSIONS_NONE ? u32(mission) : MISSIONS_NONE;
  *hdr->param = reinterpret_cast<unsigned_ptr>(tag);
  // Presses beside the image (on the name, or the room the tag keeps above
  // its image) go to the map beneath; the image control takes its own.
  FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
  const ConstMissionData* record =
      tag->mission < MISSIONS_NONE ? ConstMissionGetData(tag->mission) : nullptr;
  if (!record) {
    LogPrintfAnsi(2, "Location tags: no mission %u", u32(mission));
    return;
  }
  const u32 travel = TravelFlagsOf(tag->mission);
  if (travel & GMMAP_TAG) {
    const u32 name = FrameCreate(hdr->frameId, 768, TAG_CHILD_NAME, &CtlTextProc, nullptr, nullptr);
    if (name) {
      FrameSetLayer(name, 1);
      FrameSetTextStyle(name, (travel & GMMAP_EXPLORABLE) ? TEXT_STYLE_TRAVEL : TEXT_STYLE_NO_TRAVEL);
      CtlTextSetCodedText(name, TextEncode(record->name));
      UpdateNameColour(tag);
    }
  }
  UpdateImageChild(tag);
  for (u32 id : {UI_MSG_PARTY_SEARCH_FLAG, UI_MSG_QUEST_ACTIVE_CLEARED, UI_MSG_QUEST_MARKER_UPDATED})
    FrameRegisterMessage(hdr->frameId, id);
}

void TagLayout(Tag* tag, const FrameLayoutMsg& layout) {
  if (layout.width <= 0 || layout.height <= 0)
    return;
  const float avail[2] = {layout.width, layout.height};
  float nameSize[2] = {0, 0};
  const u32 name = FrameGetChild(tag->frame, TAG_CHILD_NAME);
  if (name && FrameIsShown(name)) {
    FrameMeasure(nameSize, name, avail);
    const float pos[2] = {(layout.width - nameSize[0]) / 2, 0};
    FrameSetRect(name, pos, nameSize);
  }
  if (const u32 image = FrameGetChild(tag->frame, TAG_CHILD_IMAGE)) {
    float size[2] = {0, 0};
    FrameMeasure(size, image, avail);
    // Right above the name: with the tag at its measured height (image and
    // twice the name) the image is centred on the location's point.
    const float pos[2] = {(layout.width - size[0]) / 2, nameSize[1]};
    FrameSetRect(image, pos, size);
  }
}

void TagMeasure(Tag* tag, const FrameMeasureMsg& m) {
  const float avail[2] = {m.availWidth, m.availHeight};
  float nameSize[2] = {0, 0};
  const u32 name = FrameGetChild(tag->frame, TAG_CHILD_NAME);
  if (name && FrameIsShown(name))
    FrameMeasure(nameSize, name, avail);
  const u32 image = FrameGetChild(tag->frame, TAG_CHILD_IMAGE);
  if (!image) {
    m.outDims[0] = nameSize[0];
    m.outDims[1] = nameSize[1];
    return;
  }
  float size[2] = {0, 0};
  FrameMeasure(size, image, avail);
  m.outDims[0] = std::fmax(size[0], nameSize[0]);
  m.outDims[1] = size[1] + 2 * nameSize[1];
}

}  // namespace

// ---- rules --------------------------------------------------------------------------------

bool GmMapLocationIsPending(u32 mission, bool party) {
  Location l;
  return ReadLocation(mission, false, false, party, &l) && Pending(l);
}

void GmMapLocationBuildImages(u32 mission, bool compact, bool hover, bool party,
                              std::vector<LocationImageToken>* set) {
  set->clear();
  Location l;
  if (!ReadLocation(mission, compact, hover, party, &l)) {
    LogPrintfAnsi(2, "Location tags: no mission %u", mission);
    return;
  }
  if (l.record->flags & FLAG_SUCCESSOR) {
    if (mission == 374 || mission == 383) {
      set->push_back(T(compact ? 27 : 25, 0, 0));
      set->push_back(T(compact ? 28 : 26, hover ? 1 : 0, 0));
    } else if (mission >= 756 && mission <= 758) {
      set->push_back(I(compact ? 46 : 45, hover));
    } else {
      set->push_back(Placeholder(hover));
    }
    return;
  }
  switch (l.record->world) {
    case 0: case 1: case 3:
      ImagesDefault(l, set);
      break;
    case 2: case 4: case 5:
      ImagesWorld(l, set);
      break;
    default:
      set->push_back(Placeholder(hover));
      break;
  }
}

// ---- lists --------------------------------------------------------------------------------

bool GmMapLocationImageListsCreate() {
  ASSERTMSG(!s_listsBuilt, "!s_listsBuilt");
  if (s_listsBuilt)
    return true;
  for (u32 i = 0; i < LOCATION_IMAGE_LISTS; ++i) {
    const Layout& layout = LAYOUTS[ROWS[i].layout];
    GmMapLocationList& entry = s_lists[i];
    entry.count = GmMapLocationListCells(i);
    entry.cell[0] = layout.cellW;
    entry.cell[1] = layout.cellH;
    entry.anchor[0] = layout.anchorX;
    entry.anchor[1] = layout.anchorY;
    entry.extents[0] = layout.extentW;
    entry.extents[1] = layout.extentH;
    char16_t name[3];
    FileIdToName(ROWS[i].file, name);
    entry.list = FrameImageListCreate(GR_FORMAT_ARGB_8888, TEX_OP_BLEND, 0,
                                      Coord2u{layout.cellW, layout.cellH},
                                      Coord2u{layout.artW, layout.artH}, name, entry.count);
    if (!entry.list)
      LogPrintfAnsi(2, "Location tags: image list %u (art %u) could not be made", i, ROWS[i].file);
  }
  s_listsBuilt = true;
  return true;
}

void GmMapLocationImageListsDestroy() {
  for (GmMapLocationList& entry : s_lists) {
    if (entry.list)
      HandleClose(entry.list);
    entry = GmMapLocationList{};
  }
  s_listsBuilt = false;
}

const GmMapLocationList* GmMapLocationGetList(u32 index) {
  return index < LOCATION_IMAGE_LISTS ? &s_lists[index] : nullptr;
}

u32 GmMapLocationListFile(u32 index) {
  return index < LOCATION_IMAGE_LISTS ? ROWS[index].file : 0;
}

u32 GmMapLocationListCells(u32 index) {
  if (index >= LOCATION_IMAGE_LISTS)
    return 0;
  const Layout& layout = LAYOUTS[ROWS[index].layout];
  return (layout.artW / layout.cellW) * (layout.artH / layout.cellH);
}

// ---- procedures ---------------------------------------------------------------------------

u32 GmMapLocationImageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      if (!s_listsBuilt)
        GmMapLocationImageListsCreate();
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      GmMapLocationImageListsDestroy();
      return 0;
    case FRAME_MSG_CREATE:
      ImageCreate(hdr, msg);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      delete ImageOf(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  ImageControl* c = ImageOf(hdr);
  if (!c)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case 0x7000:
      if (param)
        *static_cast<const std::vector<LocationImageToken>**>(param) = &c->current;
      return 1;
    case GMMAP_TAG_MSG_GET_MISSION:
      ASSERTMSG(param, "param");
      if (param)
        *static_cast<u32*>(param) = c->mission;
      return 1;
    case GMMAP_TAG_MSG_SET_STATE: {
      const u32 state = u32(reinterpret_cast<unsigned_ptr>(msg));
      if (state != c->state) {
        c->state = state;
        RebuildImages(c);
        FrameUpdateLayout(c->frame);
      }
      return 1;
    }
    case FRAME_MSG_MOUSE_OVER:
      RebuildImages(c);
      break;
    case FRAME_MSG_MOUSE_DOWN:
      if (msg) {
        const auto* m = static_cast<const FrameMouseMsg*>(msg);
        if (m->button == 0)
          FrameNotify(c->frame, m->doubleClick & 1 ? GMMAP_TAG_NOTIFY_DOUBLE_CLICK
                                                   : GMMAP_TAG_NOTIFY_CLICK, 0, 0);
      }
      return 0;
    case FRAME_MSG_HIT_TEST_CLIENT: {
      // Frame message 20: no input through the picture of an explorable
      // area, nor through a plain location while zoomed out.
      const ConstMissionData* record = ConstMissionGetData(c->mission);
      const u32 type = record ? GmGetMapLocationType(c->mission) : 0;
      const bool clear = type == 2 || (c->state == GMMAP_TAG_STATE_COMPACT && record &&
                                       !(record->flags & (FLAG_SUCCESSOR | FLAG_PORT)));
      if (clear && msg && static_cast<FrameHitTestMsg*>(msg)->element)
        *static_cast<FrameHitTestMsg*>(msg)->element = 0;
      if (clear)
        return 0;
      break;
    }
    case FRAME_MSG_TIMER:
      if (msg) {
        const u32 id = static_cast<const FrameTimerMsg*>(msg)->timerId;
        if (id == TIMER_PULSE_UP) {
          FadePulsing(c, GMMAP_TAG_PULSE_LOW, GMMAP_TAG_PULSE_HIGH, GMMAP_TAG_PULSE_UP_SECONDS);
          FrameSetTimer(c->frame, TIMER_PULSE_DOWN, GMMAP_TAG_PULSE_UP_SECONDS);
        } else if (id == TIMER_PULSE_DOWN) {
          FadePulsing(c, GMMAP_TAG_PULSE_HIGH, GMMAP_TAG_PULSE_LOW, GMMAP_TAG_PULSE_DOWN_SECONDS);
          FrameSetTimer(c->frame, TIMER_PULSE_UP, GMMAP_TAG_PULSE_DOWN_SECONDS);
        }
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (msg)
        ImageLayout(c, *static_cast<const FrameLayoutMsg*>(msg));
      return 0;
    case FRAME_MSG_MEASURE:
      if (msg)
        MeasureImages(c, static_cast<FrameMeasureMsg*>(msg)->outDims);
      return 0;
    case UI_MSG_GUILD_HALL_LIST: {
      const ConstMissionData* record = ConstMissionGetData(c->mission);
      if (record && record->territory) {
        for (size_t i = 0; i < c->current.size(); ++i)
          if (const u32 child = FrameGetChild(c->frame, GMMAP_TAG_CHILD_IMAGE_FIRST + u32(i)))
            FrameDestroy(child);
        c->current.clear();
        RebuildImages(c);
      }
      return 0;
    }
    case UI_MSG_PARTY_SEARCH_FLAG:
      RebuildImages(c);
      return 0;
    case UI_MSG_QUEST_REMOVED: {
      const ConstMissionData* record = ConstMissionGetData(c->mission);
      const u32 value = msg ? *static_cast<const u32*>(msg) : ~0u;
      if (record && value == record->progressBit && Bit(CharCliGetMapBits518(), value))
        RebuildImages(c);
      return 0;
    }
    case UI_MSG_QUEST_COMPLETE_MEDAL:
    case UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL:
      if (MissionCliGetMissionId() == c->mission)
        RebuildImages(c);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmMapLocationTagProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      TagCreate(hdr, msg);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_DESTROY:
      delete TagOf(hdr);
      if (hdr->param)
        *hdr->param = 0;
      return FrameCallBaseProc(hdr, msg, param);
  }
  Tag* tag = TagOf(hdr);
  if (!tag)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case GMMAP_TAG_MSG_GET_MISSION:
      ASSERTMSG(param, "param");
      if (param)
        *static_cast<u32*>(param) = tag->mission;
      return 1;
    case GMMAP_TAG_MSG_SET_STATE: {
      const u32 state = u32(reinterpret_cast<unsigned_ptr>(msg));
      ASSERTMSG(state <= 1, "No valid case for switch variable 'state'");
      if (state > 1)
        return 1;
      if (const u32 name = FrameGetChild(tag->frame, TAG_CHILD_NAME))
        FrameShow(name, state == 0);
      if (const u32 image = FrameGetChild(tag->frame, TAG_CHILD_IMAGE))
        FrameSendMessage(image, GMMAP_TAG_MSG_SET_STATE, reinterpret_cast<void*>(unsigned_ptr(state)),
                         nullptr);
      FrameUpdateLayout(tag->frame);
      return 1;
    }
    case FRAME_MSG_NOTIFY:
      if (msg) {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n->childId == TAG_CHILD_IMAGE &&
            (n->notifyId == GMMAP_TAG_NOTIFY_CLICK || n->notifyId == GMMAP_TAG_NOTIFY_DOUBLE_CLICK)) {
          FrameNotify(tag->frame, n->notifyId, 0, 0);
          return 0;
        }
      }
      break;
    case FRAME_MSG_LAYOUT:
      if (msg)
        TagLayout(tag, *static_cast<const FrameLayoutMsg*>(msg));
      return 0;
    case FRAME_MSG_MEASURE:
      if (msg)
        TagMeasure(tag, *static_cast<const FrameMeasureMsg*>(msg));
      return 0;
    case UI_MSG_PARTY_SEARCH_FLAG:
      UpdateImageChild(tag);
      return 0;
    case UI_MSG_QUEST_ACTIVE_CLEARED:
    case UI_MSG_QUEST_MARKER_UPDATED:
      UpdateNameColour(tag);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

const std::vector<LocationImageToken>* GmMapLocationImagesOf(u32 imageControl) {
  if (!FrameIsValid(imageControl) || !FrameHasClass(imageControl, &GmMapLocationImageProc))
    return nullptr;
  const std::vector<LocationImageToken>* out = nullptr;
  FrameSendMessage(imageControl, 0x7000, nullptr, &out);
  return out;
}
