#include "app/answerkeys.h"

#include <cstdio>
#include <utility>

#include "app/textframe.h"
#include "common/helpers.h"
#include "common/tmbasicinfo.h"
#include "common/useranswerinfo.h"

namespace answerkeys {

namespace {

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Source texts are UTF-8; boards read GBK.
std::string G(const char* utf8) { return Utf8ToAnsi(utf8); }

struct Texts {
  std::string di = G("第"), ti = G("题");
  std::string check = G("√"), cross = G("×");
  std::string handwrite = G("\n\n   请手写输入内容");
  std::string yesNoAsk = G("【判断题】按[√][×]键");
  std::string yesNoChosen = G("【判断题】 按[√]键提交");
  std::string yesNoDone = G("【判断题】 已提交");
  std::string radioAsk = G("【单选题】 按[A]-[F]键");
  std::string radioChosen = G("【单选题】 按[√]键提交");
  std::string radioDone = G("【单选题】 已提交");
  std::string checkAsk = G("【多选题】 按[A]-[F]键");
  std::string checkChosen = G("【多选题】 按[√]键提交");
  std::string checkDone = G("【多选题】 已提交");
  std::string inputRecgAsk = G("【填空题】 按[确认]键识别");
  std::string inputAsk = G("【填空题】 按[√]键提交");
  std::string inputWait = G("【填空题】 等待识别结果");
  std::string inputDone = G("【填空题】 已提交");
  std::string preset1 = G("教室1"), preset2 = G("教室2");
};

const Texts& T() {
  static const Texts texts;
  return texts;
}

const char* const kLetters[] = {"A", "B", "C", "D", "E", "F"};

// A body being composed with its colour entries.
struct Composer {
  tagShownText shown;

