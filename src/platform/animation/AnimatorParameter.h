#pragma once

// The name of an animation parameter with its id, worked out once by code that sets it every frame.
#include <cstdint>
#include <string>
#include <string_view>

namespace Engine {

/// A parameter name and its id (a 32-bit FNV-1a hash of the name, the same in every run and on every
/// machine). Setting a parameter through one skips hashing its name on every call.
class AnimatorParameter {
public:
    explicit AnimatorParameter(std::string name) : name(std::move(name)), id(Hash(this->name)) {}

    const std::string& Name() const { return name; }
    std::uint32_t Id() const { return id; }

    static constexpr std::uint32_t Hash(std::string_view text) {
        std::uint32_t hash = 2166136261u;
        for (char c : text) {
            hash ^= static_cast<std::uint8_t>(c);
            hash *= 16777619u;
        }
        return hash;
    }

private:
    std::string name;
    std::uint32_t id;
};

}  // namespace Engine
