#include "net/httpclient.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>

#include <cJSON.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

#include "common/globals.h"
#include "common/helpers.h"
#include "common/log.h"
#include "common/serverconfig.h"

namespace {

constexpr const char* kTextPath = "/api/v3.0/recognition/rest/text/doSimpleRecognition.json";
constexpr const char* kBatchPath = "/api/v4.0/iink/batch";

// The globals' vectors are not atomic: the pool is replaced and read under this.
std::mutex g_keyMutex;

std::atomic<bool> g_textUnsetLogged{false};
std::atomic<bool> g_batchUnsetLogged{false};

void LogUnsetOnce(std::atomic<bool>& flag, const char* what) {
  if (!flag.exchange(true)) QZLOG("Warning==>HttpClient: [HttpRecognition] " << what << " not set, call skipped");
}

// Form values must not break the form: a '&' or '+' in the text would split or alter it.
std::string FormEncode(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string BaseUrl(const std::string& host, int port) {
  return "http://" + host + ":" + std::to_string(port);
}

// Frees the header list and the handle on every path.
struct CurlHandle {
  CURL* h = curl_easy_init();
  curl_slist* headers = nullptr;
  ~CurlHandle() {
    curl_slist_free_all(headers);
    if (h != nullptr) curl_easy_cleanup(h);
  }
};

std::once_flag g_curlInit;

}  // namespace

struct CHttpClient::tagTransfer {
  const std::string* url = nullptr;
  const std::string* body = nullptr;  // null: GET
  const std::vector<std::string>* headers = nullptr;
  long connectTimeout = 3;
  long totalTimeout = 3;  // 0: none
  bool tls = false;
  const char* caPath = nullptr;
  bool verbose = true;
};

tagHttpSettings tagHttpSettings::From(const CServerConfig& config) {
  tagHttpSettings settings;
  settings.strHost = config.GetHttpHost();
  settings.strTextAppKey = config.GetTextAppKey();
  settings.strTextHmacKey = config.GetTextHmacKey();
  settings.strBatchAppKey = config.GetBatchAppKey();
  settings.strBatchHmacKey = config.GetBatchHmacKey();
  if (config.GetBatchTimeout() > 0) settings.nBatchTimeout = config.GetBatchTimeout();
  return settings;
}

CHttpClient::CHttpClient(tagHttpSettings settings) : m_settings(std::move(settings)) {
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CHttpClient::~CHttpClient() = default;

std::string CHttpClient::TextUrl() const { return BaseUrl(m_settings.strHost, m_settings.nTextPort) + kTextPath; }
std::string CHttpClient::BatchUrl() const { return BaseUrl(m_settings.strHost, m_settings.nBatchPort) + kBatchPath; }

int CHttpClient::Perform(const tagTransfer& t, std::string& response) {
  CurlHandle c;
  if (c.h == nullptr) return 2;
  curl_easy_setopt(c.h, CURLOPT_URL, t.url->c_str());
  curl_easy_setopt(c.h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c.h, CURLOPT_WRITEFUNCTION, &CHttpClient::OnWriteData);
  curl_easy_setopt(c.h, CURLOPT_WRITEDATA, static_cast<void*>(&response));
  curl_easy_setopt(c.h, CURLOPT_CONNECTTIMEOUT, t.connectTimeout);
  curl_easy_setopt(c.h, CURLOPT_TIMEOUT, t.totalTimeout);
  if (t.body != nullptr) {
    curl_easy_setopt(c.h, CURLOPT_POST, 1L);
    curl_easy_setopt(c.h, CURLOPT_POSTFIELDS, t.body->data());
    curl_easy_setopt(c.h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body->size()));
  }
  if (t.headers != nullptr) {
    for (const std::string& line : *t.headers) {
      curl_slist* next = curl_slist_append(c.headers, line.c_str());
      if (next == nullptr) return CURLE_OUT_OF_MEMORY;
      c.headers = next;
    }
    curl_easy_setopt(c.h, CURLOPT_HTTPHEADER, c.headers);
  }
  if (t.tls) {
    curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c.h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (t.caPath != nullptr) curl_easy_setopt(c.h, CURLOPT_CAINFO, t.caPath);
  }
  // Verbose output would print the signed headers, so it stays off for signed calls.
  if (m_bDebug && t.verbose) {
    curl_easy_setopt(c.h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c.h, CURLOPT_DEBUGFUNCTION, &CHttpClient::OnDebug);
  }
  return static_cast<int>(curl_easy_perform(c.h));
}

int CHttpClient::Get(const std::string& url, std::string& response) {
  tagTransfer t;
  t.url = &url;
  return Perform(t, response);
}

int CHttpClient::Gets(const std::string& url, std::string& response, const char* caPath) {
  tagTransfer t;
  t.url = &url;
  t.tls = true;
  t.caPath = caPath;
  return Perform(t, response);
}

int CHttpClient::Post(const std::string& url, const std::string& body, std::string& response) {
  tagTransfer t;
  t.url = &url;
  t.body = &body;
  t.connectTimeout = m_settings.nTextTimeout;
  t.totalTimeout = m_settings.nTextTimeout;
  t.verbose = false;  // the form body carries the application key
  return Perform(t, response);
}

int CHttpClient::Posts(const std::string& url, const std::string& body, std::string& response, const char* caPath) {
  tagTransfer t;
  t.url = &url;
  t.body = &body;
  t.tls = true;
  t.caPath = caPath;
  return Perform(t, response);
}

int CHttpClient::PostJiix(const std::string& url, const std::string& appKeyLine, const std::string& hmacLine,
                          const std::string& body, std::string& response) {
  const std::vector<std::string> headers = {"Accept:application/vnd.myscript.jiix,application/json",
                                            "Content-Type:application/json", appKeyLine, hmacLine};
  tagTransfer t;
  t.url = &url;
  t.body = &body;
  t.headers = &headers;
  t.connectTimeout = m_settings.nBatchConnect;
  // An unbounded transfer could hold the bench forever on a stalled service.
  t.totalTimeout = m_settings.nBatchTimeout;
  t.verbose = false;
  return Perform(t, response);
}

size_t CHttpClient::OnWriteData(void* data, size_t size, size_t count, void* response) {
  if (data == nullptr || response == nullptr) return static_cast<size_t>(-1);
  static_cast<std::string*>(response)->append(static_cast<const char*>(data), size * count);
  return size * count;
}

int CHttpClient::OnDebug(CURL* /*handle*/, curl_infotype type, char* data, size_t size, void* /*user*/) {
  static const char* const kPrefix[] = {"[TEXT]", "[HEADER_IN]", "[HEADER_OUT]", "[DATA_IN]", "[DATA_OUT]"};
  const int idx = static_cast<int>(type);
  if (idx < 0 || idx > 4 || data == nullptr) return 0;
  std::printf("%s%.*s\n", kPrefix[idx], static_cast<int>(size), data);
  return 0;
}

std::string CHttpClient::HmacSha512Hex(const std::string& key, const std::string& message) {
  std::string hex;
  try {
    CryptoPP::HMAC<CryptoPP::SHA512> hmac(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size());
    CryptoPP::StringSource src(message, true,
                               new CryptoPP::HashFilter(hmac, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false)));
  } catch (const CryptoPP::Exception& e) {
    std::cerr << e.what() << std::endl;
  }
  return hex;
}

