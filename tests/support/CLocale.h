#pragma once

#include <clocale>
#include <string>

namespace fettafile::testing {

// The locales every locale-sensitive test runs under: the one of the test
// run (taken from the environment, as QApplication does at start-up) and the
// Italian one of the program's users, whose decimal point is a comma.
inline constexpr const char* kRunLocale = "";
// Windows' C library names it in its own way.
#ifdef _WIN32
inline constexpr const char* kItalianLocale = "Italian_Italy.1252";
#else
inline constexpr const char* kItalianLocale = "it_IT.UTF-8";
#endif

// Switches the C library's locale for the life of the object and puts the
// previous one back. ok() is false when the system lacks the locale
// (scripts/install-deps generates it).
class ScopedCLocale {
public:
    explicit ScopedCLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedCLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

}  // namespace fettafile::testing
