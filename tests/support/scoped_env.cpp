/*
 * Saves a variable's value on construction and puts it back on destruction.
 */
#include "tests/support/scoped_env.h"

#include <stdlib.h>

namespace furrow::test {

ScopedEnv::ScopedEnv(const char* name) : name_(name) {
    // A variable set to an empty string is saved as such, distinct from an unset one.
    if (const char* value = getenv(name)) saved_ = value;
}

ScopedEnv::~ScopedEnv() {
    Set(saved_);
}

void ScopedEnv::Set(const char* value) const {
    if (value) {
        setenv(name_, value, 1);
    } else {
        unsetenv(name_);
    }
}

void ScopedEnv::Set(const std::optional<std::string>& value) const {
    Set(value ? value->c_str() : nullptr);
}

}  // namespace furrow::test
