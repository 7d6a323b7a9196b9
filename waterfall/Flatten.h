#pragma once
// Baseline removal of a waterfall row: the row's 10th-percentile curve, fitted by a degree-5
// polynomial through six nodes, is subtracted so that weak signals stand out evenly.
#include <cstddef>
#include <memory>

class Flatten
{
public:
    explicit Flatten(bool on = false);
    ~Flatten();
    Flatten(Flatten const &) = delete;
    Flatten &operator=(Flatten const &) = delete;

    // Switches flattening on (with fresh scratch state) or off.
    void operator()(bool on);
    bool isOn() const { return bool(impl_); }

    // Flattens n values in place; nothing happens when off or when n is below 12.
    void operator()(float *values, std::size_t n);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};
