#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>

namespace tav::test {

// A fresh temporary directory, made current for its lifetime; afterwards the
// previous directory is current again and the scratch one is gone, also when
// a test took its permissions away.
class ScratchDirectory {
public:
    explicit ScratchDirectory(std::string_view prefix) {
        // A name nobody has: create_directory reports whether it made it.
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            const auto candidate = std::filesystem::temp_directory_path() /
                                   (std::string(prefix) + "-" + std::to_string(random()));
            std::error_code failed;
            if (!std::filesystem::create_directory(candidate, failed) || failed) continue;
            path_ = candidate;
            std::filesystem::current_path(path_);
            return;
        }
    }
    ~ScratchDirectory() {
        if (!made()) return;
        std::error_code failed;
        std::filesystem::current_path(previous_, failed);
        if (!failed) {
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, failed);
        }
        if (!failed) std::filesystem::remove_all(path_, failed);
        // A destructor cannot throw: a clean-up that failed still fails the test.
        if (failed)
            ADD_FAILURE() << "scratch directory " << path_ << " not removed: " << failed.message();
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool made() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

private:
    static constexpr int kAttempts = 100;

    std::filesystem::path previous_ = std::filesystem::current_path();
    std::filesystem::path path_;
};

}  // namespace tav::test
