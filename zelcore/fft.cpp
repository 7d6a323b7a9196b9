/*
 * Wraps single-precision FFTW plans in owning objects: a constructor plans for a length and a pair
 * of buffers, execute runs the plan on those or on others, and the destructor frees it. FFTW's
 * planner is not thread-safe but execution is, so planning and destruction share one mutex and
 * execute takes none. Results are unscaled: forward then backward multiplies the data by n.
 */
#include "zelcore/fft.hpp"

#include <fftw3.h>
#include <new>

namespace zelcore::fft {

std::mutex &planner_mutex()
{
    static std::mutex m;
    return m;
}

namespace {
constexpr unsigned kFlags = FFTW_ESTIMATE;

fftwf_complex *fc(std::complex<float> *p) { return reinterpret_cast<fftwf_complex *>(p); }

template <typename Plan>
void *checked(Plan p)
{
    if (!p)
        throw std::bad_alloc();
    return p;
}

// Locks the mutex itself, so the caller must not hold it: std::mutex is not recursive.
void destroy(void *plan)
{
    if (plan) {
        std::lock_guard lock(planner_mutex());
        fftwf_destroy_plan(static_cast<fftwf_plan>(plan));
    }
}
} // namespace

RealForward::RealForward(std::size_t n, float *in, std::complex<float> *out) : n_(n)
{
    std::lock_guard lock(planner_mutex());
    plan_ = checked(fftwf_plan_dft_r2c_1d(int(n), in, fc(out), kFlags));
}
RealForward::~RealForward() { destroy(plan_); }
void RealForward::execute() const { fftwf_execute(static_cast<fftwf_plan>(plan_)); }
// FFTW requires these buffers to match the planned ones in alignment and in being in place or not.
void RealForward::execute(float *in, std::complex<float> *out) const
{
    fftwf_execute_dft_r2c(static_cast<fftwf_plan>(plan_), in, fc(out));
}

Complex::Complex(std::size_t n, std::complex<float> *in, std::complex<float> *out, bool forward) : n_(n)
{
    std::lock_guard lock(planner_mutex());
    plan_ = checked(fftwf_plan_dft_1d(int(n), fc(in), fc(out), forward ? FFTW_FORWARD : FFTW_BACKWARD, kFlags));
}
Complex::Complex(std::size_t n, std::size_t howmany, std::complex<float> *in, std::complex<float> *out, bool forward)
    : n_(n)
{
    const int size = int(n);
    std::lock_guard lock(planner_mutex());
    // The transforms lie back to back: with n = 32, transform 2 uses elements 64 to 95.
    plan_ = checked(fftwf_plan_many_dft(1, &size, int(howmany), fc(in), nullptr, 1, size, fc(out), nullptr, 1, size,
                                        forward ? FFTW_FORWARD : FFTW_BACKWARD, kFlags));
}
Complex::~Complex() { destroy(plan_); }
void Complex::execute() const { fftwf_execute(static_cast<fftwf_plan>(plan_)); }
void Complex::execute(std::complex<float> *in, std::complex<float> *out) const
{
    fftwf_execute_dft(static_cast<fftwf_plan>(plan_), fc(in), fc(out));
}

RealBackward::RealBackward(std::size_t n, std::complex<float> *in, float *out) : n_(n)
{
    std::lock_guard lock(planner_mutex());
    plan_ = checked(fftwf_plan_dft_c2r_1d(int(n), fc(in), out, kFlags));
}
RealBackward::~RealBackward() { destroy(plan_); }
void RealBackward::execute() const { fftwf_execute(static_cast<fftwf_plan>(plan_)); }
// A complex-to-real transform may overwrite its input, so the contents of in are lost afterwards.
void RealBackward::execute(std::complex<float> *in, float *out) const
{
    fftwf_execute_dft_c2r(static_cast<fftwf_plan>(plan_), fc(in), out);
}

} // namespace zelcore::fft
