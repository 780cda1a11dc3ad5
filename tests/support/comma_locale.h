// A C locale that writes numbers with a decimal comma, for as long as the object lives. ./run
// generates de_DE.UTF-8, so a machine set up by it always has one; without one the test fails
// and says what is missing instead of passing unchecked.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace zp::test {

class CommaLocale {
public:
    CommaLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "es_ES.UTF-8", "ru_RU.UTF-8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) {
                name_ = name;
                break;
            }
        }
    }
    ~CommaLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // Empty when no comma locale is installed (then the caller's test has failed already).
    const std::string& Name() const { return name_; }
    ::testing::AssertionResult Active() const {
        if (name_.empty()) {
            return ::testing::AssertionFailure()
                   << "no locale with a decimal comma is installed; ./run generates de_DE.UTF-8";
        }
        return ::testing::AssertionSuccess();
    }

private:
    std::string saved_;
    std::string name_;
};

}  // namespace zp::test
