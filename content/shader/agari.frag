#version 120
// Winning-hand display: the tile texture at the tile's own cell (the uv offset picks the face).
#ifdef GL_ES
precision mediump float;
#endif
uniform sampler2D u_texture;
uniform vec4 u_color;
uniform vec2 u_uvOffset;
varying vec2 v_uv;
varying vec3 v_normal;
varying vec4 v_color;
varying vec3 v_viewPos;
void main()
{
    gl_FragData[0] = texture2D(u_texture, v_uv + u_uvOffset) * v_color * u_color;
}
