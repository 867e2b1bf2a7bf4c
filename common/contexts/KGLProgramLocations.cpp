/*
 * Both getters go through find, which answers from a program's name map and asks GL on a miss;
 * they differ in the map and the GL query they pass. Adding, clearing and removing programs keeps
 * the maps in step with linking and deletion.
 */
#include <epoxy/gl.h>

#include "KGLProgramLocations.h"

void KGLProgramLocations::addProgram(unsigned int programId)
{
    m_programs[programId] = Program();
}

void KGLProgramLocations::clearProgram(unsigned int programId)
{
    auto found = m_programs.find(programId);
    // An unknown id is skipped, since creating an entry here would start caching for it.
    if (found != m_programs.end())
        found->second = Program();
}

void KGLProgramLocations::removeProgram(unsigned int programId)
{
    m_programs.erase(programId);
}

template <typename Query>
int KGLProgramLocations::find(unsigned int programId, const char* name, Names Program::*names, Query query)
{
    if (!name)
        return -1;
    auto program = m_programs.find(programId);
    if (program == m_programs.end())
        return query(programId, name);
    Names& cache = program->second.*names;
    auto found = cache.locations.find(std::string_view(name));
    if (found != cache.locations.end())
        return found->second;
    int location = query(programId, name);
    // The key must view this stored copy, because the caller's buffer may be gone by the next
    // lookup.
    cache.storage.emplace_back(name);
    cache.locations.emplace(std::string_view(cache.storage.back()), location);
    return location;
}

int KGLProgramLocations::getUniformLocation(unsigned int programId, const char* name)
{
    return find(programId, name, &Program::uniforms,
                [](unsigned int id, const char* n) { return (int)glGetUniformLocationARB(id, n); });
}

int KGLProgramLocations::getAttribLocation(unsigned int programId, const char* name)
{
    return find(programId, name, &Program::attributes,
                [](unsigned int id, const char* n) { return (int)glGetAttribLocationARB(id, n); });
}
