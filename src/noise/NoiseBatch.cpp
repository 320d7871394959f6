// getNoise over arrays of points: the plain OpenSimplex2S kind evaluated in
// vector lanes with Google Highway, compiled once per instruction set and
// picked at run time (HWY_DYNAMIC_DISPATCH), so a baseline x86-64 still runs.
//
// Method: each lane performs exactly the single-point code's operations in its
// order: the same products and sums (the noise library is built without fused
// multiply-adds), float-to-int truncation on clamped values and wrapping
// 32-bit hash products; the gradient row's components are worked out from the
// hash instead of gathered (they are the table's floats). The scalar code's
// branches become selects: where an axis group picks one of two first-lattice
// vertices, the lane's vertex is selected before its one evaluation, and each
// lane adds a vertex term only where the scalar code would, while a lane that
// adds nothing keeps its value untouched (adding +0 would turn a -0 into
// +0). A point costs the scalar code's 8 vertex terms; with 16 lanes (AVX-512)
// that is several times faster than one point at a time.
//
// This file is included once per instruction set by Highway's foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "noise/NoiseBatch.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include "noise/NoiseBatch.h"
#include "noise/NoiseLattice.h"
#include "noise/NoiseLayering.h"

HWY_BEFORE_NAMESPACE();
namespace noise {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<DF>;
using DU = hn::RebindToUnsigned<DF>;
using VF = hn::Vec<DF>;
using VI = hn::Vec<DI>;
using VU = hn::Vec<DU>;
using MF = hn::Mask<DF>;

// clampCoordinate: NaN fails both comparisons and passes through.
HWY_INLINE VF clampLanes(VF v) {
    const DF df;
    const VF low = hn::Set(df, latticeMin);
    const VF high = hn::Set(df, latticeMax);
    v = hn::IfThenElse(hn::Lt(v, low), low, v);
    return hn::IfThenElse(hn::Gt(v, high), high, v);
}

// The lattice cell along one axis of a clamped coordinate: latticeFloor, the
// offset inside the cell and the primed corner word.
struct AxisCell {
    VF offset;
    VU primed;
};

HWY_INLINE AxisCell axisCell(VF v, uint32_t prime) {
    const DF df;
    const DI di;
    const DU du;
    // truncateToLattice maps NaN to 0; the clamp has already run
    const VI truncated = hn::ConvertTo(di, hn::IfThenElseZero(hn::Eq(v, v), v));
    // minus one below zero: the mask's all-ones word is -1
    const VI floor = hn::Add(truncated, hn::BitCast(di, hn::VecFromMask(df, hn::Lt(v, hn::Zero(df)))));
    AxisCell cell;
    cell.offset = hn::Sub(v, hn::ConvertTo(df, floor));
    cell.primed = hn::Mul(hn::BitCast(du, floor), hn::Set(du, prime));
    return cell;
}

HWY_INLINE VF pow4Lanes(VF a) {
    const VF a2 = hn::Mul(a, a);
    return hn::Mul(a2, a2);
}

// Row r of the gradient table holds cube-edge direction r mod 12, except
// rows 60 and 62, which hold directions 8 and 9 (as in gradients3D).
constexpr int32_t directionOfRow(int32_t row) {
    return row == 60 ? 8 : row == 62 ? 9 : row % 12;
}
constexpr float edgeDirections[12][3] = {{0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1},
                                         {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
                                         {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};

// The direction of each of the 64 rows, and each direction's components as
// three 16-entry columns (x, then y, then z; the last four unused).
struct GradientLookup {
    alignas(64) int32_t direction[64];
    alignas(64) float component[3 * 16];
};
constexpr GradientLookup makeGradientLookup() {
    GradientLookup lookup{};
    for (int32_t row = 0; row < 64; ++row) {
        lookup.direction[row] = directionOfRow(row);
    }
    for (int32_t direction = 0; direction < 12; ++direction) {
        for (int32_t axis = 0; axis < 3; ++axis) {
            lookup.component[16 * axis + direction] = edgeDirections[direction][axis];
        }
    }
    return lookup;
}
alignas(64) constexpr GradientLookup gradientLookup = makeGradientLookup();

// The word a vertex's hash multiplies: seed ^ X ^ Y ^ Z.
HWY_INLINE VU hashInput(VU s, VU X, VU Y, VU Z) {
    return hn::Xor(hn::Xor(hn::Xor(s, X), Y), Z);
}

// gradientDot from the vertex's hash input: hash, fold, the gradient row's
// components, dot in the written order.
HWY_INLINE VF gradientDotLanes(VU word, VF dx, VF dy, VF dz) {
    const DU du;
    VU h = hn::Mul(word, hn::Set(du, hashMultiplier));
    h = hn::Xor(h, hn::ShiftRight<15>(h));
#if HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
    // 16 lanes: the row's direction with two two-register permutes (rows
    // 0..31 and 32..63; the row is bits 2..7 of h) and a blend on the row's
    // bit 5, then each component with one permute of its 16-entry column
    const __m512i index = _mm512_srli_epi32(h.raw, 2);
    const __mmask16 upper = _mm512_test_epi32_mask(h.raw, _mm512_set1_epi32(128));
    const int32_t* rows = gradientLookup.direction;
    const __m512i low =
        _mm512_permutex2var_epi32(_mm512_load_si512(rows), index, _mm512_load_si512(rows + 16));
    const __m512i high =
        _mm512_permutex2var_epi32(_mm512_load_si512(rows + 32), index, _mm512_load_si512(rows + 48));
    const __m512i direction = _mm512_mask_blend_epi32(upper, low, high);
    const float* columns = gradientLookup.component;
    const VF gx{_mm512_permutexvar_ps(direction, _mm512_load_ps(columns))};
    const VF gy{_mm512_permutexvar_ps(direction, _mm512_load_ps(columns + 16))};
    const VF gz{_mm512_permutexvar_ps(direction, _mm512_load_ps(columns + 32))};
#else
    const DF df;
    const DI di;
    // note: the table's row r holds cube-edge direction r mod 12, except rows
    // 60 and 62, which hold directions 8 and 9 (see gradients3D); the
    // components follow from a few integer tests on the direction, far
    // cheaper than three gathers, and they are the same +-1 and +0 floats, so
    // the products and sums are the scalar code's
    const VI row = hn::BitCast(di, hn::And(hn::ShiftRight<2>(h), hn::Set(du, 63u)));
    // r / 12 is (r * 171) >> 11 for every r below 64
    VI g = hn::Sub(row, hn::Mul(hn::Set(di, 12), hn::ShiftRight<11>(hn::Mul(row, hn::Set(di, 171)))));
    g = hn::IfThenElse(hn::Eq(row, hn::Set(di, 60)), hn::Set(di, 8), g);
    g = hn::IfThenElse(hn::Eq(row, hn::Set(di, 62)), hn::Set(di, 9), g);
    const auto low = hn::RebindMask(df, hn::Lt(g, hn::Set(di, 4)));
    const auto high = hn::RebindMask(df, hn::Gt(g, hn::Set(di, 7)));
    const auto middle = hn::Not(hn::Or(low, high));
    const auto odd = hn::RebindMask(df, hn::Ne(hn::And(g, hn::Set(di, 1)), hn::Zero(di)));
    const auto second = hn::RebindMask(df, hn::Ne(hn::And(g, hn::Set(di, 2)), hn::Zero(di)));
    const VF one = hn::Set(df, 1.0f);
    const VF minusOne = hn::Set(df, -1.0f);
    const VF byOdd = hn::IfThenElse(odd, minusOne, one);
    const VF bySecond = hn::IfThenElse(second, minusOne, one);
    const VF gx = hn::IfThenZeroElse(low, byOdd);
    const VF gy = hn::IfThenZeroElse(middle, hn::IfThenElse(low, byOdd, bySecond));
    const VF gz = hn::IfThenZeroElse(high, bySecond);
#endif
    return hn::Add(hn::Add(hn::Mul(dx, gx), hn::Mul(dy, gy)), hn::Mul(dz, gz));
}

// One vertex term: kernel a^4 times the gradient dot.
HWY_INLINE VF vertexTerm(VF a, VU word, VF dx, VF dy, VF dz) {
    return hn::Mul(pow4Lanes(a), gradientDotLanes(word, dx, dy, dz));
}

// addVertex: value + term where the lane's kernel base is positive (and the
// lane takes this arm), else the value unchanged.
HWY_INLINE VF addWhere(MF take, VF value, VF term) {
    return hn::IfThenElse(take, hn::Add(value, term), value);
}

// openSimplex2SNoise on lanes of lattice-space points.
HWY_INLINE VF openSimplex2SLanes(VU s, VF x, VF y, VF z) {
    const DF df;
    const DU du;
    const VF zero = hn::Zero(df);

    // cell corner and fractional position (floorCell clamps again)
    const AxisCell cx = axisCell(clampLanes(x), primeX);
    const AxisCell cy = axisCell(clampLanes(y), primeY);
    const AxisCell cz = axisCell(clampLanes(z), primeZ);
    const VF xr = cx.offset, yr = cy.offset, zr = cz.offset;
    const VU X = cx.primed, Y = cy.primed, Z = cz.primed;
    const VU s2 = hn::Add(s, hn::Set(du, secondLatticeSeed));

    // truncationMask(-0.5, r): -0.5 - r <= -1
    const VF half = hn::Set(df, -0.5f);
    const VF minusOne = hn::Set(df, -1.0f);
    const VF one = hn::Set(df, 1.0f);
    const MF upperX = hn::Le(hn::Sub(half, xr), minusOne);
    const MF upperY = hn::Le(hn::Sub(half, yr), minusOne);
    const MF upperZ = hn::Le(hn::Sub(half, zr), minusOne);
    const VU mXu = hn::BitCast(du, hn::VecFromMask(df, upperX));
    const VU mYu = hn::BitCast(du, hn::VecFromMask(df, upperY));
    const VU mZu = hn::BitCast(du, hn::VecFromMask(df, upperZ));
    const VF mX = hn::IfThenElseZero(upperX, minusOne);
    const VF mY = hn::IfThenElseZero(upperY, minusOne);
    const VF mZ = hn::IfThenElseZero(upperZ, minusOne);
    const VF sX = hn::IfThenElse(upperX, minusOne, one);
    const VF sY = hn::IfThenElse(upperY, minusOne, one);
    const VF sZ = hn::IfThenElse(upperZ, minusOne, one);

    const VU pX = hn::Set(du, primeX);
    const VU pY = hn::Set(du, primeY);
    const VU pZ = hn::Set(du, primeZ);
    const VU XA = hn::Add(X, hn::And(mXu, pX));
    const VU YA = hn::Add(Y, hn::And(mYu, pY));
    const VU ZA = hn::Add(Z, hn::And(mZu, pZ));
    const VU XB = hn::Add(X, hn::AndNot(mXu, pX));
    const VU YB = hn::Add(Y, hn::AndNot(mYu, pY));
    const VU ZB = hn::Add(Z, hn::AndNot(mZu, pZ));
    const VU XC = hn::Add(X, pX);
    const VU YC = hn::Add(Y, pY);
    const VU ZC = hn::Add(Z, pZ);
    const VU XD = hn::Add(X, hn::And(mXu, hn::Set(du, primeX * 2u)));
    const VU YD = hn::Add(Y, hn::And(mYu, hn::Set(du, primeY * 2u)));
    const VU ZD = hn::Add(Z, hn::And(mZu, hn::Set(du, primeZ * 2u)));

    const VF threeQuarters = hn::Set(df, 0.75f);
    const VF x0 = hn::Add(xr, mX);
    const VF y0 = hn::Add(yr, mY);
    const VF z0 = hn::Add(zr, mZ);
    const VF a0 = hn::Sub(hn::Sub(hn::Sub(threeQuarters, hn::Mul(x0, x0)), hn::Mul(y0, y0)), hn::Mul(z0, z0));
    const VF x1 = hn::Sub(xr, hn::Set(df, 0.5f));
    const VF y1 = hn::Sub(yr, hn::Set(df, 0.5f));
    const VF z1 = hn::Sub(zr, hn::Set(df, 0.5f));
    const VF a1 = hn::Sub(hn::Sub(hn::Sub(threeQuarters, hn::Mul(x1, x1)), hn::Mul(y1, y1)), hn::Mul(z1, z1));

    const VF two = hn::Set(df, 2.0f);
    const VF fX0 = hn::Mul(hn::Mul(two, sX), x1);
    const VF fY0 = hn::Mul(hn::Mul(two, sY), y1);
    const VF fZ0 = hn::Mul(hn::Mul(two, sZ), z1);
    const VF minusTwo = hn::Set(df, -2.0f);
    const VF four = hn::Set(df, 4.0f);
    const VF fX1 = hn::Sub(hn::Mul(hn::Sub(minusTwo, hn::Mul(four, mX)), x1), one);
    const VF fY1 = hn::Sub(hn::Mul(hn::Sub(minusTwo, hn::Mul(four, mY)), y1), one);
    const VF fZ1 = hn::Sub(hn::Mul(hn::Sub(minusTwo, hn::Mul(four, mZ)), z1), one);

    // Hash inputs: xor is the same in any order, so every vertex's word
    // follows from the nearest vertex's of its lattice (A, C) and the xors of
    // the corner words it swaps, e.g. (XB, YA, ZA) from A's word ^ XA ^ XB.
    const VU wordA = hashInput(s, XA, YA, ZA);
    const VU wordC = hashInput(s2, XC, YC, ZC);
    const VU swapX = hn::Xor(XA, XB), swapY = hn::Xor(YA, YB), swapZ = hn::Xor(ZA, ZB);
    const VU stepX = hn::Xor(XC, XD), stepY = hn::Xor(YC, YD), stepZ = hn::Xor(ZC, ZD);

    // the two nearest vertices always reach the point
    VF value = hn::Add(vertexTerm(a0, wordA, x0, y0, z0), vertexTerm(a1, wordC, x1, y1, z1));

    // One axis group: the near arm adds the first-lattice neighbour across
    // this axis; the far arm adds the one across the other two axes and maybe
    // the second-lattice neighbour, which then replaces the group's final
    // vertex (across the other two axes, added after all three groups). Each
    // lane's vertex of an arm, and its second-lattice vertex (the neighbour or
    // the final one), is selected before its one evaluation: eight terms a
    // point, and each is added at the place the scalar code adds it.
    struct Vertex {
        VF a;
        VU word;
        VF dx, dy, dz;
    };
    const auto pickTerm = [&](MF first, const Vertex& firstV, const Vertex& otherV, VF& a) {
        a = hn::IfThenElse(first, firstV.a, otherV.a);
        return vertexTerm(a, hn::IfThenElse(hn::RebindMask(du, first), firstV.word, otherV.word),
                          hn::IfThenElse(first, firstV.dx, otherV.dx),
                          hn::IfThenElse(first, firstV.dy, otherV.dy),
                          hn::IfThenElse(first, firstV.dz, otherV.dz));
    };
    struct SecondTerm {
        MF final; // lanes that add the term after the three groups
        VF term;
    };
    const auto axisGroup = [&](VF value_, const Vertex& nearV, const Vertex& farV, const Vertex& secondV,
                               const Vertex& finalV, SecondTerm& second) {
        const MF near = hn::Gt(nearV.a, zero);
        VF a;
        const VF term = pickTerm(near, nearV, farV, a);
        value_ = addWhere(hn::Gt(a, zero), value_, term);
        const MF skip = hn::AndNot(near, hn::Gt(secondV.a, zero));
        VF secondA;
        second.term = pickTerm(skip, secondV, finalV, secondA);
        second.final = hn::AndNot(skip, hn::Gt(secondA, zero));
        return addWhere(skip, value_, second.term);
    };

    SecondTerm secondX, secondY, secondZ;
    value = axisGroup(value, {hn::Add(fX0, a0), hn::Xor(wordA, swapX), hn::Sub(x0, sX), y0, z0},
                      {hn::Add(hn::Add(fY0, fZ0), a0), hn::Xor(hn::Xor(wordA, swapY), swapZ), x0,
                       hn::Sub(y0, sY), hn::Sub(z0, sZ)},
                      {hn::Add(fX1, a1), hn::Xor(wordC, stepX), hn::Add(x1, sX), y1, z1},
                      {hn::Add(hn::Add(fY1, fZ1), a1), hn::Xor(hn::Xor(wordC, stepY), stepZ), x1,
                       hn::Add(y1, sY), hn::Add(z1, sZ)},
                      secondX);
    value = axisGroup(value, {hn::Add(fY0, a0), hn::Xor(wordA, swapY), x0, hn::Sub(y0, sY), z0},
                      {hn::Add(hn::Add(fX0, fZ0), a0), hn::Xor(hn::Xor(wordA, swapX), swapZ), hn::Sub(x0, sX),
                       y0, hn::Sub(z0, sZ)},
                      {hn::Add(fY1, a1), hn::Xor(wordC, stepY), x1, hn::Add(y1, sY), z1},
                      {hn::Add(hn::Add(fX1, fZ1), a1), hn::Xor(hn::Xor(wordC, stepX), stepZ), hn::Add(x1, sX),
                       y1, hn::Add(z1, sZ)},
                      secondY);
    value = axisGroup(value, {hn::Add(fZ0, a0), hn::Xor(wordA, swapZ), x0, y0, hn::Sub(z0, sZ)},
                      {hn::Add(hn::Add(fX0, fY0), a0), hn::Xor(hn::Xor(wordA, swapX), swapY), hn::Sub(x0, sX),
                       hn::Sub(y0, sY), z0},
                      {hn::Add(fZ1, a1), hn::Xor(wordC, stepZ), x1, y1, hn::Add(z1, sZ)},
                      {hn::Add(hn::Add(fX1, fY1), a1), hn::Xor(hn::Xor(wordC, stepX), stepY), hn::Add(x1, sX),
                       hn::Add(y1, sY), z1},
                      secondZ);

    // second-lattice vertices across the edges no axis group has taken
    value = addWhere(secondX.final, value, secondX.term);
    value = addWhere(secondY.final, value, secondY.term);
    value = addWhere(secondZ.final, value, secondZ.term);
    return hn::Mul(value, hn::Set(df, openSimplex2SScale));
}

// getNoise's steps before the kind: frequency, clamp, then transformPoint.
HWY_INLINE void toLatticeSpace(int32_t rotation3D, VF frequency, VF& x, VF& y, VF& z) {
    const DF df;
    x = clampLanes(hn::Mul(x, frequency));
    y = clampLanes(hn::Mul(y, frequency));
    z = clampLanes(hn::Mul(z, frequency));
    const VF scale = hn::Set(df, improveScale);
    const VF shear = hn::Set(df, improveShear);
    switch (static_cast<Rotation3D>(rotation3D)) {
    case Rotation3D::ImproveXY: {
        const VF xy = hn::Add(x, y);
        const VF s2 = hn::Mul(xy, shear);
        z = hn::Mul(z, scale);
        x = hn::Add(x, hn::Sub(s2, z));
        y = hn::Sub(hn::Add(y, s2), z);
        z = hn::Add(z, hn::Mul(xy, scale));
        return;
    }
    case Rotation3D::ImproveXZ: {
        const VF xz = hn::Add(x, z);
        const VF s2 = hn::Mul(xz, shear);
        y = hn::Mul(y, scale);
        x = hn::Add(x, hn::Sub(s2, y));
        z = hn::Add(z, hn::Sub(s2, y));
        y = hn::Add(y, hn::Mul(xz, scale));
        return;
    }
    default: {
        const VF r = hn::Mul(hn::Add(hn::Add(x, y), z), hn::Set(df, skewScale));
        x = hn::Sub(r, x);
        y = hn::Sub(r, y);
        z = hn::Sub(r, z);
        return;
    }
    }
}

void openSimplex2SBatch(int32_t seed, float frequency, int32_t rotation3D, const float* xs, const float* ys,
                        const float* zs, const PointScaling* scaling, float* out, size_t count) {
    const DF df;
    const DU du;
    const size_t lanes = hn::Lanes(df);
    const VU s = hn::Set(du, static_cast<uint32_t>(seed));
    const VF f = hn::Set(df, frequency);
    const bool scaled = scaling != nullptr;
    const bool withOffset = scaled && scaling->withOffset;
    const VF scale = hn::Set(df, scaled ? scaling->scale : 1.0f);
    const VF offsetX = hn::Set(df, withOffset ? scaling->offset[0] : 0.0f);
    const VF offsetY = hn::Set(df, withOffset ? scaling->offset[1] : 0.0f);
    const VF offsetZ = hn::Set(df, withOffset ? scaling->offset[2] : 0.0f);
    const auto evaluate = [&](const float* px, const float* py, const float* pz, float* po) {
        VF x = hn::LoadU(df, px);
        VF y = hn::LoadU(df, py);
        VF z = hn::LoadU(df, pz);
        if (scaled) {
            x = hn::Mul(x, scale);
            y = hn::Mul(y, scale);
            z = hn::Mul(z, scale);
        }
        if (withOffset) {
            x = hn::Add(x, offsetX);
            y = hn::Add(y, offsetY);
            z = hn::Add(z, offsetZ);
        }
        toLatticeSpace(rotation3D, f, x, y, z);
        hn::StoreU(openSimplex2SLanes(s, x, y, z), df, po);
    };
    size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        evaluate(xs + i, ys + i, zs + i, out + i);
    }
    if (i < count) {
        // the last partial vector goes through zero-padded copies
        constexpr size_t maxLanes = HWY_MAX_BYTES / sizeof(float);
        HWY_ALIGN float px[maxLanes] = {};
        HWY_ALIGN float py[maxLanes] = {};
        HWY_ALIGN float pz[maxLanes] = {};
        HWY_ALIGN float po[maxLanes];
        const size_t rest = count - i;
        for (size_t k = 0; k < rest; ++k) {
            px[k] = xs[i + k];
            py[k] = ys[i + k];
            pz[k] = zs[i + k];
        }
        evaluate(px, py, pz, po);
        for (size_t k = 0; k < rest; ++k) {
            out[i + k] = po[k];
        }
    }
}

} // namespace HWY_NAMESPACE
} // namespace noise
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace noise {

HWY_EXPORT(openSimplex2SBatch);

bool batchVectorised(const NoiseGenerator& generator) {
    const FractalType mode = static_cast<FractalType>(generator.fractalType);
    const bool fractal =
        mode == FractalType::FBm || mode == FractalType::Ridged || mode == FractalType::PingPong;
    return generator.noiseType == OpenSimplex2S && !fractal;
}

void getNoiseBatch(const NoiseGenerator& generator, const float* x, const float* y, const float* z,
                   float* out, size_t count) {
    if (!batchVectorised(generator)) {
        for (size_t i = 0; i < count; ++i) {
            out[i] = generator.getNoise(x[i], y[i], z[i]);
        }
        return;
    }
    HWY_DYNAMIC_DISPATCH(openSimplex2SBatch)
    (generator.seed, generator.frequency, generator.rotation3D, x, y, z, nullptr, out, count);
}

void getNoiseBatchScaled(const NoiseGenerator& generator, const float* x, const float* y, const float* z,
                         const PointScaling& scaling, float* out, size_t count) {
    if (!batchVectorised(generator)) {
        const float s = scaling.scale;
        for (size_t i = 0; i < count; ++i) {
            if (scaling.withOffset) {
                out[i] = generator.getNoise(x[i] * s + scaling.offset[0], y[i] * s + scaling.offset[1],
                                            z[i] * s + scaling.offset[2]);
            } else {
                out[i] = generator.getNoise(x[i] * s, y[i] * s, z[i] * s);
            }
        }
        return;
    }
    HWY_DYNAMIC_DISPATCH(openSimplex2SBatch)
    (generator.seed, generator.frequency, generator.rotation3D, x, y, z, &scaling, out, count);
}

} // namespace noise
#endif
