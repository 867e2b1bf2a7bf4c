// Scene drawing speed of the two renderers on the GL at hand (llvmpipe under Xvfb): 1,000
// entities of 1,000 triangles each and 8 lights, against the limit of this GL: the same
// 1,000,000 triangles, already in world space, in one vertex buffer drawn by one simple shader
// in one call. The ratio is renderer frame time / limit frame time, both measured in the run.
#include "BenchSceneBench.h"

#include <benchmark/benchmark.h>

#include "KDisplay.h"
#include "KEngine.h"
#include "KGLContext.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KOLight.h"
#include "KRenderers.h"
#include "KRenderer.h"
#include "KScene.h"
#include "KSubMesh.h"

#include <chrono>
#include <memory>
#include <vector>

namespace {

// Used for both the window size and the viewport, so the limit and the renderers fill the same
// number of pixels.
constexpr int SIZE = 256;
constexpr int ENTITIES_SIDE = 32; // 32 × 32 grid, the first 1,000 used
constexpr int ENTITIES = 1000;
constexpr int GRID = 25;          // 25 × 20 quads = 1,000 triangles per entity
constexpr int GRID_Y = 20;
// Timed frames: the limit keeps the best of this many, and both benchmarks use it as their
// iteration count.
constexpr int FRAMES = 5;

// A bumpy grid patch of GRID × GRID_Y quads, 0.8 units wide, in its local xy plane.
void fillPatch(std::vector<KVector3>* vertices, std::vector<KVector3>* normals, std::vector<unsigned short>* indices)
{
    // Both bounds are inclusive, so a patch has 26 x 21 = 546 vertices stored row by row. The
    // index arithmetic below relies on that order, and the highest index, 545, fits an unsigned
    // short.
    for (int y = 0; y <= GRID_Y; ++y)
        for (int x = 0; x <= GRID; ++x)
        {
            // x runs from -0.4 at column 0 to 0.4 at column 25. That is narrower than the 1-unit
            // step of entityPosition, so neighbouring patches do not overlap.
            float px = (float)x / GRID * 0.8f - 0.4f;
            float py = (float)y / GRID_Y * 0.8f - 0.4f;
            vertices->push_back(KVector3(px, py, 0.05f * (float)((x + y) % 2)));
            normals->push_back(KVector3(0, 0, 1));
        }
    for (int y = 0; y < GRID_Y; ++y)
        for (int x = 0; x < GRID; ++x)
        {
            // a and b lie on this row, c and d above them on the next. For x = 0, y = 1 they are
            // 26, 27, 52 and 53, giving triangles 26-27-53 and 26-53-52, both counter-clockwise
            // seen from +z.
            unsigned short a = (unsigned short)(y * (GRID + 1) + x);
            unsigned short b = (unsigned short)(a + 1);
            unsigned short c = (unsigned short)(a + GRID + 1);
            unsigned short d = (unsigned short)(c + 1);
            for (unsigned short i : {a, b, d, a, d, c})
                indices->push_back(i);
        }
}

// Lays entities one unit apart, row by row, on a grid centred on the origin. Entity 0 sits at
// (-15.5, -15.5); entity 999 is column 7 of row 31, at (-8.5, 15.5). The row comes from an integer
// division, so the cast has to stay outside it.
KVector3 entityPosition(int i)
{
    return KVector3((float)(i % ENTITIES_SIDE) - ENTITIES_SIDE * 0.5f + 0.5f,
                    (float)(i / ENTITIES_SIDE) - ENTITIES_SIDE * 0.5f + 0.5f, 0.0f);
}

// Holds the scene and the limit, which do not depend on the renderer; runRenderer plugs the
// renderer in for each benchmark.
struct Bench : kbench::SceneBench
{
    KMeshRef* meshRef = nullptr;
    double limitSeconds = 0.0;

    // The order matters: the scene and context are used once the window is open, and measureLimit
    // draws through the camera that buildScene creates.
    bool open()
    {
        if (!openWindow(SIZE, SIZE, "render bench"))
            return false;
        buildScene();
        limitSeconds = measureLimit();
        return true;
    }

    void buildScene()
    {
        std::vector<KVector3> vertices, normals;
        std::vector<unsigned short> indices;
        fillPatch(&vertices, &normals, &indices);
        KMesh* mesh = KMesh::getNew();
        mesh->allocMaterials(1);
        KMaterial* material = mesh->addNewMaterial();
        material->setSpecular(KVector3(0.3f, 0.3f, 0.3f));
        material->setShininess(16.0f);
        KSubMesh* subMesh = mesh->allocSubMeshs(1);
        std::copy(vertices.begin(), vertices.end(), subMesh->allocVertices((unsigned int)vertices.size()));
        std::copy(normals.begin(), normals.end(), subMesh->allocNormals((unsigned int)normals.size()));
        unsigned short* meshIndices = static_cast<unsigned short*>(subMesh->allocIndices((unsigned int)indices.size(), K_USHORT));
        std::copy(indices.begin(), indices.end(), meshIndices);
        subMesh->allocDisplays(1);
        subMesh->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, (unsigned int)indices.size())->setMaterial(material);
        // Boxes are passed upwards: first the submesh from its points, then the mesh, then each
        // entity from the mesh in the loop below.
        subMesh->getBoundingBox()->initFromPoints(vertices.data(), (unsigned int)vertices.size());
        mesh->updateBoundingBox();
        meshRef = KMeshRef::getNew(mesh, "patch.mesh");

