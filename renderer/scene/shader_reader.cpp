#include "shader_reader.h"

#include "parameter_block_builder.h"

#include <map>

namespace vorn::scene {

namespace {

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
    if (type != "color") {
        at.fail("the result type " + type + " of " + declaration.name + " has no known size");
    }
    return 16;
}

// The builder's "PATH: what" as a scene error.
[[noreturn]] void failBuilding(const std::string& error) {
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
        if (kind == "string") {
            return true;
        }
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
    spec.declaration = &declarationOf(exportName, declarations);
    spec.exportName = spec.declaration->name;
    spec.resultSize = resultSizeOf(exportName, *spec.declaration);
    spec.instancePath = node.path();
    spec.path = node.path() + "/parameters";
    if (const auto parameters = node.find("parameters")) {
        spec.parameters = parameters->value();
    }
    checkParameters(spec, names);
    return spec;
}

// Depth-first: every dependency before its user; a dependency met again on the way is a cycle.
class CreationOrder {
  public:
    explicit CreationOrder(std::vector<ShaderSpec> specs) : specs_(std::move(specs)) {
        for (size_t i = 0; i < specs_.size(); ++i) {
            index_[specs_[i].name] = i;
        }
    }

    std::vector<ShaderSpec> sorted() {
        marks_.assign(specs_.size(), Mark::none);
        for (size_t i = 0; i < specs_.size(); ++i) {
            visit(i);
        }
        return std::move(order_);
    }

  private:
    enum class Mark { none, visiting, done };

    void visit(size_t i) {
        if (marks_[i] == Mark::done) {
            return;
        }
        if (marks_[i] == Mark::visiting) {
            throw SceneError(specs_[i].path, "the connections of \"" + specs_[i].name + "\" run in a cycle");
        }
        marks_[i] = Mark::visiting;
        for (const std::string& dependency : specs_[i].dependencies) {
            visit(index_.at(dependency));
        }
        marks_[i] = Mark::done;
        order_.push_back(specs_[i]);
    }

    std::vector<ShaderSpec> specs_;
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
    return CreationOrder(std::move(specs)).sorted();
}

ShaderSpec readBaseSettings(const std::optional<JsonNode>& node, const DeclarationLookup& declarations) {
    ShaderSpec spec;
    spec.name = baseLibraryShader;
    spec.exportName = baseLibraryShader;
    spec.declaration = declarations(baseLibraryShader);
    if (spec.declaration == nullptr) {
        throw SceneError("/base", "the base library's shader " + spec.exportName + " is not loaded");
    }
    spec.callType = miCT_STATE;
    spec.instancePath = "/base";
    spec.path = "/base";
    spec.parameters = nlohmann::json::object();
    if (node) {
        if (!node->value().is_object()) {
            node->fail("expected an object of base settings");
        }
        spec.parameters = node->value();
    }
    checkParameters(spec, SceneNames{});
    return spec;
}

} // namespace vorn::scene