  void Add(const std::string& gbk) { shown.text += gbk; }
  // Appends the piece; with `chosen` its first character gets the grey
  // background of a chosen key.
  void Add(const std::string& gbk, bool chosen) {
    if (!chosen || gbk.empty()) {
      Add(gbk);
      return;
    }
    const std::size_t first = IsGbkLead(static_cast<unsigned char>(gbk[0])) && gbk.size() > 1 ? 2 : 1;
    shown.text.append(gbk, 0, first);
    tagMsgColorOption entry;
    entry.m_nIndex = textframe::BoardCharCount(shown.text);
    entry.m_byBackground = 1;
    entry.m_dwColor = kChosenGrey;
    shown.colours.push_back(entry);
    shown.text.append(gbk, first, std::string::npos);
  }
};

tagShownText Plain(const std::string& gbk) { return tagShownText{gbk, {}}; }

std::string CounterLine(const CTMBasicInfo& q, int total) {
  if (total <= 1) return {};
  return T().di + std::to_string(q.m_nIndexInCard + 1) + "/" + std::to_string(total) + T().ti;
}

tagShownText YesNoBody(const CTMBasicInfo& q, int total, const std::string& chosen) {
  Composer c;
  c.Add(CounterLine(q, total));
  c.Add("\n\n      ");
  c.Add(T().check, chosen == "T");
  c.Add("    ");
  c.Add(T().cross, chosen == "F");
  return c.shown;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  for (const std::string& s : list) {
    if (s == item) return true;
  }
  return false;
}

tagShownText OptionBody(const CTMBasicInfo& q, int total, const std::vector<std::string>& options,
                        const std::vector<std::string>& chosen) {
  Composer c;
  c.Add(CounterLine(q, total));
  c.Add("\n\n  ");
  for (const std::string& option : options) {
    c.Add(option, Contains(chosen, option));
    c.Add("  ");
  }
  return c.shown;
}

tagShownText HandwriteBody(const CTMBasicInfo& q, int total) {
  return Plain(CounterLine(q, total) + T().handwrite);
}

const std::vector<std::string>& OptionsOf(const CTMBasicInfo& q) {
  static const std::vector<std::string> none;
  if (const auto* radio = dynamic_cast<const CTMRadioInfo*>(&q)) return radio->m_vecOptions;
  if (const auto* check = dynamic_cast<const CTMCheckInfo*>(&q)) return check->m_vecOptions;
  return none;
}

// Paging from an answered question: only within the card.
int PageStep(int key, const CTMBasicInfo& q, int total) {
  if (total <= 1) return 0;
  if (key == kKeyPrev && q.m_nIndexInCard > 0) return -1;
  if (key == kKeyNext && q.m_nIndexInCard < total - 1) return +1;
  return 0;
}

// Submits `value` or retracts (empty value); reports whether the record changed.
// A submission always does, an empty one too: its time and the meeting clients'
// answer list follow. Either way the pending choice is gone.
bool SetAnswer(tagUserAnswerInfo& answer, std::string value, bool submit) {
  answer.m_strPending.clear();
  if (!submit && answer.m_strAnswer == value) return false;
  answer.m_strAnswer = std::move(value);
  answer.m_strDetail1.clear();
  answer.m_strDetail2.clear();
  answer.m_nDetailValue = 0;
  if (submit) {
    answer.AddElapsed();
  } else {
    answer.StartTiming();
  }
  return true;
}

tagKeyOutcome YesNoKey(const CTMBasicInfo& q, int total, tagUserAnswerInfo& a, int key) {
  tagKeyOutcome out;
  if (!a.m_strAnswer.empty()) {
    if (key == kKeyCross) {
      out.changed = SetAnswer(a, "", false);
      out.header = Plain(T().yesNoAsk);
      out.body = YesNoBody(q, total, "");
    } else if (key == kKeyPrev || key == kKeyNext) {
      out.page = PageStep(key, q, total);
    }
    return out;
  }
  if (a.m_strPending.empty()) {
    if (key == kKeyCheck || key == kKeyCross) {
      a.m_strPending = key == kKeyCheck ? "T" : "F";
      out.header = Plain(T().yesNoChosen);
      out.body = YesNoBody(q, total, a.m_strPending);
    }
    return out;
  }
  if (key == kKeyCross) {
    a.m_strPending.clear();
    out.header = Plain(T().yesNoAsk);
    out.body = YesNoBody(q, total, "");
  } else if (key == kKeyCheck) {
    out.changed = SetAnswer(a, a.m_strPending, true);
    out.header = Plain(T().yesNoDone);
  }
  return out;
}

tagKeyOutcome RadioKey(const CTMBasicInfo& q, int total, tagUserAnswerInfo& a, int key) {
  tagKeyOutcome out;
  const std::vector<std::string>& options = OptionsOf(q);
  if (!a.m_strAnswer.empty()) {
    if (key == kKeyCross) {
      out.changed = SetAnswer(a, "", false);
      out.header = Plain(T().radioAsk);
      out.body = OptionBody(q, total, options, {});
    } else if (key == kKeyPrev || key == kKeyNext) {
      out.page = PageStep(key, q, total);
    }
    return out;
  }
  if (key >= 1 && key <= 6) {
    // A letter the board does not list cannot become the answer.
    if (static_cast<std::size_t>(key) > options.size()) return out;
    a.m_strPending = kLetters[key - 1];
    out.header = Plain(T().radioChosen);
    out.body = OptionBody(q, total, options, {options[key - 1]});
  } else if (key == kKeyCross) {
    a.m_strPending.clear();
    out.header = Plain(T().radioAsk);
    out.body = OptionBody(q, total, options, {});
  } else if (key == kKeyCheck) {
    out.changed = SetAnswer(a, a.m_strPending, true);
    out.header = Plain(T().radioDone);
  }
  return out;
}

tagKeyOutcome CheckKey(const CTMBasicInfo& q, int total, tagUserAnswerInfo& a, int key) {
  tagKeyOutcome out;
  const std::vector<std::string>& options = OptionsOf(q);
  if (!a.m_strAnswer.empty()) {
    if (key == kKeyCross) {
      out.changed = SetAnswer(a, "", false);
      out.header = Plain(T().checkAsk);
      out.body = OptionBody(q, total, options, {});
    } else if (key == kKeyPrev || key == kKeyNext) {
      out.page = PageStep(key, q, total);
    }
    return out;
  }
  if (key >= 1 && key <= 6) {
    const std::vector<std::string> pending = SplitChoices(a.m_strPending);
    std::vector<std::string> selected;
    std::string joined;
    for (std::size_t i = 0; i < options.size(); ++i) {
      bool on = Contains(pending, options[i]);
      if (i == static_cast<std::size_t>(key - 1)) on = !on;
      if (!on) continue;
      selected.push_back(options[i]);
      if (!joined.empty()) joined += ";";
      joined += options[i];
    }
    a.m_strPending = joined;
    out.header = Plain(T().checkChosen);
    out.body = OptionBody(q, total, options, selected);
  } else if (key == kKeyCross) {
    a.m_strPending.clear();
    out.header = Plain(T().checkAsk);
    out.body = OptionBody(q, total, options, {});
  } else if (key == kKeyCheck) {
    out.changed = SetAnswer(a, a.m_strPending, true);
    out.header = Plain(T().checkDone);
  }
  return out;
}

tagKeyOutcome InputRecgKey(const CTMBasicInfo& q, int total, tagUserAnswerInfo& a, const tagStrokeFlags& flags,
                           int key) {
  tagKeyOutcome out;
  if (!a.m_strAnswer.empty()) {
    if (key == kKeyCross) {
      out.changed = SetAnswer(a, "", false);
      out.stroke = StrokeAction::kStartRecording;
      out.header = Plain(T().inputRecgAsk);
      out.body = HandwriteBody(q, total);
    } else if (key == kKeyPrev || key == kKeyNext) {
      out.page = PageStep(key, q, total);
    }
    return out;
  }
  if (key == kKeyCross) {
    a.m_strPending.clear();
    out.stroke = flags.waiting ? StrokeAction::kStopRecording : StrokeAction::kResumeRecording;
    out.header = Plain(T().inputRecgAsk);
    out.body = HandwriteBody(q, total);
  } else if (key == kKeyCheck) {
    if (!a.m_strPending.empty()) {
      out.changed = SetAnswer(a, a.m_strPending, true);
      out.header = Plain(T().inputDone);
    } else if (flags.strokeReady) {
      out.stroke = StrokeAction::kSubmitForRecg;
      out.header = Plain(T().inputWait);
    } else {
      out.changed = SetAnswer(a, "", true);
      out.header = Plain(T().inputDone);
    }
  }
  return out;
}

tagKeyOutcome InputKey(const CTMBasicInfo& q, int total, tagUserAnswerInfo& a, int key) {
  tagKeyOutcome out;
  if (key == kKeyCross) {
    out.changed = SetAnswer(a, "", false);
    out.header = Plain(T().inputAsk);
    out.body = HandwriteBody(q, total);
  } else if (key == kKeyCheck) {
    out.changed = SetAnswer(a, "", true);
    out.header = Plain(T().inputDone);
  }
  return out;
}

}  // namespace

tagKeyOutcome ApplyAnswerKey(const CTMBasicInfo& question, int total, tagUserAnswerInfo& answer,
                             const tagStrokeFlags& flags, int key) {
  if (key < 1 || key > 8) return {};
  switch (question.m_nKind) {
    case 0:
      return YesNoKey(question, total, answer, key);
    case 1:
      return RadioKey(question, total, answer, key);
    case 2:
      return CheckKey(question, total, answer, key);
    case 3:
      return question.IsRecgNeeded() ? InputRecgKey(question, total, answer, flags, key)
                                     : InputKey(question, total, answer, key);
    default:
      return {};
  }
}

int BrowseStep(int key, int index, int total) {
  if (key == kKeyPrev && index > 0) return -1;
  if (key == kKeyNext && index >= 0 && index < total - 1) return +1;
  return 0;
}

std::vector<std::string> SplitChoices(const std::string& joined) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find(';', start);
    if (end == std::string::npos) end = joined.size();
    if (end > start) out.push_back(joined.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

ModeKeyAction DecideModeKey(int inputMode, int key) {
  if (inputMode != 2) return ModeKeyAction::kNone;
  if (key == kKeyCheck) return ModeKeyAction::kApplyName;
  if (key == kKeyCross) return ModeKeyAction::kEnterSetup;
  return ModeKeyAction::kNone;
}

int PresetIndexOfName(const std::string& gbkName) {
  if (gbkName == T().preset1) return 0;
  if (gbkName == T().preset2) return 1;
  return -1;
}

namespace {

// Four dotted decimal octets, nothing else.
bool ParseIpv4(const std::wstring& text, std::uint8_t octets[4]) {
  int part = 0;
  int value = -1;
  for (wchar_t ch : text) {
    if (ch >= L'0' && ch <= L'9') {
      value = (value < 0 ? 0 : value * 10) + (ch - L'0');
      if (value > 255) return false;
    } else if (ch == L'.') {
      if (value < 0 || part >= 3) return false;
      octets[part++] = static_cast<std::uint8_t>(value);
      value = -1;
    } else {
      return false;
    }
  }
  if (value < 0 || part != 3) return false;
  octets[3] = static_cast<std::uint8_t>(value);
  return true;
}

// UTF-16 code units of the text, as a board takes them.
std::vector<std::uint16_t> Utf16Units(const std::wstring& text) {
  std::vector<std::uint16_t> units;
  for (wchar_t ch : text) {
    const auto cp = static_cast<std::uint32_t>(ch);
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      units.push_back(static_cast<std::uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(static_cast<std::uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<std::uint16_t>(cp));
    }
  }
  return units;
}

std::string Hex2(unsigned value) {
  char buf[3];
  std::snprintf(buf, sizeof buf, "%02x", value & 0xFFu);
  return buf;
}

}  // namespace

std::string BuildNetworkFrame(const std::wstring& ssid, const std::wstring& password, const std::wstring& serverIp,
                              int port) {
  std::uint8_t octets[4];
  const std::vector<std::uint16_t> s = Utf16Units(ssid);
  const std::vector<std::uint16_t> w = Utf16Units(password);
  if (s.empty() || s.size() > 255 || w.size() > 255) return {};
  if (port < 1 || port > 65535 || !ParseIpv4(serverIp, octets)) return {};
  std::string frame = "FEFE30" + WordToHex(static_cast<std::uint16_t>(s.size() + w.size() + 10)) + "0000";
  frame += "0601";
  for (std::uint8_t octet : octets) frame += Hex2(octet);
  frame += WordToHex(static_cast<std::uint16_t>(port));
  frame += Hex2(static_cast<unsigned>(s.size()));
  frame += Hex2(static_cast<unsigned>(w.size()));
  for (std::uint16_t unit : s) frame += Hex2(unit);
  for (std::uint16_t unit : w) frame += Hex2(unit);
  return frame;
}

}  // namespace answerkeys
