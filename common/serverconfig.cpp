#include "common/serverconfig.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

#include "common/globals.h"
#include "common/helpers.h"
#include "platform/clock.h"

namespace {

const std::wstring kSysInfo = L"SysInfo";
const std::wstring kKeyInfo = L"KeyInfo";
const std::wstring kBoardInfo = L"BoardInfo";

std::string Hex2(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x", value & 0xFF);
  return text;
}

const char* OnOff(bool on) { return on ? "01" : "00"; }

bool IsByte(int value) { return value >= 0 && value <= 255; }

// Index n when the key is "Item_<n>" exactly as "Item_%d" prints n >= 0, else -1.
long long ItemIndex(const std::wstring& key) {
  static const std::wstring prefix = L"item_";
  if (key.size() <= prefix.size() || key.size() > prefix.size() + 10) return -1;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    wchar_t c = key[i];
    if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
    if (c != prefix[i]) return -1;
  }
  const std::wstring digits = key.substr(prefix.size());
  if (digits.size() > 1 && digits[0] == L'0') return -1;
  long long n = 0;
  for (wchar_t c : digits) {
    if (c < L'0' || c > L'9') return -1;
    n = n * 10 + (c - L'0');
  }
  return n;
}

// Items "Item_<first>" .. "Item_<first + count - 1>" of a section in index order,
// each the first of its name, as one lookup per index would find them; walking the
// section instead keeps a huge Count from stalling the start-up.
std::vector<std::wstring> ReadItems(const CIniFile& ini, const std::wstring& section, int first,
                                    int count) {
  std::map<long long, std::wstring> items;
  if (count <= 0) return {};
  for (const auto& [key, value] : ini.GetSectionEntries(section)) {
    const long long n = ItemIndex(key);
    if (n >= first && n < static_cast<long long>(first) + count) items.emplace(n, value);
  }
  std::vector<std::wstring> values;
  for (auto& [n, value] : items) values.push_back(std::move(value));
  return values;
}

}  // namespace

CServerConfig::CServerConfig()
    : m_nStartTime(EpochMillis()), m_nStartTick(GetTickCount()) {
  g_pServerConfig = this;
}

CServerConfig::~CServerConfig() {
  if (g_pServerConfig == this) g_pServerConfig = nullptr;
}

void CServerConfig::SetIniPath(const std::wstring& path) { m_iniFile.SetFileName(path); }

