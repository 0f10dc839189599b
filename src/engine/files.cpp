#include "engine/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace eng {

namespace fs = std::filesystem;

namespace {

// What follows a file's name in the name of its temporary file: ".tmp" and
// the writer's process id.
constexpr const char* kTemporaryMark = ".tmp";

// The process id of a NAME.tmp<pid> file name, or 0 for any other name.
pid_t temporaryOwner(const std::string& fileName) {
    size_t mark = fileName.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark == 0) return 0;
    std::string digits = fileName.substr(mark + std::strlen(kTemporaryMark));
    if (digits.empty() || digits.size() > 9 || digits[0] == '0') return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    return static_cast<pid_t>(std::stol(digits));
}

std::atomic<uint64_t> gDocumentsGeneration{0};

// Moves the change count when it goes out of scope, after the change.
struct ChangesDocuments {
    ~ChangesDocuments() { Files::documentsChanged(); }
};

bool processRuns(pid_t pid) {
    // EPERM: it runs, under another user.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

uint64_t Files::documentsGeneration() { return gDocumentsGeneration.load(std::memory_order_acquire); }

void Files::documentsChanged() { gDocumentsGeneration.fetch_add(1, std::memory_order_acq_rel); }

Files::Files(std::string documentsDir, std::string resourceDir)
    : documents_(std::move(documentsDir)), resources_(std::move(resourceDir)), downloads_(downloadsDirOf(documents_)) {
    makeDirectories(documents_);
}

std::string Files::downloadsDirOf(const std::string& documentsDir) {
    return (fs::path(documentsDir) / kDownloadsFolder).string();
}

bool Files::makeDownloadsFolder() const {
    std::error_code ec;
    // Not through a link: the folder is the game's own.
    if (fs::is_directory(fs::symlink_status(downloads_, ec))) return true;
    fs::create_directory(downloads_, ec);
    return fs::is_directory(fs::symlink_status(downloads_, ec));
}

bool Files::isPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string Files::path(Folder folder, const std::string& name) const {
    if (!isPlainName(name)) return {};
    const std::string& dir = folder == Folder::Documents   ? documents_
                             : folder == Folder::Downloads ? downloads_
                                                           : resources_;
    return (fs::path(dir) / name).string();
}

bool Files::exists(Folder folder, const std::string& name) const {
    std::string p = path(folder, name);
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(p, ec);
}

std::optional<std::string> Files::readText(Folder folder, const std::string& name) const {
    std::string p = path(folder, name);
    if (p.empty()) return std::nullopt;
    return readFile(p);
}

Files::CappedText Files::readTextUpTo(Folder folder, const std::string& name, std::size_t maxBytes) const {
    CappedText out;
    std::string p = path(folder, name);
    if (p.empty()) {
        out.status = CappedText::Status::Unreadable;
        return out;
    }
    std::error_code ec;
    fs::file_status st = fs::status(p, ec);
    if (!fs::exists(st)) return out;  // Missing
    out.status = CappedText::Status::Unreadable;
    if (!fs::is_regular_file(st)) return out;
    std::ifstream in(p, std::ios::binary);
    if (!in) return out;
    // Read in pieces until the end or one byte past the cap, whichever
    // comes first; the file's stated size is not trusted.
    std::string text;
    char piece[16384];
    while (in && text.size() <= maxBytes) {
        size_t want = std::min(sizeof piece, maxBytes + 1 - text.size());
        in.read(piece, static_cast<std::streamsize>(want));
        text.append(piece, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) return out;
    if (text.size() > maxBytes) {
        out.status = CappedText::Status::TooLarge;
        return out;
    }
    out.status = CappedText::Status::Read;
    out.text = std::move(text);
    return out;
}

bool Files::writeText(const std::string& name, const std::string& content) const {
    std::string p = path(Folder::Documents, name);
    if (p.empty()) return false;
    makeDirectories(documents_);
    ChangesDocuments changes;
    return writeFileAtomic(p, content);
}

bool Files::remove(const std::string& name) const {
    std::string p = path(Folder::Documents, name);
    if (p.empty()) return false;
    ChangesDocuments changes;
    std::error_code ec;
    return fs::remove(p, ec);
}

bool Files::rename(const std::string& from, const std::string& to) const {
    std::string a = path(Folder::Documents, from), b = path(Folder::Documents, to);
    if (a.empty() || b.empty()) return false;
    ChangesDocuments changes;
    return std::rename(a.c_str(), b.c_str()) == 0;
}

Files::RenameOutcome Files::renameIfFree(const std::string& from, const std::string& to, std::string* reason) const {
    auto failed = [&](int err) {
        if (reason) *reason = std::strerror(err);
        return err == EEXIST || err == ENOTEMPTY ? RenameOutcome::NameTaken : RenameOutcome::Failed;
    };
    std::string a = path(Folder::Documents, from), b = path(Folder::Documents, to);
    if (a.empty() || b.empty()) return failed(EINVAL);
    ChangesDocuments changes;
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return RenameOutcome::Renamed;
    // File systems without the no-replace rename get the hard link below;
    // every other failure is final.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return failed(errno);
#endif
    // A hard link is refused when the name is taken, so the check and the
    // rename are one step here too.
    if (::link(a.c_str(), b.c_str()) == 0) {
        if (::unlink(a.c_str()) == 0) return RenameOutcome::Renamed;
        int err = errno;
        ::unlink(b.c_str());
        return failed(err);
    }
    if (errno == EEXIST) return RenameOutcome::NameTaken;
    // No hard links either (some removable-card file systems): check, then
    // rename, accepting the small race.
    struct stat st;
    if (::lstat(b.c_str(), &st) == 0) return RenameOutcome::NameTaken;
    if (std::rename(a.c_str(), b.c_str()) == 0) return RenameOutcome::Renamed;
    return failed(errno);
}

std::string Files::temporaryName(const std::string& name) {
    return name + kTemporaryMark + std::to_string(::getpid());
}

int Files::removeLeftoverTemporaries() const {
    int removed = 0;
    auto clear = [&removed](const std::string& dir) {
        std::error_code ec;
        fs::directory_iterator it(dir, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            std::string fileName = it->path().filename().string();
            pid_t owner = temporaryOwner(fileName);
            if (owner <= 0 || owner == ::getpid() || processRuns(owner)) continue;
            // Writes make plain files only; a folder or link of such a name
            // is someone else's.
            std::error_code typeError;
            if (!fs::is_regular_file(it->symlink_status(typeError))) continue;
            std::error_code removeError;
            if (fs::remove(it->path(), removeError)) ++removed;
        }
    };
    clear(documents_);
    // Downloads write their temporaries beside their targets.
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(downloads_, ec))) clear(downloads_);
    if (removed > 0) documentsChanged();
    return removed;
}

bool Files::makeDirectories(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    return fs::is_directory(dir, ec);
}

std::optional<std::string> Files::readFile(const std::string& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

bool Files::writeFileAtomic(const std::string& p, const std::string& content) {
    std::string tmp = p + kTemporaryMark + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const char* data = content.data();
    size_t left = content.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), p.c_str()) != 0) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

}  // namespace eng
