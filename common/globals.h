// Process-wide objects of the shared services. The pointers to the hub, the servers
// and the views are declared by their owners' headers.
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

class CServerConfig;

// The one configuration object; set by its constructor before any thread starts
// and cleared by its destructor. Read from any thread while the object lives.
extern CServerConfig* g_pServerConfig;

// Markers around every JSON text of the recognition-service link.
inline constexpr std::string_view kMsgHead = "###";
inline constexpr std::string_view kMsgTail = "%%%";

// Key pairs of the HTTP text recognition: filled by the key set-up at start-up,
// before any thread starts, and only read afterwards.
extern std::vector<std::string> g_vecAppKeys;
extern std::vector<std::string> g_vecHmacKeys;
extern std::atomic<int> g_nKeyCount;  // 0 until the key set-up
extern std::atomic<int> g_nKeyIndex;  // -1 until a call picks a pair; any thread

// Process-wide DES key block and its sixteen round keys (common/des.h); all bits 0
// at start. No lock: whoever sets a key must not run beside another such caller.
extern std::bitset<64> g_desKey;
extern std::array<std::bitset<48>, 16> g_desSubKeys;