        camera = scene->addNewCamera();
        camera->setPosition(KVector3(0, 0, 28));
        camera->setClippingFar(100.0f);
        for (int i = 0; i < ENTITIES; ++i)
        {
            KOEntity* entity = scene->addNewEntity(meshRef);
            entity->updateBoundingBoxFromMesh();
            entity->setPosition(entityPosition(i));
        }
        for (int l = 0; l < 8; ++l)
        {
            KOLight* light = scene->addNewLight();
            // Two rows of four lights: x is -12, -4, 4 or 12 and y is -8 or 8. Light 5, for
            // instance, is at (-4, 8, 4). With a radius of 12 and a step of 8, neighbouring lights
            // overlap.
            light->setPosition(KVector3((float)(l % 4) * 8.0f - 12.0f, (float)(l / 4) * 16.0f - 8.0f, 4.0f));
            light->setRadius(12.0f);
        }
        scene->updateObjectsMatrices();
    }

    // The same triangles, pre-transformed, in one buffer with one shader and one draw.
    double measureLimit()
    {
        std::vector<KVector3> vertices, normals, world;
        std::vector<unsigned short> indices;
        fillPatch(&vertices, &normals, &indices);
        // Indices are expanded into plain vertices: 1,000 entities x 3,000 indices = 3,000,000
        // vertices. Entities are only translated, so adding the position is enough to reach world
        // space.
        world.reserve((size_t)ENTITIES * indices.size());
        for (int i = 0; i < ENTITIES; ++i)
            for (unsigned short index : indices)
                world.push_back(vertices[index] + entityPosition(i));

        const char* vs = "#version 120\nattribute vec3 Vertex;\nuniform mat4 ProjModelViewMatrix;\n"
                         "void main(void){ gl_Position = ProjModelViewMatrix * vec4(Vertex, 1.0); }\n";
        const char* fs = "#version 120\nvoid main(void){ gl_FragColor = vec4(1.0, 0.5, 0.2, 1.0); }\n";
        unsigned int vertexShader = 0, fragmentShader = 0, program = 0, buffer = 0;
        context->createVertexShader(&vertexShader);
        context->compileShader(vertexShader, vs);
        context->createFragmentShader(&fragmentShader);
        context->compileShader(fragmentShader, fs);
        context->createProgram(&program, vertexShader, fragmentShader);
        context->createBuffer(&buffer);
        context->bindBuffer(K_VERTEX_BUFFER, buffer);
        context->setBufferData(K_VERTEX_BUFFER, world.data(), world.size() * sizeof(KVector3), K_BUFFER_STATIC);

        double best = 1e30;
        // One frame more than is timed: frame 0 is drawn but not counted, which keeps first-use
        // costs out of the best time.
        for (int frame = 0; frame < FRAMES + 1; ++frame)
        {
            auto start = std::chrono::steady_clock::now();
            // Clearing and camera setup are inside the timed part, and the camera must be enabled
            // before its current matrices are read.
            prepareFrame();
            KMatrix4x4 projModelView = *camera->getCurrentProjMatrix() * *camera->getCurrentViewMatrix();
            context->bindProgram(program);
            context->sendUniformMatrix(program, "ProjModelViewMatrix", &projModelView, 1, false);
            int location = -1;
            context->getAttribLocation(program, "Vertex", &location);
            context->bindBuffer(K_VERTEX_BUFFER, buffer);
            context->enableAttribArray((unsigned int)location);
            context->setAttribPointer((unsigned int)location, K_FLOAT, 3, nullptr, false);
            context->drawArrays(K_PRIMITIVE_TRIANGLES, 0, (unsigned int)world.size());
            context->disableAttribArray((unsigned int)location);
            context->bindBuffer(K_VERTEX_BUFFER, 0);
            context->bindProgram(0);
            // Waits until the GL has finished drawing; without it the clock could stop while
            // commands are still queued.
            glFinish();
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (frame > 0 && seconds < best)
                best = seconds;
        }
        context->deleteBuffer(buffer);
        context->deleteProgram(program);
        context->deleteShader(vertexShader);
        context->deleteShader(fragmentShader);
        return best;
    }

    void prepareFrame()
    {
        context->setViewport(0, 0, SIZE, SIZE);
        context->enableDepthTest();
        // A GL depth clear obeys the depth mask, so writing must be on before the clear or old
        // depths would remain.
        context->setDepthMask(true);
        context->clear(K_COLOR_BUFFER | K_DEPTH_BUFFER);
        camera->enable();
    }
};

// Creates the renderer for this run only and destroys it afterwards, so the next benchmark can
// install its own in the bench. A null bench is still handed to runSceneBench, with a limit of 0,
// and no renderer is created.
void runRenderer(benchmark::State& state, KRenderer* (*create)(), double goal)
{
    Bench* bench = kbench::SceneBench::once<Bench>();
    if (bench)
        bench->renderer = create();
    kbench::runSceneBench(state, bench, bench ? bench->limitSeconds : 0.0, goal);
    if (bench)
    {
        bench->renderer->destroy();
        bench->renderer = nullptr;
    }
}

void BM_FixedRenderer(benchmark::State& state) { runRenderer(state, createFixedRenderer, 2.0); }
void BM_StandardRenderer(benchmark::State& state) { runRenderer(state, createStandardRenderer, 3.0); }

BENCHMARK(BM_FixedRenderer)->UseManualTime()->Iterations(FRAMES)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardRenderer)->UseManualTime()->Iterations(FRAMES)->Unit(benchmark::kMillisecond);

} // namespace
