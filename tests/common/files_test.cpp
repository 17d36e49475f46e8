/*
 * Checks that split_records ends a record at "\n", "\r\n" or a lone "\r", and returns no records
 * for empty input.
 */
#include "common/files.h"

#include <gtest/gtest.h>

namespace lunvo {
namespace {

TEST(SplitRecords, LineEndsOfAllThreeKindsEndARecord) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split_records("a\nb\n"), (V{"a", "b"}));
  // "\r\n" counts as one line end, so no empty record appears between the "\r" and the "\n".
  EXPECT_EQ(split_records("a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(split_records("a\rb\r"), (V{"a", "b"}));
  // Two line ends in a row give an empty record, and a last record without a line end is still
  // kept.
  EXPECT_EQ(split_records("a\n\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(split_records(""), V{});
}

}  // namespace
}  // namespace lunvo
