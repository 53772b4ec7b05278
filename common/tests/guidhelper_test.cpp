#include "common/guidhelper.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

TEST(GuidHelper, FreshLowerCaseGuidTexts) {
  const std::string a = CGuidHelper::NewGuidString();
  const std::string b = CGuidHelper().NewGuidString();
  ASSERT_EQ(a.size(), 36u);
  EXPECT_NE(a, b);
  for (char c : a) EXPECT_TRUE(c == '-' || std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f')) << a;
}

}  // namespace
