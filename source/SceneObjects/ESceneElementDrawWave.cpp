// The wave grid of an element: its picture drawn as a mesh of up to 10 x 10
// cells whose sampling waves inside fixed image edges while the mesh itself
// moves by up to 1 % of the size. Modes 2 and up shade compressed cells
// toward the grid's tint.
//
// The vertices live in one process-wide 11 x 11 buffer, reused every draw.
#include "SceneObjects/ESceneElement.h"

#include "Core/HoAngleTables.h"
#include "Core/HoTexture.h"
#include "Core/HoTextureBatch.h"
#include "Kit/KBatch.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Bounds every array here: n cells need n + 1 boundaries, so 10 cells use indices 0 to 10. The
// clamps in drawWaveGrid keep the element's own counts within this limit.
constexpr int kMaxCells = 10;
constexpr int kGridSide = kMaxCells + 1;

// Per vertex: source x, y, destination x, y, column shade, row shade.
struct GridVertex {
    float sourceX = 0.0f, sourceY = 0.0f;
    float x = 0.0f, y = 0.0f;
    float columnShade = 1.0f, rowShade = 1.0f;
};
// Indexed as [column][row]. A draw rewrites only the part its cell counts cover and leaves older
// values beyond it, so loops must stop at the current last column and row. The shades are
// refreshed only for modes 2 and up.
GridVertex g_grid[kGridSide][kGridSide];

// Mesh and sampling fractions along one axis of n cells.
void waveFractions(int cells, int32_t tick, float frequency, float amplitude, float mesh[kGridSide],
                   float sampling[kGridSide])
{
    // With 0 or 1 cells the axis does not wave. Both ends are still written, which is why the
    // caller treats a count of 0 as one cell.
    if (cells <= 1) {
        mesh[0] = sampling[0] = 0.0f;
        mesh[1] = sampling[1] = 1.0f;
        return;
    }
    for (int i = 0; i <= cells; ++i) {
        // The phase sum is an integer (wrapping rather than overflowing on a
        // very long-running scene), then scaled by the frequency.
        const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(tick) + 1237u + 137u * uint32_t(i));
        // Neighbouring boundaries are 137 steps apart, so at tick 0 the first two sums are 1237
        // and 1374. That offset makes the wave travel across the grid instead of moving every
        // boundary together.
        const float phase = float(sum) * frequency;
        const float even = float(i) / float(cells);
        // The end boundaries move too and nothing clamps them, so the outline of the drawn mesh
        // can leave the quad slightly. For boundary 5 of 10 at amplitude 1, the result lies
        // between 0.49 and 0.51.
        mesh[i] = even + amplitude * 0.01f * tableCos(phase * 0.63f);
        // Pinning both ends keeps the picture's borders at the mesh's borders; the clamp stops a
        // large amplitude from sampling outside the frame.
        if (i == 0)
            sampling[i] = 0.0f;
        else if (i == cells)
            sampling[i] = 1.0f;
        else
            sampling[i] = std::clamp(even + amplitude * 0.026f * tableSin(phase * 0.85f), 0.0f, 1.0f);
    }
}

// Turns compression into a shade, where 1 leaves the colour white and 0 gives the full tint. A
// cell drawn at 0.75 of its normal ratio gets 1 - 2 * 0.25 = 0.5, and one at half or less gets 0.
// Stretched cells are capped at 1.
float shadeOf(float destinationSize, float sourceSize, float undeformedRatio)
{
    // Clamped sampling can put two boundaries on the same spot, and an empty frame gives a zero
    // ratio. Both count as unshaded, which avoids dividing by zero.
    if (sourceSize == 0.0f || undeformedRatio == 0.0f)
        return 1.0f;
    const float d = std::min((destinationSize / sourceSize) / undeformedRatio, 1.0f);
    return std::clamp(1.0f - 2.0f * (1.0f - d), 0.0f, 1.0f);
}

float distance(float x0, float y0, float x1, float y1)
{
    return std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
}

} // namespace

