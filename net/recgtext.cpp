#include "net/recgtext.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include <cjson/cJSON.h>

#include "common/globals.h"
#include "common/helpers.h"
#include "platform/codepage.h"

namespace {

// cJSON's printer gives a malloc'd text; an allocation failure prints as "".
std::string PrintJson(const cJSON* item) {
  if (item == nullptr) return {};
  char* printed = cJSON_PrintUnformatted(item);
  if (printed == nullptr) return {};
  std::string text(printed);
  cJSON_free(printed);
  return text;
}

JsonPtr ParseJson(std::string_view text, const char** stoppedAt = nullptr) {
  const char* end = nullptr;
  JsonPtr root(cJSON_ParseWithLengthOpts(text.data(), text.size(), &end, false));
  if (stoppedAt != nullptr) *stoppedAt = end;
  return root;
}

// A member by its exact name; the last one of that name wins.
const cJSON* LastMember(const cJSON* object, const char* name) {
  const cJSON* found = nullptr;
  if (!cJSON_IsObject(object)) return nullptr;
  for (const cJSON* child = object->child; child != nullptr; child = child->next) {
    if (child->string != nullptr && std::strcmp(child->string, name) == 0) found = child;
  }
  return found;
}

std::string StringOf(const cJSON* item) {
  return cJSON_IsString(item) && item->valuestring != nullptr ? std::string(item->valuestring) : std::string();
}

// An int64 printed exactly: cJSON's numbers are doubles.
void AddInt64(cJSON* object, const char* name, std::int64_t value) {
  cJSON_AddItemToObject(object, name, cJSON_CreateRaw(std::to_string(value).c_str()));
}

std::string ErrorAt(std::string_view text, const char* at) {
  if (at == nullptr || at < text.data() || at > text.data() + text.size()) return {};
  const std::size_t offset = static_cast<std::size_t>(at - text.data());
  return std::string(text.substr(offset, 64));
}

}  // namespace

// ---- Framing -------------------------------------------------------------------

std::string FrameRecgText(std::string_view json) {
  std::string framed;
  framed.reserve(kMsgHead.size() + json.size() + kMsgTail.size());
  framed.append(kMsgHead).append(json).append(kMsgTail);
  return framed;
}

void CRecgFrameSplitter::Clear() {
  m_strPending.clear();
  m_nTailResume = 0;
}

std::vector<std::string> CRecgFrameSplitter::Feed(std::string_view text) {
  std::vector<std::string> replies;
  m_strPending.append(text);
  if (m_strPending.size() <= 6) return replies;

  std::string& s = m_strPending;
  std::size_t pos = 0;
  std::size_t keepFrom = 0;
  bool waitingTail = false;
  for (;;) {
    const std::size_t head = s.find(kMsgHead, pos);
    if (head == std::string::npos) {
      keepFrom = pos;
      break;
    }
    std::size_t tailFrom = head + kMsgHead.size();
    // A long reply arriving in pieces: skip what was searched before.
    if (head == 0 && m_nTailResume > tailFrom) tailFrom = m_nTailResume;
    const std::size_t tail = s.find(kMsgTail, tailFrom);
    if (tail == std::string::npos) {
      keepFrom = head;
      waitingTail = true;
      break;
    }
    replies.emplace_back(s, head + kMsgHead.size(), tail - head - kMsgHead.size());
    pos = tail + kMsgTail.size();
  }
  s.erase(0, keepFrom);
  m_nTailResume = 0;

  if (s.size() > m_nCap) {
    const std::size_t last = s.rfind(kMsgHead);
    if (last != std::string::npos && last > 0 && s.size() - last <= m_nCap) {
      s.erase(0, last);
    } else {
      s.erase(0, s.size() - std::min<std::size_t>(s.size(), kMsgHead.size() - 1));
      waitingTail = false;
    }
  }
  // Only a text that begins with its head may skip its searched part next time;
  // the last characters may be the first of a tail.
  if (waitingTail && s.size() >= kMsgHead.size() + kMsgTail.size() - 1 && s.compare(0, kMsgHead.size(), kMsgHead) == 0) {
    m_nTailResume = s.size() - (kMsgTail.size() - 1);
  }
  return replies;
}

// ---- Requests ------------------------------------------------------------------

