// A TCP connect probe: can a connection to host:port be opened? It gives up
// after timeoutMs, name lookup included, so an offline device never hangs the
// game for long.
#pragma once

#include <string>

namespace eng {

bool tcpProbe(const std::string& host, int port, int timeoutMs);

}  // namespace eng
