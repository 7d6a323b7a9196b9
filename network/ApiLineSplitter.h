#pragma once
// Splits a byte stream into line-feed terminated lines, with a bound on the length of one line
// (complete or still pending) so that a client sending without line feeds cannot grow memory.
// Qt-free, so that the fuzz test drives it directly.
#include <cstddef>
#include <string>
#include <string_view>

class ApiLineSplitter
{
public:
    static constexpr std::size_t kDefaultMaxLine = std::size_t(1) << 20; // 1 MiB, line feed excluded

    enum class Result {
        Line,     // one complete line taken out (without its line feed)
        NeedMore, // no complete line buffered
        TooLong,  // a line exceeded the bound; the splitter takes nothing more
    };

    explicit ApiLineSplitter(std::size_t maxLine = kDefaultMaxLine) : max_(maxLine) {}

    // Appends received bytes. After TooLong further bytes are dropped.
    void feed(std::string_view bytes);
    // Takes the next complete line into line.
    Result next(std::string &line);

    bool overflowed() const { return overflow_; }
    // Bytes buffered and not yet returned as lines.
    std::size_t pending() const { return buf_.size() - head_; }

private:
    std::size_t max_;
    std::string buf_;
    std::size_t head_ = 0; // start of the first line not yet returned
    std::size_t scan_ = 0; // bytes from head_ already known to hold no line feed
    std::size_t tail_ = 0; // bytes after the last line feed in buf_, kept at most max_ + 1
    bool overflow_ = false;
};
