// Guild transactions: numbered requests of the guild window and the report
// of their results (a chat line on success, a message dialog on failure).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/text/text.h"
#include "game/comm/commcli.h"
#include "game/guild/cli/guildcli.h"
#include "game/ui/game/guild/guild.h"
#include "game/ui/uiapi.h"
#include "game/ui/uierror.h"

namespace guildtransaction_impl {

constexpr u32 DIALOG_CHILD = 0xFFFF;  // a dialog of the root, beside any other

struct Transaction {
  u32 type;
  u32 id;
  char16_t name[GUILD_TRANSACTION_NAME_CHARS];
};

struct Manager {
  u32 nextId = 1;
  std::vector<Transaction> pending;
};

Manager* s_transactionMgr = nullptr;
void (*s_soundProc)(u32) = nullptr;

// By type: the success text and the type's name text.
constexpr u32 SUCCESS[TRANSACTIONS] = {0,     1836,  1837, 27934, 1846, 1845, 27935,
                                       27932, 27933, 1840, 1841,  1847, 1848, 1849,
                                       27936, 27937, 1851, 27938, 27939};
constexpr u32 NAMES[TRANSACTIONS] = {0,   595, 596, 605, 593, 592, 599, 594, 607, 598,
                                     600, 602, 603, 604, 610, 624, 606, 27532, 27533};

struct Failure {
  u32 result, text;
};
// The specific failure texts of a type; an empty result list with a
// fallback (type 3) answers every other result with it.
struct FailureRow {
  std::vector<Failure> texts;
  u32 otherwise;  // 0: the generic text
};

const FailureRow& FailuresOf(u32 type) {
  static const FailureRow NONE = {{}, 0};
  static const FailureRow ROWS[TRANSACTIONS] = {
      NONE,
      {{{25, 619}, {26, 620}, {29, 621}}, 0},                                         // 1
      {{{25, 622}, {26, 623}}, 0},                                                    // 2
      {{{10, 1852}, {19, 643}}, 641},                                                 // 3
      {{{3, 34372}, {17, 642}}, 0},                                                   // 4
      {{{17, 1835}}, 0},                                                              // 5
      {{{3, 1842}, {4, 32230}, {5, 1843}, {6, 32926}, {7, 28236}, {13, 28234},
        {15, 28235}, {22, 31698}, {23, 28237}, {25, 632}}, 0},                        // 6
      {{{3, 34372}, {17, 642}}, 0},                                                   // 7
      {{{17, 1835}}, 0},                                                              // 8
      {{{12, 629}, {14, 625}, {15, 626}, {16, 628}, {18, 627}, {21, 630}, {23, 631},
        {25, 632}, {26, 633}}, 0},                                                    // 9
      {{{12, 629}, {14, 625}, {15, 626}, {16, 628}, {18, 627}, {21, 630}, {23, 631},
        {25, 632}, {26, 633}}, 0},                                                    // 10
      {{{19, 643}, {25, 634}, {26, 635}}, 0},                                         // 11
      {{{13, 28239}, {25, 28238}}, 0},                                                // 12
      {{{19, 643}, {25, 634}, {26, 635}}, 0},                                         // 13
      {{{20, 28240}}, 0},                                                             // 14
      {{{19, 643}, {20, 28241}}, 0},                                                  // 15
      {{{25, 637}, {26, 638}, {29, 639}}, 0},                                         // 16
      {{{17, 1838}, {25, 1839}}, 0},                                                  // 17
      {{{17, 27928}, {25, 27929}}, 0},                                                // 18
  };
  return type < TRANSACTIONS ? ROWS[type] : NONE;
}

std::u16string FailureMessage(const Transaction& t, u32 result) {
  const u32 text = GuildTransactionFailureText(t.type, result);
  if (text != GUILD_TEXT_FAILURE_GENERIC)
    return TextEncodeParams(text, TEXT_PARAM_STR1, t.name);
  const std::u16string typeName = TextEncode(GuildTransactionNameText(t.type));
  return TextEncodeParams(GUILD_TEXT_FAILURE_GENERIC, TEXT_PARAM_CODED1, typeName.c_str(),
                          TEXT_PARAM_STR1 + 1, t.name, TEXT_PARAM_NUM1, result);
}

void Report(const Transaction& t, u32 result) {
  if (result == 0) {
    const u32 text = GuildTransactionSuccessText(t.type);
    const std::u16string line =
        t.name[0] ? TextEncodeParams(text, TEXT_PARAM_STR1, t.name) : TextEncode(text);
    CommCliPostText(COMM_TYPE_NOTICE, line.c_str());
    if (t.type == 5)
      GuildPlaySound(GUILD_SOUND_JOINED);
    return;
  }
  const std::u16string text = FailureMessage(t, result);
  UiMessageDialogCreate(0, DIALOG_CHILD, text.c_str(), false, false);
}

// Calls the guild client's request of a type.
void Request(u32 type, unsigned_ptr operand, u32 id) {
  const auto* name = reinterpret_cast<const char16_t*>(operand);
  const u32 index = u32(operand);
  switch (type) {
    case 1: return GuildCliRequestLeaderAction(name, id);
    case 2: return GuildCliRequestTransferLeader(name, id);
    case 3:
    case 15: return GuildCliSendTransaction(id);
    case 4:
    case 5: return GuildCliAcceptInvite(index, id);
    case 6: return GuildCliInviteGuildByName(name, id);
    case 7:
    case 8: return GuildCliDeclineInvite(index, id);
    case 9: return GuildCliInviteGuestByName(name, id);
    case 10: return GuildCliInviteMemberByName(name, id);
    case 11: return GuildCliMemberAction(name, id);
    case 12: return GuildCliAllianceGuildRequest(index, id);
    case 13: return GuildCliKickMember(name, id);
    case 14: return GuildCliLeaveAlliance(id);
    case 16: return GuildCliAllianceInvite(name, id);
    case 17: return GuildCliAllianceLeave(name, id);
    case 18: return GuildCliAllianceKick(name, id);
  }
}

}  // namespace guildtransaction_impl

