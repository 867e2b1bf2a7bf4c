// A frame of a scene holding a text of 1 MB on one line (the camera sees its start), drawn by the
// standard renderer, against the limit: the same frame with a text of 100 bytes. The text's
// layout is computed when its text or font changes, and glyphs the camera cannot see cost
// nothing to draw, so the long text costs about what the short one does. Ratio: long / short.
#include "BenchSceneBench.h"

#include <benchmark/benchmark.h>


#include "KCharacter.h"
#include "KEngine.h"
#include "KFont.h"
#include "KFontRef.h"
#include "KGLContext.h"
#include "KOCamera.h"
#include "KOText.h"
#include "KRenderer.h"
#include "KRenderers.h"
#include "KScene.h"

#include <memory>
#include <string>

namespace {

constexpr int SIZE = 256;
constexpr int FRAMES = 5;

struct Bench : kbench::SceneBench
{
    KFontRef* fontRef = nullptr;
    KOText* text = nullptr;
    std::string longText = std::string(1 << 20, 'a');
    std::string shortText = std::string(100, 'a');
    double shortSeconds = 0.0;

    bool open()
    {
        if (!openWindow(SIZE, SIZE, "text bench"))
            return false;

        // A font of one glyph, 'a': a square advancing by its own width.
        KFont* font = new KFont();
        font->setFontSize(16);
        font->setTextureWidth(256);
        font->setTextureHeight(256);
        font->setCharacter('a', KCharacter(1.0f, KVector2(0, 0), KVector2(0, 0), KVector2(16.0f / 256, 16.0f / 256)));
        fontRef = KFontRef::getNew(font, "bench.font");

        camera = scene->addNewCamera();
        camera->setPosition(KVector3(0, 0, 50));
        camera->setClippingFar(1000.0f);
        text = scene->addNewText(fontRef);
        text->setSize(2.0f);
        text->setPosition(KVector3(-10, 0, 0));
        scene->updateObjectsMatrices();
        renderer = createStandardRenderer();

        text->setText(shortText.c_str());
        shortSeconds = bestFrame(FRAMES);
        text->setText(longText.c_str());
        return true;
    }
};

void BM_OneMegabyteTextFrame(benchmark::State& state)
{
    Bench* bench = kbench::SceneBench::once<Bench>();
    kbench::runSceneBench(state, bench, bench ? bench->shortSeconds : 0.0, 3.0);
}

BENCHMARK(BM_OneMegabyteTextFrame)->UseManualTime()->Iterations(FRAMES)->Unit(benchmark::kMillisecond);

} // namespace
