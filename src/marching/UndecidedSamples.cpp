// sumThresholds and keepUndecided in Highway vector lanes, compiled once per
// instruction set and picked at run time. keepUndecided: per vector, two
// comparisons, then compressed stores of the decided ids and of the samples
// that stay. About 30 instructions per vector of samples, and neither step
// has a branch that depends on a sample: a branch per verdict would be
// mispredicted about as often as not.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "marching/UndecidedSamples.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cfloat>

#include "marching/DensityConstants.h"
#include "marching/UndecidedSamples.h"

HWY_BEFORE_NAMESPACE();
namespace sampling {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_AVX2
// note: Highway's own CompressStore for 8 lanes copies its 1 KB index table
// onto the stack at every call (as compiled here), which costs more than the
// rest of the step; this static table packs, for each 8-bit mask, the lanes
// to keep as nibbles (lowest first), as vpermd wants them.
struct CompressTable {
    uint32_t packed[256];
};
constexpr CompressTable makeCompressTable() {
    CompressTable table{};
    for (uint32_t mask = 0; mask < 256; ++mask) {
        uint32_t word = 0;
        int nibble = 0;
        for (uint32_t lane = 0; lane < 8; ++lane) {
            if ((mask >> lane & 1u) != 0) {
                word |= lane << (4 * nibble++);
            }
        }
        table.packed[mask] = word;
    }
    return table;
}
alignas(64) constexpr CompressTable compressTable = makeCompressTable();

// The lanes of v where mask is set, stored from out onwards (a whole vector
// is written); returns how many.
template <class D, class V, class M, typename T> HWY_INLINE size_t compressStore(V v, M mask, D d, T* out) {
    const hn::RebindToFloat<D> df;
    const uint32_t bits =
        static_cast<uint32_t>(_mm256_movemask_ps(hn::BitCast(df, hn::VecFromMask(d, mask)).raw));
    const __m256i shifts = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
    const __m256i indices =
        _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(compressTable.packed[bits])), shifts);
    const __m256i lanes = _mm256_permutevar8x32_epi32(hn::BitCast(hn::RebindToSigned<D>(), v).raw, indices);
    hn::StoreU(hn::BitCast(d, hn::Vec256<int32_t>{lanes}), d, out);
    return static_cast<size_t>(hwy::PopCount(bits));
}
#else
template <class D, class V, class M, typename T> HWY_INLINE size_t compressStore(V v, M mask, D d, T* out) {
    return hn::CompressStore(v, mask, d, out);
}
#endif

