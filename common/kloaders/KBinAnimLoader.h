// The binary animation files of published projects: armature ("KAA"), textures ("KTA") and
// materials ("KMA") animations. Each is the signature (8 bytes), a version (1), the element count
// and, per element, its key lists; a key list is a key count and, per key, a time and a value:
//   KAA per bone: position (3 floats), scale (3 floats), rotation (quaternion x, y, z, w)
//   KTA per texture: translate (2 floats), scale (2 floats), rotation (1 float)
//   KMA per material: opacity, shininess, custom value (1 float each), then diffuse, specular,
//   emit and custom colour (3 floats each)
// All fields are little-endian. Readers check every count against the bytes left; a truncated or
// inconsistent file leaves the animation empty.
#pragma once

class KArmatureAnim;
class KTexturesAnim;
class KMaterialsAnim;

// Each writes through a temporary file beside filename, keeping the previous file on any
// failure. False after "Error : can't create file <path>" on standard error. durable false skips
// syncing the file to the disk first (scratch files such as publishing's).
bool binArmatureAnimSave(const char* filename, const KArmatureAnim* anim, bool durable = true);
bool binTexturesAnimSave(const char* filename, const KTexturesAnim* anim, bool durable = true);
bool binMaterialsAnimSave(const char* filename, const KMaterialsAnim* anim, bool durable = true);

// Engine data-loader signature: data is a KArmatureAnim*, KTexturesAnim* or KMaterialsAnim*.
// False after "Error : can't read file <path>" on standard error when the file cannot be opened;
// silently false for another signature (the next loader may take it) or a damaged file.
bool binArmatureAnimLoad(const char* filename, void* data);
bool binTexturesAnimLoad(const char* filename, void* data);
bool binMaterialsAnimLoad(const char* filename, void* data);
