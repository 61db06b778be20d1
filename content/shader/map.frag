#version 120
// Table map: lit texture under the shadows of the tiles.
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
uniform vec4 u_AmbientColor;
uniform vec4 u_PointLightColor;
uniform float u_PointLightIntensity;
uniform vec3 u_PointLightPos;
uniform float u_Shininess;
uniform float u_Specular;
// Ambient plus one point light in view space (Blinn-Phong); no light set
// leaves every uniform zero, which the ambient fallback below turns into full light.
vec3 lit(vec3 base)
{
    vec3 ambient = u_AmbientColor.rgb;
    if (u_AmbientColor.a == 0.0 && u_PointLightIntensity == 0.0)
        return base;
    vec3 n = normalize(v_normal);
    vec3 toLight = normalize(u_PointLightPos - v_viewPos);
    float diffuse = max(dot(n, toLight), 0.0) * u_PointLightIntensity;
    vec3 halfway = normalize(toLight + normalize(-v_viewPos));
    float specular = u_Specular * pow(max(dot(n, halfway), 0.0), max(u_Shininess, 1.0)) * u_PointLightIntensity;
    return base * (ambient + u_PointLightColor.rgb * diffuse) + u_PointLightColor.rgb * specular;
}
uniform sampler2D u_shadowTexture;
uniform mat4 u_shadowMatrix;
uniform vec2 u_shadowSize;
uniform float u_shadowColor;
// Share of light that reaches the fragment: the shadow map holds coverage in
// its alpha; four taps one texel apart soften the edge. Without a map set the
// size is zero and everything is lit.
float lightShare(vec4 shadowCoord)
{
    if (u_shadowSize.x <= 0.0 || u_shadowSize.y <= 0.0)
        return 1.0;
    // The shadow matrix already maps into the map's 0..1 square.
    vec2 at = shadowCoord.xy / shadowCoord.w;
    vec2 texel = 1.0 / u_shadowSize;
    float covered = 0.25 * (texture2D(u_shadowTexture, at + vec2(-0.5, -0.5) * texel).a
        + texture2D(u_shadowTexture, at + vec2(0.5, -0.5) * texel).a
        + texture2D(u_shadowTexture, at + vec2(-0.5, 0.5) * texel).a
        + texture2D(u_shadowTexture, at + vec2(0.5, 0.5) * texel).a);
    return 1.0 - covered * u_shadowColor;
}
varying vec4 v_shadowCoord;
void main()
{
    vec4 base = texture2D(u_texture, v_uv + u_uvOffset) * v_color * u_color;
    gl_FragData[0] = vec4(lit(base.rgb) * lightShare(v_shadowCoord), base.a);
}
