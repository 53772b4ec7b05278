#include "net/recgtext.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/remoterecgrequest.h"

namespace {

using namespace std::string_literals;

// ---- Splitter ------------------------------------------------------------------

struct SplitCase {
  const char* name;
  std::vector<std::string> feeds;
  std::vector<std::string> replies;  // all replies over all feeds, in order
  std::string pending;
};
// A failing row is reported by its name, not by its bytes.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

const SplitCase kSplitCases[] = {
    {"one reply and half of the next", {"###{\"a\":1}%%%###{\"b\""}, {"{\"a\":1}"}, "###{\"b\""},
    {"reply across three receives", {"###{\"a\"", ":1", "}%%%"}, {"{\"a\":1}"}, ""},
    {"markers split across receives", {"#", "#", "#ab%", "%", "%tail"}, {"ab"}, "tail"},
    {"six characters only wait", {"###%%%"}, {}, "###%%%"},
    {"seventh character releases the empty reply", {"###%%%", "x"}, {""}, "x"},
    {"text without a head stays whole", {"abc %%% def"}, {}, "abc %%% def"},
    {"text before a head goes with its reply", {"junk###r%%%"}, {"r"}, ""},
    {"text before an open head is dropped", {"junk###open"}, {}, "###open"},
    {"two replies in one receive", {"###a%%%###b%%%"}, {"a", "b"}, ""},
    {"zero byte reaches the reply", {"###a\0b%%%"s}, {"a\0b"s}, ""},
    {"tail before head is junk", {"%%%###a%%%"}, {"a"}, ""},
    {"long reply in small pieces", {"###", "aaaa", "bbbb", "cccc%", "%", "%"}, {"aaaabbbbcccc"}, ""},
};

class SplitterTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitterTest, CutsReplies) {
  const SplitCase& c = GetParam();
  CRecgFrameSplitter splitter;
  std::vector<std::string> got;
  for (const std::string& feed : c.feeds) {
    for (std::string& reply : splitter.Feed(feed)) got.push_back(std::move(reply));
  }
  EXPECT_EQ(got, c.replies);
  EXPECT_EQ(splitter.Pending(), c.pending);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitterTest, testing::ValuesIn(kSplitCases),
                         [](const auto& row) {
                           std::string n = row.param.name;
                           for (char& ch : n) {
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

TEST(SplitterCap, KeepsFromLastHeadOrDropsAnOversizedReply) {
  CRecgFrameSplitter splitter(32);
  // Junk without a head: only the last two characters may start a marker.
  splitter.Feed(std::string(100, 'j') + "##");
  EXPECT_EQ(splitter.Pending(), "##");
  splitter.Feed("#ok%%%");
  EXPECT_EQ(splitter.Pending(), "");

  // An open reply over the cap is dropped; the next one still comes through.
  splitter.Feed("###" + std::string(40, 'x'));
  EXPECT_LE(splitter.Pending().size(), 32u);
  EXPECT_EQ(splitter.Feed("%%%###good%%%"), std::vector<std::string>{"good"});

  // Over the cap with a later head: the text from that head is kept.
  splitter.Feed("###" + std::string(40, 'y') + "###new");
  EXPECT_EQ(splitter.Pending(), "###new");
  EXPECT_EQ(splitter.Feed("%%%"), std::vector<std::string>{"new"});
}

// ---- Requests ------------------------------------------------------------------

struct TextCase {
  const char* name;
  std::string got;
  std::string want;
};

std::vector<TextCase> RequestCases() {
  return {
      {"init", BuildInitJson("3fa2c11", 100001, 1734400000, "0123456789abcdef0123456789abcdef012"),
       R"({"type":"init","uuid":"3fa2c11","pid":100001,"time":1734400000,"sign":"0123456789abcdef0123456789abcdef012"})"},
      {"init time beyond 53 bits", BuildInitJson("u1", 1, 9007199254740993LL, ""),
       R"({"type":"init","uuid":"u1","pid":1,"time":9007199254740993,"sign":""})"},
      {"recg", BuildRecgJson("3fa2c12", 0, "zh_CN", "", "", "TM=q:7", "B001", "/srv/input/20250307140509_zh_CN_.txt"),
       R"({"type":"recg","uuid":"3fa2c12","extend":"","inputFile":"/srv/input/20250307140509_zh_CN_.txt","jsonInput":{"mode":0,"lang":"zh_CN","subject":"","custom":{"task":"TM=q:7","id":"B001"}}})"},
      {"recg escapes", BuildRecgJson("u", 2, "en", "math", "e\"x", "USER=5", "b\\1", "a\nb"),
       R"({"type":"recg","uuid":"u","extend":"e\"x","inputFile":"a\nb","jsonInput":{"mode":2,"lang":"en","subject":"math","custom":{"task":"USER=5","id":"b\\1"}}})"},
      {"stroke text", BuildBatchStrokeText({{0.0625f, 0.125f}, {0.25f, 0.375f}}, {0, 0, 160, 160}), "2|10,20|40,60"},
      {"stroke text on the page", BuildBatchStrokeText({{0.5f, 0.5f}}, kRecgPage), "1|992,1404"},
      {"empty stroke", BuildBatchStrokeText({}, kRecgPage), ""},
      {"frame", FrameRecgText("{}"), "###{}%%%"},
  };
}

TEST(RecgRequests, ExactTexts) {
  for (const TextCase& c : RequestCases()) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(RecgRequests, BatchRequestWithItems) {
  tagQZRemoteRecgRequestProcStruct request;
  request.m_byMode = 1;
  request.m_nSubject = 2;
  request.m_strProblem = "p";
  request.m_strAnswer = "a";
  std::vector<RecgStrokeLine> strokes = {{{0.5f, 0.5f}, {0.25f, 0.0f}}, {}};
  request.AddItem(std::make_unique<tagQZRemoteRecgRequestDataStruct>(-1, "B1", "ext", "", strokes, nullptr));
  request.AddItem(std::make_unique<tagQZRemoteRecgRequestDataStruct>(3, "B2", "", "c", std::vector<RecgStrokeLine>{}, nullptr));
  EXPECT_EQ(request.m_nItemCount, 2);
  EXPECT_EQ(request.m_vecItems[1]->m_nIndex, 1);
  EXPECT_EQ(request.m_vecItemStates, (std::vector<int>{0, 0}));
  EXPECT_EQ(BuildBatchRequestJson(request, "id9"),
            R"({"type":103,"uuid":"id9","mode":1,"subject":2,"problem":"p","category":-1,"answer":"a","inputs":[)"
            R"({"userid":"B1","extend":"ext","content":"","strokes":["2|992,1404|496,0"]},)"
            R"({"userid":"B2","extend":"","recgmode":3,"content":"c","strokes":[]}]})");
  request.ReleaseItems();
  EXPECT_TRUE(request.m_vecItems.empty());
}

// ---- Replies -------------------------------------------------------------------

struct ReplyCase {
  const char* name;
  std::string text;
  bool ok;
  tagRecgReply want;
};

const ReplyCase kReplyCases[] = {
    {"init reply", R"({"type":"init_reply","uuid":"u1","errorCode":0})", true, {"init_reply", "u1", 0, "", "", "", ""}},
    {"recg reply",
     R"({"type":"recg_reply","uuid":"u2","errorCode":0,"extend":"e","outputFile":"/o/1.json","jsonOutput":{"custom":{"task":"TM=q","id":"B1"}}})",
     true, {"recg_reply", "u2", 0, "e", "/o/1.json", "TM=q", "B1"}},
    {"no error code", R"({"type":"recg_reply"})", true, {"recg_reply", "", -1, "", "", "", ""}},
    {"error code as text reads as absent", R"({"errorCode":"0"})", true, {"", "", -1, "", "", "", ""}},
    {"fractional error code is no success", R"({"errorCode":0.5})", true, {"", "", -1, "", "", "", ""}},
    {"later member wins", R"({"type":"a","type":"b","errorCode":0,"errorCode":3})", true, {"b", "", 3, "", "", "", ""}},
    {"first output member not an object", R"({"jsonOutput":{"x":1,"custom":{"task":"T","id":"I"}}})", true,
     {"", "", -1, "", "", "", ""}},
    {"member names are exact", R"({"TYPE":"x","Uuid":"y"})", true, {"", "", -1, "", "", "", ""}},
    {"not JSON", "{\"type\":", false, {}},
    {"not an object", "[1,2]", false, {}},
};

TEST(RecgReplies, ParsesMembers) {
  for (const ReplyCase& c : kReplyCases) {
    tagRecgReply got;
    EXPECT_EQ(ParseRecgReply(c.text, got), c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(got.type, c.want.type) << c.name;
    EXPECT_EQ(got.uuid, c.want.uuid) << c.name;
    EXPECT_EQ(got.errorCode, c.want.errorCode) << c.name;
    EXPECT_EQ(got.extend, c.want.extend) << c.name;
    EXPECT_EQ(got.outputFile, c.want.outputFile) << c.name;
    EXPECT_EQ(got.task, c.want.task) << c.name;
    EXPECT_EQ(got.id, c.want.id) << c.name;
  }
}

struct ContentCase {
  const char* name;
  std::string file;
  bool ok;
  std::string content;
};

const ContentCase kContentCases[] = {
    {"chinese content to GBK", "{\"content\":\"\xE4\xBD\xA0\xE5\xA5\xBD\"}", true, "\xC4\xE3\xBA\xC3"},
    // Its GBK form ends in a backslash: converting the whole file first would
    // escape the closing quote.
    {"trail byte backslash", "{\"content\":\"\xE4\xB9\x97\",\"n\":1}", true, "\x81\x5C"},
    {"leading BOM", "\xEF\xBB\xBF{\"content\":\"ok\"}", true, "ok"},
    {"absent content", "{\"other\":1}", true, ""},
    {"last content wins", "{\"content\":\"a\",\"content\":\"b\"}", true, "b"},
    {"broken JSON", "{\"content\":", false, ""},
};

TEST(RecgOutputFile, ExtractsContent) {
  for (const ContentCase& c : kContentCases) {
    std::string content;
    std::string errorAt;
    EXPECT_EQ(ExtractOutputContent(c.file, content, errorAt), c.ok) << c.name;
    EXPECT_EQ(content, c.content) << c.name;
    if (!c.ok) {
      EXPECT_LE(errorAt.size(), 64u) << c.name;
    }
  }
}

class TempDir : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/recgtext_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

using RecgFiles = TempDir;

TEST_F(RecgFiles, ReadsOnlyBoundedRegularFiles) {
  const std::string small = Write("out.json", "{\"content\":\"x\"}");
  const std::string big = Write("big.json", std::string(2000, ' '));
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    bool ok;
  } cases[] = {{small, true}, {big, false}, {dir_, false}, {fifo, false}, {dir_ + "/missing", false}};
  for (const Case& c : cases) {
    std::string bytes;
    std::string reason;
    EXPECT_EQ(ReadRecgOutputFile(c.path, bytes, reason, 1000), c.ok) << c.path;
    if (c.ok) {
      EXPECT_EQ(bytes, "{\"content\":\"x\"}");
    } else {
      EXPECT_FALSE(reason.empty()) << c.path;
    }
  }
}

TEST_F(RecgFiles, PointFilesAreNeverOverwritten) {
  std::string first;
  std::string second;
  ASSERT_TRUE(CreatePointFile(dir_, "20250307140509_zh_CN_.txt", "[1]", first));
  ASSERT_TRUE(CreatePointFile(dir_ + "/", "20250307140509_zh_CN_.txt", "[2]", second));
  EXPECT_EQ(first, dir_ + "/20250307140509_zh_CN_.txt");
  EXPECT_EQ(second, dir_ + "/20250307140509_zh_CN_-1.txt");
  EXPECT_EQ(Slurp(first), "[1]");
  EXPECT_EQ(Slurp(second), "[2]");
  std::string none;
  EXPECT_FALSE(CreatePointFile(dir_ + "/missing", "a.txt", "[]", none));
}

TEST(RecgPointFile, JsonAndName) {
  EXPECT_EQ(BuildPointFileJson({"[10,12]", "[40]"}, {"[30,31]", "[50]"}, {"[200,180]", "[90]"}),
            R"([{"x":[10,12],"y":[30,31],"p":[200,180],"id":"0"},{"x":[40],"y":[50],"p":[90],"id":"1"}])");
  // A stroke that only some lists hold yet is left out.
  EXPECT_EQ(BuildPointFileJson({"[1]", "[2]"}, {"[3]"}, {"[4]", "[5]"}), R"([{"x":[1],"y":[3],"p":[4],"id":"0"}])");
  EXPECT_EQ(BuildPointFileJson({}, {}, {}), "[]");

  std::tm t{};
  t.tm_year = 125;
  t.tm_mon = 2;
  t.tm_mday = 7;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_EQ(BuildPointFileName(t, "zh_CN", ""), "20250307140509_zh_CN_.txt");
  EXPECT_EQ(BuildPointFileName(t, "../en", "a b/c"), "20250307140509_en_abc.txt");
}

// ---- Tasks ---------------------------------------------------------------------

TEST(RecgTask, SplitsAndReadsNumbersStrictly) {
  struct Case {
    const char* task;
    bool split;
    const char* key;
    const char* value;
    int number;
  } cases[] = {
      {"TM=q:7", true, "TM", "q:7", 0},        {"USER=5", true, "USER", "5", 5},
      {"USER=0", true, "USER", "0", 0},        {"USER=5x", true, "USER", "5x", 0},
      {"USER= 5", true, "USER", " 5", 0},      {"USER=-5", true, "USER", "-5", 0},
      {"USER=+5", true, "USER", "+5", 0},      {"TASK=2147483647", true, "TASK", "2147483647", 2147483647},
      {"TASK=2147483648", true, "TASK", "2147483648", 0}, {"TASK=99999999999", true, "TASK", "99999999999", 0},
      {"=5", true, "", "5", 5},                {"TM", false, "", "", 0},
      {"TASK=1=2", true, "TASK", "1=2", 0},    {"USER=", true, "USER", "", 0},
  };
  for (const Case& c : cases) {
    std::string key;
    std::string value;
    EXPECT_EQ(SplitRecgTask(c.task, key, value), c.split) << c.task;
    if (!c.split) continue;
    EXPECT_EQ(key, c.key) << c.task;
    EXPECT_EQ(value, c.value) << c.task;
    EXPECT_EQ(ParseTaskNumber(value), c.number) << c.task;
  }
}

// ---- Scoring reply -------------------------------------------------------------

TEST(RecgScore, BuildsTheReport) {
  const std::string json =
      "{\"data\":{\"score\":87.5,\"score_cat\":[{\"name\":\"\xE8\xAF\xAD\",\"score\":20}],"
      "\"comment\":\"ok\",\"sentences\":[{\"pid\":1,\"sid\":2,\"text\":\"t\","
      "\"comment\":[{\"word_list\":\"w\",\"cat\":\"c\",\"msg\":\"m\"}]}]}}";
  std::string text = "pre:";
  float score = 0;
  ASSERT_TRUE(ParseScoreResult(json, text, score));
  EXPECT_FLOAT_EQ(score, 87.5f);
  // "总分:" and the category name in GBK.
  EXPECT_EQ(text, "pre:\xD7\xDC\xB7\xD6:87.5\r\n\xD3\xEF:20\r\nok\r\n\r\n1.2 t\r\n\tw\t [c] m\r\n");

  text = "pre";
  EXPECT_FALSE(ParseScoreResult(R"({"error":"busy"})", text, score));
  EXPECT_EQ(text, "busy");
  text = "pre";
  EXPECT_FALSE(ParseScoreResult(R"({"x":1})", text, score));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(ParseScoreResult("{\"data\":", text, score));
}

// ---- Masking -------------------------------------------------------------------

TEST(RecgMask, HidesTheSignValue) {
  struct Case {
    std::string text;
    std::string known;
    std::string want;
  } cases[] = {
      {R"({"type":"init","sign":"abc","x":1})", "", R"({"type":"init","sign":"***","x":1})"},
      {R"({"sign" : "a\"bc"})", "", R"({"sign" : "***"})"},
      {R"({"design":"keep"})", "", R"({"design":"keep"})"},
      {R"({"sign":"abc)", "", R"({"sign":"***)"},
      {R"(echo secret123 and "sign":"secret123")", "secret123", R"(echo *** and "sign":"***")"},
      {R"({"sign":"a"},{"sign":"b"})", "", R"({"sign":"***"},{"sign":"***"})"},
      {R"({"sign":""})", "", R"({"sign":"***"})"},
      // The member's name in another case or written with escapes.
      {R"({"Sign":"v1","SIGN" : "v2"})", "", R"({"Sign":"***","SIGN" : "***"})"},
      {R"({"\u0073ign":"v"})", "", R"({"\u0073ign":"***"})"},
      // The sign written with escapes, wherever it stands.
      {R"({"note":"\u0053IGN-0123456789abcdef"})", "SIGN-0123456789abcdef", R"({"note":"***"})"},
      {R"({"n":"x\u006B3\u0079z"})", "k3y", R"({"n":"x***z"})"},
      {R"({"outputFile":"\/tmp\/k3y\/out.json"})", "k3y", R"({"outputFile":"\/tmp\/***\/out.json"})"},
      {R"({"n":"a\"b and a\u0022b"})", "a\"b", R"({"n":"*** and ***"})"},
      {R"({"n":"\u5bc6\u94a5!"})", "\xE5\xAF\x86\xE9\x92\xA5", R"({"n":"***!"})"},
      {R"({"n":"a\ud83d\ude00"})", "\xF0\x9F\x98\x80", R"({"n":"a***"})"},
      // However short the sign, and where its occurrences overlap.
      {R"({"type":"x","note":"uses k3 here"})", "k3", R"({"type":"x","note":"uses *** here"})"},
      {R"({"a":"bab"})", "a", R"({"***":"b***b"})"},
      {"xaaay", "aa", "x***y"},
      // Escapes that JSON does not know are kept as they stand.
      {R"({"n":"\q\u12"})", "", R"({"n":"\q\u12"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskSignText(c.text, c.known), c.want) << c.text;
}

}  // namespace
