#include "common/globals.h"

CServerConfig* g_pServerConfig = nullptr;

std::vector<std::string> g_vecAppKeys;
std::vector<std::string> g_vecHmacKeys;
std::atomic<int> g_nKeyCount{0};
std::atomic<int> g_nKeyIndex{-1};

std::bitset<64> g_desKey;
std::array<std::bitset<48>, 16> g_desSubKeys;
