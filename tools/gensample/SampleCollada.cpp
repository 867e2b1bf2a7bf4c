/*
 * Builds a complete COLLADA 1.4.1 document in memory as text: a square column skinned to a chain
 * of three joints, with a swaying animation. walkerColladaText first gathers the vertex, index and
 * weight lists as strings, then writes the libraries around them, while source and jointAnimation
 * produce the repeated blocks. The parts refer to each other by id, so an id, joint name or count
 * changed in one place must change wherever it is used. No state is kept between calls.
 */
#include "SampleCollada.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Rings stand at Z 0, 4 and so on up to 24. The joints sit at Z 0, 8 and 16, which are rings 0, 2
// and 4, so the half and half rows of RING_WEIGHTS fall on the rings where the body bends. A new
// ring needs its own weight row.
const int RINGS = 7;
const float RING_STEP = 4.0f;
const float HALF_WIDTH = 3.0f;
// Ring corners counter-clockwise from +X+Y, and their outward normals.
const float CORNERS[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
// Same order as CORNERS. Each normal points along the corner's diagonal (0.707107 is 1/sqrt(2)),
// so the two sides meeting at a corner share one vertex and shade smoothly.
const char* const NORMAL_TEXT[4] = {"0.707107 0.707107 0", "-0.707107 0.707107 0", "-0.707107 -0.707107 0",
                                    "0.707107 -0.707107 0"};
// Joint weights per ring: Root, Mid, Top.
const float RING_WEIGHTS[RINGS][3] = {{1, 0, 0}, {1, 0, 0}, {0.5f, 0.5f, 0}, {0, 1, 0},
                                      {0, 0.5f, 0.5f}, {0, 0, 1}, {0, 0, 1}};
// Serves as the bind shape, as Root's inverse bind matrix and as Root's own transform; the last
// two agree because Root rests at the origin.
const char* const IDENTITY = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1";

// %.6g drops trailing zeros: 8.0f gives "8" and 0.5f gives "0.5".
std::string number(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.6g", value);
    return buffer;
}

// COLLADA writes matrices row by row, so z is the 12th number, the end of the third row.
std::string translationZ(float z)
{
    return "1 0 0 0 0 1 0 0 0 0 1 " + number(z) + " 0 0 0 1";
}

// Rotation about X by the key's angle (cos, sin given exactly), then the joint's offset along Z.
std::string swayMatrix(const char* c, const char* s, const char* minusS, float z)
{
    // The rows are (1 0 0 0), (0 c -s 0), (0 s c z) and (0 0 0 1). The sine's negative comes in as
    // separate text, so the caller must keep s and minusS opposite.
    return std::string("1 0 0 0 0 ") + c + " " + minusS + " 0 0 " + s + " " + c + " " + number(z) + " 0 0 0 1";
}

// values must already hold count * stride entries separated by spaces. count is the number of
// elements, not of numbers: 28 positions of stride 3 give an array count of 84 and an accessor
// count of 28. All params get the same type.
std::string source(const std::string& id, const std::string& values, int count, int stride,
                   const std::vector<std::string>& params, const char* type, bool names = false)
{
    const char* array = names ? "Name_array" : "float_array";
    std::string out = "      <source id=\"" + id + "\">\n        <" + array + " id=\"" + id + "-array\" count=\"" +
                      std::to_string(count * stride) + "\">" + values + "</" + array + ">\n" +
                      "        <technique_common>\n          <accessor source=\"#" + id + "-array\" count=\"" +
                      std::to_string(count) + "\" stride=\"" + std::to_string(stride) + "\">\n";
    for (const std::string& p : params)
        out += "            <param name=\"" + p + "\" type=\"" + type + "\"/>\n";
    out += "          </accessor>\n        </technique_common>\n      </source>\n";
    return out;
}

// offset must equal the joint's rest offset in the scene node, because each key replaces the
// joint's whole matrix; another value would move the joint along its parent as soon as the
// animation plays.
std::string jointAnimation(const std::string& joint, float offset)
{
    const std::string times = "0 0.5 1 1.5 2";
    // Sways by 0, +20, 0, -20 and 0 degrees.
    const std::string still = translationZ(offset);
    // Five matrices, one for each time. The first and last are the same, so the two-second sway
    // can repeat without a jump.
    const std::string keys = still + " " + swayMatrix("0.939693", "0.34202", "-0.34202", offset) + " " + still + " " +
                             swayMatrix("0.939693", "-0.34202", "0.34202", offset) + " " + still;
    const std::string id = joint + "-sway";
    std::string out = "    <animation id=\"" + id + "\">\n";
    out += source(id + "-input", times, 5, 1, {"TIME"}, "float");
    out += source(id + "-output", keys, 5, 16, {"TRANSFORM"}, "float4x4");
    out += source(id + "-interpolation", "LINEAR LINEAR LINEAR LINEAR LINEAR", 5, 1, {"INTERPOLATION"}, "name", true);
    out += "      <sampler id=\"" + id + "-sampler\">\n"
           "        <input semantic=\"INPUT\" source=\"#" + id + "-input\"/>\n"
           "        <input semantic=\"OUTPUT\" source=\"#" + id + "-output\"/>\n"
           "        <input semantic=\"INTERPOLATION\" source=\"#" + id + "-interpolation\"/>\n"
           "      </sampler>\n"
           "      <channel source=\"#" + id + "-sampler\" target=\"" + joint + "/transform\"/>\n"
           "    </animation>\n";
    return out;
}
}

