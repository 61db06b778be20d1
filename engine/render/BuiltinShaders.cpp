/*
 * Supplies GLSL for two vertex and two fragment shaders, held as constant strings. Both vertex
 * shaders write the same three varyings that both fragment shaders declare, so either vertex stage
 * links with either fragment stage. A change to a varying has to be made in all four texts.
 */
#include "engine/render/BuiltinShaders.h"

namespace zek::render::builtin {

const char* const plainVertexShader = R"(
attribute vec3 a_pos;
attribute vec2 a_uv;
attribute vec4 a_normal;
attribute vec4 a_color;
uniform mat4 u_modelViewMatrix;
uniform mat4 u_projectionMatrix;
uniform mat3 u_normalMatrix;
varying vec2 v_uv;
varying vec3 v_normal;
varying vec4 v_color;
void main()
{
    gl_Position = u_projectionMatrix * u_modelViewMatrix * vec4(a_pos, 1.0);
    v_uv = a_uv;
    v_normal = u_normalMatrix * a_normal.xyz;
    v_color = a_color;
}
)";

// Each bone takes three vec4 rows of u_matrixes, so bone 5 reads entries 15 to 17 and the array
// holds 192. The result's w is the input w times the weight sum, so weights must add up to 1 for a
// position to keep w at 1.
const char* const skinnedVertexShader = R"(
#define BONE_MAX 64
attribute vec3 a_pos;
attribute vec2 a_uv;
attribute vec4 a_normal;
attribute vec4 a_color;
attribute vec4 a_matrixIndexes;
attribute vec4 a_matrixWeights;
uniform mat4 u_modelViewMatrix;
uniform mat4 u_projectionMatrix;
uniform mat3 u_normalMatrix;
uniform vec4 u_matrixes[BONE_MAX * 3];
varying vec2 v_uv;
varying vec3 v_normal;
varying vec4 v_color;
vec4 skin(vec4 v)
{
    vec4 sum = vec4(0.0);
    for (int k = 0; k < 4; ++k) {
        int i = int(a_matrixIndexes[k]) * 3;
        vec4 moved = vec4(dot(v, u_matrixes[i]), dot(v, u_matrixes[i + 1]), dot(v, u_matrixes[i + 2]), v.w);
        sum += moved * a_matrixWeights[k];
    }
    return sum;
}
void main()
{
    vec4 position = skin(vec4(a_pos, 1.0));
    vec4 normal = skin(a_normal);
    gl_Position = u_projectionMatrix * u_modelViewMatrix * position;
    v_uv = a_uv;
    v_normal = u_normalMatrix * normal.xyz;
    v_color = a_color;
}
)";

const char* const texturedFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D u_texture;
uniform vec4 u_color;
uniform vec2 u_uvOffset;
varying vec2 v_uv;
varying vec3 v_normal;
varying vec4 v_color;
void main()
{
    gl_FragData[0] = texture2D(u_texture, v_uv + u_uvOffset) * v_color * u_color;
}
)";

// Ignores the texture, so a linker may drop u_texture and u_uvOffset and report their locations as
// -1.
const char* const flatFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D u_texture;
uniform vec4 u_color;
uniform vec2 u_uvOffset;
varying vec2 v_uv;
varying vec3 v_normal;
varying vec4 v_color;
void main()
{
    gl_FragData[0] = u_color * v_color;
}
)";

} // namespace zek::render::builtin
