/*
 * Turns eight log-domain tone metrics into three bit log-ratios by summing their exponentials.
 */
#include "zelcore/channel/metrics.hpp"

namespace zelcore::detail {

void soft_bit_metrics(std::array<double, 8> const &metrics, double reference, Llr &llr, int symbol)
{
    double exps[8];
    // With the largest metric as reference, no exponential exceeds 1, so none overflows.
    for (int k = 0; k < 8; ++k)
        exps[k] = std::exp(metrics[k] - reference);
    for (int b = 0; b < 3; ++b) {
        const int mask = 4 >> b;
        double s1 = 0.0, s0 = 0.0;
        for (int k = 0; k < 8; ++k) {
            const double e = exps[k];
            if (k & mask)
                s1 += e;
            else
                s0 += e;
        }
        // The tiny addend keeps the ratio finite and above zero when one sum underflows to 0.
        double r = std::log((s1 + 1e-300) / (s0 + 1e-300));
        r = std::clamp(r, -20.0, 20.0);
        llr[3 * symbol + b] = static_cast<float>(r);
    }
}

} // namespace zelcore::detail
