// The board's answer to the network settings query (command reply code 50),
// read only after its lengths were checked against the body. No toolkit; any
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct CNetSettingsReply {
  // The board keeps the SSID and the password each in a 64-byte zero-filled
  // field: this many bytes at most, one a character.
  static constexpr int kFieldMax = 63;

  std::string ssid;      // UTF-8, read from the board's ANSI text
  std::string password;  // UTF-8
  std::string ipText;    // "%d.%d.%d.%d"
  int port = 0;

  // The fields of a code-50 reply; nullopt for another code, a body of 6 bytes
  // or less, or lengths that do not fit: a body too short for its header or for
  // the SSID and password it announces, texts longer than the 63 bytes a field
  // holds, or a length outside the record. Refusals of code-50 replies are
  // logged with the reason.
  static std::optional<CNetSettingsReply> Parse(int code, const std::uint8_t* body, int length, int capacity);
};
