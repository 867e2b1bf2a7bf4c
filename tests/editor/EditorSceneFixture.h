// Fixture of the selection, transform and drawing tests: the shared editor (real GL) with an
// empty current scene, the editor camera at its home pose and a 640 x 480 viewport, plus small
// meshes built in memory (each owned by the fixture and freed after the scene's objects).
#pragma once

#include "EditorTestSupport.h"

#include "KDisplay.h"
#include "KEngine.h"
#include "KLevel.h"
#include "KMaterial.h"
#include "KMesh.h"
#include "KMeshRef.h"
#include "KOEntity.h"
#include "KScene.h"
#include "KSubMesh.h"

#include "EditorWindowState.h"
#include "MouseState.h"

#include <gtest/gtest.h>

#include <vector>

class EditorSceneTest : public ::testing::Test
{
protected:
    static constexpr int WIDTH = 640;
    static constexpr int HEIGHT = 480;

    void SetUp() override
    {
        EDTEST_REQUIRE_GL();
        ed = edtest::editor();
        ASSERT_NE(ed, nullptr);
        ed->newLevel();
        scene = ed->getLevel()->getCurrentScene();
        ASSERT_NE(scene, nullptr);
        ed->resetView();
        ed->setTransformMode(TRANSFORM_TRANSLATE);
        ed->setPickedAxis(0);
        EditorWindowState* state = EditorWindowState::getInstance();
        state->viewportWidth = WIDTH;
        state->viewportHeight = HEIGHT;
        KOCamera* camera = ed->getCamera();
        camera->setCurrentViewport(0, 0, WIDTH, HEIGHT);
        camera->updateCurrentMatrices();
        for (int i = GUI_X; i <= GUI_Z; ++i)
            ed->getGuiEntity((GuiEntity)i)->setVisible(true);
    }

    void TearDown() override
    {
        if (!ed)
            return;
        ed->clearSelection();
        if (scene)
            scene->clearObjects();
        for (KMeshRef* ref : refs)
            ref->destroy();
        refs.clear();
    }

    // A mesh of triangles (consecutive vertex triples, 16-bit indices) in one display.
    KMeshRef* makeMesh(const std::vector<KVector3>& vertices, K_CULL_MODES cull = K_CULL_BACK)
    {
        KMesh* mesh = KMesh::getNew();
        mesh->allocMaterials(1);
        KMaterial* material = mesh->addNewMaterial();
        KSubMesh* sub = mesh->allocSubMeshs(1);
        KVector3* v = sub->allocVertices((unsigned int)vertices.size());
        unsigned short* indices = (unsigned short*)sub->allocIndices((unsigned int)vertices.size(), K_USHORT);
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            v[i] = vertices[i];
            indices[i] = (unsigned short)i;
        }
        sub->allocDisplays(1);
        KDisplay* display = sub->addNewDisplay(K_PRIMITIVE_TRIANGLES, 0, (unsigned int)vertices.size());
        display->setMaterial(material);
        display->setCullMode(cull);
        sub->getBoundingBox()->initFromPoints(v, (unsigned int)vertices.size());
        mesh->updateBoundingBox();
        KMeshRef* ref = KMeshRef::getNew(mesh, "test.mesh");
        refs.push_back(ref);
        return ref;
    }

    // A square of side size centred on the origin in the plane z = 0, facing +Z (or -Z).
    KMeshRef* makeSquare(float size, bool facingUp = true, K_CULL_MODES cull = K_CULL_BACK)
    {
        float h = size * 0.5f;
        KVector3 a(-h, -h, 0.0f), b(h, -h, 0.0f), c(h, h, 0.0f), d(-h, h, 0.0f);
        if (facingUp)
            return makeMesh({a, b, c, a, c, d}, cull);
        return makeMesh({a, c, b, a, d, c}, cull);
    }

    KOEntity* addEntity(KMeshRef* ref, const KVector3& position)
    {
        KOEntity* entity = scene->addNewEntity(ref);
        entity->setPosition(position);
        entity->updateMatrix();
        return entity;
    }

    // The ray of the editor camera through a world point, to the far distance.
    void rayThrough(const KVector3& point, KVector3* start, KVector3* end) const
    {
        KOCamera* camera = ed->getCamera();
        *start = camera->getTransformedPosition();
        *end = *start + (point - *start).getNormalized() * (camera->getClippingFar() - camera->getClippingNear());
    }

    // Puts the mouse (MouseState, origin top left) where the world point shows.
    void mouseAt(const KVector3& point)
    {
        KVector3 window = ed->getCamera()->getProjectedPoint(point);
        mouseTo(window.x, HEIGHT - window.y);
    }
    static void mouseTo(float x, float y)
    {
        MouseState::getInstance()->update(x, y);
    }

    Editor* ed = nullptr;
    KScene* scene = nullptr;
    std::vector<KMeshRef*> refs;
};
