/*
 * Redirects the standard streams through GoogleTest's internal capture, with a flag for each
 * stream so that a repeated start or take has no effect.
 */
#include "support/captured_output.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace testkit {

void CapturedOutput::start(int streams) {
  if ((streams & kStdout) && !out_) {
    // Text still buffered from before the capture would otherwise be flushed into it.
    fflush(stdout);
    testing::internal::CaptureStdout();
    out_ = true;
  }
  if ((streams & kStderr) && !err_) {
    fflush(stderr);
    testing::internal::CaptureStderr();
    err_ = true;
  }
}

std::string CapturedOutput::out() {
  if (!out_) return "";
  out_ = false;
  return testing::internal::GetCapturedStdout();
}

std::string CapturedOutput::err() {
  if (!err_) return "";
  err_ = false;
  return testing::internal::GetCapturedStderr();
}

CapturedOutput::~CapturedOutput() {
  // Left early: what was caught belongs with the failure's messages.
  const bool show = ::testing::Test::HasFailure();
  // Both captures end before anything is printed, or the report itself would be caught.
  const std::string e = err(), o = out();
  if (show && !e.empty()) fprintf(stderr, "[captured standard error]\n%s", e.c_str());
  if (show && !o.empty()) printf("[captured standard output]\n%s", o.c_str());
  fflush(stdout);
  fflush(stderr);
}

}  // namespace testkit
