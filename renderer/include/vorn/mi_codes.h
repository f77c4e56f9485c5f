// Codes of the renderer's shader interface: ray types, query codes, database
// types, call types, shader-state lifetimes and state-shader opcodes.
#pragma once

typedef enum miRayType {
    miRAY_EYE = 0,
    miRAY_TRANSPARENT = 1,
    miRAY_REFLECT = 2,
    miRAY_REFRACT = 3,
    miRAY_LIGHT = 4,
    miRAY_SHADOW = 5,
    miRAY_ENVIRONMENT = 6,
    miRAY_NONE = 7,
    miRAY_VOLUME_PRIMITIVE = 12,
    miRAY_DISPLACE = 16,
    miRAY_FOOTPRINT = 20,
    miRAY_LIGHTMAP = 24,
    miRAY_DERIVED = 26,
    miRAY_MRFM_DISPLACE_CODE = 66
} miRayType;

// mi_query codes. Each comment says what the answer holds.
typedef enum miQueryCode {
    miQ_INST_TO_LIGHT_MATRIX = 4, // miMatrix: internal space -> the light instance's space
    miQ_INST_ITEM = 7,            // miTag: the instance's item
    miQ_DATA_PARAM_SIZE = 11,     // miInteger: size of a user-data block / parameter block / string item
    miQ_DATA_PARAM = 12,          // void*: the user-data block / parameter block
    miQ_ITEM_KIND = 16,           // miInteger: the item's kind
    miQ_LIGHT_AREA = 24,          // miInteger: area-shape kind of a light item
    miQ_LIGHT_AREA_R_EDGE_U = 33, // miVector: rectangle edge U
    miQ_LIGHT_AREA_R_EDGE_V = 34, // miVector: rectangle edge V
    miQ_LIGHT_AREA_D_NORMAL = 35, // miVector: disc normal
    miQ_FUNC_USERPTR = 51,        // void**: address of the running shader instance's user slot
    miQ_FUNC_LOCK = 52,           // miLock: the running shader's lock
    miQ_FUNC_RESULT_SIZE = 58,    // miInteger: result size of the shader connected at a parameter
    miQ_TEXTURE_LIST = 82,        // miBoolean: the state has a texture list
    miQ_SCENE_BBOX_MIN = 94,      // miVector
    miQ_SCENE_BBOX_MAX = 95,      // miVector
    miQ_LIGHT_USERDATA = 99,      // miTag: head of a light item's user-data chain
    miQ_GEO_HAS_DATA = 116,       // miBoolean
    miQ_NUM_BUMPS = 137,          // miInteger
    miQ_NUM_DERIVS = 138,         // miInteger
    miQ_FUNC_CALLTYPE = 140,      // miInteger: call type of the running shader
    miQ_RENDER_MODE = 142,        // miInteger: 2 skips frame-buffer work; non-zero simplifies
    miQ_MOTION_STEPS = 158,       // miInteger
    miQ_ADAPTER_OUTPUTS = 160,    // miInteger
    miQ_PASS_OUTPUT = 161,        // miInteger: 1 pass output active (4 for ambient occlusion)
    miQ_CURRENT_MATERIAL = 162    // miTag
} miQueryCode;

typedef enum miDbType {
    miDB_NONE = 0,
    miDB_STRING = 1,
    miDB_FUNCTION = 2,
    miDB_LIGHT = 3,
    miDB_CAMERA = 4,
    miDB_MATERIAL = 5,
    miDB_OBJECT = 7,
    miDB_INSTANCE = 10,
    miDB_TEXTURE = 11,
    miDB_LIGHTPROFILE = 21,
    miDB_USERDATA = 34,
    miDB_FRAMEBUFFER_SET = 64 // the stand-in renderer's frame-buffer collection (names to indices)
} miDbType;

// Call type answered by query 140.
typedef enum miCallType {
    miCT_MATERIAL = 0,
    miCT_LIGHT = 1,
    miCT_SHADOW = 3,
    miCT_ENVIRONMENT = 4,
    miCT_VOLUME = 5,
    miCT_PHOTON = 7,
    miCT_PHOTONVOL = 14,
    miCT_STATE = 15
} miCallType;

// Shader type of mi_call_shader_x.
typedef enum miShaderType {
    miSHADER_MATERIAL = 1,
    miSHADER_ENVIRONMENT = 4,
    miSHADER_VOLUME_PRIMITIVE = 12
} miShaderType;

// Lifetimes of shader-state records.
typedef enum miShaderStateLifetime {
    miSS_LIFETIME_EYERAY = 0,
    miSS_LIFETIME_RECT = 1,
    miSS_LIFETIME_THREAD = 2
} miShaderStateLifetime;

// Opcodes of a state shader's fourth argument.
typedef enum miStateShaderOp {
    miSHADERSTATE_STATE_INIT = 0,
    miSHADERSTATE_STATE_EXIT = 1,
    miSHADERSTATE_SAMPLE_INIT = 2,
    miSHADERSTATE_SAMPLE_EXIT = 3
} miStateShaderOp;

// Area-light shape kinds answered by query 24.
typedef enum miLightAreaKind {
    miLIGHT_AREA_NONE = 0,
    miLIGHT_AREA_RECTANGLE = 1,
    miLIGHT_AREA_DISC = 2,
    miLIGHT_AREA_SPHERE = 3,
    miLIGHT_AREA_CYLINDER = 4,
    miLIGHT_AREA_OBJECT = 5
} miLightAreaKind;
