#include "server/word_file_cache.h"

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "server/no_wait.h"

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

std::shared_ptr<const WordList> WordFileCache::list() { return current().list; }

std::string WordFileCache::textOf(const WordList& list) {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) text.append(list.lineAt(i)).append("\r\n");
    return text;
}

std::string WordFileCache::idOf(const std::string& text) {
    // FNV-1a, 64 bits, and the length: it tells versions of one file apart,
    // and guards against nobody's forgery.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%016llx-%zu", static_cast<unsigned long long>(hash), text.size());
    return buffer;
}

void WordFileCache::setArchive(std::function<std::optional<std::string>(const std::string& id)> archive) {
    std::lock_guard lock(mutex_);
    archive_ = std::move(archive);
}

std::shared_ptr<const WordList> WordFileCache::listFor(const std::string& id) {
    // An id names the lines themselves: a list once read under it is the
    // list, whatever the file holds now, so a test's every set costs no stat.
    {
        std::lock_guard lock(mutex_);
        if (list_ && listId_ == id) return list_;
        if (const auto it = earlier_.find(id); it != earlier_.end()) return it->second;
    }
    {
        const Version now = current();
        if (now.id == id) return now.list;
    }
    std::function<std::optional<std::string>(const std::string&)> archive;
    {
        std::lock_guard lock(mutex_);
        if (const auto it = earlier_.find(id); it != earlier_.end()) return it->second;
        archive = archive_;
    }
    beforeWaiting();  // a read of the archive and a parse
    const std::optional<std::string> text = archive ? archive(id) : std::nullopt;
    if (!text) return nullptr;
    auto list = std::make_shared<WordList>();
    list->setText(*text);
    std::lock_guard lock(mutex_);
    return earlier_.try_emplace(id, std::move(list)).first->second;
}

WordFileCache::Version WordFileCache::current() {
    struct stat now {};
    const bool known = ::stat(path_.c_str(), &now) == 0;
    {
        std::lock_guard lock(mutex_);
        if (known && list_ && sameFile(now, seen_)) return {listId_, list_};
    }
    beforeWaiting();  // a read and a parse of the file
    // One read at a time; the look-up above never waits for it.
    std::lock_guard reading(readMutex_);
    // The stat comes before the read: a change during the read shows as a
    // newer stat next time and is read again then.
    auto loaded = std::make_shared<const WordList>([this] {
        WordList fresh;
        fresh.load(path_);
        return fresh;
    }());
    const std::string id = idOf(textOf(*loaded));
    std::lock_guard lock(mutex_);
    // Tests started with an earlier version still find it here.
    if (list_ && listId_ != id) earlier_.try_emplace(listId_, list_);
    if (known && settled(now)) {
        list_ = loaded;
        listId_ = id;
        seen_ = now;
    }
    return {id, loaded};
}

}  // namespace qvox::server
