#version 120
// Clusters: the texture times the vertex and parameter colours.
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
    gl_FragData[0] = texture2D(u_texture, textureCoordinates()) * v_color * u_color;
}
