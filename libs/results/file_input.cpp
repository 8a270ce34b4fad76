#include "results/file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/file_descriptor.h"

namespace qvox::results {

InputError::InputError(std::string path, std::string reason)
    : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason)) {}

namespace {

// A file this large is read a few chunks ahead, on a thread of its own.
constexpr std::uint64_t kReadAheadBytes = 16 << 20;
constexpr std::size_t kChunksAhead = 4;

// The reading (the kernel's copy, a tenth of the work of --items) goes on
// beside the caller's work on the chunks before, which gets them in order,
// on its own thread; a read error comes after the chunks read before it,
// as it would from one thread.
void readAhead(const std::string& path, int fd, const std::function<void(std::string_view)>& onChunk) {
    struct Chunk {
        std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(kReadChunkBytes);
        std::size_t size = 0;
    };
    std::array<Chunk, kChunksAhead> ring;
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t read = 0, done = 0;  // chunks filled, and given back by the caller
    bool ended = false, stop = false;
    std::exception_ptr failure;
    std::thread reader([&] {
        for (;;) {
            Chunk* chunk = nullptr;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || read - done < kChunksAhead; });
                if (stop) return;
                chunk = &ring[read % kChunksAhead];
            }
            ssize_t got;
            do got = ::read(fd, chunk->bytes.get(), kReadChunkBytes);
            while (got < 0 && errno == EINTR);
            const std::lock_guard lock(mutex);
            if (got <= 0) {
                if (got < 0) failure = std::make_exception_ptr(InputError(path, std::strerror(errno)));
                ended = true;
            } else {
                chunk->size = static_cast<std::size_t>(got);
                ++read;
            }
            changed.notify_all();
            if (ended) return;
        }
    });
    // The reader is stopped and joined however the caller's work ends.
    struct Join {
        std::thread& reader;
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& stop;
        ~Join() {
            {
                const std::lock_guard lock(mutex);
                stop = true;
            }
            changed.notify_all();
            reader.join();
        }
    } join{reader, mutex, changed, stop};
    for (;;) {
        Chunk* chunk = nullptr;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return done < read || ended; });
            if (done == read) {
                if (failure) std::rethrow_exception(failure);
                return;
            }
            chunk = &ring[done % kChunksAhead];
        }
        onChunk(std::string_view(chunk->bytes.get(), chunk->size));
        const std::lock_guard lock(mutex);
        ++done;
        changed.notify_all();
    }
}

void readChunks(const std::string& path, bool regularOnly, const std::function<void(std::string_view)>& onChunk) {
    if (regularOnly) {
        struct stat entry {};
        if (::stat(path.c_str(), &entry) != 0) throw InputError(path, std::strerror(errno));
        if (S_ISDIR(entry.st_mode)) throw InputError(path, std::strerror(EISDIR));
        if (!S_ISREG(entry.st_mode)) throw InputError(path, kNotRegular);
    }
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0)));
    if (file.get() < 0) throw InputError(path, std::strerror(errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throw InputError(path, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) throw InputError(path, std::strerror(EISDIR));
    if (regularOnly && !S_ISREG(info.st_mode)) throw InputError(path, kNotRegular);

    if (!regularOnly && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) >= kReadAheadBytes &&
        std::thread::hardware_concurrency() >= 2)
        return readAhead(path, file.get(), onChunk);

    // Not zeroed: a small file should not pay for touching the whole buffer.
    const auto buffer = std::make_unique_for_overwrite<char[]>(kReadChunkBytes);
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.get(), kReadChunkBytes);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw InputError(path, std::strerror(errno));
        }
        if (got == 0) return;
        onChunk(std::string_view(buffer.get(), static_cast<std::size_t>(got)));
    }
}

}  // namespace

void readFileChunks(const std::string& path, const std::function<void(std::string_view)>& onChunk) {
    readChunks(path, false, onChunk);
}

void readRegularFileChunks(const std::string& path, const std::function<void(std::string_view)>& onChunk) {
    readChunks(path, true, onChunk);
}

}  // namespace qvox::results
