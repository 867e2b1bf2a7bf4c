// Publishing without a window, for build scripts: `korvane-editor --publish path/to/game.kproj`.
// The editor program calls publishFromCommandLine before it builds any window. It wires the
// engine just enough for the publish steps (a system context on the project directory, the NPK
// package manager, a level, the image, mesh and animation loaders), runs the editor's publisher,
// prints each step with what it packed or wrote, and puts the engine back as it found it.
#pragma once

// Exit status of the program: 0 when every step succeeded, 1 when a step refused or failed,
// 2 without a project file. editorDirectory holds the player and the libraries to copy; null
// means the directory of the running executable. Output goes to standard output, failures to
// standard error.
// verify: after a successful publish, play a copy of the published game over every level
// (KPublishVerifier) and print each problem; exit status 1 when there is any.
int publishFromCommandLine(const char* projectFile, const char* editorDirectory, bool verify = false);
