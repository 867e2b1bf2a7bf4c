// KStandardShaders: the GLSL sources of the standard renderer's nine programs, built into the
// program (no files are read). Programs 0, 7 and 8 are single texts; programs 1 to 6 are
// assembled once, on first request, from shared pieces: a common vertex header plus the
// program's vertex main, and a common fragment header, the shared lighting and shadow routines,
// the program's prologue, the shared light loop and the program's epilogue.
//
// Program numbers: 0 depth only, 1 lit, 2 + diffuse map, 3 + specular map, 4 + normal map,
// 5 diffuse, specular and emissive maps, 6 all four maps, 7 depth only with alpha test, 8 text.
// The texts start with "#version 120" and enable GL_ARB_texture_gather and GL_EXT_gpu_shader4
// (textureGather, textureSize2D), which Mesa and the desktop drivers compile.
#pragma once

constexpr unsigned int K_STANDARD_PROGRAMS_NUMBER = 9;

// The vertex and fragment texts of a program; both null when index is 8 or more. The texts live
// as long as the process.
void getStandardShaderSources(unsigned int index, const char** vertexSource, const char** fragmentSource);
