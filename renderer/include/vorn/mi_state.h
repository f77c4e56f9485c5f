// The renderer's records that shaders reach: the shading state, the options,
// the camera, the running shader's record, instances and user-data elements.
// Every offset a shader relies on is fixed below by a static assertion.
#pragma once

#include "vorn/mi_codes.h"
#include "vorn/mi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Render options.
typedef struct miOptions {
    miInteger reflectionsOnly;             // 0
    miUint scanline;                       // 4: 'r' = rasterizer mode
    miInteger motion;                      // 8: motion blur switch
    miBoolean trace;                       // 12: ray tracing on
    miInteger traceDepth;                  // 16: trace depth limit
    miInteger reflectionDepth;             // 20
    miInteger refractionDepth;             // 24
    miInteger shadowDepth;                 // 28
    miBoolean shadowMaps;                  // 32: depth-map shadows on
    miScalar shutterDelay;                 // 36
    miColor timeContrast;                  // 40: temporal sampling contrast
    miInteger samplesPerPixel;             // 56
    miInteger reserved0[5];                // 60
    miInteger globalIllumination;          // 80: indirect-illumination switch
    miInteger caustics;                    // 84: indirect-illumination switch
    miInteger fgFilter;                    // 88: final-gather filter
    miScalar fgFalloffStart;               // 92
    miInteger fgDiffuseBounces;            // 96
    miScalar fgFalloffStop;                // 100
    miInteger reserved1[4];                // 104
    miScalar shutter;                      // 120
    miInteger reserved2[56];               // 124
    miUchar reserved3;                     // 348
    miUchar fgPresampleDensity;            // 349
    miUchar reserved4[5];                  // 350
    miUchar shadow;                        // 355: 0 off, 's' segments, other values on
    miUchar reserved5[191];                // 356
    miUchar fgView;                        // 547
    miUchar reserved6[116];                // 548
    miInteger finalGather;                 // 664: final gathering on
    miInteger fgRays;                      // 668
    miScalar fgMaxRadius;                  // 672
    miScalar fgMinRadius;                  // 676
    struct miStringOptions* stringOptions; // 680: named options
} miOptions;

MI_STATIC_ASSERT(offsetof(miOptions, scanline) == 4, "options scanline");
MI_STATIC_ASSERT(offsetof(miOptions, motion) == 8, "options motion");
MI_STATIC_ASSERT(offsetof(miOptions, globalIllumination) == 80, "options GI");
MI_STATIC_ASSERT(offsetof(miOptions, caustics) == 84, "options caustics");
MI_STATIC_ASSERT(offsetof(miOptions, fgFilter) == 88, "options 88");
MI_STATIC_ASSERT(offsetof(miOptions, fgFalloffStart) == 92, "options 92");
MI_STATIC_ASSERT(offsetof(miOptions, fgDiffuseBounces) == 96, "options 96");
MI_STATIC_ASSERT(offsetof(miOptions, fgFalloffStop) == 100, "options 100");
MI_STATIC_ASSERT(offsetof(miOptions, shutter) == 120, "options shutter");
MI_STATIC_ASSERT(offsetof(miOptions, fgPresampleDensity) == 349, "options 349");
MI_STATIC_ASSERT(offsetof(miOptions, shadow) == 355, "options shadow mode");
MI_STATIC_ASSERT(offsetof(miOptions, fgView) == 547, "options 547");
MI_STATIC_ASSERT(offsetof(miOptions, finalGather) == 664, "options final gather");
MI_STATIC_ASSERT(offsetof(miOptions, fgRays) == 668, "options 668");
MI_STATIC_ASSERT(offsetof(miOptions, fgMaxRadius) == 672, "options 672");
MI_STATIC_ASSERT(offsetof(miOptions, fgMinRadius) == 676, "options 676");

// Camera.
typedef struct miCamera {
    miBoolean orthographic; // word 0
    miScalar focal;         // word 1: distance of the image plane
    miScalar aperture;      // word 2: width of the image plane
    miScalar aspect;        // word 3: pixel-aspect-corrected image aspect
    miScalar clipNear;      // word 4
    miScalar clipFar;       // word 5
    miInteger xResolution;  // word 6
    miInteger yResolution;  // word 7
    miScalar xOffset;       // word 8
    miScalar yOffset;       // word 9
    miTag userData;         // word 10: head of the camera's user-data chain
    miTag frameBufferSet;   // word 11: the camera's frame-buffer collection
    miTag lens;             // word 12: lens shader
    miTag environment;      // word 13: environment shader
    miTag volume;           // word 14
    miTag output;           // word 15
} miCamera;

