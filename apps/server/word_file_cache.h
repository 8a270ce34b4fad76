// The word file as every replay reads it: loaded once and kept while the
// file stays the same (same inode, size and change times), so a request
// costs a stat instead of a read and a parse. A file replaced or edited in
// place is read again on the next request, as it was before the cache.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <string>

#include <sys/stat.h>

#include "engine/word_list.h"

namespace qvox::server {

class WordFileCache {
public:
    explicit WordFileCache(std::string path);

    // The list as the file holds it now. Throws the engine's errors when the
    // file cannot be read; the next call tries again.
    std::shared_ptr<const WordList> list();

    // The list as the file holds it now, with its id: a digest of its lines,
    // the same for the same lines however the file ends them.
    struct Version {
        std::string id;
        std::shared_ptr<const WordList> list;
    };
    Version current();

    // The list a test started with: the file's, one read before, or one the
    // archive keeps; empty when none has that id.
    std::shared_ptr<const WordList> listFor(const std::string& id);
    // Where lists no longer in the file are found (the store).
    void setArchive(std::function<std::optional<std::string>(const std::string& id)> archive);

    // The lines of a list as one text (CR LF after each), which setText reads back as the same lines.
    static std::string textOf(const WordList& list);
    static std::string idOf(const std::string& text);

    const std::string& path() const noexcept { return path_; }

private:
    const std::string path_;
    std::mutex mutex_;      // the fields below; never held across a read
    std::mutex readMutex_;  // one read of the file at a time
    struct stat seen_{};
    std::shared_ptr<const WordList> list_;
    std::string listId_;
    std::map<std::string, std::shared_ptr<const WordList>> earlier_;  // by id
    std::function<std::optional<std::string>(const std::string& id)> archive_;
};

}  // namespace qvox::server
