// Small helpers for tests that need files: a private temporary directory and
// byte-exact reads and writes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qvox::testing {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvox-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 15-character item: the level character, the word, blanks to the end.
inline std::string item(char level, const std::string& word) {
    std::string field = std::string(1, level) + word;
    field.resize(15, ' ');
    return field;
}

// A word file of `count` lines, CR LF ended. Line n (from 1) holds the items
// of levels 0..5 in fields 1..6, each word naming its line and field, as
// "n031f2", so that a test can tell where every shown item came from.
inline std::string numberedWordFile(int count, const std::string& levels = "012345") {
    std::string text;
    for (int n = 1; n <= count; ++n) {
        for (int k = 1; k <= 6; ++k) {
            char word[16];
            std::snprintf(word, sizeof word, "n%03df%d", n, k);
            text += item(levels[static_cast<std::size_t>(k - 1)], word);
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace qvox::testing
