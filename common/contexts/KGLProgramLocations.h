// KGLProgramLocations: the uniform and attribute locations of the GLSL programs a KGLContext
// created, looked up by name once per link instead of on every draw. Names that the program
// does not use are kept too (as -1), since renderers send the same list to every program.
// Programs it was not told about are not cached: their lookups go to GL every time.
//
// Ownership: holds copies of the names it was asked for; no GL object. Every GL call it makes
// needs the GL context of its KGLContext to be current.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

class KGLProgramLocations
{
public:
    // Starts caching for a program just created and linked; a stale entry left by an id that
    // GL reuses is dropped.
    void addProgram(unsigned int programId);
    // After a relink every location may have moved: the program's entries are dropped.
    void clearProgram(unsigned int programId);
    void removeProgram(unsigned int programId);

    // Location of the name in the program; -1 for a null name or a name the program lacks.
    int getUniformLocation(unsigned int programId, const char* name);
    int getAttribLocation(unsigned int programId, const char* name);

private:
    struct Names
    {
        // The map's keys point into storage, whose strings never move once added.
        std::deque<std::string> storage;
        std::unordered_map<std::string_view, int> locations;
    };
    struct Program
    {
        Names uniforms;
        Names attributes;
    };

    template <typename Query>
    int find(unsigned int programId, const char* name, Names Program::*names, Query query);

    std::unordered_map<unsigned int, Program> m_programs;
};
