// The page's fetches as the C side sees them: each one under a number, its
// reports (the head, each piece of the body, the end) handed by the page's
// script to the handlers registered under that number. Used by the HTTP
// client (web_http.cpp) and the connectivity probe (web_net.cpp).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace eng::web {

struct FetchHandlers {
    // The status and the stated length (-1: none); false stops the fetch.
    std::function<bool(int status, double statedLength)> head;
    // A piece of the body; false stops the fetch.
    std::function<bool(const char* bytes, std::size_t len)> data;
    // The fetch is over: "" when the whole body came, else why not.
    std::function<void(std::string error)> end;
};

// A number for a new fetch, its handlers kept until fetchEnded.
int fetchBegan(FetchHandlers handlers);
// Forgets the fetch: later reports under its number go nowhere.
void fetchEnded(int id);

// Probes whose answer is still to come.
int probesUnderWay();

}  // namespace eng::web
