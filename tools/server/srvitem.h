// The game service's items and account rows: each player's inventory (two
// basic bags, the equipment bag and a storage bag), the starter kit it
// holds at entry, the gold carried and stored, and the answers to the item
// client's requests (net/gamemsg/itemmsg.h). The account rows at entry
// (net/gamemsg/accountmsg.h) come from here too.
//
// Character creation dresses a preview through the same rows: its
// inventory holds only the equipment bag; each profession asked for takes
// the pieces worn off (348) and puts the new kit on (353, 317, 348), and a
// dye recolours the piece of an equipment slot (352, then 346).
//
// Requests are checked before anything changes: the item must be one of
// the player's own, the bag one of its four, the slot inside the bag and
// empty, an equipment slot the item's own, a quantity within the stack,
// gold amounts that add up to what the player has. A bad request is logged
// and answered with nothing. A dye request (104) names one to four dyes of
// the player's (type 10, each used no more often than its stack holds)
// whose colour words mix, lowest digit first, into at most four colours
// that are not one colour several times and not several-colour dyes mixed
// with others; the piece takes the mix as its colour word and each dye
// loses one. The inventory never grows past its bags'
// slots: a split needs an empty slot, and item ids are handed out from a
// counter bounded below the ids of the items on the ground.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct CharacterSummary;
struct ItemMsgSendDye;

// Bags of every inventory: ids, types, bag slots and sizes.
constexpr std::uint32_t SRV_BAG_BACKPACK = 1;  // basic, bag slot 0
constexpr std::uint32_t SRV_BAG_POUCH = 2;     // basic, bag slot 1
constexpr std::uint32_t SRV_BAG_EQUIPMENT = 3;
constexpr std::uint32_t SRV_BAG_STORAGE = 4;  // storage, bag slot 7
constexpr std::uint32_t SRV_BAG_BACKPACK_SLOTS = 20;
constexpr std::uint32_t SRV_BAG_POUCH_SLOTS = 10;
constexpr std::uint32_t SRV_BAG_EQUIPMENT_SLOTS = 9;
constexpr std::uint32_t SRV_BAG_STORAGE_SLOTS = 20;
// The demo bags (setting DemoItems): the auxiliary bag (bag slot 6, items
// waiting to be taken), the material storage (bag slot 5, slot e holds the
// material of element e) and two more storage panes (bag slots 8 and 9).
constexpr std::uint32_t SRV_BAG_AUX = 5;
constexpr std::uint32_t SRV_BAG_MATERIAL = 6;
constexpr std::uint32_t SRV_BAG_STORAGE_2 = 7, SRV_BAG_STORAGE_3 = 8;
constexpr std::uint32_t SRV_BAG_AUX_SLOTS = 4;
constexpr std::uint32_t SRV_STACK_MAX = 250;  // the most one stack holds

// Gold limits (ours).
constexpr std::uint32_t SRV_GOLD_CARRIED_MAX = 100000;
constexpr std::uint32_t SRV_GOLD_STORED_MAX = 1000000;

// Equipment slots (the item client's) the kit fills, and their count.
constexpr std::uint32_t SRV_EQUIP_WEAPON = 0;
constexpr std::uint32_t SRV_EQUIP_OFFHAND = 1;
constexpr std::uint32_t SRV_EQUIP_CHEST = 2;
constexpr std::uint32_t SRV_EQUIP_LEGS = 3;
constexpr std::uint32_t SRV_EQUIP_HEAD = 4;
constexpr std::uint32_t SRV_EQUIP_FEET = 5;
constexpr std::uint32_t SRV_EQUIP_HANDS = 6;
constexpr std::uint32_t SRV_EQUIP_SLOTS = 9;
// Item colours a dye may name (0 to 13), and "no dye chosen".
constexpr std::uint32_t SRV_ITEM_COLORS = 14;
constexpr std::uint8_t SRV_NO_DYE = 0xFF;

