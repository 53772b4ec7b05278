#include "app/qzlocalserverdlg.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "app/hubui.h"
#include "common/helpers.h"
#include "common/inifile.h"
#include "common/log.h"
#include "common/serverconfig.h"
#include "platform/hpsocket.h"
#include "platform/modulepath.h"

namespace {
constexpr const char* kLogFile = "main.log";
constexpr const char* kLogPattern = "[%D{%m/%d/%y %H:%M:%S,%q} %-5p] - %m%n";
constexpr int kLogLevel = 10000;  // DEBUG: every statement reaches the file
}  // namespace

CQZLocalServerDlg::CQZLocalServerDlg(CEventLoop& loop, IHubUi& ui) : m_loop(loop), m_ui(ui) {
  m_loop.AssertCurrent();
  // The cards are built over the flow's requests; the flow takes their
  // recognised answers once both exist.
  m_recgFlow.SetAnswers(m_cards);
}

CQZLocalServerDlg::~CQZLocalServerDlg() { m_loop.AssertCurrent(); }

std::string CQZLocalServerDlg::BuildModulePath(const std::string& sub, const std::string& file) {
  return qz::platform::BuildModulePath(sub, file);
}

// ---- Start-up ---------------------------------------------------------------

bool CQZLocalServerDlg::OnInitDialog() {
  m_loop.AssertCurrent();
  // The tray icon and its menu belong to the UI, which sets them up itself.
  LoadSettings();
  ApplyPathDefaults();
  ApplyDataLogFlag();
  StartLogging();
  InitQuestions();
  StartBoardLink();
  StartWorkLink();
  StartRemoteLink();
  m_boardSender.BuildBlankFrames();
  InstallRecognitionKeys();
  return true;
}

void CQZLocalServerDlg::LoadSettings() {
  const std::string path = BuildModulePath("data", "default.ini");
  const std::wstring widePath = Utf8ToWide(path);
  m_config.SetIniPath(widePath);
  if (!CIniFile::FileExists(widePath)) {
    // Only a path where nothing exists gets the empty file: a settings file
    // that exists but cannot be read is the operator's and is never truncated.
    std::error_code ec;
    const bool present = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    if (present) {
      m_strSettingsWarning = "Warning==>default.ini cannot be read, running on defaults:" + path;
    } else if (!CServerConfig::CreateEmptyFile(widePath)) {
      // Typically no data folder: none is made, the defaults hold.
      m_strSettingsWarning = "Warning==>default.ini could not be created, running on defaults:" + path;
    }
  }
  m_config.ReadConfig();
}

void CQZLocalServerDlg::ApplyPathDefaults() {
  // No folder is created here; the recognition exchange writes into InputPath.
  if (m_config.GetWorkPath().empty()) m_config.SetWorkPath(Utf8ToWide(BuildModulePath("", "")));
  if (m_config.GetInputPath().empty()) m_config.SetInputPath(Utf8ToWide(BuildModulePath("input", "")));
}

void CQZLocalServerDlg::StartLogging() {
  InitLog(kLogFile, /*console=*/false, /*internalDebug=*/false, kLogLevel, kLogPattern);
  // The socket layer's own events (a peer closed for a full write queue, accept
  // failures) belong in the same log.
  HP_SetLogHandler([](const char* line) { QZLOG(line); });
  QZLOG("LocalServer Start:" << ::getpid());
  if (!m_strSettingsWarning.empty()) QZLOG(m_strSettingsWarning);
}

void CQZLocalServerDlg::InitQuestions() {
  // The current meeting is cleared here too once the meetings join the hub.
  m_tmInfoManager.InitOptionLists();
}

void CQZLocalServerDlg::StartBoardLink() {
  // Without a listening board server nobody needs the sweep or the sender.
  if (!StartBoardServer()) return;
  StartBoardSweepThread();
  StartSendThread();
}

void CQZLocalServerDlg::StartWorkLink() {
  if (!m_config.IsWorkServerOn()) return;
  StartWorkServer();
  // The sweep runs even when listening failed.
  StartMeetingSweepThread();
}

void CQZLocalServerDlg::StartRemoteLink() { m_recgLink.Open(m_config); }

// ---- Shut-down --------------------------------------------------------------

void CQZLocalServerDlg::OnDestroy() {
  m_loop.AssertCurrent();
  StopThreads();
  m_workServer.ClearMeetings();
  StopLinks();
  // The servers' Stop returns only when none of their callbacks runs any more,
  // so nothing logs after this point and no fixed wait is needed.
  QZLOG("LocalServer Stop");
  HP_SetLogHandler(nullptr);
  ShutdownLog();
  FinalCleanup();
}

void CQZLocalServerDlg::StopThreads() {
  StopMeetingSweepThread();
  StopBoardSweepThread();
  StopSendThread();
  StopRemoteReconnectThread();
}

void CQZLocalServerDlg::StopLinks() {
  StopBoardServer();
  StopWorkServer();
  // Replies and link events already queued for the UI thread are dropped too.
  m_recgLink.Stop();
}

void CQZLocalServerDlg::FinalCleanup() {
  m_ui.CloseDialogs();
  m_config.Release();
  m_meetings.ClearBoards();
  // The send thread was joined with the others.
  m_boardSender.Clear();
}

void CQZLocalServerDlg::QuitApp() {
  m_loop.Quit();
  m_ui.Quit();
}
