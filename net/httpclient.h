// Client of the HTTP handwriting recognition service: a signed text recognition
// call (form POST, JSON answer reduced to its label) and a signed batch call
// (JSON POST, JIIX answer handed back as text), over libcurl's easy interface.
//
// Hosts and keys come only from the settings ([HttpRecognition]); an empty one makes
// the call fail without a transfer. Keys and signatures are never logged.
//
// Threads: a client object belongs to one thread at a time; every call blocks for
// its transfer. The key pool is process-wide: SetRecognitionKeys and the pair
// rotation may run on any thread.
#pragma once

#include <string>
#include <vector>

#include <curl/curl.h>

class CServerConfig;

// What a client needs from the settings; tests build it directly.
struct tagHttpSettings {
  std::string strHost;  // bare host name or address, no scheme or port
  int nTextPort = 8894;
  int nBatchPort = 8897;
  std::string strTextAppKey;
  std::string strTextHmacKey;
  std::string strBatchAppKey;
  std::string strBatchHmacKey;
  long nBatchTimeout = 300;   // seconds, bounds the whole batch transfer
  long nBatchConnect = 200;   // seconds
  long nTextTimeout = 20;     // seconds, connect and total

  // The [HttpRecognition] settings of the configuration. Any thread after start-up.
  static tagHttpSettings From(const CServerConfig& config);
};

class CHttpClient {
 public:
  // Without hosts or keys every call fails without a transfer.
  explicit CHttpClient(tagHttpSettings settings);
  ~CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;

  // Plain transfers: libcurl's result code, 0 on success, 2 when no handle can be made.
  int Get(const std::string& url, std::string& response);
  int Gets(const std::string& url, std::string& response, const char* caPath);
  int Post(const std::string& url, const std::string& body, std::string& response);
  int Posts(const std::string& url, const std::string& body, std::string& response, const char* caPath);
  int PostJiix(const std::string& url, const std::string& appKeyLine, const std::string& hmacLine,
               const std::string& body, std::string& response);

  // nFlag 1 converts the UTF-8 answer to the ANSI code page.
  bool RecognizeText(int nFlag, const std::string& textInput, std::string& out);
  // Out receives the answer, or the libcurl code in decimal on failure; keyText the
  // pair used as "appKey|hmacKey" (it is a secret too: callers must not log it).
  bool RecognizeBatch(int nFlag, const std::string& body, std::string& out, std::string& keyText);

  static bool ParseTextResult(const std::string& response, std::string& out);
  // Lower-case hexadecimal HMAC-SHA512 of message keyed with key: 128 characters.
  static std::string HmacSha512Hex(const std::string& key, const std::string& message);

  // Request pieces, kept apart so they can be checked without a transfer.
  static std::string BuildTextBody(const std::string& appKey, const std::string& hmacKey,
                                   const std::string& textInput);
  static std::vector<std::string> BuildBatchHeaders(const std::string& appKey, const std::string& hmacKey,
                                                    const std::string& body);
  std::string TextUrl() const;
  std::string BatchUrl() const;

  static size_t OnWriteData(void* data, size_t size, size_t count, void* response);
  static int OnDebug(CURL* handle, curl_infotype type, char* data, size_t size, void* user);

  void SetDebug(bool on) { m_bDebug = on; }

 private:
  struct tagTransfer;
  int Perform(const tagTransfer& t, std::string& response);
  // Picks the next pool pair, or the client's own when the pool is empty.
  void NextTextKeys(std::string& appKey, std::string& hmacKey) const;

  bool m_bDebug = false;
  tagHttpSettings m_settings;
};

// Replaces the process-wide key pool; lists of different lengths change nothing.
// Any thread; returns whether the pool was set.
bool SetRecognitionKeys(const std::vector<std::string>& appKeys, const std::vector<std::string>& hmacKeys);