// The starter kit's item ids (the same for every player: a client sees only
// its own inventory) and their name texts. Head, hands and feet are worn
// only when the starter table names pieces for them.
enum ESrvStarterItem : std::uint32_t {
  SRV_ITEM_WEAPON = 1,
  SRV_ITEM_OFFHAND,
  SRV_ITEM_CHEST,    // composite armour, dyed
  SRV_ITEM_LEGS,     // composite armour
  SRV_ITEM_COSTUME,  // the costume robe, in the backpack
  SRV_ITEM_STACK,    // a stack of 5
  SRV_ITEM_BOOK,
  SRV_ITEM_USABLE,   // a stack of 3 the windows use on the character or a hero
  SRV_ITEM_HEAD,
  SRV_ITEM_HANDS,
  SRV_ITEM_FEET,
  SRV_ITEM_DYE,  // a stack of two dyes of one colour, for the dye window
  SRV_ITEM_SATCHEL,  // a bag item (type 3) of SRV_BAG_SATCHEL_SLOTS, not equipped
  SRV_ITEM_TOME,  // a skill tome of the next profession's ordinary skills
  SRV_ITEM_STARTER_END,
};
// The windows' demo items (setting DemoItems), given besides the starter
// kit in the backpack's slots 5 to 7: a salvage kit (tool kind 2, two
// uses), an expert kit (tool kind 6) and a worn axe that salvages into iron
// or linen, or gives up its sharpening rune; and a sharpening rune that
// upgrades a sword (slot 8); iron and linen wait in the auxiliary bag; a
// combining kit lies in the pouch.
enum ESrvDemoItem : std::uint32_t {
  SRV_ITEM_SALVAGE_KIT = SRV_ITEM_STARTER_END,
  SRV_ITEM_EXPERT_KIT,
  SRV_ITEM_SALVAGEABLE,
  SRV_ITEM_RUNE,  // a sharpening rune (type 8) for swords
  SRV_ITEM_AUX_IRON,   // iron (element 0) waiting in the auxiliary bag, slot 0
  SRV_ITEM_AUX_LINEN,  // linen (element 2), slot 1
  SRV_ITEM_COMBINE_KIT,  // a combining kit (tool kind 1), the pouch's slot 0
  SRV_ITEM_DEMO_END,
};
constexpr std::uint32_t SRV_DEMO_FIRST_SLOT = 5;
constexpr std::uint32_t SRV_SALVAGE_KIT_USES = 2;
constexpr std::uint32_t SRV_DEMO_NAME_TEXT = 30120;  // + demo item - SRV_ITEM_SALVAGE_KIT
constexpr std::uint32_t SRV_RUNE_NAME_TEXT = 30123;  // the rune a salvaged item gives up
constexpr std::uint32_t SRV_COMBINE_KIT_NAME_TEXT = 30124;
// An item salvage takes (data flag): it yields materials and its upgrade.
constexpr std::uint32_t SRV_FLAG_SALVAGE = 0x10000;
// The item type of tools (salvage kits), of upgrades, and the code word
// modifier whose A field is a tool's kind.
constexpr std::uint32_t SRV_TYPE_TOOL = 29, SRV_TYPE_UPGRADE = 8, SRV_CODE_TOOL_KIND = 606;
constexpr std::uint32_t SRV_ITEM_NAME_TEXT = 30100;  // + starter item to the book: its name
constexpr std::uint32_t SRV_ITEM_WORN_NAME_TEXT = 30111;  // + head, hands, feet (0 to 2)
constexpr std::uint32_t SRV_ITEM_ID_LIMIT = 1u << 20;  // the item client's bound
// Items lying in the world take ids from here up to SRV_ITEM_ID_LIMIT; an
// inventory's own ids stay below, so a player's items never share an id
// with one on the ground.
constexpr std::uint32_t SRV_WORLD_ITEM_FIRST = SRV_ITEM_ID_LIMIT - 0x10000;
// A hero's worn piece takes the id below the world items' that its hero
// number gives (hero 1..37); an inventory's own ids stay below these.
constexpr std::uint32_t SRV_HERO_ITEM_FIRST = SRV_WORLD_ITEM_FIRST - 64;
// A merchant's offered items (the records a client holds for the offer)
// take the ids below the heroes': the offer's index gives one.
constexpr std::uint32_t SRV_VENDOR_ITEM_FIRST = SRV_HERO_ITEM_FIRST - 64;
// The bag items of the backpack and the pouch (type 3): they sit in their
// bag slots, in no bag; new items of an inventory take ids below them.
constexpr std::uint32_t SRV_ITEM_BACKPACK_BAG = SRV_VENDOR_ITEM_FIRST - 2;
constexpr std::uint32_t SRV_ITEM_POUCH_BAG = SRV_VENDOR_ITEM_FIRST - 1;
// A salvage offer's three materials (records the client holds while the
// salvage window is open) take the three ids below the bag items, an
// upgrade's result the one below them.
constexpr std::uint32_t SRV_SALVAGE_OFFER_FIRST = SRV_ITEM_BACKPACK_BAG - 3;
constexpr std::uint32_t SRV_UPGRADE_OFFER = SRV_SALVAGE_OFFER_FIRST - 1;
constexpr std::uint32_t SRV_NEW_ITEM_LIMIT = SRV_UPGRADE_OFFER;
constexpr std::uint32_t SRV_BAG_ITEM_NAME_TEXT = 30115;  // + 0 backpack, + 1 pouch
constexpr std::uint32_t SRV_USABLE_QUANTITY = 3;
// The starter dye: its colour word (one colour, an item colour below 14),
// how many, its backpack slot and its name.
constexpr std::uint32_t SRV_DYE_COLOR_WORD = 5;
constexpr std::uint32_t SRV_DYE_QUANTITY = 2;
constexpr std::uint32_t SRV_DYE_SLOT = 12;
constexpr std::uint32_t SRV_DYE_NAME_TEXT = 30114;
// The starter satchel: its slots, its place in the backpack and its name.
// Equipped (request 105) it becomes a basic bag in bag slot 2 or 3, with
// the bag id SRV_BAG_EQUIPPED_FIRST + its bag slot.
constexpr std::uint32_t SRV_BAG_SATCHEL_SLOTS = 5;
constexpr std::uint32_t SRV_SATCHEL_SLOT = 19;
constexpr std::uint32_t SRV_SATCHEL_NAME_TEXT = 30117;
constexpr std::uint32_t SRV_BAG_EQUIPPED_FIRST = 10;
// The starter tome: its backpack slot and name.
constexpr std::uint32_t SRV_TOME_SLOT = 13;
constexpr std::uint32_t SRV_TOME_NAME_TEXT = 30119;
// The profession whose skills the account unlocks besides the character's
// own (and whose ordinary skills the starter tome teaches): the next one.
std::uint32_t SrvNextProfession(std::uint32_t profession);
// Whether the account rows unlock a skill for a character of a profession:
// the two skills of its own profession and those of the next.
bool SrvAccountUnlocksSkill(std::uint32_t profession, std::uint32_t skill);
// The demo book's pages, both bound at the start, and the name of a page
// taken out.
constexpr std::uint32_t SRV_BOOK_PAGES = 2;
constexpr std::uint32_t SRV_BOOK_PAGE_NAME_TEXT = 30118;
// The demo books of the reader's other presentations, in the last slots of
// the storage pane (the carried bags stay as they are): the almanac (book
// 1, a page-turning book of 13 pages, all bound), the warden's letters
// (book 2, a page collection of 5, page 3 missing) and the notice (book 3,
// a single-page scroll). Their ids lie below the bag items'.
constexpr std::uint32_t SRV_ALMANAC_PAGES = 13, SRV_LETTERS_PAGES = 5;
// Their words: the cipher scroll's captions, bodies and clues (two each);
// the almanac's captions and its five bodies; the letters' captions; the
// notice's caption and body.
constexpr std::uint32_t SRV_BOOK_TEXT_CIPHER = 97860;
constexpr std::uint32_t SRV_BOOK_TEXT_ALMANAC = 97801, SRV_BOOK_TEXT_ALMANAC_BODY = 97830;
constexpr std::uint32_t SRV_BOOK_TEXT_LETTERS = 97840;
constexpr std::uint32_t SRV_BOOK_TEXT_NOTICE = 97850;
struct SrvDemoBook {
  std::uint32_t id, book, mask, nameText, slot;
};
constexpr SrvDemoBook SRV_DEMO_BOOKS[3] = {
    {SRV_ITEM_BACKPACK_BAG - 3, 1, 0x1FFF, 97800, 15},
    {SRV_ITEM_BACKPACK_BAG - 4, 2, 0x1B, 97845, 16},
    {SRV_ITEM_BACKPACK_BAG - 5, 3, 0x1, 97850, 17},
};

