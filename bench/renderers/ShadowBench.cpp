// A frame of a shadowed spot light over a floor, the level that once took over a minute for its
// first frame on llvmpipe: a spot light at (0, -2, 4) turned 60 degrees about x, shadowQuality
// 512, shadowBlur 1.5; a camera at (0, -25, 12) turned the same way; a 2 x 2 x 2 cube scaled to a
// 40 x 40 x 0.2 floor. The limit is the same frame with the light's shadow off, measured in the
// same run; the ratio is shadow-on frame time / shadow-off frame time (640 x 480).
#include "BenchSceneBench.h"

#include <benchmark/benchmark.h>

#include "BoxSubMesh.h"

#include "KEngine.h"
#include "KGLContext.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KRenderer.h"
#include "KRenderers.h"
#include "KScene.h"
#include "KSubMesh.h"

#include <memory>

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int FRAMES = 5;

struct Bench : kbench::SceneBench
{
    KOLight* light = nullptr;
    double shadowOffSeconds = 0.0;

    bool open()
    {
        if (!openWindow(WIDTH, HEIGHT, "shadow bench"))
            return false;
        buildScene();
        renderer = createStandardRenderer();
        light->castShadow(false);
        shadowOffSeconds = bestFrame(FRAMES);
        light->castShadow(true);
        return true;
    }

    void buildScene()
    {
        KMesh* mesh = KMesh::getNew();
        mesh->allocMaterials(1);
        KMaterial* material = mesh->addNewMaterial();
        ktest::fillBoxSubMesh(mesh->allocSubMeshs(1), KVector3(1, 1, 1), material, false);
        mesh->updateBoundingBox();
        KMeshRef* meshRef = KMeshRef::getNew(mesh, "cube.mesh");

        camera = scene->addNewCamera();
        camera->setPosition(KVector3(0, -25, 12));
        camera->setEulerRotation(KVector3(60, 0, 0));
        camera->setClippingNear(1.0f);
        camera->setClippingFar(1000.0f);
        light = scene->addNewLight();
        light->setPosition(KVector3(0, -2, 4));
        light->setEulerRotation(KVector3(60, 0, 0));
        light->setSpotAngle(45);
        light->setShadowQuality(512);
        light->setShadowBlur(1.5f);
        light->setRadius(100);
        KOEntity* floor = scene->addNewEntity(meshRef);
        floor->updateBoundingBoxFromMesh();
        floor->setScale(KVector3(20, 20, 0.1f));
        scene->updateObjectsMatrices();
    }
};

void BM_ShadowedSpotOverFloor(benchmark::State& state)
{
    Bench* bench = kbench::SceneBench::once<Bench>();
    kbench::runSceneBench(state, bench, bench ? bench->shadowOffSeconds : 0.0, 3.0);
}

BENCHMARK(BM_ShadowedSpotOverFloor)->UseManualTime()->Iterations(FRAMES)->Unit(benchmark::kMillisecond);

} // namespace
