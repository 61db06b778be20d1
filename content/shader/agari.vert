#version 120
// Winning-hand display: skinned tile models in the 2D space.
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
varying vec3 v_viewPos;
#define BONE_MAX 64
attribute vec4 a_matrixIndexes;
attribute vec4 a_matrixWeights;
uniform vec4 u_matrixes[BONE_MAX * 3];
// Each bone is three rows of a 3 x 4 matrix; weights sum to one. The winning hand's tiles come
// without a bone palette, which leaves the first bone's rows zero: they are drawn unskinned.
vec4 skin(vec4 v)
{
    if (u_matrixes[0] == vec4(0.0) && u_matrixes[1] == vec4(0.0) && u_matrixes[2] == vec4(0.0))
        return v;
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
    vec4 viewPos = u_modelViewMatrix * skin(vec4(a_pos, 1.0));
    gl_Position = u_projectionMatrix * viewPos;
    v_uv = a_uv;
    v_normal = u_normalMatrix * skin(a_normal).xyz;
    v_color = a_color;
    v_viewPos = viewPos.xyz;
}
