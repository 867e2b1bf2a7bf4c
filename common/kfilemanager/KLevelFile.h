// The level file (.level): every scene of a level with its objects, their parameters, physics and
// behaviours, as one XML text. xmlLevelSave writes it (level saves and undo snapshots);
// xmlLevelLoad rebuilds a level from it. Resources (meshes, sounds, fonts, textures) are asked of
// the level being loaded, which owns them; file names are stored relative to the level file's
// directory.
//
// What the engine could not resolve survives a save: a mesh, sound or font that fails to load
// keeps its file name in a reference without data, and a behaviour of an unregistered type is kept
// on the object (KObject3d::addUnresolvedBehavior) with its place among the object's behaviours
// and written back there, with its names and values as they were, in the writer's own layout.
#pragma once

#include <cstddef>
#include <functional>

class KLevel;

// False, with any previous file at path untouched, when the file cannot be created or a write,
// the flush or the final rename fails. A durable save (the default: the game maker's files) is
// synced to the disk before the rename; undo snapshots, scratch files that do not outlive the
// editor, pass false and skip the sync.
bool xmlLevelSave(KLevel* level, const char* path, bool durable = true);
// False, with the level untouched, when the file cannot be read or parsed, or its root is not
// "Korvane" with a Level holding a Scene. clearAll frees the level's resources too
// (KLevel::clear); otherwise only the scenes are replaced (undo and redo keep resources).
bool xmlLevelLoad(const char* path, KLevel* level, bool clearAll);
// Long loads report how far they are: while a listener is set (process-wide; empty to remove it),
// xmlLevelLoad calls it with the objects read so far and the level's object count, after every
// LEVEL_LOAD_PROGRESS_STEP objects. Levels of fewer objects never call it.
using KLevelLoadProgress = std::function<void(size_t done, size_t total)>;
constexpr size_t LEVEL_LOAD_PROGRESS_STEP = 1000;
void xmlSetLevelLoadProgress(const KLevelLoadProgress& progress);
// Level loader entry point for the engine's level loader chain (target: KLevel*); clears all.
bool xmlLevelLoadEntry(const char* filename, void* level);
