/*
 * Walks the dependency tree of a player binary and pairs each library outside the base system with
 * its place on this machine. Two sources are combined: the ELF files themselves tell who needs
 * what, and one run of the player's own loader tells where each name is found. The loader's list
 * alone would not do, since it also holds libraries that only base system libraries need.
 */
#include "KPlayerLibraries.h"

#include "KBaseSystemLibraries.h"
#include "KChildProcess.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <map>
#include <set>
#include <unistd.h>

namespace
{
// A short read counts as a failure, so a truncated file is refused instead of being parsed from
// partly filled structures.
bool readAt(int fd, uint64_t offset, void* data, size_t size)
{
    ssize_t got = pread(fd, data, size, (off_t)offset);
    return got == (ssize_t)size;
}

// The loader's map of the whole tree: "name => path" for every library, "" for one not found.
bool listWithLoader(const std::string& interpreter, const std::string& player,
                    std::map<std::string, std::string>* found, std::string* error)
{
    KChildProcess::Result run;
    if (!KChildProcess::run(interpreter, {"--list", player}, std::string(), 60, &run, error))
        return false;
    const std::string& output = run.output;
    // "\tlibfoo.so.1 => /lib/libfoo.so.1 (0x...)" or "\tlibfoo.so.1 => not found".
    size_t start = 0;
    while (start < output.size())
    {
        size_t end = output.find('\n', start);
        std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? output.size() : end + 1;
        size_t arrow = line.find(" => ");
        // Lines without an arrow give no name to look up, such as the one for the loader itself.
        if (arrow == std::string::npos)
            continue;
        size_t first = line.find_first_not_of(" \t");
        std::string name = line.substr(first, arrow - first);
        std::string path = line.substr(arrow + 4);
        // The load address is cut from the end: "/lib/libfoo.so.1 (0x7f10)" leaves
        // "/lib/libfoo.so.1".
        size_t address = path.rfind(" (0x");
        if (address != std::string::npos)
            path.resize(address);
        (*found)[name] = path == "not found" ? std::string() : path;
    }
    // A failing status is accepted once some line was parsed: the map may then hold an empty path,
    // and the caller can name the library that is missing.
    if (run.status != 0 && found->empty())
    {
        *error = "the loader " + interpreter + " could not list the libraries of " + player;
        return false;
    }
    return true;
}
}

