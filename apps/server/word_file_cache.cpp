#include "server/word_file_cache.h"

#include <ctime>

namespace qvox::server {
namespace {

bool sameFile(const struct stat& a, const struct stat& b) noexcept {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// A file written within the last moments may be written again within the
// same tick of the file system's clock, leaving its times as they were; such
// a file is read again until its time is safely past.
bool settled(const struct stat& file) noexcept {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return file.st_mtim.tv_sec + 2 < now.tv_sec;
}

}  // namespace

WordFileCache::WordFileCache(std::string path) : path_(std::move(path)) {}

std::shared_ptr<const WordList> WordFileCache::list() {
    std::lock_guard lock(mutex_);
    struct stat now {};
    const bool known = ::stat(path_.c_str(), &now) == 0;
    if (known && list_ && sameFile(now, seen_)) return list_;
    // The stat comes before the read: a change during the read shows as a
    // newer stat next time and is read again then.
    auto loaded = std::make_shared<const WordList>([this] {
        WordList fresh;
        fresh.load(path_);
        return fresh;
    }());
    if (known && settled(now)) {
        list_ = loaded;
        seen_ = now;
    }
    return loaded;
}

}  // namespace qvox::server
