#pragma once

// `thegame-sim --bake-navigation`: builds the navigation tiles of the shipped levels ahead, as a
// studio ships them with the level, so that a level's first frame takes them instead of building
// them. A level's surface names its file (the NavigationSurface setting "bake").

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace TheGame::Sim {

class NavigationBaker {
public:
    /// The command that bakes the shipped assets again, run from the repository's root.
    static constexpr const char* kCommand = "build/release/apps/sim/thegame-sim --bake-navigation";

    /// One file of baked tiles.
    struct File {
        /// As the surface names it: a path under the assets folder.
        std::string name;
        std::string bytes;
        std::size_t tiles = 0;
        std::size_t dataBytes = 0;
    };

    NavigationBaker(std::string assets, std::ostream& err) : assets(std::move(assets)), err(err) {}

    /// Loads each level of the build list with each number of completed stages (0 to all), from a
    /// fresh progress, until the navigation updates of its first frames have landed: the ground
    /// of every look the level's stage tiles have in play, at a level's load or after a stage
    /// opens its tile. Every tile those builds made goes into the file its surface names. Built
    /// from nothing, never from the files there are. False, with the faults in `err`, when a
    /// level cannot be loaded.
    bool Bake(std::vector<File>& files);
    /// Writes each file under the assets folder (a temporary file renamed over the old one) and
    /// says so in `out`.
    bool Write(const std::vector<File>& files, std::ostream& out);

private:
    std::string assets;
    std::ostream& err;
};

}  // namespace TheGame::Sim
