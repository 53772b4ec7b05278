#include "tools/recgstub.h"

#include <fstream>
#include <iterator>

#include <cjson/cJSON.h>

#include "common/jsonptr.h"

namespace {

constexpr std::string_view kHead = "###";
constexpr std::string_view kTail = "%%%";
// A client that never closes a text cannot grow the stub without bound either.
constexpr std::size_t kMaxPending = 8 * 1024 * 1024;
constexpr std::size_t kMaxPointFile = 16 * 1024 * 1024;

std::string Str(const cJSON* object, const char* name) {
  const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
  return cJSON_IsString(item) && item->valuestring != nullptr ? item->valuestring : "";
}

std::string Print(const cJSON* item) {
  char* text = cJSON_PrintUnformatted(item);
  std::string out = text != nullptr ? text : "";
  cJSON_free(text);
  return out;
}

}  // namespace

CRecgStub::CRecgStub(std::string outputDir) : m_strOutputDir(std::move(outputDir)) {}

CRecgStub::~CRecgStub() { Stop(); }

bool CRecgStub::Start(std::uint16_t port) {
  if (m_pServer) return false;
  m_pServer.reset(HP_Create_TcpServer(this));
  if (!m_pServer || !m_pServer->Start("127.0.0.1", port)) {
    m_pServer.reset();
    return false;
  }
  char address[64] = {};
  int length = sizeof address;
  USHORT bound = 0;
  m_pServer->GetListenAddress(address, length, bound);
  m_nPort = bound;
  return true;
}

void CRecgStub::Stop() {
  if (!m_pServer) return;
  m_pServer->Stop();
  m_pServer.reset();
}

void CRecgStub::SetContent(ContentFn fn) {
  std::lock_guard lk(m_mutex);
  m_content = std::move(fn);
}

void CRecgStub::SetRecgErrorCode(int code) {
  std::lock_guard lk(m_mutex);
  m_nRecgError = code;
}

void CRecgStub::SetAnswering(bool on) {
  std::lock_guard lk(m_mutex);
  m_bAnswering = on;
}

bool CRecgStub::SendRaw(std::string_view bytes) {
  CONNID conn = 0;
  {
    std::lock_guard lk(m_mutex);
    conn = m_nLastConn;
  }
  if (conn == 0 || !m_pServer || bytes.empty()) return false;
  return m_pServer->Send(conn, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size())) != FALSE;
}

void CRecgStub::DropClients() {
  std::vector<CONNID> conns;
  {
    std::lock_guard lk(m_mutex);
    for (const auto& [id, pending] : m_pending) conns.push_back(id);
  }
  if (!m_pServer) return;
  for (const CONNID id : conns) m_pServer->Disconnect(id);
}

std::vector<std::string> CRecgStub::Texts() const {
  std::lock_guard lk(m_mutex);
  return m_texts;
}

std::vector<tagStubRecgRequest> CRecgStub::RecgRequests() const {
  std::lock_guard lk(m_mutex);
  return m_recgs;
}

int CRecgStub::Accepted() const {
  std::lock_guard lk(m_mutex);
  return m_nAccepted;
}

int CRecgStub::Open() const {
  std::lock_guard lk(m_mutex);
  return static_cast<int>(m_pending.size());
}

bool CRecgStub::WaitForTexts(std::size_t count, Clock::duration timeout) const {
  std::unique_lock lk(m_mutex);
  return m_cv.wait_for(lk, timeout, [&] { return m_texts.size() >= count; });
}

bool CRecgStub::WaitForAccepted(int count, Clock::duration timeout) const {
  std::unique_lock lk(m_mutex);
  return m_cv.wait_for(lk, timeout, [&] { return m_nAccepted >= count; });
}

bool CRecgStub::WaitForOpen(int count, Clock::duration timeout) const {
  std::unique_lock lk(m_mutex);
  return m_cv.wait_for(lk, timeout, [&] { return static_cast<int>(m_pending.size()) == count; });
}

EnHandleResult CRecgStub::OnAccept(ITcpServer*, CONNID connID, UINT_PTR) {
  std::lock_guard lk(m_mutex);
  m_pending[connID];
  m_nLastConn = connID;
  ++m_nAccepted;
  m_cv.notify_all();
  return HR_OK;
}

EnHandleResult CRecgStub::OnClose(ITcpServer*, CONNID connID, EnSocketOperation, int) {
  std::lock_guard lk(m_mutex);
  m_pending.erase(connID);
  m_cv.notify_all();
  return HR_OK;
}

