#pragma once
// A priority queue over a vector arranged as a binary heap: top() is the greatest element by
// operator< of T (or the given comparison), push and dequeue keep the heap in O(log n).
#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

template <typename T, typename Compare = std::less<T>>
class QPriorityQueue
{
public:
    QPriorityQueue() = default;
    explicit QPriorityQueue(Compare compare) : compare_(std::move(compare)) {}

    bool isEmpty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }
    void clear() { items_.clear(); }

    void push(T value)
    {
        items_.push_back(std::move(value));
        std::push_heap(items_.begin(), items_.end(), compare_);
    }

    // The greatest element; the queue must not be empty.
    T const &top() const { return items_.front(); }

    // Removes and returns the greatest element; the queue must not be empty.
    T dequeue()
    {
        std::pop_heap(items_.begin(), items_.end(), compare_);
        T value = std::move(items_.back());
        items_.pop_back();
        return value;
    }

    // The elements in heap order, for inspection.
    std::vector<T> const &items() const { return items_; }

private:
    std::vector<T> items_;
    Compare compare_{};
};
