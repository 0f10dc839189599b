// The folders the game reads: the player's documents folder (settings,
// progress), created when missing; the downloads folder inside it, where
// pictures from outside (the promotion feed's) live apart from every file the
// game keeps, so that no name a server gives can reach one of those; and the
// read-only resource folder shipped with the game. Names are plain file
// names; a name that tries to leave its folder is refused. Writes are atomic: the content
// goes to a temporary file that is flushed and then renamed over the old
// one, and the folder is flushed after every rename, so a crash never
// leaves half a file behind, and a write or rename that has returned lasts
// through a power cut too. A write killed before its rename leaves only its
// temporary file, NAME.tmp<pid>, which the next start clears away
// (removeLeftoverTemporaries). Only plain files are read and written, and
// none is opened in a way that could wait: a named pipe where a file should
// be is refused at once instead of holding the game up.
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
    // What a name stands for, looked at without following a link (exists()
    // and the reads follow one). Unknown when it cannot be looked at, or the
    // name is not plain.
    enum class Kind { Missing, File, Folder, Link, Pipe, Other, Unknown };
    Kind kindOf(Folder folder, const std::string& name) const;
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

    // ---- test seam ----
    // For tests only (the game never sets it): a hook called just before
    // each system call through which Files opens, writes, syncs, renames or
    // removes a file, with the step's name ("open to read", "open to write",
    // "write", "sync", "close", "rename", "link", "unlink", "remove",
    // "sync folder") and the path it acts on (for a rename or link, the name
    // it makes; for "sync folder", the folder). A non-zero
    // return fails that call with that errno instead of making it; a hook may
    // also end the process there, which is how tests kill a save at each of
    // its steps. Unset, it costs one atomic load a call.
    using StepHookForTests = int (*)(const char* step, const char* path);
    static void setStepHookForTests(StepHookForTests hook);

private:
    std::string documents_;
    std::string resources_;
    std::string downloads_;
};

}  // namespace eng
