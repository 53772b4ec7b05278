// The network-settings reply as the board set-up dialog reads it, shared by the
// targets that reach it: what the parser hands back must fit the fields it fills.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "dialogs/netsettingsreply.h"

namespace qzfuzz {

// False when an accepted reply breaks the parser's contract.
inline bool NetReplyHolds(int code, const std::uint8_t* body, int length, int capacity) {
  const auto reply = CNetSettingsReply::Parse(code, body, length, capacity);
  if (!reply) return true;
  // 63 bytes of GBK become at most three UTF-8 bytes each.
  if (reply->ssid.size() > 63 * 3 || reply->password.size() > 63 * 3) return false;
  if (reply->ssid.find('\0') != std::string::npos || reply->password.find('\0') != std::string::npos) return false;
  if (reply->port < 0 || reply->port > 65535) return false;
  int a = -1, b = -1, c = -1, d = -1;
  char tail = 0;
  if (std::sscanf(reply->ipText.c_str(), "%d.%d.%d.%d%c", &a, &b, &c, &d, &tail) != 4) return false;
  for (const int part : {a, b, c, d}) {
    if (part < 0 || part > 255) return false;
  }
  return length <= capacity;
}

}  // namespace qzfuzz
