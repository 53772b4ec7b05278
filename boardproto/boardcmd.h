// The board link's frame forms: command frames (FE FE, command, 16-bit big-endian
// length, a checksum field the receiver ignores, payload), 10-byte pen frames
// (FD FE ...), and the hexadecimal text form in which every command to a board is
// composed before the board server turns it into bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace boardcmd {

// Pen frame kinds (frame byte 2, bits 0-1).
enum PenKind : int { kKindNone = 0, kKindKey = 1, kKindPos = 2, kKindCounter = 3 };
// Position sub-codes (frame byte 3, bits 0-3).
enum PenSub : int { kSubOut = 0, kSubTouch = 1, kSubRange = 2 };

// Board commands the server reads.
inline constexpr int kCmdBoardId = 0x03;
inline constexpr int kCmdReply = 0x0E;
inline constexpr int kCmdStrength = 0x1E;
inline constexpr int kCmdModeSize = 0x61;
inline constexpr int kCmdLFlag = 0x65;
// The network settings command the server sends: it carries a Wi-Fi password.
inline constexpr int kCmdNetwork = 0x30;

// A command frame's bytes.
std::vector<std::uint8_t> MakeCmdFrame(int cmd, const std::uint8_t* payload, int length);
std::vector<std::uint8_t> MakeCmdFrame(int cmd, const std::string& payload);
// The mode-and-size payload (13 bytes) and its frame.
std::vector<std::uint8_t> MakeModeSizeFrame(int mode, int xRange, int yRange, int pressureRange, int nextSeq,
                                            int apply = 0);
// A 10-byte pen frame; bitsA and bitsB go to the upper bits of bytes 2 and 3.
std::vector<std::uint8_t> MakePenFrame(int kind, int sub, int x, int y, int p, int bitsA = 0, int bitsB = 0);
std::vector<std::uint8_t> MakeKeyFrame(int sub, int hardKey, int softKey, int p);
std::vector<std::uint8_t> MakeCounterFrame(std::uint32_t counter);

// Sent bytes for the data log: lower-case hexadecimal pairs, except that every
// password byte of a network frame (command 0x30, found at any offset) is written
// "**". The bytes themselves are not changed. Any thread.
std::string SendLogHex(const std::uint8_t* data, std::size_t length);


}  // namespace boardcmd