using namespace guildtransaction_impl;

void GuildTransactionMgrCreate() {
  ASSERTMSG(!s_transactionMgr, "!s_transactionMgr");
  if (s_transactionMgr)
    return;
  s_transactionMgr = new Manager;
  s_transactionMgr->pending.reserve(3);
}

void GuildTransactionMgrDestroy() {
  delete s_transactionMgr;
  s_transactionMgr = nullptr;
}

bool GuildTransactionMgrExists() {
  return s_transactionMgr != nullptr;
}

u32 GuildTransactionPendingCount() {
  return s_transactionMgr ? u32(s_transactionMgr->pending.size()) : 0;
}

u32 GuildTransactionStart(u32 type, unsigned_ptr operand, const char16_t* name) {
  ASSERTMSG(type > TRANSACTION_NONE && type < TRANSACTIONS,
            "type > TRANSACTION_NONE && type < TRANSACTIONS");
  ASSERTMSG(!(type == 3 || type == 14 || type == 15) || !operand, "!operand");
  if (!s_transactionMgr || type <= TRANSACTION_NONE || type >= TRANSACTIONS)
    return 0;
  Manager* mgr = s_transactionMgr;
  const u32 id = mgr->nextId++;
  Transaction t{type, id, {}};
  for (u32 i = 0; name && i + 1 < GUILD_TRANSACTION_NAME_CHARS && name[i]; ++i)
    t.name[i] = name[i];
  mgr->pending.push_back(t);
  Request(type, operand, id);
  // A refusal the guild client makes itself arrives inside the call.
  if (s_transactionMgr != mgr)
    return 0;
  const bool pending = std::any_of(mgr->pending.begin(), mgr->pending.end(),
                                   [id](const Transaction& p) { return p.id == id; });
  return pending ? id : 0;
}

void GuildTransactionMgrComplete(const void* message) {
  if (!s_transactionMgr || !message)
    return;
  u32 words[2];
  std::memcpy(words, message, sizeof(words));
  auto& pending = s_transactionMgr->pending;
  auto it = std::find_if(pending.begin(), pending.end(),
                         [&](const Transaction& t) { return t.id == words[0]; });
  if (it == pending.end())
    return;
  const Transaction t = *it;
  *it = pending.back();
  pending.pop_back();
  Report(t, words[1]);
}

u32 GuildTransactionSuccessText(u32 type) {
  return type < TRANSACTIONS ? SUCCESS[type] : 0;
}

u32 GuildTransactionNameText(u32 type) {
  return type < TRANSACTIONS ? NAMES[type] : 0;
}

u32 GuildTransactionFailureText(u32 type, u32 result) {
  const FailureRow& row = FailuresOf(type);
  for (const Failure& f : row.texts)
    if (f.result == result)
      return f.text;
  if (row.otherwise)
    return row.otherwise;
  return result == 11 ? GUILD_TEXT_FAILURE_RESULT_11 : GUILD_TEXT_FAILURE_GENERIC;
}

void GuildSetSoundProc(void (*proc)(u32 fileId)) {
  s_soundProc = proc;
}

void GuildPlaySound(u32 fileId) {
  if (s_soundProc)
    return s_soundProc(fileId);
  char16_t name[8];
  FileIdToName(fileId, name);
  UiPlaySound(name, false);
}
