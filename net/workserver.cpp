#include "net/workserver.h"

#include "common/jwmsg.h"
#include "common/qztmmsg.h"
#include "net/workhub.h"

// Placeholder bodies so the hub can be wired; the server itself follows.

CWorkServer* g_pWorkServer = nullptr;

tagClientBoardInfo::tagClientBoardInfo(const std::shared_ptr<tagQZBoardInfo>& board) : m_pBoard(board) {}

WKClientStruct::WKClientStruct(UINT_PTR socket, CONNID connId, std::string address)
    : m_socket(socket), m_strAddress(std::move(address)), m_dwConnID(connId) {}
WKClientStruct::~WKClientStruct() {
  if (m_sender.joinable()) m_sender.join();
}
std::shared_ptr<tagClientBoardInfo> WKClientStruct::AddClientBoard(const std::shared_ptr<tagQZBoardInfo>&) {
  return nullptr;
}
std::shared_ptr<tagClientBoardInfo> WKClientStruct::FindClientBoard(const std::string&) const { return nullptr; }
void WKClientStruct::ClearClientBoards() {}
std::vector<std::shared_ptr<tagClientBoardInfo>> WKClientStruct::GetClientBoards() const { return {}; }
std::string WKClientStruct::GetMeetingId() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_strMeetingId;
}
void WKClientStruct::SetMeetingId(const std::string& id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_strMeetingId = id;
}
std::string WKClientStruct::GetParkedMeetingId() const { return {}; }
void WKClientStruct::Park() {}
void WKClientStruct::Resume(const std::string&) {}
void WKClientStruct::ClearMeetingIds() {}

EnHandleResult CTcpWorkServerListenerImp::OnSend(ITcpServer*, CONNID, const BYTE*, int) { return HR_OK; }
EnHandleResult CTcpWorkServerListenerImp::OnReceive(ITcpServer*, CONNID, const BYTE*, int) { return HR_OK; }
EnHandleResult CTcpWorkServerListenerImp::OnClose(ITcpServer*, CONNID, EnSocketOperation, int) { return HR_OK; }
EnHandleResult CTcpWorkServerListenerImp::OnShutdown(ITcpServer*) { return HR_OK; }
EnHandleResult CTcpWorkServerListenerImp::OnPrepareListen(ITcpServer*, SOCKET) { return HR_OK; }
EnHandleResult CTcpWorkServerListenerImp::OnAccept(ITcpServer*, CONNID, UINT_PTR) { return HR_OK; }

CWorkServer::CWorkServer(IWorkHub* hub) : m_listener(*this), m_pHub(hub) { g_pWorkServer = this; }
CWorkServer::~CWorkServer() {
  if (g_pWorkServer == this) g_pWorkServer = nullptr;
}
bool CWorkServer::Start(int) { return false; }
void CWorkServer::Stop() {}
USHORT CWorkServer::GetListenPort() { return 0; }
void CWorkServer::AddClient(std::shared_ptr<WKClientStruct>) {}
std::shared_ptr<WKClientStruct> CWorkServer::FindClient(CONNID) { return nullptr; }
void CWorkServer::RemoveClient(CONNID) {}
BOOL CWorkServer::DisconnectClient(CONNID) { return FALSE; }
std::size_t CWorkServer::GetClientCount() { return 0; }
std::shared_ptr<WKClientStruct> CWorkServer::ParseClientFrames(CONNID, const BYTE*, int) { return nullptr; }
int CWorkServer::DispatchClientMsg(WKClientStruct&, const BYTE*, int, int) { return 0; }
int CWorkServer::DispatchPaperMsg(WKClientStruct&, const BYTE*, int, int) { return 0; }
void CWorkServer::HandleInitClient(CONNID, const CJWInitClientMsg&) {}
void CWorkServer::HandleInitMeeting(CONNID, const CJWInitMeetingMsg&) {}
void CWorkServer::HandleBoardsDataReply(CONNID, const CJWBoardsDataPacketReplyMsg&) {}
void CWorkServer::HandleAddDownBoards(CONNID, const CJWAddDownBoardsMsg&) {}
void CWorkServer::HandleUnitMeeting(CONNID, const CJWUnitMeetingMsg&) {}
int CWorkServer::ClientSendThread(WKClientStruct&) { return 0; }
CWorkServer::PumpResult CWorkServer::PumpBoardsData(WKClientStruct&) { return {}; }
bool CWorkServer::SendComMsg(WKClientStruct&, const CQZComMsg&) { return false; }
bool CWorkServer::SendDownBoardsDataMsg(WKClientStruct&, const CJWBoardsDataPacketMsg&) { return false; }
bool CWorkServer::SendTMPaperPacketMsg(WKClientStruct&, const CQZTMPaperMsg&) { return false; }
void CWorkServer::SendInitMembers(const std::shared_ptr<CMeetingInfo>&, const std::vector<tagUserBoardInfo>&) {}
void CWorkServer::SendUnitMembers(const std::shared_ptr<CMeetingInfo>&, const std::vector<tagUserBoardInfo>&) {}
void CWorkServer::SendMembersState(const std::shared_ptr<CMeetingInfo>&, const std::vector<tagUserBoardInfo>&) {}
void CWorkServer::SendPushReply(CONNID, const std::string&, int) {}
void CWorkServer::SendRecgResp(CONNID, const std::string&, const std::string&) {}
void CWorkServer::SendPaperToClients(const std::vector<CONNID>&, const std::shared_ptr<CMeetingInfo>&,
                                     const CTMPaperInfo*) {}
void CWorkServer::SendAnswerInfosBroad(CONNID, const std::vector<const tagUserAnswerInfo*>&) {}
std::unique_ptr<CQZTMMsg> CWorkServer::TMInfoToMsg(const CTMBasicInfo&) { return nullptr; }
std::unique_ptr<CQZTMMsg> CWorkServer::GenQZTMMsg(int, const std::uint8_t*, std::size_t) { return nullptr; }
void CWorkServer::DetachMeetingClient(WKClientStruct&) {}
void CWorkServer::DetachDataClient(WKClientStruct&) {}
void CWorkServer::OnAcceptClient(ITcpServer*, CONNID, UINT_PTR) {}
void CWorkServer::OnCloseClient(CONNID, int) {}
void CWorkServer::StartSender(WKClientStruct&) {}
void CWorkServer::StopSender(WKClientStruct&) {}
bool CWorkServer::SendFrame(WKClientStruct&, const std::vector<std::uint8_t>&, int, const std::uint8_t*,
                            std::size_t) {
  return false;
}
void CWorkServer::SendMembersMsg(int, const std::shared_ptr<CMeetingInfo>&, const std::vector<tagUserBoardInfo>&) {}
std::vector<std::shared_ptr<WKClientStruct>> CWorkServer::MeetingClientsOf(const std::shared_ptr<CMeetingInfo>&,
                                                                           std::string&, CONNID) {
  return {};
}