MI_STATIC_ASSERT(offsetof(miCamera, clipNear) == 16 && offsetof(miCamera, clipFar) == 20, "camera clip");
MI_STATIC_ASSERT(offsetof(miCamera, environment) == 52, "camera environment is word 13");

// The record of the running shader instance (function record).
typedef struct miFunction {
    miTag tag;              // the instance's database tag
    miTag functionDecl;     // its declaration
    miUchar hasConnections; // 1: some parameter is connected
    miUchar reserved[3];
    miInteger connectionOffset; // a parameter's connection entry lies at its address + this
    void* userPointer;          // the instance's user slot (query 51)
    miLock lock;                // the shader's lock (query 52)
    void* parameters;           // the parameter block
    miInteger parameterSize;    // its size in bytes
    miInteger resultSize;       // the shader's result size
} miFunction;

// Parameter connection entries: 0 and -2 mean "not connected".
enum { miCONNECTION_NONE = 0, miCONNECTION_INVALID = -1, miCONNECTION_UNSET = -2 };

// Header of a user-data element (database type 34); its data follows at byte 24.
typedef struct miUserdata {
    miTag label;
    miTag next; // next element of the chain, 0 ends it
    miInteger dataSize;
    miInteger reserved;
    miTag parameterDecl;
    miInteger reserved1;
    // data starts here
} miUserdata;

MI_STATIC_ASSERT(offsetof(miUserdata, next) == 4, "user-data next link is word 1");
MI_STATIC_ASSERT(sizeof(miUserdata) == 24, "user-data payload starts at byte 24");

// Object-, light- and camera-instance record (database type 10).
typedef struct miInstance {
    miInteger reserved0[2];      // 0
    miMatrix toObject;           // 8: internal -> object space
    miMatrix toWorld;            // 72: object -> internal space
    miInteger reserved1[2];      // 136
    miMatrix motion;             // 144: motion matrix, all zero without motion
    miTag item;                  // 208: the instanced object, light or camera
    miTag material;              // 212: material tag, or a material list when materialIsList
    miTag userData;              // 216: head of the instance's user-data chain
    miTag lightList;             // 220: tag of the instance's light list
    miTag nextLeaf;              // 224: next leaf instance, 0 ends the list
    miTag parent;                // 228: group instance above this leaf
    miInteger materialIsList;    // 232
    miUint label;                // 236
    miUchar reserved2[14];       // 240
    miUchar visibleEye;          // 254
    miUchar visibleShadow;       // 255: bit 0
    miUchar visibleReflection;   // 256: bit 0
    miUchar visibleRefraction;   // 257: bit 0
    miUchar visibleTransparency; // 258: bit 0
    miUchar reserved3[2];        // 259
    miUchar rayFlags;            // 261: bit 4 invisible to footprint rays
    miUchar reserved4[4];        // 262
    miUshort tagCount;           // 266: tags following the parameter block
    miUchar reserved5[44];       // 268
    miInteger parameterSize;     // 312: size of the instance's parameter block
    miUchar parameters[4];       // 316: the parameter block, then the tag list
} miInstance;

MI_STATIC_ASSERT(offsetof(miInstance, toObject) == 8, "instance world-to-object matrix");
MI_STATIC_ASSERT(offsetof(miInstance, toWorld) == 72, "instance object-to-world matrix");
MI_STATIC_ASSERT(offsetof(miInstance, motion) == 144, "instance motion matrix");
MI_STATIC_ASSERT(offsetof(miInstance, item) == 208 && offsetof(miInstance, material) == 212, "instance item");
MI_STATIC_ASSERT(offsetof(miInstance, nextLeaf) == 224 && offsetof(miInstance, materialIsList) == 232,
                 "instance leaf link");
MI_STATIC_ASSERT(offsetof(miInstance, visibleEye) == 254 && offsetof(miInstance, visibleTransparency) == 258,
                 "instance visibility");
MI_STATIC_ASSERT(offsetof(miInstance, rayFlags) == 261 && offsetof(miInstance, tagCount) == 266,
                 "instance flags");
MI_STATIC_ASSERT(offsetof(miInstance, parameterSize) == 312 && offsetof(miInstance, parameters) == 316,
                 "instance parameter block");

// Largest parameter block an instance record is taken to hold.
enum { miINSTANCE_LARGEST_PARAMETERS = 1 << 24 };

