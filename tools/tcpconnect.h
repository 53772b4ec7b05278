// Blocking loopback connect shared by the simulated peers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Connects a TCP socket to host:port (numeric IPv4) with TCP_NODELAY set.
// Returns the descriptor, or -1. Any thread.
int ConnectTcp(const std::string& host, std::uint16_t port);

// Sends every byte (retrying after signals) without raising SIGPIPE.
// Returns false once the peer is gone. Any thread.
bool SendAllTcp(int fd, const std::uint8_t* data, std::size_t size);
