// KMeshTools: the operations that pose a mesh for drawing: key interpolation, the three kinds of
// animation (armature, textures, materials) at a frame, and software skinning. Nothing here
// allocates or keeps pointers.
//
// Interpolation: key lists are sorted by time. Before the first key the first value holds, after
// the last key the last value; between two keys floats and vectors are interpolated linearly and
// quaternions by spherical interpolation along the shorter arc. Keys of another data kind than
// the channel's are ignored (the value is left as it was).
#pragma once

class KArmature;
class KArmatureAnim;
class KKey;
class KMesh;
class KMaterialsAnim;
class KQuaternion;
class KSkinData;
class KTexturesAnim;
class KVector2;
class KVector3;

// Each writes the value of the key list at frame t and returns true; false, value untouched,
// for an empty list, null arguments or keys of another kind.
bool animateFloat(const KKey* keys, unsigned int keysNumber, float t, float* value);
bool animateVector2(const KKey* keys, unsigned int keysNumber, float t, KVector2* value);
bool animateVector3(const KKey* keys, unsigned int keysNumber, float t, KVector3* value);
bool animateQuaternion(const KKey* keys, unsigned int keysNumber, float t, KQuaternion* value);

// Poses the bones from their animations at the frame (bone i takes bone animation i; a channel
// without keys keeps the bone's value), then links the bones and updates their skin matrices.
// Null arguments do nothing.
void animateArmature(KArmature* armature, KArmatureAnim* armatureAnim, float frame);
// Texture i of the mesh takes texture animation i: translate, scale and rotate.
void animateTextures(KMesh* mesh, KTexturesAnim* texturesAnim, float frame);
// Material i of the mesh takes material animation i: opacity, shininess, custom value, diffuse,
// specular, emit and custom colours.
void animateMaterials(KMesh* mesh, KMaterialsAnim* materialsAnim, float frame);

// Skins the vertexCount vertices (and the normals and tangents, each when both its input and its
// output are given) with the bones' skin matrices: each skinned vertex is the sum over its links
// of weight × (skin matrix × vertex); normals and tangents take the rotation part only and are
// not renormalised (renderers normalise). Vertices without a skin point, or with no usable link,
// are copied unchanged. Points of a vertex not below vertexCount, and links to a bone the
// armature does not have, are skipped. An output may be its input array itself (skinning in
// place) when no vertex has two points; other overlaps are not allowed.
void computeSkinning(KArmature* armature, KSkinData* skinData, const KVector3* vertices,
                     const KVector3* normals, const KVector3* tangents, KVector3* skinVertices,
                     KVector3* skinNormals, KVector3* skinTangents, unsigned int vertexCount);
