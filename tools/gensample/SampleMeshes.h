// The sample's static meshes, built in memory as engine meshes and written with the XML mesh
// writer: a textured ground plane, a textured crate and a ball, sized for the editor's view (its grid has 10-unit squares). Geometry uses only exact
// arithmetic and square roots, so every build writes the same bytes.
//
// The texture references belong to the level that loaded them; each mesh lives only for the
// duration of its write.
#pragma once

#include <string>

class KTextureRef;

// A 240 by 240 ground on z = 0, the texture repeated 12 times each way.
bool writeGroundMesh(const std::string& path, KTextureRef* texture);
// A cube of side 10 standing on z = 0, the texture once on each face.
bool writeCrateMesh(const std::string& path, KTextureRef* texture);
// A sphere of radius 5 centred on the origin (a twice subdivided octahedron), untextured.
bool writeBallMesh(const std::string& path);
