// Dialogues and vendors: a character's dialogue as it arrives in pieces
// and buttons (received 95), the services a service character offers (96),
// a trader's stock or quote (97), the result of a request (98), a vendor's
// hero, item or skill list (100) and an offered item replaced (101); the
// requests of a conversation, of trading and of guild services.
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "game/char/charint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/charmsg.h"

namespace {

constexpr u32 DIALOG_PIECE = 0;
constexpr u32 DIALOG_BUTTON = 1;
constexpr u32 DIALOG_SHOW = 2;

CharVendor& IVendor() {
  return ICharGetState()->vendor;
}

void IOnDialog(const CharMsgDialog& m) {
  CharVendor& vendor = IVendor();
  std::u16string text;
  ICharCodedText(m.id, m.text, CHARMSG_MEDIUM_TEXT_CHARS, &text);
  switch (m.op) {
    case DIALOG_PIECE: {
      if (text.empty())
        return;
      // The joined text keeps its end within the bound; a piece that does
      // not fit is dropped whole.
      const size_t now = vendor.dialog.words.empty() ? 1 : vendor.dialog.words.size();
      if (now + text.size() + 1 > CHAR_DIALOG_CHARS) {
        LogPrintfAnsi(2, "Character message %u: the dialogue grows past %u units, piece dropped",
                      m.id, CHAR_DIALOG_CHARS);
        return;
      }
      TextConcatCoded(&vendor.dialog, text.c_str());
      return;
    }
    case DIALOG_BUTTON: {
      const UiMsgDialogButton msg{m.buttonType, text.c_str(), m.value, m.extra};
      ICharBroadcast(UI_MSG_NPC_DIALOG_BUTTON, &msg);
      return;
    }
    case DIALOG_SHOW: {
      if (!ICharCheckAgent(m.id, m.agent))
        return;
      // The buffer empties after the broadcast, whatever the windows do.
      TextBuffer joined;
      joined.words.swap(vendor.dialog.words);
      const UiMsgDialog msg{1, m.agent, joined.words.empty() ? u"" : joined.Ptr()};
      ICharBroadcast(UI_MSG_NPC_DIALOG, &msg);
      return;
    }
    default:
      LogPrintfAnsi(2, "Character message %u: dialogue operation %u, dropped", m.id, m.op);
      return;
  }
}

void IOnOffer(const CharMsgVendorOffer& m) {
  if (!ICharCheckAgent(m.id, m.agent))
    return;
  if (m.count > CHAR_VENDOR_WORDS) {
    LogPrintfAnsi(2, "Character message %u: %u words, dropped", m.id, m.count);
    return;
  }
  CharVendor& vendor = IVendor();
  // A new conversation: the server says so, or another character speaks.
  const bool isNew = m.isNew != 0 || m.agent != vendor.agent;
  if (isNew) {
    vendor.offers.clear();
    vendor.agent = m.agent;
  }
  CharOffer* offer = nullptr;
  for (CharOffer& o : vendor.offers)
    if (o.record.service == m.service)
      offer = &o;
  if (!offer) {
    if (vendor.offers.size() >= CHAR_VENDOR_SERVICES) {
      LogPrintfAnsi(2, "Character message %u: more than %u services, dropped", m.id,
                    CHAR_VENDOR_SERVICES);
      return;
    }
    vendor.offers.emplace_back();
    offer = &vendor.offers.back();
  }
  ICharCodedText(m.id, m.text, CHARMSG_LINE_CHARS, &offer->text);
  offer->words.assign(m.word, m.word + m.count);
  offer->record = VnTransaction{m.service,           m.agent, m.price,
                                isNew ? 1u : 0u,     m.a,     m.b,
                                offer->text.c_str(), m.count, offer->words.data()};
  ICharBroadcast(UI_MSG_VENDOR_TRANSACTION, &offer->record);
}

constexpr u32 HERO_OFFER_WORDS = 30;

// A vendor's list arrives apart from its offer, after it and as the answer
// to a list request.
void IOnList(const CharMsgVendorList& m) {
  if (m.count > CHARMSG_VENDOR_LIST_WORDS) {
    LogPrintfAnsi(2, "Character message %u: %u words, dropped", m.id, m.count);
    return;
  }
  switch (m.service) {
    case CHAR_SERVICE_HEROES: {
      if (m.count % HERO_OFFER_WORDS)
        LogPrintfAnsi(2, "Character message %u: %u words past the last hero offer, dropped", m.id,
                      m.count % HERO_OFFER_WORDS);
      const UiMsgVendorList msg{m.word, m.count / HERO_OFFER_WORDS, m.words};
      ICharBroadcast(UI_MSG_VENDOR_OFFER_HEROES, &msg);
      return;
    }
    case CHAR_SERVICE_ITEMS: {
      const UiMsgVendorList msg{m.service, m.count, m.words};
      ICharBroadcast(UI_MSG_VENDOR_OFFER_ITEMS, &msg);
      return;
    }
    case CHAR_SERVICE_SKILLS: {
      if (m.split > m.count) {
        LogPrintfAnsi(2, "Character message %u: %u unlocked of %u skills, dropped", m.id, m.split,
                      m.count);
        return;
      }
      const UiMsgVendorSkills msg{m.service, m.split, m.words, m.count - m.split,
                                  m.words + m.split};
      ICharBroadcast(UI_MSG_VENDOR_OFFER_SKILLS, &msg);
      return;
    }
    default:
      LogPrintfAnsi(2, "Character message %u: service %u has no list, dropped", m.id, m.service);
      return;
  }
}

void IOnReplace(const GameMsgThreeWords& m) {
  if (m.value1 != CHAR_SERVICE_ITEMS) {
    LogPrintfAnsi(2, "Character message %u: service %u replaces no item, dropped", m.id,
                  m.value1);
    return;
  }
  const UiMsgVendorReplaced msg{m.value1, m.value2, m.value3};
  ICharBroadcast(UI_MSG_VENDOR_ITEM_REPLACED, &msg);
}

void IOnStock(const CharMsgVendorStock& m) {
  if (m.count > CHARMSG_VENDOR_WORDS) {
    LogPrintfAnsi(2, "Character message %u: %u items, dropped", m.id, m.count);
    return;
  }
  CharVendor& vendor = IVendor();
  vendor.stockItems.resize(m.count);
  vendor.stockPrices.resize(m.count);
  for (u32 i = 0; i < m.count; ++i) {
    vendor.stockItems[i] = m.item[i].item;
    vendor.stockPrices[i] = m.item[i].price;
  }
  if (m.quote && m.count == 1) {
    const UiMsgAgentWord msg{m.item[0].item, m.item[0].price};
    ICharBroadcast(UI_MSG_VENDOR_QUOTE, &msg);
    return;
  }
  const UiMsgVendorStock msg{m.service, m.count, vendor.stockItems.data(),
                             vendor.stockPrices.data()};
  ICharBroadcast(UI_MSG_VENDOR_STOCK, &msg);
}

void IOnResult(u32 service, u32 reason) {
  if (reason == 0) {
    const UiMsgValue msg{service};
    ICharBroadcast(UI_MSG_VENDOR_TRANSACTION_DONE, &msg);
  } else {
    const UiMsgAgentWord msg{service, reason};
    ICharBroadcast(UI_MSG_VENDOR_TRANSACTION_FAILED, &msg);
  }
}

// Copies a list of the caller's into a row's list.
void ICopyList(u32 count, const u32* items, u32* outCount, u32* out) {
  ASSERT(count <= CHAR_ITEM_LIST && (items || !count));
  const u32 n = count <= CHAR_ITEM_LIST ? count : CHAR_ITEM_LIST;
  *outCount = n;
  if (n)
    std::memcpy(out, items, n * sizeof(u32));
}

// Copies a name with room for its end; false (logged) when it is too long.
template <size_t N>
bool ICopyName(u32 msgId, char16_t (&out)[N], const char16_t* name) {
  ASSERT(name);
  size_t length = 0;
  while (name[length] && length + 1 < N)
    ++length;
  if (name[length]) {
    LogPrintfAnsi(1, "Character message %u not sent: a name longer than %u units", msgId,
                  u32(N - 1));
    return false;
  }
  std::memcpy(out, name, length * sizeof(char16_t));
  return true;
}

}  // namespace

