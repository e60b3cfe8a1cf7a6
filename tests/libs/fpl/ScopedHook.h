// A library hook (a function pointer the library calls through) set to a
// test's own for a scope and put back as it was afterwards, also when the
// test fails half-way.
#pragma once

namespace fpltest {

template <typename Fn>
class ScopedHook
{
public:
    ScopedHook(Fn& hook, Fn replacement)
        : m_hook(hook)
        , m_saved(hook)
    {
        m_hook = replacement;
    }
    ~ScopedHook() { m_hook = m_saved; }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;

    // The hook as it was before: the library's own, for a replacement that
    // calls through to it.
    Fn Saved() const { return m_saved; }

private:
    Fn& m_hook;
    Fn m_saved;
};

} // namespace fpltest
