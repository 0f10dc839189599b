// The two folders the game reads: the player's documents folder (settings,
// progress, downloaded pictures), created when missing, and the read-only
// resource folder shipped with the game. Names are plain file names; a name
// that tries to leave its folder is refused. Writes are atomic: the content
// goes to a temporary file that is flushed and then renamed over the old
// one, so a crash never leaves half a file behind.
#pragma once

#include <optional>
#include <string>

namespace eng {

enum class Folder { Documents, Resources };

class Files {
public:
    Files(std::string documentsDir, std::string resourceDir);

    const std::string& documentsDir() const { return documents_; }
    const std::string& resourceDir() const { return resources_; }

    static bool isPlainName(const std::string& name);
    // Full path of a name in a folder; empty for a name that is not plain.
    std::string path(Folder folder, const std::string& name) const;

    bool exists(Folder folder, const std::string& name) const;
    std::optional<std::string> readText(Folder folder, const std::string& name) const;
    // Writes into the documents folder. False (and the old file untouched)
    // when anything fails.
    bool writeText(const std::string& name, const std::string& content) const;
    bool remove(const std::string& name) const;
    bool rename(const std::string& from, const std::string& to) const;

    // Makes dir and its parents; false when it cannot be made.
    static bool makeDirectories(const std::string& dir);
    static std::optional<std::string> readFile(const std::string& path);
    static bool writeFileAtomic(const std::string& path, const std::string& content);

private:
    std::string documents_;
    std::string resources_;
};

}  // namespace eng
