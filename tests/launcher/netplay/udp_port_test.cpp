// UDP port probing and endpoint texts. The probes of these tests bind to the
// loopback address only, and no packet is sent; ports the tests hold are
// held by their own loopback sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "launcher/netplay/launcher_udp_port.h"
#include "launcher/netplay/launcher_udp_port_internal.h"

namespace {

// Holds a UDP port on the loopback address while it lives.
class Held {
 public:
  // Binds without any address reuse option, so a probe of the same port fails while this object
  // lives. If the socket can't be made, bind isn't tried and ok() is false.
  explicit Held(int port) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = fd_ >= 0 && bind(fd_, (const sockaddr *)&a, sizeof(a)) == 0;
  }
  // Closing the socket gives the port back, so the lifetime of the object decides how long the
  // port counts as taken.
  ~Held() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

// The switch for the probe address is global, so TearDown turns it back for tests outside this
// fixture.
class UdpPorts : public ::testing::Test {
 protected:
  void SetUp() override { launcher_udp_probe_loopback_only(true); }
  void TearDown() override { launcher_udp_probe_loopback_only(false); }
  // Holds the ports, or skips the case when something else on the machine
  // holds one of them (or the next one the case expects free).
  std::vector<std::unique_ptr<Held>> hold(std::initializer_list<int> ports, int expect_free) {
    // Held through pointers because a growing vector would copy the objects, and destroying the
    // old copies would close the sockets still in use.
    std::vector<std::unique_ptr<Held>> held;
    for (int p : ports) {
      held.push_back(std::make_unique<Held>(p));
      // Returning an empty list also destroys the ports held so far. Callers take the empty list
      // as the sign to skip.
      if (!held.back()->ok()) return {};
    }
    // 0 means that the caller expects no particular port to be free.
    if (expect_free > 0 && !launcher_udp_port_available(expect_free)) return {};
    return held;
  }
};

// 7777 is the answer whenever no port from 1 to 65535 can be read, including a null text, 65536
// and a number too long for an integer. Text after the digits is ignored, so "7790x" gives 7790.
TEST(UdpEndpoints, PortIsTheNumberAfterTheLastColon) {
  struct Case {
    const char *endpoint;
    int port;
  } cases[] = {
      {nullptr, 7777},          {"", 7777},       {"10.0.0.2", 7777},     {"10.0.0.2:", 7777},
      {"10.0.0.2:0", 7777},     {"10.0.0.2:7790x", 7790}, {"10.0.0.2:65535", 65535}, {"10.0.0.2:65536", 7777},
      {"fe80::1:7781", 7781},   {"host:-5", 7777}, {"host:99999999999999999999", 7777},
  };
  for (const Case &c : cases) EXPECT_EQ(launcher_endpoint_port(c.endpoint), c.port) << (c.endpoint ? c.endpoint : "null");
}

TEST(UdpEndpoints, SetPortRewritesTheHostAndPort) {
  struct Case {
    const char *before;
    size_t size;
    int port;
    int result;
    const char *after;
  } cases[] = {
      {":7777", 32, 7781, 0, "0.0.0.0:7781"},
      {"fe80::1:7777", 32, 7790, 0, "fe80::1:7790"},
      {"10.0.0.2", 32, 7800, 0, "10.0.0.2:7800"},
      {"10.0.0.2:7777", 10, 7800, -1, "10.0.0.2:"},  // cut
      {"10.0.0.2:7777", 32, 0, -1, "10.0.0.2:7777"},
      {"10.0.0.2:7777", 3, 7800, -1, "10.0.0.2:7777"},
  };
  for (const Case &c : cases) {
    char buf[64];
    snprintf(buf, sizeof(buf), "%s", c.before);
    EXPECT_EQ(launcher_endpoint_set_port(buf, c.size, c.port), c.result) << c.before;
    EXPECT_STREQ(buf, c.after) << c.before;
  }
  char host[128];
  snprintf(host, sizeof(host), "%s:1", std::string(80, 'h').c_str());
  // Cutting an overlong host is not reported: the result is still 0.
  ASSERT_EQ(launcher_endpoint_set_port(host, sizeof(host), 2), 0);
  std::string cut(63, 'h');
  cut += ":2";
  EXPECT_EQ(std::string(host), cut) << "the host is cut to 63 characters";
  EXPECT_EQ(launcher_endpoint_set_port(nullptr, 32, 7777), -1);
}

TEST_F(UdpPorts, ProbesFindTheFirstFreePortInTheirRange) {
  // The first result is ignored since another test of this process may have started it already;
  // the second call must then report that.
  lng_net_startup();
  EXPECT_NE(lng_net_startup(), 0) << "started once";
  EXPECT_EQ(launcher_udp_port_available(0), 0);
  EXPECT_EQ(launcher_udp_port_available(65536), 0);

  // Starts outside 1..65535 begin at 7777.
  {
    // The list lives until the end of its block, which frees 7777 before the last block holds it
    // again.
    auto held = hold({7777}, 7778);
    if (held.empty()) GTEST_SKIP() << "ports 7777-7778 are in use on this machine";
    EXPECT_EQ(launcher_udp_port_available(7777), 0);
    EXPECT_EQ(launcher_udp_find_free_port(0, 32), 7778);
    // A try count of 0 still finds a port, so it is not taken literally as no tries.
    EXPECT_EQ(launcher_udp_find_free_port(70000, 0), 7778);
  }
  // Never past 65535.
  {
    auto held = hold({65530, 65531, 65532, 65533, 65534, 65535}, 0);
    if (held.empty()) GTEST_SKIP() << "ports near 65535 are in use on this machine";
    // All six ports from 65530 up are held. Of the 32 tries only those six exist, and the search
    // ends there without wrapping around.
    EXPECT_EQ(launcher_udp_find_free_port(65530, 32), -1);
  }
  // The host's search and rewrite: 7777 to 7780 taken gives 7781.
  {
    auto held = hold({7777, 7778, 7779, 7780}, 7781);
    if (held.empty()) GTEST_SKIP() << "ports 7777-7781 are in use on this machine";
    char endpoint[32] = ":7777";
    const int port = launcher_udp_find_free_port(launcher_endpoint_port(endpoint), 32);
    ASSERT_EQ(port, 7781);
    ASSERT_EQ(launcher_endpoint_set_port(endpoint, sizeof(endpoint), port), 0);
    EXPECT_STREQ(endpoint, "0.0.0.0:7781");
    // Three tries cover 7777 to 7779, all of them held; the free 7781 is out of reach.
    EXPECT_EQ(launcher_udp_find_free_port(7777, 3), -1) << "only the tries given";
  }
}

TEST_F(UdpPorts, GuestBindTakesTheFirstFreeGuestPort) {
  // Guest ports start at 7778, one above the default port of a host.
  auto held = hold({7778, 7779, 7780}, 7781);
  if (held.empty()) GTEST_SKIP() << "guest ports are in use on this machine";
  char buf[32];
  ASSERT_EQ(launcher_udp_prepare_guest_bind(buf, sizeof(buf)), 0);
  EXPECT_STREQ(buf, "0.0.0.0:7781");
  EXPECT_EQ(launcher_udp_prepare_guest_bind(buf, 15), -1) << "a buffer under 16 bytes";
  EXPECT_EQ(launcher_udp_prepare_guest_bind(nullptr, 32), -1);

  std::vector<std::unique_ptr<Held>> all;
  // These 29 ports and the three still in held make up the whole range from 7778 to 7809.
  for (int p = 7781; p <= 7809; p++) all.push_back(std::make_unique<Held>(p));
  for (const auto &h : all)
    if (!h->ok()) GTEST_SKIP() << "a guest port is in use on this machine";
  EXPECT_EQ(launcher_udp_prepare_guest_bind(buf, sizeof(buf)), -1) << "all 32 guest ports taken";
}

}  // namespace
