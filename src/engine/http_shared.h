// What both HTTP clients (libcurl on the desktop, fetch() in a browser) do
// alike around their transfers: the download's temporary file and its
// taking, and how an outcome is handed to the game.
#pragma once

#include <functional>
#include <string>

#include "engine/http.h"
#include "engine/runtime.h"

namespace eng::http {

inline constexpr const char* kTooLarge = "too large";

std::string systemError(const char* what, int err);

// The temporary file a download goes through: beside its target, with a name
// of the documents folder's temporary kind (NAME.tmp<pid>), so a download
// killed with the game is cleared away at the next start like a killed
// write. The number keeps two downloads of one target apart.
std::string downloadTemporary(const std::string& path);

// A download whose body is written and closed: the temporary file replaces
// the target when the exchange completed with a 2xx status and `accept`
// (when given) takes it. On success tempPath is cleared and whoever shows
// the old file reads the new one; the caller removes a temporary left.
// The two halves: whether it is to be taken, and its taking.
void takeDownload(HttpOutcome& o, const std::string& path, std::string& tempPath,
                  const Http::Accept& accept);
bool downloadAccepted(HttpOutcome& o, const std::string& tempPath, const Http::Accept& accept);
void replaceWithDownload(HttpOutcome& o, const std::string& path, std::string& tempPath);

// The outcome goes out with the transfer's work: it runs at the start of the
// next frame, never inside the call that made it.
void deliver(WorkTicket& ticket, Http::Done done, HttpOutcome o);

// An outcome of a request that failed before any exchange.
void deliverFailure(WorkTicket& ticket, Http::Done done, std::string error);

}  // namespace eng::http