// Reads the program headers, then the dynamic section, then the string table, each step relying on
// the one before. Both outputs are cleared first, and their contents count only when the result is
// true.
bool KPlayerLibraries::readNeeded(const std::string& path, std::vector<std::string>* needed, std::string* interpreter)
{
    needed->clear();
    interpreter->clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    Elf64_Ehdr header;
    // The entry size must match the structure because the whole table is read as one array; the
    // limit on the count bounds the memory taken for it.
    bool ok = readAt(fd, 0, &header, sizeof(header)) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
              header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_ident[EI_DATA] == ELFDATA2LSB &&
              header.e_phentsize == sizeof(Elf64_Phdr) && header.e_phnum < 4096;
    std::vector<Elf64_Phdr> segments(ok ? header.e_phnum : 0);
    ok = ok && readAt(fd, header.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr));

    const Elf64_Phdr* dynamic = nullptr;
    for (size_t i = 0; ok && i < segments.size(); i++)
    {
        if (segments[i].p_type == PT_DYNAMIC)
            dynamic = &segments[i];
        if (segments[i].p_type == PT_INTERP && segments[i].p_filesz > 1 && segments[i].p_filesz < 4096)
        {
            // The size in the file includes the closing zero; assigning through c_str() drops it.
            std::string text(segments[i].p_filesz, '\0');
            if (readAt(fd, segments[i].p_offset, &text[0], text.size()))
                *interpreter = text.c_str();
        }
    }
    ok = ok && dynamic && dynamic->p_filesz < (64u << 20);
    std::vector<Elf64_Dyn> entries(ok ? dynamic->p_filesz / sizeof(Elf64_Dyn) : 0);
    ok = ok && readAt(fd, dynamic->p_offset, entries.data(), entries.size() * sizeof(Elf64_Dyn));

    // The string table is named by its address: the loadable segment holding it gives its offset.
    uint64_t stringAddress = 0, stringSize = 0;
    // Names are kept as offsets for now, since the string table's address may come after the
    // entries that refer to it.
    std::vector<uint64_t> nameOffsets;
    for (const Elf64_Dyn& entry : entries)
    {
        if (entry.d_tag == DT_NULL)
            break;
        if (entry.d_tag == DT_STRTAB)
            stringAddress = entry.d_un.d_ptr;
        else if (entry.d_tag == DT_STRSZ)
            stringSize = entry.d_un.d_val;
        else if (entry.d_tag == DT_NEEDED)
            nameOffsets.push_back(entry.d_un.d_val);
    }
    std::string strings;
    for (size_t i = 0; ok && i < segments.size(); i++)
    {
        const Elf64_Phdr& segment = segments[i];
        // The table must lie wholly in the part of the segment stored in the file. With a segment
        // at address 0x1000 and file offset 0x400, a table at 0x1200 is read from 0x600.
        if (segment.p_type != PT_LOAD || stringAddress < segment.p_vaddr ||
            stringAddress + stringSize > segment.p_vaddr + segment.p_filesz || stringSize > (64u << 20))
            continue;
        strings.assign(stringSize, '\0');
        ok = readAt(fd, segment.p_offset + (stringAddress - segment.p_vaddr), &strings[0], strings.size());
        break;
    }
    close(fd);
    // A missing string table matters only when there are names to look up in it.
    if (!ok || (strings.empty() && !nameOffsets.empty()))
        return false;
    for (uint64_t offset : nameOffsets)
    {
        if (offset >= strings.size())
            return false;
        // Each name runs to its zero byte; the last one is bounded by the string's own terminator.
        needed->push_back(strings.c_str() + offset);
    }
    return true;
}

bool KPlayerLibraries::find(const std::string& player, std::vector<Library>* libraries, std::string* error)
{
    libraries->clear();
    std::vector<std::string> needed;
    std::string interpreter;
    // A static or foreign file needs nothing from this machine.
    if (!readNeeded(player, &needed, &interpreter) || interpreter.empty())
        return true;
    // The loader takes a name without '/' for one to search: it is given the full path.
    char resolved[PATH_MAX];
    std::string fullPath = realpath(player.c_str(), resolved) ? std::string(resolved) : player;
    std::map<std::string, std::string> located;
    if (!listWithLoader(interpreter, fullPath, &located, error))
        return false;

    // The list is a stack, filled backwards so that the first needed name is taken first. If the
    // player needs A and B, and A needs C, the order is A, C, B.
    std::vector<std::string> waiting(needed.rbegin(), needed.rend());
    std::set<std::string> seen;
    while (!waiting.empty())
    {
        std::string name = waiting.back();
        waiting.pop_back();
        // Skipping names already seen keeps shared libraries from being listed twice and ends the
        // walk when libraries need each other. A base library is dropped here, before its own
        // needs are read.
        if (KBaseSystemLibraries::contains(name) || !seen.insert(name).second)
            continue;
        auto where = located.find(name);
        if (where == located.end() || where->second.empty())
        {
            *error = "the player needs " + name + ", which is not found on this machine";
            return false;
        }
        libraries->push_back(Library{name, where->second});
        std::string ignored;
        if (!readNeeded(where->second, &needed, &ignored))
        {
            *error = "cannot read the library " + where->second;
            return false;
        }
        // The vector was refilled by readNeeded and now holds this library's needs, which go ahead
        // of the names still waiting.
        waiting.insert(waiting.end(), needed.rbegin(), needed.rend());
    }
    return true;
}