void CServerConfig::ReadConfig() {
  std::wstring param;
  m_iniFile.GetString(kSysInfo, L"WorkPath", m_strWorkPath);
  m_nLocalWFPort = m_iniFile.GetInt(kSysInfo, L"LocalWFPort");
  m_nCenterPort = m_iniFile.GetInt(kSysInfo, L"CenterPort");
  m_iniFile.GetString(kSysInfo, L"RemoteIP", m_strRemoteIP);
  m_nRemotePort = m_iniFile.GetInt(kSysInfo, L"RemotePort");
  m_nState = m_iniFile.GetInt(kSysInfo, L"State");
  m_iniFile.GetString(kSysInfo, L"InputPath", m_strInputPath);
  m_iniFile.GetString(kSysInfo, L"Param", param);
  m_strParam = WideToAnsi(param);
  m_bGreetingCmd.store((m_nState & 8) != 0);

  m_strWorkPath = TrimW(m_strWorkPath);
  m_strRemoteIP = TrimW(m_strRemoteIP);
  m_strInputPath = TrimW(m_strInputPath);
  if (!m_strInputPath.empty()) {
    // Backslashes first, then slashes, as settings carried over from Windows expect;
    // the separator appended is ours.
    while (!m_strInputPath.empty() && m_strInputPath.back() == L'\\') m_strInputPath.pop_back();
    while (!m_strInputPath.empty() && m_strInputPath.back() == L'/') m_strInputPath.pop_back();
    m_strInputPath += L'/';
  }
  ReadKeyInfo();

  std::wstring text;
  m_iniFile.GetString(L"Recognition", L"Sign", text);
  m_strRecognitionSign = WideToUtf8(text);
  for (int i = 0; i < 2; ++i) {
    const std::wstring section = L"ClassPreset" + std::to_wstring(i + 1);
    tagClassPreset& preset = m_presets[i];
    m_iniFile.GetString(section, L"SSID", preset.strSSID);
    m_iniFile.GetString(section, L"Password", preset.strPassword);
    m_iniFile.GetString(section, L"ServerIP", text);
    preset.strServerIP = TrimW(text);
    preset.nServerPort = m_iniFile.GetInt(section, L"ServerPort");
  }
  const std::wstring http = L"HttpRecognition";
  m_iniFile.GetString(http, L"Host", text);
  m_strHttpHost = WideToUtf8(TrimW(text));
  m_iniFile.GetString(http, L"TextAppKey", text);
  m_strTextAppKey = WideToAnsi(TrimW(text));
  m_iniFile.GetString(http, L"TextHmacKey", text);
  m_strTextHmacKey = WideToAnsi(TrimW(text));
  m_iniFile.GetString(http, L"BatchAppKey", text);
  m_strBatchAppKey = WideToAnsi(TrimW(text));
  m_iniFile.GetString(http, L"BatchHmacKey", text);
  m_strBatchHmacKey = WideToAnsi(TrimW(text));
  const int timeout = m_iniFile.GetInt(http, L"BatchTimeout");
  // Missing, empty, zero or negative: the default bound, never an unbounded call.
  m_nBatchTimeout = timeout > 0 ? timeout : 300;

  // Missing, zero or negative: the default; a bound is never switched off.
  const std::wstring limits = L"Limits";
  const tagServerLimits defaults;
  const auto bound = [&](const wchar_t* key, int fallback) {
    const int value = m_iniFile.GetInt(limits, key);
    return value > 0 ? value : fallback;
  };
  tagServerLimits read;
  read.nPenFramesPerSecond = bound(L"PenFramesPerSecond", defaults.nPenFramesPerSecond);
  read.nBoardPointsMax = bound(L"BoardPointsMax", defaults.nBoardPointsMax);
  read.nMeetingsPerClient = bound(L"MeetingsPerClient", defaults.nMeetingsPerClient);
  read.nMembersPerMeeting = bound(L"MembersPerMeeting", defaults.nMembersPerMeeting);
  read.nIdentifyTimeout = bound(L"IdentifyTimeout", defaults.nIdentifyTimeout);
  SetLimits(read);
}

tagServerLimits CServerConfig::GetLimits() const {
  tagServerLimits limits;
  limits.nPenFramesPerSecond = m_nPenFramesPerSecond.load(std::memory_order_relaxed);
  limits.nBoardPointsMax = m_nBoardPointsMax.load(std::memory_order_relaxed);
  limits.nMeetingsPerClient = m_nMeetingsPerClient.load(std::memory_order_relaxed);
  limits.nMembersPerMeeting = m_nMembersPerMeeting.load(std::memory_order_relaxed);
  limits.nIdentifyTimeout = m_nIdentifyTimeout.load(std::memory_order_relaxed);
  return limits;
}

void CServerConfig::SetLimits(const tagServerLimits& limits) {
  m_nPenFramesPerSecond.store(limits.nPenFramesPerSecond, std::memory_order_relaxed);
  m_nBoardPointsMax.store(limits.nBoardPointsMax, std::memory_order_relaxed);
  m_nMeetingsPerClient.store(limits.nMeetingsPerClient, std::memory_order_relaxed);
  m_nMembersPerMeeting.store(limits.nMembersPerMeeting, std::memory_order_relaxed);
  m_nIdentifyTimeout.store(limits.nIdentifyTimeout, std::memory_order_relaxed);
}

void CServerConfig::ReadKeyInfo() {
  m_vecAppKeys.clear();
  m_vecHmacKeys.clear();
  const int count = m_iniFile.GetInt(kKeyInfo, L"Count");
  for (const std::wstring& raw : ReadItems(m_iniFile, kKeyInfo, 0, count)) {
    const std::wstring item = TrimW(raw);
    if (item.empty()) continue;
    const auto bar = item.find(L'|');
    if (bar == std::wstring::npos || bar == 0) continue;
    const std::wstring appKey = item.substr(0, bar);
    const std::wstring hmacKey = item.substr(bar + 1);
    if (appKey.empty() || hmacKey.empty()) continue;
    m_vecAppKeys.push_back(WideToAnsi(appKey));
    m_vecHmacKeys.push_back(WideToAnsi(hmacKey));
  }
}

