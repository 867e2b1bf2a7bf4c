// The sample's skinned, animated character as a COLLADA 1.4.1 document: a square column 24 units
// high of seven rings around three joints (Root, Mid, Top) that sways back and forth over two seconds.
// The generator writes it to a scratch folder and brings it into the project through the mesh
// importer, the way a game maker imports a model.
#pragma once

#include <string>

// The whole document; the same text on every call.
std::string walkerColladaText();
