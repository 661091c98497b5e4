// Socket addresses and asynchronous host-name lookups.
#pragma once

#include "base/rtl/types.h"

// The 24-byte socket address kept in records and files: family 2 (IPv4,
// little-endian), the port and the address in network byte order, and 16
// zero bytes.
struct SockAddr {
  u16 family;
  u16 port;
  u32 address;
  u8 zero[16];
};
static_assert(sizeof(SockAddr) == 24);

constexpr u16 SOCKADDR_FAMILY_IPV4 = 2;

// Parses a dotted IPv4 address ("10.1", "0x7f.0.0.1"; each number in any C
// base, below 256), optionally followed by ':' and a port; the default port
// otherwise. The address 0.0.0.0 and ports outside 1..65535 fail.
bool AddrFromString(SockAddr* addr, const char16_t* text, unsigned defaultPort);
// Format 0: the address; format 1: address and port. Returns the characters
// written.
unsigned AddrToString(const SockAddr* addr, char16_t* out, unsigned chars, unsigned format);
// A total order for sorting: the address words, then the ports, each read in
// memory order.
int AddrCompare(const SockAddr* a, const SockAddr* b);
bool AddrIsEqualIp(const SockAddr* a, const SockAddr* b);
unsigned AddrGetPort(const SockAddr* addr);
void AddrSetPort(SockAddr* addr, unsigned port);
// The record for an address in host order (127.0.0.1 is 0x7F000001).
void AddrFromIpv4(SockAddr* addr, u32 hostOrderAddress, unsigned port);
u32 AddrGetIpv4(const SockAddr* addr);

// A lookup's result: the addresses of the host, each with the requested
// port; no array when the lookup failed or was cancelled. The array lives
// only during the call.
using AddrLookupProc = void (*)(u32 userData, const char16_t* name, unsigned count,
                                const SockAddr* addrs);

// Resolves "host" or "host:port" (a port that is not 0 wins over the default)
// on the lookup thread "ExeLookup", where the completion runs.
void AddrLookup(u32* cancelId, AddrLookupProc lookupProc, const char16_t* name,
                unsigned defaultPort, u32 userData);
// Cancels the pending lookups of a completion (any, for null) with a cancel
// id (any, for 0); each completes with no addresses on the lookup thread.
void AddrLookupCancel(AddrLookupProc lookupProc, u32 cancelId);
// Ends the lookup thread, waiting at most the time-out for it; lookups still
// pending complete as failed.
void AddrShutdown(u32 timeoutMs);
