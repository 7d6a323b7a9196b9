#include "ApiLineSplitter.h"

#include <algorithm>

void ApiLineSplitter::feed(std::string_view bytes)
{
    if (overflow_)
        return;
    if (head_ > 0 && head_ >= buf_.size() / 2) {
        buf_.erase(0, head_);
        head_ = 0;
    }
    // A line is kept only up to one byte past the bound: that is enough to know it is too long,
    // and nothing behind it will ever be read.
    std::size_t const room = max_ + 1;
    while (!bytes.empty() && tail_ <= max_) {
        std::size_t const lf = bytes.find('\n');
        std::size_t const segment = lf == std::string_view::npos ? bytes.size() : lf;
        std::size_t const keep = std::min(segment, room - tail_);
        buf_.append(bytes.data(), keep);
        tail_ += keep;
        if (lf == std::string_view::npos || tail_ > max_)
            return;
        buf_.push_back('\n');
        tail_ = 0;
        bytes.remove_prefix(lf + 1);
    }
}

ApiLineSplitter::Result ApiLineSplitter::next(std::string &line)
{
    if (overflow_)
        return Result::TooLong;
    std::size_t const lf = buf_.find('\n', head_ + scan_);
    std::size_t const length = (lf == std::string::npos ? buf_.size() : lf) - head_;
    if (length > max_) {
        overflow_ = true;
        buf_.clear();
        buf_.shrink_to_fit();
        head_ = scan_ = tail_ = 0;
        return Result::TooLong;
    }
    if (lf == std::string::npos) {
        scan_ = length;
        return Result::NeedMore;
    }
    line.assign(buf_, head_, length);
    head_ = lf + 1;
    scan_ = 0;
    if (head_ == buf_.size()) {
        buf_.clear();
        head_ = 0;
    }
    return Result::Line;
}
