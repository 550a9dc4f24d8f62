// One entry of the main-form port (foundation/mainport.h): a function the main form lends to the
// units below it, filled once when the form is made.
//
// Each entry is a type of its own (its tag), and both its call and its fill stay functions of
// their own in the built code: the engine check (scripts/check-engine-links) reads the built
// code, and finds there, for every call of an entry, the functions its fillers put in. A fill is
// a lambda (a function's address would be a value the check cannot follow), so what an entry
// runs is named where it is filled.
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

template <class Tag, class Signature>
class TPortEntry;

template <class Tag, class Result, class... Args>
class TPortEntry<Tag, Result(Args...)> {
public:
    TPortEntry() = default;
    TPortEntry(std::nullptr_t) {}

    // Fills the entry with a lambda (or takes it back with nullptr / {}).
    template <class Fill>
    requires(!std::is_same_v<std::decay_t<Fill>, TPortEntry> &&
             !std::is_same_v<std::decay_t<Fill>, std::nullptr_t>) [[gnu::noipa]] TPortEntry&
    operator=(Fill&& fill)
    {
        static_assert(
            std::is_class_v<std::decay_t<Fill>>,
            "a port entry is filled with a lambda, so that the engine check sees what it runs");
        function_ = std::function<Result(Args...)>(std::forward<Fill>(fill));
        return *this;
    }
    TPortEntry& operator=(std::nullptr_t)
    {
        function_ = nullptr;
        return *this;
    }

    explicit operator bool() const { return static_cast<bool>(function_); }
    friend bool operator==(const TPortEntry& entry, std::nullptr_t) { return !entry; }

    [[gnu::noipa]] Result operator()(Args... args) const
    {
        return function_(std::forward<Args>(args)...);
    }

private:
    std::function<Result(Args...)> function_;
};
