#pragma once

// Every fuzz target: one per loader of the game's files and flags. Each reads its input the way
// the game reads the file (written where the game would find it) and checks what the loader
// promises, not only that nothing crashes.

#include <cstddef>
#include <cstdint>

namespace Fuzz {

using Target = int (*)(const std::uint8_t* data, std::size_t size);

int Json(const std::uint8_t* data, std::size_t size);       // any JSON text
int Prefs(const std::uint8_t* data, std::size_t size);      // prefs.json
int SavedData(const std::uint8_t* data, std::size_t size);  // the "DATA" text in it
int Config(const std::uint8_t* data, std::size_t size);     // the game configuration
int Scene(const std::uint8_t* data, std::size_t size);      // a scene file
int Template(const std::uint8_t* data, std::size_t size);   // a template file
int BuildList(const std::uint8_t* data, std::size_t size);  // build_list.json
int Settings(const std::uint8_t* data, std::size_t size);   // project_settings.json
int Meshes(const std::uint8_t* data, std::size_t size);     // the mesh catalogue
int Input(const std::uint8_t* data, std::size_t size);      // a scripted input file
int Options(const std::uint8_t* data, std::size_t size);    // thegame-sim's command line
int NavBake(const std::uint8_t* data, std::size_t size);    // a navigation bake (*.navbake)
int StartSave(const std::uint8_t* data, std::size_t size);  // the file of --start-save

struct NamedTarget {
    const char* name;  // also its folder under fuzz/corpus/ and its program fuzz_<name>
    Target run;
};

inline constexpr NamedTarget kTargets[] = {
    {"json", Json},
    {"prefs", Prefs},
    {"saved_data", SavedData},
    {"config", Config},
    {"scene", Scene},
    {"template", Template},
    {"build_list", BuildList},
    {"settings", Settings},
    {"meshes", Meshes},
    {"input", Input},
    {"options", Options},
    {"navbake", NavBake},
    {"start_save", StartSave},
};

}  // namespace Fuzz