// The density at a sample is d = cap(T) * 25.5 + (r - 116.5) - margin at the
// least, with T = shape - base(sum + rest) - mountainHigh - terrainMargin, so
// it is above 0 once T passes the terrain level the cap must exceed; at the
// most likewise, with T' = shape - base(sum - rest) - mountainLow +
// terrainMargin, so solid once T' stays under the level it must. base(u) =
// (u < 0 ? 3u : u) * noiseScale is increasing, so each level inverts to a
// threshold on the sum. All in double, then rounded outward to float.
void sumThresholdsLanes(const ThresholdTerms& terms, const ThresholdInputs& in, int32_t count, float* radius,
                        float* shape, float* above, float* below) {
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> df;
    using VD = hn::Vec<decltype(dd)>;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(dd));
    // note: multiplying by reciprocals instead of dividing moves each result
    // by an ulp at most, well inside the slack below
    const VD cap = hn::Set(dd, static_cast<double>(density::terrainCap));
    const VD perDepthUnit = hn::Set(dd, 1.0 / static_cast<double>(density::terrainDepthScale));
    const VD perUncappedUnit = hn::Set(dd, 1.0 / static_cast<double>(density::uncappedDepthFactor));
    const VD sphereRadius = hn::Set(dd, static_cast<double>(density::sphereRadius));
    const VD densityMargin = hn::Set(dd, terms.densityMargin);
    const VD terrainMargin = hn::Set(dd, terms.terrainMargin);
    const VD capFloor = hn::Max(hn::Set(dd, terms.overCap), cap);
    const VD perBaseUnit = hn::Set(dd, terms.perBaseUnit);
    const VD perNegativeBaseUnit = hn::Set(dd, terms.perNegativeBaseUnit);
    const VD zero = hn::Zero(dd);
    // the float evaluation is covered by the margins, which are about 1e-5
    // of each term; these few double roundings by far less (kept finite, so
    // an infinite threshold stays infinite)
    const VD slack = hn::Set(dd, 1e-9);
    const VD one = hn::Set(dd, 1.0);
    const VD largest = hn::Set(dd, 1e300);
    const VD room = hn::Set(dd, terms.comparisonRoom);
    // rounding to float moves a value by at most 2^-24 of itself, less than
    // the 2^-22 taken off (or added) first; beyond the float range the
    // largest float stands in, which decides as an infinity would
    const VD ulps = hn::Set(dd, 0x1p-22);
    const VD floatMax = hn::Set(dd, static_cast<double>(FLT_MAX));
    const VD floatMin = hn::Set(dd, -static_cast<double>(FLT_MAX));
    const auto shapeScale = hn::Set(df, in.shapeScale);
    const auto oneF = hn::Set(df, 1.0f);
    const auto halfF = hn::Set(df, 0.5f);
    // the points are the caller's and end at count: the last partial vector
    // reads them from zero-padded copies
    constexpr size_t maxLanes = HWY_MAX_BYTES / sizeof(double);
    HWY_ALIGN float tail[3][maxLanes] = {};
    for (int32_t p = 0; p < count; p += lanes) {
        const float* xs = in.x + p;
        const float* ys = in.y + p;
        const float* zs = in.z + p;
        if (p + lanes > count) {
            std::copy_n(xs, count - p, tail[0]);
            std::copy_n(ys, count - p, tail[1]);
            std::copy_n(zs, count - p, tail[2]);
            xs = tail[0];
            ys = tail[1];
            zs = tail[2];
        }
        // the density's own float steps: sqrt(x * x + y * y + z * z) and
        // noiseScale * 3 * (n + 1) * 0.5, left to right (sqrt is exact in lanes)
        const auto px = hn::LoadU(df, xs);
        const auto py = hn::LoadU(df, ys);
        const auto pz = hn::LoadU(df, zs);
        const auto radiusF = hn::Sqrt(hn::Add(hn::Add(hn::Mul(px, px), hn::Mul(py, py)), hn::Mul(pz, pz)));
        const auto shapeF =
            hn::Mul(hn::Mul(shapeScale, hn::Add(hn::LoadU(df, in.shapeNoise + p), oneF)), halfF);
        hn::StoreU(radiusF, df, radius + p);
        hn::StoreU(shapeF, df, shape + p);
        const VD r = hn::PromoteTo(dd, radiusF);
        const VD s = hn::PromoteTo(dd, shapeF);
        const VD mountainHigh = in.mountainHigh != nullptr ? hn::LoadU(dd, in.mountainHigh + p) : zero;
        const VD mountainLow = in.mountainLow != nullptr ? hn::LoadU(dd, in.mountainLow + p) : zero;
        const VD depth = hn::Sub(r, sphereRadius);
        const VD needAbove = hn::Mul(hn::Sub(densityMargin, depth), perDepthUnit);
        const VD needBelow = hn::Mul(hn::Neg(hn::Add(depth, densityMargin)), perDepthUnit);
        // T > terrainAbove proves the sample above 0, T' < terrainBelow solid
        const VD terrainAbove = hn::IfThenElse(hn::Lt(needAbove, cap), needAbove,
                                               hn::Max(capFloor, hn::Mul(needAbove, perUncappedUnit)));
        const VD terrainBelow = hn::IfThenElse(hn::Le(needBelow, cap), needBelow,
                                               hn::Max(capFloor, hn::Mul(needBelow, perUncappedUnit)));
        const VD a = hn::Sub(hn::Sub(hn::Sub(s, mountainHigh), terrainMargin), terrainAbove);
        const VD b = hn::Sub(hn::Add(hn::Sub(s, mountainLow), terrainMargin), terrainBelow);
        VD high = hn::Mul(a, hn::IfThenElse(hn::Ge(a, zero), perBaseUnit, perNegativeBaseUnit));
        VD low = hn::Mul(b, hn::IfThenElse(hn::Ge(b, zero), perBaseUnit, perNegativeBaseUnit));
        high = hn::Sub(high, hn::Mul(slack, hn::Add(one, hn::Min(hn::Abs(high), largest))));
        low = hn::Add(low, hn::Mul(slack, hn::Add(one, hn::Min(hn::Abs(low), largest))));
        high = hn::Sub(high, room);
        low = hn::Add(low, room);
        high = hn::Min(hn::Sub(high, hn::Mul(hn::Min(hn::Abs(high), largest), ulps)), floatMax);
        low = hn::Max(hn::Add(low, hn::Mul(hn::Min(hn::Abs(low), largest), ulps)), floatMin);
        hn::StoreU(hn::DemoteTo(df, high), df, above + p);
        hn::StoreU(hn::DemoteTo(df, low), df, below + p);
    }
}

