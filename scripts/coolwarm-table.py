#!/usr/bin/env python3
"""Prints the 256 colours of the cool-to-warm diverging map as C++ rows.

The map is Kenneth Moreland's ("Diverging Color Maps for Scientific Visualization", 2009):
the two end colours are interpolated in his Msh space (polar CIELAB, white point D65) through a
white middle, with the hue adjusted where a colour is unsaturated. The end colours are the
paper's, in sRGB from 0 to 1.
"""
import math

COOL = (0.230, 0.299, 0.754)
WARM = (0.706, 0.016, 0.150)
WHITE = (0.95047, 1.0, 1.08883)
TO_XYZ = ((0.4124, 0.3576, 0.1805), (0.2126, 0.7152, 0.0722), (0.0193, 0.1192, 0.9505))
FROM_XYZ = ((3.2406, -1.5372, -0.4986), (-0.9689, 1.8758, 0.0415), (0.0557, -0.2040, 1.0570))


def linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def gamma(c):
    return 12.92 * c if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055


def product(matrix, v):
    return [sum(m * x for m, x in zip(row, v)) for row in matrix]


def msh_of(rgb):
    xyz = product(TO_XYZ, [linear(c) for c in rgb])
    f = [t ** (1 / 3) if t > 0.008856 else 7.787 * t + 16 / 116 for t in
         (v / w for v, w in zip(xyz, WHITE))]
    lab = (116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2]))
    m = math.sqrt(sum(c * c for c in lab))
    return m, math.acos(lab[0] / m), math.atan2(lab[2], lab[1])


def rgb_of(msh):
    m, s, h = msh
    lab = (m * math.cos(s), m * math.sin(s) * math.cos(h), m * math.sin(s) * math.sin(h))
    fy = (lab[0] + 16) / 116
    f = (lab[1] / 500 + fy, fy, fy - lab[2] / 200)
    xyz = [w * (t ** 3 if t ** 3 > 0.008856 else (t - 16 / 116) / 7.787) for t, w in zip(f, WHITE)]
    return [min(1.0, max(0.0, gamma(c))) for c in product(FROM_XYZ, xyz)]


def adjust_hue(m, s, h, unsaturated_m):
    if m >= unsaturated_m:
        return h
    spin = s * math.sqrt(unsaturated_m ** 2 - m ** 2) / (m * math.sin(s))
    return h + spin if h > -math.pi / 3 else h - spin


def interpolate(a, b, t):
    (m1, s1, h1), (m2, s2, h2) = msh_of(a), msh_of(b)
    if s1 > 0.05 and s2 > 0.05 and abs(h1 - h2) > math.pi / 3:
        middle = max(m1, m2, 88.0)
        if t < 0.5:
            m2, s2, h2, t = middle, 0.0, 0.0, 2 * t
        else:
            m1, s1, h1, t = middle, 0.0, 0.0, 2 * t - 1
    if s1 < 0.05 and s2 > 0.05:
        h1 = adjust_hue(m2, s2, h2, m1)
    elif s2 < 0.05 and s1 > 0.05:
        h2 = adjust_hue(m1, s1, h1, m2)
    return rgb_of(((1 - t) * m1 + t * m2, (1 - t) * s1 + t * s2, (1 - t) * h1 + t * h2))


if __name__ == "__main__":
    for i in range(256):
        print("    {%.6f, %.6f, %.6f}," % tuple(interpolate(COOL, WARM, i / 255)))
