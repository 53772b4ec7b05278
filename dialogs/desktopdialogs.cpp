#include "dialogs/desktopdialogs.h"

#include <QWidget>

#include "app/boardswitches.h"
#include "common/globals.h"
#include "common/serverconfig.h"
#include "common/uiexecutor.h"
#include "device/devicelib.h"
#include "net/meetingregistry.h"
#include "dialogs/boardsetdlg.h"
#include "dialogs/classtesthost.h"
#include "dialogs/drawdlg.h"
#include "dialogs/syssetdlg.h"
#include "dialogs/usernetdlg.h"

CDesktopDialogs::CDesktopDialogs(const tagDesktopLinks& links, IUiExecutor& ui) : m_links(links), m_ui(ui) {
  m_ui.AssertCurrent();
}

CDesktopDialogs::~CDesktopDialogs() { CloseAll(); }

// ---- Factories: plug each dialog in here ------------------------------------

std::unique_ptr<QWidget> CDesktopDialogs::CreateBoardSetDlg() {
  // The attached board's device node: [Device] Path, else the environment, else
  // the first /dev/ttyACM*.
  CDeviceLib& device = CDeviceLib::Process();
  if (g_pServerConfig != nullptr) {
    device.SetDevicePath(CDeviceLib::DevicePathSetting(g_pServerConfig->GetIniPath()));
  }
  return std::make_unique<CBoardSetDlg>(device, m_ui);
}

std::unique_ptr<QWidget> CDesktopDialogs::CreateSysSetDlg() {
  // Nothing in the menu opens it; the toggle can.
  return std::make_unique<CSysSetDlg>(m_links.switches, m_ui);
}

std::unique_ptr<CUserNetDlg> CDesktopDialogs::CreateUserNetDlg() {
  if (!m_classTestHost) {
    m_classTestHost = std::make_unique<CHubClassTestHost>(m_links.meetings, m_links.cards, m_links.recg);
  }
  return std::make_unique<CUserNetDlg>(
      m_links.meetings, m_links.output, m_links.commands, m_links.sendTests, *m_classTestHost, m_ui,
      [this](const std::vector<std::shared_ptr<tagQZBoardInfo>>& boards, bool single, bool landscape) {
        return OpenDrawDlg(boards, single, landscape);
      });
}

int CDesktopDialogs::OpenDrawDlg(const std::vector<std::shared_ptr<tagQZBoardInfo>>& boards, bool single,
                                 bool landscape) {
  m_ui.AssertCurrent();
  if (!m_drawDlg) m_drawDlg = std::make_unique<CDrawDlg>(m_ui);
  const int shown = m_drawDlg->Toggle(boards, single, landscape);
  if (shown != 0) {
    m_drawDlg->raise();
    m_drawDlg->activateWindow();
  }
  return shown;
}

// ---- Toggles ----------------------------------------------------------------

void CDesktopDialogs::ToggleVisible(QWidget* dialog) {
  if (dialog == nullptr) return;
  if (dialog->isVisible()) {
    dialog->hide();
    return;
  }
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
}

void CDesktopDialogs::ToggleBoardSetDlg() {
  m_ui.AssertCurrent();
  if (!m_boardSetDlg) m_boardSetDlg = CreateBoardSetDlg();
  ToggleVisible(m_boardSetDlg.get());
}

void CDesktopDialogs::ToggleSysSetDlg() {
  m_ui.AssertCurrent();
  if (!m_sysSetDlg) m_sysSetDlg = CreateSysSetDlg();
  ToggleVisible(m_sysSetDlg.get());
}

void CDesktopDialogs::ToggleUserNetDlg() {
  m_ui.AssertCurrent();
  if (!m_userNetDlg) m_userNetDlg = CreateUserNetDlg();
  ToggleVisible(m_userNetDlg.get());
}

void CDesktopDialogs::BoardsRemoved() {
  m_ui.AssertCurrent();
  if (m_userNetDlg && m_userNetDlg->isVisible()) m_userNetDlg->RefreshList();
}

void CDesktopDialogs::CloseAll() {
  m_ui.AssertCurrent();
  // The view's drawing threads read boards the list also shows: joined first.
  m_drawDlg.reset();
  m_userNetDlg.reset();
  m_classTestHost.reset();
  m_sysSetDlg.reset();
  m_boardSetDlg.reset();
}
