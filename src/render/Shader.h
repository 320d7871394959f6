// One linked GL program from a vertex file and a fragment file. Every problem
// is written to standard output and the program runs on with whatever linked.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class Shader {
public:
    uint32_t program = 0; // GL program name; non-zero after construction, linked or not

    Shader(const char* vertexPath, const char* fragmentPath);
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    ~Shader();

    void use() const;
    // Each setter makes the program current, looks the uniform up by name,
    // uploads the value and leaves no program current.
    void setMat4(const char* name, const glm::mat4& value) const;
    void setVec3(const char* name, const glm::vec3& value) const;
    void setFloat(const char* name, float value) const;
    void setInt(const char* name, int32_t value) const;
    // How many setter calls so far gave a uniform another value than the
    // last one set under its name (a first value counts): a pass drawn again
    // with the same count, the same geometry and the same target draws the
    // same picture.
    uint64_t valueChanges() const { return changedValues; }

    // The whole file, each line followed by "\n"; empty (with a message) when
    // the file cannot be opened. Needs no GL context.
    static std::string readShaderFile(const char* path);
    static uint32_t compileShader(uint32_t stageType, const char* path);

private:
    // Counts the value when its bytes differ from the last set under name.
    void noteValue(const char* name, const void* bytes, size_t size) const;

    mutable std::unordered_map<std::string, std::string> lastValues; // uniform name to its bytes
    mutable uint64_t changedValues = 0;
};