// One item of an inventory.
// The item type of gold on the ground.
constexpr std::uint32_t SRV_ITEM_TYPE_GOLD = 20;

struct SrvItem {
  std::uint32_t id = 0;
  std::uint32_t fileId = 0;  // a model file, or a composite id with flag 0x4
  std::uint32_t type = 0;
  // The colour the item rows carry: a packed colour, or with `colorWord`
  // the dye colour word (4-bit item colours) a dye request left, which the
  // client's dye window reads; the composite look packs it.
  std::uint32_t color = 0;
  bool colorWord = false;
  std::uint32_t variant = 0;  // the colour variant
  std::uint32_t flags = 0;
  std::uint32_t value = 0;
  std::uint32_t quantity = 1;
  std::uint32_t nameText = 0;
  std::uint32_t code = 0;  // one code word, 0 for none
  std::uint32_t code2 = 0;  // a second code word (a book's bound pages), 0 for none
  std::uint32_t formulaPlusOne = 0;  // a crafting formula + 1, 0 for none
  std::uint32_t formulaCount = 0;    // its material factor
  std::uint32_t defId = 0;  // its definition (a page's matches its book's); 0: type x 100 + id
  bool customized = false;  // marked as its owner's (a custom name)
  // A skill tome: the profession it teaches (0 for none) and whether its
  // skills are the elite ones.
  std::uint32_t tomeProfession = 0;
  bool tomeElite = false;
  std::uint32_t bag = 0;
  std::uint32_t slot = 0;
};