void ICharOnVendorRow(u32 id, const void* msg) {
  switch (id) {
    case CHARMSG_DIALOG:
      IOnDialog(GameMsgCopy<CharMsgDialog>(msg));
      break;
    case CHARMSG_VENDOR_OFFER:
      IOnOffer(GameMsgCopy<CharMsgVendorOffer>(msg));
      break;
    case CHARMSG_VENDOR_STOCK:
      IOnStock(GameMsgCopy<CharMsgVendorStock>(msg));
      break;
    case CHARMSG_VENDOR_LIST:
      IOnList(GameMsgCopy<CharMsgVendorList>(msg));
      break;
    case CHARMSG_VENDOR_REPLACE:
      IOnReplace(GameMsgCopy<GameMsgThreeWords>(msg));
      break;
    case CHARMSG_VENDOR_RESULT: {
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      IOnResult(m.value1, m.value2);
      break;
    }
    case CHARMSG_FEAT_BOARD: {
      // A character shows its feat board; agent 0 keeps the board's title.
      const auto m = GameMsgCopy<GameMsgTwoWords>(msg);
      if (m.value2 >= CHAR_FEATS) {
        LogPrintfAnsi(2, "Character message %u: feat %u outside the table, dropped", id, m.value2);
        break;
      }
      const UiMsgAgentWord board{m.value1, m.value2};
      ICharBroadcast(UI_MSG_FEAT_BOARD, &board);
      break;
    }
    default:
      break;
  }
}

