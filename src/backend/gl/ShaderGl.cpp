/*
 * Compiles a vertex and a fragment shader and links them into one program. Compile hands back 0
 * after logging the driver's message, and LinkProgram passes that on as its own 0, so callers have
 * one value to test. Whichever way it ends, no shader object is left for the caller to delete.
 */
#include "backend/gl/ShaderGl.h"

#include <epoxy/gl.h>

#include <string>

#include "platform/log.h"

namespace bs {
namespace {

GLuint Compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        Log(std::string("Renderer: shader does not compile: ") + info);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

unsigned LinkProgram(const char* vertex, const char* fragment, const char* what) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment);
    // Both stages are compiled before this test, so errors in both reach the log in one run.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        Log(std::string("Renderer: the ") + what + " shaders do not compile");
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // GL only marks an attached shader for deletion; it goes away together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetProgramInfoLog(program, sizeof info, nullptr, info);
        Log(std::string("Renderer: the ") + what + " shaders do not link: " + info);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace bs
