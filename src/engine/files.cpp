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
#include <limits>

namespace eng {

namespace fs = std::filesystem;

namespace {

// What follows a file's name in the name of its temporary file: ".tmp" and
// the writer's process id.
constexpr const char* kTemporaryMark = ".tmp";

// The process id of a NAME.tmp<pid> file name, or 0 for any other name.
pid_t temporaryOwner(const std::string& fileName) {
    // For "save.json.tmp1234" this gives 1234. The last mark is used, so a name may itself contain
    // ".tmp"; one that starts with its only mark has no file name before it and is refused.
    size_t mark = fileName.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark == 0) return 0;
    std::string digits = fileName.substr(mark + std::strlen(kTemporaryMark));
    // Nine digits at most keep the number within a 32-bit pid_t, and refusing a leading 0 means
    // that 0 can only stand for "not a temporary".
    if (digits.empty() || digits.size() > 9 || digits[0] == '0') return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    return static_cast<pid_t>(std::stol(digits));
}

// One count for the whole process, shared by all Files objects.
std::atomic<uint64_t> gDocumentsGeneration{0};

// Moves the change count when it goes out of scope, after the change.
struct ChangesDocuments {
    ~ChangesDocuments() { Files::documentsChanged(); }
};

std::atomic<Files::StepHookForTests> gStepHook{nullptr};

// Asks the test hook, when one is set, whether a step may make its system
// call: false, with errno set, when the hook fails it.
bool mayStep(const char* step, const std::string& path) {
    Files::StepHookForTests hook = gStepHook.load(std::memory_order_acquire);
    if (!hook) return true;
    int err = hook(step, path.c_str());
    if (err == 0) return true;
    errno = err;
    return false;
}

// Flushes the list of names of the folder that holds `path`, so that a
// rename made in it lasts through a power cut as well as the content the
// renamed file was synced with. Some file systems cannot sync a folder;
// the rename stands all the same.
void syncFolderOf(const std::string& path) {
    std::string dir = fs::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    if (!mayStep("sync folder", dir)) return;
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

enum class ReadEnd { Read, TooLarge, Unreadable };

// Reads a plain file whole, or no further than one byte past maxBytes. The
// caller has looked at its type; it is looked at again on what was opened,
// in case the name changed hands in between, and the open never waits (a
// named pipe would hold the game until something wrote into it).
ReadEnd readPlainFile(const std::string& p, std::size_t maxBytes, std::string& text) {
    if (!mayStep("open to read", p)) return ReadEnd::Unreadable;
    int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ReadEnd::Unreadable;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return ReadEnd::Unreadable;
    // Read in pieces until the end or one byte past the cap, whichever
    // comes first; the file's stated size is not trusted.
    char piece[16384];
    while (text.size() <= maxBytes) {
        size_t want = std::min(sizeof piece, maxBytes - text.size() + 1);
        ssize_t n = ::read(fd, piece, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadEnd::Unreadable;
        if (n == 0) break;
        text.append(piece, static_cast<size_t>(n));
    }
    return text.size() > maxBytes ? ReadEnd::TooLarge : ReadEnd::Read;
}

bool processRuns(pid_t pid) {
    // EPERM: it runs, under another user.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

uint64_t Files::documentsGeneration() { return gDocumentsGeneration.load(std::memory_order_acquire); }

void Files::documentsChanged() { gDocumentsGeneration.fetch_add(1, std::memory_order_acq_rel); }

void Files::setStepHookForTests(StepHookForTests hook) { gStepHook.store(hook, std::memory_order_release); }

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

// Keeps a name inside its folder: separators and the dot names could lead out of it, and a NUL
// would cut the name short once it is passed on as a C string.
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
    std::string text;
    switch (readPlainFile(p, maxBytes, text)) {
    case ReadEnd::Read:
        out.status = CappedText::Status::Read;
        out.text = std::move(text);
        break;
    case ReadEnd::TooLarge:
        out.status = CappedText::Status::TooLarge;
        break;
    case ReadEnd::Unreadable:
        break;
    }
    return out;
}

Files::Kind Files::kindOf(Folder folder, const std::string& name) const {
    std::string p = path(folder, name);
    if (p.empty()) return Kind::Unknown;
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? Kind::Missing : Kind::Unknown;
    if (S_ISREG(st.st_mode)) return Kind::File;
    if (S_ISDIR(st.st_mode)) return Kind::Folder;
    if (S_ISLNK(st.st_mode)) return Kind::Link;
    if (S_ISFIFO(st.st_mode)) return Kind::Pipe;
    return Kind::Other;
}

bool Files::writeText(const std::string& name, const std::string& content) const {
    std::string p = path(Folder::Documents, name);
    if (p.empty()) return false;
    makeDirectories(documents_);
    // Destroyed after the return value has been worked out, so the count moves once the new file
    // is in place. It also moves when the write fails.
    ChangesDocuments changes;
    return writeFileAtomic(p, content);
}

bool Files::remove(const std::string& name) const {
    std::string p = path(Folder::Documents, name);
    if (p.empty()) return false;
    ChangesDocuments changes;
    if (!mayStep("remove", p)) return false;
    std::error_code ec;
    return fs::remove(p, ec);
}

bool Files::rename(const std::string& from, const std::string& to) const {
    std::string a = path(Folder::Documents, from), b = path(Folder::Documents, to);
    if (a.empty() || b.empty()) return false;
    ChangesDocuments changes;
    if (!mayStep("rename", b) || std::rename(a.c_str(), b.c_str()) != 0) return false;
    syncFolderOf(b);
    return true;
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
    if (!mayStep("rename", b)) return failed(errno);
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) {
        syncFolderOf(b);
        return RenameOutcome::Renamed;
    }
    // File systems without the no-replace rename get the hard link below;
    // every other failure is final.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return failed(errno);
#endif
    // A hard link is refused when the name is taken, so the check and the
    // rename are one step here too.
    if (!mayStep("link", b)) return failed(errno);
    if (::link(a.c_str(), b.c_str()) == 0) {
        if (mayStep("unlink", a) && ::unlink(a.c_str()) == 0) {
            syncFolderOf(b);
            return RenameOutcome::Renamed;
        }
        int err = errno;
        if (mayStep("unlink", b)) ::unlink(b.c_str());
        return failed(err);
    }
    if (errno == EEXIST) return RenameOutcome::NameTaken;
    // No hard links either (some removable-card file systems): check, then
    // rename, accepting the small race.
    struct stat st;
    if (::lstat(b.c_str(), &st) == 0) return RenameOutcome::NameTaken;
    if (mayStep("rename", b) && std::rename(a.c_str(), b.c_str()) == 0) {
        syncFolderOf(b);
        return RenameOutcome::Renamed;
    }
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
            if (mayStep("remove", it->path().string()) && fs::remove(it->path(), removeError)) ++removed;
        }
    };
    clear(documents_);
    // Downloads write their temporaries beside their targets.
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(downloads_, ec))) clear(downloads_);
    if (removed > 0) documentsChanged();
    return removed;
}

