// Drawing a skeleton: its slots in draw order, regions as quads and meshes
// as triangles, through the element's mask when it has one.
#include "SceneObjects/Spine/SpineAnimation.h"

#include "Core/HoMessages.h"
#include "Core/HoTexture.h"
#include "Core/HoTextureBatch.h"
#include "Kit/KGraphic.h"
#include "Kit/Skeleton/SpineSkeleton.h"
#include "SceneObjects/HoSceneDraw.h"

#include <string>

void SpineAnimation::applyBlendMode(KGraphic& picture)
{
    // Selectors: 0 blends by alpha, 1 adds, 2 multiplies.
    switch (blendSelector) {
    case 0:
        picture.setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE_MINUS_SRC_ALPHA);
        break;
    case 1:
        picture.setBlendFactors(K_BLEND_SRC_ALPHA, K_BLEND_ONE);
        break;
    case 2:
        picture.setBlendFactors(K_BLEND_DST_COLOR, K_BLEND_ONE_MINUS_SRC_ALPHA);
        break;
    default:
        break;
    }
}

void SpineAnimation::render(float alpha)
{
    if (!loaded || !active || skeleton == nullptr) {
        // Whenever it becomes drawable again it fades in.
        fadeIn = true;
        fadeProgress = 0;
        return;
    }
    if (fadeIn)
        alpha *= fadeProgress;
    HoTextureBatch::flush();
    if (maskElement != nullptr)
        HoMaskRenderer::instance().setMask(maskElement);
    for (SkSlot* slot : skeleton->drawOrder) {
        SkAttachment* attachment = slot->attachment;
        if (attachment == nullptr || isSlotHidden(slot->data->name))
            continue;
        switch (attachment->type) {
        case SK_ATTACHMENT_REGION:
            drawRegion(*slot, static_cast<SkRegionAttachment&>(*attachment), alpha);
            break;
        case SK_ATTACHMENT_MESH: {
            auto& mesh = static_cast<SkMeshAttachment&>(*attachment);
            if (mesh.vertices.size() < kVertexBufferSize)
                drawMesh(*slot, mesh, alpha);
            break;
        }
        case SK_ATTACHMENT_SKINNED_MESH: {
            auto& mesh = static_cast<SkSkinnedMeshAttachment&>(*attachment);
            if (mesh.uvs.size() < kVertexBufferSize)
                drawSkinnedMesh(*slot, mesh, alpha);
            break;
        }
        case SK_ATTACHMENT_BOUNDING_BOX:
            break;
        }
    }
    if (maskElement != nullptr)
        HoMaskRenderer::instance().setMask(nullptr);
}

KGraphic* SpineAnimation::preparePicture(SkSlot& slot, SkAttachment& attachment, float alpha)
{
    auto* texture = static_cast<HoTexture*>(attachment.rendererObject());
    KGraphic* picture = texture != nullptr ? texture->picture() : nullptr;
    if (picture == nullptr)
        return nullptr;
    picture->setBlitColor(skeleton->r * slot.r * attachment.r * r, skeleton->g * slot.g * attachment.g * g,
                          skeleton->b * slot.b * attachment.b * b,
                          skeleton->a * slot.a * attachment.a * a * alpha);
    applyBlendMode(*picture);
    return picture;
}

void SpineAnimation::drawRegion(SkSlot& slot, SkRegionAttachment& region, float alpha)
{
    KGraphic* picture = preparePicture(slot, region, alpha);
    if (picture == nullptr)
        return;
    const float w = picture->getWidth(), h = picture->getHeight();
    const float dx = x + offsetX * scaleX * baseScale, dy = y + offsetY * scaleY * baseScale;
    float destination[8];
    spineRegionComputeWorldVertices(&region, slot.bone, destination);
    float source[8];
    for (int i = 0; i < 8; i += 2) {
        destination[i] += dx;
        destination[i + 1] += dy;
        source[i] = region.uvs[i] * w;
        source[i + 1] = region.uvs[i + 1] * h;
    }
    if (maskElement != nullptr)
        HoMaskRenderer::instance().drawQuad(picture, source, destination);
    else
        picture->blitArbitraryQuad(source, destination);
    picture->setBlitColor(1, 1, 1, 1);
}

void SpineAnimation::drawMesh(SkSlot& slot, SkMeshAttachment& mesh, float alpha)
{
    if (vertexBuffer == nullptr)
        vertexBuffer = new float[kVertexBufferSize];
    spineMeshComputeWorldVertices(&mesh, &slot, vertexBuffer);
    drawMesh(slot, mesh, vertexBuffer, static_cast<int>(mesh.vertices.size()), mesh.uvs, mesh.triangles, alpha);
}

void SpineAnimation::drawSkinnedMesh(SkSlot& slot, SkSkinnedMeshAttachment& mesh, float alpha)
{
    if (vertexBuffer == nullptr)
        vertexBuffer = new float[kVertexBufferSize];
    spineSkinnedMeshComputeWorldVertices(&mesh, skeleton, vertexBuffer);
    drawMesh(slot, mesh, vertexBuffer, static_cast<int>(mesh.uvs.size()), mesh.uvs, mesh.triangles, alpha);
}

void SpineAnimation::drawMesh(SkSlot& slot, SkAttachment& attachment, const float* world, int coordinates,
                              const std::vector<float>& uvs, const std::vector<int>& triangles, float alpha)
{
    // An index past the mesh's vertices would read beyond them: such a mesh
    // is left out, and said so once.
    for (int index : triangles) {
        if (index < 0 || index * 2 + 1 >= coordinates || static_cast<size_t>(index) * 2 + 1 >= uvs.size()) {
            if (refusedMeshes.insert(&attachment).second) {
                const std::string message = "Skeleton " + jsonPath + ": mesh " + attachment.name +
                                            " has a triangle index outside its vertices and is not drawn";
                HoMessages::report(message.c_str());
            }
            return;
        }
    }
    KGraphic* picture = preparePicture(slot, attachment, alpha);
    if (picture == nullptr)
        return;
    const float w = picture->getWidth(), h = picture->getHeight();
    const float dx = x + offsetX * scaleX * baseScale, dy = y + offsetY * scaleY * baseScale;
    const size_t count = triangles.size() - triangles.size() % 3;
    triangleVertices.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t index = static_cast<size_t>(triangles[i]);
        KVertex& vertex = triangleVertices[i];
        vertex.x = world[index * 2] + dx;
        vertex.y = world[index * 2 + 1] + dy;
        vertex.u = uvs[index * 2] * w;
        vertex.v = uvs[index * 2 + 1] * h;
    }
    const int vertexCount = static_cast<int>(count);
    if (maskElement != nullptr)
        HoMaskRenderer::instance().drawMesh(picture, triangleVertices.data(), vertexCount, vertexCount / 3);
    else
        picture->drawTriangles(triangleVertices.data(), vertexCount);
    picture->setBlitColor(1, 1, 1, 1);
}
