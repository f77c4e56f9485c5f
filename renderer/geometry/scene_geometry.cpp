#include "scene_geometry.h"

#include "shape_motion.h"

#include <algorithm>
#include <cmath>

namespace vorn::geometry {

namespace {

constexpr uint32_t leafSize = 4;

bool hitsBounds(const Bounds& bounds, const Ray& ray, const Vec3& inverse, double tMax) {
    double t0 = ray.tMin, t1 = tMax;
    for (int axis = 0; axis < 3; ++axis) {
        const double origin = component(ray.origin, axis);
        const double scale = component(inverse, axis);
        double near = (component(bounds.lower, axis) - origin) * scale;
        double far = (component(bounds.upper, axis) - origin) * scale;
        if (near > far) {
            std::swap(near, far);
        }
        t0 = std::fmax(t0, near);
        t1 = std::fmin(t1, far);
        if (t0 > t1) {
            return false;
        }
    }
    return true;
}

} // namespace

uint32_t SceneGeometry::addSphere(const Sphere& sphere) {
    const uint32_t shape = addSphere(sphere, sphere);
    shapes_[shape].moving = false;
    return shape;
}

uint32_t SceneGeometry::addSphere(const Sphere& sphere, const Sphere& end) {
    shapes_.push_back({Kind::sphere, static_cast<uint32_t>(spheres_.size()), true});
    spheres_.push_back(sphere);
    sphereEnds_.push_back(end);
    return static_cast<uint32_t>(shapes_.size() - 1);
}

uint32_t SceneGeometry::addPlane(const Plane& plane) {
    const uint32_t shape = addPlane(plane, plane);
    shapes_[shape].moving = false;
    return shape;
}

uint32_t SceneGeometry::addPlane(const Plane& plane, const Plane& end) {
    shapes_.push_back({Kind::plane, static_cast<uint32_t>(planes_.size()), true});
    planes_.push_back(plane);
    planeEnds_.push_back(end);
    planeShapes_.push_back(static_cast<uint32_t>(shapes_.size() - 1));
    return planeShapes_.back();
}

uint32_t SceneGeometry::addMesh(Mesh mesh) {
    return addMesh(std::move(mesh), Mesh{});
}

uint32_t SceneGeometry::addStrands(Strands strands) {
    strandSegments_.push_back(segmentsOf(strands));
    shapes_.push_back({Kind::strands, static_cast<uint32_t>(strands_.size()), false});
    strands_.push_back(std::move(strands));
    return static_cast<uint32_t>(shapes_.size() - 1);
}

uint32_t SceneGeometry::addMesh(Mesh mesh, Mesh end) {
    const bool moving = end.positions.size() == mesh.positions.size() && !mesh.positions.empty() &&
                        end.normals.size() == mesh.normals.size();
    if (moving) {
        end.triangles = mesh.triangles;
        end.uvs = mesh.uvs;
    } else {
        end = Mesh{};
    }
    shapes_.push_back({Kind::mesh, static_cast<uint32_t>(meshes_.size()), moving});
    meshes_.push_back(std::move(mesh));
    meshEnds_.push_back(std::move(end));
    return static_cast<uint32_t>(shapes_.size() - 1);
}

// A moving primitive is bounded by its poses at times 0 and 1, which enclose every pose between.
Bounds SceneGeometry::primitiveBounds(uint32_t shape, uint32_t triangle) const {
    const Shape& entry = shapes_[shape];
    Bounds bounds;
    if (entry.kind == Kind::strands) {
        bounds = boundsOf(strands_[entry.index], strandSegments_[entry.index][triangle]);
    } else if (entry.kind == Kind::sphere) {
        bounds = boundsOf(spheres_[entry.index]);
        bounds.extend(boundsOf(sphereEnds_[entry.index]));
    } else {
        bounds = boundsOf(meshes_[entry.index], triangle);
        if (entry.moving) {
            bounds.extend(boundsOf(meshEnds_[entry.index], triangle));
        }
    }
    return bounds;
}

void SceneGeometry::build() {
    primitives_.clear();
    nodes_.clear();
    bounds_ = Bounds{};
    for (uint32_t shape = 0; shape < shapes_.size(); ++shape) {
        if (shapes_[shape].kind == Kind::sphere) {
            primitives_.push_back({shape, 0, primitiveBounds(shape, 0)});
        } else if (shapes_[shape].kind == Kind::mesh) {
            for (uint32_t t = 0; t < mesh(shape).triangles.size(); ++t) {
                primitives_.push_back({shape, t, primitiveBounds(shape, t)});
            }
        } else if (shapes_[shape].kind == Kind::strands) {
            const auto segments = static_cast<uint32_t>(strandSegments_[shapes_[shape].index].size());
            for (uint32_t k = 0; k < segments; ++k) {
                primitives_.push_back({shape, k, primitiveBounds(shape, k)});
            }
        }
    }
    for (const auto& primitive : primitives_) {
        bounds_.extend(primitive.bounds);
    }
    if (!primitives_.empty()) {
        nodes_.reserve(2 * primitives_.size());
        buildNode(0, static_cast<uint32_t>(primitives_.size()));
    }
}

// Splits at the median of the centres along the widest axis of the centres.
uint32_t SceneGeometry::buildNode(uint32_t first, uint32_t count) {
    const uint32_t index = static_cast<uint32_t>(nodes_.size());
    nodes_.emplace_back();
    Bounds bounds, centres;
    for (uint32_t i = first; i < first + count; ++i) {
        bounds.extend(primitives_[i].bounds);
        centres.extend(primitives_[i].bounds.centre());
    }
    nodes_[index].bounds = bounds;
    if (count <= leafSize) {
        nodes_[index].first = first;
        nodes_[index].count = count;
        return index;
    }
    const Vec3 extent = centres.upper - centres.lower;
    const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
    const uint32_t half = count / 2;
    std::nth_element(primitives_.begin() + first, primitives_.begin() + first + half,
                     primitives_.begin() + first + count, [axis](const Primitive& a, const Primitive& b) {
                         return component(a.bounds.centre(), axis) < component(b.bounds.centre(), axis);
                     });
    buildNode(first, half);
    const uint32_t right = buildNode(first + half, count - half);
    nodes_[index].first = right;
    return index;
}

bool SceneGeometry::intersectPrimitive(const Primitive& primitive, const Ray& ray, Hit& hit) const {
    const Shape& shape = shapes_[primitive.shape];
    bool found = false;
    if (shape.kind == Kind::strands) {
        found =
            intersectStrandSegment(strands_[shape.index], strandSegments_[shape.index][primitive.triangle],
                                   primitive.triangle, ray, hit);
    } else if (shape.kind == Kind::sphere) {
        const Sphere& sphere = spheres_[shape.index];
        found = intersectSphere(shape.moving ? sphereAt(sphere, sphereEnds_[shape.index], ray.time) : sphere,
                                ray, hit);
    } else if (shape.moving) {
        const TriangleCorners start = cornersOf(meshes_[shape.index], primitive.triangle);
        const TriangleCorners end = cornersOf(meshEnds_[shape.index], primitive.triangle);
        found = intersectTriangle(cornersAt(start, end, ray.time), primitive.triangle, ray, hit);
    } else {
        found = intersectTriangle(meshes_[shape.index], primitive.triangle, ray, hit);
    }
    if (found) {
        hit.shape = primitive.shape;
    }
    return found;
}

bool SceneGeometry::intersectPlanes(const Ray& ray, Hit& hit, const std::vector<uint8_t>* visible) const {
    bool found = false;
    for (uint32_t shape : planeShapes_) {
        if (visible != nullptr && (*visible)[shape] == 0) {
            continue;
        }
        const Shape& entry = shapes_[shape];
        const Plane& plane = planes_[entry.index];
        if (intersectPlane(entry.moving ? planeAt(plane, planeEnds_[entry.index], ray.time) : plane, ray,
                           hit)) {
            hit.shape = shape;
            found = true;
        }
    }
    return found;
}

bool SceneGeometry::intersect(const Ray& ray, Hit& hit, const std::vector<uint8_t>* visible) const {
    auto isVisible = [visible](uint32_t shape) { return visible == nullptr || (*visible)[shape] != 0; };
    bool found = intersectPlanes(ray, hit, visible);
    if (nodes_.empty()) {
        return found;
    }
    const Vec3 inverse{1.0 / ray.direction.x, 1.0 / ray.direction.y, 1.0 / ray.direction.z};
    uint32_t stack[64];
    uint32_t depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const Node& node = nodes_[stack[--depth]];
        if (!hitsBounds(node.bounds, ray, inverse, std::fmin(ray.tMax, hit.t))) {
            continue;
        }
        if (node.count > 0) {
            for (uint32_t i = node.first; i < node.first + node.count; ++i) {
                if (isVisible(primitives_[i].shape) && intersectPrimitive(primitives_[i], ray, hit)) {
                    found = true;
                }
            }
        } else {
            const uint32_t self = static_cast<uint32_t>(&node - nodes_.data());
            stack[depth++] = node.first;
            stack[depth++] = self + 1;
        }
    }
    return found;
}

} // namespace vorn::geometry
