// The connectivity probe in a browser: a page cannot open a TCP connection,
// so the probe finds no network and says so at once. The caller's ticket
// carries the answer to the start of the next frame, as on the desktop.
#include "engine/net.h"

namespace eng {

void tcpProbeAsync(const std::string&, int, int, std::function<void(bool)> done) {
    if (done) done(false);
}

}  // namespace eng
