#include "server/static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <utility>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <regex>
#include <vector>

#include "server/no_wait.h"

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

// The bytes gzipped at the highest level, done once per version of a file;
// empty when zlib fails (the plain bytes are sent then).
std::string gzip(const std::string& plain) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&z, static_cast<uLong>(plain.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

// 48 bits of a 64-bit FNV-1a, in hex: the version of a file, and its
// entity tag, need not resist forgery, only change with the bytes, and 48
// bits tell a file's versions apart. Every response carries it, so it is short.
std::string shortHash(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    char text[24];
    std::snprintf(text, sizeof text, "%012llx", static_cast<unsigned long long>(hash >> 16));
    return text;
}

std::string_view trimmed(std::string_view text) noexcept {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool endsWith(std::string_view text, std::string_view end) noexcept {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// How many files deep a page's references are followed for their versions;
// a loop of imports ends here too.
constexpr int kMaxDepth = 6;
// How often the files a kept file references are looked at again.
constexpr std::chrono::seconds kReferencesCheckedEvery{1};

// The text's lines with their indentation taken off, each passed to keep,
// which says whether it is sent; blank lines never are. Kept lines end in
// '\n', and a text without a final line end keeps that.
template <class Keep>
std::string indentedLinesKept(std::string_view text, Keep keep) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string_view::npos) {
            line.remove_prefix(first);
            if (keep(line)) out.append(line).push_back('\n');
        }
        at = end + 1;
    }
    if (!text.ends_with('\n') && out.ends_with('\n')) out.pop_back();
    return out;
}

// What a browser does not need of a script: whole-line comments, blank
// lines and indentation. Nothing else is touched, and a file with a line
// that could be inside a string across lines (an odd number of backticks,
// a backslash at its end) is sent as written.
std::string lighterScript(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + at, end - at);
        if (std::count(line.begin(), line.end(), '`') % 2 != 0 || line.ends_with('\\') || line.ends_with("\\\r"))
            return text;
        at = end + 1;
    }
    return indentedLinesKept(text, [](std::string_view line) {
        // A comment line that closes a block comment stays, or the block would run on.
        return !line.starts_with("//") || line.find("*/") != std::string_view::npos;
    });
}

// The same for a style sheet: comments (outside strings), blank lines and indentation.
std::string lighterStyles(const std::string& text) {
    std::string bare;
    bare.reserve(text.size());
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\' && i + 1 < text.size()) bare.push_back(text[i++]);
            else if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const std::size_t close = text.find("*/", i + 2);
            if (close == std::string::npos) return text;  // not ours to mend
            i = close + 1;
            continue;
        }
        bare.push_back(text[i]);
    }
    std::string out = indentedLinesKept(bare, [](std::string_view) { return true; });
    // A last comment taken out leaves the line end before it last.
    if (!text.ends_with('\n') && out.ends_with('\n')) out.pop_back();
    return out;
}

// The same for a page: indentation, blank lines and comments that fill a
// line. A page with text whose spaces count (<pre>, <textarea>) is sent as
// written.
std::string lighterPage(const std::string& text) {
    if (text.find("<pre") != std::string::npos || text.find("<textarea") != std::string::npos) return text;
    return indentedLinesKept(text, [](std::string_view line) {
        const std::size_t close = line.find("-->");
        return !(line.starts_with("<!--") && close != std::string_view::npos &&
                 line.find_first_not_of(" \t\r", close + 3) == std::string_view::npos);
    });
}

// The path a reference in a file at folder (a request path ending in '/')
// names, or empty when it names no path of this server.
std::string resolved(std::string_view ref, std::string_view folder) {
    if (ref.empty() || ref.find_first_of(":?#\\") != std::string_view::npos || ref.substr(0, 2) == "//") return {};
    std::string path(folder);
    if (ref.front() == '/') {
        path = "/";
        ref.remove_prefix(1);
    }
    while (true) {
        if (ref.substr(0, 2) == "./") {
            ref.remove_prefix(2);
        } else if (ref.substr(0, 3) == "../") {
            ref.remove_prefix(3);
            if (path.size() <= 1) return {};
            path.resize(path.rfind('/', path.size() - 2) + 1);
        } else {
            break;
        }
    }
    return path + std::string(ref);
}

}  // namespace