// keepUndecided, reading the points from x, y, z; with kFirst every sample
// p has id p and a sum of +0 (nothing read for them), else both come from s.
template <bool kFirst>
HWY_INLINE int32_t keepLanes(const float* x, const float* y, const float* z, const PackedSamples& s,
                             int32_t count, float rest, DecidedIds& decided) {
    const hn::ScalableTag<float> df;
    const hn::RebindToSigned<decltype(df)> di;
    const int32_t lanes = static_cast<int32_t>(hn::Lanes(df));
    const auto vrest = hn::Set(df, rest);
    const auto firstLanes = hn::Iota(di, 0);
    int32_t kept = 0;
    int32_t q = 0;
    for (; q + lanes <= count; q += lanes) {
        const auto sum = kFirst ? hn::Zero(df) : hn::LoadU(df, s.sum + q);
        const auto up = hn::Lt(hn::Add(sum, vrest), hn::LoadU(df, s.above + q));
        const auto down = hn::AndNot(up, hn::Gt(hn::Sub(sum, vrest), hn::LoadU(df, s.below + q)));
        const auto stay = hn::Not(hn::Or(up, down));
        const auto id = kFirst ? hn::Add(firstLanes, hn::Set(di, q)) : hn::LoadU(di, s.id + q);
        decided.aboveCount += static_cast<int32_t>(
            compressStore(id, hn::RebindMask(di, up), di, decided.above + decided.aboveCount));
        if (decided.solid != nullptr) {
            decided.solidCount += static_cast<int32_t>(
                compressStore(id, hn::RebindMask(di, down), di, decided.solid + decided.solidCount));
        }
        // note: the stores land at or before q, on samples already read
        const auto stayI = hn::RebindMask(di, stay);
        compressStore(hn::LoadU(df, x + q), stay, df, s.x + kept);
        compressStore(hn::LoadU(df, y + q), stay, df, s.y + kept);
        compressStore(hn::LoadU(df, z + q), stay, df, s.z + kept);
        compressStore(hn::LoadU(df, s.above + q), stay, df, s.above + kept);
        compressStore(hn::LoadU(df, s.below + q), stay, df, s.below + kept);
        if (kFirst) {
            hn::StoreU(sum, df, s.sum + kept);
        } else {
            compressStore(sum, stay, df, s.sum + kept);
        }
        kept += static_cast<int32_t>(compressStore(id, stayI, di, s.id + kept));
    }
    for (; q < count; ++q) {
        const float sum = kFirst ? 0.0f : s.sum[q];
        const int32_t id = kFirst ? q : s.id[q];
        const bool up = sum + rest < s.above[q];
        const bool down = !up && sum - rest > s.below[q];
        if (up) {
            decided.above[decided.aboveCount++] = id;
        } else if (down) {
            if (decided.solid != nullptr) {
                decided.solid[decided.solidCount++] = id;
            }
        } else {
            s.id[kept] = id;
            s.x[kept] = x[q];
            s.y[kept] = y[q];
            s.z[kept] = z[q];
            s.sum[kept] = sum;
            s.above[kept] = s.above[q];
            s.below[kept] = s.below[q];
            ++kept;
        }
    }
    return kept;
}

int32_t keepUndecidedLanes(const PackedSamples& s, int32_t count, float rest, DecidedIds& decided) {
    return keepLanes<false>(s.x, s.y, s.z, s, count, rest, decided);
}

int32_t keepFirstUndecidedLanes(const float* x, const float* y, const float* z, const PackedSamples& s,
                                int32_t count, float rest, DecidedIds& decided) {
    return keepLanes<true>(x, y, z, s, count, rest, decided);
}

} // namespace HWY_NAMESPACE
} // namespace sampling
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace sampling {

HWY_EXPORT(keepUndecidedLanes);
HWY_EXPORT(keepFirstUndecidedLanes);
HWY_EXPORT(sumThresholdsLanes);

void sumThresholds(const ThresholdTerms& terms, const ThresholdInputs& in, int32_t count, float* radius,
                   float* shape, float* above, float* below) {
    HWY_DYNAMIC_DISPATCH(sumThresholdsLanes)(terms, in, count, radius, shape, above, below);
}

int32_t keepUndecided(const PackedSamples& samples, int32_t count, float rest, DecidedIds& decided) {
    return HWY_DYNAMIC_DISPATCH(keepUndecidedLanes)(samples, count, rest, decided);
}

int32_t keepFirstUndecided(const float* x, const float* y, const float* z, const PackedSamples& samples,
                           int32_t count, float rest, DecidedIds& decided) {
    return HWY_DYNAMIC_DISPATCH(keepFirstUndecidedLanes)(x, y, z, samples, count, rest, decided);
}

} // namespace sampling
#endif
