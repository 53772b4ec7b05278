// A batch recognition request of the service's batch type and its items. Only the
// hub's batch path builds them, and nothing in the program starts that path; the
// records stay so that the request can be built and sent. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/recgtext.h"

// Called for each item result: (index, user id, task, content).
using RecgResultCallback =
    std::function<void(int, const std::string&, const std::string&, const std::string&)>;

struct tagQZRemoteRecgRequestDataStruct {
  tagQZRemoteRecgRequestDataStruct(int recgMode, std::string userId, std::string extend, std::string content,
                                   std::vector<RecgStrokeLine> strokes, RecgResultCallback callback)
      : m_nRecgMode(recgMode),
        m_strUserId(std::move(userId)),
        m_strExtend(std::move(extend)),
        m_strContent(std::move(content)),
        m_vecStrokes(std::move(strokes)),
        m_fnResult(std::move(callback)) {}

  int m_nRecgMode = -1;
  int m_nIndex = -1;  // position in its request, set when added
  std::string m_strUserId;
  std::string m_strExtend;
  std::string m_strContent;
  std::string m_strResult;
  std::vector<RecgStrokeLine> m_vecStrokes;
  RecgResultCallback m_fnResult;
};

struct tagQZRemoteRecgRequestProcStruct {
  // Appends the item: its index is the item count before, its state 0.
  void AddItem(std::unique_ptr<tagQZRemoteRecgRequestDataStruct> item);
  void SetAccepted() { m_nState = 1; }
  void SetFinished() { m_nState = 2; }
  // Frees every item with its strokes.
  void ReleaseItems();

  int m_nItemCount = 0;
  int m_nResultCount = 0;
  int m_nState = 0;  // 1 accepted, 2 finished
  int m_nError = 0;  // the negative state the service reported
  std::string m_strUuid;  // set when sent
  std::uint8_t m_byMode = 0;
  int m_nSubject = 0;
  std::string m_strProblem;
  int m_nCategory = -1;
  std::string m_strAnswer;
  std::vector<std::unique_ptr<tagQZRemoteRecgRequestDataStruct>> m_vecItems;
  std::vector<int> m_vecItemStates;
};

// The JSON of a batch request (type 103) with the given uuid; items map onto the
// page (0, 0, 1984, 2808).
std::string BuildBatchRequestJson(const tagQZRemoteRecgRequestProcStruct& request, const std::string& uuid);
