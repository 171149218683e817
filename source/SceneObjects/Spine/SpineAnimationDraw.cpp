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

// Called before each draw, by drawBatch for a whole run and by preparePicture for one attachment,
// so a changed selector takes effect at the next draw. The factors stay set on the picture
// afterwards; nothing here puts the earlier ones back.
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
    // Any other selector leaves the picture with the factors it already had. setBlendSelector
    // narrows to eight bits, so 256 arrives here as 0 and -1 as 255.
    default:
        break;
    }
}

// Draws by one of two routes: with a mask each attachment is a draw of its own, without one the
// triangles collect in batchVertices. Slot order is the painting order on both routes, so it must
// be kept.
void SpineAnimation::render(float alpha)
{
    if (!loaded || !isActive() || skeleton == nullptr) {
        // Whenever it becomes drawable again it fades in.
        fadeIn = true;
        // Render only resets and reads the progress, it does not advance it. As long as it stays 0
        // with fadeIn set, alpha is multiplied down to nothing.
        fadeProgress = 0;
        return;
    }
    if (fadeIn)
        alpha *= fadeProgress;
    // The skeleton is drawn directly on its page pictures, not through the texture batch, so what
    // the batch has gathered goes out first and keeps its place in the drawing order.
    HoTextureBatch::flush();
    if (maskElement != nullptr) {
        renderMasked(alpha);
        return;
    }
    // Unmasked, the slots' triangles are gathered with their colours and
    // drawn in one call per run of one page: a call per slot cost far more
    // than the triangles themselves. The order of the triangles, their
    // colours and page points are those of drawing slot by slot.
    batchPicture = nullptr;
    // Clearing keeps the vector's storage, so later frames seldom need to allocate.
    batchVertices.clear();
    for (SkSlot* slot : skeleton->drawOrder) {
        SkAttachment* attachment = slot->attachment;
        if (attachment == nullptr || isSlotHidden(slot->data->name))
            continue;
        switch (attachment->type) {
        case SK_ATTACHMENT_REGION:
            addRegion(*slot, static_cast<SkRegionAttachment&>(*attachment), alpha);
            break;
        case SK_ATTACHMENT_MESH: {
            auto& mesh = static_cast<SkMeshAttachment&>(*attachment);
            // The size counts floats, two to a vertex, not vertices: 499 vertices give 998 floats
            // and pass, 500 give 1000 and the mesh is skipped without a message. This test is what
            // keeps the world vertices inside vertexBuffer.
            if (mesh.vertices.size() < kVertexBufferSize) {
                if (vertexBuffer == nullptr)
                    vertexBuffer = new float[kVertexBufferSize];
                // The buffer is shared by all meshes and overwritten by the next one; that works
                // because addMesh copies the points into the batch before it returns.
                spineMeshComputeWorldVertices(&mesh, slot, vertexBuffer);
                addMesh(*slot, mesh, vertexBuffer, static_cast<int>(mesh.vertices.size()), mesh.uvs, mesh.triangles,
                        alpha);
            }
            break;
        }
        case SK_ATTACHMENT_SKINNED_MESH: {
            auto& mesh = static_cast<SkSkinnedMeshAttachment&>(*attachment);
            // A skinned mesh is measured by its uvs, since there are as many of them as world
            // coordinates: two per vertex.
            if (mesh.uvs.size() < kVertexBufferSize) {
                if (vertexBuffer == nullptr)
                    vertexBuffer = new float[kVertexBufferSize];
                spineSkinnedMeshComputeWorldVertices(&mesh, skeleton, vertexBuffer);
                addMesh(*slot, mesh, vertexBuffer, static_cast<int>(mesh.uvs.size()), mesh.uvs, mesh.triangles, alpha);
            }
            break;
        }
        case SK_ATTACHMENT_BOUNDING_BOX:
            break;
        }
    }
    // The loop draws a run only when another page or a full batch ends it, so the last run is
    // still waiting here and would be lost without this call.
    drawBatch();
}

void SpineAnimation::renderMasked(float alpha)
{
    // The mask is set once for all slots and taken off after the loop. An early return added in
    // between would leave it on for whatever is drawn next.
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
    HoMaskRenderer::instance().setMask(nullptr);
}

// Must be called before the attachment's vertices are pushed, with their exact number: it may draw
// and clear the batch, and vertices pushed earlier would go out with the previous page.
KGraphic* SpineAnimation::batchPictureFor(SkSlot& slot, SkAttachment& attachment, float alpha, size_t vertices,
                                          float colour[4])
{
    auto* texture = static_cast<HoTexture*>(attachment.rendererObject());
    KGraphic* picture = texture != nullptr ? texture->picture() : nullptr;
    if (picture == nullptr)
        return nullptr;
    // An attachment is not split between calls. With 65,530 vertices waiting, 6 more make 65,536
    // and still fit; with 65,532 waiting they would make 65,538, so the batch is drawn first.
    if (picture != batchPicture || batchVertices.size() + vertices > kMaxBatchVertices) {
        drawBatch();
        // Set after drawBatch, which resets it to null.
        batchPicture = picture;
    }
    // The colour goes into the vertices, so slots of different tints can share a call. The factors
    // multiply: a slot alpha of 0.5 and an alpha argument of 0.5, with the rest at 1, give 0.25.
    colour[0] = skeleton->r * slot.r * attachment.r * r;
    colour[1] = skeleton->g * slot.g * attachment.g * g;
    colour[2] = skeleton->b * slot.b * attachment.b * b;
    colour[3] = skeleton->a * slot.a * attachment.a * a * alpha;
    return picture;
}

