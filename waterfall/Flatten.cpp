#include "Flatten.h"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
// Chebyshev nodes of the first kind for six points, mapped onto 0..1.
constexpr std::array<double, 6> FLATTEN_NODES{0.01703708685546579, 0.1464466094067262, 0.3705904774487296,
                                              0.6294095225512704,  0.8535533905932737, 0.9829629131445342};
} // namespace

class Flatten::Impl
{
public:
    void operator()(float *values, std::size_t n)
    {
        auto const w = std::ptrdiff_t(n / 12);
        auto const len = std::ptrdiff_t(n);
        for (std::size_t k = 0; k < 6; ++k) {
            x[k] = FLATTEN_NODES[k] * double(n);
            auto const c = std::ptrdiff_t(std::lround(x[k]));
            auto const lo = std::clamp<std::ptrdiff_t>(c - w, 0, len);
            auto const hi = std::clamp<std::ptrdiff_t>(c + w, 0, len);
            window.assign(values + lo, values + hi);
            auto const m = std::ptrdiff_t(window.size());
            auto const rank = m * 10 / 100;
            std::nth_element(window.begin(), window.begin() + rank, window.end());
            y[k] = window[std::size_t(rank)];
        }
        // The fit is made in x / n: in pixel units the powers up to x^5 span so many orders of
        // magnitude that the QR solver drops the constant column as negligible on wide rows.
        double const unit = 1.0 / double(n);
        for (int r = 0; r < 6; ++r) {
            double p = 1.0;
            for (int col = 0; col < 6; ++col) {
                A(r, col) = p;
                p *= x[std::size_t(r)] * unit;
            }
        }
        a = A.colPivHouseholderQr().solve(y);
        for (std::size_t i = 0; i < n; ++i) {
            double const xi = double(i) * unit;
            double const x2 = xi * xi;
            double const p = (a[0] + a[1] * xi) + (a[2] + a[3] * xi) * x2 + (a[4] + a[5] * xi) * x2 * x2;
            values[i] = float(values[i] - p);
        }
    }

    std::array<double, 6> x{};
    Eigen::Matrix<double, 6, 1> y = Eigen::Matrix<double, 6, 1>::Zero();
    Eigen::Matrix<double, 6, 6> A = Eigen::Matrix<double, 6, 6>::Zero();
    Eigen::Matrix<double, 6, 1> a = Eigen::Matrix<double, 6, 1>::Zero();
    std::vector<float> window;
};

Flatten::Flatten(bool on) { (*this)(on); }

Flatten::~Flatten() = default;

void Flatten::operator()(bool on)
{
    if (on)
        impl_ = std::make_unique<Impl>();
    else
        impl_.reset();
}

void Flatten::operator()(float *values, std::size_t n)
{
    if (impl_ && values && n >= 12)
        (*impl_)(values, n);
}
