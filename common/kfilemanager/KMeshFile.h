// The XML mesh file (.mesh): textures, materials, skeleton, animation references and ranges and
// every sub-mesh's arrays and displays. xmlMeshSave writes it (material editor, importer);
// xmlMeshLoad reads it from the disk. File names are stored relative to the mesh file's directory;
// the textures, shaders and animations a mesh names are loaded through the engine's current level,
// which owns them (without a level they stay empty).
//
// The reader checks what the engine would later index with: index values below the vertex count,
// displays inside the index array (or the vertices), skin vertices and bone ids inside their
// arrays. A file that breaks them fails to load; a bone parent at or beyond the bone count is no
// parent.
#pragma once

class KMesh;

// False, with any previous file at path untouched, when the file cannot be created or written.
bool xmlMeshSave(const char* path, KMesh* mesh);
// False, silently, when the file cannot be opened or does not start with '<' (not an XML file:
// the next loader of the chain may read it). False with a warning naming the file when it cannot
// be parsed or holds no Mesh element (the mesh untouched), or when its contents are inconsistent
// (the mesh left cleared).
bool xmlMeshLoad(const char* path, KMesh* mesh);
// Mesh loader entry point for the engine's mesh loader chain (target: KMesh*).
bool xmlMeshLoadEntry(const char* filename, void* mesh);
