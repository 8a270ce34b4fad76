// The word file as every replay reads it: loaded once and kept while the
// file stays the same (same inode, size and change times), so a request
// costs a stat instead of a read and a parse. A file replaced or edited in
// place is read again on the next request, as it was before the cache.
#pragma once

#include <memory>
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

    const std::string& path() const noexcept { return path_; }

private:
    const std::string path_;
    std::mutex mutex_;
    struct stat seen_{};
    std::shared_ptr<const WordList> list_;
};

}  // namespace qvox::server
