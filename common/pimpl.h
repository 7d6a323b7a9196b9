#pragma once
#include <memory>
#include <utility>

// Owning pointer to a private implementation object. The impl type may be incomplete where
// the owner is declared; the owner's destructor must be defined where impl is complete.
template <typename T>
class pimpl
{
public:
    template <typename... Args>
    explicit pimpl(Args &&...args) : m_{new T{std::forward<Args>(args)...}}
    {}
    pimpl(pimpl const &) = delete;
    pimpl &operator=(pimpl const &) = delete;
    ~pimpl() = default;

    T *operator->() { return m_.get(); }
    T const *operator->() const { return m_.get(); }
    T &operator*() { return *m_; }
    T const &operator*() const { return *m_; }
    T *get() { return m_.get(); }
    T const *get() const { return m_.get(); }

private:
    std::unique_ptr<T> m_;
};
