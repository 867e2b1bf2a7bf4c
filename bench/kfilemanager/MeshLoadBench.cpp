// xmlMeshLoad of a mesh file of 100,000 vertices, normals and texture coordinates and 300,000
// indices, against two limits measured on the same bytes in the same run:
// - the parse and walk: reading the file, a pugixml parse and a std::from_chars conversion of
//   every number into plain arrays (what any reader of this format must at least do), goal 1.5x;
// - TinyXML's parse of the same file (the parser editors of this kind used to take): the loader
//   should take at most a fifth of its time (reported as loader / TinyXML, goal 0.2).
// Each iteration times the loader and the limits; ratios are median over median.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <pugixml.hpp>
#ifdef KORVANE_HAVE_TINYXML
#include <tinyxml.h>
#endif

#include "KDisplay.h"
#include "KMesh.h"
#include "KMeshFile.h"
#include "KSubMesh.h"
#include "KVector2.h"
#include "KVector3.h"

namespace {

using kbench::median;
using kbench::seconds;

constexpr unsigned int VERTICES = 100000;
constexpr unsigned int INDICES = 300000;

std::string makeMeshFile()
{
    std::string path = "/tmp/korvane-meshbench-" + std::to_string(getpid()) + ".mesh";
    KMesh* mesh = KMesh::getNew();
    KSubMesh* subMesh = mesh->allocSubMeshs(1);
    KVector3* v = subMesh->allocVertices(VERTICES);
    KVector3* n = subMesh->allocNormals(VERTICES);
    KVector2* t = subMesh->allocTexCoords(VERTICES);
    for (unsigned int i = 0; i < VERTICES; i++)
    {
        v[i] = KVector3((float)(i % 317) * 0.37f, (float)(i % 211) * -1.3f, (float)i * 0.001f);
        n[i] = KVector3((float)(i % 7), 1.0f, (float)(i % 5)).getNormalized();
        t[i] = KVector2((float)(i % 100) / 100.0f, (float)(i % 73) / 73.0f);
    }
    subMesh->setMapChannelOffset(0, 0);
    unsigned int* indices = (unsigned int*)subMesh->allocIndices(INDICES, K_UINT);
    for (unsigned int i = 0; i < INDICES; i++)
        indices[i] = (i * 7919u) % VERTICES;
    subMesh->allocDisplays(1);
    subMesh->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, INDICES);
    xmlMeshSave(path.c_str(), mesh);
    mesh->destroy();
    return path;
}

std::string readBytes(const std::string& path)
{
    std::string bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    fseek(file, 0, SEEK_END);
    bytes.resize((size_t)ftell(file));
    fseek(file, 0, SEEK_SET);
    size_t got = fread(&bytes[0], 1, bytes.size(), file);
    bytes.resize(got);
    fclose(file);
    return bytes;
}

float number(const pugi::xml_node& node, const char* name)
{
    const char* text = node.attribute(name).value();
    float value = 0.0f;
    std::from_chars(text, text + strlen(text), value);
    return value;
}

// The limit: parse, then every number into arrays.
size_t parseAndWalk(const std::string& path, std::vector<float>* floats, std::vector<unsigned int>* ints)
{
    std::string bytes = readBytes(path);
    pugi::xml_document document;
    document.load_buffer_inplace(&bytes[0], bytes.size());
    floats->clear();
    ints->clear();
    pugi::xml_node subMesh = document.child("Korvane").child("Mesh").child("SubMeshs").child("SubMesh");
    for (pugi::xml_node e : subMesh.child("Vertices").children("vertex"))
    {
        floats->push_back(number(e, "x"));
        floats->push_back(number(e, "y"));
        floats->push_back(number(e, "z"));
    }
    for (pugi::xml_node e : subMesh.child("Normals").children("normal"))
    {
        floats->push_back(number(e, "x"));
        floats->push_back(number(e, "y"));
        floats->push_back(number(e, "z"));
    }
    for (pugi::xml_node e : subMesh.child("TexCoords").children("texCoord"))
    {
        floats->push_back(number(e, "x"));
        floats->push_back(number(e, "y"));
    }
    for (pugi::xml_node e : subMesh.child("Indices").children("index"))
    {
        const char* text = e.attribute("value").value();
        unsigned int value = 0;
        std::from_chars(text, text + strlen(text), value);
        ints->push_back(value);
    }
    return floats->size() + ints->size();
}

#ifdef KORVANE_HAVE_TINYXML
bool tinyXmlParse(const std::string& path)
{
    TiXmlDocument document;
    return document.LoadFile(path.c_str());
}
#endif

struct Timings
{
    std::vector<double> loader, walk, tinyxml;
    bool withTinyXml = false;
};

// The generated file, removed at exit.
struct MeshFile
{
    std::string path = makeMeshFile();
    ~MeshFile() { remove(path.c_str()); }
};

void run(benchmark::State& state, Timings* timings)
{
    static const MeshFile file;
    const std::string& path = file.path;
    std::vector<float> floats;
    std::vector<unsigned int> ints;
    for (auto _ : state)
    {
        KMesh* mesh = KMesh::getNew();
        double loader = seconds([&] { benchmark::DoNotOptimize(xmlMeshLoad(path.c_str(), mesh)); });
        if (mesh->getSubMeshsNumber() != 1 || mesh->getSubMesh(0)->getIndicesSize() != INDICES)
            state.SkipWithError("mesh did not load");
        mesh->destroy();
        double walk = seconds([&] { benchmark::DoNotOptimize(parseAndWalk(path, &floats, &ints)); });
#ifdef KORVANE_HAVE_TINYXML
        if (timings->withTinyXml)
            timings->tinyxml.push_back(seconds([&] { benchmark::DoNotOptimize(tinyXmlParse(path)); }));
#endif
        timings->loader.push_back(loader);
        timings->walk.push_back(walk);
        state.SetIterationTime(loader);
    }
}

void BM_XmlMeshLoadAgainstParseAndWalk(benchmark::State& state)
{
    Timings timings;
    run(state, &timings);
    double limit = median(timings.walk);
    state.counters["ratio"] = limit > 0.0 ? median(timings.loader) / limit : 0.0;
    state.counters["goal"] = 1.5;
    state.counters["limit_ms"] = limit * 1e3;
}

#ifdef KORVANE_HAVE_TINYXML
void BM_XmlMeshLoadAgainstTinyXmlParse(benchmark::State& state)
{
    Timings timings;
    timings.withTinyXml = true;
    run(state, &timings);
    double tinyxml = median(timings.tinyxml);
    state.counters["ratio"] = tinyxml > 0.0 ? median(timings.loader) / tinyxml : 0.0;
    state.counters["goal"] = 0.2;
    state.counters["tinyxml_ms"] = tinyxml * 1e3;
}
#endif

} // namespace

#ifdef KORVANE_HAVE_TINYXML
BENCHMARK(BM_XmlMeshLoadAgainstTinyXmlParse)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif
BENCHMARK(BM_XmlMeshLoadAgainstParseAndWalk)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
