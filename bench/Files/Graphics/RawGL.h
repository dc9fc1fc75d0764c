// The plain OpenGL side of the GL benchmarks (and the clock they time frames
// with): the least a program needs to
// draw textured, coloured 2D quads (a program that scales positions to clip
// space and multiplies the texture by the vertex colour, one vertex array
// over one buffer of SVertexTex), made beside the engine's device on its
// context. The device's own bindings are put back after each raw frame, so
// the engine side of a benchmark finds the context as it left it.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Graphics/Graphics_VertexBatch.h"

namespace rawgl {

// Wall-clock milliseconds since a time point, for frames timed in turn.
using Clock = std::chrono::steady_clock;
inline double MsSince(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

inline GLuint Shader(GLenum kind, const char* text) {
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

// The device's bindings and the states raw drawing sets, saved at
// construction and put back by Restore.
struct DeviceBindings {
    GLint vao = 0, program = 0, texture = 0, buffer = 0;
    GLint blendSrc = 0, blendDst = 0, blendSrcAlpha = 0, blendDstAlpha = 0;
    GLboolean blend = GL_FALSE, depth = GL_FALSE, stencil = GL_FALSE, cull = GL_FALSE, scissor = GL_FALSE;
    DeviceBindings() {
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrc);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDst);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
        blend = glIsEnabled(GL_BLEND);
        depth = glIsEnabled(GL_DEPTH_TEST);
        stencil = glIsEnabled(GL_STENCIL_TEST);
        cull = glIsEnabled(GL_CULL_FACE);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
    }
    static void Set(GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); }
    void Restore() const {
        glBindVertexArray(static_cast<GLuint>(vao));
        glUseProgram(static_cast<GLuint>(program));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(buffer));
        glBlendFuncSeparate(static_cast<GLenum>(blendSrc), static_cast<GLenum>(blendDst),
                            static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
        Set(GL_BLEND, blend);
        Set(GL_DEPTH_TEST, depth);
        Set(GL_STENCIL_TEST, stencil);
        Set(GL_CULL_FACE, cull);
        Set(GL_SCISSOR_TEST, scissor);
    }
};

struct Quads {
    GLuint program = 0, vao = 0, vbo = 0;
    GLint uScale = -1;

    // Positions in pixels of a width x height target, y down.
    void Make(int32_t width, int32_t height) {
        program = glCreateProgram();
        const GLuint vs = Shader(GL_VERTEX_SHADER, R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aUV;
uniform vec2 uScale;
out vec4 vColour;
out vec2 vUV;
void main() {
    gl_Position = vec4(aPos.x * uScale.x - 1.0, 1.0 - aPos.y * uScale.y, 0.0, 1.0);
    vColour = aColour;
    vUV = aUV;
})");
        const GLuint fs = Shader(GL_FRAGMENT_SHADER, R"(#version 330 core
in vec4 vColour;
in vec2 vUV;
uniform sampler2D uTex;
out vec4 oColour;
void main() { oColour = texture(uTex, vUV) * vColour; })");
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        uScale = glGetUniformLocation(program, "uScale");
        GLint before = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &before);
        glUseProgram(program);
        glUniform2f(uScale, 2.0f / static_cast<float>(width), 2.0f / static_cast<float>(height));
        glUniform1i(glGetUniformLocation(program, "uTex"), 0);
        glUseProgram(static_cast<GLuint>(before));
        GLint deviceVao = 0;
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &deviceVao);
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SVertexTex), nullptr);
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SVertexTex),
                              reinterpret_cast<const void*>(offsetof(SVertexTex, colour)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SVertexTex),
                              reinterpret_cast<const void*>(offsetof(SVertexTex, u)));
        for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
        glBindVertexArray(static_cast<GLuint>(deviceVao));
    }
    // One buffer update and the vertices drawn with the texture, alpha
    // blended (source alpha, inverse source alpha, as sprites are drawn),
    // no depth, stencil, culling or scissor: in one draw, or in draws of at
    // most run vertices (0: one draw). The device's bindings and states are
    // put back after.
    void Draw(GLuint texture, const std::vector<SVertexTex>& vertices, size_t run = 0) const {
        const DeviceBindings device;
        glUseProgram(program);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(SVertexTex)), vertices.data(),
                     GL_STREAM_DRAW);
        const size_t n = vertices.size(), step = run == 0 ? n : run;
        for (size_t at = 0; at < n; at += step)
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(at), static_cast<GLsizei>(std::min(step, n - at)));
        device.Restore();
    }
    void Free() {
        glDeleteBuffers(1, &vbo);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
        program = vao = vbo = 0;
    }
};

// A texture from 0xAARRGGBB pixels, point sampled, stored as the device
// stores its textures (GL_RGBA8, which Mesa keeps as R8G8B8A8). Unsized RGBA
// would be kept as B8G8R8A8, which llvmpipe samples on its linear path; that
// path picks the other texel where a pixel centre falls on a texel edge, so
// the device does not use it (its pictures must stay the ones tested).
inline GLuint Texture(int32_t width, int32_t height, const uint32_t* pixels) {
    GLint before = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &before);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(before));
    return tex;
}

}  // namespace rawgl
