// Tangent generation for sub-meshes read without tangents: one tangent per normal, from the
// texture coordinates of the material's normal-map channel. Vertices no triangle reaches keep a
// zero tangent; triangles that point outside any array are skipped.
#pragma once

class KSubMesh;

// Does nothing unless the sub-mesh has vertices, normals, texture coordinates, a display and a
// normal-map channel (the third pass of a standard material, or a "dot" pass of another type).
void generateTangents(KSubMesh* subMesh);
