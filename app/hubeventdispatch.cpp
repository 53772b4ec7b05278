#include "app/hubeventdispatch.h"

#include <utility>

#include "common/uiexecutor.h"

namespace {
bool HasMessage(const HubEvent& ev) { return ev.msg && ev.msg->m_pMsg; }

// An event on its way to the UI thread. When it never gets there its message
// is still freed the way handlers free messages.
struct PostedEvent {
  explicit PostedEvent(HubEvent e) : ev(std::move(e)) {}
  PostedEvent(PostedEvent&&) = default;
  ~PostedEvent() { FreeMsgEvent(std::move(ev.msg)); }
  HubEvent ev;
};
}  // namespace

void FreeMsgEvent(std::unique_ptr<tagMsgEvent> event) {
  if (event && event->m_pMsg) event->m_pMsg->ReleaseData();
}

void DispatchHubEvent(HubEvent ev, IHubEventHandler& handler, const IUiExecutor& ui) {
  ui.AssertCurrent();
  switch (ev.code) {
    case kEvBoardOnline:
    case kEvBoardOffline:
      if (ev.board) handler.OnBoardStateEvent(std::move(ev.board), ev.code == kEvBoardOnline);
      break;
    case kEvBoardKey:
      if (ev.pen) handler.OnBoardKeyEvent(std::move(ev.pen));
      break;
    case kEvWorkClientMsg:
      if (HasMessage(ev)) handler.OnWorkClientMsg(std::move(ev.msg));
      break;
    case kEvRemoteConnected:
    case kEvRemoteClosed:
      handler.OnRemoteLinkEvent(ev.connId, ev.code == kEvRemoteConnected);
      break;
    case kEvRemoteText:
      if (HasMessage(ev)) handler.OnRemoteMsg(std::move(ev.msg));
      break;
    default:
      // Upstream client events (3 to 6) have no action and unknown codes none
      // either; whatever they carry is freed with `ev`.
      break;
  }
  FreeMsgEvent(std::move(ev.msg));
}

void CHubEventPoster::Post(HubEvent ev) {
  // A refused task is freed right here, on the posting thread.
  m_ui.PostTask([this, posted = PostedEvent(std::move(ev))]() mutable { OnWorkerEvent(std::move(posted.ev)); });
}

void CHubEventPoster::OnWorkerEvent(HubEvent ev) {
  DispatchHubEvent(std::move(ev), m_handler, m_ui);
}
