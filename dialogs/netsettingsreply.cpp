#include "dialogs/netsettingsreply.h"

#include <cstdio>

#include "common/helpers.h"
#include "common/log.h"
#include "dialogs/boardsetcommands.h"

namespace {
constexpr int kHeaderLen = 10;  // two unused bytes, IP, port, the two lengths
}  // namespace

std::optional<CNetSettingsReply> CNetSettingsReply::Parse(int code, const std::uint8_t* body, int length,
                                                          int capacity) {
  if (code != CBoardSetCommands::kReplyNetSettings || length <= 6) {
    return std::nullopt;
  }
  auto refuse = [&](const char* why) {
    QZLOG("Network settings reply refused: " << why << ", body " << length << " bytes");
    return std::nullopt;
  };
  if (body == nullptr || length > capacity) {
    return refuse("length outside the record");
  }
  if (length < kHeaderLen) {
    return refuse("too short for its header");
  }
  const int s = body[8];
  const int w = body[9];
  if (s > kFieldMax || w > kFieldMax) {
    return refuse("text longer than its field");
  }
  if (kHeaderLen + s + w > length) {
    return refuse("texts run past the body");
  }
  CNetSettingsReply reply;
  char ip[20];
  std::snprintf(ip, sizeof ip, "%d.%d.%d.%d", body[2], body[3], body[4], body[5]);
  reply.ipText = ip;
  reply.port = (body[6] << 8) | body[7];
  // A zero byte ends a text early, as reading the zero-filled buffer would.
  auto text = [&](int offset, int n) {
    std::string raw(reinterpret_cast<const char*>(body + offset), static_cast<std::size_t>(n));
    raw = raw.substr(0, raw.find('\0'));
    return AnsiToUtf8(raw);
  };
  reply.ssid = text(kHeaderLen, s);
  reply.password = text(kHeaderLen + s, w);
  return reply;
}
