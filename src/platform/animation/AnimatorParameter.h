#pragma once

// The name of an animation parameter with its id, worked out once by code that sets it every frame.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/NameHash.h"

namespace Engine {

/// A parameter name and its id (a 32-bit FNV-1a hash of the name, the same in every run and on every
/// machine). Setting a parameter through one skips hashing its name on every call.
class AnimatorParameter {
public:
    explicit AnimatorParameter(std::string name) : name(std::move(name)), id(Hash(this->name)) {}

    const std::string& Name() const { return name; }
    std::uint32_t Id() const { return id; }

    static constexpr std::uint32_t Hash(std::string_view text) { return NameHash(text); }

private:
    std::string name;
    std::uint32_t id;
};

}  // namespace Engine
