#include "common/questionkinds.h"

#include <utility>

#include "common/qztmmsg.h"
#include "common/tmbasicinfo.h"
#include "common/tminfomanager.h"

namespace {

// One struct per kind: its message and description classes, the factory call,
// the fields a message carries, and what an update corrects.
struct YesNo {
  using Msg = CQZTMYesNoMsg;
  using Info = CTMYesNoInfo;
  static std::unique_ptr<CTMBasicInfo> Create(CTMInfoManager& mgr, const Msg& m) {
    return mgr.CreateYesNoInfo(m.m_nAnswer);
  }
  static void Fill(Msg& m, const Info& i) { m.m_nAnswer = i.m_nAnswer; }
  static void Update(Info& i, const Msg& m) { i.m_nAnswer = m.m_nAnswer; }
};

struct Radio {
  using Msg = CQZTMRadioMsg;
  using Info = CTMRadioInfo;
  static std::unique_ptr<CTMBasicInfo> Create(CTMInfoManager& mgr, const Msg& m) {
    return mgr.CreateRadioInfo(m.m_vecOptions, m.m_nAnswer);
  }
  static void Fill(Msg& m, const Info& i) {
    m.m_vecOptions = i.m_vecOptions;
    m.m_nAnswer = i.m_nAnswer;
  }
  static void Update(Info& i, const Msg& m) { i.m_nAnswer = m.m_nAnswer; }
};

struct Check {
  using Msg = CQZTMCheckMsg;
  using Info = CTMCheckInfo;
  static std::unique_ptr<CTMBasicInfo> Create(CTMInfoManager& mgr, const Msg& m) {
    return mgr.CreateCheckInfo(m.m_vecOptions, m.m_vecAnswers);
  }
  static void Fill(Msg& m, const Info& i) {
    m.m_vecOptions = i.m_vecOptions;
    m.m_vecAnswers = i.m_vecAnswers;
  }
  static void Update(Info& i, const Msg& m) { i.m_vecAnswers = m.m_vecAnswers; }
};

struct Input {
  using Msg = CQZTMInputMsg;
  using Info = CTMInputInfo;
  static std::unique_ptr<CTMBasicInfo> Create(CTMInfoManager& mgr, const Msg& m) {
    return mgr.CreateInputInfo(m.m_nBlankCount, m.m_vecAnswers);
  }
  static void Fill(Msg& m, const Info& i) {
    m.m_nBlankCount = i.m_nBlankCount;
    m.m_vecAnswers = i.m_vecAnswers;
  }
  static void Update(Info& i, const Msg& m) { i.m_vecAnswers = m.m_vecAnswers; }
};

struct Listen {
  using Msg = CQZTMListenMsg;
  using Info = CTMListenInfo;
  static std::unique_ptr<CTMBasicInfo> Create(CTMInfoManager& mgr, const Msg& m) {
    return mgr.CreateListenInfo(m.m_strText, m.m_nCount, m.m_vecAnswers);
  }
  static void Fill(Msg& m, const Info& i) {
    m.m_strText = i.m_strText;
    m.m_nCount = i.m_nCount;
    m.m_vecAnswers = i.m_vecAnswers;
  }
  static void Update(Info& i, const Msg& m) { i.m_vecAnswers = m.m_vecAnswers; }
};

// Handwriting, dictation and composition: a title, a second text and a number;
// an update corrects the first text. Element 17 is always the description's
// first text, so a card echoes its texts in the slots they came in and a
// correction comes back where it was sent.
template <class M, class I, std::unique_ptr<I> (CTMInfoManager::*Factory)(std::int32_t, const std::string&,
                                                                         const std::string&)>
struct Written {
  using Msg = M;
  using Info = I;
  static std::unique_ptr<CTMBasicInfo> Create(CTMInfoManager& mgr, const Msg& m) {
    return (mgr.*Factory)(m.m_nValue, m.m_strSecond, m.m_strFirst);
  }
  static void Fill(Msg& m, const Info& i) {
    m.m_strFirst = i.m_strFirst;
    m.m_strSecond = i.m_strSecond;
    m.m_nValue = i.m_nValue;
  }
  static void Update(Info& i, const Msg& m) { i.m_strFirst = m.m_strFirst; }
};
using Write = Written<CQZTMWriteMsg, CTMWriteInfo, &CTMInfoManager::CreateWriteInfo>;
using Memory = Written<CQZTMMemoryMsg, CTMMemoryInfo, &CTMInfoManager::CreateMemoryInfo>;
using Comp = Written<CQZTMCompMsg, CTMCompInfo, &CTMInfoManager::CreateCompInfo>;

template <class K>
constexpr QuestionKind Row() {
  using Msg = typename K::Msg;
  using Info = typename K::Info;
  return QuestionKind{
      Msg::kKind,
      [](CTMInfoManager& manager, const CQZTMMsg& msg) -> std::unique_ptr<CTMBasicInfo> {
        const auto* m = dynamic_cast<const Msg*>(&msg);
        return m != nullptr ? K::Create(manager, *m) : nullptr;
      },
      [](const CTMBasicInfo& info, std::string msgId) -> std::unique_ptr<CQZTMMsg> {
        const auto* i = dynamic_cast<const Info*>(&info);
        if (i == nullptr) return nullptr;
        auto m = std::make_unique<Msg>(std::move(msgId));
        K::Fill(*m, *i);
        return m;
      },
      [](CTMBasicInfo& info, const CQZTMMsg& msg) {
        auto* i = dynamic_cast<Info*>(&info);
        const auto* m = dynamic_cast<const Msg*>(&msg);
        if (i == nullptr || m == nullptr) return false;
        K::Update(*i, *m);
        return true;
      },
  };
}

constexpr QuestionKind kKinds[] = {Row<YesNo>(), Row<Radio>(),  Row<Check>(),  Row<Input>(),
                                   Row<Write>(), Row<Listen>(), Row<Memory>(), Row<Comp>()};

}  // namespace

const QuestionKind* FindQuestionKind(std::int32_t kind) {
  for (const QuestionKind& k : kKinds) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}
