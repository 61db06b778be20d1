#version 120
// Models: the texture times the colours, lit by the scene's lights.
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
void main()
{
    vec4 base = texture2D(u_texture, v_uv + u_uvOffset) * v_color * u_color;
    gl_FragData[0] = vec4(lit(base.rgb), base.a);
}
