#include "app/qzlocalserverdlg.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {
constexpr auto kMeetingSweepOrphanPeriod = 30000ms;  // some meeting lost its client
constexpr auto kMeetingSweepPeriod = 90000ms;
}  // namespace

void CQZLocalServerDlg::StartBoardSweepThread() {
  m_loop.AssertCurrent();
  m_boardSweep.Start();
}

void CQZLocalServerDlg::StartMeetingSweepThread() {
  m_loop.AssertCurrent();
  m_meetingSweepThread.Start([this] {
    return CPeriodicWorker::Millis(m_meetingFlow.SweepMeetings() ? kMeetingSweepOrphanPeriod : kMeetingSweepPeriod);
  });
}

void CQZLocalServerDlg::StartRemoteReconnectThread() {
  m_loop.AssertCurrent();
  m_recgLink.StartReconnect(m_config.GetRemoteIP(), m_config.GetRemotePort());
}

void CQZLocalServerDlg::StartSendThread() {
  m_loop.AssertCurrent();
  m_boardSender.Start();
}

void CQZLocalServerDlg::StopBoardSweepThread() {
  m_loop.AssertCurrent();
  m_boardSweep.Stop();
}

void CQZLocalServerDlg::StopMeetingSweepThread() {
  m_loop.AssertCurrent();
  m_meetingSweepThread.Stop();
}

void CQZLocalServerDlg::StopSendThread() {
  m_loop.AssertCurrent();
  // The send tests' threads send directly; they end with the sender.
  m_boardSender.Stop();
}

void CQZLocalServerDlg::StopRemoteReconnectThread() {
  m_loop.AssertCurrent();
  m_recgLink.StopReconnect();
}
