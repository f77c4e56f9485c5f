/*
 * Multiplies row vectors by 4x4 matrices held as sixteen scalars, row after row, and inverts such
 * matrices.
 */
#include "matrix_math.h"

#include <cmath>
#include <utility>

namespace vorn::host {

miVector transformPoint(const miVector& p, const miScalar* m) {
    const miScalar x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
    const miScalar y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
    const miScalar z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
    const miScalar w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
    // A projective matrix leaves w other than 1: with w = 2, (2, 4, 6) becomes (1, 2, 3). At w = 0
    // the sums are returned undivided.
    if (w != 0.0f && w != 1.0f) {
        return {x / w, y / w, z / w};
    }
    return {x, y, z};
}

miVector transformVector(const miVector& v, const miScalar* m) {
    // Elements 12 to 14 are left out, so a translation does not affect a direction.
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

miVector transformVectorTransposed(const miVector& v, const miScalar* m) {
    return {v.x * m[0] + v.y * m[1] + v.z * m[2], v.x * m[4] + v.y * m[5] + v.z * m[6],
            v.x * m[8] + v.y * m[9] + v.z * m[10]};
}

bool invertMatrix(miScalar* out, const miScalar* in) {
    // The input sits in the left half and the identity in the right; reducing the left to the
    // identity turns the right into the inverse. Working in this copy lets out and in be the same
    // array and leaves out alone on failure.
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = in[r * 4 + c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    }
    // Gauss-Jordan elimination with partial pivoting.
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) {
                pivot = r;
            }
        }
        // The limit is absolute, so it does not scale with the size of the matrix's elements.
        if (std::fabs(a[pivot][c]) < 1e-12) {
            return false;
        }
        if (pivot != c) {
            for (int k = 0; k < 8; ++k) {
                std::swap(a[c][k], a[pivot][k]);
            }
        }
        const double scale = 1.0 / a[c][c];
        for (int k = 0; k < 8; ++k) {
            a[c][k] *= scale;
        }
        for (int r = 0; r < 4; ++r) {
            if (r != c && a[r][c] != 0.0) {
                // Copied first, because the loop overwrites a[r][c] when k reaches c.
                const double factor = a[r][c];
                for (int k = 0; k < 8; ++k) {
                    a[r][k] -= factor * a[c][k];
                }
            }
        }
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[r * 4 + c] = static_cast<miScalar>(a[r][c + 4]);
        }
    }
    return true;
}

} // namespace vorn::host