std::string BuildInitJson(const std::string& uuid, int pid, std::int64_t time, const std::string& sign) {
  JsonPtr root(cJSON_CreateObject());
  cJSON_AddStringToObject(root.get(), "type", "init");
  cJSON_AddStringToObject(root.get(), "uuid", uuid.c_str());
  cJSON_AddNumberToObject(root.get(), "pid", pid);
  AddInt64(root.get(), "time", time);
  cJSON_AddStringToObject(root.get(), "sign", sign.c_str());
  return PrintJson(root.get());
}

std::string BuildRecgJson(const std::string& uuid, int mode, const std::string& lang,
                          const std::string& subject, const std::string& extend,
                          const std::string& task, const std::string& id, const std::string& inputFile) {
  JsonPtr root(cJSON_CreateObject());
  cJSON_AddStringToObject(root.get(), "type", "recg");
  cJSON_AddStringToObject(root.get(), "uuid", uuid.c_str());
  cJSON_AddStringToObject(root.get(), "extend", extend.c_str());
  cJSON_AddStringToObject(root.get(), "inputFile", inputFile.c_str());
  cJSON* input = cJSON_AddObjectToObject(root.get(), "jsonInput");
  cJSON_AddNumberToObject(input, "mode", mode);
  cJSON_AddStringToObject(input, "lang", lang.c_str());
  cJSON_AddStringToObject(input, "subject", subject.c_str());
  cJSON* custom = cJSON_AddObjectToObject(input, "custom");
  cJSON_AddStringToObject(custom, "task", task.c_str());
  cJSON_AddStringToObject(custom, "id", id.c_str());
  return PrintJson(root.get());
}

std::string BuildBatchStrokeText(const RecgStrokeLine& stroke, const tagRecgPageRect& page) {
  if (stroke.empty()) return {};
  std::string text = std::to_string(stroke.size());
  for (const tagRecgNormPoint& p : stroke) {
    const int x = static_cast<int>(static_cast<float>(page.Width()) * p.fNormFlipY);
    const int y = static_cast<int>(static_cast<float>(page.Height()) * p.fNormX);
    text.append("|").append(std::to_string(x)).append(",").append(std::to_string(y));
  }
  return text;
}

JsonPtr BuildItemJson(int recgMode, const std::string& userId, const std::string& extend,
                          const std::string& content, const std::vector<RecgStrokeLine>& strokes,
                          const tagRecgPageRect& page) {
  JsonPtr item(cJSON_CreateObject());
  cJSON_AddStringToObject(item.get(), "userid", userId.c_str());
  cJSON_AddStringToObject(item.get(), "extend", extend.c_str());
  if (recgMode >= 0) cJSON_AddNumberToObject(item.get(), "recgmode", recgMode);
  cJSON_AddStringToObject(item.get(), "content", content.c_str());
  cJSON* lines = cJSON_AddArrayToObject(item.get(), "strokes");
  for (const RecgStrokeLine& stroke : strokes) {
    if (stroke.empty()) continue;
    cJSON_AddItemToArray(lines, cJSON_CreateString(BuildBatchStrokeText(stroke, page).c_str()));
  }
  return item;
}

std::string BuildRequestJson(int type, const std::string& uuid, int mode, int subject,
                             const std::string& problem, int category, const std::string& answer,
                             std::vector<JsonPtr> items) {
  JsonPtr root(cJSON_CreateObject());
  cJSON_AddNumberToObject(root.get(), "type", type);
  cJSON_AddStringToObject(root.get(), "uuid", uuid.c_str());
  cJSON_AddNumberToObject(root.get(), "mode", mode);
  cJSON_AddNumberToObject(root.get(), "subject", subject);
  cJSON_AddStringToObject(root.get(), "problem", problem.c_str());
  cJSON_AddNumberToObject(root.get(), "category", category);
  cJSON_AddStringToObject(root.get(), "answer", answer.c_str());
  cJSON* inputs = cJSON_AddArrayToObject(root.get(), "inputs");
  for (JsonPtr& item : items) {
    if (item) cJSON_AddItemToArray(inputs, item.release());
  }
  return PrintJson(root.get());
}

// ---- Replies -------------------------------------------------------------------

