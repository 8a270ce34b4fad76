#include "server/static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <utility>

namespace qvox::server {
namespace {

// The page is a few small files; a huge one is a mistake, not an asset.
constexpr off_t kMaxFileSize = off_t{8} << 20;

bool plainSegment(std::string_view segment) noexcept {
    if (segment.empty() || segment.front() == '.') return false;
    for (const char c : segment) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

bool endsWith(std::string_view text, std::string_view end) noexcept {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

StaticFiles::StaticFiles(const std::string& root) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(root.c_str(), nullptr), &std::free);
    struct stat st {};
    if (!real || ::stat(real.get(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw std::runtime_error(root + ": the web folder does not exist");
    root_ = real.get();
}

std::string_view StaticFiles::contentType(std::string_view name) noexcept {
    if (endsWith(name, ".html")) return "text/html; charset=utf-8";
    if (endsWith(name, ".css")) return "text/css; charset=utf-8";
    if (endsWith(name, ".js")) return "text/javascript; charset=utf-8";
    if (endsWith(name, ".json")) return "application/json; charset=utf-8";
    if (endsWith(name, ".svg")) return "image/svg+xml";
    if (endsWith(name, ".png")) return "image/png";
    if (endsWith(name, ".ico")) return "image/x-icon";
    if (endsWith(name, ".woff2")) return "font/woff2";
    return {};
}

std::optional<std::string> StaticFiles::fileFor(std::string_view path) {
    // Each page has its folder; "/" and everything else at the top is the
    // taker's page, which the links handed to learners point at.
    static constexpr std::pair<std::string_view, std::string_view> kFolders[] = {
        {"/lib/", "lib/"}, {"/teach/", "teach/"}, {"/", "take/"}};
    if (path.empty() || path.front() != '/') return std::nullopt;
    for (const auto& [prefix, folder] : kFolders) {
        if (path.substr(0, prefix.size()) != prefix) continue;
        std::string_view rest = path.substr(prefix.size());
        std::string file(folder);
        if (rest.empty() || rest.back() == '/') {
            file.append(rest).append("index.html");
        } else {
            file.append(rest);
        }
        std::string_view segments = std::string_view(file);
        while (true) {
            const std::size_t slash = segments.find('/');
            if (!plainSegment(segments.substr(0, slash))) return std::nullopt;
            if (slash == std::string_view::npos) break;
            segments.remove_prefix(slash + 1);
        }
        return file;
    }
    return std::nullopt;
}

std::optional<StaticFile> StaticFiles::find(std::string_view path) const {
    const std::optional<std::string> name = fileFor(path);
    if (!name) return std::nullopt;
    const std::string_view type = contentType(*name);
    if (type.empty()) return std::nullopt;

    // The segments cannot leave the root, but a link inside it could.
    const std::string wanted = root_ + "/" + *name;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(wanted.c_str(), nullptr), &std::free);
    if (!real && errno == ENOMEM) throw FilesUnavailable(std::strerror(errno));
    if (!real || std::string_view(real.get()).substr(0, root_.size() + 1) != root_ + "/") return std::nullopt;

    const int fd = ::open(real.get(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) throw FilesUnavailable(std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    StaticFile file{std::string(type), {}};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        ::close(fd);
        return std::nullopt;
    }
    file.body.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < file.body.size()) {
        const ssize_t n = ::read(fd, file.body.data() + got, file.body.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    file.body.resize(got);
    return file;
}

}  // namespace qvox::server
