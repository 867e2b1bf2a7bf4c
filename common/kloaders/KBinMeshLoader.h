// The binary mesh file ("KMESH", version 2) that published projects carry: its writer and its
// reader. All fields are little-endian; in order: signature, version, the armature, textures and
// materials animation references, animation ranges, textures, materials with their shader
// references and texture passes, the optional armature (bones with parents by index), the
// bounding box and the submeshes (box, indices, vertex arrays, map channels, skin, displays).
// Reference names are stored relative to the file's directory and resolved against it on reading
// through the engine's current level, which owns what they load.
//
// The reader checks the file as it goes: every count against the bytes left, names at most 255
// characters, index values below the vertex count, displays inside the index array (or the
// vertices without one), skin vertices and bones inside their arrays, bone parents inside the
// armature without cycles. A file that breaks any of them, or ends early, leaves the mesh empty.
#pragma once

class KMesh;

// Writes mesh to filename through a temporary file beside it; the previous file is kept on any
// failure. False after an error line on standard error ("Error : can't create file <path>").
// durable false skips syncing it to the disk first (scratch files such as publishing's). The file
// names the mesh refers to are written relative to the directory of standsFor (null: filename),
// the file the binary stands for when it is written elsewhere (publishing's scratch copies).
bool binMeshSave(const char* filename, const KMesh* mesh, bool durable = true, const char* standsFor = nullptr);

// Engine data-loader signature: data is a KMesh*, cleared first. False when the file cannot be
// opened (logged as a warning), is not a KMESH file (silently, for the next loader of the chain)
// or is truncated or inconsistent (the mesh is then left empty).
bool K_loadBinMesh(const char* filename, void* data);
