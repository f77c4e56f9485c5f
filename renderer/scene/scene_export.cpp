/*
 * Fills a host's database with the records of a checked scene and hands back the traced scene, the
 * render settings and the camera's layer channels. The exporter works in one pass whose order
 * matters, because records refer to each other by tag and a tag has to exist before something can
 * name it. Materials and lights, which shaders may name and which name shaders in turn, are
 * therefore created early and completed once the shaders exist. Maps from name to tag carry the
 * results from step to step. A shader that cannot be created ends the export with a SceneError.
 */
#include "scene_export.h"

#include "displacement.h"
#include "frame_buffer_data_writer.h"
#include "geometry_bridge.h"
#include "geometry_export.h"
#include "light_shapes.h"
#include "object_boxes.h"
#include "parameter_block_builder.h"
#include "quoted_name.h"
#include "reported_errors.h"
#include "texture_images.h"
#include "volume_export.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace vorn::scene {

namespace {

// Keeps references to the scene and the host, so both must outlive it. It serves a single run(),
// which moves traced_ into the result and leaves it null.
class SceneExporter {
  public:
    SceneExporter(const SceneDescription& scene, host::Host& host)
        : scene_(scene), host_(host), database_(host.database()),
          traced_(std::make_unique<host::TracedScene>()) {}

    // The camera comes before any shader, because createShader puts it into the state a shader is
    // created with. reserveItems precedes exportTextures, which also places the volumes and needs
    // the material tags for that. exportLightShapes follows exportObjects, since a light's shape
    // may name an object.
    ExportedScene run() {
        exportOptions();
        exportCamera();
        reserveItems();
        exportTextures();
        const miTag base = createShader(scene_.base);
        createVolumePrimitiveShaders();
        // The list has sources ahead of the shaders that connect to them, so a connection finds
        // its source in shaders_. Volume primitives are already there and are skipped; creating
        // them again would leave two instances under one name.
        for (const ShaderSpec& shader : scene_.shaders) {
            if (shaders_.count(shader.name) == 0) {
                shaders_[shader.name] = createShader(shader);
            }
        }
        // These tags exist only now. Code that runs while a shader is created sees the camera
        // before these three fields are set and cannot count on them.
        camera_->environment = shaderTag(scene_.camera.environment);
        camera_->lens = shaderTag(scene_.camera.lens);
        camera_->volume = shaderTag(scene_.camera.volume);
        exportMaterials();
        exportLights();
        exportObjects();
        exportLightShapes();
        // The base library's state shader leads the list, and the shaders named in the options
        // follow in their given order.
        std::vector<miTag> stateShaders{base};
        for (const std::string& name : scene_.options.stateShaders) {
            stateShaders.push_back(shaders_.at(name));
        }
        traced_->setStateShaders(std::move(stateShaders));
        traced_->setCamera(cameraInstance_);
        // Shapes, lights and light lists have all been handed over by this point, and the scene
        // box is read from the bounds only after the build.
        traced_->build();
        setSceneBox();
        // renderSettings() reads the scene description alone, so it does not matter that traced_
        // has been moved from by then.
        return {std::move(traced_), renderSettings(), scene_.camera.layerChannels};
    }

  private:
    // The cast is unchecked: Record has to be the type whose size the tag was created with.
    template <typename Record> Record& record(miTag tag) {
        return *static_cast<Record*>(database_.data(tag));
    }

    void exportOptions() {
        const OptionsSpec& spec = scene_.options;
        miOptions& options = host_.scene().options();
        options.trace = spec.trace ? miTRUE : miFALSE;
        options.traceDepth = spec.traceDepth;
        options.reflectionDepth = spec.reflectionDepth;
        options.refractionDepth = spec.refractionDepth;
        options.shadow = spec.shadow;
        options.shadowMaps = spec.shadowMaps ? miTRUE : miFALSE;
        options.samplesPerPixel = spec.samplesPerPixel;
        options.finalGather = spec.finalGather ? 1 : 0;
        options.fgRays = spec.finalGatherRays;
        for (const auto& [name, value] : spec.stringOptions) {
            host_.scene().setBooleanOption(name, value);
        }
        exportMotionOptions(options);
    }