struct StaticFiles::Cached {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec modified;
    timespec changed;
    StaticFile file;
    // The paths the file references, with the versions written into it.
    std::vector<std::pair<std::string, std::string>> references;
    mutable std::atomic<std::int64_t> checkedAt{0};  // steady clock, ns

    bool sameAs(const struct stat& st) const noexcept {
        return st.st_dev == device && st.st_ino == inode && st.st_size == size &&
               st.st_mtim.tv_sec == modified.tv_sec && st.st_mtim.tv_nsec == modified.tv_nsec &&
               st.st_ctim.tv_sec == changed.tv_sec && st.st_ctim.tv_nsec == changed.tv_nsec;
    }
};

bool StaticFiles::matches(std::string_view ifNoneMatch, std::string_view tag) noexcept {
    const auto opaque = [](std::string_view t) {
        if (t.substr(0, 2) == "W/") t.remove_prefix(2);
        return t;
    };
    while (!ifNoneMatch.empty()) {
        const std::size_t comma = ifNoneMatch.find(',');
        const std::string_view one = trimmed(ifNoneMatch.substr(0, comma));
        if (one == "*" || (!one.empty() && opaque(one) == opaque(tag))) return true;
        if (comma == std::string_view::npos) break;
        ifNoneMatch.remove_prefix(comma + 1);
    }
    return false;
}

bool StaticFiles::acceptsGzip(std::string_view acceptEncoding) noexcept {
    bool star = false;
    std::optional<bool> named;
    while (!acceptEncoding.empty()) {
        const std::size_t comma = acceptEncoding.find(',');
        std::string_view one = trimmed(acceptEncoding.substr(0, comma));
        const std::size_t semicolon = one.find(';');
        std::string_view coding = trimmed(one.substr(0, semicolon));
        bool refused = false;
        if (semicolon != std::string_view::npos) {
            // q=0, q=0.0, q=0.000: refused; any other weight accepts.
            std::string_view params = trimmed(one.substr(semicolon + 1));
            if (params.size() >= 2 && (params[0] == 'q' || params[0] == 'Q') && params[1] == '=') {
                params.remove_prefix(2);
                refused = !params.empty() && params.find_first_not_of("0.") == std::string_view::npos;
            }
        }
        const auto is = [&](std::string_view name) {
            if (coding.size() != name.size()) return false;
            for (std::size_t i = 0; i < name.size(); ++i)
                if ((coding[i] | 0x20) != name[i]) return false;
            return true;
        };
        if (is("gzip") || is("x-gzip")) named = !refused;
        else if (coding == "*") star = !refused;
        if (comma == std::string_view::npos) break;
        acceptEncoding.remove_prefix(comma + 1);
    }
    return named.value_or(star);
}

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
    // A module script and JSON are UTF-8 whatever the header says: no charset.
    if (endsWith(name, ".js")) return "text/javascript";
    if (endsWith(name, ".json")) return "application/json";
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

