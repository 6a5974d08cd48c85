// Sets an environment variable for the length of a scope, then puts back its old value (or its
// absence).
#pragma once
#include <optional>
#include <string>

namespace furrow::test {

class ScopedEnv {
public:
    explicit ScopedEnv(const char* name);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // nullptr (or nullopt) unsets the variable.
    void Set(const char* value) const;
    void Set(const std::optional<std::string>& value) const;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

}  // namespace furrow::test
