// Negative: the textured colour inverted, alpha kept.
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
    vec4 colour = texture2D(u_texture, v_uv + u_uvOffset) * v_color * u_color;
    gl_FragData[0] = vec4(vec3(colour.a) - colour.rgb, colour.a);
}
