// Row-vector matrix arithmetic of the renderer: points transform as p * M with
// the translation in elements 12-14. Every function allows out to alias in.
#pragma once

#include "vorn/mi_types.h"

namespace vorn::host {

miVector transformPoint(const miVector& point, const miScalar* matrix);
miVector transformVector(const miVector& vector, const miScalar* matrix);
// The vector times the transposed matrix (normals, with the inverse matrix).
miVector transformVectorTransposed(const miVector& vector, const miScalar* matrix);
// False (out untouched) when the matrix is singular.
bool invertMatrix(miScalar* out, const miScalar* in);

} // namespace vorn::host