    // The motion switch and the shutter as the options hold them; the tracer moves
    // things only with the switch on.
    void exportMotionOptions(miOptions& options) {
        const OptionsSpec& spec = scene_.options;
        options.motion = spec.motion ? 1 : 0;
        // The two fields take the opening and the closing time, not a start and a length: a
        // shutter from 0.25 to 0.75 is stored as just these numbers. They are filled even with
        // motion off, when the tracer is told nothing.
        options.shutterDelay = static_cast<miScalar>(spec.shutterOpen);
        options.shutter = static_cast<miScalar>(spec.shutterClose);
        if (spec.motion) {
            traced_->motion().setShutter(spec.shutterOpen, spec.shutterClose);
        }
    }

    // How an instance with this motion transform moves; none with motion off.
    std::optional<host::Movement> movementOf(const Transform& start,
                                             const std::optional<Transform>& end) const {
        // An instance without a transform for time 1 stays still even when the switch is on.
        if (!scene_.options.motion || !end) {
            return std::nullopt;
        }
        return host::movementBetween(start.toWorld, end->toWorld);
    }

    // The instance's motion matrix: the inverse of its transformation at time 1.
    void setMotionMatrix(miTag instance, const std::optional<Transform>& end) {
        // Unlike the movement given to the tracer, the matrix is written whether or not the motion
        // switch is on. Without an end transform it stays as the database created it.
        if (end) {
            std::memcpy(record<miInstance>(instance).motion, end->toObject, sizeof(miMatrix));
        }
    }

    host::RenderSettings renderSettings() const {
        host::RenderSettings settings;
        // hardware_concurrency() may return 0 when the number of cores is unknown; the maximum
        // keeps the thread count at 1 or more.
        const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
        settings.threads = scene_.options.threads > 0 ? scene_.options.threads : static_cast<int>(cores);
        settings.samplesPerPixel = scene_.options.samplesPerPixel;
        return settings;
    }

    // The renderer frame buffers in the order the passes first name them.
    std::vector<std::string> frameBufferNames() const {
        // The search through a vector keeps the order of first use, which a sorted set would lose.
        // Passes into A, B and A again with a non-material pass C give A, B, C, and exportCamera
        // adds the frame buffers in that order.
        std::vector<std::string> names;
        const auto add = [&](const std::string& name) {
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
            }
        };
        for (const PassSpec& pass : scene_.camera.passes) {
            add(pass.frameBuffer);
        }
        std::for_each(scene_.camera.nonMaterialPasses.begin(), scene_.camera.nonMaterialPasses.end(), add);
        return names;
    }

    miTag frameBufferDataElement() {
        std::vector<miTag> nonMaterial;
        for (const std::string& name : scene_.camera.nonMaterialPasses) {
            nonMaterial.push_back(database_.createString(name));
        }
        std::vector<FrameBufferInfo> records;
        // Counts the records of each type, indexed by the type's number, so passType must lie
        // within 0 and PASS_TYPE_COUNT - 1. Two diffuse passes and one beauty pass give 2 at index
        // 5 and 1 at index 0.
        std::vector<miInteger> typeCounts(PASS_TYPE_COUNT, 0);
        for (const PassSpec& pass : scene_.camera.passes) {
            // Each pass gets its own record, also when several share a frame buffer. The copy is
            // completed with the tag of the name, which exists only once the string is in the
            // database.
            FrameBufferInfo info = pass.info;
            info.frameBufferName = database_.createString(pass.frameBuffer);
            records.push_back(info);
            ++typeCounts[static_cast<size_t>(pass.passType)];
        }
        const std::vector<unsigned char> block = frameBufferData(nonMaterial, records, typeCounts);
        return database_.createUserData(block.data(), block.size());
    }

