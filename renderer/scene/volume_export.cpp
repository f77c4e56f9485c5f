/*
 * Creates two database records for each volume, the primitive's first because the leaf stores its
 * tag. Material tags are looked up by name and must exist beforehand. Each new leaf is hooked to
 * the one before it, so the returned list and the chain in the database have the same order.
 */
#include "volume_export.h"

#include <cstring>

namespace vorn::scene {

namespace {

template <typename Record> Record& record(host::Database& database, miTag tag) {
    // The cast is unchecked: the tag must belong to a record of the type asked for.
    return *static_cast<Record*>(database.data(tag));
}

miTag primitiveInstance(host::Database& database, const VolumeSpec& volume) {
    // Room for one tag is reserved even without a pass mask; parameterSize is set just when a mask
    // is stored there.
    const miTag tag = database.create(miDB_INSTANCE, mi_instance_record_size(sizeof(miTag), 0));
    if (!volume.passMask.empty()) {
        const miTag mask = database.createString(volume.passMask);
        miInstance& instance = record<miInstance>(database, tag);
        instance.parameterSize = sizeof mask;
        std::memcpy(instance.parameters, &mask, sizeof mask);
    }
    return tag;
}

miTag leafInstance(host::Database& database, const VolumeSpec& volume, miTag primitive, miTag material) {
    // No parameter bytes and one tag, so the tag list begins right at the start of parameters,
    // where the primitive's tag is copied below.
    const miTag tag = database.create(miDB_INSTANCE, mi_instance_record_size(0, 1));
    miInstance& leaf = record<miInstance>(database, tag);
    std::memcpy(leaf.toWorld, volume.transform.toWorld, sizeof(miMatrix));
    std::memcpy(leaf.toObject, volume.transform.toObject, sizeof(miMatrix));
    leaf.material = material;
    // The order must match the ray classes that index volume.visible, and the list needs
    // rayClassCount entries.
    miUchar* visibility[] = {&leaf.visibleEye, &leaf.visibleShadow, &leaf.visibleReflection,
                             &leaf.visibleRefraction, &leaf.visibleTransparency};
    for (size_t c = 0; c < host::rayClassCount; ++c) {
        *visibility[c] = volume.visible[c] ? 1 : 0;
    }
    leaf.tagCount = 1;
    std::memcpy(leaf.parameters, &primitive, sizeof primitive);
    return tag;
}

} // namespace

std::vector<VolumeInstances> createVolumeInstances(host::Database& database,
                                                   const std::vector<VolumeSpec>& volumes,
                                                   const std::map<std::string, miTag>& materials) {
    std::vector<VolumeInstances> created;
    for (const VolumeSpec& volume : volumes) {
        VolumeInstances instances;
        instances.primitive = primitiveInstance(database, volume);
        instances.leaf = leafInstance(database, volume, instances.primitive, materials.at(volume.material));
        if (!created.empty()) {
            // Links backwards because a leaf's tag is known only once it is created. The first
            // volume has no predecessor to link.
            record<miInstance>(database, created.back().leaf).nextLeaf = instances.leaf;
        }
        created.push_back(instances);
    }
    return created;
}

} // namespace vorn::scene
