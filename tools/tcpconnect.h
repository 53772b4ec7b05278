// Blocking loopback connect shared by the simulated peers.
#pragma once

#include <cstdint>
#include <string>

// Connects a TCP socket to host:port (numeric IPv4) with TCP_NODELAY set.
// Returns the descriptor, or -1. Any thread.
int ConnectTcp(const std::string& host, std::uint16_t port);
