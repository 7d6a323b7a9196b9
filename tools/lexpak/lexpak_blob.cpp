// Build-time generator: turns the LEXPAK dictionary file (resources/lexpak/words.txt) into one
// C++ source holding the words as a NUL-separated byte string, the offset of each word and the
// word indices in ascending byte order of their words.
//
//   lexpak_blob <words.txt> <output.cpp>
//
// The input holds one entry per line in index order (Latin-1 bytes); a line "\xHH" (lower-case
// hex digits) stands for the single byte 0xHH. The dictionary is checked for the shape that the
// codec relies on; any fault stops the build.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kSize = 262144;
constexpr std::size_t kMaxLength = 26;

bool inCharset(unsigned char c)
{
    return c == 0x0A || c == 0x1A || (c >= 0x20 && c <= 0x60) || (c >= 0x7B && c <= 0x7E) || c == 0xA1 || c == 0xBF ||
           (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

[[noreturn]] void fail(std::string const &message)
{
    std::cerr << "lexpak_blob: " << message << '\n';
    std::exit(1);
}

std::vector<std::string> readWords(char const *path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(std::string("cannot read ") + path);
    std::string const data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.empty() || data.back() != '\n')
        fail("the dictionary must end with a line feed");

    std::vector<std::string> words;
    words.reserve(kSize);
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t const end = data.find('\n', pos);
        std::string line = data.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() == 4 && line[0] == '\\' && line[1] == 'x' && hexDigit(line[2]) >= 0 && hexDigit(line[3]) >= 0)
            line = std::string(1, static_cast<char>(hexDigit(line[2]) * 16 + hexDigit(line[3])));
        words.push_back(std::move(line));
    }
    return words;
}

void check(std::vector<std::string> const &words, std::vector<std::uint32_t> const &sorted)
{
    if (words.size() != kSize)
        fail("expected " + std::to_string(kSize) + " entries, found " + std::to_string(words.size()));
    std::array<bool, 256> single{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string const &w = words[i];
        if (w.empty() || w.size() > kMaxLength)
            fail("entry " + std::to_string(i) + " has a bad length");
        for (unsigned char c : w) {
            if (!inCharset(c))
                fail("entry " + std::to_string(i) + " holds a byte outside the character set");
            if (w.size() > 1 && (c == ' ' || c == '\n' || c == 0x1A))
                fail("entry " + std::to_string(i) + " holds a blank, line feed or 0x1A");
        }
        if (w.size() == 1)
            single[static_cast<unsigned char>(w[0])] = true;
        else if (i < 70)
            fail("indices 0 to 69 must be single characters");
    }
    for (int c = 0; c < 256; ++c)
        if (inCharset(static_cast<unsigned char>(c)) && !single[c])
            fail("character " + std::to_string(c) + " is not a word of its own");
    for (std::size_t k = 1; k < sorted.size(); ++k)
        if (words[sorted[k - 1]] == words[sorted[k]])
            fail("duplicate entry " + std::to_string(sorted[k]));
}

void writeEscaped(std::ostream &out, std::string const &word)
{
    for (unsigned char c : word) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out << static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out << buf;
        }
    }
}

template <typename T>
void writeNumbers(std::ostream &out, std::vector<T> const &values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        out << values[i] << ',';
        if (i % 16 == 15)
            out << '\n';
    }
    out << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        fail("usage: lexpak_blob <words.txt> <output.cpp>");
    std::vector<std::string> const words = readWords(argv[1]);

    std::vector<std::uint32_t> sorted(words.size());
    std::iota(sorted.begin(), sorted.end(), 0u);
    // Byte order (std::string compares its bytes as unsigned values); a word comes before every
    // longer word that it begins, equal words by lower index first.
    std::sort(sorted.begin(), sorted.end(),
              [&](std::uint32_t a, std::uint32_t b) { return words[a] != words[b] ? words[a] < words[b] : a < b; });
    check(words, sorted);

    std::vector<std::uint32_t> offsets;
    offsets.reserve(words.size() + 1);
    std::uint32_t offset = 0;
    std::size_t maxLength = 0;
    for (auto const &w : words) {
        offsets.push_back(offset);
        offset += static_cast<std::uint32_t>(w.size() + 1);
        maxLength = std::max(maxLength, w.size());
    }
    offsets.push_back(offset);

    std::ostringstream out;
    out << "// Generated from resources/lexpak/words.txt by tools/lexpak/lexpak_blob.cpp. Do not edit.\n"
        << "#include \"zelcore/protocol/lexpak_data.hpp\"\n\n"
        << "namespace zelcore::protocol::lexpak::data {\n\n"
        << "extern const std::uint32_t kMaxWordLength = " << maxLength << ";\n"
        << "extern const std::uint32_t kWordBytesSize = " << offset << ";\n\n"
        << "extern const char kWordBytes[" << offset + 1 << "] =\n";
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i % 32 == 0)
            out << '"';
        writeEscaped(out, words[i]);
        out << "\\000";
        if (i % 32 == 31 || i + 1 == words.size())
            out << "\"\n";
    }
    out << ";\n\nextern const std::uint32_t kWordOffsets[" << offsets.size() << "] = {\n";
    writeNumbers(out, offsets);
    out << "};\n\nextern const std::uint32_t kSortedIndices[" << sorted.size() << "] = {\n";
    writeNumbers(out, sorted);
    out << "};\n\n} // namespace zelcore::protocol::lexpak::data\n";

    // Write only when the content changed, so that an unchanged dictionary costs no recompile.
    std::string const text = out.str();
    {
        std::ifstream old(argv[2], std::ios::binary);
        if (old) {
            std::string const previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
            if (previous == text)
                return 0;
        }
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << text;
    if (!file)
        fail(std::string("cannot write ") + argv[2]);
    return 0;
}
