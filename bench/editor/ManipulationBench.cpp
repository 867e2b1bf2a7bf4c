// Box select and frame selected at scale, each against a bare loop over the same data measured in
// the same run:
// - box select over 10,000 entities (Editor::selectInRectangle) against projecting their 10,000
//   bounding-box centres through the camera's matrices in a plain loop; goal within 2x;
// - frame selected on 100,000 selected entities (Editor::frameSelection) against one pass over
//   their bounding boxes (each box carried into the world, min and max kept); goal within 2x.
// The ratio is the best time of the editor's operation over the best time of its limit.
#include <benchmark/benchmark.h>

#include "Editor.h"
#include "EditorWindowState.h"

#include "KBox3d.h"
#include "KDisplay.h"
#include "KLevel.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOEntity.h"
#include "KScene.h"
#include "KSubMesh.h"

#include "BenchGLWindow.h"
#include "BenchSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
const int WIDTH = 640;
const int HEIGHT = 480;

// The editor on a GL context of its own; null without a display.
Editor* editorWithGl()
{
    static std::unique_ptr<kbench::GLWindow> window;
    static bool tried = false;
    if (!tried)
    {
        tried = true;
        window = kbench::GLWindow::open(64, 64, "manipulation bench");
    }
    return window ? Editor::getInstance() : nullptr;
}

// A unit box mesh of 12 triangles, shared by every entity.
KMeshRef* boxMesh()
{
    static KMeshRef* ref = nullptr;
    if (ref)
        return ref;
    KMesh* mesh = KMesh::getNew();
    mesh->allocMaterials(1);
    KMaterial* material = mesh->addNewMaterial();
    KSubMesh* sub = mesh->allocSubMeshs(1);
    KVector3* v = sub->allocVertices(8);
    for (int i = 0; i < 8; ++i)
        v[i] = KVector3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 1.0f : 0.0f);
    const unsigned short faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                      2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    unsigned short* indices = (unsigned short*)sub->allocIndices(36, K_USHORT);
    std::copy(faces, faces + 36, indices);
    sub->allocDisplays(1);
    sub->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, 36)->setMaterial(material);
    sub->getBoundingBox()->initFromPoints(v, 8);
    mesh->updateBoundingBox();
    ref = KMeshRef::getNew(mesh, "box.mesh");
    return ref;
}

// count entities on a square grid of the ground, spacing apart, in a fresh level; the camera at
// its home pose with a WIDTH x HEIGHT viewport.
KScene* fillScene(Editor* editor, int count, float spacing)
{
    editor->newLevel();
    editor->resetView();
    KScene* scene = editor->getLevel()->getCurrentScene();
    int side = (int)std::ceil(std::sqrt((double)count));
    for (int i = 0; i < count; ++i)
    {
        KOEntity* entity = scene->addNewEntity(boxMesh());
        entity->setPosition(KVector3((i % side - side / 2) * spacing, (i / side - side / 2) * spacing, 0.0f));
        entity->updateMatrix();
    }
    EditorWindowState::getInstance()->viewportWidth = WIDTH;
    EditorWindowState::getInstance()->viewportHeight = HEIGHT;
    KOCamera* camera = editor->getCamera();
    camera->setCurrentViewport(0, 0, WIDTH, HEIGHT);
    camera->updateCurrentMatrices();
    return scene;
}

