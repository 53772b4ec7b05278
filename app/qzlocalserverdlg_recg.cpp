// The hub's recognition side: the key install and the link's events handed to
// the recognition flow.
#include "app/qzlocalserverdlg.h"
#include "common/globals.h"
#include "common/log.h"
#include "net/httpclient.h"

void CQZLocalServerDlg::InstallRecognitionKeys() {
  // The HTTP recognition client owns the key pool and its lock; the keys
  // themselves are never logged.
  if (!SetRecognitionKeys(m_config.GetAppKeys(), m_config.GetHmacKeys())) {
    QZLOG("Warning==>RecognitionKeys: [KeyInfo] lists differ in length, pool left empty");
  } else if (g_nKeyCount.load() == 0) {
    QZLOG("Warning==>RecognitionKeys: [KeyInfo] holds no key pair");
  }
}

void CQZLocalServerDlg::OnRemoteLinkEvent(std::uint32_t connId, bool connected) {
  m_loop.AssertCurrent();
  m_recgFlow.OnLinkEvent(connId, connected);
}

void CQZLocalServerDlg::OnRemoteMsg(std::unique_ptr<tagMsgEvent> event) {
  m_loop.AssertCurrent();
  m_recgFlow.OnRemoteMsg(std::move(event));
}
