// One meeting (a lesson opened by a meeting client): its ids and times, its
// owning client, the connections working in it, its members and the questions
// it has run. The meeting registry creates the records, keeps them and writes
// their fields under its lock (the fields are private to it); others see a
// record only as const, in a function the registry runs under that lock. The
// record owns its question descriptions; it does not own its members (the
// registry's member map does), and only the registry reaches them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/tmbasicinfo.h"

struct tagUserBoardInfo;

class CMeetingInfo {
 public:
  CMeetingInfo() = default;
  explicit CMeetingInfo(std::string meetingId) : m_strMeetingId(std::move(meetingId)) {}
  // Frees the questions (if Clear did not); members are never freed here.
  ~CMeetingInfo();
  CMeetingInfo(const CMeetingInfo&) = delete;
  CMeetingInfo& operator=(const CMeetingInfo&) = delete;

  // ---- Clients (registry lock held) ----
  // Appended without a duplicate test; callers test first.
  void AddMeetingClient(std::uint32_t connId) { m_vecMeetingClients.push_back(connId); }
  void AddDataClient(std::uint32_t connId) { m_vecDataClients.push_back(connId); }
  bool HasMeetingClient(std::uint32_t connId) const;
  bool HasDataClient(std::uint32_t connId) const;
  // Erase the first equal entry, if any.
  void RemoveMeetingClient(std::uint32_t connId);
  void RemoveDataClient(std::uint32_t connId);
  bool HasOwner() const { return m_dwOwnerConnId != 0; }

  // ---- Reads (registry lock held) ----
  const std::string& MeetingId() const { return m_strMeetingId; }
  const std::string& KeyText() const { return m_strKeyText; }
  const std::vector<std::uint32_t>& MeetingClients() const { return m_vecMeetingClients; }
  const std::vector<std::uint32_t>& DataClients() const { return m_vecDataClients; }
  int QuestionSeq() const { return m_nQuestionSeq; }
  int CurrentType() const { return m_nCurType; }

  // ---- Questions (UI thread) ----
  // Registers a group: the main question and its sub-questions (null entries
  // keep their position in the group but are skipped) take the next sequence
  // numbers, state 1 and one start time; the record takes them over. Returns
  // the main question's sequence, -1 (nothing registered) without a main one.
  int AddQuestionGroup(std::unique_ptr<CTMBasicInfo> main, std::vector<std::unique_ptr<CTMBasicInfo>> subs);
  // State 3 (end) or 4 (forced end) for the group; no current group after it.
  void EndQuestionGroup(CTMBasicInfo* main, const std::vector<CTMBasicInfo*>& subs);
  void AbortQuestionGroup(CTMBasicInfo* main, const std::vector<CTMBasicInfo*>& subs);
  void ResetCurrentQuestion() {
    m_nCurQuestion = -1;
    m_nCurType = -1;
  }
  CTMBasicInfo* GetCurrentQuestion() const { return GetQuestionAt(m_nCurQuestion); }
  CTMBasicInfo* GetLastQuestion() const { return GetQuestionAt(m_nLastStarted); }
  CTMBasicInfo* GetQuestionAt(int sequence) const;
  CTMBasicInfo* FindQuestion(const std::string& questionId) const;
  const std::vector<CTMBasicInfo*>& MainQuestions() const { return m_vecMainQuestions; }
  int QuestionCount() const { return static_cast<int>(m_vecQuestions.size()); }

  // Frees every question (last first, after its release hook) and empties the
  // client and member lists; ids, times, flags and sequence counters stay.
  void Clear();

 private:
  // The registry enters, finds and moves members and writes the fields under
  // its lock; the tests of the record's own rules reach them through
  // CMeetingInfoTestAccess.
  friend class CMeetingRegistry;
  friend class CMeetingInfoTestAccess;

  // Guarded by the registry's lock, like every field below.
  std::int64_t m_llCreateTime = 0;  // ms since 1970
  std::int64_t m_llSecondTime = 0;
  std::uint32_t m_dwOwnerConnId = 0;  // 0: no meeting client owns it
  std::string m_strMeetingId;
  int m_nCreated = 0;
  std::string m_strKeyText;  // the meeting name it was opened with
  int m_nIdleCount = 0;      // sweeps in a row that found no owner
  std::vector<std::uint32_t> m_vecMeetingClients;
  std::vector<std::uint32_t> m_vecDataClients;
  int m_nQuestionSeq = -1;
  int m_nLastStarted = -1;
  int m_nCurQuestion = -1;
  int m_nCurType = -1;

  // ---- Members (registry lock held) ----
  // Appends it and indexes it under its board key (replacing an earlier entry
  // with that key). False for null.
  bool AddMember(tagUserBoardInfo* member);
  tagUserBoardInfo* FindMember(const std::string& boardKey) const;
  // Erases the first equal pointer from the list and the map entry under its
  // board key; true when a map entry went.
  bool RemoveMember(tagUserBoardInfo* member);

  void SetGroupState(CTMBasicInfo* main, const std::vector<CTMBasicInfo*>& subs, int state);
  void Register(CTMBasicInfo& question, std::int32_t time);

  std::vector<CTMBasicInfo*> m_vecMainQuestions;
  // A question's sequence is its index here.
  std::vector<std::unique_ptr<CTMBasicInfo>> m_vecQuestions;
  std::map<std::string, CTMBasicInfo*> m_mapQuestions;
  // In adding order, and the same members by board key; the registry's member
  // map owns them.
  std::vector<tagUserBoardInfo*> m_vecMembers;
  std::map<std::string, tagUserBoardInfo*> m_mapMembers;
};