bool ICharRequestsBlocked() {
  const CharState* state = ICharGetState();
  return !state->controlled || !ICharFind(state->controlled) || ICharControllerLocked();
}

// ---- requests ----

void CharCliDialogSelect(u32 code) {
  if (ICharRequestsBlocked())
    return;
  const GameMsgWord msg{CHARMSG_SEND_DIALOG_SELECT, code};
  ICharSend(sizeof(msg), &msg);
}

void CharCliSendMsg81(u32 value) {
  const GameMsgWord msg{CHARMSG_SEND_GADGET_ANSWER, value};
  ICharSend(sizeof(msg), &msg);
}

void CharCliTransactItems(u32 service, u32 goldPaid, u32 giveCount, const u32* giveItems,
                          const u32* giveQuantities, u32 goldReceived, u32 receiveCount,
                          const u32* receiveItems, const u32* receiveQuantities) {
  if (ICharRequestsBlocked())
    return;
  CharMsgTransact msg{};
  msg.id = CHARMSG_SEND_TRANSACT;
  msg.service = service;
  msg.goldPaid = goldPaid;
  ICopyList(giveCount, giveItems, &msg.giveCount, msg.give);
  // Whole stacks go without quantities: the server gives the stack.
  bool wholeStacks = true;
  for (u32 i = 0; giveQuantities && i < msg.giveCount && wholeStacks; ++i)
    wholeStacks = giveQuantities[i] == ICharItemQuantity(giveItems[i]);
  if (giveQuantities && !wholeStacks)
    ICopyList(giveCount, giveQuantities, &msg.giveQtyCount, msg.giveQty);
  msg.goldGot = goldReceived;
  ICopyList(receiveCount, receiveItems, &msg.receiveCount, msg.receive);
  if (receiveQuantities)
    ICopyList(receiveCount, receiveQuantities, &msg.receiveQtyCount, msg.receiveQty);
  ICharSend(sizeof(msg), &msg);
}

void CharCliRequestQuote(u32 service, u32 priceList, u32, u32 giveCount, const u32* giveItems,
                         u32, u32 receiveCount, const u32* receiveItems) {
  if (ICharRequestsBlocked())
    return;
  CharMsgQuote msg{};
  msg.id = CHARMSG_SEND_QUOTE;
  msg.service = service;
  msg.priceList = priceList ? 1 : 0;
  ICopyList(giveCount, giveItems, &msg.giveCount, msg.give);
  ICopyList(receiveCount, receiveItems, &msg.receiveCount, msg.receive);
  ICharSend(sizeof(msg), &msg);
}

void CharCliCancelQuote(u32 service) {
  if (ICharRequestsBlocked())
    return;
  const GameMsgWord msg{CHARMSG_SEND_QUOTE_CANCEL, service};
  ICharSend(sizeof(msg), &msg);
}

void CharCliGuildBuyService(u32 service, u32 gold, u32 count, const u32* items) {
  if (ICharRequestsBlocked())
    return;
  CharMsgGuildBuy msg{};
  msg.id = CHARMSG_SEND_GUILD_BUY;
  msg.service = service;
  msg.gold = gold;
  ICopyList(count, items, &msg.count, msg.items);
  ICharSend(sizeof(msg), &msg);
}

void CharCliGuildAdjustFaction(u32 zero, u32 faction, u32 amount) {
  if (ICharRequestsBlocked())
    return;
  const GameMsgThreeWords msg{CHARMSG_SEND_GUILD_FACTION, zero, faction, amount};
  ICharSend(sizeof(msg), &msg);
}

void CharCliGuildRegister(u32 price, const char16_t* name, const char16_t* tag) {
  if (ICharRequestsBlocked())
    return;
  CharMsgGuildRegister msg{};
  msg.id = CHARMSG_SEND_GUILD_REGISTER;
  msg.price = price;
  if (ICopyName(msg.id, msg.name, name) && ICopyName(msg.id, msg.tag, tag))
    ICharSend(sizeof(msg), &msg);
}

void CharCliGuildSetTabard(u32 price, const GuildTabard& tabard) {
  if (ICharRequestsBlocked())
    return;
  CharMsgGuildTabard msg{};
  msg.id = CHARMSG_SEND_GUILD_TABARD;
  msg.price = price;
  std::memcpy(msg.tabard, tabard.words, sizeof(msg.tabard));
  ICharSend(sizeof(msg), &msg);
}

void CharCliSetAccountDisplayName(u32 zero, const char16_t* name) {
  CharMsgDisplayName msg{};
  msg.id = CHARMSG_SEND_DISPLAY_NAME;
  msg.zero = zero;
  if (ICopyName(msg.id, msg.name, name))
    ICharSend(sizeof(msg), &msg);
}
