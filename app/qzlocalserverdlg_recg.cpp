// The hub's recognition side: the key install. The link's events reach the
// recognition flow through the event routes.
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
