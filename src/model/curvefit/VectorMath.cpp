/*
 * Implements the two- and three-dimensional vector and matrix helpers declared in the header, plus
 * an integer gcd. Functions that produce a value build a new result from const arguments. Negate,
 * normalise, scale and point-by-matrix overwrite their argument and return the same reference.
 * Matrices follow the header's row-vector convention: a point is multiplied on the left, so
 * V2MatMul(a, b) gives the transform that applies a first and then b.
 */
#include "model/curvefit/VectorMath.h"

#include <cmath>

namespace scrivane {

Vector2 &V2Negate(Vector2 &v)
{
    v.x = -v.x;
    v.y = -v.y;
    return v;
}

// Both coordinates are multiplied by newlen / len, which keeps the direction, and a negative
// newlen reverses it. For example, (3, 4) with newlen 10 has len 5 and factor 2, giving (6, 8).
// The zero test avoids dividing by zero.
Vector2 &V2Scale(Vector2 &v, float newlen)
{
    const float len = V2Length(v);
    if (len != 0.0f) {
        v.x *= newlen / len;
        v.y *= newlen / len;
    }
    return v;
}

Vector2 V2Add(const Vector2 &a, const Vector2 &b)
{
    return {a.x + b.x, a.y + b.y};
}

Vector2 V2Sub(const Vector2 &a, const Vector2 &b)
{
    return {a.x - b.x, a.y - b.y};
}

float V2Dot(const Vector2 &a, const Vector2 &b)
{
    return a.x * b.x + a.y * b.y;
}

// An alpha outside [0, 1] is not clamped and extrapolates along the line through lo and hi.
Vector2 V2Lerp(const Vector2 &lo, const Vector2 &hi, float alpha)
{
    return {lo.x + alpha * (hi.x - lo.x), lo.y + alpha * (hi.y - lo.y)};
}

Vector2 V2Combine(const Vector2 &a, const Vector2 &b, float ascl, float bscl)
{
    return {ascl * a.x + bscl * b.x, ascl * a.y + bscl * b.y};
}

Vector2 V2Mul(const Vector2 &a, const Vector2 &b)
{
    return {a.x * b.x, a.y * b.y};
}

float V2DistanceBetween2Points(const Point2 &a, const Point2 &b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

Vector2 V2MakePerpendicular(const Vector2 &a)
{
    return {-a.y, a.x};
}

// x and y come from the first two columns plus the translation row, and w comes from the third
// column. For a matrix whose third column is (0, 0, 1), w is 1. With an identity upper part and
// translation row (5, 7), the point (2, 3) becomes (7, 10). When w is 0 the coordinates are kept
// undivided.
Point2 &V2MulPointByMatrix(Point2 &p, const Matrix3 &m)
{
    const auto &e = m.element;
    float x = p.x * e[0][0] + p.y * e[1][0] + e[2][0];
    float y = p.x * e[0][1] + p.y * e[1][1] + e[2][1];
    const float w = p.x * e[0][2] + p.y * e[1][2] + e[2][2];
    if (w != 0.0f) {
        x /= w;
        y /= w;
    }
    p = {x, y};
    return p;
}

Matrix3 V2MatMul(const Matrix3 &a, const Matrix3 &b)
{
    Matrix3 c;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += a.element[i][k] * b.element[k][j];
            c.element[i][j] = sum;
        }
    }
    return c;
}

float V3SquaredLength(const Vector3 &a)
{
    return a.x * a.x + a.y * a.y + a.z * a.z;
}

float V3Length(const Vector3 &a)
{
    return std::sqrt(V3SquaredLength(a));
}

Vector3 &V3Negate(Vector3 &v)
{
    v.x = -v.x;
    v.y = -v.y;
    v.z = -v.z;
    return v;
}

Vector3 &V3Normalize(Vector3 &v)
{
    const float len = V3Length(v);
    if (len != 0.0f) {
        v.x /= len;
        v.y /= len;
        v.z /= len;
    }
    return v;
}

Vector3 &V3Scale(Vector3 &v, float newlen)
{
    const float len = V3Length(v);
    if (len != 0.0f) {
        v.x *= newlen / len;
        v.y *= newlen / len;
        v.z *= newlen / len;
    }
    return v;
}

Vector3 V3Add(const Vector3 &a, const Vector3 &b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vector3 V3Sub(const Vector3 &a, const Vector3 &b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float V3Dot(const Vector3 &a, const Vector3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 V3Lerp(const Vector3 &lo, const Vector3 &hi, float alpha)
{
    return {lo.x + alpha * (hi.x - lo.x), lo.y + alpha * (hi.y - lo.y), lo.z + alpha * (hi.z - lo.z)};
}

Vector3 V3Combine(const Vector3 &a, const Vector3 &b, float ascl, float bscl)
{
    return {ascl * a.x + bscl * b.x, ascl * a.y + bscl * b.y, ascl * a.z + bscl * b.z};
}

Vector3 V3Mul(const Vector3 &a, const Vector3 &b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

float V3DistanceBetween2Points(const Point3 &a, const Point3 &b)
{
    return V3Length(V3Sub(a, b));
}

Vector3 V3Cross(const Vector3 &a, const Vector3 &b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// This is the two-dimensional version with one more dimension, where the fourth column gives the
// homogeneous weight.
Point3 &V3MulPointByMatrix(Point3 &p, const Matrix4 &m)
{
    const auto &e = m.element;
    float x = p.x * e[0][0] + p.y * e[1][0] + p.z * e[2][0] + e[3][0];
    float y = p.x * e[0][1] + p.y * e[1][1] + p.z * e[2][1] + e[3][1];
    float z = p.x * e[0][2] + p.y * e[1][2] + p.z * e[2][2] + e[3][2];
    const float w = p.x * e[0][3] + p.y * e[1][3] + p.z * e[2][3] + e[3][3];
    if (w != 0.0f) {
        x /= w;
        y /= w;
        z /= w;
    }
    p = {x, y, z};
    return p;
}

Matrix4 V3MatMul(const Matrix4 &a, const Matrix4 &b)
{
    Matrix4 c;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.element[i][k] * b.element[k][j];
            c.element[i][j] = sum;
        }
    }
    return c;
}

// Common factors of two are stripped and counted in shift, u is made odd, and then the smaller odd
// value is repeatedly subtracted from the larger. Trace gcd(12, 18): both are even, so u = 6, v =
// 9 and shift = 1. u halves to 3, v becomes 6, halves to 3, then reaches 0, and the answer is 3 <<
// 1 = 6.
int gcd(int u, int v)
{
    if (u < 0 || v < 0)
        return 1;
    // Without these the halving loops below never end.
    if (u == 0)
        return v;
    if (v == 0)
        return u;
    int shift = 0;
    while (((u | v) & 1) == 0) {
        u >>= 1;
        v >>= 1;
        ++shift;
    }
    while ((u & 1) == 0)
        u >>= 1;
    // Each pass makes v odd and keeps u <= v, so v - u is even and non-negative. The loop ends
    // when v reaches 0, leaving the odd part of the gcd in u.
    do {
        while ((v & 1) == 0)
            v >>= 1;
        if (u > v) {
            const int t = u;
            u = v;
            v = t;
        }
        v -= u;
    } while (v != 0);
    return u << shift;
}

} // namespace scrivane