void BM_BoxSelectTenThousand(benchmark::State& state)
{
    Editor* editor = editorWithGl();
    if (!editor)
    {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    KScene* scene = fillScene(editor, 10000, 2.0f);
    KOCamera* camera = editor->getCamera();
    const KVector2 corner1(100.0f, 80.0f), corner2(540.0f, 400.0f);

    // The limit: every bounding-box centre through the view and projection matrices to the window.
    KMatrix4x4 viewProjection = (*camera->getCurrentProjMatrix()) * (*camera->getCurrentViewMatrix());
    std::vector<double> limits;
    size_t bareInside = 0;
    for (int run = 0; run < 30; ++run)
        limits.push_back(kbench::seconds([&] {
            size_t inside = 0;
            for (unsigned int i = 0; i < scene->getObjectsNumber(); ++i)
            {
                KOEntity* entity = static_cast<KOEntity*>(scene->getObjectByIndex(i));
                KVector3 centre = (*entity->getMatrix()) * entity->getBoundingBox()->getCenter();
                KVector4 clip = viewProjection * KVector4(centre, 1.0f);
                if (clip.w <= 0.0f)
                    continue;
                float x = (clip.x / clip.w * 0.5f + 0.5f) * WIDTH;
                float y = HEIGHT - (clip.y / clip.w * 0.5f + 0.5f) * HEIGHT;
                if (x >= corner1.x && x <= corner2.x && y >= corner1.y && y <= corner2.y)
                    inside++;
            }
            bareInside = inside;
            benchmark::DoNotOptimize(inside);
        }));
    double limit = *std::min_element(limits.begin(), limits.end());

    double best = 1e30;
    for (auto _ : state)
    {
        double seconds = kbench::seconds([&] {
            editor->clearSelection();
            editor->selectInRectangle(scene, corner1, corner2, Editor::BOX_REPLACE);
        });
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    size_t selected = editor->getSelection().size();
    if (selected == 0 || (double)selected < bareInside * 0.99 || (double)selected > bareInside * 1.01 + 1)
        state.SkipWithError("box select and the bare loop disagree on what is inside");
    state.counters["selected"] = (double)selected;
    state.counters["limit_ms"] = limit * 1000.0;
    state.counters["ratio"] = best / limit;
    state.counters["goal"] = 2.0;
    editor->clearSelection();
}
BENCHMARK(BM_BoxSelectTenThousand)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_FrameSelectedHundredThousand(benchmark::State& state)
{
    Editor* editor = editorWithGl();
    if (!editor)
    {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    KScene* scene = fillScene(editor, 100000, 3.0f);
    std::vector<KObject3d*> all;
    for (unsigned int i = 0; i < scene->getObjectsNumber(); ++i)
        all.push_back(scene->getObjectByIndex(i));
    editor->setSelection(all);

    // The limit: one pass over the boxes, each carried into the world (centre and extents).
    std::vector<double> limits;
    KBox3d bare;
    for (int run = 0; run < 20; ++run)
        limits.push_back(kbench::seconds([&] {
            KVector3 lo(INFINITY, INFINITY, INFINITY), hi(-INFINITY, -INFINITY, -INFINITY);
            for (KObject3d* object : all)
            {
                const KMatrix4x4& m = *object->getMatrix();
                const KBox3d* box = static_cast<KOEntity*>(object)->getBoundingBox();
                KVector3 c = m * box->getCenter();
                KVector3 e = (box->max - box->min) * 0.5f;
                KVector3 w(std::fabs(m.entries[0]) * e.x + std::fabs(m.entries[4]) * e.y + std::fabs(m.entries[8]) * e.z,
                           std::fabs(m.entries[1]) * e.x + std::fabs(m.entries[5]) * e.y + std::fabs(m.entries[9]) * e.z,
                           std::fabs(m.entries[2]) * e.x + std::fabs(m.entries[6]) * e.y + std::fabs(m.entries[10]) * e.z);
                lo = KVector3(std::min(lo.x, c.x - w.x), std::min(lo.y, c.y - w.y), std::min(lo.z, c.z - w.z));
                hi = KVector3(std::max(hi.x, c.x + w.x), std::max(hi.y, c.y + w.y), std::max(hi.z, c.z + w.z));
            }
            bare = KBox3d(lo, hi);
            benchmark::DoNotOptimize(bare);
        }));
    double limit = *std::min_element(limits.begin(), limits.end());

    double best = 1e30;
    for (auto _ : state)
    {
        editor->resetView();
        editor->setSelection(all);
        double seconds = kbench::seconds([&] { editor->frameSelection(); });
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    KBox3d framed;
    if (!editor->getFramingBox(true, &framed) || (framed.max - bare.max).getLength() > 1e-3f ||
        (framed.min - bare.min).getLength() > 1e-3f)
        state.SkipWithError("frame selected framed another box than the bare pass");
    state.counters["objects"] = (double)all.size();
    state.counters["limit_ms"] = limit * 1000.0;
    state.counters["ratio"] = best / limit;
    state.counters["goal"] = 2.0;
    editor->clearSelection();
}
BENCHMARK(BM_FrameSelectedHundredThousand)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
}