// The tag list of an instance: `tagCount` tags from the first multiple of 4
// bytes after the parameter block. Null (and a count of 0) when the record's
// parameter size is out of range.
static inline const miTag* mi_instance_tags(const miInstance* instance, miUint* count) {
    *count = 0;
    if (instance == NULL || instance->parameterSize < 0 ||
        instance->parameterSize > miINSTANCE_LARGEST_PARAMETERS) {
        return NULL;
    }
    const size_t start = ((size_t)instance->parameterSize + 3u) & ~(size_t)3u;
    *count = instance->tagCount;
    return (const miTag*)(const void*)(instance->parameters + start);
}

// Bytes of an instance record with a parameter block of `parameterSize` bytes and `tags` tags.
static inline size_t mi_instance_record_size(size_t parameterSize, size_t tags) {
    const size_t start = (parameterSize + 3u) & ~(size_t)3u;
    const size_t end = offsetof(miInstance, parameters) + start + tags * sizeof(miTag);
    return end > sizeof(miInstance) ? end : sizeof(miInstance);
}

// Object item (database type 7).
typedef struct miObject {
    miUint geometryType; // 0, 1, 4: a list of boxes; 2: one box
    miTag geometry;      // the renderable representation
    miTag userData;      // head of the object's user-data chain
    miUint label;
    miUchar reserved[196];    // 16
    miTag imageSourceCorners; // word 53: 24 doubles, the image-source rectangle
} miObject;

MI_STATIC_ASSERT(offsetof(miObject, imageSourceCorners) == 212, "object word 53");

// Material item: the shading engine bound to it, and user data with its pass mask.
typedef struct miMaterial {
    miTag shader;
    miTag shadow;
    miTag volume;
    miTag environment;
    miTag photon;
    miTag displace;
    miTag userData;
    miBoolean opaque;
} miMaterial;

// Light item.
typedef struct miLight {
    miTag shader;
    miTag userData;
    miInteger areaKind; // miLightAreaKind
    miVector edgeU;
    miVector edgeV;
    miVector discNormal;
    miScalar radius;    // of a disc, sphere or cylinder
    miScalar length;    // of a cylinder, along light-space x
    miTag object;       // the object instance whose surface an object shape is
    miBoolean visible;  // rays other than shadow rays can hit the shape
    miInteger samples;  // samples per area shape
    miVector origin;    // light space
    miVector direction; // light space, for directional lights
    miInteger kind;     // 0 point, 1 directional, 2 spot, 3 volume
    miVector boundsMin; // a volume light's light-space bounds: points outside get no sample
    miVector boundsMax;
} miLight;

// Light-profile item (database type 21): intensity factors over the angle from
// the light's axis (light-space -z), which mi_lightprofile_sample answers.
enum { miLIGHTPROFILE_MAX_ENTRIES = 32 };
typedef struct miLightProfile {
    miInteger count;                             // entries in use, 1 to miLIGHTPROFILE_MAX_ENTRIES
    miScalar angle[miLIGHTPROFILE_MAX_ENTRIES];  // degrees, ascending, 0 to 180
    miScalar factor[miLIGHTPROFILE_MAX_ENTRIES]; // at each angle
} miLightProfile;

struct miRenderContext; // the stand-in renderer's per-render-state data
struct miRayHit;        // the stand-in renderer's record of a hit

