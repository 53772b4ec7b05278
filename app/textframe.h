// Board text frames (command 0x57) and the question texts shown in them: the
// prompt of a question, the state of a student's answer and the result after
// the question ended, with the judging of the answer. Toolkit-free and
// stateless; texts are GBK bytes, as the boards show them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CJWPushMsg;
class CTMBasicInfo;

namespace textframe {

// Display positions and colours (RGB565) the hub uses.
inline constexpr int kPosMiddle = 0;
inline constexpr int kPosBottom = 1;  // header line
inline constexpr int kPosTop = 2;     // top line of the middle area: question bodies
inline constexpr std::uint32_t kGrey = 0x8410;   // chosen, question running
inline constexpr std::uint32_t kGreen = 0x07E0;  // chosen and right
inline constexpr std::uint32_t kRed = 0xF800;    // chosen and wrong

// Limits of the frame's one-byte fields.
inline constexpr std::size_t kMaxTextBytes = 255;
inline constexpr std::size_t kMaxEntries = 255;
inline constexpr int kMaxIndex = 127;

// The frame as board command text. A position outside 0..9 gives "" (no frame);
// the text is cut to 255 bytes at a GBK character boundary; colour entries whose
// index lies outside 0..127 are dropped and at most 255 are kept; colours keep
// their low 16 bits. Any thread.
std::string BuildTextFrame(const CJWPushMsg& msg);
// A frame of the text at the position, without colours; large font unless
// fontFlag says otherwise. Any thread.
std::string BuildPlainFrame(int position, const std::string& gbkText, int fontFlag = 0);

// The longest prefix of at most maxBytes that does not split a GBK character.
std::string CutGbk(std::string_view gbk, std::size_t maxBytes);
// Characters as the board counts them: a GBK double-byte character once, line
// feeds not at all.
int BoardCharCount(std::string_view gbk);

// The two frames announcing a question (body at position 2, header at position
// 1); both are built, an empty text clears its area. Does nothing for a null
// question or a total of 0 or less. Any thread.
void BuildQuestionPrompt(const CTMBasicInfo* question, int total, std::string& body, std::string& header);

// The two frames showing a student's answer while the question runs (ended
// false) or after it ended. Same conditions as above.
void BuildAnswerState(const CTMBasicInfo* question, const std::string& answer, const std::string& rightAnswer,
                      int result, bool ended, int total, std::string& body, std::string& header);

// Judges the answer: sets result (0 right, 1 wrong, 2 no answer or not judged,
// 3 written answer given) and, for the judged kinds, the right answer. With show
// set, body and header get the result frames ("" where the kind shows none);
// otherwise they are left alone. A null question changes nothing.
void JudgeQuestionResult(const CTMBasicInfo* question, const std::string& answer, std::string& rightAnswer,
                         int& result, int total, bool show, std::string& body, std::string& header);

}  // namespace textframe
