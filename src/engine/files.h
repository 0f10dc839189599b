// The folders the game reads: the player's documents folder (settings,
// progress), created when missing; the downloads folder inside it, where
// pictures from outside (the promotion feed's) live apart from every file the
// game keeps, so that no name a server gives can reach one of those; and the
// read-only resource folder shipped with the game. Names are plain file
// names; a name that tries to leave its folder is refused. Writes are atomic: the content
// goes to a temporary file that is flushed and then renamed over the old
// one, so a crash never leaves half a file behind. A write killed before its
// rename leaves only its temporary file, NAME.tmp<pid>, which the next start
// clears away (removeLeftoverTemporaries).
//
// Whatever keeps what it read from the documents folder (the canvas keeps
// decoded pictures) asks documentsGeneration() whether to look again: the
// count moves with every write, rename and removal made through Files and
// with every download that lands (eng::Http), so that nothing has to look at
// the file system each frame to notice a replaced picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace eng {

enum class Folder {
    Documents,
    Resources,
    // <documents>/downloads: files fetched from outside alone. The game's
    // writes (writeText, rename, remove) never go there, and downloads go
    // nowhere else.
    Downloads,
};

class Files {
public:
    Files(std::string documentsDir, std::string resourceDir);

    const std::string& documentsDir() const { return documents_; }
    const std::string& resourceDir() const { return resources_; }
    const std::string& downloadsDir() const { return downloads_; }

    // The downloads folder's name inside the documents folder, and its path.
    static constexpr const char* kDownloadsFolder = "downloads";
    static std::string downloadsDirOf(const std::string& documentsDir);
    // Makes the downloads folder when it is missing; false when there is
    // none and it cannot be made (a file of its name, a read-only folder).
    bool makeDownloadsFolder() const;

    static bool isPlainName(const std::string& name);
    // Full path of a name in a folder; empty for a name that is not plain.
    std::string path(Folder folder, const std::string& name) const;

    bool exists(Folder folder, const std::string& name) const;
    std::optional<std::string> readText(Folder folder, const std::string& name) const;

    // A file read with a cap on its size: a file larger than maxBytes is
    // refused after reading no more than maxBytes + 1 of it, so a huge file
    // never costs more memory than the cap.
    struct CappedText {
        enum class Status { Read, Missing, TooLarge, Unreadable };
        Status status = Status::Missing;
        std::string text;  // the whole content when Read, else empty
    };
    CappedText readTextUpTo(Folder folder, const std::string& name, std::size_t maxBytes) const;

    // Writes into the documents folder. False (and the old file untouched)
    // when anything fails.
    bool writeText(const std::string& name, const std::string& content) const;
    bool remove(const std::string& name) const;
    // Replaces whatever is called `to`.
    bool rename(const std::string& from, const std::string& to) const;
    // Renames only while nothing (file, folder or link) is called `to`: an
    // existing one is never replaced, even by a rename racing this one.
    // `reason` gets the system's words when the rename fails otherwise.
    enum class RenameOutcome { Renamed, NameTaken, Failed };
    RenameOutcome renameIfFree(const std::string& from, const std::string& to, std::string* reason = nullptr) const;

    // Removes the temporary files that writes killed before their rename
    // left in the documents folder, and those downloads left in the
    // downloads folder: NAME.tmp<pid> files of processes that no longer run. Ours and those of a live process (another copy of the game
    // writing at this moment) stay. Returns how many were removed. The app
    // calls it when it starts.
    int removeLeftoverTemporaries() const;
    // The temporary name a write of `name` by this process goes through.
    static std::string temporaryName(const std::string& name);

    // The documents folder's change count, and the call that moves it: made
    // by everything of this process that writes, renames or removes a file
    // there (a failed attempt moves it too: it may have left something).
    // One count for the process, whichever folder: a move only makes
    // readers look again.
    static uint64_t documentsGeneration();
    static void documentsChanged();

    // Makes dir and its parents; false when it cannot be made.
    static bool makeDirectories(const std::string& dir);
    static std::optional<std::string> readFile(const std::string& path);
    static bool writeFileAtomic(const std::string& path, const std::string& content);

private:
    std::string documents_;
    std::string resources_;
    std::string downloads_;
};

}  // namespace eng
