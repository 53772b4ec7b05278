#include "app/textframe.h"

#include <cstdio>
#include <vector>

#include "common/helpers.h"
#include "common/jwmsg.h"
#include "common/tmbasicinfo.h"

namespace textframe {

namespace {

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Source texts are UTF-8; boards read GBK.
std::string G(std::string_view utf8) { return Utf8ToAnsi(utf8); }

// Hub texts, converted once.
struct Texts {
  std::string di = G("第"), ti = G("题");
  std::string check = G("√"), cross = G("×");
  std::string answer = G("答案");
  std::string promptYesNo = G("【判断题】按[√][×]键");
  std::string promptRadio = G("【单选题】 按[A]-[F]键");
  std::string promptCheck = G("【多选题】 按[A]-[F]键");
  std::string promptInputRecg = G("【填空题】 按[确认]键识别");
  std::string promptInput = G("【填空题】 按[√]键提交");
  std::string handwrite = G("\n\n   请手写输入内容");
  std::string kindYesNo = G("【判断题】"), kindRadio = G("【单选题】");
  std::string kindCheck = G("【多选题】"), kindInput = G("【填空题】");
  std::string submitted = G(" 已提交"), ended = G(" 已结束");
};

const Texts& T() {
  static const Texts texts;
  return texts;
}

// A text being composed with its colour entries.
struct Composer {
  std::string text;
  std::vector<tagMsgColorOption> colours;

  void Add(std::string_view gbk) { text.append(gbk); }
  // Appends the piece and colours its first character.
  void AddColoured(std::string_view gbk, bool background, std::uint32_t colour) {
    if (gbk.empty()) return;
    const std::size_t first = IsGbkLead(static_cast<unsigned char>(gbk[0])) && gbk.size() > 1 ? 2 : 1;
    text.append(gbk.substr(0, first));
    tagMsgColorOption entry;
    entry.m_nIndex = BoardCharCount(text);
    entry.m_byBackground = background ? 1 : 0;
    entry.m_dwColor = colour;
    colours.push_back(entry);
    text.append(gbk.substr(first));
  }
  void AddMaybeColoured(std::string_view gbk, bool coloured, bool background, std::uint32_t colour) {
    if (coloured) {
      AddColoured(gbk, background, colour);
    } else {
      Add(gbk);
    }
  }
  std::string Frame(int position) const {
    CJWPushMsg msg;
    msg.m_nPosition = position;
    msg.m_strText = text;
    msg.m_vecColors = colours;
    return BuildTextFrame(msg);
  }
};

std::string CounterLine(const CTMBasicInfo& q, int total) {
  if (total <= 1) return {};
  return T().di + std::to_string(q.m_nIndexInCard + 1) + "/" + std::to_string(total) + T().ti;
}

// Options are the letters A to F in order; nothing past F has a letter (the
// generic letter table would make a seventh option "T").
std::string OptionLetter(std::size_t index) {
  return index < 6 ? std::string(1, static_cast<char>('A' + index)) : std::string();
}

std::string JoinNonEmpty(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) {
    if (item.empty()) continue;
    if (!out.empty()) out += ';';
    out += item;
  }
  return out;
}

// The answer "A;C" holds the options "A" and "C".
bool AnswerHolds(const std::string& answer, const std::string& option) {
  if (option.empty()) return false;
  for (const auto& piece : SplitByString(answer, ";")) {
    if (piece == option) return true;
  }
  return false;
}

// A missing mark counts as "not right".
bool IsMarkedRight(const CTMCheckInfo& q, std::size_t index) {
  return index < q.m_vecAnswers.size() && q.m_vecAnswers[index] >= 1;
}

std::string Mark(int result) { return result == 0 ? T().check : T().cross; }

// "\n答案[√]:" + right, or "\n答案:" + right before judging.
std::string AnswerLine(int result, const std::string& right, bool yesNo) {
  if (result < 0) return std::string(yesNo ? "\n\n" : "\n") + T().answer + ":" + right;
  return "\n" + T().answer + "[" + Mark(result) + "]:" + right;
}

}  // namespace

std::string CutGbk(std::string_view gbk, std::size_t maxBytes) {
  std::size_t pos = 0;
  while (pos < gbk.size()) {
    const std::size_t width = IsGbkLead(static_cast<unsigned char>(gbk[pos])) && pos + 1 < gbk.size() ? 2 : 1;
    if (pos + width > maxBytes) break;
    pos += width;
  }
  return std::string(gbk.substr(0, pos));
}

int BoardCharCount(std::string_view gbk) {
  int count = 0;
  for (std::size_t pos = 0; pos < gbk.size();) {
    const unsigned char c = static_cast<unsigned char>(gbk[pos]);
    if (IsGbkLead(c) && pos + 1 < gbk.size()) {
      pos += 2;
      ++count;
      continue;
    }
    if (c != '\n') ++count;
    ++pos;
  }
  return count;
}