// The result comes from looking at the folder afterwards, because create_directories returns false
// when it already existed.
bool Files::makeDirectories(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    return fs::is_directory(dir, ec);
}

std::optional<std::string> Files::readFile(const std::string& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    std::string text;
    if (readPlainFile(p, std::numeric_limits<std::size_t>::max() - 1, text) != ReadEnd::Read) return std::nullopt;
    return text;
}

bool Files::writeFileAtomic(const std::string& p, const std::string& content) {
    std::string tmp = p + kTemporaryMark + std::to_string(::getpid());
    // Never through a link, and never waiting on a named pipe: only a plain
    // file of our own is written.
    int fd = mayStep("open to write", tmp)
                 ? ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644)
                 : -1;
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const char* data = content.data();
    size_t left = ok ? content.size() : 0;
    while (left > 0) {
        ssize_t n = mayStep("write", tmp) ? ::write(fd, data, left) : -1;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && (!mayStep("sync", tmp) || ::fsync(fd) != 0)) ok = false;
    if (!mayStep("close", tmp)) ok = false;  // the descriptor is closed all the same
    if (::close(fd) != 0) ok = false;
    if (ok && (!mayStep("rename", p) || std::rename(tmp.c_str(), p.c_str()) != 0)) ok = false;
    if (!ok && mayStep("unlink", tmp)) ::unlink(tmp.c_str());
    if (ok) syncFolderOf(p);
    return ok;
}

}  // namespace eng
