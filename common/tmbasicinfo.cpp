#include "common/tmbasicinfo.h"

#include <array>

#include "common/helpers.h"

namespace {

// Converted once from this file's UTF-8 into the GBK that the boards and logs use.
struct Names {
  std::array<std::string, 9> kinds;
  std::array<std::string, 4> statuses;
  std::string unknown;
  Names() {
    const char* kindTexts[] = {"判断题", "单选题", "复选题", "填空题", "书写体",
                               "听力题", "默写题", "作文题", "答题卡"};
    const char* statusTexts[] = {"开始", "继续", "结束", "强制结束"};
    for (std::size_t i = 0; i < kinds.size(); ++i) kinds[i] = Utf8ToAnsi(kindTexts[i]);
    for (std::size_t i = 0; i < statuses.size(); ++i) statuses[i] = Utf8ToAnsi(statusTexts[i]);
    unknown = Utf8ToAnsi("未知");
  }
};

const Names& GetNames() {
  static const Names names;
  return names;
}

}  // namespace

const std::string& QuestionKindName(std::int32_t kind) {
  const Names& n = GetNames();
  return kind >= 0 && kind <= 8 ? n.kinds[static_cast<std::size_t>(kind)] : n.unknown;
}

const std::string& QuestionStatusName(std::int32_t status) {
  const Names& n = GetNames();
  return status >= 1 && status <= 4 ? n.statuses[static_cast<std::size_t>(status - 1)] : n.unknown;
}

std::string CTMBasicInfo::DescribeQuestion() const {
  return std::to_string(m_nNumber) + ":" + QuestionKindName(m_nKind) + ":" + QuestionStatusName(m_nStatus);
}
