// The importer of interchange meshes (OBJ, COLLADA, 3DS, B3D, glTF, STL, PLY, ... through assimp).
// K_importAssimpMeshes converts a file once into the project: a folder "meshs/<file name>/" under
// the working directory holding "root.mesh" (XML mesh) and, for an animated skeleton, "root.kaa"
// (XML armature animation), and adds an entity using that mesh to the current scene.
// assimpMeshLoad is the mesh loader of the engine's chain that converts such files in memory.
//
// Ownership: the mesh reference, its textures and the animation reference belong to the engine's
// current level; the entity to its current scene. assimp's scene is released before returning.
#pragma once

#include "KAssimpConverter.h"

#include <functional>
#include <string>

// False when assimp cannot read the file, there is no level to import into, the target folder
// cannot be made or a file cannot be written; the reason, naming the file, is then logged at
// error level and, when message is not null, stored there for the user. A file without any
// triangle mesh is imported as nothing (true, no entity, no file).
// textures (may be null) places the model's textures (the editor brings them into the project);
// without it external textures are used where they lie and embedded ones are left out.
//
// progress (may be empty) hears the share read so far (0 to 1) while assimp reads the file, and
// once more before anything is written; when it returns false the import stops there, writes
// nothing and fails with "the import of <file> was cancelled".
using KImportProgress = std::function<bool(float fraction)>;
bool K_importAssimpMeshes(const char* filename, std::string* message = nullptr,
                          const KImportTextures* textures = nullptr, const KImportProgress& progress = {});

// Mesh loader entry point for the engine's mesh loader chain (target: KMesh*); false, silently,
// when assimp cannot read the file.
bool assimpMeshLoad(const char* filename, void* data);
