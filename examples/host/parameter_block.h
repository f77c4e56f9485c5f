// A shader's parameter block laid out as its declaration says: each parameter
// at its declared offset, holding its declared default (zero without one)
// until the host sets it by name.
#pragma once

#include "declaration_file.h"

#include <string>
#include <vector>

class ParameterBlock {
  public:
    explicit ParameterBlock(const DeclaredShader& declared);

    // False with a message in `error` when a default does not fit its parameter.
    bool valid(std::string& error) const;
    // Stores `size` bytes into the parameter `name` of type `type`; false when
    // the block has no such parameter.
    bool set(const std::string& name, const std::string& type, const void* value, size_t size);

    void* data() { return storage_.data(); }
    size_t size() const { return declared_.blockSize; }

  private:
    bool writeDefault(const DeclaredParameter& parameter);
    bool fits(const DeclaredParameter& parameter, size_t size) const;

    const DeclaredShader& declared_;
    std::vector<double> storage_; // aligned for every parameter type
    std::string badDefault_;
};
