#include "net/remoterecgrequest.h"


void tagQZRemoteRecgRequestProcStruct::AddItem(std::unique_ptr<tagQZRemoteRecgRequestDataStruct> item) {
  if (!item) return;
  item->m_nIndex = m_nItemCount;
  m_vecItems.push_back(std::move(item));
  m_vecItemStates.push_back(0);
  ++m_nItemCount;
}

void tagQZRemoteRecgRequestProcStruct::ReleaseItems() {
  m_vecItems.clear();
  m_vecItemStates.clear();
}

std::string BuildBatchRequestJson(const tagQZRemoteRecgRequestProcStruct& request, const std::string& uuid) {
  const tagRecgPageRect page = kRecgPage;
  std::vector<JsonPtr> items;
  items.reserve(request.m_vecItems.size());
  for (const auto& item : request.m_vecItems) {
    items.push_back(BuildItemJson(item->m_nRecgMode, item->m_strUserId, item->m_strExtend, item->m_strContent,
                                  item->m_vecStrokes, page));
  }
  return BuildRequestJson(103, uuid, request.m_byMode != 0 ? 1 : 0, request.m_nSubject, request.m_strProblem,
                          request.m_nCategory, request.m_strAnswer, std::move(items));
}