std::string CHttpClient::BuildTextBody(const std::string& appKey, const std::string& hmacKey,
                                       const std::string& textInput) {
  const std::string signature = HmacSha512Hex(appKey + hmacKey, textInput);
  return "applicationKey=" + FormEncode(appKey) + "&textInput=" + FormEncode(textInput) + "&hmac=" + signature;
}

std::vector<std::string> CHttpClient::BuildBatchHeaders(const std::string& appKey, const std::string& hmacKey,
                                                        const std::string& body) {
  return {"applicationKey:" + appKey, "hmac:" + HmacSha512Hex(appKey + hmacKey, body)};
}

void CHttpClient::NextTextKeys(std::string& appKey, std::string& hmacKey) const {
  {
    std::lock_guard<std::mutex> lock(g_keyMutex);
    const int count = g_nKeyCount.load();
    if (count > 0) {
      int next = g_nKeyIndex.load() + 1;
      if (next < 0 || next >= count) next = 0;
      g_nKeyIndex = next;
      appKey = g_vecAppKeys[static_cast<size_t>(next)];
      hmacKey = g_vecHmacKeys[static_cast<size_t>(next)];
      return;
    }
  }
  appKey = m_settings.strTextAppKey;
  hmacKey = m_settings.strTextHmacKey;
}

