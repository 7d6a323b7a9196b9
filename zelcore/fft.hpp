#pragma once
// Thin FFTW (single precision) wrapper for the decoder core and the audio path.
// FFTW's planner is not thread-safe: every plan creation and destruction anywhere in the
// process goes through planner_mutex(). Plans use FFTW_ESTIMATE so that results repeat from
// run to run; executing a plan needs no lock.
#include <complex>
#include <cstddef>
#include <mutex>

namespace zelcore::fft {

std::mutex &planner_mutex();

// Real-to-complex forward transform of size n (n/2+1 complex outputs).
class RealForward
{
public:
    RealForward(std::size_t n, float *in, std::complex<float> *out);
    ~RealForward();
    RealForward(RealForward const &) = delete;
    RealForward &operator=(RealForward const &) = delete;
    void execute() const;
    // New-array execution on buffers of the same size and alignment as the planned ones.
    void execute(float *in, std::complex<float> *out) const;
    std::size_t size() const { return n_; }

private:
    std::size_t n_;
    void *plan_;
};

// Complex-to-complex transform of size n; forward (sign -1) or backward (sign +1), unnormalised.
class Complex
{
public:
    Complex(std::size_t n, std::complex<float> *in, std::complex<float> *out, bool forward);
    // `howmany` transforms of size n at once, the k-th on elements [k * n, (k + 1) * n). At the
    // decoder's symbol lengths FFTW applies the codelet of one transform to each (the same bits,
    // as a test checks) at a fraction of the cost per call.
    Complex(std::size_t n, std::size_t howmany, std::complex<float> *in, std::complex<float> *out, bool forward);
    ~Complex();
    Complex(Complex const &) = delete;
    Complex &operator=(Complex const &) = delete;
    void execute() const;
    void execute(std::complex<float> *in, std::complex<float> *out) const;
    std::size_t size() const { return n_; }

private:
    std::size_t n_;
    void *plan_;
};

// Complex-to-real backward transform of size n (reads n/2+1 complex inputs), unnormalised.
// Like FFTW itself, it may overwrite its input.
class RealBackward
{
public:
    RealBackward(std::size_t n, std::complex<float> *in, float *out);
    ~RealBackward();
    RealBackward(RealBackward const &) = delete;
    RealBackward &operator=(RealBackward const &) = delete;
    void execute() const;
    void execute(std::complex<float> *in, float *out) const;
    std::size_t size() const { return n_; }

private:
    std::size_t n_;
    void *plan_;
};

} // namespace zelcore::fft