// A piece a new character wears: its equipment slot, item type, file (a
// model, or a composite id with `flags` 0x4) and colour variant.
struct SrvWorn {
  std::uint32_t slot = 0;
  std::uint32_t type = 0;
  std::uint32_t fileId = 0;
  std::uint32_t flags = 0;
  std::uint32_t variant = 0;
};

// What a new character of a profession wears, one piece a slot: the weapon
// and the shield, then the armour the starter table gives the chapter and
// profession (starter types 0 to 4: chest, legs, hands, feet, head; type 5
// is worn by nobody) or, when it gives none, the demo's chest piece and
// legs (those of professions 1 or 2 of its composite data). Chapter 0 (a
// PvP-only character) takes the profession's own chapter, or 1.
std::vector<SrvWorn> SrvStarterWear(std::uint32_t chapter, std::uint32_t profession);
class CSrvItems {
 public:
  // Sends a message (a struct image, id first) to the player.
  using Send = std::function<void(std::uint32_t bytes, const void* msg)>;

  // The starter kit of a profession (SrvStarterWear of the stored chapter
  // when `look` gives one) and the gold carried. The armour takes the
  // colours `look` (the character's summary, or null) stores for its
  // composite ids; without them the chest piece has its own colour.
  // With `demo` the windows' demo items come too.
  void Start(std::uint32_t agent, std::uint32_t profession, std::uint32_t gold,
             const CharacterSummary* look = nullptr, bool demo = false);
  // The rows at entry: the inventory, its bags, every item in full, each
  // put into its slot, the weapon set and the gold.
  void SendEntry(const Send& send) const;
  // An item request of the player: true when `id` is one (handled, or
  // logged and ignored under `who`), false for any other row.
  bool Handle(std::uint32_t id, const std::uint8_t* msg, const Send& send, const char* who);
  // A PvP-only character's PvP equipment: 131 (forget the template) is
  // answered with the template (347: a weapon of the profession's PvP
  // item, the first of the table, without upgrades); 132 makes the PvP
  // item with its upgrades and colour and puts it on (the worn piece to the
  // bags) or into the bags.
  bool HandlePvp(std::uint32_t id, const std::uint8_t* msg, const Send& send, const char* who);

  std::uint32_t GoldCarried() const { return m_carried; }
  std::uint32_t GoldStored() const { return m_stored; }
  // Gold spent elsewhere (the vendor): false when the player has too little.
  bool Spend(std::uint32_t amount, const Send& send);
  const SrvItem* Find(std::uint32_t item) const;
  // Marks an item as its owner's: 313 with the owner's name. False for an
  // item not the player's or already marked.
  bool Customize(std::uint32_t item, const std::u16string& owner, const Send& send);
  std::size_t Count() const { return m_items.size(); }

