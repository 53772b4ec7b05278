#include "dialogs/boardsetcommands.h"

#include <cctype>
#include <cstdio>

#include "common/helpers.h"

namespace {
std::string Head(int cmd, std::size_t length) {
  char head[16];
  std::snprintf(head, sizeof head, "FEFE%02X", cmd & 0xFF);
  return head + WordToHex(static_cast<std::uint16_t>(length & 0xFFFF)) + "0000";
}

std::string Byte(int value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x", value & 0xFF);
  return text;
}

std::string LowBytes(const std::u16string& text) {
  std::string hex;
  for (char16_t c : text) {
    hex += Byte(static_cast<int>(c));
  }
  return hex;
}
}  // namespace

std::string CBoardSetCommands::QueryText(int n) {
  if (n < 1 || n > 5) {
    return {};
  }
  return Head(kCmdNetQuery, 1) + Byte(n);
}

std::string CBoardSetCommands::SerialText(const std::u16string& serial) {
  return Head(kCmdSerial, serial.size()) + LowBytes(serial);
}

std::string CBoardSetCommands::WifiText(int sequence, const std::u16string& ssid, const std::u16string& password,
                                        const std::array<int, 4>& octets, int port) {
  std::string text = Head(kCmdNetSettings, ssid.size() + password.size() + 10) + Byte(sequence) + Byte(1);
  for (int octet : octets) {
    text += Byte(octet);
  }
  text += Byte(port >> 8) + Byte(port);
  text += Byte(static_cast<int>(ssid.size())) + Byte(static_cast<int>(password.size()));
  return text + LowBytes(ssid) + LowBytes(password);
}

std::vector<CBoardSetCommands::PacedText> CBoardSetCommands::WifiPlan(const std::u16string& ssid,
                                                                      const std::u16string& password,
                                                                      const std::array<int, 4>& octets, int port,
                                                                      std::chrono::milliseconds pause) {
  std::vector<PacedText> plan;
  for (int sequence = 1; sequence <= 3; ++sequence) {
    plan.push_back({WifiText(sequence, ssid, password, octets, port), pause});
  }
  plan.push_back({QueryText(1), std::chrono::milliseconds(0)});
  return plan;
}

std::vector<CBoardSetCommands::PacedText> CBoardSetCommands::SerialPlan(const std::u16string& serial,
                                                                        std::chrono::milliseconds pause) {
  return {{SerialText(serial), pause}};
}

bool CBoardSetCommands::TextToBytes(const std::string& text, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (text.size() % 2 != 0) {
    return false;
  }
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const auto hi = static_cast<unsigned char>(text[i]);
    const auto lo = static_cast<unsigned char>(text[i + 1]);
    if (std::isxdigit(hi) == 0 || std::isxdigit(lo) == 0) {
      bytes.push_back(0xFF);
      continue;
    }
    bytes.push_back(static_cast<std::uint8_t>(HexToInt(std::string_view(text).substr(i, 2))));
  }
  return true;
}
