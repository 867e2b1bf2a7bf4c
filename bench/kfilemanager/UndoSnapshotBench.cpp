// An undo snapshot (the level writer run on the whole level) of a 10,000-object level, against
// the limit: the simplest fast writer of the same text, formatting every number with
// std::to_chars into one buffer written by one fwrite (goal 1.3x). Both are timed in every
// iteration; the reported ratio is median(snapshot) / median(limit). The limit's text is checked
// against the level writer's (same_text 1).
// Also the level reader (what every undo and redo costs) on the same file, against a bare
// pugixml parse of the same bytes; the goal of 3x is our own.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "KEngine.h"
#include "KLevel.h"
#include "KLevelFile.h"
#include "KOCamera.h"
#include "KOLight.h"
#include "KOText.h"
#include "KScene.h"
#include "KVector3.h"
#include "KVector4.h"

#include <pugixml.hpp>

namespace {

using kbench::median;

// Builds one synthetic level in memory and uses it for two timings: saving it and loading it back.
// The save benchmark first proves that PlainWriter gives the same bytes as the real writer, then
// times the two one after the other in each round. The load benchmark writes the level once,
// destroys it, and reads the file repeatedly into a second level. In both, the engine singleton
// must point at the level before it is filled and be reset to null before that level goes out of
// scope. The object count here is also what the load check expects.
constexpr int OBJECTS = 10000;

// Kinds rotate with i % 3, giving 3,334 lights, 3,333 cameras and 3,333 texts. Names and
// transforms come from i alone, so every run writes the same level: object 7 is a camera at (3.5,
// 1.75, 1) with a z rotation of 7 degrees.
void fillLevel(KLevel* level)
{
    KScene* scene = level->addNewScene();
    scene->setName("Scene-1");
    for (int i = 0; i < OBJECTS; i++)
    {
        KObject3d* object = nullptr;
        switch (i % 3)
        {
        case 0: object = scene->addNewLight(); break;
        case 1: object = scene->addNewCamera(); break;
        default: object = scene->addNewText(nullptr); break;
        }
        object->setName(("Object" + std::to_string(i)).c_str());
        object->setPosition(KVector3(i * 0.5f, i * 0.25f, 1.0f));
        object->setEulerRotation(KVector3(10.0f, 20.0f, float(i % 360)));
    }
}

// The limit's writer: the level file's text for lights, cameras and texts without behaviours or
// files, straight into one string.
class PlainWriter
{
public:
    // The returned reference points at the writer's own buffer, so it holds only until the next
    // call. Keeping one writer across iterations lets the string reuse the memory it has already
    // grown to.
    const std::string& write(KLevel* level)
    {
        m_out.clear();
        m_out += "<Korvane version=\"3.0\">\n\n<Level>\n\n\t<properties currentScene=\"";
        // The cast picks the integer overload of number; the float one would add six decimals.
        number((int)level->getCurrentSceneId());
        m_out += "\" />\n\n";
        for (unsigned int i = 0; i < level->getScenesNumber(); i++)
            scene(level->getSceneByIndex(i));
        m_out += "\n</Level>\n\n</Korvane>";
        return m_out;
    }

private:
    // Sixteen bytes are enough: the longest int, -2147483648, takes 11 characters. to_chars adds
    // no terminating zero, so the text is appended as a range ending at the returned pointer.
    void number(int value)
    {
        char buffer[16];
        m_out.append(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
    }
    // Fixed notation with six decimals on the value widened to double gives the digits printf's %f
    // would, so 0.25f becomes 0.250000. The largest float needs 39 digits before the point, 47
    // characters with sign and decimals, which fits the buffer.
    void number(float value)
    {
        char buffer[64];
        m_out.append(buffer, std::to_chars(buffer, buffer + sizeof(buffer), (double)value, std::chars_format::fixed, 6).ptr);
    }
    // One attribute per line. With last set, the line also ends the element that open left
    // unfinished, so exactly one attribute of each element may pass true.
    void floatLine(const char* name, float value, bool last = false)
    {
        m_out += "\t\t\t\t";
        m_out += name;
        m_out += "=\"";
        number(value);
        m_out += last ? "\" />\n" : "\"\n";
    }
    void vectorLine(const char* name, const KVector3& v, bool last = false)
    {
        m_out += "\t\t\t\t";
        m_out += name;
        m_out += "=\"";
        number(v.x);
        m_out += ' ';
        number(v.y);
        m_out += ' ';
        number(v.z);
        m_out += last ? "\" />\n" : "\"\n";
    }
    void boolLine(const char* name, bool value, bool last = false)
    {
        m_out += "\t\t\t\t";
        m_out += name;
        m_out += value ? "=\"true" : "=\"false";
        m_out += last ? "\" />\n" : "\"\n";
    }
    // Stops inside the start tag of properties, after the transform is complete. The caller must
    // add the attributes and end the tag itself, either through a line helper with last set or by
    // hand as the texts do. The name is copied without XML escaping, which suits the plain names
    // fillLevel gives.
    void open(const char* element, KObject3d* object)
    {
        m_out += "\t\t<";
        m_out += element;
        m_out += " name=\"";
        m_out += object->getName();
        m_out += "\">\n\t\t\t<active value=\"";
        m_out += object->isActive() ? "true" : "false";
        m_out += "\" />\n\t\t\t<transform \n";
        vectorLine("position", object->getPosition());
        vectorLine("rotation", object->getEulerRotation());
        vectorLine("scale", object->getScale(), true);
        m_out += "\t\t\t<properties \n";
    }
    // Ends only the object's outer element; the properties tag must already be closed by then.
    void close(const char* element)
    {
        m_out += "\t\t</";
        m_out += element;
        m_out += ">\n";
    }
    // Objects come out grouped by kind, all lights, then cameras, then texts, not in the mixed
    // order fillLevel made them. The attribute order within each kind matters too, because the
    // result is compared byte for byte.
    void scene(KScene* scene)
    {
        m_out += "\t<Scene name=\"";
        m_out += scene->getName();
        m_out += "\">\n\n\t\t<properties \n\t\t\tdata=\"Static\"\n\t\t\tgravity=\"";
        number(scene->getGravity().x);
        m_out += ' ';
        number(scene->getGravity().y);
        m_out += ' ';
        number(scene->getGravity().z);
        m_out += "\" />\n\n";
        for (unsigned int i = 0; i < scene->getLightsNumber(); i++)
        {
            KOLight* light = scene->getLightByIndex(i);
            open("Light", light);
            floatLine("radius", light->getRadius());
            vectorLine("color", light->getColor());
            floatLine("intensity", light->getIntensity());
            floatLine("spotAngle", light->getSpotAngle());
            floatLine("spotExponent", light->getSpotExponent());
            // A constant, not read from the light, so this writer fits only lights whose shadow
            // attribute is false.
            boolLine("shadow", false, true);
            close("Light");
        }
        for (unsigned int i = 0; i < scene->getCamerasNumber(); i++)
        {
            KOCamera* camera = scene->getCameraByIndex(i);
            open("Camera", camera);
            vectorLine("clearColor", camera->getClearColor());
            boolLine("ortho", camera->isOrtho());
            floatLine("fov", camera->getFov());
            floatLine("clippingNear", camera->getClippingNear());
            floatLine("clippingFar", camera->getClippingFar());
            boolLine("fog", camera->hasFog());
            floatLine("fogDistance", camera->getFogDistance(), true);
            close("Camera");
        }
        // Indexed directly by the text's align value, so the order must follow those values and
        // they must stay within 0 to 2.
        static const char* const ALIGN[3] = {"Left", "Right", "Center"};
        for (unsigned int i = 0; i < scene->getTextsNumber(); i++)
        {
            KOText* text = scene->getTextByIndex(i);
            open("Text", text);
            floatLine("size", text->getSize());
            m_out += "\t\t\t\talign=\"";
            m_out += ALIGN[text->getAlign()];
            m_out += "\"\n\t\t\t\tcolor=\"";
            const KVector4& c = text->getColor();
            // The first three components each take a trailing space and w is written after the
            // loop without one, so the attribute does not end in a blank.
            for (float value : {c.x, c.y, c.z})
            {
                number(value);
                m_out += ' ';
            }
            number(c.w);
            m_out += "\" />\n\t\t\t<textData>\n\t\t\t\t<![CDATA[";
            // Inside CDATA the text needs no escaping, as long as it does not contain the closing
            // ]]> itself.
            m_out += text->getText();
            m_out += "]]>\n\t\t\t</textData>\n";
            close("Text");
        }
        m_out += "\n\t</Scene>\n";
    }

    std::string m_out;
};

void BM_UndoSnapshot(benchmark::State& state)
{
    // mkdtemp writes the unique suffix into this array, so it must be writable and not a string
    // literal.
    char dirTemplate[] = "/tmp/korvane-undo-bench-XXXXXX";
    std::string dir = mkdtemp(dirTemplate);
    std::string snapshot = dir + "/0.level";
    std::string plain = dir + "/plain.level";

    KLevel level;
    KEngine::getInstance()->setLevel(&level);
    fillLevel(&level);
    xmlLevelSave(&level, snapshot.c_str());
    std::ifstream in(snapshot, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    PlainWriter writer;
    // Compared once before the loop, so the check costs nothing in the timings. A mismatch does
    // not stop the run; it shows as same_text 0.
    const bool sameText = writer.write(&level) == text;
    // With the variable set, both texts are kept for a diff. They go one level above the scratch
    // directory, because that directory is removed at the end and rmdir needs it empty.
    if (!sameText && std::getenv("KORVANE_BENCH_DUMP"))
    {
        std::ofstream(dir + "/../korvane-plain.level", std::ios::binary) << writer.write(&level);
        std::ofstream(dir + "/../korvane-snapshot.level", std::ios::binary) << text;
    }

    std::vector<double> snapshotTimes, limitTimes;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        // Snapshots are scratch files: the editor writes them without the disk sync.
        bool saved = xmlLevelSave(&level, snapshot.c_str(), false);
        auto t1 = std::chrono::steady_clock::now();
        // The limit pays for formatting as well as for opening, writing and closing its file, the
        // same work a save has to do.
        const std::string& plainText = writer.write(&level);
        FILE* file = std::fopen(plain.c_str(), "wb");
        std::fwrite(plainText.data(), 1, plainText.size(), file);
        std::fclose(file);
        auto t2 = std::chrono::steady_clock::now();
        // Tested after t2, so that the check falls in neither measured span.
        if (!saved)
            state.SkipWithError("the level could not be written");
        snapshotTimes.push_back(std::chrono::duration<double>(t1 - t0).count());
        limitTimes.push_back(std::chrono::duration<double>(t2 - t1).count());
        // Only the snapshot's time is reported as the iteration time; the limit shows up through
        // the counters alone.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    double limit = median(limitTimes);
    // A zero median gives ratio 0 instead of a division by zero. A snapshot median of 13 ms
    // against a limit of 10 ms reads as 1.3.
    state.counters["ratio"] = limit > 0.0 ? median(snapshotTimes) / limit : 0.0;
    state.counters["goal"] = 1.3;
    state.counters["limit_ms"] = limit * 1e3;
    state.counters["bytes"] = double(text.size());
    state.counters["same_text"] = sameText ? 1.0 : 0.0;

    // The level is a local, so the engine has to let go of its pointer before the function
    // returns.
    KEngine::getInstance()->setLevel(nullptr);
    unlink(snapshot.c_str());
    unlink(plain.c_str());
    rmdir(dir.c_str());
}

void BM_LevelLoad(benchmark::State& state)
{
    char dirTemplate[] = "/tmp/korvane-level-bench-XXXXXX";
    std::string dir = mkdtemp(dirTemplate);
    std::string path = dir + "/level.level";
    {
        // The inner scope destroys the source level before any load is timed, leaving only its
        // file. The engine's pointer is cleared first, while the level still exists.
        KLevel source;
        KEngine::getInstance()->setLevel(&source);
        fillLevel(&source);
        xmlLevelSave(&source, path.c_str(), false);
        KEngine::getInstance()->setLevel(nullptr);
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();

    KLevel level;
    KEngine::getInstance()->setLevel(&level);
    std::vector<double> loadTimes, limitTimes;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        bool loaded = xmlLevelLoad(path.c_str(), &level, false);
        auto t1 = std::chrono::steady_clock::now();
        // In-place parsing changes the buffer, so each round needs a fresh copy, and making it
        // counts towards the limit. The copy is declared before the document because the parsed
        // nodes point into it and must be destroyed first.
        std::string copy = text;
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer_inplace(&copy[0], copy.size()));
        auto t2 = std::chrono::steady_clock::now();
        // The same level object is loaded into each time, so the exact counts also catch a load
        // that adds to the previous contents instead of replacing them.
        if (!loaded || level.getScenesNumber() != 1 || level.getSceneByIndex(0)->getObjectsNumber() != OBJECTS)
            state.SkipWithError("the level did not load");
        loadTimes.push_back(std::chrono::duration<double>(t1 - t0).count());
        limitTimes.push_back(std::chrono::duration<double>(t2 - t1).count());
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    double limit = median(limitTimes);
    state.counters["ratio"] = limit > 0.0 ? median(loadTimes) / limit : 0.0;
    state.counters["goal"] = 3.0;
    state.counters["limit_ms"] = limit * 1e3;

    KEngine::getInstance()->setLevel(nullptr);
    unlink(path.c_str());
    rmdir(dir.c_str());
}

} // namespace

// Manual time makes the value given to SetIterationTime count towards the two-second minimum. The
// limit's share comes on top, so the real run is longer.
BENCHMARK(BM_LevelLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_UndoSnapshot)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
