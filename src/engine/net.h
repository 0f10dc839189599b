// A TCP connect probe: can a connection to host:port be opened? The probe
// runs off the event thread and never holds it: the answer comes through
// `done`, called exactly once from a thread of the probe's own, within
// timeoutMs (name lookup included) and a little more.
#pragma once

#include <functional>
#include <string>

namespace eng {

void tcpProbeAsync(const std::string& host, int port, int timeoutMs, std::function<void(bool reachable)> done);

}  // namespace eng
