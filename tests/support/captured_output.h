// Standard output and standard error caught for a scope. The capture ends
// on every way out of the scope, an ASSERT that returns early included, so
// that a failing case never leaves a capture open for the next one (where
// GoogleTest would end the program: one capturer of a stream at a time);
// what a failing case had caught and not taken is written out, so that its
// messages are not lost either.
//
//   testkit::CapturedOutput captured(testkit::kStdout);
//   run_something();
//   EXPECT_EQ(captured.out(), "...");  // ends the capture of standard output
//   captured.start(testkit::kStderr);  // the same object again, later
#pragma once
#include <string>

namespace testkit {

enum CapturedStreams : int { kStdout = 1, kStderr = 2, kStdoutAndStderr = 3 };

class CapturedOutput {
 public:
  explicit CapturedOutput(int streams = kStdoutAndStderr) { start(streams); }
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput &) = delete;
  CapturedOutput &operator=(const CapturedOutput &) = delete;

  // Starts catching the streams named (those not caught already).
  void start(int streams);
  // Ends the capture of standard output (or error) and returns what it
  // caught; "" when it was not being caught.
  std::string out();
  std::string err();

 private:
  bool out_ = false, err_ = false;
};

}  // namespace testkit
