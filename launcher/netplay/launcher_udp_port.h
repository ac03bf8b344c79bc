// UDP port probing before a lobby is created or joined, and endpoint texts
// ("host:port", the port after the last ":", so a host may hold ":").
// A probe binds a UDP socket to the port and closes it at once: a free port
// was only free at that moment. No packet is ever sent.
#pragma once
#include <cstddef>

inline constexpr int kUdpDefaultPort = 7777;
inline constexpr int kUdpGuestFirstPort = 7778;
inline constexpr int kUdpGuestPorts = 32;  // 7778..7809
inline constexpr int kUdpDefaultTries = 32;

// Starts the socket layer once: 0 on that first start, non-zero afterwards
// (callers ignore it). Where sockets need a start-up (Windows) the
// platform layer makes it.
int lng_net_startup();
// 1 when a UDP socket binds to the port on all interfaces.
int launcher_udp_port_available(int port);
// The first port from start (7777 outside 1..65535) that binds, trying
// `tries` ports upward (32 when not positive) but never past 65535; -1.
int launcher_udp_find_free_port(int start_port, int tries);
// The first free guest port of 7778..7809 as "0.0.0.0:%d"; 0, or -1 when
// none is free, the buffer is null or shorter than 16 bytes, or the text
// was cut.
int launcher_udp_prepare_guest_bind(char *buffer, size_t size);
// The endpoint's port when it is 1..65535, else 7777.
int launcher_endpoint_port(const char *endpoint);
// Rewrites the endpoint in place as "<host>:<port>" (an empty host becomes
// "0.0.0.0"); 0, or -1 for bad arguments or a cut result.
int launcher_endpoint_set_port(char *endpoint, size_t size, int port);

// Probes on all interfaces again (the socket layer stays started).
void launcher_udp_reset();
