// Opening an address: a web page or a store page. Only http, https and
// store (market) addresses are opened; anything else is refused with a
// console line. Every address opened is recorded, in order; the window hands
// it to the system, a headless run only records it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eng {

// The identifiers the platform's rate-this-app sheet takes: the app's id in
// the iOS store, its EAN in the nook store, and the stores it may offer.
struct StoreIds {
    std::string iosAppId;
    std::string nookEan;
    std::vector<std::string> stores;
};

class Links {
public:
    Links();

    // True when the address was taken (recorded, and opened where the host
    // can open addresses).
    bool open(const std::string& address);
    static bool isOpenable(const std::string& address);

    // The platform's rate-this-app sheet. A desktop has none: it opens the
    // store page the identifiers name instead, the nook store's when it is
    // offered and has an EAN, else the iOS store's review page. The address
    // opened, or "" when the identifiers name no page.
    std::string openRatingSheet(const StoreIds& ids);
    static std::string ratingAddress(const StoreIds& ids);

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