// The shading state of one ray.
typedef struct miState {
    miInteger version;                     // 0
    miUint threadNumber;                   // 4: key of the per-thread pools
    miCamera* camera;                      // 8
    miOptions* options;                    // 16
    miLock globalLock;                     // 24: the renderer's global lock
    miFunction* shader;                    // 32: the running shader instance
    struct miRenderContext* renderContext; // 40: shader state, frame buffers of the render state
    miTag cameraInstance;                  // 48
    miTag lightInstance;                   // 52: the light instance while a light shader runs
    struct miState* parent;                // 56
    miInteger type;                        // 64: miRayType
    miUchar qmcDimension;                  // 68
    miUchar scanline;                      // 69
    miUchar invertedNormal;                // 70
    miUchar cached;                        // 71
    miUint label;                          // 72: object label
    miScalar time;                         // 76
    miScalar rasterX;                      // 80
    miScalar rasterY;                      // 84
    miInteger reflectionLevel;             // 88
    miInteger refractionLevel;             // 92
    miScalar iorIn;                        // 96: index of refraction on the incoming side
    miScalar ior;                          // 100: index of refraction on the far side
    miScalar shadowTolerance;              // 104
    miVector dir;                          // 108: ray direction
    double dist;                           // 120: ray length, 0 unbounded
    miVector point;                        // 128: intersection point
    miTag material;                        // 140
    miTag volume;                          // 144
    miTag environment;                     // 148
    miTag refractionVolume;                // 152
    miTag reflectionVolume;                // 156
    miTag instance;                        // 160: the hit instance, 0 none
    miTag object;                          // 164: the hit object item
    void* primitive;                       // 168: the intersected primitive, null for none
    miScalar bary[4];                      // 176: barycentric coordinates
    miUint primitiveIndex;                 // 192: triangle index within the object
    miVector org;                          // 196: ray origin
    miVector normal;                       // 208: shading normal
    miVector normalGeom;                   // 220: geometric normal
    miScalar dot_nd;                       // 232: normal . direction, negative on the front side
    miInteger textureCount;                // 236: entries of texList
    miVector* derivs;                      // 240: surface derivatives (dPdu, dPdv, ...)
    miVector* texList;                     // 248: texture coordinates per texture space
    miVector* bumpU;                       // 256: u bump basis per texture space
    miVector* bumpV;                       // 264: v bump basis per texture space
    miVector motion;                       // 272: motion vector
    miInteger bumpCount;                   // 284
    miInteger derivCount;                  // 288
    miInteger sampleNumber;                // 292: the eye sample's number, seeds mi_sample
    const struct miRayHit* hit;            // 296: the renderer's hit record
    void* shaderCache;                     // 304: per-state evaluation cache
    void* sampleRecord;                    // 312: the renderer's record of the current sample
    struct miState* child;                 // 320: state buffer that trace calls fill
    miUshort reserved0;                    // 328
    miUshort lightSampleCount;             // 330
    miTag rayVolume;                       // 332: the stand-in renderer's: volume shader of the ray
    miInteger reserved2[4];                // 336
} miState;

MI_STATIC_ASSERT(offsetof(miState, camera) == 8 && offsetof(miState, options) == 16, "state records");
MI_STATIC_ASSERT(offsetof(miState, parent) == 56 && offsetof(miState, type) == 64, "state parent and type");
MI_STATIC_ASSERT(offsetof(miState, scanline) == 69 && offsetof(miState, invertedNormal) == 70, "state flags");
MI_STATIC_ASSERT(offsetof(miState, reflectionLevel) == 88 && offsetof(miState, refractionLevel) == 92,
                 "state levels");
MI_STATIC_ASSERT(offsetof(miState, dir) == 108 && offsetof(miState, dist) == 120, "state ray");
MI_STATIC_ASSERT(offsetof(miState, material) == 140 && offsetof(miState, volume) == 144, "state material");
MI_STATIC_ASSERT(offsetof(miState, environment) == 148 && offsetof(miState, refractionVolume) == 152,
                 "state environment");
MI_STATIC_ASSERT(offsetof(miState, reflectionVolume) == 156 && offsetof(miState, instance) == 160,
                 "state instance");
MI_STATIC_ASSERT(offsetof(miState, primitive) == 168 && offsetof(miState, org) == 196, "state primitive");
MI_STATIC_ASSERT(offsetof(miState, normal) == 208 && offsetof(miState, normalGeom) == 220, "state normals");
MI_STATIC_ASSERT(offsetof(miState, dot_nd) == 232 && offsetof(miState, texList) == 248, "state dot_nd");
MI_STATIC_ASSERT(offsetof(miState, child) == 320 && offsetof(miState, lightSampleCount) == 330,
                 "state child");
MI_STATIC_ASSERT(sizeof(miState) == 352, "a state is 352 bytes");

// Fourth argument of a state shader.
typedef struct miShaderstateArg {
    miInteger op;           // miStateShaderOp
    miBoolean shaderReturn; // the eye-ray result, with op 3
} miShaderstateArg;

MI_STATIC_ASSERT(sizeof(miShaderstateArg) == 8, "state-shader argument");

// Options of mi_ambient_occlusion.
typedef struct miAmbientOcclusionOptions {
    miUint size; // 48
    miInteger rays;
    miVector normal;
    miScalar cosineSpread; // words 5-11 as the caller fills them
    miScalar scale;
    miScalar maxDistance;
    miScalar falloff;
    miInteger cacheFlag;
    miInteger indirectFlag;
    miScalar spread;
} miAmbientOcclusionOptions;

MI_STATIC_ASSERT(sizeof(miAmbientOcclusionOptions) == 48, "ambient occlusion options");

#ifdef __cplusplus
}
#endif
