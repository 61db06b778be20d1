#version 120
// Winning-hand display: the texture with a diagonal shine band whose place
// is the uv offset's x (the display animates it).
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
    vec4 colour = texture2D(u_texture, v_uv) * v_color * u_color;
    float band = 1.0 - smoothstep(0.0, 0.08, abs(v_uv.x + v_uv.y * 0.5 - u_uvOffset.x));
    gl_FragData[0] = vec4(colour.rgb + vec3(0.6) * band * colour.a, colour.a);
}
