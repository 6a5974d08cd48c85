// Internal to the renderer and the UI drawing: GLSL ES 3.00 sources of the scene programs and
// the compile helper every program goes through.
#pragma once
#include <GLES3/gl3.h>

#include <string>

namespace furrow::gl {

extern const char* const kSceneVertex;
extern const char* const kSceneFragment;
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;

// Links vertex + fragment with `defines` ("#define X\n" lines) inserted after #version; 0 and
// `error` on failure.
GLuint BuildProgram(const char* vertex, const char* fragment, const std::string& defines,
                    std::string& error);

}  // namespace furrow::gl