std::string StaticFiles::withVersions(std::string_view text, bool page, std::string_view folder,
                                      const std::function<std::string(const std::string& path)>& versionOf) {
    // A page's src="..." and href="..."; a module's import ... from '...',
    // import '...', import('...') and new URL('...', import.meta.url) (a
    // file the module loads otherwise, a style sheet say).
    static const std::regex pageRefs(R"re(\b((?:src|href)\s*=\s*")([^"]*)")re");
    static const std::regex moduleRefs(R"re(\b((?:from|import|URL)\s*\(?\s*)(['"])([^'"\n]*)\2)re");
    const std::regex& refs = page ? pageRefs : moduleRefs;
    const int refGroup = page ? 2 : 3;
    std::string out;
    out.reserve(text.size() + 256);
    std::size_t copied = 0;
    using Iterator = std::regex_iterator<std::string_view::const_iterator>;
    for (Iterator it(text.begin(), text.end(), refs), end; it != end; ++it) {
        const auto& ref = (*it)[refGroup];
        const std::string path = resolved(std::string_view(&*ref.first, static_cast<std::size_t>(ref.length())), folder);
        // A page is where people arrive, by its plain address (a link, a bookmark): only what pages load is versioned.
        if (path.empty() || path.back() == '/' || endsWith(path, ".html")) continue;
        const std::string version = versionOf(path);
        if (version.empty()) continue;
        const auto refEnd = static_cast<std::size_t>(ref.second - text.begin());
        out.append(text.substr(copied, refEnd - copied)).append("?v=").append(version);
        copied = refEnd;
    }
    out.append(text.substr(copied));
    return out;
}

std::optional<StaticFile> StaticFiles::find(std::string_view path) const { return find(path, 0); }

std::optional<StaticFile> StaticFiles::find(std::string_view path, int depth) const {
    const std::optional<std::string> name = fileFor(path);
    if (!name) return std::nullopt;
    const std::string_view type = contentType(*name);
    if (type.empty()) return std::nullopt;

    // The segments cannot leave the root, but a link inside it could.
    const std::string wanted = root_ + "/" + *name;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(wanted.c_str(), nullptr), &std::free);
    if (!real && errno == ENOMEM) throw FilesUnavailable(std::strerror(errno));
    if (!real || std::string_view(real.get()).substr(0, root_.size() + 1) != root_ + "/") return std::nullopt;
    // References are read relative to the folder the file was asked for in.
    const std::string folder(path.substr(0, path.rfind('/') + 1));
    const std::string key = std::string(real.get()) + "\n" + folder;

    struct stat st {};
    if (::stat(real.get(), &st) == 0 && S_ISREG(st.st_mode)) {
        std::shared_ptr<const Cached> kept;
        {
            std::lock_guard lock(cacheMutex_);
            const auto it = cache_.find(key);
            if (it != cache_.end() && it->second->sameAs(st)) kept = it->second;
        }
        if (kept && kept->references.empty()) return kept->file;
        if (kept) {
            // A file it references may have changed: looked at again now and then.
            const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            const auto every = std::chrono::duration_cast<std::chrono::nanoseconds>(kReferencesCheckedEvery).count();
            bool same = now - kept->checkedAt.load() < every;
            if (!same) {
                same = true;
                for (const auto& [reference, version] : kept->references) {
                    const auto file = depth < kMaxDepth ? find(reference, depth + 1) : std::nullopt;
                    if ((file ? file->version : std::string()) != version) {
                        same = false;
                        break;
                    }
                }
                if (same) kept->checkedAt = now;
            }
            if (same) return kept->file;
        }
    }

    beforeWaiting();  // a read and a compression
    const int fd = ::open(real.get(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) throw FilesUnavailable(std::strerror(errno));
        return std::nullopt;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
        ::close(fd);
        return std::nullopt;
    }
    std::string body(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < body.size()) {
        const ssize_t n = ::read(fd, body.data() + got, body.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    body.resize(got);

    auto cached = std::make_shared<Cached>();
    cached->device = st.st_dev;
    cached->inode = st.st_ino;
    cached->modified = st.st_mtim;
    cached->changed = st.st_ctim;
    // A file being rewritten as it was read is not kept: the next request reads it again.
    cached->size = got == static_cast<std::size_t>(st.st_size) ? st.st_size : -1;
    const bool page = endsWith(*name, ".html");
    if (endsWith(*name, ".js")) body = lighterScript(body);
    else if (endsWith(*name, ".css")) body = lighterStyles(body);
    else if (page) body = lighterPage(body);
    if (page || endsWith(*name, ".js")) {
        body = withVersions(body, page, folder, [&](const std::string& reference) {
            const auto file = depth < kMaxDepth ? find(reference, depth + 1) : std::nullopt;
            std::string version = file ? file->version : std::string();
            cached->references.emplace_back(reference, version);
            return version;
        });
    }
    cached->checkedAt = std::chrono::steady_clock::now().time_since_epoch().count();
    StaticFile& file = cached->file;
    file.contentType = type;
    file.document = page || endsWith(*name, ".svg");
    file.version = shortHash(body);
    file.etag = "\"" + file.version + "\"";
    std::string packed = gzip(body);
    // Small files and compressed formats gain nothing worth a second tag.
    if (!packed.empty() && packed.size() + 64 < body.size()) {
        file.gzipped = std::make_shared<const std::string>(std::move(packed));
        file.gzipEtag = "\"" + file.version + "-gz\"";
    }
    file.body = std::make_shared<const std::string>(std::move(body));
    {
        std::lock_guard lock(cacheMutex_);
        cache_[key] = cached;
    }
    return cached->file;
}

}  // namespace qvox::server
