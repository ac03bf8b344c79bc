// Endpoint texts ("host:port"): launcher_endpoint_port and
// launcher_endpoint_set_port.
//
// Input layout: bytes 0-1 the port to set (read as 0-65599), byte 2 the
// buffer size (0-255), the rest the endpoint text (cut at a NUL).
//
// Invariants: no crash, no read or write outside the buffer; the port read
// is the number after the last ":" when it lies in 1..65535, else 7777;
// set_port refuses a buffer under 4 bytes or a port outside 1..65535 and
// leaves the text alone then; otherwise the buffer holds "<host>:<port>"
// (the host the text before the last ":", cut to 63 characters, "0.0.0.0"
// when empty), cut to the buffer, and the result is 0 exactly when nothing
// was cut; a text it wrote reads back with that port and is written again
// the same.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "launcher/netplay/launcher_udp_port.h"

namespace {

int model_port(const std::string &text) {
  const size_t colon = text.rfind(':');
  if (text.empty() || colon == std::string::npos || colon + 1 == text.size()) return 7777;
  errno = 0;
  const long v = strtol(text.c_str() + colon + 1, nullptr, 10);
  return (v >= 1 && v <= 65535) ? (int)v : 7777;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzkit::keep_report_channel();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const int port = (data[0] | data[1] << 8) % 65600;
  const size_t buf_size = data[2];
  const std::string text = std::string((const char *)data + 3, size - 3).c_str();

  fuzzkit::ExactText exact(text);
  const int got = launcher_endpoint_port(exact.c_str());
  FUZZ_CHECK_MSG(got == model_port(text), fuzzkit::printable(text) + " gave " + std::to_string(got));
  FUZZ_CHECK(got >= 1 && got <= 65535);

  // The buffer holds the text (cut to fit) and is exactly buf_size bytes.
  char *buf = static_cast<char *>(malloc(buf_size ? buf_size : 1));
  if (buf_size) {
    const size_t n = text.size() < buf_size - 1 ? text.size() : buf_size - 1;
    memcpy(buf, text.data(), n);
    buf[n] = 0;
  }
  const std::string before = buf_size ? std::string(buf) : std::string();
  const int r = launcher_endpoint_set_port(buf, buf_size, port);
  if (buf_size < 4 || port < 1 || port > 65535) {
    FUZZ_CHECK(r == -1);
    if (buf_size) FUZZ_CHECK(before == buf);
    free(buf);
    return 0;
  }
  const size_t colon = before.rfind(':');
  std::string host = before.substr(0, colon == std::string::npos ? before.size() : colon).substr(0, 63);
  if (host.empty()) host = "0.0.0.0";
  const std::string full = host + ":" + std::to_string(port);
  const std::string want = full.substr(0, buf_size - 1);
  FUZZ_CHECK_MSG(want == buf, "wanted " + fuzzkit::printable(want) + ", got " + fuzzkit::printable(buf));
  FUZZ_CHECK(r == (full.size() < buf_size ? 0 : -1));
  if (r == 0) {
    FUZZ_CHECK(launcher_endpoint_port(buf) == port);
    const std::string once = buf;
    FUZZ_CHECK(launcher_endpoint_set_port(buf, buf_size, port) == 0);
    FUZZ_CHECK(once == buf);
  }
  free(buf);
  return 0;
}
