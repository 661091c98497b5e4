// The login library: logs in to the account service with an e-mail and a
// password, lists the account's game accounts and hands out one-time game
// tokens. Every call returns at once; the answers come as notices through
// the registered procedure, on the library's own thread.
//
// Notice record (ours, 64-bit): i16 result at 0 (0 = success), three u16
// status words at 2, then from 8: code 2 the 16-byte game token; code 4 a
// pointer to the array of game-account names at 8 and the u32 count at 16
// (valid until the next call into the library); code 1 a u32 at 8.
// GetGameAccountList fills a 16-byte record: the names pointer at 0, the u32
// count at 8.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t PORTAL_NOTICE_BYTES = 24;
constexpr std::uint32_t PORTAL_NOTICE_NAMES_OFFSET = 8;
constexpr std::uint32_t PORTAL_NOTICE_COUNT_OFFSET = 16;

enum EPortalNotify : std::uint32_t {
  PORTAL_NOTIFY_LOGIN = 0,
  PORTAL_NOTIFY_SECONDARY_AUTH = 1,
  PORTAL_NOTIFY_GAME_TOKEN = 2,
  PORTAL_NOTIFY_GAME_ACCOUNTS = 4,
};

using PortalNotifyProc = void (*)(std::uint32_t code, std::uint32_t unused, const void* notice);

// The twelve entry points, resolved by the client in this order.
struct PortalApi {
  std::uint32_t (*Initialize)(std::uint32_t port);
  std::uint32_t (*InitializeWithParams)(std::uint32_t one, std::uint32_t zero, const void* addr24,
                                        std::uint32_t port, const char16_t* productCode);
  void (*StartCleanup)();
  void (*Destroy)();
  void (*RegisterNotify)(PortalNotifyProc proc, std::uint32_t zero);
  void (*Login)(const char16_t* email, const char16_t* password, const char16_t* langTag);
  void (*LoginSecondaryAuth)(const char16_t* code, std::uint32_t remember);
  const std::uint8_t* (*GetUserId)();
  void (*ListGameAccounts)(const char16_t* productCode);
  void (*RequestGameToken)(const char16_t* productCode, const char16_t* accountName);
  void (*CancelLogin)();
  void (*GetGameAccountList)(void* record16);
};

// The library's entry points (an in-process table: the library is linked in).
const PortalApi* PortalGetApi();

// The account service's long-term public key (32 bytes) that the key
// exchange must verify; nullptr goes back to the default, read at the next
// connection from `AccountServiceKey = <64 hex digits>` in login.ini beside
// the program. With no usable key no connection is made and a log-in fails
// with result 50, as does one whose peer fails the check.
void PortalSetAccountServiceKey(const std::uint8_t* key);
