/*
 * Builds taker keys, strings in which case and blank runs no longer matter, so that two names are
 * one taker's when their keys are equal. foldedCase maps one code point to its fold by range,
 * passing Latin Extended-B, Greek and Cyrillic to helpers that mix single pairs with runs where
 * capitals and smalls alternate. takerKeyInto decodes UTF-8 and passes each folded character or
 * blank to KeyWriter, which trims and merges blanks. takerKeyOfCodePageInto does the same for
 * code-page bytes through a 256-entry table built from the same fold, so both give one key for one
 * name.
 */
#include "engine/taker_key.h"

#include "engine/codepage.h"
#include "engine/identity.h"

namespace qvox {
namespace {

// Pairs that lie next to each other, capital first: at an even or at an odd
// code point.
constexpr bool evenCapital(char32_t c, char32_t first, char32_t last) noexcept {
    // Example: evenCapital(0x100, 0x100, 0x12E) holds, so 0x100 folds to 0x101, while 0x101 is odd
    // and stays.
    return c >= first && c <= last && c % 2 == 0;
}
constexpr bool oddCapital(char32_t c, char32_t first, char32_t last) noexcept {
    // Example: oddCapital(0x139, 0x139, 0x147) holds, so 0x139 folds to 0x13A.
    return c >= first && c <= last && c % 2 == 1;
}

// Latin Extended-B: its pairs follow no one pattern.
char32_t foldedLatinB(char32_t c) noexcept {
    switch (c) {
    case 0x181: return 0x253;
    case 0x186: return 0x254;
    case 0x189: return 0x256;
    case 0x18A: return 0x257;
    case 0x18E: return 0x1DD;
    case 0x18F: return 0x259;
    case 0x190: return 0x25B;
    case 0x193: return 0x260;
    case 0x194: return 0x263;
    case 0x196: return 0x269;
    case 0x197: return 0x268;
    case 0x19C: return 0x26F;
    case 0x19D: return 0x272;
    case 0x19F: return 0x275;
    case 0x1A6: return 0x280;
    case 0x1A9: return 0x283;
    case 0x1AE: return 0x288;
    case 0x1B1: return 0x28A;
    case 0x1B2: return 0x28B;
    case 0x1B7: return 0x292;
    case 0x1C4: case 0x1C5: return 0x1C6;  // DŽ, Dž -> dž
    case 0x1C7: case 0x1C8: return 0x1C9;
    case 0x1CA: case 0x1CB: return 0x1CC;
    // Capital and titlecase forms of each digraph fold to the one small form.
    case 0x1F1: case 0x1F2: return 0x1F3;
    case 0x1F6: return 0x195;
    case 0x1F7: return 0x1BF;
    case 0x220: return 0x19E;
    case 0x23A: return 0x2C65;
    case 0x23D: return 0x19A;
    case 0x23E: return 0x2C66;
    case 0x243: return 0x180;
    case 0x244: return 0x289;
    case 0x245: return 0x28C;
    // Lone pairs whose small form is the next code point, outside any alternating run.
    case 0x182: case 0x184: case 0x187: case 0x18B: case 0x191: case 0x198: case 0x1A0: case 0x1A2:
    case 0x1A4: case 0x1A7: case 0x1AC: case 0x1AF: case 0x1B3: case 0x1B5: case 0x1B8: case 0x1BC:
    case 0x1F4: case 0x23B: case 0x241:
        return c + 1;
    default: break;
    }
    // The 0x1CD..0x1DB run has its capitals at odd code points, the others at even ones.
    if (oddCapital(c, 0x1CD, 0x1DB) || evenCapital(c, 0x1DE, 0x1EE) || evenCapital(c, 0x1F8, 0x21E) ||
        evenCapital(c, 0x222, 0x232) || evenCapital(c, 0x246, 0x24E))
        return c + 1;
    return c;
}

char32_t foldedGreek(char32_t c) noexcept {
    // 0x3A2 is skipped, so 0x391..0x3A1 and 0x3A3..0x3AB shift by 0x20, e.g. 0x391 to 0x3B1.
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return c + 0x20;
    switch (c) {
    case 0x345: return 0x3B9;
    case 0x37F: return 0x3F3;
    case 0x386: return 0x3AC;
    case 0x38C: return 0x3CC;
    case 0x38E: return 0x3CD;
    case 0x38F: return 0x3CE;
    case 0x3C2: return 0x3C3;  // final sigma: "ΟΔΥΣΣΕΑΣ" and "Οδυσσεας" are one name
    case 0x3CF: return 0x3D7;
    case 0x3D0: return 0x3B2;
    case 0x3D1: return 0x3B8;
    case 0x3D5: return 0x3C6;
    case 0x3D6: return 0x3C0;
    case 0x3F0: return 0x3BA;
    case 0x3F1: return 0x3C1;
    case 0x3F4: return 0x3B8;
    case 0x3F5: return 0x3B5;
    case 0x3F9: return 0x3F2;
    case 0x370: case 0x372: case 0x376: case 0x3F7: case 0x3FA: return c + 1;
    default: break;
    }
    // 0x388..0x38A fold to 0x3AD..0x3AF.
    if (c >= 0x388 && c <= 0x38A) return c + 0x25;
    if (evenCapital(c, 0x3D8, 0x3EE)) return c + 1;
    // 0x3FD..0x3FF fold to 0x37B..0x37D.
    if (c >= 0x3FD && c <= 0x3FF) return c - 0x82;
    return c;
}

// Only called with 0x400..0x52F, which the first two tests rely on.
char32_t foldedCyrillic(char32_t c) noexcept {
    if (c <= 0x40F) return c + 0x50;
    if (c <= 0x42F) return c + 0x20;
    if (c == 0x4C0) return 0x4CF;
    if (evenCapital(c, 0x460, 0x480) || evenCapital(c, 0x48A, 0x4BE) || oddCapital(c, 0x4C1, 0x4CD) ||
        evenCapital(c, 0x4D0, 0x4FE) || evenCapital(c, 0x500, 0x52E))
        return c + 1;
    return c;
}

// Writes the text's characters, each folded, with blanks trimmed and merged.
class KeyWriter {
public:
    explicit KeyWriter(std::string& out) : out_(out) { out_.clear(); }
    // A blank counts only after some character, so leading blanks vanish, a run of blanks sets the
    // same flag once, and trailing blanks are never written since no character follows.
    void blank() { blank_ = !out_.empty(); }
    void character(const char* bytes, std::size_t size) {
        if (blank_) out_.push_back(' ');
        blank_ = false;
        out_.append(bytes, size);
    }

private:
    std::string& out_;
    bool blank_ = false;  // a blank waits to be written before the next character
};

}  // namespace

char32_t foldedCase(char32_t c) noexcept {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    if (c < 0x100) {
        if (c == 0xB5) return 0x3BC;  // micro sign: the Greek mu
        // 0xD7 is skipped inside 0xC0..0xDE and 0xDF lies outside it, so both stay as they are.
        return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? c + 0x20 : c;
    }
    if (c < 0x180) {
        if (c == 0x130 || c == 0x131) return 'i';  // Turkish İ and ı
        if (c == 0x178) return 0xFF;
        if (c == 0x17F) return 's';  // long s
        if (evenCapital(c, 0x100, 0x12E) || evenCapital(c, 0x132, 0x136) || oddCapital(c, 0x139, 0x147) ||
            evenCapital(c, 0x14A, 0x176) || oddCapital(c, 0x179, 0x17D))
            return c + 1;
        return c;
    }
    // Latin Extended-B, 0x180..0x24F.
    if (c < 0x250) return foldedLatinB(c);
    if (c >= 0x345 && c < 0x400) return foldedGreek(c);
    // Code points from 0x250 to 0x344 fall through here and stay unchanged.
    if (c < 0x530) return c >= 0x400 ? foldedCyrillic(c) : c;
    if (c >= 0x531 && c <= 0x556) return c + 0x30;  // Armenian
    // Latin Extended Additional; apart from the two cases below, 0x1E95..0x1E9F stay unchanged.
    if (c >= 0x1E00 && c < 0x1F00) {
        if (c == 0x1E9B) return 0x1E61;
        if (c == 0x1E9E) return 0xDF;  // capital sharp s
        if (evenCapital(c, 0x1E00, 0x1E94) || evenCapital(c, 0x1EA0, 0x1EFE)) return c + 1;
    }
    return c;
}

bool isNameBlank(char32_t c) noexcept {
    return c == ' ' || isControlCharacter(c) || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x3000;
}

const std::array<CodePageKey, 256>& codePageKeys() noexcept {
    // Built once on first use; a static local's initialisation runs only once even with concurrent
    // callers.
    static const std::array<CodePageKey, 256> table = [] {
        std::array<CodePageKey, 256> keys{};
        for (int b = 0; b < 256; ++b) {
            const char32_t c = codepage::toUnicode(static_cast<unsigned char>(b));
            // A blank byte keeps size 0, the table's mark for a blank.
            if (isNameBlank(c)) continue;
            std::string folded;
            codepage::appendUtf8(folded, foldedCase(c));
            keys[b].size = static_cast<unsigned char>(folded.size());
            // Copied without a terminator; size says how many of the three bytes are used.
            folded.copy(keys[b].bytes, folded.size());
        }
        return keys;
    }();
    return table;
}

void takerKeyInto(std::string& out, std::string_view utf8) {
    KeyWriter key(out);
    // Only a first guess: folding can lengthen the text, e.g. 0x23A takes two UTF-8 bytes and its
    // fold 0x2C65 takes three.
    out.reserve(utf8.size());
    char bytes[4];
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = codepage::nextCodePoint(utf8, i);
        if (isNameBlank(c)) {
            key.blank();
            continue;
        }
        const char32_t folded = foldedCase(c);
        // An ASCII result needs no temporary string.
        if (folded < 0x80) {
            bytes[0] = static_cast<char>(folded);
            key.character(bytes, 1);
        } else {
            std::string encoded;
            codepage::appendUtf8(encoded, folded);
            key.character(encoded.data(), encoded.size());
        }
    }
}

void takerKeyOfCodePageInto(std::string& out, std::string_view bytes) {
    const std::array<CodePageKey, 256>& keys = codePageKeys();
    KeyWriter key(out);
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const CodePageKey& k = keys[static_cast<unsigned char>(b)];
        // Size 0 marks a blank, so the same trimming and merging apply as in takerKeyInto.
        if (k.size == 0) key.blank();
        else key.character(k.bytes, k.size);
    }
}

// Allocates a fresh string per call; callers making many keys can reuse one buffer with
// takerKeyInto.
std::string takerKey(std::string_view utf8) {
    std::string out;
    takerKeyInto(out, utf8);
    return out;
}

std::string takerKeyOfCodePage(std::string_view bytes) {
    std::string out;
    takerKeyOfCodePageInto(out, bytes);
    return out;
}

}  // namespace qvox
