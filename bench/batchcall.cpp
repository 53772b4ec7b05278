#include "bench/batchcall.h"

#include "bench/benchfiles.h"
#include "common/globals.h"
#include "common/serverconfig.h"
#include "net/httpclient.h"

// The program's settings as they are when the call starts (none: every call fails).
CBatchCall::CBatchCall()
    : CBatchCall([] {
        const CServerConfig* config = g_pServerConfig;
        return std::make_unique<CHttpClient>(config != nullptr ? tagHttpSettings::From(*config) : tagHttpSettings{});
      }) {}

CBatchCall::CBatchCall(ClientFactory factory) : m_factory(std::move(factory)) {}

CBatchCall::~CBatchCall() {
  m_bDropCompletion = true;
  if (m_thread.joinable()) m_thread.join();
}

bool CBatchCall::Start(int conversionFlag, std::string bodyUtf8, Completion done) {
  if (m_bRunning.exchange(true, std::memory_order_acq_rel)) return false;
  if (m_thread.joinable()) m_thread.join();  // the previous call has finished
  m_thread = std::jthread([this, conversionFlag, body = std::move(bodyUtf8), done = std::move(done)]() mutable {
    tagBatchOutcome outcome;
    std::string keyText;  // the pair used: a secret, never kept
    std::unique_ptr<CHttpClient> client = m_factory();
    outcome.m_bOk = client->RecognizeBatch(conversionFlag, body, outcome.m_strAnswer, keyText);
    if (outcome.m_bOk) outcome.m_strAnswer = qz::bench::AnswerToGbk(conversionFlag, std::move(outcome.m_strAnswer));
    client.reset();
    m_bRunning.store(false, std::memory_order_release);
    if (!m_bDropCompletion.load() && done) done(std::move(outcome));
  });
  return true;
}
