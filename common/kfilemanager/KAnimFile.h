// The XML animation files a mesh names: armature (.kaa: position, rotation and scale keys per
// bone), textures (.kta: translate, scale and rotate keys per mesh texture) and materials (.kma:
// opacity, shininess, custom value and four colour keys per material). Items are matched to
// bones, textures and materials by their order in the file. Readers take the file from the disk
// and, in the data-loader signature, the engine animation object of their kind as target.
// Every key list holds only the keys its file filled.
#pragma once

class KArmatureAnim;

// False, with any previous file at path untouched, when the file cannot be created or written.
bool xmlArmatureAnimSave(const char* path, KArmatureAnim* anim);
// Targets: KArmatureAnim*, KTexturesAnim*, KMaterialsAnim*. False, silently, when the file is not
// an animation of that kind or its item count is missing or 0.
bool xmlArmatureAnimLoad(const char* filename, void* anim);
bool xmlTexturesAnimLoad(const char* filename, void* anim);
bool xmlMaterialsAnimLoad(const char* filename, void* anim);
