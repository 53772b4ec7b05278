// The one configuration object: the settings read once from data/default.ini, plus
// values no file holds (board command texts, board ranges, the point de-duplication
// distance, start time and tick, an id counter).
//
// Threads: everything read from the file is written on the UI thread before any
// other thread starts (SetIniPath, ReadConfig, SetWorkPath, SetInputPath) and only
// read afterwards. The command texts, pointer pair, flags, board ranges, limits and the id
// counters may change while threads run; their accessors are thread safe.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/inifile.h"

// A classroom network preset ([ClassPreset1] / [ClassPreset2]): empty unless set.
struct tagClassPreset {
  std::wstring strSSID;
  std::wstring strPassword;
  std::wstring strServerIP;
  int nServerPort = 0;
};

// Bounds on what one peer can make the server hold ([Limits]); each far above what
// a real board or work client needs. Every value is positive.
struct tagServerLimits {
  int nPenFramesPerSecond = 2000;  // per board; a real board sends about 200
  int nBoardPointsMax = 2000000;   // points one board record stores (45 min at 200 Hz: 540000)
  int nMeetingsPerClient = 20;     // meetings one meeting client may own at once
  int nMembersPerMeeting = 2000;
  int nIdentifyTimeout = 60;       // seconds a connection may stay without identifying or init
};

class CServerConfig {
 public:
  // Sets the defaults, the start time and start tick, and publishes g_pServerConfig
  // (for the dialogs and the bench; the servers are handed theirs).
  CServerConfig();
  // Clears g_pServerConfig when it still points here.
  ~CServerConfig();
  CServerConfig(const CServerConfig&) = delete;
  CServerConfig& operator=(const CServerConfig&) = delete;

  // ---- Start-up, UI thread only, before other threads start ----
  void SetIniPath(const std::wstring& path);
  const std::wstring& GetIniPath() const { return m_iniFile.GetFileName(); }
  // Reads [SysInfo], [KeyInfo] and the new sections; missing keys keep their defaults.
  void ReadConfig();
  // Refills the application and HMAC key lists from [KeyInfo] (called by ReadConfig).
  void ReadKeyInfo();
  // Parses [BoardInfo] items into (first, second) pairs; nothing is stored.
  std::vector<std::pair<std::wstring, std::wstring>> ReadBoardInfo() const;
  void SetWorkPath(const std::wstring& path) { m_strWorkPath = path; }
  void SetInputPath(const std::wstring& path) { m_strInputPath = path; }

  // ---- Settings from the file; any thread after start-up ----
  std::wstring GetWorkPath() const { return m_strWorkPath; }
  const std::wstring& GetInputPath() const { return m_strInputPath; }
  int GetLocalWFPort() const { return m_nLocalWFPort; }
  int GetCenterPort() const { return m_nCenterPort; }
  const std::wstring& GetRemoteIP() const { return m_strRemoteIP; }
  int GetRemotePort() const { return m_nRemotePort; }
  int GetState() const { return m_nState; }
  // Meeting parameter `Param` as GBK text.
  const std::string& GetParam() const { return m_strParam; }
  bool IsWorkServerOn() const { return (m_nState & 2) != 0; }
  bool IsRemoteUserOn() const { return (m_nState & 4) != 0 && !m_strRemoteIP.empty(); }
  // True when Param is not empty and equals the text byte for byte (a meeting's name
  // or key text as the work client sent it, GBK like Param).
  bool MatchParam(const std::string& text) const { return !m_strParam.empty() && m_strParam == text; }
  const std::vector<std::string>& GetAppKeys() const { return m_vecAppKeys; }
  const std::vector<std::string>& GetHmacKeys() const { return m_vecHmacKeys; }

  // New settings, empty (0) by default. Never log the secrets.
  const std::string& GetRecognitionSign() const { return m_strRecognitionSign; }  // UTF-8
  // index 1 or 2; another index gives an empty preset.
  tagClassPreset GetClassPreset(int index) const;
  const std::string& GetHttpHost() const { return m_strHttpHost; }  // UTF-8
  const std::string& GetTextAppKey() const { return m_strTextAppKey; }
  const std::string& GetTextHmacKey() const { return m_strTextHmacKey; }
  const std::string& GetBatchAppKey() const { return m_strBatchAppKey; }
  const std::string& GetBatchHmacKey() const { return m_strBatchHmacKey; }
  int GetBatchTimeout() const { return m_nBatchTimeout; }  // seconds, > 0
  // Any thread: each bound is read and written whole, so servers may read them
  // while a test changes them.
  tagServerLimits GetLimits() const;
  void SetLimits(const tagServerLimits& limits);

  // ---- Counters; any thread ----
  // Increments and returns: the first id is 1, each value handed out once.
  int NextId() { return m_nNextId.fetch_add(1, std::memory_order_relaxed) + 1; }
  int NextSecondId() { return m_nSecondId.fetch_add(1, std::memory_order_relaxed) + 1; }