    void exportCamera() {
        const CameraSpec& spec = scene_.camera;
        const miTag cameraTag = database_.create(miDB_CAMERA, sizeof(miCamera));
        // The pointer is kept for the rest of the run and handed to shader creation and
        // displacement calls, so the record has to stay at its address while other records are
        // created.
        camera_ = &record<miCamera>(cameraTag);
        camera_->orthographic = spec.orthographic ? miTRUE : miFALSE;
        camera_->focal = spec.focal;
        camera_->aperture = spec.aperture;
        camera_->aspect = spec.aspect;
        camera_->clipNear = spec.clipNear;
        camera_->clipFar = spec.clipFar;
        camera_->xResolution = spec.width;
        camera_->yResolution = spec.height;
        camera_->frameBufferSet = host_.frameBuffers().create();
        for (const std::string& name : frameBufferNames()) {
            const bool holdsLabels = std::find(spec.labelFrameBuffers.begin(), spec.labelFrameBuffers.end(),
                                               name) != spec.labelFrameBuffers.end();
            host_.frameBuffers().add(camera_->frameBufferSet, name, holdsLabels);
        }
        camera_->userData = frameBufferDataElement();
        cameraInstance_ = createInstance(cameraTag, spec.transform);
        setMotionMatrix(cameraInstance_, spec.motionTransform);
        if (const std::optional<host::Movement> movement = movementOf(spec.transform, spec.motionTransform)) {
            traced_->motion().setCamera(*movement);
        }
    }

    miTag createInstance(miTag item, const Transform& transform) {
        const miTag tag = database_.create(miDB_INSTANCE, sizeof(miInstance));
        fillInstance(tag, item, transform);
        return tag;
    }

    // Both matrices are copied, so the Transform need not outlive the call. The instance's other
    // fields are left for the callers to set.
    void fillInstance(miTag tag, miTag item, const Transform& transform) {
        miInstance& instance = record<miInstance>(tag);
        instance.item = item;
        std::memcpy(instance.toWorld, transform.toWorld, sizeof(miMatrix));
        std::memcpy(instance.toObject, transform.toObject, sizeof(miMatrix));
    }

    // Tags of the materials and lights exist before the shaders, which may name them.
    void reserveItems() {
        // Only the tags matter at this stage; exportMaterials fills the records when shaders_ is
        // complete.
        for (const MaterialSpec& material : scene_.materials) {
            materials_[material.name] = database_.create(miDB_MATERIAL, sizeof(miMaterial));
        }
        // A light shader's instance init sees its light placed, with its shape.
        for (const LightSpec& light : scene_.lights) {
            const miTag instance = database_.create(miDB_INSTANCE, sizeof(miInstance));
            const miTag item = database_.create(miDB_LIGHT, sizeof(miLight));
            record<miLight>(item) = light.shape;
            fillInstance(instance, item, light.transform);
            // The map holds the tag of the instance, not of the light itself. exportLights and
            // exportLightShapes reach the light through the instance's item.
            lights_[light.name] = instance;
        }
        // An image source looks up its material by name, so this loop has to come after the one
        // that creates the materials.
        for (const ImageSourceSpec& source : scene_.imageSources) {
            imageSources_[source.name] = exportImageSource(source);
        }
        for (const LightProfileSpec& profile : scene_.lightProfiles) {
            const miTag tag = database_.create(miDB_LIGHTPROFILE, sizeof(miLightProfile));
            record<miLightProfile>(tag) = profile.table;
            lightProfiles_[profile.name] = tag;
        }
    }

    void exportTextures() {
        for (const TextureSpec& texture : scene_.textures) {
            textures_[texture.name] =
                host::createTextureImage(database_, texture.path, texture.displayEncoded);
        }
        // The volumes' leaf instances lead the leaf list, so that a volume
        // engine gathering them at its creation finds them.
        volumes_ = createVolumeInstances(database_, scene_.volumes, materials_);
        // Relies on volumes_ running parallel to scene_.volumes: entry k of one belongs to entry k
        // of the other. createVolumePrimitiveShaders uses the same pairing.
        for (size_t k = 0; k < volumes_.size(); ++k) {
            volumeInstances_[scene_.volumes[k].name] = volumes_[k].primitive;
        }
        // The value 0 stands for an empty leaf list; exportObjects then makes the first object its
        // head.
        host_.scene().firstLeafInstance = volumes_.empty() ? 0 : volumes_.front().leaf;
    }

    // The volumes' primitive shaders come first: a volume engine calls them when it is created.
    void createVolumePrimitiveShaders() {
        for (const ShaderSpec& shader : scene_.shaders) {
            for (size_t k = 0; k < scene_.volumes.size(); ++k) {
                if (scene_.volumes[k].primitive != shader.name) {
                    continue;
                }
                // Several volumes may name the same primitive. Its shader is created for the first
                // of them, and the primitive instance of each gets that one tag as its item.
                if (shaders_.count(shader.name) == 0) {
                    shaders_[shader.name] = createShader(shader);
                }
                record<miInstance>(volumes_[k].primitive).item = shaders_.at(shader.name);
            }
        }
    }