bool CHttpClient::RecognizeText(int nFlag, const std::string& textInput, std::string& out) {
  out.clear();
  std::string appKey, hmacKey;
  NextTextKeys(appKey, hmacKey);
  if (m_settings.strHost.empty() || appKey.empty() || hmacKey.empty()) {
    LogUnsetOnce(g_textUnsetLogged, "Host, TextAppKey or TextHmacKey");
    return false;
  }
  std::string response;
  if (Post(TextUrl(), BuildTextBody(appKey, hmacKey, textInput), response) != 0) return false;
  if (nFlag == 1) response = Utf8ToAnsi(response);
  return ParseTextResult(response, out);
}

bool CHttpClient::RecognizeBatch(int nFlag, const std::string& body, std::string& out, std::string& keyText) {
  out.clear();
  const std::string& appKey = m_settings.strBatchAppKey;
  const std::string& hmacKey = m_settings.strBatchHmacKey;
  keyText = appKey + "|" + hmacKey;
  if (m_settings.strHost.empty() || appKey.empty() || hmacKey.empty()) {
    LogUnsetOnce(g_batchUnsetLogged, "Host, BatchAppKey or BatchHmacKey");
    out = IntToString(CURLE_URL_MALFORMAT);
    return false;
  }
  const std::vector<std::string> lines = BuildBatchHeaders(appKey, hmacKey, body);
  std::string response;
  const int code = PostJiix(BatchUrl(), lines[0], lines[1], body, response);
  if (code != 0) {
    out = IntToString(code);
    return false;
  }
  out = nFlag == 1 ? Utf8ToAnsi(response) : std::move(response);
  return true;
}

bool CHttpClient::ParseTextResult(const std::string& response, std::string& out) {
  cJSON* root = cJSON_ParseWithLength(response.data(), response.size());
  if (root == nullptr) {
    const char* at = cJSON_GetErrorPtr();
    QZLOG("HttpClient Error before: [" << (at != nullptr ? at : "") << "]");
    return false;
  }
  bool ok = false;
  const cJSON* result = nullptr;
  for (const cJSON* m = root->child; m != nullptr; m = m->next) {
    if (m->string != nullptr && std::string_view(m->string) == "result") result = m;  // last one wins
  }
  const cJSON* segment = result != nullptr ? result->child : nullptr;
  if (segment != nullptr && segment->string != nullptr && std::string_view(segment->string) == "textSegmentResult") {
    const cJSON* candidates = nullptr;
    for (const cJSON* m = segment->child; m != nullptr; m = m->next) {
      if (m->string != nullptr && std::string_view(m->string) == "candidates") candidates = m;
    }
    const cJSON* first = candidates != nullptr && cJSON_IsArray(candidates) ? candidates->child : nullptr;
    if (first != nullptr) {
      const cJSON* label = cJSON_GetObjectItemCaseSensitive(first, "label");
      if (label != nullptr && cJSON_IsString(label)) {
        out = label->valuestring;
        ok = true;
      }
    }
  }
  cJSON_Delete(root);
  return ok;
}

bool SetRecognitionKeys(const std::vector<std::string>& appKeys, const std::vector<std::string>& hmacKeys) {
  if (appKeys.size() != hmacKeys.size()) return false;
  // Replaced, not appended: appending while the count covers only the new pairs
  // would rotate over the old ones.
  std::lock_guard<std::mutex> lock(g_keyMutex);
  g_vecAppKeys = appKeys;
  g_vecHmacKeys = hmacKeys;
  g_nKeyIndex = -1;
  g_nKeyCount = static_cast<int>(appKeys.size());
  return true;
}
