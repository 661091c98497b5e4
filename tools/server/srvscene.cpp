#include "tools/server/srvscene.h"

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace {

constexpr float COORD_LIMIT = 1.0e6f;
constexpr std::uint32_t TEXT_ID_MAX = 100000;

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;)
    words.push_back(w);
  return words;
}

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by))
    parts.push_back(part);
  if (!text.empty() && text.back() == by)
    parts.push_back("");
  return parts;
}

bool Number(const std::string& w, std::uint32_t min, std::uint32_t max, std::uint32_t* out) {
  if (w.empty() || w.size() > 10 || w.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long long v = std::strtoull(w.c_str(), nullptr, 10);
  if (v < min || v > max)
    return false;
  *out = static_cast<std::uint32_t>(v);
  return true;
}

bool Coord(const std::string& w, float* out) {
  if (w.empty() || w.size() > 16)
    return false;
  char* end = nullptr;
  const float v = std::strtof(w.c_str(), &end);
  if (!end || *end || !std::isfinite(v) || std::fabs(v) > COORD_LIMIT)
    return false;
  *out = v;
  return true;
}

bool Point(const std::string& w, SrvScenePoint* p) {
  const std::vector<std::string> xy = Split(w, ':');
  return xy.size() == 2 && Coord(xy[0], &p->x) && Coord(xy[1], &p->y);
}

bool Text(const std::string& w, std::uint32_t* out) {
  return Number(w, 1, TEXT_ID_MAX, out);
}

bool TextList(const std::string& w, std::uint32_t limit, std::vector<std::uint32_t>* out) {
  const std::vector<std::string> parts = Split(w, ',');
  if (parts.empty() || parts.size() > limit)
    return false;
  for (const std::string& p : parts) {
    std::uint32_t id = 0;
    if (!Text(p, &id))
      return false;
    out->push_back(id);
  }
  return true;
}

// key=value options after the fixed words; false on a malformed or
// repeated option.
bool Options(const std::vector<std::string>& words, std::size_t from,
             std::map<std::string, std::string>* out) {
  for (std::size_t i = from; i < words.size(); ++i) {
    const std::size_t eq = words[i].find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == words[i].size())
      return false;
    if (!out->emplace(words[i].substr(0, eq), words[i].substr(eq + 1)).second)
      return false;
  }
  return true;
}

}  // namespace

const SrvSceneNpc* SrvScene::FindNpc(std::uint32_t key) const {
  for (const SrvSceneNpc& n : npcs)
    if (n.key == key)
      return &n;
  return nullptr;
}

std::uint32_t SrvScene::Notice(const char* reason) const {
  auto it = notices.find(reason);
  return it == notices.end() ? 0 : it->second;
}