    // An empty name means no shader and gives tag 0. Any other name must already be in shaders_,
    // since at() throws for a missing key.
    miTag shaderTag(const std::string& name) const { return name.empty() ? 0 : shaders_.at(name); }

    // A string gets a database entry made on the spot, while the other kinds are looked up among
    // tags made earlier. For geometry an image source takes precedence over a volume of the same
    // name. A kind that is not listed here ends up with the lights, so a new tag kind needs its
    // own branch.
    miTag resolvedTag(const std::string& kind, const std::string& name) {
        if (kind == "string") {
            return database_.createString(name);
        }
        if (kind == "geometry") {
            const auto source = imageSources_.find(name);
            return source != imageSources_.end() ? source->second : volumeInstances_.at(name);
        }
        const std::map<std::string, miTag>& tags = kind == "shader"         ? shaders_
                                                   : kind == "material"     ? materials_
                                                   : kind == "lightprofile" ? lightProfiles_
                                                   : kind == "texture"      ? textures_
                                                                            : lights_;
        return tags.at(name);
    }

    // An image source as the use-background material finds it: an instance whose
    // material is a one-entry material list, of an object whose data block holds
    // the corners and their texture coordinates as 24 doubles.
    miTag exportImageSource(const ImageSourceSpec& source) {
        // Doubles 0 to 11 hold the corners and 12 to 23 the texture coordinates, three for each
        // corner: corner 2 goes to 6 to 8 and its coordinates to 18 to 20. The small arrays make
        // sure that the bytes copied are doubles, whatever the component type of miVector.
        double block[24];
        for (size_t k = 0; k < 4; ++k) {
            const miVector& c = source.corners[k];
            const miVector& uv = source.uvs[k];
            const double corner[3] = {c.x, c.y, c.z};
            const double coordinate[3] = {uv.x, uv.y, uv.z};
            std::memcpy(block + 3 * k, corner, sizeof corner);
            std::memcpy(block + 12 + 3 * k, coordinate, sizeof coordinate);
        }
        const miTag object = database_.create(miDB_OBJECT, sizeof(miObject));
        record<miObject>(object).imageSourceCorners = database_.createUserData(block, sizeof block);
        // The list is a database entry the size of a single tag. materialIsList tells a reader of
        // the instance that its material field leads to this list and not to a material.
        const miTag list = database_.create(miDB_STRING, sizeof(miTag));
        record<miTag>(list) = materials_.at(source.material);
        const miTag instance = createInstance(object, readTransform(std::nullopt));
        record<miInstance>(instance).material = list;
        record<miInstance>(instance).materialIsList = 1;
        return instance;
    }

    // Takes a shader from its JSON values to a live instance: the parameter block is built with
    // names turned into tags by resolvedTag, the life cycle creates the instance from it, and the
    // instance is then looked up and labelled. A block that cannot be built, an instance that is
    // not found and an error reported on the way each throw, so the caller receives a tag only
    // when none of these happened.
    miTag createShader(const ShaderSpec& spec) {
        // The resolver has no failing result and leaves the error text alone, because the names of
        // a checked scene resolve. An unknown one would surface as the exception of at().
        const TagResolver resolve = [&](const std::string& kind, const std::string& name, miTag& tag,
                                        std::string&) {
            tag = resolvedTag(kind, name);
            return true;
        };
        ParameterBlock block;
        std::string error;
        if (!buildParameterBlock(*spec.declaration, spec.parameters, spec.path, resolve, block, error)) {
            throw SceneError(spec.path, error);
        }
        // Has to be made before the shader is created, so that errors its init reports count as
        // new ones in refuseReportedErrors.
        const host::ReportedErrors reported(host_);
        // Works on a copy, so that setting the camera and the light leaves the host's own service
        // state as it was. A shader that no light uses gets light instance 0.
        miState state = *host_.serviceState();
        state.camera = camera_;
        state.cameraInstance = cameraInstance_;
        state.lightInstance = spec.light.empty() ? 0 : lights_.at(spec.light);
        const miTag tag = host_.lifeCycle().create(
            spec.exportName, block.bytes.data(), block.bytes.size(), &state, spec.callType,
            [&](miTag created) {
                // The connections are made in the callback because they need the new instance's
                // tag while create() is still under way. Each offset points into the block just
                // built, at the parameter or array element that takes the source's result.
                for (const ParameterConnection& connection : block.connections) {
                    host_.shaders().connect(created, connection.offset, shaders_.at(connection.source));
                }
            });
        host::ShaderInstance* instance = host_.shaders().find(tag);
        if (instance == nullptr) {
            throw SceneError(spec.path, "the shader instance \"" + spec.name + "\" could not be created");
        }
        // The size is held both by the instance and by its function record; the two have to be set
        // alike.
        instance->resultSize = spec.resultSize;
        instance->function.resultSize = spec.resultSize;
        instance->origin = "the shader instance " + host::quotedName(spec.name) + " of " + spec.instancePath;
        refuseReportedErrors(spec, reported);
        return tag;
    }

