// The tests' scoped capture of standard output and error: an ASSERT that
// fails while the streams are caught ends the capture on its way out, so
// that the next capture starts (GoogleTest ends the program when a stream
// is caught twice), and one object may start again what it already holds.
#include "support/captured_output.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(CapturedOutput, AFailingAssertLeavesNoCaptureOpen) {
  EXPECT_FATAL_FAILURE(
      {
        testkit::CapturedOutput captured(testkit::kStdoutAndStderr);
        printf("left behind\n");
        fprintf(stderr, "left behind too\n");
        ASSERT_TRUE(false) << "a failing case";
      },
      "a failing case");
  testkit::CapturedOutput again(testkit::kStdoutAndStderr);
  again.start(testkit::kStdout);
  printf("caught\n");
  fprintf(stderr, "caught too\n");
  EXPECT_EQ(again.out(), "caught\n");
  EXPECT_EQ(again.err(), "caught too\n");
  EXPECT_EQ(again.out(), "") << "no longer caught";
}

}  // namespace
