#include "engine/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace eng {

namespace fs = std::filesystem;

Files::Files(std::string documentsDir, std::string resourceDir)
    : documents_(std::move(documentsDir)), resources_(std::move(resourceDir)) {
    makeDirectories(documents_);
}

bool Files::isPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string Files::path(Folder folder, const std::string& name) const {
    if (!isPlainName(name)) return {};
    const std::string& dir = folder == Folder::Documents ? documents_ : resources_;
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

bool Files::writeText(const std::string& name, const std::string& content) const {
    std::string p = path(Folder::Documents, name);
    if (p.empty()) return false;
    makeDirectories(documents_);
    return writeFileAtomic(p, content);
}

bool Files::remove(const std::string& name) const {
    std::string p = path(Folder::Documents, name);
    std::error_code ec;
    return !p.empty() && fs::remove(p, ec);
}

bool Files::rename(const std::string& from, const std::string& to) const {
    std::string a = path(Folder::Documents, from), b = path(Folder::Documents, to);
    if (a.empty() || b.empty()) return false;
    return std::rename(a.c_str(), b.c_str()) == 0;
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
    std::string tmp = p + ".tmp" + std::to_string(::getpid());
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
