// Question descriptions: what the hub keeps of each question that runs in a
// meeting, one class per question kind. UI thread only, like their owners.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CTMBasicInfo {
 public:
  explicit CTMBasicInfo(std::string id = std::string()) : m_strId(std::move(id)) {}
  virtual ~CTMBasicInfo() = default;
  CTMBasicInfo(const CTMBasicInfo&) = default;
  CTMBasicInfo& operator=(const CTMBasicInfo&) = default;

  // Number, kind name and status name joined by ":", in GBK: "3:单选题:开始".
  std::string DescribeQuestion() const;
  // A written answer goes to the recognition service when the fifth text (the
  // recognition language) is set.
  bool IsRecgNeeded() const { return !m_strText5.empty(); }
  virtual void ReleaseData() {}

  std::string m_strId;
  std::int32_t m_nKind = -1;  // 0 to 8
  std::string m_strText1;
  std::string m_strText2;
  std::string m_strText3;
  std::int32_t m_nStartTime = -1;
  std::int32_t m_nUpdateTime = -1;
  std::int32_t m_nNumber = -1;       // the meeting's sequence number of the question
  std::int32_t m_nIndexInCard = -1;  // position within its answer card
  std::int32_t m_nStatus = -1;       // 1 start, 2 continue, 3 end, 4 forced end
  std::string m_strText4;
  std::string m_strText5;
  std::string m_strText6;

 protected:
  CTMBasicInfo(std::string id, std::int32_t kind) : m_strId(std::move(id)), m_nKind(kind) {}
};

class CTMYesNoInfo : public CTMBasicInfo {
 public:
  explicit CTMYesNoInfo(std::string id) : CTMBasicInfo(std::move(id), 0) {}
  std::int32_t m_nAnswer = 0;  // 0 yes, 1 no, 2 accepted without a letter
};

class CTMRadioInfo : public CTMBasicInfo {
 public:
  explicit CTMRadioInfo(std::string id) : CTMBasicInfo(std::move(id), 1) {}
  std::vector<std::string> m_vecOptions;
  std::int32_t m_nAnswer = -1;
};

class CTMCheckInfo : public CTMBasicInfo {
 public:
  explicit CTMCheckInfo(std::string id) : CTMBasicInfo(std::move(id), 2) {}
  std::vector<std::string> m_vecOptions;
  std::vector<std::int32_t> m_vecAnswers;  // one per option, 1 or more marks a right one
};

class CTMInputInfo : public CTMBasicInfo {
 public:
  explicit CTMInputInfo(std::string id) : CTMBasicInfo(std::move(id), 3) {}
  std::vector<std::string> m_vecAnswers;
  std::int32_t m_nBlankCount = 0;
};

class CTMWriteInfo : public CTMBasicInfo {
 public:
  explicit CTMWriteInfo(std::string id) : CTMBasicInfo(std::move(id), 4) {}
  std::string m_strFirst;   // element 17
  std::string m_strSecond;  // element 18
  std::int32_t m_nValue = 0;
};

class CTMListenInfo : public CTMBasicInfo {
 public:
  explicit CTMListenInfo(std::string id) : CTMBasicInfo(std::move(id), 5) {}
  std::string m_strText;
  std::vector<std::string> m_vecAnswers;
  std::int32_t m_nCount = 0;
};

class CTMMemoryInfo : public CTMBasicInfo {
 public:
  explicit CTMMemoryInfo(std::string id) : CTMBasicInfo(std::move(id), 6) {}
  std::string m_strFirst;   // element 17
  std::string m_strSecond;  // element 18
  std::int32_t m_nValue = 0;
};

class CTMCompInfo : public CTMBasicInfo {
 public:
  explicit CTMCompInfo(std::string id) : CTMBasicInfo(std::move(id), 7) {}
  std::string m_strFirst;   // element 17
  std::string m_strSecond;  // element 18
  std::int32_t m_nValue = 0;
};

class CTMPaperInfo : public CTMBasicInfo {
 public:
  explicit CTMPaperInfo(std::string id) : CTMBasicInfo(std::move(id), 8) {}
  // Forgets the card's question ids.
  void ReleaseData() override { m_vecQuestionIds.clear(); }
  std::string m_strTitle;
  std::vector<std::string> m_vecQuestionIds;  // in the card's order
};

// GBK names: kinds 0 to 8 ("判断题" ... "答题卡"), statuses 1 to 4 ("开始" ...
// "强制结束"); anything else "未知". Any thread.
const std::string& QuestionKindName(std::int32_t kind);
const std::string& QuestionStatusName(std::int32_t status);
