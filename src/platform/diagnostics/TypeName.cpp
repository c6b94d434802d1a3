/*
 * Demangles a type's runtime name and keeps what follows its last "::".
 */
#include "platform/diagnostics/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Engine {

std::string ShortTypeName(std::type_index type) {
    int status = 0;
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable != nullptr ? readable : type.name();
    // Comes after `name` has its own copy; freeing null after a failed demangling does nothing.
    std::free(readable);  // NOLINT(cppcoreguidelines-no-malloc): the demangler's buffer is malloc'd
    const std::size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace Engine