std::vector<std::pair<std::wstring, std::wstring>> CServerConfig::ReadBoardInfo() const {
  std::vector<std::pair<std::wstring, std::wstring>> boards;
  const int count = m_iniFile.GetInt(kBoardInfo, L"Count");
  for (const std::wstring& raw : ReadItems(m_iniFile, kBoardInfo, 1, count)) {
    const std::wstring item = TrimW(raw);
    const auto semi = item.find(L';');
    if (item.empty() || semi == std::wstring::npos || semi == 0) continue;
    boards.emplace_back(TrimW(item.substr(0, semi)), TrimW(item.substr(semi + 1)));
  }
  return boards;
}

tagClassPreset CServerConfig::GetClassPreset(int index) const {
  if (index < 1 || index > 2) return {};
  return m_presets[index - 1];
}

bool CServerConfig::SetMouseCmd(bool pointerOn, bool hoverOn, int x, int y) {
  std::lock_guard<std::mutex> lock(m_cmdMutex);
  const bool taken = IsByte(x) && IsByte(y);
  if (taken) {
    m_nMouseX.store(x);
    m_nMouseY.store(y);
  }
  m_strMouseCmd = std::string("fdfdf1") + OnOff(pointerOn) + OnOff(hoverOn) +
                  Hex2(m_nMouseX.load()) + Hex2(m_nMouseY.load());
  return taken;
}

bool CServerConfig::SetHeartbeatCmd(bool heartbeatOn, bool restart, int first, int second) {
  if (!IsByte(first) || !IsByte(second)) return false;
  std::lock_guard<std::mutex> lock(m_cmdMutex);
  m_strHeartbeatCmd =
      std::string("fdfdf2") + OnOff(restart) + OnOff(heartbeatOn) + Hex2(first) + Hex2(second);
  m_bHeartbeat.store(heartbeatOn);
  return true;
}

void CServerConfig::SetFilterCmd(bool on) {
  std::lock_guard<std::mutex> lock(m_cmdMutex);
  m_strFilterCmd = std::string("fdfdf5") + OnOff(on) + "010000";
  m_bLowPass.store(on);
}

std::string CServerConfig::GetMouseCmd() const {
  std::lock_guard<std::mutex> lock(m_cmdMutex);
  return m_strMouseCmd;
}

std::string CServerConfig::GetFilterCmd() const {
  std::lock_guard<std::mutex> lock(m_cmdMutex);
  return m_strFilterCmd;
}

std::string CServerConfig::GetHeartbeatCmd() const {
  std::lock_guard<std::mutex> lock(m_cmdMutex);
  return m_strHeartbeatCmd;
}

std::string CServerConfig::GetSpareCmd() const {
  std::lock_guard<std::mutex> lock(m_cmdMutex);
  return m_strSpareCmd;
}

std::string CServerConfig::MakeTestCmd(std::uint32_t count, int interval) {
  std::uint8_t bytes[5];
  StoreBE32(count, bytes);
  bytes[4] = static_cast<std::uint8_t>(interval & 0xFF);
  return "FEFE1C0006000001" + BytesToHex(bytes, sizeof bytes);
}

void CServerConfig::SetBoardRange(int x, int y, int pressure) {
  if (x > 0) m_nBoardX.store(x, std::memory_order_relaxed);
  if (y > 0) m_nBoardY.store(y, std::memory_order_relaxed);
  if (pressure > 0) m_nPressure.store(pressure, std::memory_order_relaxed);
}

std::string CServerConfig::ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cout << "Open file fail" << '\n';
    return {};
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto nul = bytes.find('\0');
  if (nul != std::string::npos) bytes.resize(nul);
  return bytes;
}

bool CServerConfig::CreateEmptyFile(const std::wstring& path) {
  // Owner only: the operator is told to put keys and passwords into it. A file
  // that is already there keeps the mode it has.
  const int fd = ::open(WideToUtf8(path).c_str(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}