bool ParseRecgReply(std::string_view text, tagRecgReply& reply) {
  reply = tagRecgReply{};
  const JsonPtr root = ParseJson(text);
  if (!cJSON_IsObject(root.get())) return false;
  for (const cJSON* m = root->child; m != nullptr; m = m->next) {
    if (m->string == nullptr) continue;
    const std::string_view name(m->string);
    if (name == "type") {
      reply.type = StringOf(m);
    } else if (name == "uuid") {
      reply.uuid = StringOf(m);
    } else if (name == "extend") {
      reply.extend = StringOf(m);
    } else if (name == "outputFile") {
      reply.outputFile = StringOf(m);
    } else if (name == "errorCode") {
      // Only a whole number: 0.5 is not a success.
      reply.errorCode = cJSON_IsNumber(m) && m->valuedouble == static_cast<double>(m->valueint) ? m->valueint : -1;
    } else if (name == "jsonOutput" && cJSON_IsObject(m)) {
      reply.task.clear();
      reply.id.clear();
      const cJSON* first = m->child;
      if (cJSON_IsObject(first)) {
        reply.task = StringOf(LastMember(first, "task"));
        reply.id = StringOf(LastMember(first, "id"));
      }
    }
  }
  return true;
}

bool ReadRecgOutputFile(const std::string& path, std::string& bytes, std::string& reason, std::size_t maxBytes) {
  bytes.clear();
  // Non-blocking open: a fifo named by the peer must not hang the caller.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  if (!ok) {
    reason = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    reason = "not a regular file";
    ok = false;
  } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    reason = "file too large";
    ok = false;
  }
  if (ok) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);  // a file that shrank meanwhile gives what was there
  }
  ::close(fd);
  if (!ok) bytes.clear();
  return ok;
}

bool ExtractOutputContent(std::string_view fileText, std::string& contentGbk, std::string& errorAt) {
  contentGbk.clear();
  errorAt.clear();
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (fileText.substr(0, kBom.size()) == kBom) fileText.remove_prefix(kBom.size());
  const char* stopped = nullptr;
  const JsonPtr root = ParseJson(fileText, &stopped);
  if (!root) {
    errorAt = ErrorAt(fileText, stopped);
    return false;
  }
  contentGbk = Utf8ToAnsi(StringOf(LastMember(root.get(), "content")));
  return true;
}

// ---- Tasks ---------------------------------------------------------------------

bool SplitRecgTask(std::string_view task, std::string& key, std::string& value) {
  const std::size_t eq = task.find('=');
  if (eq == std::string_view::npos) return false;
  key.assign(task.substr(0, eq));
  value.assign(task.substr(eq + 1));
  return true;
}

int ParseTaskNumber(std::string_view value) {
  if (value.empty() || value.size() > 10) return 0;
  long long n = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n > INT_MAX ? 0 : static_cast<int>(n);
}

// ---- Point files ---------------------------------------------------------------

std::string BuildPointFileJson(const std::vector<std::string>& xs, const std::vector<std::string>& ys,
                               const std::vector<std::string>& ps) {
  const std::size_t n = std::min({xs.size(), ys.size(), ps.size()});
  std::string text = "[";
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) text += ',';
    text.append("{\"x\":").append(xs[i]);
    text.append(",\"y\":").append(ys[i]);
    text.append(",\"p\":").append(ps[i]);
    text.append(",\"id\":\"").append(std::to_string(i)).append("\"}");
  }
  text += ']';
  return text;
}

std::string CleanNamePart(std::string_view part) {
  std::string clean;
  for (const char c : part) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (keep) clean += c;
  }
  return clean;
}

std::string BuildPointFileName(const std::tm& localTime, std::string_view lang, std::string_view subject) {
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &localTime);
  return std::string(stamp) + "_" + CleanNamePart(lang) + "_" + CleanNamePart(subject) + ".txt";
}

bool CreatePointFile(const std::string& folder, const std::string& name, std::string_view content,
                     std::string& path) {
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::string stem = name;
  std::string ext;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    stem = name.substr(0, dot);
    ext = name.substr(dot);
  }
  constexpr int kMaxTries = 1000;
  for (int i = 0; i < kMaxTries; ++i) {
    const std::string candidate = dir + (i == 0 ? name : stem + "-" + std::to_string(i) + ext);
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < content.size()) {
      const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) {
      ::unlink(candidate.c_str());
      return false;
    }
    path = candidate;
    return true;
  }
  return false;
}