  // The windows' item requests (the character's rows 46, 47, 42, 45, 77,
  // 78). Each returns false, with the reason in *why, and changes nothing
  // when the request does not hold.
  // A skill tome of the player's in a basic bag, or null.
  const SrvItem* FindTome(std::uint32_t item) const;
  // One of a stack used: the stack shrinks (312) or the last one goes
  // (348). Not a worn item.
  bool Use(std::uint32_t item, const Send& send, const char** why);
  // The piece worn in an equipment slot into a basic bag (by its id) at
  // `slot`, 255 the bag's first free slot (330, and the weapon set when a
  // hand empties).
  bool Unequip(std::uint32_t equipSlot, std::uint32_t bagId, std::uint32_t slot, const Send& send,
               const char** why);
  // `count` of an item taken out to lie on the ground: the stack shrinks
  // (312) or the item goes (348); *out is the part dropped (its id is the
  // caller's to give). Not a worn item.
  bool TakeForDrop(std::uint32_t item, std::uint32_t count, SrvItem* out, const Send& send,
                   const char** why);
  // Gold taken out to lie on the ground (334); *out the gold item.
  bool TakeGold(std::uint32_t amount, SrvItem* out, const Send& send, const char** why);
  // A hero's inventory (foreign to the player's client) with its worn
  // piece `item` in the chest slot: 323, 318, 353, 317.
  void StartHero(std::uint32_t agent, std::uint32_t item, const Send& send);
  // The piece worn in an equipment slot leaves this inventory (332); *out
  // the item.
  bool TakeWorn(std::uint32_t equipSlot, SrvItem* out, const Send& send, const char** why);
  // Whether Receive would find room there.
  bool CanReceive(std::uint32_t bagId, std::uint32_t slot, const char** why) const {
    std::uint32_t target = 0;
    return BasicSlot(bagId, slot, &target, why);
  }
  // An item of another inventory of the player's (a hero's piece) put into
  // a basic bag by id at `slot`, 255 the first free one (317).
  bool Receive(const SrvItem& item, std::uint32_t bagId, std::uint32_t slot, const Send& send,
               const char** why);
  // The inventory goes (321).
  void SendDelete(const Send& send) const;

  // Trading (srvsocial.h). An item the player may hand over: its own, not
  // equipped, at least `quantity` (1 or more) in the stack.
  bool CanGive(std::uint32_t item, std::uint32_t quantity) const;
  // Hands it over: the stack shrinks (312) or the item goes (348).
  void Give(std::uint32_t item, std::uint32_t quantity, const Send& send);
  // Whether a basic bag has an empty slot.
  bool HasRoom() const;
  // The empty slots of the basic bags.
  std::uint32_t FreeSlots() const;
  // Takes an item (its data; the id and place are the inventory's) into
  // the first empty slot of the basic bags: 353, 317, then 348 naming the
  // new id and `replaces` (a record the client held for the offer, or 0).
  // False when there is no room or no item id left.
  bool Take(const SrvItem& item, std::uint32_t replaces, const Send& send);
  // Gold received: false (nothing changes) beyond SRV_GOLD_CARRIED_MAX.
  bool Earn(std::uint32_t amount, const Send& send);
  // A full item row of any item (the offers of others).
  static void SendFull(const SrvItem& item, std::uint32_t row, const Send& send);

