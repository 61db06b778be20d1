#version 120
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
// The camera picture's crop: window position to texture coordinates, set by
// the picture's own draws and zero otherwise (its last row is then 0, not 1).
uniform mat3 u_uvMatrix;
vec2 textureCoordinates()
{
    if (u_uvMatrix[2][2] == 0.0)
        return v_uv + u_uvOffset;
    return (u_uvMatrix * vec3(gl_FragCoord.xy, 1.0)).xy;
}
void main()
{
    vec4 colour = texture2D(u_texture, textureCoordinates()) * v_color * u_color;
    float luminance = dot(colour.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragData[0] = vec4(vec3(luminance), colour.a);
}