// Builds the vertices from the two axes' fractions, then draws the cells whole (modes below 2) or
// as two coloured halves. The quad holds x, y pairs in the order top-left, top-right,
// bottom-right, bottom-left; the frame is left, top, right, bottom.
void ESceneElement::drawWaveGrid(const float quad[8], float drawAlpha, const float frame[4])
{
    HoTexture* texture = renderable != nullptr ? renderable->getTexture() : nullptr;
    if (texture == nullptr || texture->picture() == nullptr)
        return;
    const int columns = std::clamp(waveColumns, 0, kMaxCells);
    const int rows = std::clamp(waveRows, 0, kMaxCells);
    const int32_t tick = scene != nullptr ? scene->tickCount : 0;

    float columnMesh[kGridSide], columnSampling[kGridSide], rowMesh[kGridSide], rowSampling[kGridSide];
    waveFractions(columns, tick, waveColumnFrequency, waveColumnAmplitude, columnMesh, columnSampling);
    waveFractions(rows, tick, waveRowFrequency, waveRowAmplitude, rowMesh, rowSampling);

    // Matches the two entries waveFractions writes for a count of 0, so an axis without cells is
    // drawn as a single one.
    const int lastColumn = std::max(columns, 1);
    const int lastRow = std::max(rows, 1);
    const float left = frame[0], top = frame[1], right = frame[2], bottom = frame[3];
    // Interpolates along the top and bottom edges by the column fraction, then between those two
    // points by the row fraction. This lets the mesh follow a rotated or skewed quad.
    for (int i = 0; i <= lastColumn; ++i) {
        const float a = columnMesh[i];
        const float topX = quad[0] + (quad[2] - quad[0]) * a, topY = quad[1] + (quad[3] - quad[1]) * a;
        const float bottomX = quad[6] + (quad[4] - quad[6]) * a, bottomY = quad[7] + (quad[5] - quad[7]) * a;
        for (int j = 0; j <= lastRow; ++j) {
            GridVertex& v = g_grid[i][j];
            const float c = rowMesh[j];
            v.x = topX + (bottomX - topX) * c;
            v.y = topY + (bottomY - topY) * c;
            // The source x depends only on the column and the source y only on the row, so each
            // cell samples an axis-aligned rectangle. The halves drawn further down rely on this.
            v.sourceX = left + (right - left) * columnSampling[i];
            v.sourceY = top + (bottom - top) * rowSampling[j];
        }
    }

    HoTextureBatch::bind(texture, renderable->blendMode);
    HoTextureBatch::setColor(r.numberOr(1.0f), g.numberOr(1.0f), b.numberOr(1.0f), drawAlpha);

    auto cellSource = [](const GridVertex& tl, const GridVertex& tr, const GridVertex& br, const GridVertex& bl,
                         float out[8]) {
        const float points[8] = {tl.sourceX, tl.sourceY, tr.sourceX, tr.sourceY,
                                 br.sourceX, br.sourceY, bl.sourceX, bl.sourceY};
        std::copy(points, points + 8, out);
    };
    auto cellDestination = [](const GridVertex& tl, const GridVertex& tr, const GridVertex& br, const GridVertex& bl,
                              float out[8]) {
        const float points[8] = {tl.x, tl.y, tr.x, tr.y, br.x, br.y, bl.x, bl.y};
        std::copy(points, points + 8, out);
    };

    if (waveMode < 2) {
        for (int i = 0; i < lastColumn; ++i) {
            for (int j = 0; j < lastRow; ++j) {
                float source[8], destination[8];
                cellSource(g_grid[i][j], g_grid[i + 1][j], g_grid[i + 1][j + 1], g_grid[i][j + 1], source);
                cellDestination(g_grid[i][j], g_grid[i + 1][j], g_grid[i + 1][j + 1], g_grid[i][j + 1], destination);
                texture->blitQuad(source, destination);
            }
        }
        return;
    }

    // Shades: how much narrower (or shorter) each cell is drawn than it is
    // sampled, against the undeformed ratio of the whole quad.
    const float quadWidth = distance(quad[0], quad[1], quad[2], quad[3]);
    const float quadHeight = distance(quad[0], quad[1], quad[6], quad[7]);
    // Drawn length per source unit: 200 drawn from 100 gives 2, so a cell sampling 10 and drawn 15
    // wide has 1.5 / 2 = 0.75. The sign is kept so that it cancels for a mirrored frame.
    const float widthRatio = right != left ? quadWidth / (right - left) : 0.0f;
    const float heightRatio = bottom != top ? quadHeight / (bottom - top) : 0.0f;
    for (int i = 0; i <= lastColumn; ++i) {
        for (int j = 0; j <= lastRow; ++j) {
            GridVertex& v = g_grid[i][j];
            // The last column and row have no following cell and keep 1. Elsewhere a vertex
            // carries the shade of the cell to its right or below, so neighbouring cells agree on
            // the colour at their shared edge.
            v.columnShade = 1.0f;
            v.rowShade = 1.0f;
            if (i < lastColumn) {
                const GridVertex& next = g_grid[i + 1][j];
                v.columnShade = shadeOf(distance(v.x, v.y, next.x, next.y), next.sourceX - v.sourceX, widthRatio);
            }
            if (j < lastRow) {
                const GridVertex& next = g_grid[i][j + 1];
                v.rowShade = shadeOf(distance(v.x, v.y, next.x, next.y), next.sourceY - v.sourceY, heightRatio);
            }
        }
    }

    KBatch* batch = HoTextureBatch::batch();
    if (batch == nullptr)
        return;
    // Unpacked as 0xRRGGBB, so 0x336699 gives 0.2, 0.4, 0.6. Bits above these are ignored.
    const float tint[3] = {float((waveTint >> 16) & 0xFF) / 255.0f, float((waveTint >> 8) & 0xFF) / 255.0f,
                           float(waveTint & 0xFF) / 255.0f};
    auto shaded = [&](float shade, float* rgba) {
        for (int k = 0; k < 3; ++k)
            rgba[k] = tint[k] + (1.0f - tint[k]) * shade;
        rgba[3] = drawAlpha;
    };
    auto white = [&](float* rgba) {
        rgba[0] = rgba[1] = rgba[2] = 1.0f;
        rgba[3] = drawAlpha;
    };
    // One half of a cell: an axis-aligned source rectangle into a quad, with
    // a colour per corner (top-left, top-right, bottom-right, bottom-left).
    auto drawHalf = [&](float sx1, float sy1, float sx2, float sy2, const float destination[8], const float colours[16]) {
        // Working copies, because mapSourceRect takes both as writable and the quad is built from
        // what they hold afterwards. When it returns false this half is skipped.
        float rect[4] = {sx1, sy1, sx2, sy2};
        float mapped[8];
        std::copy(destination, destination + 8, mapped);
        if (!texture->mapSourceRect(rect, mapped))
            return;
        const float source[8] = {rect[0], rect[1], rect[2], rect[1], rect[2], rect[3], rect[0], rect[3]};
        batch->addQuadWithColors(source, mapped, colours);
    };

    // Mode 2 shades across the columns; higher modes shade down the rows.
    const bool splitColumns = waveMode == 2;
    for (int i = 0; i < lastColumn; ++i) {
        for (int j = 0; j < lastRow; ++j) {
            const GridVertex& tl = g_grid[i][j];
            const GridVertex& tr = g_grid[i + 1][j];
            const GridVertex& br = g_grid[i + 1][j + 1];
            const GridVertex& bl = g_grid[i][j + 1];
            float colours[16];
            if (splitColumns) {
                // Splitting at the middle lets the colour run from the shaded edge to white and
                // back to the next edge. One quad would blend straight between its edges. Both
                // halves use the same midpoints, so they meet without a gap.
                const float midTopX = (tl.x + tr.x) / 2, midTopY = (tl.y + tr.y) / 2;
                const float midBottomX = (bl.x + br.x) / 2, midBottomY = (bl.y + br.y) / 2;
                const float midSource = (tl.sourceX + tr.sourceX) / 2;
                const float leftHalf[8] = {tl.x, tl.y, midTopX, midTopY, midBottomX, midBottomY, bl.x, bl.y};
                shaded(tl.columnShade, &colours[0]);
                white(&colours[4]);
                white(&colours[8]);
                shaded(bl.columnShade, &colours[12]);
                drawHalf(tl.sourceX, tl.sourceY, midSource, bl.sourceY, leftHalf, colours);
                const float rightHalf[8] = {midTopX, midTopY, tr.x, tr.y, br.x, br.y, midBottomX, midBottomY};
                // The colours mirror the left half: white now lies on the left corners, at offsets
                // 0 and 12.
                white(&colours[0]);
                shaded(tr.columnShade, &colours[4]);
                shaded(br.columnShade, &colours[8]);
                white(&colours[12]);
                drawHalf(midSource, tl.sourceY, tr.sourceX, bl.sourceY, rightHalf, colours);
            } else {
                // The same split turned by a quarter: the halves meet at the middle of the left
                // and right edges, and white runs along that line.
                const float midLeftX = (tl.x + bl.x) / 2, midLeftY = (tl.y + bl.y) / 2;
                const float midRightX = (tr.x + br.x) / 2, midRightY = (tr.y + br.y) / 2;
                const float midSource = (tl.sourceY + bl.sourceY) / 2;
                const float topHalf[8] = {tl.x, tl.y, tr.x, tr.y, midRightX, midRightY, midLeftX, midLeftY};
                shaded(tl.rowShade, &colours[0]);
                shaded(tr.rowShade, &colours[4]);
                white(&colours[8]);
                white(&colours[12]);
                drawHalf(tl.sourceX, tl.sourceY, tr.sourceX, midSource, topHalf, colours);
                const float bottomHalf[8] = {midLeftX, midLeftY, midRightX, midRightY, br.x, br.y, bl.x, bl.y};
                white(&colours[0]);
                white(&colours[4]);
                shaded(br.rowShade, &colours[8]);
                shaded(bl.rowShade, &colours[12]);
                drawHalf(tl.sourceX, midSource, tr.sourceX, bl.sourceY, bottomHalf, colours);
            }
        }
    }
}