// ---- Scoring reply -------------------------------------------------------------

namespace {

double NumberOf(const cJSON* item) { return cJSON_IsNumber(item) ? item->valuedouble : 0.0; }
int IntOf(const cJSON* item) { return cJSON_IsNumber(item) ? item->valueint : 0; }
std::string GbkOf(const cJSON* item) { return Utf8ToAnsi(StringOf(item)); }

}  // namespace

bool ParseScoreResult(std::string_view json, std::string& text, float& score) {
  const char* stopped = nullptr;
  const JsonPtr root = ParseJson(json, &stopped);
  if (!root) {
    std::fprintf(stderr, "Error before: [%s]\n", ErrorAt(json, stopped).c_str());
    return false;
  }
  const cJSON* data = LastMember(root.get(), "data");
  if (data == nullptr) {
    text = StringOf(LastMember(root.get(), "error"));
    return false;
  }
  static const std::string kTotal = Utf8ToAnsi("总分:");
  const cJSON* total = LastMember(data, "score");
  if (cJSON_IsNumber(total)) {
    score = static_cast<float>(total->valuedouble);
    text.append(kTotal).append(FloatToString(score)).append("\r\n");
  } else {
    score = 0.0f;
  }
  const cJSON* cats = LastMember(data, "score_cat");
  if (cJSON_IsArray(cats)) {
    for (const cJSON* cat = cats->child; cat != nullptr; cat = cat->next) {
      if (!cJSON_IsObject(cat)) continue;
      text.append(GbkOf(LastMember(cat, "name"))).append(":");
      text.append(FloatToString(static_cast<float>(NumberOf(LastMember(cat, "score"))))).append("\r\n");
    }
  }
  const cJSON* comment = LastMember(data, "comment");
  if (comment != nullptr) text.append(GbkOf(comment)).append("\r\n");
  const cJSON* sentences = LastMember(data, "sentences");
  if (sentences != nullptr) {
    text.append("\r\n");
    if (cJSON_IsArray(sentences)) {
      for (const cJSON* s = sentences->child; s != nullptr; s = s->next) {
        if (!cJSON_IsObject(s)) continue;
        text.append(std::to_string(IntOf(LastMember(s, "pid")))).append(".");
        text.append(std::to_string(IntOf(LastMember(s, "sid")))).append(" ");
        text.append(GbkOf(LastMember(s, "text"))).append("\r\n");
        const cJSON* notes = LastMember(s, "comment");
        if (!cJSON_IsArray(notes)) continue;
        for (const cJSON* n = notes->child; n != nullptr; n = n->next) {
          if (!cJSON_IsObject(n)) continue;
          text.append("\t").append(GbkOf(LastMember(n, "word_list")));
          text.append("\t [").append(GbkOf(LastMember(n, "cat"))).append("] ");
          text.append(GbkOf(LastMember(n, "msg"))).append("\r\n");
        }
      }
    }
  }
  return true;
}

// ---- Logging -------------------------------------------------------------------

namespace {

// A text as a JSON reader sees it: the contents of string literals with their
// escapes decoded, every other byte as it stands. Each byte of the view keeps
// the span of the text it came from, so that what is found in the view can be
// masked in the text.
struct JsonView {
  struct Literal {
    std::size_t open;   // the opening quote
    std::size_t close;  // the closing quote, or the text's end when unterminated
    std::string value;  // decoded
  };
  std::string bytes;
  std::vector<std::pair<std::size_t, std::size_t>> from;  // [begin, end) in the text, per byte
  std::vector<Literal> literals;
};

// The code unit of "\uXXXX" at text[at], or -1.
long UnitAt(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = at + 2; k < at + 6; ++k) {
    const int d = HexDigit(text[k]);
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}

// Decodes the escape at text[at] (a backslash) into out; returns the length of
// the escape in the text, 0 when it is not one JSON knows.
std::size_t DecodeEscape(std::string_view text, std::size_t at, std::string& out) {
  if (at + 1 >= text.size()) return 0;
  switch (text[at + 1]) {
    case '"': out += '"'; return 2;
    case '\\': out += '\\'; return 2;
    case '/': out += '/'; return 2;
    case 'b': out += '\b'; return 2;
    case 'f': out += '\f'; return 2;
    case 'n': out += '\n'; return 2;
    case 'r': out += '\r'; return 2;
    case 't': out += '\t'; return 2;
    case 'u': break;
    default: return 0;
  }
  const long unit = UnitAt(text, at);
  if (unit < 0) return 0;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    const long low = UnitAt(text, at + 6);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      qz::platform::AppendUtf8(out, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
      return 12;
    }
  }
  qz::platform::AppendUtf8(out, static_cast<char32_t>(unit));
  return 6;
}

