// Interfaces between the parts of the network client: server connections
// (gcconn), the connection-event router and the game connection (gcsrv),
// the login connection (gcauth), requests and the API (gcapi), and the
// login-library bridge (gcportal). Everything here except the socket and
// lookup callbacks of gcconn runs on the thread that pumps the client's
// event context.
#pragma once

#include <vector>

#include "base/os/net/addr.h"
#include "base/rtl/types.h"

struct CSocket;
struct EventContext;
struct MsgConn;
struct MsgQueue;

// Posted connection events.
enum : u32 {
  GCSRV_EVENT_FAILED = 4,
  GCSRV_EVENT_CONNECTED = 5,
  GCSRV_EVENT_DISCONNECTED = 6,
  GCSRV_EVENT_DESTROY = 7,
  GCSRV_EVENT_DATA = 8,
  GCSRV_EVENT_LOOKUP_DONE = 9,
};

constexpr u32 GC_PROTOCOL_GAME = 0;
constexpr u32 GC_PROTOCOL_AUTH = 3;
constexpr u32 GC_SEED_BYTES = 20;
constexpr u32 GC_CONNECTED_RECORD_BYTES = 60;

// Connection codes given to the protocol handlers.
enum : int { GC_CONN_FAILED = 0, GC_CONN_CONNECTED, GC_CONN_DISCONNECTING, GC_CONN_DESTROYED, GC_CONN_DATA };

// The connected record of event 5 (60 bytes on the wire of the event queue).
struct GcConnectedRecord {
  u32 socket;  // the socket's handle in the attempt table (see GcConnSocket)
  u32 attempt;
  SockAddr address;
  u32 protocol;
  u32 attemptId;
  u8 seed[GC_SEED_BYTES];
};
static_assert(sizeof(GcConnectedRecord) == GC_CONNECTED_RECORD_BYTES);

using GcConnEventProc = int (*)(int code, CSocket* socket, u32 bytes, const void* data, void** slot);

// ---- gcarchive: the client's records in the default data archive ----
// File 2 holds the machine id (stream 1) and the login server's last
// address (stream 2); file 10 is the data file the login server keeps
// current.
constexpr u32 GC_FILE_CLIENT_RECORDS = 2;
constexpr u8 GC_STREAM_MACHINE_ID = 1;
constexpr u8 GC_STREAM_AUTH_ADDRESS = 2;
constexpr u8 GC_STREAM_LOGIN_LIBRARY = 3;  // the login library's version: u32 bytes, u32 CRC
constexpr u32 GC_FILE_SERVER_DATA = 10;
constexpr u32 GC_FILE_LOGIN_LIBRARY = 376457;
constexpr u32 GC_MACHINE_ID_RECORD_BYTES = 24;
constexpr u32 GC_ADDRESS_RECORD_BYTES = 28;
// Reads a whole stream: false when there is no default archive or no such
// stream; damaged data read as 0 bytes.
bool GcArchiveRead(u32 fileId, u8 stream, std::vector<u8>* data);
// Replaces a stream (stream 0 is the file's data); false when it cannot be
// written (logged unless there is no default archive).
bool GcArchiveWrite(u32 fileId, u8 stream, const void* data, u32 bytes);
bool GcArchiveDelete(u32 fileId);
// Seconds since 1970 by the context's clock.
u32 GcUnixNow();

// ---- gcconn: server connections ----
void GcConnInitialize(u32 port, EventContext* context);
bool GcConnStart(u32 dnsIndex, const SockAddr& address);
void GcConnConnect(u32 protocol, const SockAddr& address, const void* firstBytes, u32 count);
s32 GcConnGetAuthError();
void GcConnDisconnect(u32 protocol);
// The router takes the reference of a connected attempt: its socket (null
// when gone).
CSocket* GcConnTakeRoute(u32 attemptId);
// At shutdown, after the router's records are gone: drops the references of
// connected events the router never handled.
void GcConnReleaseUnrouted();
void GcConnRelease(u32 attemptId);
void GcConnSaveAddress(const SockAddr& address);
SockAddr GcAuthGetCachedAddress();
void GcConnShutdown();
// Waits until no socket or lookup callback is outstanding, at most the
// time-out; false when it ran out.
bool GcConnWaitIdle(u32 timeoutMs);
void GcConnSetAuthServer(const char16_t* text);
void GcConnReset();

// ---- gcsrv: router and game connection ----
void GcSrvRegister();
void GcSrvUnregister();
void GcSrvShutdownSockets();
void GcSrvDestroyAll();
void GcGameRegisterMessages();
void GcGameUnregisterMessages();
void GcGameConnect(u32 transId, const SockAddr& address, const void* hello, u32 bytes);
s32 GcGameGetError();
bool GcGameIsConnecting();
void GcGameClose();
MsgConn* GcGameGetConn();
int GcGameOnConnEvent(int code, CSocket* socket, u32 bytes, const void* data, void** slot);

// ---- gcauth: login connection ----
void GcAuthRegisterMessages();
void GcAuthUnregisterMessages();
int GcAuthOnConnEvent(int code, CSocket* socket, u32 bytes, const void* data, void** slot);
s32 GcAuthGetError(u32* connId);
bool GcAuthIsLoggedIn();
bool GcAuthConnect(u32 dnsIndex);
void GcAuthLogout(u32 value);
u32 GcAuthGetLanguage();
void GcAuthSetLanguage(u32 language);
u32 GcAuthGetServerValue();
// The machine id: read from its record in the archive at the first use, or
// made and recorded anew.
const u8* GcAuthGetMachineGuid();
// Forgets the id read, so the next use reads the record again (shutdown).
void GcAuthForgetMachineGuid();
// Senders: the message struct, sent on the current login connection.
void GcAuthSend(u32 bytes, const void* msg);
bool GcAuthHasConn();

// ---- gcapi: requests and the API's state ----
EventContext* GcApiGetContext();
MsgQueue* GcApiGetQueue();
void GcApiPump();
void GcApiCancel(u32 mask);
bool GcApiCompleteRequest(u32 transId, s32 error);
void GcApiPostConnectionState();
void GcApiPost(u32 type, const void* data, u32 bytes);
void GcApiOnServerHello(u32 value);
void GcApiOnDataFileDone();
// Login-message handlers of the API (message struct as received).
int GcApiOnAuthMessage(u32 id, const void* msg);
void GcApiOnLatency(u32 ms);
void GcApiClearLatency();
// Login-library notices.
void GcApiOnPortalNotify(u32 code, u32 unused, const void* notice);

// ---- gcportal: login-library bridge ----
bool GcPortalLoad(const char16_t* portalText, bool* fatal);
// Tests: the next loads find no library (as when the archive lacks it).
void GcPortalSetMissingForTests(bool missing);
// Tests: the home territory that the next login would report.
void GcApiSetHomeTerritoryForTests(u32 territory);
// Where the library is written (null: the program's folder).
void GcPortalSetLibraryFolder(const char* folder);
void GcPortalUnload();
bool GcPortalIsLoaded();
void GcPortalLogin(const char16_t* email, const char16_t* password, u32 language);
void GcPortalCancelLogin();
const u8* GcPortalGetUserId();
void GcPortalListGameAccounts();
void GcPortalRequestGameToken(const char16_t* accountName);
void GcPortalStartCleanup();
void GcPortalLoginSecondaryAuth(const char16_t* code, u32 remember);
void GcPortalGetGameAccountList(void* record16);
