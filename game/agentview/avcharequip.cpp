#include "game/agentview/avcharequip.h"

#include <algorithm>
#include <cstddef>
#include <new>

#include "base/rtl/blockpool.h"
#include "base/rtl/file.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/mdlpreload.h"
#include "game/agentview/avcharanim.h"
#include "game/agentview/avsound.h"
#include "game/agentview/avseq.h"
#include "game/agentview/avtrigger.h"
#include "game/item/cli/itemcli.h"

namespace IAgentView {

namespace {

CBlockPool& LinkPool() {
  static CBlockPool pool = [] {
    CBlockPool p;
    BlockPoolInit(&p);
    return p;
  }();
  return pool;
}

u32 EquippedItemType(u32 item) {
  if (!item || !ItemCliValidate(item))
    return ITEM_TYPE_NONE;
  return ItemCliGetData(item)->type;
}

// Ranged and caster weapons sound with the material of their damage type.
u32 DamageSound(u32 item) {
  if (!item || !ItemCliValidate(item))
    return 0;
  return IAvDamageSoundMaterial(ItemCliGetDamageType(item));
}

bool TimeToFade(const LinkObject* o, float* seconds) {
  float longest = 0;
  for (HModel m : o->models)
    if (m)
      longest = std::max(longest, ModelGetAnimValue(m, MODEL_ANIM_VALUE_FADE_OUT));
  *seconds = longest;
  return longest > 0;
}

// Removes the form and hand models (kinds 7 to 10, key 0).
void RemoveHandLinks(const CharBody& body, CLinkObjects& links) {
  for (u32 kind = 7; kind <= 10; ++kind)
    links.Remove(body, kind, 0);
}

void LinkFile(const CharBody& body, CLinkObjects& links, u32 kind, u32 file) {
  links.Add(body, kind, 0, file, 1.0f, LINK_ONCE | LINK_UNLOADED);
}

}  // namespace

// ---- tables ----

WeaponKinds CharWeaponKinds(u32 mainType, u32 offType, u32 mainCode, u32 damageSound) {
  WeaponKinds k{0, 0};
  switch (mainType) {
    case 2: k = {2, 2}; break;
    case 5: k = {4, 1}; break;
    case 6: k = {mainCode ? 3u : 6u, 0}; break;
    case 15: k = {3, 3}; break;
    case 22: k = {7, damageSound}; break;
    case 26: k = {8, damageSound}; break;
    case 27: k = {2, 7}; break;
    case 28:
    case 42: k = {5, 0}; break;
    case 32: k = {9, 4}; break;
    case 35: k = {10, 5}; break;
    case 36: k = {11, 6}; break;
    default: break;
  }
  if (offType == ITEM_TYPE_SHIELD && mainType != 22 && mainType != 36)
    k.weaponKind = 1;
  return k;
}

WeaponFormPlan CharWeaponForm(u32 status, u32 mainType) {
  WeaponFormPlan p{true, 0, {0, 0}, {0, 0}, -1};
  const u32 form = (status >> 16) & 0xFF, variant = (status >> 24) & 0x7F;
  switch (form) {
    case 1: p.mainModel = 369360, p.weaponKind = 11; break;
    case 2:
      p.mainModel = 369359, p.offModels[0] = 369356, p.offKinds[0] = 10, p.weaponKind = 1;
      break;
    case 3:
      if (mainType != 2 && mainType != 27)
        return {false, 0, {0, 0}, {0, 0}, -1};
      p.mainModel = 14392, p.weaponKind = 1;
      break;
    case 4: p.mainModel = 14392, p.offModels[0] = 158394, p.offKinds[0] = 8, p.weaponKind = 9; break;
    case 5: p.mainModel = 14392, p.weaponKind = 2; break;
    default: break;
  }
  if (variant == 1) {
    p.offModels[1] = 175885, p.offKinds[1] = 8;
  } else if (variant == 2 && mainType == 2) {
    p.offModels[1] = 230701, p.offKinds[1] = 8;
    p.weaponKind = 9;
  }
  return p;
}

HandModel CharHandModel(u32 mainType) {
  switch (mainType) {
    case 2: return {153621, 9};
    case 5: return {153624, 8};
    case 15: return {153627, 8};
    case 22: return {153630, 9};
    case 26: return {153633, 9};
    case 27: return {153636, 9};
    case 32: return {164529, 7};
    case 35: return {265607, 8};
    case 36: return {265608, 9};
    default: return {0, 0};
  }
}

u32 CharLinkModelCount(u32 kind) { return kind == 4 || kind == 5 || kind == 7 ? 2 : 1; }

u32 CharLinkPoint(u32 kind, u32 index, u32 fileKind) {
  switch (kind) {
    case 0: return 0x5F19EA9B;
    case 2: return 0x9A20;
    case 3: return LINK_KEY_DEFAULT;
    case 4:
    case 5:
    case 7: return index == 0 ? 0x0932B878 : 0x5F19EA9B;
    case 8: return 0x0932B878;
    case 9: return 0x5F19EA9B;
    case 10: return 0x2AE38F;
    default: return fileKind ? fileKind : LINK_KEY_DEFAULT;  // 1, 6: the file's own
  }
}

u32 CharMaterialFlags(u32 classFlags) {
  struct Map {
    u32 from, to;
  };
  static const Map kMap[] = {{0x1, 0x1},   {0x8, 0x40},    {0x10, 0x20},   {0x80, 0x80}, {0x400, 0x4},
                             {0x800, 0x2}, {0x100, 0x100}, {0x2000, 0x10}, {0x4000, 0x200}};
  u32 flags = 0;
  for (const Map& m : kMap)
    if (classFlags & m.from)
      flags |= m.to;
  return flags ? flags : 0x8;
}

u32 CharOverheadMarkerFile(const u32* files, u32 classFlags) {
  if (!files)
    return 0;
  if (classFlags & 0x40)
    return files[2];
  if (classFlags & 0x80)
    return files[3];
  return files[0];
}

// ---- linked objects ----

CLinkObjects::CLinkObjects() : m_list(static_cast<s32>(offsetof(LinkObject, link))) {}

CLinkObjects::~CLinkObjects() {
  // The owner removes its objects with RemoveAll while its body exists;
  // what is left only goes back to the pool.
  while (LinkObject* o = m_list.Head()) {
    m_list.Unlink(o);
    for (HModel m : o->models)
      if (m)
        HandleClose(m);
    o->~LinkObject();
    BlockPoolFree(&LinkPool(), o);
  }
}

bool CLinkObjects::Add(const CharBody& body, u32 kind, u32 key, u32 fileId, float scale,
                       u32 flags) {
  if (body.dead || !body.model || !fileId || kind >= LINK_KINDS)
    return false;
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  if (!(flags & LINK_UNLOADED) && !ModelPreload(name))
    return false;
  if ((flags & LINK_ONCE) && Count(kind, key))
    return false;
  auto* o = new (BlockPoolAlloc(&LinkPool(), sizeof(LinkObject), "IAgentView::LinkObject"))
      LinkObject();
  o->kind = kind;
  o->key = key;
  m_list.LinkTail(o);
  for (u32 i = 0; i < CharLinkModelCount(kind); ++i) {
    HModel m = ModelCreateEx(name, {0, 0, 0}, 2, nullptr);
    if (!m)
      continue;
    if (i == 0 && ModelGetFileScale(m) != 1.0f)
      scale = ModelGetFileScale(m);
    if (scale != 0 && scale != 1.0f)
      ModelSetScale(m, scale);
    ModelSetRenderGroup(m, 2);
    u32 point = CharLinkPoint(kind, i, ModelGetFileKind(m));
    if (body.set && !HasKey(body.set, point))
      point = LINK_KEY_DEFAULT;
    ModelLink(body.model, point, m, 0);
    o->models[i] = m;
  }
  return true;
}

void CLinkObjects::Free(const CharBody& body, LinkObject* o) {
  m_list.Unlink(o);
  for (u32 i = 0; i < 2; ++i) {
    HModel m = o->models[i];
    if (!m)
      continue;
    if (body.model) {
      u32 point = CharLinkPoint(o->kind, i, ModelGetFileKind(m));
      if (body.set && !HasKey(body.set, point))
        point = LINK_KEY_DEFAULT;
      ModelUnlink(body.model, point, m);
    }
    HandleClose(m);
  }
  o->~LinkObject();
  BlockPoolFree(&LinkPool(), o);
}

void CLinkObjects::Remove(const CharBody& body, u32 kind, u32 key, TList<CTrigger>* triggers) {
  for (LinkObject* o = m_list.Head(); o;) {
    LinkObject* next = m_list.Next(o);
    if (o->kind == kind && o->key == key && !o->fading) {
      float seconds = 0;
      if (!TimeToFade(o, &seconds)) {
        Free(body, o);
      } else {
        o->fading = 1;
        CTrigger* t = AvTriggerCreate(TRIGGER_TYPE_LINK_FADE_END, seconds, kind, key, body.agent);
        if (t && triggers)
          triggers->LinkTail(t);
      }
    }
    o = next;
  }
}

void CLinkObjects::RemoveKind(const CharBody& body, u32 kind, bool keep, u32 keepKey,
                              TList<CTrigger>* triggers) {
  // Each key once: Remove takes every object of the kind and key.
  for (bool found = true; found;) {
    found = false;
    for (LinkObject* o = m_list.Head(); o; o = m_list.Next(o))
      if (o->kind == kind && !o->fading && !(keep && o->key == keepKey)) {
        Remove(body, kind, o->key, triggers);
        found = true;
        break;
      }
  }
}

void CLinkObjects::RemoveAll(const CharBody& body, bool immediate, u32 exceptKind,
                             TList<CTrigger>* triggers) {
  for (LinkObject* o = m_list.Head(); o;) {
    LinkObject* next = m_list.Next(o);
    if (o->kind != exceptKind) {
      float seconds = 0;
      if (immediate || !TimeToFade(o, &seconds)) {
        Free(body, o);
      } else if (!o->fading) {
        o->fading = 1;
        CTrigger* t = AvTriggerCreate(TRIGGER_TYPE_LINK_FADE_END, seconds, o->kind, o->key,
                                      body.agent);
        if (t && triggers)
          triggers->LinkTail(t);
      }
    }
    o = next;
  }
}

void CLinkObjects::FadeEnd(const CharBody& body, u32 kind, u32 key) {
  for (LinkObject* o = m_list.Head(); o;) {
    LinkObject* next = m_list.Next(o);
    if (o->kind == kind && o->key == key && o->fading)
      Free(body, o);
    o = next;
  }
}

u32 CLinkObjects::Count(u32 kind, u32 key) const {
  u32 n = 0;
  for (const LinkObject* o = m_list.Head(); o; o = m_list.Next(o))
    n += o->kind == kind && o->key == key && !o->fading;
  return n;
}

u32 CLinkObjects::Count() const {
  u32 n = 0;
  for (const LinkObject* o = m_list.Head(); o; o = m_list.Next(o))
    ++n;
  return n;
}

const LinkObject* CLinkObjects::Find(u32 kind, u32 key) const {
  for (const LinkObject* o = m_list.Head(); o; o = m_list.Next(o))
    if (o->kind == kind && o->key == key && !o->fading)
      return o;
  return nullptr;
}

void IAvLinkPoolShutdown() {
  BlockPoolDestroy(&LinkPool());
  BlockPoolInit(&LinkPool());
}

// The agent sounds' material of a damage type.
u32 IAvDamageSoundMaterial(u32 damageType) { return AvSoundMaterialOfItemType(damageType); }

// ---- hand items, forms and hand models ----

bool CCharEquip::SetHandItems(u32 mainItem, u32 offItem) {
  m_mainItem = mainItem & 0xFFFF;
  m_offItem = offItem & 0xFFFF;
  m_mainType = EquippedItemType(m_mainItem);
  m_offType = EquippedItemType(m_offItem);
  const u32 code = m_mainType == ITEM_TYPE_STAFF ? ItemCliGetCode598(m_mainItem) : 0;
  const bool ranged = m_mainType == 22 || m_mainType == 26;
  const WeaponKinds k =
      CharWeaponKinds(m_mainType, m_offType, code, ranged ? DamageSound(m_mainItem) : 0);
  const bool changed = k.weaponKind != m_weaponKind;
  m_weaponKind = k.weaponKind;
  m_soundKind = k.soundKind;
  return changed;
}

void CCharEquip::SetItemComponent(const CharBody& body, u32 slot, u32 item) {
  if (body.composite)
    CompositeSetSlotItem(body.composite, slot, item, 0);
  if (slot < 2 && body.transform)
    CompositeSetSlotItem(body.transform, slot, item, 0);
}

bool CCharEquip::ShowWeaponForm(const CharBody& body, CLinkObjects& links) {
  RemoveHandLinks(body, links);
  const u32 form = (body.status >> 16) & 0xFF;
  if (!m_mainItem && !m_offItem && form != 5)
    return false;
  if (!FormActive(body.status)) {
    SetItemComponent(body, 0, m_mainItem);
    SetItemComponent(body, 1, m_offItem);
    return SetHandItems(m_mainItem, m_offItem);
  }
  const WeaponFormPlan plan = CharWeaponForm(body.status, m_mainType);
  if (!plan.shown)
    return false;
  if (plan.mainModel) {
    SetItemComponent(body, 0, 0);
    LinkFile(body, links, 9, plan.mainModel);
  } else {
    SetItemComponent(body, 0, m_mainItem);
  }
  if (plan.offModels[0] || plan.offModels[1]) {
    SetItemComponent(body, 1, 0);
    for (u32 i = 0; i < 2; ++i)
      if (plan.offModels[i])
        LinkFile(body, links, plan.offKinds[i], plan.offModels[i]);
  } else {
    SetItemComponent(body, 1, m_offItem);
  }
  if (plan.weaponKind < 0 || u32(plan.weaponKind) == m_weaponKind)
    return false;
  m_weaponKind = u32(plan.weaponKind);
  return true;
}

void CCharEquip::ShowHandModel(const CharBody& body, CLinkObjects& links) {
  if (body.status & CHAR_STATUS_FORM_BITS)
    return;
  RemoveHandLinks(body, links);
  if (!m_mainItem)
    return;
  if (m_mainType == ITEM_TYPE_STAFF || !(body.status & CHAR_STATUS_HAND_MODEL)) {
    SetItemComponent(body, 0, m_mainItem);
    return;
  }
  const HandModel hand = CharHandModel(m_mainType);
  if (!hand.file)
    return;
  SetItemComponent(body, 0, 0);
  LinkFile(body, links, hand.kind, hand.file);
}

bool CCharEquip::EquipItem(const CharBody& body, CLinkObjects& links, u32 slot, u32 item,
                           bool* kindChanged) {
  if (kindChanged)
    *kindChanged = false;
  if (!ItemCliValidate(item)) {
    AvLogAgent(2, body.name, u"(AgentId=%d) equipped unreported item #%d", body.agent, item);
    return false;
  }
  if (slot < 2) {
    const bool changed =
        slot == 0 ? SetHandItems(item, m_offItem) : SetHandItems(m_mainItem, item);
    if (kindChanged)
      *kindChanged = changed;
    if (body.status & CHAR_STATUS_FORM_BITS) {
      const bool formChanged = ShowWeaponForm(body, links);
      if (kindChanged)
        *kindChanged = *kindChanged || formChanged;
      return true;
    }
  }
  if (slot == 0 && (body.status & CHAR_STATUS_HAND_MODEL))
    ShowHandModel(body, links);
  else
    SetItemComponent(body, slot, item);
  return true;
}

bool CCharEquip::Unequip(const CharBody& body, CLinkObjects& links, u32 slot) {
  bool changed = false;
  if (slot == 0 && m_mainItem)
    changed = SetHandItems(0, m_offItem);
  else if (slot == 1 && m_offItem)
    changed = SetHandItems(m_mainItem, 0);
  if (slot < 2 && (body.status & CHAR_STATUS_FORM_BITS)) {
    changed = ShowWeaponForm(body, links) || changed;
    SetItemComponent(body, slot, 0);
    return changed;
  }
  if (slot == 0 && (body.status & CHAR_STATUS_HAND_MODEL)) {
    ShowHandModel(body, links);
    if (!m_mainItem)
      SetItemComponent(body, 0, 0);
    return changed;
  }
  SetItemComponent(body, slot, 0);
  return changed;
}

}  // namespace IAgentView