    // A shader that reports an error while it is created (its init finds itself
    // misused, say) makes the scene fail.
    void refuseReportedErrors(const ShaderSpec& spec, const host::ReportedErrors& reported) {
        const std::vector<std::string> errors = reported.since(host_);
        if (errors.empty()) {
            return;
        }
        // Only the first error goes into the message, with its line breaks turned into spaces so
        // that the message stays on one line.
        std::string first = errors.front();
        std::replace(first.begin(), first.end(), '\n', ' ');
        throw SceneError(spec.instancePath, "the shader instance \"" + spec.name + "\" (" + spec.exportName +
                                                ") failed as it was created: " + first);
    }

    // A user-data element whose first word is the mask's string tag; 0 for no mask.
    miTag passMaskElement(const std::string& mask) {
        if (mask.empty()) {
            return 0;
        }
        const miTag text = database_.createString(mask);
        return database_.createUserData(&text, sizeof text);
    }

    miTag userDataChain(const std::vector<UserDataBlock>& blocks) {
        // Built from the back, because an element is given the tag of its successor when it is
        // created. Blocks A, B, C are created as C with next 0, B with next C and A with next B,
        // and the tag of A is returned. An empty list gives 0.
        miTag next = 0;
        for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
            next = database_.createUserData(block->data(), block->size() * sizeof(uint32_t), next);
        }
        return next;
    }

    void exportMaterials() {
        for (const MaterialSpec& spec : scene_.materials) {
            miMaterial& material = record<miMaterial>(materials_.at(spec.name));
            material.shader = shaderTag(spec.shader);
            material.shadow = shaderTag(spec.shadow);
            material.environment = shaderTag(spec.environment);
            material.volume = shaderTag(spec.volume);
            material.userData = passMaskElement(spec.passMask);
            // The flag depends on the shadow shader alone, whatever other shaders the material
            // has.
            material.opaque = spec.shadow.empty() ? miTRUE : miFALSE;
        }
    }

    void exportLights() {
        for (const LightSpec& spec : scene_.lights) {
            const miTag instance = lights_.at(spec.name);
            // The record already holds the light's shape from reserveItems, so single fields are
            // set and the record is not replaced. The light's own user data goes on the item, its
            // pass mask on the instance.
            miLight& light = record<miLight>(record<miInstance>(instance).item);
            light.shader = shaderTag(spec.shader);
            light.userData = userDataChain(spec.userData);
            light.kind = spec.kind;
            record<miInstance>(instance).userData = passMaskElement(spec.passMask);
            traced_->addLight(instance);
        }
    }

    miTag exportObjectItems(const ObjectSpec& spec) {
        const miTag item = database_.create(miDB_OBJECT, sizeof(miObject));
        record<miObject>(item).userData = userDataChain(spec.userData);
        record<miObject>(item).label = spec.label;
        // Only an object that moves needs boxes for a stretch of time: a shutter from 0.25 to 0.75
        // gives 0.5, while a still object gets 0 whatever the shutter is.
        const double shutterLength = movementOf(spec.transform, spec.motionTransform)
                                         ? scene_.options.shutterClose - scene_.options.shutterOpen
                                         : 0.0;
        setBoxes(item, spec, shutterLength);
        const miTag tag = createInstance(item, spec.transform);
        setMotionMatrix(tag, spec.motionTransform);
        miInstance& instance = record<miInstance>(tag);
        instance.material = spec.material.empty() ? 0 : materials_.at(spec.material);
        instance.userData = passMaskElement(spec.passMask);
        instance.label = spec.label;
        // The pointers must stand in the order of the ray classes that index Visibility, one for
        // each class, because the loop uses the same index for both.
        miUchar* visibility[] = {&instance.visibleEye, &instance.visibleShadow, &instance.visibleReflection,
                                 &instance.visibleRefraction, &instance.visibleTransparency};
        for (size_t c = 0; c < host::rayClassCount; ++c) {
            *visibility[c] = spec.visible[c] ? 1 : 0;
        }
        return tag;
    }

    // A sphere's box, and that of a mesh that objects share, is made only when
    // a shader first walks it; the objects of a shared mesh share its box too
    // (it is in object space).
    void setBoxes(miTag item, const ObjectSpec& spec, double shutterLength) {
        if (spec.kind != ShapeKind::sphere && !instanced(spec)) {
            host::setObjectGeometry(database_, item, objectBoxes(spec, shutterLength));
            return;
        }
        // Null for a sphere, and null never enters meshBoxes_, so each sphere gets a box of its
        // own. The first object of a shared mesh creates the box and records it; later ones take
        // it from the map.
        const geometry::Mesh* shared = spec.kind == ShapeKind::mesh ? spec.mesh.get() : nullptr;
        auto found = meshBoxes_.find(shared);
        if (shared == nullptr || found == meshBoxes_.end()) {
            // The lambda holds copies of the spec and the length because it may run long after
            // this call has returned. The copied shared_ptr keeps the mesh alive until then.
            const miTag box = host::createDeferredBox(
                database_, [spec, shutterLength] { return objectBoxes(spec, shutterLength).front(); });
            if (shared != nullptr) {
                meshBoxes_.emplace(shared, box);
            }
            host::setObjectBox(database_, item, box);
            return;
        }
        host::setObjectBox(database_, item, found->second);
    }

    // Whether the object shows a mesh that other objects show too, all of them
    // still and undisplaced: they share one mesh, instanced.
    bool instanced(const ObjectSpec& spec) const {
        return spec.kind == ShapeKind::mesh && sharedMeshes_.count(spec.mesh.get()) > 0;
    }

    // Counts for each mesh the objects that neither move nor are displaced; two or more make it a
    // shared mesh. A mesh shown by one still and one moving object counts 1 and is not shared. The
    // pointer serves as the key, since objects naming the same file hold the same Mesh. This has
    // to run before the first call of instanced().
    void findSharedMeshes() {
        std::map<const geometry::Mesh*, int> uses;
        for (const ObjectSpec& spec : scene_.objects) {
            if (spec.kind == ShapeKind::mesh && !movementOf(spec.transform, spec.motionTransform) &&
                displacingMaterial(spec) == nullptr) {
                ++uses[spec.mesh.get()];
            }
        }
        for (const auto& [mesh, count] : uses) {
            if (count > 1) {
                sharedMeshes_.insert(mesh);
            }
        }
    }

    void exportObjects() {
        findSharedMeshes();
        // Continues behind the last volume's leaf, so that the volumes stay at the front of the
        // leaf list. With no volumes it starts at 0, and the first object becomes the head.
        miTag previous = volumes_.empty() ? 0 : volumes_.back().leaf;
        for (const ObjectSpec& spec : scene_.objects) {
            const miTag instance = exportObjectItems(spec);
            // The leaf list runs through the object instances in scene order.
            if (previous == 0) {
                host_.scene().firstLeafInstance = instance;
            } else {
                record<miInstance>(previous).nextLeaf = instance;
            }
            previous = instance;
            objects_[spec.name] = instance;
            // The local name hides the member template of the same name, hence the explicit this.
            const miInstance& record = this->record<miInstance>(instance);
            // The shape is added after exportObjectItems has completed the instance, because
            // displaced() passes its tag on to the displacement call and the item and material
            // tags are read back from it.
            addShape(*traced_, displaced(spec, instance), instanced(spec),
                     {instance, record.item, record.material, spec.label,
                      movementOf(spec.transform, spec.motionTransform)});
            // An empty list is handed over as it is and differs from an absent one, for which no
            // light list is set.
            if (spec.lights) {
                std::vector<miTag> lights;
                for (const std::string& name : *spec.lights) {
                    lights.push_back(lights_.at(name));
                }
                traced_->setLightList(instance, std::move(lights));
            }
        }
    }

    // The object as the tracer takes it: the mesh of a material with a
    // displacement shader displaced (spheres and planes keep their shape).
    ObjectSpec displaced(const ObjectSpec& spec, miTag instance) {
        const MaterialSpec* material = displacingMaterial(spec);
        if (material == nullptr) {
            return spec;
        }
        // The map of shaders holds tags only, so the spec is searched for again to get at the
        // declaration. The name is expected to be in the list, as in any checked scene.
        const auto shader =
            std::find_if(scene_.shaders.begin(), scene_.shaders.end(),
                         [&](const ShaderSpec& s) { return s.name == material->displacement; });
        DisplacementCall call;
        call.shader = shaders_.at(material->displacement);
        call.declaration = shader->declaration;
        call.instance = instance;
        call.material = materials_.at(material->name);
        call.camera = camera_;
        call.cameraInstance = cameraInstance_;
        // The index comes from the distance between pointers, so displacingMaterial has to return
        // a pointer into scene_.materials and not to a copy. The third material gives
        // /materials/2/displacement.
        call.path = "/materials/" + std::to_string(material - scene_.materials.data()) + "/displacement";
        // The copy receives the moved vertices as a mesh of its own; the mesh in the scene
        // description stays unchanged for the other objects that show it.
        ObjectSpec moved = spec;
        moved.mesh =
            std::make_shared<const geometry::Mesh>(displacedMesh(*spec.mesh, spec.transform, call, host_));
        return moved;
    }

    // The material with a displacement shader of a mesh object; null for none.
    const MaterialSpec* displacingMaterial(const ObjectSpec& spec) const {
        const auto material = std::find_if(scene_.materials.begin(), scene_.materials.end(),
                                           [&](const MaterialSpec& m) { return m.name == spec.material; });
        // The test against end() stands before the one that dereferences material, which protects
        // objects whose material name matches nothing.
        const bool displaces = spec.kind == ShapeKind::mesh && material != scene_.materials.end() &&
                               !material->displacement.empty();
        return displaces ? &*material : nullptr;
    }

    // Object shapes name their object; visible shapes become shapes that rays hit.
    void exportLightShapes() {
        for (const LightSpec& spec : scene_.lights) {
            const miInstance& instance = record<miInstance>(lights_.at(spec.name));
            miLight& light = record<miLight>(instance.item);
            if (!spec.shapeObject.empty()) {
                light.object = objects_.at(spec.shapeObject);
            }
            // The object tag is set above, before the light is passed on, so the shape is made
            // from a complete record.
            if (light.visible) {
                addVisibleLightShape(*traced_, lights_.at(spec.name), light, instance);
            }
        }
    }

    void setSceneBox() {
        const geometry::Bounds& bounds = traced_->geometry().bounds();
        // A scene without shapes has no meaningful corners, so the box then keeps the values the
        // host gave it.
        if (!bounds.empty()) {
            host_.scene().boxMin = host::toMiVector(bounds.lower);
            host_.scene().boxMax = host::toMiVector(bounds.upper);
        }
    }

    const SceneDescription& scene_;
    host::Host& host_;
    host::Database& database_;
    std::unique_ptr<host::TracedScene> traced_;
    // Null until exportCamera has run; the record itself belongs to the database.
    miCamera* camera_ = nullptr;
    miTag cameraInstance_ = 0;
    std::map<std::string, miTag> shaders_;
    std::map<std::string, miTag> materials_;
    std::map<std::string, miTag> lights_;
    std::map<std::string, miTag> lightProfiles_;
    std::map<std::string, miTag> objects_; // object instances by name
    std::map<std::string, miTag> textures_;
    std::vector<VolumeInstances> volumes_;
    std::map<std::string, miTag> volumeInstances_; // volume name -> primitive instance
    std::map<std::string, miTag> imageSources_;
    std::set<const geometry::Mesh*> sharedMeshes_;     // still meshes that several objects show
    std::map<const geometry::Mesh*, miTag> meshBoxes_; // the box of each of them
};

} // namespace

// The exporter lives only for this call. What it made stays behind in the host's database and in
// the returned scene.
ExportedScene exportScene(const SceneDescription& scene, host::Host& host) {
    return SceneExporter(scene, host).run();
}

} // namespace vorn::scene
