// Grayscale: the textured colour's luminance (BT.601 weights), alpha kept.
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
    float luminance = dot(colour.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragData[0] = vec4(vec3(luminance), colour.a);
}
