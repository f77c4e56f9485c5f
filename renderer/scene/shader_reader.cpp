/*
 * Reads the shader instances of a scene and returns them in an order in which they can be created.
 * Each instance is matched with its declaration, and its parameters are checked by building a
 * trial block, which also reveals the instances it depends on. CreationOrder then sorts by those
 * dependencies and refuses cycles and chains that are too deep. The base settings take the same
 * parameter check, but for one fixed shader that may refer to nothing else in the scene.
 */
#include "shader_reader.h"

#include "parameter_block_builder.h"
#include "quoted_name.h"

#include <algorithm>
#include <map>

namespace vorn::scene {

namespace {

// The renderer evaluates connections this many within one another at most.
constexpr size_t deepestConnectionChain = 64;

// Used by readBaseSettings as the key for the lookup, the export name and the instance name alike.
constexpr const char* baseLibraryShader = "vornBaseState";

const host::ShaderDeclaration& declarationOf(const JsonNode& exportName,
                                             const DeclarationLookup& declarations) {
    const std::string name = exportName.name();
    const host::ShaderDeclaration* declaration = declarations(name);
    if (declaration == nullptr) {
        exportName.fail("no shader \"" + name + "\" is declared");
    }
    return *declaration;
}

// Bytes of a declared result type; a connection's storage is made that large.
miInteger resultSizeOf(const JsonNode& at, const host::ShaderDeclaration& declaration) {
    const std::string& type = declaration.result;
    if (type == "struct") {
        return static_cast<miInteger>(declaration.resultSize);
    }
    if (type == "boolean" || type == "integer" || type == "scalar") {
        return 4;
    }
    if (type == "vector") {
        return 12;
    }
    // An unknown type fails here, which leaves color for the return below: four components of 4
    // bytes make 16, as three make the 12 of a vector.
    if (type != "color") {
        at.fail("the result type " + type + " of " + declaration.name + " has no known size");
    }
    return 16;
}

// The builder's "PATH: what" as a scene error.
[[noreturn]] void failBuilding(const std::string& error) {
    // Only the first ": " separates, so "/a/b: bad value: 3" gives the path "/a/b" and the text
    // "bad value: 3". Without a separator the whole message serves as both path and text.
    const size_t split = error.find(": ");
    throw SceneError(error.substr(0, split), split == std::string::npos ? error : error.substr(split + 2));
}

// Builds the block once with every tag unresolved, to check the values and
// collect the instances the shader depends on.
void checkParameters(ShaderSpec& spec, const SceneNames& names) {
    // A geometry parameter names a volume or an image source.
    std::set<std::string> geometryNames = names.volumes;
    geometryNames.insert(names.imageSources.begin(), names.imageSources.end());
    const scene::TagResolver resolve = [&](const std::string& kind, const std::string& name, miTag& tag,
                                           std::string& what) {
        tag = 0;
        // A string is accepted as it stands, since there is no name in the scene for it to match.
        if (kind == "string") {
            return true;
        }
        // Picks the set of names a reference of this kind must be in. A kind not listed gives null
        // and is refused below.
        const std::set<std::string>* known = kind == "shader"         ? &names.shaders
                                             : kind == "material"     ? &names.materials
                                             : kind == "light"        ? &names.lights
                                             : kind == "lightprofile" ? &names.lightProfiles
                                             : kind == "texture"      ? &names.textures
                                             : kind == "geometry"     ? &geometryNames
                                                                      : nullptr;
        if (known == nullptr) {
            what = "a scene cannot give a tag parameter of kind " + kind;
            return false;
        }
        if (known->count(name) == 0) {
            what = "no " + kind + " is named \"" + name + "\"";
            return false;
        }
        // Only shader references affect the creation order. A name may be entered more than once,
        // which does no harm because visit skips instances that are done.
        if (kind == "shader") {
            spec.dependencies.push_back(name);
        }
        return true;
    };
    ParameterBlock block;
    std::string error;
    if (!buildParameterBlock(*spec.declaration, spec.parameters, spec.path, resolve, block, error)) {
        failBuilding(error);
    }
    // Connections to another instance's result are checked here and not in the resolver. Their
    // sources count as dependencies too, so an instance connected to itself is later found as a
    // cycle.
    for (const ParameterConnection& connection : block.connections) {
        if (names.shaders.count(connection.source) == 0) {
            throw SceneError(connection.path, "no shader instance is named \"" + connection.source + "\"");
        }
        spec.dependencies.push_back(connection.source);
    }
}

ShaderSpec readShader(const JsonNode& node, const SceneNames& names, const DeclarationLookup& declarations) {
    node.allowOnly({"name", "shader", "parameters"});
    ShaderSpec spec;
    spec.name = node.require("name").name();
    const JsonNode exportName = node.require("shader");
    // The spec keeps a pointer, so the declaration has to outlive it.
    spec.declaration = &declarationOf(exportName, declarations);
    spec.exportName = spec.declaration->name;
    spec.resultSize = resultSizeOf(exportName, *spec.declaration);
    spec.instancePath = node.path();
    // Errors about parameters start from this path, while instancePath names the instance itself.
    spec.path = node.path() + "/parameters";
    if (const auto parameters = node.find("parameters")) {
        spec.parameters = parameters->value();
    }
    // Comes last because it reads the declaration, parameters and path set above, and adds the
    // dependencies.
    checkParameters(spec, names);
    return spec;
}

// Depth-first: every dependency before its user; a dependency met again on the way is a cycle.
class CreationOrder {
  public:
    // The index holds one position per name, so it relies on the names being unique, which
    // collectNames has checked.
    explicit CreationOrder(std::vector<ShaderSpec> specs) : specs_(std::move(specs)) {
        for (size_t i = 0; i < specs_.size(); ++i) {
            index_[specs_[i].name] = i;
        }
    }

