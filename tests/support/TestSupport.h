// Shared helpers for the test programs: where the shared test data lives, a skip for
// tests that need it, and a scratch directory that is removed when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <string>

namespace ktest {

// Absolute path of the shared test data folder beside the checkout (may not exist).
std::string testdataDir();

// Full path of a file inside the shared test data folder.
std::string testdata(const std::string& relative);

// True when the shared test data folder exists.
bool haveTestdata();

// A fresh directory under the temporary directory, removed with everything in it on destruction.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
private:
    std::string m_path;
};

// Writes bytes to a file, replacing it. Returns false on failure.
bool writeFile(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

} // namespace ktest

// Skips the current test with a clear message when the shared test data is absent.
#define KTEST_REQUIRE_TESTDATA()                                                          \
    do {                                                                                 \
        if (!ktest::haveTestdata())                                                      \
            GTEST_SKIP() << "skipped: no test data (looked in " << ktest::testdataDir() << ")"; \
    } while (0)