  // Character creation. The preview's inventory: created (323) with its
  // equipment bag (318).
  void StartPreview(std::uint32_t agent, const Send& send);
  // Dresses the preview in `wear`: the pieces worn go (348 each), the new
  // ones are made, put on and announced (353, 317, 348), each dyed with
  // dyes[its slot] (packed as DyeSlot packs) unless that is SRV_NO_DYE
  // (then colour 0); then the
  // weapon set (326).
  // Ids alternate between two banks of SRV_EQUIP_SLOTS, so a piece that
  // comes never has the id of one that went.
  void DressPreview(const std::vector<SrvWorn>& wear,
                    const std::uint8_t dyes[SRV_EQUIP_SLOTS], const Send& send);
  // Dyes the piece worn in an equipment slot (352 with its new colour, then
  // 346 naming it twice: changed in place); false when the slot is empty.
  // A dye (an item colour) is kept as the packed colour it gives
  // (ConstItemColorPackDye), the word the client's composites read from
  // the item and from the summary; the dye ids stay with the caller.
  bool DyeSlot(std::uint32_t slot, std::uint32_t dye, const Send& send);
  // The dye request: checked, then the piece recoloured and the dyes used.
  bool DyeItem(const ItemMsgSendDye& m, const Send& send, const char** why);
  // The composite pieces worn, as the summary lists them: head, chest,
  // hands, legs, feet, each {composite id, packed colour (a dye word packed
  // by ConstItemColorPackWord), colour flags (43 for a colour of its own
  // without a variant, as composites report it)}.
  void Look(CharacterSummary* out) const;

 private:
  std::uint32_t BagSize(std::uint32_t bag) const;
  const SrvItem* At(std::uint32_t bag, std::uint32_t slot) const;
  bool FreeSlot(std::uint32_t* bag, std::uint32_t* slot) const;
  // The slot of a basic bag an item may go to: `slot` when empty, the
  // first free one for 255.
  bool BasicSlot(std::uint32_t bag, std::uint32_t slot, std::uint32_t* out, const char** why) const;
  void SendWeaponSetAfter(const Send& send);
  void SendMove(const SrvItem& item, const Send& send) const;
  void SendWeaponSet(const Send& send) const;
  void SendBookPages(const Send& send) const;
  // The weapon set rows: 48 selects a set (answered 327 {agent, set}), 53
  // gives the active set a weapon and an off-hand of the player's (answered
  // 326 {agent, set, weapon, off-hand}); false for other rows.
  bool HandleWeaponSet(std::uint32_t id, const std::uint8_t* msg, const Send& send,
                       const char* who);

  std::uint32_t m_agent = 0;
  std::uint32_t m_profession = 0;
  std::map<std::uint32_t, SrvItem> m_items;
  std::uint32_t m_nextId = SRV_ITEM_STARTER_END;
  std::uint32_t m_weapon = 0, m_offhand = 0;  // the hands of the equipment
  // The weapon sets: the active one, and the items each holds (set 0 is
  // what the hands hold when the kit is given).
  std::uint32_t m_set = 0;
  std::uint32_t m_sets[4][2] = {};
  std::uint32_t m_carried = 0, m_stored = 0;
  std::uint32_t m_previewBank = 0;
  // Bags equipped from bag items into bag slots 2 and 3.
  struct SBag {
    std::uint32_t bagSlot, bagId, size, bagItem;
  };
  std::vector<SBag> m_bags;
  bool IsBasicBag(std::uint32_t bag) const;
  bool m_demo = false;  // the demo bags exist
  // The auxiliary bag taken (113 {its bag id}): every item waiting there
  // into the basic bags' free slots (330 each); refused, with nothing
  // moved, when they do not all fit.
  bool AcceptAux(std::uint32_t bagId, const Send& send, const char** why);
  // Combining (106 {kit, stack}): a combining kit (tool kind 1) of the
  // player's on a stack in a basic bag gathers the player's other stacks of
  // its definition in the basic bags into it, up to SRV_STACK_MAX (312 for
  // the stack, 312 or 348 for each one emptied); the kit loses a use.
  // Refused when nothing would move.
  bool Combine(std::uint32_t kit, std::uint32_t target, const Send& send, const char** why);
  // A book's pages: out (101) into a basic bag as a page item, and in
  // (100) from the page item; the book's row comes again with its mask.
  bool TakePage(std::uint32_t book, std::uint32_t page, std::uint32_t bagId, std::uint32_t slot,
                const Send& send, const char** why);
  bool PutPage(std::uint32_t book, std::uint32_t item, std::uint32_t page, const Send& send,
               const char** why);
  // Salvage. 117 (a kit of the player's on an item of the player's in a
  // basic bag, the inventory the player's own) opens a session and is
  // answered with the offer: the materials as records (353) and 354 {the
  // kit's kind, the item, the three material records}; a second 117
  // replaces the session. 119 sends the offer again. 121 {option} takes
  // that material: the kit loses a use, one of the item goes and the
  // material takes its place (or the first free slot while the rest of a
  // stack stays), the record named replaced (348). 120 takes the item's
  // rune instead (not with a kind-6 kit). 118 drops the offer. Each ends
  // the session with 355; after 120 with more of the stack left 357 asks
  // the client to start again. Outside a session they are logged.
  bool Salvage(std::uint32_t id, const std::uint8_t* msg, const Send& send, const char** why);
  struct SSalvage {
    bool open = false;
    std::uint32_t kit = 0, item = 0;
    std::uint32_t materials[3] = {};  // element + 1 of each offered record, 0 none
  } m_salvage;
  void SalvageOffer(const Send& send) const;
  void SalvageEnd(const Send& send);
  // The upgrade offer. 126 {inventory, item} (the player's own inventory,
  // an item of the player's in a basic bag or worn, no upgrade, bag or
  // tool) opens a session: 361 {0, the result record}. 125 {mode 0..3, an
  // upgrade (type 8) of the player's in a basic bag}: the result record
  // (353: the item with the upgrade's worth added) and 360 {mode, upgrade}.
  // 128 accepts: the upgrade is used (312 or 348) and the item takes the
  // result's worth (352); 127 declines. Each ends with 348 removing the
  // record (when sent) and 362. A second 126 ends the first session.
  bool Upgrade(std::uint32_t id, const std::uint8_t* msg, const Send& send, const char** why);
  struct SUpgrade {
    bool open = false, offered = false;
    std::uint32_t item = 0, upgrade = 0;
  } m_upgrade;
  void UpgradeEnd(const Send& send);
  // One of an item (or the item) replaced by `made`, at its place when it
  // goes; `replaces` the record named in 348.
  bool SalvageInto(SrvItem made, std::uint32_t replaces, const Send& send, const char** why);
  // The bag equip request (105): checked, then the bag made (325).
  bool EquipBag(std::uint32_t item, std::uint32_t slotPlusOne, const Send& send, const char** why);
};