    // Instances listed as A, B, C, where A needs B and B needs C, come out as C, B, A. The result
    // is moved out of the object, so this is meant for a single call.
    std::vector<ShaderSpec> sorted() {
        marks_.assign(specs_.size(), Mark::none);
        chainLengths_.assign(specs_.size(), 0);
        for (size_t i = 0; i < specs_.size(); ++i) {
            visit(i);
        }
        return std::move(order_);
    }

  private:
    // `visiting` marks an instance on the current path, and `done` one that is already in order_.
    enum class Mark { none, visiting, done };

    // Iterative, so that a long chain of connections does not take the stack:
    // each frame is an instance and the next of its dependencies to visit.
    void visit(size_t root) {
        std::vector<std::pair<size_t, size_t>> path;
        const auto enter = [&](size_t i) {
            if (marks_[i] == Mark::visiting) {
                throw SceneError(specs_[i].path, "the connections of " + host::quotedName(specs_[i].name) +
                                                     " run in a cycle");
            }
            if (marks_[i] == Mark::none) {
                marks_[i] = Mark::visiting;
                path.emplace_back(i, 0);
            }
        };
        enter(root);
        while (!path.empty()) {
            auto& [i, next] = path.back();
            const std::vector<std::string>& dependencies = specs_[i].dependencies;
            if (next < dependencies.size()) {
                // `next` is advanced before enter runs, which matters because enter may grow
                // `path` and leave `i` and `next` dangling. The loop therefore goes straight back
                // to fetch them again.
                enter(index_.at(dependencies[next++]));
                continue;
            }
            // Reached when the dependencies are all done, so their chain lengths are final and
            // they stand earlier in order_.
            marks_[i] = Mark::done;
            checkChainLength(i);
            order_.push_back(specs_[i]);
            path.pop_back();
        }
    }

    // The instances a call of `i` evaluates one within another, itself
    // included; the renderer nests no deeper than deepestConnectionChain.
    void checkChainLength(size_t i) {
        // The longest branch counts, not the sum: dependencies of lengths 3 and 5 give 6, and an
        // instance without any has length 1. A length of 64 passes and 65 is refused.
        size_t longest = 0;
        for (const std::string& dependency : specs_[i].dependencies) {
            longest = std::max(longest, chainLengths_[index_.at(dependency)]);
        }
        chainLengths_[i] = longest + 1;
        if (chainLengths_[i] > deepestConnectionChain) {
            throw SceneError(specs_[i].path, "the connections of " + host::quotedName(specs_[i].name) +
                                                 " run " + std::to_string(chainLengths_[i]) +
                                                 " instances deep, more than the " +
                                                 std::to_string(deepestConnectionChain) +
                                                 " the renderer evaluates one within another");
        }
    }

    std::vector<ShaderSpec> specs_;
    // Runs parallel to specs_, as marks_ does, and holds 0 until an instance is finished.
    std::vector<size_t> chainLengths_;
    std::map<std::string, size_t> index_;
    std::vector<Mark> marks_;
    std::vector<ShaderSpec> order_;
};

} // namespace

std::vector<ShaderSpec> readShaders(const std::optional<JsonNode>& node, const SceneNames& names,
                                    const DeclarationLookup& declarations) {
    std::vector<ShaderSpec> specs;
    if (node) {
        for (const JsonNode& element : node->elements()) {
            specs.push_back(readShader(element, names, declarations));
        }
    }
    // Sorting waits until the whole list is read, since an instance may depend on one further
    // down.
    return CreationOrder(std::move(specs)).sorted();
}

ShaderSpec readBaseSettings(const std::optional<JsonNode>& node, const DeclarationLookup& declarations) {
    ShaderSpec spec;
    spec.name = baseLibraryShader;
    spec.exportName = baseLibraryShader;
    spec.declaration = declarations(baseLibraryShader);
    if (spec.declaration == nullptr) {
        // Thrown directly and not through a node, because the scene may have no base section.
        throw SceneError("/base", "the base library's shader " + spec.exportName + " is not loaded");
    }
    spec.callType = miCT_STATE;
    spec.instancePath = "/base";
    spec.path = "/base";
    // Without a base section the shader is still set up, with no parameters given.
    spec.parameters = nlohmann::json::object();
    if (node) {
        if (!node->value().is_object()) {
            node->fail("expected an object of base settings");
        }
        spec.parameters = node->value();
    }
    // With no names to match, a reference to a shader, texture or other scene element fails, and
    // so does a connection. The base settings therefore have no dependencies and need no sorting.
    checkParameters(spec, SceneNames{});
    return spec;
}

} // namespace vorn::scene
