// What the board network list sends, decided without a window: the text frame
// with its colour entries, a colour entry, the Wi-Fi, start-mode and lock
// frames, and the colour table. Frames are board command texts (hexadecimal).
// A refusal carries the message the operator sees; nothing is sent then.
// Every function is thread safe (no state).
#pragma once

#include <array>
#include <optional>
#include <string>

namespace usernet {

// Messages shown by the list.
inline constexpr const char* kMsgEmptyText = "发送内容不能为空!";
inline constexpr const char* kMsgTooManyColours = "颜色数目超出!";
// A text whose GBK form does not fit the frame's one-byte length.
inline constexpr const char* kMsgTextTooLong = "发送内容超出255字节!";
// Colour entries that are not pairs of hexadecimal digits.
inline constexpr const char* kMsgBadColours = "颜色格式错误!";
// A colour position that does not fit the entry's seven bits.
inline constexpr const char* kMsgBadColourPosition = "颜色位置超出127!";

// The integer value of an edit's text as the desktop did it: leading blanks, an
// optional sign, then decimal digits; no digits give 0. Saturates at the int range.
int ParseInt(const std::wstring& text);

// Text frame (command 0x57).
struct tagTextFrameInput {
  std::wstring text;          // as typed; "\r\n" becomes "\n"
  std::wstring colourCount;   // the count edit, taken as it stands
  std::wstring colourEntries; // the entries edit: 6 hexadecimal digits per entry
  bool large = true;          // "大"
  int position = 0;           // 0 "中部", 1 "底部", 2 "中部顶行"
};
struct tagFrameResult {
  std::string frame;    // empty: nothing to send
  std::string message;  // not empty: show it, send nothing
};
tagFrameResult BuildTextFrame(const tagTextFrameInput& input);

// One colour entry for position (from 1) with a four-digit code, for the text
// or the background. Returns the new entries text and count, or nothing when
// the entry is ignored (position below 1, a code that is not four hexadecimal
// digits); a position over 127 is refused with kMsgBadColourPosition.
struct tagColourEntryResult {
  bool added = false;
  std::wstring entries;
  std::wstring count;
  std::string message;
};
tagColourEntryResult AddColourEntry(const std::wstring& position, const std::wstring& code, bool background,
                                    const std::wstring& entries, const std::wstring& count);

// Wi-Fi frame (command 0x30): server address and port, SSID and password, each
// UTF-16 unit as its low 8 bits (a character above U+FFFF is two). The port is
// sent as its low 16 bits.
std::string BuildNetFrame(const std::wstring& ssid, const std::wstring& password, const std::array<int, 4>& ip,
                          int port);
// Start-mode frame (command 0x54) from the configuration dialog's start mode
// (0 "无", 1 "Wifi", 2 "NB"): sends 0, 2 or 3.
std::string BuildStartModeFrame(int startMode);
// Lock frame (command 0x63).
std::string BuildLockFrame(bool lock);

// The colour table of the colour list: name and RGB565 code.
struct tagColourName {
  const char* name;
  const char* code;
};
inline constexpr std::array<tagColourName, 9> kColourTable{{
    {"空", "   "},
    {"白色", "FFFF"},
    {"红色", "F800"},
    {"绿色", "07E0"},
    {"蓝色", "001F"},
    {"黑色", "0000"},
    {"黄色", "FFE0"},
    {"青色", "07FF"},
    {"灰色", "8410"},
}};

// The two text templates.
inline constexpr const char* kTemplateNB = "小学语文四年级下册第一单元(1)<桂林山水>";
inline constexpr const char* kTemplateWifi = " A  B  C  D  E  F";

}  // namespace usernet

namespace cfgone {
struct tagCfgOneValues;
}

namespace usernet {
// What the "配置" button sends for the configuration dialog's values: the
// start-mode frame in start mode, else the Wi-Fi frame.
std::string BuildConfigFrame(const cfgone::tagCfgOneValues& values);
}  // namespace usernet
