/*
 * Finds the test data folder from the environment first and the built-in path second, and gives
 * tests a unique temporary directory and whole-file binary reads and writes.
 */
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ktest {

std::string testdataDir()
{
    // A variable set to an empty string still wins here, unlike TMPDIR in ScratchDir, where empty
    // counts as unset.
    if (const char* env = std::getenv("KORVANE_TESTDATA"))
        return env;
    return KORVANE_TESTDATA_DIR;
}

std::string testdata(const std::string& relative) { return testdataDir() + "/" + relative; }

bool haveTestdata() { return std::filesystem::is_directory(testdataDir()); }

ScratchDir::ScratchDir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && *tmp) ? tmp : "/tmp";
    std::string pattern = base + "/korvane-test-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer.
    std::string buf = pattern;
    char* made = mkdtemp(buf.data());
    if (!made)
        throw std::runtime_error("mkdtemp failed");
    m_path = std::filesystem::canonical(made).string();
}

ScratchDir::~ScratchDir()
{
    // With an error_code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    return bool(out);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace ktest