EnHandleResult CRecgStub::OnReceive(ITcpServer*, CONNID connID, const BYTE* data, int length) {
  std::vector<std::string> texts;
  {
    std::lock_guard lk(m_mutex);
    std::string& s = m_pending[connID];
    s.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
    std::size_t pos = 0;
    for (;;) {
      const std::size_t head = s.find(kHead, pos);
      if (head == std::string::npos) {
        // Keep what may begin a head.
        pos = s.size() > 2 ? s.size() - 2 : 0;
        break;
      }
      const std::size_t tail = s.find(kTail, head + kHead.size());
      if (tail == std::string::npos) {
        pos = head;
        break;
      }
      texts.emplace_back(s, head + kHead.size(), tail - head - kHead.size());
      pos = tail + kTail.size();
    }
    s.erase(0, pos);
    if (s.size() > kMaxPending) s.clear();
  }
  for (const std::string& text : texts) HandleText(connID, text);
  return HR_OK;
}

void CRecgStub::HandleText(CONNID connID, const std::string& text) {
  JsonPtr root(cJSON_Parse(text.c_str()));
  const std::string type = Str(root.get(), "type");
  const std::string uuid = Str(root.get(), "uuid");
  std::string reply;
  bool answering = false;
  if (type == "init") {
    JsonPtr out(cJSON_CreateObject());
    cJSON_AddStringToObject(out.get(), "type", "init_reply");
    cJSON_AddStringToObject(out.get(), "uuid", uuid.c_str());
    cJSON_AddNumberToObject(out.get(), "errorCode", 0);
    reply = Print(out.get());
  } else if (type == "recg") {
    tagStubRecgRequest request;
    request.uuid = uuid;
    request.inputFile = Str(root.get(), "inputFile");
    const cJSON* input = cJSON_GetObjectItemCaseSensitive(root.get(), "jsonInput");
    request.lang = Str(input, "lang");
    request.subject = Str(input, "subject");
    const cJSON* custom = cJSON_GetObjectItemCaseSensitive(input, "custom");
    request.task = Str(custom, "task");
    request.id = Str(custom, "id");
    reply = AnswerRecg(request, Str(root.get(), "extend"));
  }
  {
    std::lock_guard lk(m_mutex);
    m_texts.push_back(text);
    answering = m_bAnswering;
    m_cv.notify_all();
  }
  if (answering && !reply.empty()) Reply(connID, reply);
}

std::string CRecgStub::AnswerRecg(tagStubRecgRequest& request, const std::string& extend) {
  {
    std::ifstream in(request.inputFile, std::ios::binary);
    if (in) {
      std::string bytes;
      bytes.resize(kMaxPointFile);
      in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      bytes.resize(static_cast<std::size_t>(in.gcount()));
      request.pointFileText = std::move(bytes);
      JsonPtr points(cJSON_Parse(request.pointFileText.c_str()));
      request.pointFileIsArray = cJSON_IsArray(points.get());
    }
  }
  ContentFn content;
  int errorCode = 0;
  int seq = 0;
  {
    std::lock_guard lk(m_mutex);
    content = m_content;
    errorCode = m_nRecgError;
    seq = ++m_nOutputSeq;
  }
  if (request.pointFileIsArray) {
    JsonPtr file(cJSON_CreateObject());
    const std::string text = content ? content(request) : std::string("recognised");
    cJSON_AddStringToObject(file.get(), "content", text.c_str());
    const std::string path = m_strOutputDir + "/out_" + std::to_string(seq) + ".json";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << Print(file.get());
    if (out.good()) request.outputFile = path;
  } else if (errorCode == 0) {
    errorCode = 2;  // the point file was missing or not a point list
  }

  JsonPtr reply(cJSON_CreateObject());
  cJSON_AddStringToObject(reply.get(), "type", "recg_reply");
  cJSON_AddStringToObject(reply.get(), "uuid", request.uuid.c_str());
  cJSON_AddNumberToObject(reply.get(), "errorCode", errorCode);
  cJSON_AddStringToObject(reply.get(), "extend", extend.c_str());
  cJSON_AddStringToObject(reply.get(), "outputFile", request.outputFile.c_str());
  cJSON* output = cJSON_AddObjectToObject(reply.get(), "jsonOutput");
  cJSON* custom = cJSON_AddObjectToObject(output, "custom");
  cJSON_AddStringToObject(custom, "task", request.task.c_str());
  cJSON_AddStringToObject(custom, "id", request.id.c_str());
  {
    std::lock_guard lk(m_mutex);
    m_recgs.push_back(request);
  }
  return Print(reply.get());
}

void CRecgStub::Reply(CONNID connID, const std::string& json) {
  const std::string framed = std::string(kHead) + json + std::string(kTail);
  if (m_pServer) m_pServer->Send(connID, reinterpret_cast<const BYTE*>(framed.data()), static_cast<int>(framed.size()));
}