void SpineAnimation::addRegion(SkSlot& slot, SkRegionAttachment& region, float alpha)
{
    float colour[4];
    // Six vertices are announced because the quad goes in as two triangles, with corners 0 and 2
    // used twice.
    KGraphic* picture = batchPictureFor(slot, region, alpha, 6, colour);
    if (picture == nullptr)
        return;
    // The uvs are fractions of the page and the vertices want page points: 0.5 on a page 256 wide
    // becomes 128.
    const float w = picture->getWidth(), h = picture->getHeight();
    // Only the offset is scaled here, not the world points: x 100, offsetX 10, scaleX 2 and
    // baseScale 0.5 give a shift of 110.
    const float dx = x + offsetX * scaleX * baseScale, dy = y + offsetY * scaleY * baseScale;
    float world[8];
    spineRegionComputeWorldVertices(&region, slot.bone, world);
    // The quad's two triangles, as the kit splits a quad.
    for (int corner : {0, 1, 2, 0, 2, 3}) {
        batchVertices.push_back({world[corner * 2] + dx, world[corner * 2 + 1] + dy, region.uvs[corner * 2] * w,
                                 region.uvs[corner * 2 + 1] * h, colour[0], colour[1], colour[2], colour[3]});
    }
}

bool SpineAnimation::meshIndicesFit(SkAttachment& attachment, int coordinates, const std::vector<float>& uvs,
                                    const std::vector<int>& triangles)
{
    // An index past the mesh's vertices would read beyond them: such a mesh
    // is left out, and said so once.
    for (int index : triangles) {
        // Vertex i uses floats i*2 and i*2+1. With 8 coordinates index 3 reaches float 7 and fits,
        // while index 4 would need float 9. The uvs are tested separately because their vector may
        // differ in length.
        if (index < 0 || index * 2 + 1 >= coordinates || static_cast<size_t>(index) * 2 + 1 >= uvs.size()) {
            // The check runs at every draw, but insert reports success only the first time, which
            // limits the message to one per mesh for this animation. The address serves only as a
            // key.
            if (refusedMeshes.insert(&attachment).second) {
                const std::string message = "Skeleton " + jsonPath + ": mesh " + attachment.name +
                                            " has a triangle index outside its vertices and is not drawn";
                HoMessages::report(message.c_str());
            }
            return false;
        }
    }
    return true;
}

void SpineAnimation::addMesh(SkSlot& slot, SkAttachment& attachment, const float* world, int coordinates,
                             const std::vector<float>& uvs, const std::vector<int>& triangles, float alpha)
{
    // Tested before the page is asked for, so a refused mesh does not end the current run.
    if (!meshIndicesFit(attachment, coordinates, uvs, triangles))
        return;
    // Indices that make no full triangle are dropped, 11 becoming 9. In a shared batch, leftovers
    // would shift the grouping of every triangle after them.
    const size_t count = triangles.size() - triangles.size() % 3;
    float colour[4];
    KGraphic* picture = batchPictureFor(slot, attachment, alpha, count, colour);
    if (picture == nullptr)
        return;
    const float w = picture->getWidth(), h = picture->getHeight();
    const float dx = x + offsetX * scaleX * baseScale, dy = y + offsetY * scaleY * baseScale;
    for (size_t i = 0; i < count; ++i) {
        const size_t index = static_cast<size_t>(triangles[i]);
        batchVertices.push_back({world[index * 2] + dx, world[index * 2 + 1] + dy, uvs[index * 2] * w,
                                 uvs[index * 2 + 1] * h, colour[0], colour[1], colour[2], colour[3]});
    }
}

void SpineAnimation::drawBatch()
{
    if (batchPicture != nullptr && !batchVertices.empty()) {
        // White, because the vertices already carry their tint.
        batchPicture->setBlitColor(1, 1, 1, 1);
        applyBlendMode(*batchPicture);
        batchPicture->drawTriangles(batchVertices.data(), static_cast<int>(batchVertices.size()));
    }
    // Leaves no run open, so the next attachment starts a new one even on the same page.
    batchPicture = nullptr;
    batchVertices.clear();
}

// Here the tint is set on the picture itself, not in vertices. The caller must set it back to
// white after drawing, as drawRegion and drawMesh do, or it would carry over to the page's next
// user.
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

// Relies on the caller having checked that the mesh has fewer than kVertexBufferSize floats; it is
// not checked again here.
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
    // Comes before preparePicture, so a refused mesh leaves the picture's colour untouched.
    if (!meshIndicesFit(attachment, coordinates, uvs, triangles))
        return;
    KGraphic* picture = preparePicture(slot, attachment, alpha);
    if (picture == nullptr)
        return;
    const float w = picture->getWidth(), h = picture->getHeight();
    const float dx = x + offsetX * scaleX * baseScale, dy = y + offsetY * scaleY * baseScale;
    const size_t count = triangles.size() - triangles.size() % 3;
    // Sized to this mesh alone, as each masked mesh is drawn at once. Only position and page point
    // are filled in below; the tint comes from the picture.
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
