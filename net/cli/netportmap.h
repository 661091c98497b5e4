// The port map setting shared by the client and the stand-in servers: the
// client's fixed ports (6112, 80) mapped to ports an unprivileged process
// may use. Text form: "6112=16112, 80=16080" (a target of 0 lets a server
// pick a free port).
#pragma once

#include <cstdint>
#include <map>

// False on malformed text (nothing is returned then).
bool NetPortMapParse(const char* text, std::map<std::uint16_t, std::uint16_t>* map);
// Parses the text and applies it to the socket layer's port map.
bool NetCliApplyPortMap(const char* text);
