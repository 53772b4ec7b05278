// Texts of the recognition-service link without any socket: the "###"..."%%%"
// framing, the request JSON, reply and output-file parsing, point files, task
// routing keys and the scoring reply. The client (net/remoteuserclient.h) and the
// hub's recognition exchange build on these; every function is thread safe and
// keeps no state, except CRecgFrameSplitter, which belongs to one owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/jsonptr.h"
#include "common/rect.h"

// ---- Framing -------------------------------------------------------------------
// A pending text that never completes a reply is cut back once it passes this.
inline constexpr std::size_t kMaxRecgPending = 1024 * 1024;

// "###" + json + "%%%".
std::string FrameRecgText(std::string_view json);

// Cuts the replies out of the received text. Owned by one connection's receive
// path: not thread safe, the owner guards it.
class CRecgFrameSplitter {
 public:
  explicit CRecgFrameSplitter(std::size_t cap = kMaxRecgPending) : m_nCap(cap) {}

  // Appends the text and returns the complete replies in order. A pending text of
  // 6 characters or fewer only waits. Whatever follows the last complete reply
  // waits, from its "###" on when it has one; once the waiting text passes the cap
  // it keeps only what follows the last "###" (or, with none usable, the last two
  // characters, which may begin a marker).
  std::vector<std::string> Feed(std::string_view text);
  const std::string& Pending() const { return m_strPending; }
  void Clear();

 private:
  std::string m_strPending;
  std::size_t m_nCap;
  // The pending text begins with "###" and holds no "%%%" before this offset.
  std::size_t m_nTailResume = 0;
};

// ---- Requests ------------------------------------------------------------------
// Unformatted JSON objects, members in the link's order.
std::string BuildInitJson(const std::string& uuid, int pid, std::int64_t time, const std::string& sign);
std::string BuildRecgJson(const std::string& uuid, int mode, const std::string& lang,
                          const std::string& subject, const std::string& extend,
                          const std::string& task, const std::string& id, const std::string& inputFile);

// The page a batch request maps normalised points onto.
using tagRecgPageRect = tagIntRect;
inline constexpr tagRecgPageRect kRecgPage{0, 0, 1984, 2808};

// A point as a stroke line keeps it: the board's normalised flipped y and x (0..1).
struct tagRecgNormPoint {
  float fNormFlipY = 0.0f;
  float fNormX = 0.0f;
};
using RecgStrokeLine = std::vector<tagRecgNormPoint>;

// "n|x,y|x,y...": page x = int(width * flipped y), page y = int(height * x).
// An empty stroke gives "".
std::string BuildBatchStrokeText(const RecgStrokeLine& stroke, const tagRecgPageRect& page);
// One batch item object; "recgmode" is left out when negative, strokes without
// points add no element.
JsonPtr BuildItemJson(int recgMode, const std::string& userId, const std::string& extend,
                          const std::string& content, const std::vector<RecgStrokeLine>& strokes,
                          const tagRecgPageRect& page);
// The batch request; takes the items over.
std::string BuildRequestJson(int type, const std::string& uuid, int mode, int subject,
                             const std::string& problem, int category, const std::string& answer,
                             std::vector<JsonPtr> items);

// ---- Replies -------------------------------------------------------------------
// The members of one reply text that the hub reads. Later members of the same name
// replace earlier ones; a member of the wrong kind reads as absent.
struct tagRecgReply {
  std::string type;
  std::string uuid;
  int errorCode = -1;  // -1 also for a number that is not whole
  std::string extend;
  std::string outputFile;
  // From the first member of "jsonOutput", when that is an object.
  std::string task;
  std::string id;
};
// False when the text is not a JSON object.
bool ParseRecgReply(std::string_view text, tagRecgReply& reply);

// Reads an output file named by a reply: a regular file of at most maxBytes.
// False (and a reason) otherwise; the path comes from the peer, so nothing else
// (a device, a fifo, a huge file) is read.
inline constexpr std::size_t kMaxRecgOutputFile = 4 * 1024 * 1024;
bool ReadRecgOutputFile(const std::string& path, std::string& bytes, std::string& reason,
                        std::size_t maxBytes = kMaxRecgOutputFile);
// Parses an output file's text as UTF-8 JSON (a leading BOM is skipped) and gives
// its "content" (last one wins; "" when absent or not a string) in GBK. False when
// it does not parse; errorAt then holds the text where parsing stopped (at most 64
// bytes), for "ProcessRemoteRecgReply  Error:".
bool ExtractOutputContent(std::string_view fileText, std::string& contentGbk, std::string& errorAt);

// ---- Tasks ---------------------------------------------------------------------
// "KEY=VALUE": the key is what precedes the first "=". False when there is no "=".
bool SplitRecgTask(std::string_view task, std::string& key, std::string& value);
// The number after "TASK=" or "USER=": decimal digits only, 1 to INT_MAX; anything
// else (sign, blank, trailing text, overflow, empty) gives 0.
int ParseTaskNumber(std::string_view value);

// ---- Point files ---------------------------------------------------------------
// [{"x":X,"y":Y,"p":P,"id":"0"},...] from the board's stroke texts (each already a
// JSON array), one object per stroke that all three lists hold.
std::string BuildPointFileJson(const std::vector<std::string>& xs, const std::vector<std::string>& ys,
                               const std::vector<std::string>& ps);
// Keeps [A-Za-z0-9_-] only.
std::string CleanNamePart(std::string_view part);
// "%Y%m%d%H%M%S_lang_subject.txt" with both parts cleaned.
std::string BuildPointFileName(const std::tm& localTime, std::string_view lang, std::string_view subject);
// Creates folder/name exclusively (never overwriting); when taken, tries
// name-1.txt, name-2.txt ... Writes the content and gives the path. False when no
// file could be created or written (e.g. the folder is missing).
bool CreatePointFile(const std::string& folder, const std::string& name, std::string_view content,
                     std::string& path);

// ---- Scoring reply -------------------------------------------------------------
// Appends the report of a scoring reply to text (named members converted from
// UTF-8 to GBK) and sets score. Without "data": text = "error" (or ""), false.
// Text that does not parse: a trace on standard error, false.
bool ParseScoreResult(std::string_view json, std::string& text, float& score);

// ---- Logging -------------------------------------------------------------------
// The text with every "sign" string value (the name in any case), and every
// occurrence of knownSign when it is not empty, replaced by "***": what may go
// into the log. The sign is found as it stands and inside string literals after
// their JSON escapes are decoded ("\u0053IGN" is "SIGN"), whatever its length.
std::string MaskSignText(std::string_view text, std::string_view knownSign = {});
