// What the tests reach inside the UDP port probe
// (launcher/netplay/launcher_udp_port.h).
#pragma once
// Tests: probes bind to the loopback address instead of all interfaces.
void launcher_udp_probe_loopback_only(bool on);
