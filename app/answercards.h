// Answer cards and the keys on them. A meeting client's card message (type 128)
// starts, ends or aborts a card: the cards give every question and the card ids
// of their own, register them in the meeting, prompt the members' boards, judge
// at the end and report to the meeting clients. On a running card a member's
// answer keys follow the per-kind rules of answerkeys.h; after it, keys 5 and 6
// page through the last card's answers; a recognised fill-in answer is shown for
// the member to submit.
//
// Ownership: descriptions live in unique_ptrs until the meeting takes them in
// AddQuestionGroup; anything not registered is freed on the way out. A
// registration only ever takes descriptions made for it, so no description is
// owned twice. Members and meetings are the meeting registry's; meetings are
// named by their ids and members by their board keys. A registered card's
// descriptions are freed only on the UI thread, so a handler may keep their
// addresses while it runs; it reads the meeting's records under the registry's
// lock.
//
// Threads: UI thread only, every method. Socket threads copy and change members
// and read the questions under the registry's lock, so every read or change of a
// member and every change of a question goes through the registry's calls that
// take it; frames and answer lists are sent after, with the lock released.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/answerkeys.h"
#include "app/localcards.h"
#include "app/recognizedtexts.h"
#include "platform/hpsocket.h"

class CMeetingRegistry;
class CQZTMMsg;
class CQZTMPaperMsg;
class CTMBasicInfo;
class CTMInfoManager;
class CTMPaperInfo;
class CWorkServer;
class IBoardOutput;
class IRecognitionRequests;
class IUiExecutor;
struct tagQZBoardInfo;
struct tagUserAnswerInfo;
struct tagUserBoardInfo;

class CAnswerCards final : public ILocalCards, public IRecognizedAnswers {
 public:
  // Everything it is handed must outlive the component: frames go out through
  // the board output, strokes to recognition through recg. UI thread.
  CAnswerCards(CMeetingRegistry& meetings, CWorkServer& workServer, CTMInfoManager& questions, IUiExecutor& ui,
               IBoardOutput& out, IRecognitionRequests& recg);
  CAnswerCards(const CAnswerCards&) = delete;
  CAnswerCards& operator=(const CAnswerCards&) = delete;

  // One card message of the meeting: start (action 0), end (2) or abort (3) a
  // card; other actions only update descriptions the meeting has. UI thread.
  // Nothing without a meeting of that id.
  void HandleQuestionMsg(const std::string& meetingId, CQZTMPaperMsg& msg);
  // ILocalCards. UI thread.
  void SendLocalCard(CQZTMPaperMsg& card) override;
  // A hard key of the member of the board key in input mode 0: the member, its
  // meeting and its board are read and changed in one taking of the registry's
  // lock, frames and answers sent after. UI thread.
  void HandleAnswerKey(const std::string& boardKey, int key);
  // A recognised answer (GBK, one line) for the question of that id: taken only
  // for the fill-in question the member answers now on the card that runs now,
  // with nothing submitted yet and the board waiting for it, so that a late
  // result after an end, an abort, a cancel or a new card changes nothing.
  // UI thread.
  void ApplyRecognizedAnswer(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& boardKey,
                             const std::string& questionId, const std::string& text) override;

 private:
  std::unique_ptr<CTMBasicInfo> CreateQuestionInfo(const CQZTMMsg& msg);
  // The meeting's description of the message's id takes the message's answer
  // part; nothing changes when there is none or it is of another kind.
  void UpdateQuestionInfo(const std::string& meetingId, const CQZTMMsg& msg);
  // The meeting's description of that id, read under the registry's lock; null
  // when there is none.
  CTMBasicInfo* FindQuestion(const std::string& meetingId, const std::string& questionId) const;
  // Registers the card, tells the meeting clients and sets every member up for
  // the first question (prompting the online boards when asked). Returns the
  // registered card, or null when nothing was registered.
  CTMPaperInfo* StartQuestion(const std::string& meetingId, std::unique_ptr<CTMPaperInfo> card,
                              std::vector<std::unique_ptr<CTMBasicInfo>> questions, bool prompt);
  void EndQuestion(const std::string& meetingId, CTMPaperInfo* card, const std::vector<CTMBasicInfo*>& questions);
  void AbortQuestion(const std::string& meetingId, CTMPaperInfo* card, const std::vector<CTMBasicInfo*>& questions);
  // The member's question closed: its board stops recording and waiting.
  void StopBoardRecording(const std::string& boardKey);
  std::vector<CONNID> MeetingClientIds(const std::string& meetingId);
  // Queues the non-empty frames, in order, to the board's connection.
  void QueueFrames(const std::shared_ptr<tagQZBoardInfo>& board, const std::string& first, const std::string& second);
  // The answer list to every meeting client (nothing for an empty list).
  void SendAnswers(const std::string& meetingId, const std::vector<tagUserAnswerInfo>& answers);

  CMeetingRegistry& m_meetings;
  CWorkServer& m_workServer;
  CTMInfoManager& m_questions;
  IUiExecutor& m_ui;
  IBoardOutput& m_out;
  IRecognitionRequests& m_recg;
};