bool SrvSceneParse(const std::string& text, SrvScene* scene, std::string* error) {
  *scene = SrvScene();
  bool haveScene = false, haveBounds = false, haveSpawn = false;
  std::uint32_t number = 0;
  std::istringstream in(text);
  std::string line;
  std::string what;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  if (text.size() > (1u << 20))
    return fail("the scene is larger than 1 MiB");
  while (std::getline(in, line)) {
    ++number;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos)
      line.erase(hash);
    const std::vector<std::string> w = Words(line);
    if (w.empty())
      continue;
    const std::string& key = w[0];
    if (!haveScene) {
      if (key != "scene" || w.size() != 2 ||
          !Number(w[1], 0, SRV_SCENE_MISSIONS - 1, &scene->mission))
        return fail("a scene starts with \"scene <mission>\"");
      haveScene = true;
      continue;
    }
    if (key == "bounds") {
      if (w.size() != 5 || !Coord(w[1], &scene->bounds[0]) || !Coord(w[2], &scene->bounds[1]) ||
          !Coord(w[3], &scene->bounds[2]) || !Coord(w[4], &scene->bounds[3]) ||
          scene->bounds[2] <= scene->bounds[0] || scene->bounds[3] <= scene->bounds[1])
        return fail("bounds needs x0 y0 x1 y1 with x1 > x0 and y1 > y0");
      haveBounds = true;
    } else if (key == "spawn") {
      if (w.size() != 4 || !Coord(w[1], &scene->spawn.x) || !Coord(w[2], &scene->spawn.y) ||
          !Coord(w[3], &scene->spawnFacing))
        return fail("spawn needs x y and a facing in degrees");
      haveSpawn = true;
    } else if (key == "portal") {
      if (w.size() != 5 || !Coord(w[1], &scene->portal.x) || !Coord(w[2], &scene->portal.y) ||
          !Coord(w[3], &scene->portalRadius) || scene->portalRadius <= 0.0f ||
          !Number(w[4], 0, SRV_SCENE_MISSIONS - 1, &scene->portalMission))
        return fail("portal needs x y radius (above 0) and a mission");
      scene->hasPortal = true;
    } else if (key == "cinematic") {
      if (w.size() != 3 || !Number(w[1], 1, 0x7FFFFFFF, &scene->cinematicFile) ||
          !Number(w[2], 1, 600000, &scene->cinematicMs))
        return fail("cinematic needs a file id and a duration of 1..600000 ms");
    } else if (key == "clock") {
      if (w.size() != 3 || !Number(w[1], 1, 86400000, &scene->clockMs) ||
          !Text(w[2], &scene->clockText))
        return fail("clock needs a duration in ms and a text id");
    } else if (key == "progress") {
      if (w.size() != 2 || !Text(w[1], &scene->progressText))
        return fail("progress needs a text id");
    } else if (key == "scores") {
      if (w.size() != 5 || !Text(w[1], &scene->scoreTeams[0]) || !Text(w[2], &scene->scoreTeams[1]) ||
          !Text(w[3], &scene->scoreBoxTitle) || !Text(w[4], &scene->scoreBoxValue))
        return fail("scores needs the two teams' names, the box's title and its value, text ids");
    } else if (key == "credits") {
      if (w.size() != 2 || !Number(w[1], 1, 5, &scene->credits))
        return fail("credits needs a chapter (1..5)");
    } else if (key == "pet") {
      if (w.size() != 2 || !Text(w[1], &scene->petName))
        return fail("pet needs the pets' name, a text id");
    } else if (key == "notice") {
      std::uint32_t id = 0;
      static const std::set<std::string> reasons = {"recharge", "energy", "range",
                                                    "map",      "target", "opened"};
      if (w.size() != 3 || !reasons.count(w[1]) || !Text(w[2], &id))
        return fail("notice needs a reason (recharge, energy, range, map, target, opened) and a "
                    "text id");
      scene->notices[w[1]] = id;
    } else if (key == "npc") {
      if (scene->npcs.size() >= SRV_SCENE_NPCS)
        return fail("more than " + std::to_string(SRV_SCENE_NPCS) + " NPCs");
      SrvSceneNpc n;
      if (w.size() < 5 || !Number(w[1], 1, 255, &n.key) || scene->FindNpc(n.key) ||
          !Coord(w[3], &n.at.x) || !Coord(w[4], &n.at.y))
        return fail("npc needs a new key (1..255), a role, x and y");
      if (w[2] == "quest")
        n.role = ESrvNpcRole::QUEST;
      else if (w[2] == "vendor")
        n.role = ESrvNpcRole::VENDOR;
      else if (w[2] == "hostile")
        n.role = ESrvNpcRole::HOSTILE;
      else if (w[2] == "plain")
        n.role = ESrvNpcRole::PLAIN;
      else if (w[2] == "companion")
        n.role = ESrvNpcRole::COMPANION;
      else if (w[2] == "registrar")
        n.role = ESrvNpcRole::REGISTRAR;
      else if (w[2] == "featboard")
        n.role = ESrvNpcRole::FEATBOARD;
      else if (w[2] == "faction")
        n.role = ESrvNpcRole::FACTION;
      else
        return fail("unknown NPC role \"" + w[2] + "\"");
      if (n.role == ESrvNpcRole::COMPANION) {
        for (const SrvSceneNpc& other : scene->npcs)
          if (other.role == ESrvNpcRole::COMPANION)
            return fail("a second companion");
      }
      std::map<std::string, std::string> o;
      if (!Options(w, 5, &o))
        return fail("options are key=value, each once");
      for (const auto& [k, v] : o) {
        bool ok = false;
        if (k == "name")
          ok = Text(v, &n.name);
        else if (k == "profession")
          ok = Number(v, 1, 10, &n.profession);
        else if (k == "level")
          ok = Number(v, 1, 20, &n.level);
        else if (k == "health")
          ok = Number(v, 1, 100000, &n.health);
        else if (k == "speech")
          ok = Text(v, &n.speech);
        else if (k == "dialogue")
          ok = TextList(v, SRV_SCENE_DIALOGUE, &n.dialogue);
        else if (k == "patrol" && n.role == ESrvNpcRole::HOSTILE) {
          const std::vector<std::string> points = Split(v, ',');
          ok = points.size() >= 2 && points.size() <= SRV_SCENE_PATROL;
          for (std::size_t i = 0; ok && i < points.size(); ++i) {
            SrvScenePoint p;
            ok = Point(points[i], &p);
            n.patrol.push_back(p);
          }
        } else if (k == "stock" && n.role == ESrvNpcRole::VENDOR) {
          const std::vector<std::string> items = Split(v, ',');
          ok = !items.empty() && items.size() <= SRV_SCENE_STOCK;
          for (std::size_t i = 0; ok && i < items.size(); ++i) {
            const std::vector<std::string> pair = Split(items[i], ':');
            SrvSceneStock s;
            ok = (pair.size() == 2 || pair.size() == 3) && Number(pair[0], 1, 0x7FFFFFFF, &s.item) &&
                 Number(pair[1], 0, 1000000, &s.price) &&
                 (pair.size() == 2 || Number(pair[2], 0, 40, &s.element));
            n.stock.push_back(s);
          }
        } else if (k == "services" && n.role == ESrvNpcRole::VENDOR) {
          const std::vector<std::string> list = Split(v, ',');
          ok = !list.empty() && list.size() <= SRV_SCENE_SERVICES;
          for (std::size_t i = 0; ok && i < list.size(); ++i) {
            std::uint32_t service = 0;
            ok = Number(list[i], 0, 16, &service) && service != 7 &&
                 std::find(n.services.begin(), n.services.end(), service) == n.services.end();
            n.services.push_back(service);
          }
        } else if (k == "trader" && n.role == ESrvNpcRole::VENDOR) {
          const std::vector<std::string> pair = Split(v, ':');
          ok = pair.size() == 2 && Number(pair[0], 0, 0xFFFF, &n.traderKind) &&
               Number(pair[1], 1, SRV_SCENE_BUNDLE_MAX, &n.traderBundle);
        } else if (k == "crafts" && n.role == ESrvNpcRole::VENDOR) {
          const std::vector<std::string> list = Split(v, ',');
          ok = !list.empty() && list.size() <= SRV_SCENE_SKILLS;
          for (std::size_t i = 0; ok && i < list.size(); ++i) {
            const std::vector<std::string> pair = Split(list[i], ':');
            SrvSceneCraft c;
            ok = pair.size() == 2 && Number(pair[0], 0, 1497, &c.formula) && Text(pair[1], &c.name);
            n.crafts.push_back(c);
          }
        } else if (k == "trophy" && n.role == ESrvNpcRole::VENDOR) {
          const std::vector<std::string> pair = Split(v, ':');
          ok = pair.size() == 2 && Text(pair[0], &n.trophy) &&
               Number(pair[1], 1, SRV_SCENE_BUNDLE_MAX, &n.trophyCount);
        } else if (k == "rewards" && n.role == ESrvNpcRole::VENDOR) {
          ok = TextList(v, SRV_SCENE_DIALOGUE, &n.rewards);
        } else if (k == "unlocks" && n.role == ESrvNpcRole::VENDOR) {
          const std::vector<std::string> list = Split(v, ',');
          ok = !list.empty() && list.size() <= SRV_SCENE_SKILLS;
          for (std::size_t i = 0; ok && i < list.size(); ++i) {
            const std::vector<std::string> w3 = Split(list[i], ':');
            SrvSceneNpc::Unlock u;
            ok = w3.size() == 3 && Text(w3[0], &u.name) && Number(w3[1], 0, 45, &u.target) &&
                 Number(w3[2], 1, 100000, &u.cost);
            n.unlocks.push_back(u);
          }
        } else if (k == "heroes" && n.role == ESrvNpcRole::VENDOR) {
          // Hero numbers of the hero table (1..37).
          const std::vector<std::string> list = Split(v, ',');
          ok = !list.empty() && list.size() <= SRV_SCENE_SKILLS;
          for (std::size_t i = 0; ok && i < list.size(); ++i) {
            std::uint32_t hero = 0;
            ok = Number(list[i], 1, 37, &hero);
            n.heroes.push_back(hero);
          }
        } else if (k == "customize" && n.role == ESrvNpcRole::VENDOR) {
          ok = Number(v, 0, 100000, &n.customizePrice);
        } else if (k == "words" && n.role == ESrvNpcRole::VENDOR) {
          ok = Text(v, &n.words);
        } else if (k == "skills" && n.role == ESrvNpcRole::VENDOR) {
          const std::vector<std::string> list = Split(v, ',');
          ok = !list.empty() && list.size() <= SRV_SCENE_SKILLS;
          for (std::size_t i = 0; ok && i < list.size(); ++i) {
            std::uint32_t skill = 0;
            ok = Number(list[i], 1, 0xFFFF, &skill);
            n.skills.push_back(skill);
          }
        } else if (k == "feat" && n.role == ESrvNpcRole::FEATBOARD) {
          ok = Number(v, 1, 12, &n.feat);
        } else if (k == "faction" && n.role == ESrvNpcRole::FACTION) {
          ok = Number(v, 0, 1, &n.faction);
        } else if (k == "player" && n.role == ESrvNpcRole::COMPANION) {
          // A player's name: 3 to 19 letters (one word).
          ok = v.size() >= 3 && v.size() < 20 &&
               std::all_of(v.begin(), v.end(), [](char c) {
                 return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
               });
          n.player = v;
        } else {
          return fail("unknown option \"" + k + "\" for a " + w[2] + " NPC");
        }
        if (!ok)
          return fail("bad value of " + k + ": \"" + v + "\"");
      }
      if (n.role == ESrvNpcRole::COMPANION && n.player.empty())
        return fail("a companion needs its player name (player=)");
      if (n.role == ESrvNpcRole::VENDOR && n.services.empty())
        n.services = {1, 11};
      if (n.Offers(3) && n.crafts.empty())
        return fail("a crafter (service 3) needs its items (crafts=FORMULA:NAME,...)");
      if (n.Offers(15) && n.unlocks.empty())
        return fail("an unlock vendor (service 15) needs its items (unlocks=NAME:TYPE:COST,...)");
      if (n.Offers(14) && n.heroes.empty())
        return fail("a hero vendor (service 14) needs its heroes (heroes=)");
      if (n.Offers(2) && n.rewards.empty())
        return fail("a collector (service 2) needs its rewards (rewards=)");
      if (n.Offers(10) && n.skills.empty())
        return fail("a trainer (service 10) needs its skills (skills=)");
      if ((n.Offers(12) || n.Offers(13)) && !n.traderKind)
        return fail("a trader (services 12, 13) needs its kind and bundle (trader=KIND:BUNDLE)");
      scene->npcs.push_back(std::move(n));
    } else if (key == "gadget") {
      if (scene->gadgets.size() >= SRV_SCENE_GADGETS)
        return fail("more than " + std::to_string(SRV_SCENE_GADGETS) + " gadgets");
      SrvSceneGadget g;
      bool known = false;
      for (const SrvSceneGadget& other : scene->gadgets)
        known = known || (w.size() > 1 && std::to_string(other.key) == w[1]);
      if (w.size() < 5 || known || !Number(w[1], 1, 255, &g.key) || !Coord(w[3], &g.at.x) ||
          !Coord(w[4], &g.at.y))
        return fail("gadget needs a new key (1..255), a kind, x and y");
      if (w[2] == "chest")
        g.kind = ESrvGadgetKind::CHEST;
      else if (w[2] == "door")
        g.kind = ESrvGadgetKind::DOOR;
      else
        return fail("unknown gadget kind \"" + w[2] + "\"");
      std::map<std::string, std::string> o;
      if (!Options(w, 5, &o))
        return fail("options are key=value, each once");
      for (const auto& [k, v] : o) {
        bool ok = false;
        if (k == "model")
          ok = Number(v, 1, 0x7FFFFFFF, &g.model);
        else if (k == "name")
          ok = Text(v, &g.name);
        else if (k == "text")
          ok = Text(v, &g.text);
        else if (k == "button")
          ok = Text(v, &g.button);
        else if (k == "prop" && g.kind == ESrvGadgetKind::DOOR)
          ok = Number(v, 1, 0x7FFFFFFF, &g.prop);
        else if (k == "layer" && g.kind == ESrvGadgetKind::DOOR)
          ok = Number(v, 0, 15, &g.layer);
        else
          return fail("unknown option \"" + k + "\" for a " + w[2]);
        if (!ok)
          return fail("bad value of " + k + ": \"" + v + "\"");
      }
      if (!g.model)
        return fail("a gadget needs model=");
      if (g.kind == ESrvGadgetKind::DOOR && !g.prop)
        return fail("a door needs prop=");
      scene->gadgets.push_back(g);
    } else if (key == "quest") {
      SrvSceneQuest& q = scene->quest;
      if (q.id)
        return fail("a scene has one quest");
      if (w.size() < 2 || !Number(w[1], 1, 0xFFFF, &q.id))
        return fail("quest needs an id (1..65535)");
      std::map<std::string, std::string> o;
      if (!Options(w, 2, &o))
        return fail("options are key=value, each once");
      for (const auto& [k, v] : o) {
        bool ok = false;
        if (k == "giver")
          ok = Number(v, 1, 255, &q.giver);
        else if (k == "defeat")
          ok = Number(v, 1, 255, &q.defeat);
        else if (k == "name")
          ok = Text(v, &q.name);
        else if (k == "location")
          ok = Text(v, &q.location);
        else if (k == "description")
          ok = Text(v, &q.description);
        else if (k == "objective")
          ok = Text(v, &q.objective);
        else if (k == "objectives")
          ok = Text(v, &q.objectives);
        else if (k == "accept")
          ok = Text(v, &q.accept);
        else if (k == "decline")
          ok = Text(v, &q.decline);
        else if (k == "guide") {
          const std::vector<std::string> p = Split(v, ':');
          ok = p.size() == 2 && Text(p[0], &q.guide) && Number(p[1], 1, 51, &q.guideUrl);
        }
        else if (k == "goalMission")
          ok = Number(v, 0, SRV_SCENE_MISSIONS - 1, &q.goalMission);
        else if (k == "goal") {
          const std::vector<std::string> p = Split(v, ':');
          ok = p.size() == 3 && Coord(p[0], &q.goal.x) && Coord(p[1], &q.goal.y) &&
               Coord(p[2], &q.goalRadius) && q.goalRadius > 0.0f;
        } else if (k == "reward") {
          const std::vector<std::string> p = Split(v, ':');
          ok = p.size() == 3 && Number(p[0], 0, 1000000, &q.reward[0]) &&
               Number(p[1], 0, 1000000, &q.reward[1]) && Number(p[2], 0, 1000000, &q.reward[2]);
        } else {
          return fail("unknown option \"" + k + "\" for the quest");
        }
        if (!ok)
          return fail("bad value of " + k + ": \"" + v + "\"");
      }
    } else if (key == "marker") {
      SrvSceneMarker m;
      if (w.size() < 4 || !Number(w[1], SRV_SCENE_QUEST_MARKER + 1, 255, &m.id) ||
          !Coord(w[2], &m.at.x) || !Coord(w[3], &m.at.y))
        return fail("marker needs an id (2..255) and a point x y");
      if (scene->markers.size() >= SRV_SCENE_MARKERS)
        return fail("more than " + std::to_string(SRV_SCENE_MARKERS) + " markers");
      for (const SrvSceneMarker& other : scene->markers)
        if (other.id == m.id)
          return fail("marker " + w[1] + " given twice");
      std::vector<std::string> rest(w.begin(), w.end());
      const auto shown = std::find(rest.begin() + 4, rest.end(), "shown");
      if (shown != rest.end()) {
        m.flags |= SRV_SCENE_MARKER_SHOWN;
        rest.erase(shown);
      }
      std::map<std::string, std::string> o;
      if (!Options(rest, 4, &o))
        return fail("options are key=value, each once");
      for (const auto& [k, v] : o) {
        bool ok = false;
        if (k == "image")
          ok = Number(v, 1, 0xFFFFFFFFu, &m.image);
        else if (k == "team")
          ok = Number(v, 1, 255, &m.team);
        else if (k == "tip")
          ok = Text(v, &m.tip);
        else
          return fail("unknown option \"" + k + "\" for a marker");
        if (!ok)
          return fail("bad value of " + k + ": \"" + v + "\"");
      }
      if (!m.image)
        return fail("a marker needs image=");
      scene->markers.push_back(m);
    } else if (key == "map") {
      if (w.size() != 5 || !Coord(w[1], &scene->map[0]) || !Coord(w[2], &scene->map[1]) ||
          !Coord(w[3], &scene->map[2]) || !Coord(w[4], &scene->map[3]) ||
          scene->map[2] <= scene->map[0] || scene->map[3] <= scene->map[1])
        return fail("map needs x0 y0 x1 y1 with x1 > x0 and y1 > y0");
      scene->hasMap = true;
    } else {
      return fail("unknown line \"" + key + "\"");
    }
  }
  if (!haveScene)
    return fail("no scene line");
  if (!haveBounds || !haveSpawn)
    return fail("a scene needs bounds and spawn");
  if (!scene->InBounds(scene->spawn.x, scene->spawn.y))
    return fail("the spawn lies outside the bounds");
  const SrvSceneQuest& q = scene->quest;
  if (q.id) {
    const SrvSceneNpc* giver = scene->FindNpc(q.giver);
    if (!giver || giver->role != ESrvNpcRole::QUEST)
      return fail("the quest's giver is not a quest NPC of the scene");
    if (q.defeat && !scene->FindNpc(q.defeat))
      return fail("the quest's defeat names no NPC of the scene");
    if (q.goalRadius <= 0.0f)
      return fail("the quest needs goal=");
  }
  return true;
}

bool SrvSceneNpc::Offers(std::uint32_t service) const {
  return std::find(services.begin(), services.end(), service) != services.end();
}
