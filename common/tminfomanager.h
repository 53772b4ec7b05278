// The question manager: numbers questions, makes descriptions from their
// kind-specific values, turns answer codes into letters, and converts between
// descriptions and question messages. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/tmbasicinfo.h"

class CQZTMMsg;

class CTMInfoManager {
 public:
  // Takes the manager id from a fresh GUID text and publishes g_pTMInfoManager.
  CTMInfoManager();
  explicit CTMInfoManager(std::string managerId);
  ~CTMInfoManager();
  CTMInfoManager(const CTMInfoManager&) = delete;
  CTMInfoManager& operator=(const CTMInfoManager&) = delete;

  const std::string& ManagerId() const { return m_strManagerId; }
  // Manager id, ":" and the counter increased by one: "abc123:1", "abc123:2".
  std::string NextQuestionId();
  // 1..6 "A".."F", 7 "T", 8 "F", anything else "".
  static std::string AnswerLetter(int code);

  // Fills the letter lists [A..C], [A..D], [A..E], [A..F].
  void InitOptionLists();
  void ClearOptionLists();
  // The list of that many letters (3 to 6); empty for other counts or before
  // InitOptionLists.
  const std::vector<std::string>& OptionLetters(int count) const;

  // Factories: a new description with a fresh id and both times set to
  // TickMillis, or null when the arguments are refused. The text questions take
  // the message's second text before its first.
  std::unique_ptr<CTMYesNoInfo> CreateYesNoInfo(std::int32_t answer);
  std::unique_ptr<CTMRadioInfo> CreateRadioInfo(const std::vector<std::string>& options, std::int32_t answer);
  std::unique_ptr<CTMCheckInfo> CreateCheckInfo(const std::vector<std::string>& options,
                                                const std::vector<std::int32_t>& answers);
  std::unique_ptr<CTMInputInfo> CreateInputInfo(std::int32_t blankCount, const std::vector<std::string>& answers);
  std::unique_ptr<CTMWriteInfo> CreateWriteInfo(std::int32_t value, const std::string& second,
                                                const std::string& first);
  std::unique_ptr<CTMListenInfo> CreateListenInfo(const std::string& text, std::int32_t count,
                                                  const std::vector<std::string>& answers);
  std::unique_ptr<CTMMemoryInfo> CreateMemoryInfo(std::int32_t value, const std::string& second,
                                                  const std::string& first);
  std::unique_ptr<CTMCompInfo> CreateCompInfo(std::int32_t value, const std::string& second,
                                              const std::string& first);
  // The card's question ids in order; null entries are skipped.
  std::unique_ptr<CTMPaperInfo> CreatePaperInfo(const std::string& title,
                                                const std::vector<const CTMBasicInfo*>& questions);

  // The description of a received question message (kinds 0 to 7) by its
  // kind's factory, then the message's six common texts; null for other kinds,
  // for a message whose class does not match its kind, or when the factory
  // refuses the values.
  std::unique_ptr<CTMBasicInfo> CreateInfoFromMsg(const CQZTMMsg& msg);

 private:
  template <class T>
  std::unique_ptr<T> NewInfo();

  const std::string m_strManagerId;
  std::int32_t m_nCounter = 0;
  std::vector<std::string> m_vecLetters3;
  std::vector<std::string> m_vecLetters4;
  std::vector<std::string> m_vecLetters5;
  std::vector<std::string> m_vecLetters6;
};

// Set by the manager's constructor, cleared by its destructor.
extern CTMInfoManager* g_pTMInfoManager;

// The question message of a description (kinds 0 to 7) with the given message
// id and action 4; null for an answer card or an unknown kind. A description made
// from a message gives that message back, every kind alike. Any thread.
std::unique_ptr<CQZTMMsg> TMInfoToMsg(const CTMBasicInfo& info, std::string msgId);
