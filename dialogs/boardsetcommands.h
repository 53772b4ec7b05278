// The raw board commands of the board set-up dialog, as board command text
// ("FEFE", command, length, "0000", payload), and that text turned into bytes
// for the device library. No toolkit; any thread.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class CBoardSetCommands {
 public:
  static constexpr int kCmdSerial = 0x01;
  static constexpr int kCmdNetSettings = 0x30;
  static constexpr int kCmdNetQuery = 0x31;
  // The board's answer to the query arrives as this command reply code.
  static constexpr int kReplyNetSettings = 50;

  // The network settings query for item n; "" when n is outside 1..5.
  static std::string QueryText(int n);
  // The serial number command: one byte a character, its low 8 bits.
  static std::string SerialText(const std::u16string& serial);
  // The network settings command with its sequence byte (1, 2, 3): IP octets
  // first octet first, port high byte first, the lengths, then SSID and password
  // one byte a character. The caller has checked the lengths and ranges.
  static std::string WifiText(int sequence, const std::u16string& ssid, const std::u16string& password,
                              const std::array<int, 4>& octets, int port);
  // A command text and the pause the board needs after it.
  struct PacedText {
    std::string text;
    std::chrono::milliseconds pauseAfter{0};
  };
  static constexpr std::chrono::milliseconds kWifiPause{3000};
  static constexpr std::chrono::milliseconds kSerialPause{200};
  // The network settings three times (sequence 1, 2, 3), each followed by the
  // pause, then the query for item 1 that reads them back.
  static std::vector<PacedText> WifiPlan(const std::u16string& ssid, const std::u16string& password,
                                         const std::array<int, 4>& octets, int port,
                                         std::chrono::milliseconds pause = kWifiPause);
  // The serial number followed by its pause.
  static std::vector<PacedText> SerialPlan(const std::u16string& serial,
                                           std::chrono::milliseconds pause = kSerialPause);
  // Pairs of hexadecimal digits to bytes; a pair that is not hexadecimal gives
  // FF. False (nothing in `bytes`) for an odd length, which the dialog reports
  // as kOddLengthText.
  static bool TextToBytes(const std::string& text, std::vector<std::uint8_t>& bytes);
  static constexpr const char* kOddLengthText = "命令长度错误!";
};
