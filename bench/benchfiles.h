// The bench's files and its one code-page rule: request files (".in"), result files
// (".out") and the labels read from results are GBK, the classroom PCs' "ANSI" code
// page, on disk and in the records; JSON is parsed and built as UTF-8. Every path
// below converts the same way on write and on read.
//
// Threads: plain functions, any thread; a file is not locked against other writers.
#pragma once

#include <string>
#include <string_view>

namespace qz::bench {

// The whole file as bytes up to its first zero byte; "" (and "Open file fail" on
// the standard output) when it cannot be opened.
std::string ReadFileToString(const std::string& path);
// Replaces the file whole: the bytes go to a new file beside it, which is
// flushed to the disk and then renamed over it. On any failure the old file is
// left as it was, nothing else stays behind, false is returned and, when asked
// for, the reason (the system's text).
bool WriteFileBytes(const std::string& path, std::string_view bytes, std::string* reason = nullptr);
// What the bench shows when a file could not be saved (UTF-8): names the file.
std::string SaveFailedText(const std::string& path, const std::string& reason);

// "recg/test.in" beside the executable: what the save dialog offers.
std::string DefaultRequestPath();
// The result file beside a request: same folder and base name, extension ".out".
std::string ResultPathFor(const std::string& requestPath);

// A request document (UTF-8 JSON) written as GBK.
bool SaveRequestFile(const std::string& path, std::string_view requestUtf8, std::string* reason = nullptr);
// A request file back as UTF-8 JSON, its line ends dropped (lines joined as the
// bench's raw-data reader does). "" when missing or empty.
std::string ReadRequestText(const std::string& path);
// A request file's bytes as the UTF-8 body of a batch call (line ends kept).
std::string ReadRequestBody(const std::string& path);

// The batch call gives its answer in GBK only when asked with conversion flag 1;
// any other flag leaves the service's UTF-8. Result files and the parser both take
// GBK, so the answer is brought to GBK here, whatever the flag was.
std::string AnswerToGbk(int conversionFlag, std::string answer);
// A GBK answer written as the result file beside the request; false when it cannot
// be written.
bool SaveResultFile(const std::string& requestPath, std::string_view answerGbk, std::string* reason = nullptr);
// A result file back as UTF-8 JSON. "" when missing or empty.
std::string ReadResultText(const std::string& path);

}  // namespace qz::bench
