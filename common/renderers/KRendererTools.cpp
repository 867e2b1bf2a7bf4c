#include "KRendererTools.h"

#include "KArmature.h"
#include "KDisplay.h"
#include "KMesh.h"
#include "KMeshTools.h"
#include "KOCamera.h"
#include "KOEntity.h"
#include "KRenderingContext.h"
#include "KSubMesh.h"

void setUpFog(KRenderingContext* context, KOCamera* camera)
{
    float farDistance = camera->getClippingFar();
    float start = farDistance * 0.9999f;
    if (camera->hasFog())
    {
        context->enableFog();
        float fogStart = farDistance - camera->getFogDistance();
        if (fogStart < start)
            start = fogStart;
    }
    else
    {
        context->disableFog();
    }
    context->setFogColor(camera->getClearColor());
    context->setFogDistance(start, farDistance);
}

float getDepthKey(KOCamera* camera, const KVector3& point)
{
    KVector3 delta = point - camera->getTransformedPosition();
    if (camera->isOrtho())
    {
        KVector3 axis = camera->getUniformRotatedVector(KVector3(0.0f, 0.0f, -1.0f)).getNormalized();
        float along = delta.dotProduct(axis);
        return along * along;
    }
    return delta.getSquaredLength();
}

void animateEntityMesh(KOEntity* entity, KMesh* mesh)
{
    float frame = entity->getCurrentFrame();
    if (KArmature* armature = mesh->getArmature())
    {
        if (KArmatureAnim* armatureAnim = mesh->getArmatureAnim())
        {
            animateArmature(armature, armatureAnim, frame);
        }
        else
        {
            armature->processBonesLinking();
            armature->updateBonesSkinMatrix();
        }
    }
    if (KTexturesAnim* texturesAnim = mesh->getTexturesAnim())
        animateTextures(mesh, texturesAnim, frame);
    if (KMaterialsAnim* materialsAnim = mesh->getMaterialsAnim())
        animateMaterials(mesh, materialsAnim, frame);
}

bool isDisplayInRange(const KSubMesh* subMesh, const KDisplay* display)
{
    unsigned long long end = (unsigned long long)display->getBegin() + display->getSize();
    if (subMesh->getIndices())
        return end <= subMesh->getIndicesSize();
    return end <= subMesh->getVerticesSize();
}
