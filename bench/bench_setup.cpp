/*
 * Prepares what a benchmark needs before it can time anything: an opened shader library, instances
 * in a host database, tracer meshes and shader instances with filled parameter blocks. Failing to
 * open a library or to build a parameter block prints the benchmark's name and the reason to
 * stderr and exits with status 1, so callers need no error path. createDeclared works through the
 * one Host instance, so the shader has to be declared there beforehand.
 */
#include "bench_setup.h"

#include "host.h"
#include "parameter_block_builder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace vorn::bench {

namespace {

constexpr miMatrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

std::unique_ptr<host::ShaderLibrary> openLibrary(const char* path, const char* benchmark) {
    std::string error;
    std::unique_ptr<host::ShaderLibrary> library = host::ShaderLibrary::open(path, error);
    if (!library) {
        std::fprintf(stderr, "%s: %s\n", benchmark, error.c_str());
        std::exit(1);
    }
    return library;
}

miTag addInstance(host::Database& database, miTag item) {
    const miTag tag = database.create(miDB_INSTANCE, sizeof(miInstance));
    auto& instance = *static_cast<miInstance*>(database.data(tag));
    instance.item = item;
    // The two matrices must be each other's inverse; the identity is its own.
    std::copy(std::begin(identity), std::end(identity), instance.toWorld);
    std::copy(std::begin(identity), std::end(identity), instance.toObject);
    return tag;
}

geometry::Mesh meshOf(const host::TriangleBox& box) {
    geometry::Mesh mesh;
    for (const miVector& p : box.positions) {
        mesh.positions.push_back({p.x, p.y, p.z});
    }
    for (const auto& t : box.triangles) {
        mesh.triangles.push_back({{t[0], t[1], t[2]}});
    }
    return mesh;
}

DeclaredInstance createDeclared(const char* shader, const nlohmann::json& values, miState& setup,
                                const char* benchmark) {
    const host::ShaderDeclaration* declaration = host::Host::instance().lifeCycle().declaration(shader);
    scene::ParameterBlock block;
    std::string error = std::string("no shader ") + shader + " is declared";
    // Refuses every item name, because there is no scene here to look one up in.
    const auto noTags = [](const std::string&, const std::string& name, miTag&, std::string& problem) {
        problem = "the benchmark names no item \"" + name + "\"";
        return false;
    };
    // The null test comes first, so a missing declaration is never dereferenced and error keeps
    // its preset text.
    if (declaration == nullptr ||
        !scene::buildParameterBlock(*declaration, values, shader, noTags, block, error)) {
        std::fprintf(stderr, "%s: %s\n", benchmark, error.c_str());
        std::exit(1);
    }
    host::Host& host = host::Host::instance();
    const miTag tag = host.lifeCycle().create(shader, block.bytes.data(), block.bytes.size(), &setup);
    host.shaders().find(tag)->function.resultSize = static_cast<miInteger>(declaration->resultSize);
    return {tag, declaration->resultSize};
}

} // namespace vorn::bench