std::string walkerColladaText()
{
    std::string positions, normals, triangles, weights, vcount, v;
    // Counts the weights written so far. It is the next weight's index inside the loop and the
    // size of the weights source afterwards.
    int weightIndex = 0;
    for (int r = 0; r < RINGS; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // Vertex r * 4 + c is corner c of ring r; the triangle indices and the order of the
            // vertex weights rely on this numbering.
            positions += (positions.empty() ? "" : " ") + number(CORNERS[c][0] * HALF_WIDTH) + " " +
                         number(CORNERS[c][1] * HALF_WIDTH) + " " + number(r * RING_STEP);
            normals += std::string(normals.empty() ? "" : " ") + NORMAL_TEXT[c];
            // Zero weights are left out, so a vertex has one or two influences and vcount tells a
            // reader how many pairs of v belong to it.
            int influences = 0;
            for (int j = 0; j < 3; ++j)
                if (RING_WEIGHTS[r][j] > 0.0f)
                {
                    weights += (weights.empty() ? "" : " ") + number(RING_WEIGHTS[r][j]);
                    // Each pair is a joint index and a weight index. The first corner of ring 2 is
                    // vertex 8, after eight vertices with one weight each, so it adds "0 8 1 9" to
                    // v and 2 to vcount.
                    v += (v.empty() ? "" : " ") + std::to_string(j) + " " + std::to_string(weightIndex++);
                    influences++;
                }
            vcount += (vcount.empty() ? "" : " ") + std::to_string(influences);
        }
    int triangleCount = 0;
    auto triangle = [&](int a, int b, int c) {
        triangles += (triangles.empty() ? "" : " ") + std::to_string(a) + " " + std::to_string(b) + " " +
                     std::to_string(c);
        triangleCount++;
    };
    for (int r = 0; r + 1 < RINGS; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // The modulo joins corner 3 back to corner 0. d and e lie directly above a and b; for
            // r 0 and c 0 the side is 0, 1, 5, 4, split into (0, 1, 5) and (0, 5, 4).
            const int a = r * 4 + c, b = r * 4 + (c + 1) % 4;
            const int d = a + 4, e = b + 4;
            // The side between corners c and c + 1 faces outwards.
            triangle(a, b, e);
            triangle(a, e, d);
        }
    // First vertex of the last ring, 24. The bottom cap runs in reverse corner order to face down,
    // the top cap in corner order to face up. With 48 side triangles this makes 52.
    const int top = (RINGS - 1) * 4;
    triangle(0, 2, 1);
    triangle(0, 3, 2);
    triangle(top, top + 1, top + 2);
    triangle(top, top + 2, top + 3);

    const int vertexCount = RINGS * 4;
    std::string out =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
        "  <asset>\n    <contributor><authoring_tool>Korvane gensample</authoring_tool></contributor>\n"
        "    <unit name=\"meter\" meter=\"1\"/>\n    <up_axis>Z_UP</up_axis>\n  </asset>\n"
        "  <library_effects>\n    <effect id=\"walker-effect\">\n      <profile_COMMON>\n"
        "        <technique sid=\"common\">\n          <phong>\n"
        "            <diffuse><color sid=\"diffuse\">0.9 0.45 0.1 1</color></diffuse>\n"
        "            <specular><color sid=\"specular\">0.3 0.3 0.3 1</color></specular>\n"
        "            <shininess><float sid=\"shininess\">20</float></shininess>\n"
        "          </phong>\n        </technique>\n      </profile_COMMON>\n    </effect>\n  </library_effects>\n"
        "  <library_materials>\n    <material id=\"walker-material\" name=\"walker\">\n"
        "      <instance_effect url=\"#walker-effect\"/>\n    </material>\n  </library_materials>\n"
        "  <library_geometries>\n    <geometry id=\"walker-mesh\" name=\"walker\">\n      <mesh>\n";
    out += source("walker-positions", positions, vertexCount, 3, {"X", "Y", "Z"}, "float");
    out += source("walker-normals", normals, vertexCount, 3, {"X", "Y", "Z"}, "float");
    out += "        <vertices id=\"walker-vertices\">\n"
           "          <input semantic=\"POSITION\" source=\"#walker-positions\"/>\n"
           "          <input semantic=\"NORMAL\" source=\"#walker-normals\"/>\n        </vertices>\n"
           "        <triangles material=\"walker\" count=\"" +
           std::to_string(triangleCount) +
           "\">\n          <input semantic=\"VERTEX\" source=\"#walker-vertices\" offset=\"0\"/>\n          <p>" +
           triangles + "</p>\n        </triangles>\n      </mesh>\n    </geometry>\n  </library_geometries>\n";
    // The identity bind shape means the positions are already in the space the joints were bound
    // in.
    out += "  <library_controllers>\n    <controller id=\"walker-skin\">\n      <skin source=\"#walker-mesh\">\n"
           "        <bind_shape_matrix>" +
           std::string(IDENTITY) + "</bind_shape_matrix>\n";
    // The order must match the columns of RING_WEIGHTS, since v stores the column number as the
    // joint index. The names are also the sids of the joint nodes.
    out += source("walker-joints", "Root Mid Top", 3, 1, {"JOINT"}, "name", true);
    // Inverse bind matrices undo each joint's rest position in model space, hence -8 for Mid and
    // -16 for Top, though Top's node is only 8 above its parent.
    out += source("walker-bind-poses",
                  std::string(IDENTITY) + " " + translationZ(-2 * RING_STEP) + " " + translationZ(-4 * RING_STEP), 3,
                  16, {"TRANSFORM"}, "float4x4");
    out += source("walker-weights", weights, weightIndex, 1, {"WEIGHT"}, "float");
    out += "        <joints>\n          <input semantic=\"JOINT\" source=\"#walker-joints\"/>\n"
           "          <input semantic=\"INV_BIND_MATRIX\" source=\"#walker-bind-poses\"/>\n        </joints>\n"
           "        <vertex_weights count=\"" +
           std::to_string(vertexCount) +
           "\">\n          <input semantic=\"JOINT\" source=\"#walker-joints\" offset=\"0\"/>\n"
           "          <input semantic=\"WEIGHT\" source=\"#walker-weights\" offset=\"1\"/>\n"
           "          <vcount>" +
           vcount + "</vcount>\n          <v>" + v +
           "</v>\n        </vertex_weights>\n      </skin>\n    </controller>\n  </library_controllers>\n";
    out += "  <library_animations>\n  <animation id=\"sway\" name=\"sway\">\n";
    // Both joints get the same local offset and angles. Top inherits Mid's turn, so at the 20
    // degree key it is tilted 40 degrees in all.
    out += jointAnimation("Mid", 2 * RING_STEP);
    out += jointAnimation("Top", 2 * RING_STEP);
    out += "  </animation>\n  </library_animations>\n";
    // The nesting adds up the offsets: Mid at 8, Top at 8 + 8 = 16. The material symbol "walker"
    // ties the triangles to walker-material, and the skeleton element names the joint where the
    // search for the skin's joints starts.
    out += "  <library_visual_scenes>\n    <visual_scene id=\"Scene\" name=\"Scene\">\n"
           "      <node id=\"Armature\" name=\"Armature\" type=\"NODE\">\n"
           "        <node id=\"Root\" name=\"Root\" sid=\"Root\" type=\"JOINT\">\n"
           "          <matrix sid=\"transform\">" +
           std::string(IDENTITY) +
           "</matrix>\n"
           "          <node id=\"Mid\" name=\"Mid\" sid=\"Mid\" type=\"JOINT\">\n"
           "            <matrix sid=\"transform\">" +
           translationZ(2 * RING_STEP) +
           "</matrix>\n"
           "            <node id=\"Top\" name=\"Top\" sid=\"Top\" type=\"JOINT\">\n"
           "              <matrix sid=\"transform\">" +
           translationZ(2 * RING_STEP) +
           "</matrix>\n            </node>\n          </node>\n        </node>\n      </node>\n"
           "      <node id=\"Walker\" name=\"Walker\" type=\"NODE\">\n"
           "        <instance_controller url=\"#walker-skin\">\n          <skeleton>#Root</skeleton>\n"
           "          <bind_material>\n            <technique_common>\n"
           "              <instance_material symbol=\"walker\" target=\"#walker-material\"/>\n"
           "            </technique_common>\n          </bind_material>\n        </instance_controller>\n"
           "      </node>\n    </visual_scene>\n  </library_visual_scenes>\n"
           "  <scene>\n    <instance_visual_scene url=\"#Scene\"/>\n  </scene>\n</COLLADA>\n";
    return out;
}
