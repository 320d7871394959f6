/*
 * Builds one GL program from two source files and sets its uniforms. The constructor passes each
 * file through readShaderFile and compileShader, links the two stages and keeps just the program
 * name. Each setter hands its value to noteValue before uploading it, which feeds the count that
 * valueChanges returns. Apart from reading files and that count, the work needs a current GL
 * context.
 */
#include "render/Shader.h"

#include <fstream>

#include <GL/glew.h>
#include <glm/gtc/type_ptr.hpp>

#include "output/LibraryLog.h"

namespace {

// Includes the closing null, so a longer GL log is cut to 511 characters.
constexpr int infoLogSize = 512;

} // namespace

std::string Shader::readShaderFile(const char* path) {
    std::ifstream file(path);
    if (!file.is_open()) {
        libraryLine(std::string("ERROR: Failed to open shader file: ") + path);
        return {};
    }
    std::string source;
    std::string line;
    while (std::getline(file, line)) {
        source += line;
        source += '\n';
    }
    return source;
}

// A failed compile is logged and its name still returned, so the constructor can attach and delete
// it as usual; the link then fails and logs as well.
uint32_t Shader::compileShader(uint32_t stageType, const char* path) {
    const std::string source = readShaderFile(path);
    const GLuint shader = glCreateShader(stageType);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);

    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        char log[infoLogSize] = {};
        glGetShaderInfoLog(shader, infoLogSize, nullptr, log);
        libraryLine(std::string("Failed to compile shader: ") + path);
        libraryLine(std::string("Error:\n") + log);
    }
    return shader;
}

Shader::Shader(const char* vertexPath, const char* fragmentPath) {
    const GLuint vertexStage = compileShader(GL_VERTEX_SHADER, vertexPath);
    const GLuint fragmentStage = compileShader(GL_FRAGMENT_SHADER, fragmentPath);

    program = glCreateProgram();
    glAttachShader(program, vertexStage);
    glAttachShader(program, fragmentStage);
    glLinkProgram(program);

    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status != GL_TRUE) {
        char log[infoLogSize] = {};
        glGetProgramInfoLog(program, infoLogSize, nullptr, log);
        libraryLine("Failed to link shader program!");
        libraryLine(std::string("Error:\n") + log);
    }

    // Deleting an attached shader only marks it: GL frees it once the program is deleted, which
    // the destructor does.
    glUseProgram(0);
    glDeleteShader(vertexStage);
    glDeleteShader(fragmentStage);
}

Shader::~Shader() {
    glDeleteProgram(program);
}

void Shader::use() const {
    glUseProgram(program);
}

void Shader::noteValue(const char* name, const void* bytes, size_t size) const {
    const std::string value(static_cast<const char*>(bytes), size);
    // A new name starts as an empty string, which differs from any real value, so the first one
    // counts. Setting 1, 1, 2 counts twice. Bytes are compared, so 0.0 and -0.0 differ.
    std::string& last = lastValues[name];
    if (last != value) {
        last = value;
        ++changedValues;
    }
}

void Shader::setMat4(const char* name, const glm::mat4& value) const {
    noteValue(name, glm::value_ptr(value), sizeof(value));
    glUseProgram(program);
    // GL_FALSE because glm already stores columns first, as GL expects. An unknown name gives
    // location -1, which GL ignores silently, though noteValue has counted the value.
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(value));
    glUseProgram(0);
}

void Shader::setVec3(const char* name, const glm::vec3& value) const {
    noteValue(name, glm::value_ptr(value), sizeof(value));
    glUseProgram(program);
    glUniform3fv(glGetUniformLocation(program, name), 1, glm::value_ptr(value));
    glUseProgram(0);
}

void Shader::setFloat(const char* name, float value) const {
    noteValue(name, &value, sizeof(value));
    glUseProgram(program);
    glUniform1f(glGetUniformLocation(program, name), value);
    glUseProgram(0);
}

// Sampler uniforms are set this way too, the value being the texture unit. GL rejects an integer
// sent to a float uniform.
void Shader::setInt(const char* name, int32_t value) const {
    noteValue(name, &value, sizeof(value));
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, name), value);
    glUseProgram(0);
}
