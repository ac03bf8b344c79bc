#include "launcher/netplay/launcher_udp_port.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "launcher/netplay/launcher_udp_port_internal.h"
#include "platform/platform.h"

namespace {

// The probes' state, put back by launcher_udp_reset. A snapshot holds none
// of it: host-side.
struct UdpPortState {
  bool started;        // the socket layer is started (once a process, never stopped)
  bool loopback_only;  // tests: probes bind to the loopback address
};
UdpPortState s_udp;

// 1 bound, 0 the bind failed, -1 no socket.
int try_bind(int port) { return plat_udp_bind_probe(port, s_udp.loopback_only); }

}  // namespace

int lng_net_startup() {
  if (s_udp.started) return 1;
  s_udp.started = true;
  plat_net_startup();
  return 0;
}

int launcher_udp_port_available(int port) {
  lng_net_startup();
  if (port < 1 || port > 65535) return 0;
  return try_bind(port) == 1 ? 1 : 0;
}

int launcher_udp_find_free_port(int start_port, int tries) {
  lng_net_startup();
  if (start_port < 1 || start_port > 65535) start_port = kUdpDefaultPort;
  if (tries <= 0) tries = kUdpDefaultTries;
  for (int i = 0; i < tries; i++) {
    const int port = start_port + i;
    if (port > 65535) break;
    if (try_bind(port) == 1) return port;
  }
  return -1;
}

int launcher_udp_prepare_guest_bind(char *buffer, size_t size) {
  lng_net_startup();
  for (int port = kUdpGuestFirstPort; port < kUdpGuestFirstPort + kUdpGuestPorts; port++) {
    if (try_bind(port) != 1) continue;
    if (!buffer || size < 16) return -1;
    const int n = snprintf(buffer, size, "0.0.0.0:%d", port);
    return (n > 0 && (size_t)n < size) ? 0 : -1;
  }
  return -1;
}

int launcher_endpoint_port(const char *endpoint) {
  if (!endpoint || !*endpoint) return kUdpDefaultPort;
  const char *colon = strrchr(endpoint, ':');
  if (!colon || !colon[1]) return kUdpDefaultPort;
  const long port = strtol(colon + 1, nullptr, 10);
  return (port >= 1 && port <= 65535) ? (int)port : kUdpDefaultPort;
}

int launcher_endpoint_set_port(char *endpoint, size_t size, int port) {
  if (!endpoint || size < 4 || port < 1 || port > 65535) return -1;
  char host[64];
  const char *colon = strrchr(endpoint, ':');
  size_t host_len = colon ? (size_t)(colon - endpoint) : strlen(endpoint);
  if (host_len > 63) host_len = 63;
  memcpy(host, endpoint, host_len);
  host[host_len] = 0;
  if (!host[0]) snprintf(host, sizeof(host), "0.0.0.0");
  const int n = snprintf(endpoint, size, "%s:%d", host, port);
  return (n > 0 && (size_t)n < size) ? 0 : -1;
}

void launcher_udp_probe_loopback_only(bool on) { s_udp.loopback_only = on; }

// The socket layer, once started, stays so: the process started it for good.
void launcher_udp_reset() { s_udp.loopback_only = false; }
