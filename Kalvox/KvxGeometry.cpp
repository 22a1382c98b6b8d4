// Kalvox geometry: vectors, Euler rotation matrices and face normals.  The
// recorded-vertex table and its deformation are in geometry/vertex_table.cpp,
// the table's bookkeeping in geometry/vertex_cache.cpp.
// Depends on: runtime (checked arrays), the remembered face normals
// (geometry/vertex_cache.h).
#include "Kalvox/KvxGeometry.h"

#include <cmath>

#include "Kalvox/geometry/vertex_cache.h"

namespace kvx {

rt::Array<double, 1, 3> FNORMAL{};

namespace {

constexpr long double PI_EXT = 3.141592653589793238462643383279502884L;

// ---------------------------------------------------------------- sines and cosines
// single(cosl(x)) and single(sinl(x)) for a single x, evaluated in double
// first.  The double value d is within 2^-48 of the exact value, relative
// (see sin_cos_double), and cosl/sinl within a few units of 2^-63; so the
// extended result lies within |d| * 2^-40 of d, far more than both errors
// together.  Rounding to single is monotonic: when both ends of
// [d - e, d + e] round to the same single, so does every value between them,
// the extended result included.  Otherwise (a result near a rounding
// boundary, a zero, tiny or non-finite value) the extended function decides.
inline bool settle(double d, float& out) {
    const double a = std::fabs(d);
    if (!(a > 0x1p-100 && a < 0x1p100)) return false;
    const double e = a * 0x1p-40;
    const float f = static_cast<float>(d);
    if (static_cast<float>(d - e) != f || static_cast<float>(d + e) != f) return false;
    out = f;
    return true;
}
// sin x and cos x in double.  For |x| <= 0.785 (below pi/4) by their Taylor
// polynomials to x^15 and x^16: the series alternate with falling terms, so
// the truncation error is below the first term left out, x^17/17! < 2^-53 sin x
// and x^18/18! < 2^-58 cos x; Horner's scheme adds a few roundings of 2^-53
// on sums dominated by their first term.  Elsewhere glibc's sin and cos,
// within one unit in the last place (2^-52 relative).
inline void sin_cos_double(double x, double& s, double& c) {
    if (std::fabs(x) <= 0.785) {
        const double z = x * x;
        double p = -1.0 / 1307674368000.0;  // -1/15!
        p = p * z + 1.0 / 6227020800.0;      // 1/13!
        p = p * z - 1.0 / 39916800.0;        // -1/11!
        p = p * z + 1.0 / 362880.0;          // 1/9!
        p = p * z - 1.0 / 5040.0;            // -1/7!
        p = p * z + 1.0 / 120.0;             // 1/5!
        p = p * z - 1.0 / 6.0;               // -1/3!
        s = x + x * z * p;
        double q = 1.0 / 20922789888000.0;  // 1/16!
        q = q * z - 1.0 / 87178291200.0;     // -1/14!
        q = q * z + 1.0 / 479001600.0;       // 1/12!
        q = q * z - 1.0 / 3628800.0;         // -1/10!
        q = q * z + 1.0 / 40320.0;           // 1/8!
        q = q * z - 1.0 / 720.0;             // -1/6!
        q = q * z + 1.0 / 24.0;              // 1/4!
        q = q * z - 0.5;                     // -1/2!
        c = 1.0 + z * q;
        return;
    }
    s = std::sin(x);
    c = std::cos(x);
}
// Both of single x.  cosl(+-0) is exactly 1 and sinl(+-0) exactly +-0.
inline void sin_cos_single(float x, float& s, float& c) {
    if (x == 0.0f) {
        s = x;
        c = 1.0f;
        return;
    }
    double sd, cd;
    sin_cos_double(static_cast<double>(x), sd, cd);
    if (!settle(sd, s)) s = static_cast<float>(sinl(x));
    if (!settle(cd, c)) c = static_cast<float>(cosl(x));
}

}  // namespace

// ---------------------------------------------------------------- vectors and matrices
TGLVECTOR GLVECTOR(double X, double Y, double Z) {
    return TGLVECTOR{static_cast<float>(X), static_cast<float>(Y), static_cast<float>(Z)};
}

float DEGTORAD(float DEGREE) {
    const long double product = static_cast<long double>(DEGREE) * PI_EXT;
    return static_cast<float>(product / 180.0L);
}

TGLBASEMATRIX MATRIXEULERDEG(const TGLVECTOR& ANG) {
    // Each is single(cosl(angle)) or single(sinl(angle)); see sin_cos_single.
    float CR, SR, CP, SP, CY, SY;
    sin_cos_single(ANG.X, SR, CR);
    sin_cos_single(ANG.Y, SP, CP);
    sin_cos_single(ANG.Z, SY, CY);
    using L = long double;

    TGLBASEMATRIX M{};
    M[3][3] = 1.0f;  // row 3 and column 3: those of the identity
    M[0][0] = static_cast<float>(L(CY) * CP);
    M[0][1] = static_cast<float>(L(SY) * CP);
    M[0][2] = -SP;
    if (M[0][2] == 0.0f) M[0][2] = 0.0f;  // never -0

    const float SRSP = static_cast<float>(L(SP) * SR);
    const float CRSP = static_cast<float>(L(SP) * CR);

    M[1][0] = static_cast<float>(L(CY) * SRSP - L(SY) * CR);
    M[1][1] = static_cast<float>(L(SY) * SRSP + L(CY) * CR);
    M[1][2] = static_cast<float>(L(CP) * SR);

    M[2][0] = static_cast<float>(L(CY) * CRSP + L(SY) * SR);
    M[2][1] = static_cast<float>(L(SY) * CRSP - L(CY) * SR);
    M[2][2] = static_cast<float>(L(CP) * CR);
    return M;
}

TGLBASEMATRIX MATRIXEULERRAD(const TGLVECTOR& ANG) {
    TGLVECTOR rad;
    rad.X = DEGTORAD(ANG.X);
    rad.Y = DEGTORAD(ANG.Y);
    rad.Z = DEGTORAD(ANG.Z);
    return MATRIXEULERDEG(rad);
}

TGLVECTOR MATRIXVECROT(const TGLVECTOR& VEC, const TGLBASEMATRIX& ANG) {
    using L = long double;
    const L x = VEC.X, y = VEC.Y, z = VEC.Z;
    TGLVECTOR r;
    r.X = static_cast<float>(L(ANG[0][0]) * x + L(ANG[1][0]) * y + L(ANG[2][0]) * z);
    r.Y = static_cast<float>(L(ANG[0][1]) * x + L(ANG[1][1]) * y + L(ANG[2][1]) * z);
    r.Z = static_cast<float>(L(ANG[0][2]) * x + L(ANG[1][2]) * y + L(ANG[2][2]) * z);
    return r;
}

// ---------------------------------------------------------------- normals
void REDUCETOUNIT(rt::Array<double, 1, 3>& VECTOR) {
    using L = long double;
    float LENGTH = static_cast<float>(
        sqrtl(L(VECTOR[1]) * VECTOR[1] + L(VECTOR[2]) * VECTOR[2] + L(VECTOR[3]) * VECTOR[3]));
    if (LENGTH == 0.0f) LENGTH = 1.0f;
    for (int i = 1; i <= 3; ++i) VECTOR[i] = static_cast<double>(L(VECTOR[i]) / LENGTH);
}

void FINDNORMAL(double V1X, double V1Y, double V1Z, double V2X, double V2Y, double V2Z,
                double V3X, double V3Y, double V3Z) {
    const geometry::Face face{{V1X, V1Y, V1Z, V2X, V2Y, V2Z, V3X, V3Y, V3Z}};
    if (const double* n = geometry::remembered_normal(face)) {
        FNORMAL[1] = n[0];
        FNORMAL[2] = n[1];
        FNORMAL[3] = n[2];
        return;
    }
    using L = long double;
    rt::Array<double, 1, 3> TEMP_V1, TEMP_V2;
    TEMP_V1[1] = static_cast<double>(L(V1X) - V2X);
    TEMP_V1[2] = static_cast<double>(L(V1Y) - V2Y);
    TEMP_V1[3] = static_cast<double>(L(V1Z) - V2Z);
    TEMP_V2[1] = static_cast<double>(L(V2X) - V3X);
    TEMP_V2[2] = static_cast<double>(L(V2Y) - V3Y);
    TEMP_V2[3] = static_cast<double>(L(V2Z) - V3Z);
    FNORMAL[1] = static_cast<double>(L(TEMP_V1[2]) * TEMP_V2[3] - L(TEMP_V1[3]) * TEMP_V2[2]);
    FNORMAL[2] = static_cast<double>(L(TEMP_V1[3]) * TEMP_V2[1] - L(TEMP_V1[1]) * TEMP_V2[3]);
    FNORMAL[3] = static_cast<double>(L(TEMP_V1[1]) * TEMP_V2[2] - L(TEMP_V1[2]) * TEMP_V2[1]);
    REDUCETOUNIT(FNORMAL);
    geometry::remember_normal(face, {FNORMAL[1], FNORMAL[2], FNORMAL[3]});
}

}  // namespace kvx