JsonView ViewOf(std::string_view text) {
  JsonView view;
  view.bytes.reserve(text.size());
  view.from.reserve(text.size());
  auto keep = [&](std::size_t i) {
    view.bytes += text[i];
    view.from.emplace_back(i, i + 1);
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      keep(i++);
      continue;
    }
    JsonView::Literal literal{i, text.size(), {}};
    keep(i++);
    while (i < text.size() && text[i] != '"') {
      std::string decoded;
      const std::size_t used = text[i] == '\\' ? DecodeEscape(text, i, decoded) : 0;
      if (used == 0) {
        // A plain byte, or an escape JSON does not know: the bytes as they stand.
        const std::size_t n = text[i] == '\\' && i + 1 < text.size() ? 2 : 1;
        for (std::size_t k = i; k < i + n; ++k) {
          literal.value += text[k];
          keep(k);
        }
        i += n;
        continue;
      }
      for (char c : decoded) {
        literal.value += c;
        view.bytes += c;
        view.from.emplace_back(i, i + used);
      }
      i += used;
    }
    if (i < text.size()) {
      literal.close = i;
      keep(i++);
    }
    view.literals.push_back(std::move(literal));
  }
  return view;
}

bool IsSignKey(std::string_view key) {
  constexpr std::string_view kSign = "sign";
  return key.size() == kSign.size() &&
         std::equal(key.begin(), key.end(), kSign.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::string MaskSignText(std::string_view text, std::string_view knownSign) {
  const JsonView view = ViewOf(text);
  std::vector<std::pair<std::size_t, std::size_t>> masked;  // spans of the text, [begin, end)
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // Every string value of a "sign" member, whatever the case and escapes of its name.
  for (std::size_t k = 0; k + 1 < view.literals.size(); ++k) {
    const JsonView::Literal& key = view.literals[k];
    if (key.close >= text.size() || !IsSignKey(key.value)) continue;
    std::size_t i = key.close + 1;
    while (i < text.size() && isBlank(text[i])) ++i;
    if (i >= text.size() || text[i] != ':') continue;
    ++i;
    while (i < text.size() && isBlank(text[i])) ++i;
    const JsonView::Literal& value = view.literals[k + 1];
    if (value.open != i) continue;
    masked.emplace_back(value.open + 1, value.close);  // an unterminated value to the end
  }
  // The sign itself wherever it shows, as it stands or written with escapes,
  // overlapping occurrences included; a short sign is no exception.
  if (!knownSign.empty()) {
    for (std::size_t at = text.find(knownSign); at != std::string_view::npos; at = text.find(knownSign, at + 1)) {
      masked.emplace_back(at, at + knownSign.size());
    }
    const std::string_view bytes(view.bytes);
    for (std::size_t at = bytes.find(knownSign); at != std::string_view::npos; at = bytes.find(knownSign, at + 1)) {
      masked.emplace_back(view.from[at].first, view.from[at + knownSign.size() - 1].second);
    }
  }
  std::sort(masked.begin(), masked.end());
  constexpr std::string_view kMask = "***";
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  for (std::size_t m = 0; m < masked.size();) {
    const std::size_t begin = std::max(masked[m].first, done);
    std::size_t end = std::max(masked[m].second, begin);
    // Spans that overlap or touch become one mask.
    for (++m; m < masked.size() && masked[m].first <= end; ++m) end = std::max(end, masked[m].second);
    out.append(text.substr(done, begin - done)).append(kMask);
    done = end;
  }
  out.append(text.substr(done));
  return out;
}
