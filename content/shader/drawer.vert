#version 120
// Screen quad: fade fills and flat rectangles in the current camera.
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
void main()
{
    vec4 viewPos = u_modelViewMatrix * vec4(a_pos, 1.0);
    gl_Position = u_projectionMatrix * viewPos;
    v_uv = a_uv;
    v_normal = u_normalMatrix * a_normal.xyz;
    v_color = a_color;
    v_viewPos = viewPos.xyz;
}
