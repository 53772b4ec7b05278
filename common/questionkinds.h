// The rules of each question kind (0 to 7) in one row: how a received question
// message becomes a description, how a description goes out as a message, and
// which field a teacher's update of a running question corrects. The common
// fields (id, times, the six texts) are not a kind's business.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CQZTMMsg;
class CTMBasicInfo;
class CTMInfoManager;

struct QuestionKind {
  std::int32_t kind;
  // The kind's factory with the message's own fields; null when the message's
  // class is not this kind's or the factory refuses the values.
  std::unique_ptr<CTMBasicInfo> (*create)(CTMInfoManager& manager, const CQZTMMsg& msg);
  // A new message of this kind carrying the description's own fields; null when
  // the description's class is not this kind's.
  std::unique_ptr<CQZTMMsg> (*toMsg)(const CTMBasicInfo& info, std::string msgId);
  // Copies the correctable field from the message; false (nothing changed) when
  // either class is not this kind's.
  bool (*update)(CTMBasicInfo& info, const CQZTMMsg& msg);
};

// The row of a question kind, or null for the answer card (8) and unknown kinds.
// Any thread: the table is constant.
const QuestionKind* FindQuestionKind(std::int32_t kind);