  // ---- Board command texts; setters UI thread, getters any thread ----
  // Pointer command "fdfdf1" + pointer + hover + x + y. A pair outside 0..255 keeps the
  // stored pair (the text is rebuilt with it); returns whether the pair was taken.
  bool SetMouseCmd(bool pointerOn, bool hoverOn, int x, int y);
  // Heartbeat command "fdfdf2" + restart + heartbeat + first + second. Values outside
  // 0..255 change nothing and return false.
  bool SetHeartbeatCmd(bool heartbeatOn, bool restart, int first, int second);
  // Filter command "fdfdf5" + on + "010000".
  void SetFilterCmd(bool on);
  std::string GetMouseCmd() const;
  std::string GetFilterCmd() const;
  std::string GetHeartbeatCmd() const;
  std::string GetSpareCmd() const;
  std::string GetCmd0EReply() const { return kCmd0EReply; }
  std::string GetStrengthCmd() const { return kStrengthCmd; }
  // Board stress test: "FEFE1C0006000001" + count (4 bytes, big-endian) + interval's low byte.
  static std::string MakeTestCmd(std::uint32_t count, int interval);

  // ---- Flags and the pointer pair; any thread ----
  bool IsGreetingCmdOn() const { return m_bGreetingCmd.load(); }
  bool IsHeartbeatOn() const { return m_bHeartbeat.load(); }
  bool IsLowPassOn() const { return m_bLowPass.load(); }
  bool IsReply0EOn() const { return m_bReply0E.load(); }
  bool GetDataLog() const { return m_bDataLog.load(); }
  void SetDataLog(bool on) { m_bDataLog.store(on); }
  // Pointer x/y, also the distance below which a new pen point is dropped.
  int GetMouseX() const { return m_nMouseX.load(); }
  int GetMouseY() const { return m_nMouseY.load(); }

  // ---- Board ranges; written by the board server's threads, any thread ----
  // Values of 0 or less are ignored (they would divide by zero when normalising).
  void SetBoardRange(int x, int y, int pressure);
  int GetBoardXRange() const { return m_nBoardX.load(std::memory_order_relaxed); }
  int GetBoardYRange() const { return m_nBoardY.load(std::memory_order_relaxed); }
  int GetPressureRange() const { return m_nPressure.load(std::memory_order_relaxed); }

  // ---- Time base ----
  std::int64_t GetStartTime() const { return m_nStartTime; }   // epoch ms at construction
  std::uint32_t GetStartTick() const { return m_nStartTick; }  // tick count at construction
  int GetStrokeIndexScale() const { return m_nStrokeIndexScale; }

  // ---- File helpers; any thread ----
  // The whole file up to its first NUL byte; "" (and "Open file fail" on standard
  // output) when it cannot be opened. The path is a file-system path as it stands.
  static std::string ReadFileText(const std::string& path);
  // Creates (readable by its owner only) or truncates the file; false when that
  // fails (e.g. missing folder).
  static bool CreateEmptyFile(const std::wstring& path);
  void Release() {}

  static constexpr const char* kCmd0EReply = "FEFE0F00000000";
  static constexpr const char* kStrengthCmd = "FEFE1D00000000";

 private:
  CIniFile m_iniFile;
  std::wstring m_strWorkPath;
  std::atomic<int> m_nNextId{0};
  std::atomic<int> m_nSecondId{0};

  mutable std::mutex m_cmdMutex;  // guards the four command texts below
  std::string m_strMouseCmd = "FEFE1000030000010f0a";
  std::string m_strFilterCmd = "FEFE1300070000010B9A08340519";
  std::string m_strSpareCmd = "fdfdf401000000";
  std::string m_strHeartbeatCmd = "FEFE0B00030000010A03";

  std::string m_strParam;
  std::atomic<int> m_nBoardX{50800};
  std::atomic<int> m_nBoardY{30480};
  std::atomic<int> m_nPressure{8192};
  std::atomic<bool> m_bGreetingCmd{true};
  std::atomic<bool> m_bHeartbeat{true};
  std::atomic<bool> m_bLowPass{false};
  std::atomic<bool> m_bDataLog{false};
  std::atomic<bool> m_bReply0E{true};
  std::atomic<int> m_nMouseX{36};
  std::atomic<int> m_nMouseY{30};
  int m_nLocalWFPort = 0;
  int m_nCenterPort = 0;
  int m_nState = 0;
  std::wstring m_strInputPath;
  std::wstring m_strRemoteIP;
  int m_nRemotePort = 0;
  std::int64_t m_nStartTime = 0;
  std::uint32_t m_nStartTick = 0;
  int m_nStrokeIndexScale = 1000000;
  std::vector<std::string> m_vecAppKeys;
  std::vector<std::string> m_vecHmacKeys;

  std::string m_strRecognitionSign;
  tagClassPreset m_presets[2];
  std::string m_strHttpHost;
  std::string m_strTextAppKey;
  std::string m_strTextHmacKey;
  std::string m_strBatchAppKey;
  std::string m_strBatchHmacKey;
  int m_nBatchTimeout = 300;
  // tagServerLimits, field by field.
  std::atomic<int> m_nPenFramesPerSecond{tagServerLimits{}.nPenFramesPerSecond};
  std::atomic<int> m_nBoardPointsMax{tagServerLimits{}.nBoardPointsMax};
  std::atomic<int> m_nMeetingsPerClient{tagServerLimits{}.nMeetingsPerClient};
  std::atomic<int> m_nMembersPerMeeting{tagServerLimits{}.nMembersPerMeeting};
  std::atomic<int> m_nIdentifyTimeout{tagServerLimits{}.nIdentifyTimeout};
};