std::string BuildTextFrame(const CJWPushMsg& msg) {
  if (msg.m_nPosition < 0 || msg.m_nPosition > 9) return {};
  const std::string text = CutGbk(msg.m_strText, kMaxTextBytes);
  std::string entries;
  std::size_t count = 0;
  for (const auto& c : msg.m_vecColors) {
    if (count == kMaxEntries) break;
    if (c.m_nIndex < 0 || c.m_nIndex > kMaxIndex) continue;
    const unsigned index = static_cast<unsigned>(c.m_nIndex) | (c.m_byBackground == 1 ? 0x80u : 0u);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%04X", index, static_cast<unsigned>(c.m_dwColor & 0xFFFFu));
    entries += buf;
    ++count;
  }
  char head[8];
  std::snprintf(head, sizeof head, "%02x%02x%d%d", static_cast<unsigned>(text.size()), static_cast<unsigned>(count),
                msg.m_nFontFlag == 0 ? 8 : 0, msg.m_nPosition);
  const auto payload = static_cast<std::uint16_t>(3 + text.size() + 3 * count);
  return "FEFE57" + WordToHex(payload) + "0000" + head + BytesToHex(text) + entries;
}

std::string BuildPlainFrame(int position, const std::string& gbkText, int fontFlag) {
  CJWPushMsg msg;
  msg.m_nPosition = position;
  msg.m_nFontFlag = fontFlag;
  msg.m_strText = gbkText;
  return BuildTextFrame(msg);
}

void BuildQuestionPrompt(const CTMBasicInfo* question, int total, std::string& body, std::string& header) {
  if (question == nullptr || total <= 0) return;
  const Texts& t = T();
  Composer b;
  b.Add(CounterLine(*question, total));
  std::string head;
  auto addOptions = [&b](const std::vector<std::string>& options) {
    b.Add("\n\n  ");
    for (const auto& option : options) b.Add(option + "  ");
  };
  switch (question->m_nKind) {
    case 0:
      head = t.promptYesNo;
      b.Add("\n\n      " + t.check + "    " + t.cross);
      break;
    case 1:
      if (const auto* q = dynamic_cast<const CTMRadioInfo*>(question)) {
        head = t.promptRadio;
        addOptions(q->m_vecOptions);
      }
      break;
    case 2:
      if (const auto* q = dynamic_cast<const CTMCheckInfo*>(question)) {
        head = t.promptCheck;
        addOptions(q->m_vecOptions);
      }
      break;
    case 3:
      head = question->IsRecgNeeded() ? t.promptInputRecg : t.promptInput;
      b.Add(t.handwrite);
      break;
    default:
      break;
  }
  body = b.Frame(kPosTop);
  header = BuildPlainFrame(kPosBottom, head);
}

void BuildAnswerState(const CTMBasicInfo* question, const std::string& answer, const std::string& rightAnswer,
                      int result, bool ended, int total, std::string& body, std::string& header) {
  if (question == nullptr || total <= 0) return;
  const Texts& t = T();
  Composer b;
  b.Add(CounterLine(*question, total));
  // Running: the chosen key on grey; ended: green when right, red otherwise.
  const bool background = !ended;
  auto colourOf = [&](bool right) { return ended ? (right ? kGreen : kRed) : kGrey; };
  const std::string& state = ended ? t.ended : t.submitted;
  std::string head;
  switch (question->m_nKind) {
    case 0:
      b.Add("\n\n      ");
      b.AddMaybeColoured(t.check, answer == "T", background, colourOf(result == 0));
      b.Add("    ");
      b.AddMaybeColoured(t.cross, answer == "F", background, colourOf(result == 0));
      if (ended) b.Add(AnswerLine(result, rightAnswer, true));
      head = t.kindYesNo + state;
      break;
    case 1:
      if (const auto* q = dynamic_cast<const CTMRadioInfo*>(question)) {
        b.Add("\n\n  ");
        for (const auto& option : q->m_vecOptions) {
          b.AddMaybeColoured(option, !option.empty() && option == answer, background, colourOf(result == 0));
          b.Add("  ");
        }
        if (ended) b.Add(AnswerLine(result, rightAnswer, false));
        head = t.kindRadio + state;
      }
      break;
    case 2:
      if (const auto* q = dynamic_cast<const CTMCheckInfo*>(question)) {
        b.Add("\n\n  ");
        for (std::size_t i = 0; i < q->m_vecOptions.size(); ++i) {
          const std::string& option = q->m_vecOptions[i];
          b.AddMaybeColoured(option, AnswerHolds(answer, option), background, colourOf(IsMarkedRight(*q, i)));
          b.Add("  ");
        }
        if (ended) b.Add(AnswerLine(result, rightAnswer, false));
        head = t.kindCheck + state;
      }
      break;
    case 3:
      if (!ended) {
        b.Add("\n\n" + t.answer + ":\n" + answer);
      } else if (result < 0) {
        b.Add("\n\n" + t.answer + ":\n" + rightAnswer);
      } else {
        b.Add("\n\n" + t.answer + "[" + Mark(result) + "]:\n" + rightAnswer);
      }
      head = t.kindInput + state;
      break;
    default:
      break;
  }
  body = b.Frame(kPosTop);
  header = BuildPlainFrame(kPosBottom, head);
}

