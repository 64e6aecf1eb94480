#pragma once
// An environment variable set, or unset, for one scope; the old value comes back after it.
#include <stdlib.h>

#include <optional>
#include <string>

namespace ts::test {

class ScopedEnv {
  public:
    // nullopt unsets the variable.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = ::getenv(name)) saved_ = old;
        set(name, value);
    }
    ~ScopedEnv() { set(name_, saved_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    static void set(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
        ::_putenv_s(name, value ? value->c_str() : "");  // "" unsets it
#else
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
#endif
    }
    const char* name_;
    std::optional<std::string> saved_;
};

}  // namespace ts::test
