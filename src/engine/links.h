// Opening an address: a web page or a store page. Only http, https and
// store (market) addresses are opened; anything else is refused with a
// console line. Every address opened is recorded, in order; the window hands
// it to the system, a headless run only records it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

class Links {
public:
    Links();

    // True when the address was taken (recorded, and opened where the host
    // can open addresses).
    bool open(const std::string& address);
    static bool isOpenable(const std::string& address);

    // How the host opens an address; none in a headless run.
    void setOpener(std::function<bool(const std::string&)> opener) { opener_ = std::move(opener); }
    // The addresses opened since the last call.
    std::vector<std::string> takeOpened();

    std::function<void(const std::string&)> console;

private:
    std::function<bool(const std::string&)> opener_;
    std::vector<std::string> opened_;
};

}  // namespace eng