// A sharpening rune (an upgrade, type 8, for swords: code word of modifier
// 603 naming the item type) with the id.
constexpr std::uint32_t SRV_RUNE_FLAGS = 0x10000;
constexpr std::uint32_t SRV_CODE_UPGRADE_FOR = 603;
SrvItem SrvRune(std::uint32_t id);
// The item a demo chest drops, with the id `id`: one iron ingot, on the
// ground (no bag).
SrvItem SrvChestDrop(std::uint32_t id);
// A merchant's offered item: a stackable material named by the text, worth
// half its price, of the definition its name gives (so the wares bought
// of one kind share it).
constexpr std::uint32_t SRV_VENDOR_DEF_BASE = 0x100000;
SrvItem SrvVendorItem(std::uint32_t id, std::uint32_t nameText, std::uint32_t price);

// A material's element code word (modifier 592): what crafting takes it
// for; SRV_NO_ELEMENT for none.
constexpr std::uint32_t SRV_NO_ELEMENT = 0xFF;
constexpr std::uint32_t SRV_ELEMENTS = 41;
std::uint32_t SrvElementCode(std::uint32_t element);
// The element of an item of the player's, SRV_NO_ELEMENT for none.
std::uint32_t SrvItemElement(const SrvItem& item);
// A crafter's offered item: made by the formula (factor 1), named by the
// text.
SrvItem SrvCraftItem(std::uint32_t id, std::uint32_t nameText, std::uint32_t formula);
// The heroes the account has unlocked at entry (a bit per hero number).
constexpr std::uint32_t SRV_ACCOUNT_HEROES = 0x3;
// The account features that count unlock credits, sent at entry.
constexpr std::uint32_t SRV_CREDIT_FEATURES[] = {2, 3, 4, 5, 36, 44, 45};
// The account rows at entry: the feature count, the heroes unlocked, one
// PvP unlock (pending, then committed) and the skills unlocked (those of
// the profession).
void SrvSendAccountRows(std::uint32_t profession, const CSrvItems::Send& send);

// A text id as coded text (one string, no parameters); 0 gives the empty
// text.
void SrvCodedText(char16_t* out, std::size_t units, std::uint32_t id);
