#include "platform/stdiofile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/codepage.h"

namespace {

namespace fs = std::filesystem;

class StdioFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("qzsf_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
    m_file = m_dir / "f.txt";
    m_path = qz::platform::Utf8ToWide(m_file.string());
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string Content() {
    std::ifstream in(m_file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path m_dir, m_file;
  std::wstring m_path;
};

TEST_F(StdioFileTest, WriteThenReadLines) {
  {
    CStdioFile out;
    ASSERT_TRUE(out.Open(m_path, CStdioFile::modeCreate | CStdioFile::modeWrite));
    out.WriteString(L"\u4E2D\r\nb\nlast");
  }
  EXPECT_EQ(Content(), "\xD6\xD0\r\nb\nlast");
  CStdioFile in(m_path, CStdioFile::modeRead | CStdioFile::typeText);
  ASSERT_TRUE(in.IsOpen());
  std::wstring line;
  ASSERT_TRUE(in.ReadString(line));
  EXPECT_EQ(line, L"\u4E2D");  // text mode drops the CR of CR LF
  ASSERT_TRUE(in.ReadString(line));
  EXPECT_EQ(line, L"b");
  ASSERT_TRUE(in.ReadString(line));
  EXPECT_EQ(line, L"last");
  EXPECT_FALSE(in.ReadString(line));
}

TEST_F(StdioFileTest, BinaryModeKeepsCarriageReturnsAndSeeks) {
  std::ofstream(m_file, std::ios::binary) << "ab\r\ncd";
  CStdioFile in(m_path, CStdioFile::modeRead | CStdioFile::typeBinary);
  std::string line;
  ASSERT_TRUE(in.ReadString(line));
  EXPECT_EQ(line, "ab\r");
  EXPECT_EQ(in.GetPosition(), 4);
  EXPECT_EQ(in.Seek(1, CStdioFile::begin), 1);
  char buf[3] = {};
  EXPECT_EQ(in.Read(buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "b\r\n");
}

TEST_F(StdioFileTest, OpenFlags) {
  int error = 0;
  CStdioFile file;
  EXPECT_FALSE(file.Open(m_path, CStdioFile::modeRead, &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(file.Open(m_path, CStdioFile::modeWrite));  // no create flag: must exist
  std::ofstream(m_file, std::ios::binary) << "keep";
  ASSERT_TRUE(file.Open(m_path, CStdioFile::modeCreate | CStdioFile::modeNoTruncate |
                                    CStdioFile::modeReadWrite));
  EXPECT_EQ(file.Seek(0, CStdioFile::end), 4);
  EXPECT_TRUE(file.Write("!", 1));
  file.Close();
  EXPECT_EQ(Content(), "keep!");
  ASSERT_TRUE(file.Open(m_path, CStdioFile::modeCreate | CStdioFile::modeWrite));
  file.Close();
  EXPECT_EQ(Content(), "");
}

}  // namespace
