// Proven bounds on the OpenSimplex2S kind, for code that decides the sign of
// a sum of noise terms without evaluating every term.
//
// Derivation. In its lattice space (after getNoise's skew, an orthogonal map:
// eigenvalues 1 along (1, 1, 1) and -1 across it, so lengths and slopes are
// the same as in the scaled input space) the kind is
//     n(p) = S * sum over vertices v with |p - v|^2 < 3/4 of a_v^4 (g_v . d_v),
// with d_v = p - v, a_v = 3/4 - |d_v|^2, S = 9.046026 and g_v one of the twelve
// cube-edge directions (two components +-1, one 0), chosen by a hash. The code
// visits eight of the vertices in reach; the others would add terms of the
// same form, so a bound on the sum over every vertex in reach, with every
// gradient chosen worst, bounds n whatever the hash picks:
//     |n(p)| <= S * sum_v a_v^4 * m(d_v),  m(d) = the sum of the two largest |d_i|
//     |grad n(p)| <= S * sum_v (a_v^4 * sqrt(2) + 8 a_v^3 * m(d_v) * |d_v|)
// (the slope of a^4 (g . d) is a^4 g - 8 a^3 (g . d) d). The vertices are those
// of Z^3 and Z^3 + (1/2, 1/2, 1/2); by the lattice's symmetries (translations,
// reflections, axis permutations) every p is equivalent to one in the region
// 0 <= z <= y <= x <= 1/2. That region was cut into sub-cubes of side 1/512;
// over a sub-cube with centre c and half-diagonal h, |d_v| >= |c - v| - h and
// m(d_v) <= m(c - v) + sqrt(2) h, so each term is bounded above by its value
// at those limits (a vertex counts when |c - v| < sqrt(3/4) + h). The largest
// sums over all sub-cubes are 1.01839 for the value and 12.2665 for the slope
// (at sub-cube centres the value reaches 0.99999, so the bound is near-tight).
// The constants below round those up with room for the float rounding of the
// evaluation (a few ulps of terms below 1).
//
// Those bounds need the point's offset inside its lattice cell to be exact,
// which holds while every lattice coordinate (after the skew, at most three
// times the largest scaled input component) is below 2^24 in magnitude. Beyond
// that the float cell offset can be 0, 1 or 2 (a negative coordinate's floor,
// one below, rounds to an even neighbour), so every offset the code forms
// stays within 2.5 and every kernel base within [-6, 0.75]; the two vertices
// it always counts then give at most 1296 * 3 and 25.6 * 2, the six others
// 0.32 * 5 each, and times S the value stays below 3.6e4 for every finite
// input. NaN inputs give NaN.
//
// noise_tests evaluates the kind densely at random points and pairs of close
// points and checks that no value or difference leaves these bounds.
#pragma once

namespace noise {

// |openSimplex2SNoise(seed, p)| <= this for every seed and every point.
constexpr float openSimplex2SValueBound = 1.02f;
// |n(p) - n(q)| <= this * |p - q| in lattice units (the point after getNoise's
// frequency and skew), for every seed.
constexpr float openSimplex2SSlopeBound = 12.3f;
// Both hold while every lattice coordinate is below this in magnitude.
constexpr float openSimplex2SExactCellLimit = 16777216.0f; // 2^24
// |openSimplex2SNoise(seed, p)| <= this for every finite point, however large.
constexpr float openSimplex2SAnyPointBound = 4.0e4f;

} // namespace noise