void JudgeQuestionResult(const CTMBasicInfo* question, const std::string& answer, std::string& rightAnswer,
                         int& result, int total, bool show, std::string& body, std::string& header) {
  if (question == nullptr) return;
  const Texts& t = T();
  const bool answered = !answer.empty();
  result = 2;
  Composer b;
  std::string head;
  auto judge = [&](const std::string& right) {
    rightAnswer = right;
    result = answer == right ? 0 : 1;
  };
  switch (question->m_nKind) {
    case 0: {
      const auto* q = dynamic_cast<const CTMYesNoInfo*>(question);
      if (q == nullptr) break;
      std::string right;
      // Only 0 (true) and 1 (false) name a letter; any other stored answer
      // leaves the right answer empty, so every answer is wrong.
      if (answered) {
        right = q->m_nAnswer == 0 ? "T" : q->m_nAnswer == 1 ? "F" : "";
        judge(right);
      }
      if (!show) break;
      const std::uint32_t colour = result == 0 ? kGreen : kRed;
      b.Add(CounterLine(*question, total));
      b.Add("\n\n      ");
      b.AddMaybeColoured(t.check, answer == "T", false, colour);
      b.Add("    ");
      b.AddMaybeColoured(t.cross, answer == "F", false, colour);
      b.Add(AnswerLine(result, right, false));
      head = t.kindYesNo + t.ended;
      break;
    }
    case 1: {
      const auto* q = dynamic_cast<const CTMRadioInfo*>(question);
      if (q == nullptr) break;
      const std::string right = q->m_nAnswer >= 0 ? OptionLetter(static_cast<std::size_t>(q->m_nAnswer)) : "";
      if (answered) judge(right);
      if (!show) break;
      const std::uint32_t colour = result == 0 ? kGreen : kRed;
      b.Add(CounterLine(*question, total));
      b.Add("\n\n  ");
      for (const auto& option : q->m_vecOptions) {
        b.AddMaybeColoured(option, !option.empty() && option == answer, false, colour);
        b.Add("  ");
      }
      b.Add(AnswerLine(result, right, false));
      head = t.kindRadio + t.ended;
      break;
    }
    case 2: {
      const auto* q = dynamic_cast<const CTMCheckInfo*>(question);
      if (q == nullptr) break;
      std::string right;
      if (answered) {
        std::vector<std::string> letters;
        for (std::size_t i = 0; i < q->m_vecOptions.size(); ++i) {
          if (IsMarkedRight(*q, i)) letters.push_back(OptionLetter(i));
        }
        right = JoinNonEmpty(letters);
        judge(right);
      }
      if (!show) break;
      b.Add(CounterLine(*question, total));
      b.Add("\n\n  ");
      for (std::size_t i = 0; i < q->m_vecOptions.size(); ++i) {
        const std::string& option = q->m_vecOptions[i];
        b.AddMaybeColoured(option, AnswerHolds(answer, option), false, IsMarkedRight(*q, i) ? kGreen : kRed);
        b.Add("  ");
      }
      b.Add(AnswerLine(result, right, false));
      head = t.kindCheck + t.ended;
      break;
    }
    case 3: {
      const auto* q = dynamic_cast<const CTMInputInfo*>(question);
      if (q == nullptr) break;
      if (!question->IsRecgNeeded()) {
        if (show) head = t.kindInput + t.ended;
        break;
      }
      std::string right;
      if (answered) {
        right = JoinNonEmpty(q->m_vecAnswers);
        judge(right);
      }
      if (!show) break;
      b.Add("\n" + t.answer + "[" + Mark(result) + "]:\n" + right);
      head = t.kindInput + t.ended;
      break;
    }
    case 4:
    case 6:
    case 7:
      result = answered ? 3 : 2;
      break;
    case 5: {
      const auto* q = dynamic_cast<const CTMListenInfo*>(question);
      if (q != nullptr && answered) result = answer == JoinNonEmpty(q->m_vecAnswers) ? 0 : 1;
      break;
    }
    default:
      break;
  }
  if (!show) return;
  body = b.text.empty() ? std::string() : b.Frame(kPosTop);
  header = head.empty() ? std::string() : BuildPlainFrame(kPosBottom, head);
}

}  // namespace textframe
