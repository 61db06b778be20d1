#pragma once
// Source texts of the renderer's built-in shaders: GLSL without a version line,
// using exactly the attribute and uniform names ShaderProgram looks up.

namespace zek::render::builtin {

extern const char* const plainVertexShader;
extern const char* const skinnedVertexShader;
extern const char* const texturedFragmentShader;
extern const char* const flatFragmentShader;

} // namespace zek::render::builtin
