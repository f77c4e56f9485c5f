// Row-vector matrix arithmetic of the renderer: points transform as p * M with
// the translation in elements 12-14. Every function allows out to alias in.
#pragma once

#include "host_api.h"
#include "vorn/mi_types.h"

namespace vorn::host {

VORN_HOST_API miVector transformPoint(const miVector& point, const miScalar* matrix);
VORN_HOST_API miVector transformVector(const miVector& vector, const miScalar* matrix);
// The vector times the transposed matrix (normals, with the inverse matrix).
VORN_HOST_API miVector transformVectorTransposed(const miVector& vector, const miScalar* matrix);
// False (out untouched) when the matrix is singular.
VORN_HOST_API bool invertMatrix(miScalar* out, const miScalar* in);

} // namespace vorn::host
