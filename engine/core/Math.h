/*
 * Supplies the geometry and colour values that other code passes by copy. Points go through
 * AffineTransform::Apply, and transforms are chained with Concat and undone with Inverse. Default
 * values are neutral: zero points and sizes, opaque white, and the identity transform.
 */
#pragma once
// Plain value types shared by the whole engine: points, sizes, rectangles, colours and 2D affine transforms.
// World and node spaces have their origin bottom-left with y up; rotation angles are in degrees, positive clockwise.

#include <algorithm>
#include <cmath>
#include <cstdint>

struct Vec2
{
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float fX, float fY) : x(fX), y(fY) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float f) const { return {x * f, y * f}; }
    constexpr Vec2 operator/(float f) const { return {x / f, y / f}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    // Compares the floats exactly, so two results that differ only by rounding are not equal.
    constexpr bool operator==(const Vec2&) const = default;

    float Length() const { return std::sqrt(x * x + y * y); }
    float Distance(Vec2 o) const { return (*this - o).Length(); }
};

struct Size
{
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float fW, float fH) : width(fW), height(fH) {}
    constexpr Size operator*(float f) const { return {width * f, height * f}; }
    constexpr bool operator==(const Size&) const = default;
};

struct Rect
{
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float fX, float fY, float fW, float fH) : origin(fX, fY), size(fW, fH) {}

    float GetMinX() const { return origin.x; }
    float GetMaxX() const { return origin.x + size.width; }
    float GetMidX() const { return origin.x + size.width * 0.5f; }
    float GetMinY() const { return origin.y; }
    float GetMaxY() const { return origin.y + size.height; }
    float GetMidY() const { return origin.y + size.height * 0.5f; }
    // All four edges count as inside: a rectangle at 0 with width 10 contains x = 10, and so does
    // a neighbour starting at 10. A negative width or height contains nothing.
    bool ContainsPoint(Vec2 p) const
    {
        return p.x >= GetMinX() && p.x <= GetMaxX() && p.y >= GetMinY() && p.y <= GetMaxY();
    }
    constexpr bool operator==(const Rect&) const = default;
};

struct Color3B
{
    uint8_t r = 255, g = 255, b = 255;
    constexpr bool operator==(const Color3B&) const = default;
};

struct Color4B
{
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color4B&) const = default;
};

struct Color4F
{
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    constexpr bool operator==(const Color4F&) const = default;
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct AffineTransform
{
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    // (this * o): apply o first, then this.
    AffineTransform Concat(const AffineTransform& o) const
    {
        // The offset of o is scaled and rotated by this before tx and ty are added. With this
        // scaling by 2 and o shifting x by 3, the new tx is 2 * 3 = 6, so x = 1 becomes 2 * 1 + 6
        // = 8, the same as (1 + 3) * 2.
        return {a * o.a + c * o.b,        b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d,        a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }

    AffineTransform Inverse() const
    {
        const float det = a * d - b * c;
        // A transform that flattens the plane, such as a scale of 0 on one axis, cannot be undone.
        // The identity is returned instead, so callers get no error signal.
        if (det == 0.0f)
            return {};
        const float id = 1.0f / det;
        // For a scale of 2 with tx = 10, det is 4, the new a is 0.5 and the new tx is -20 / 4 =
        // -5. A point at 3 maps to 16, and 16 * 0.5 - 5 gives 3 again.
        return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
    }
};

constexpr float kPi = 3.14159265358979323846f;
// Keeps the sign, so a clockwise-positive angle stays clockwise-positive in radians: 90 gives
// about 1.571.
inline float DegToRad(float f) { return f * kPi / 180.0f; }
