// A navigation bake as any bytes, its checksum made right after (as a tool that wrote wrong tiles
// would make it): the bake is read, or refused with one line saying why. One that is read gives a
// yard's surface, taking the tiles it holds for the yard's input and building the rest, which
// answers nearest-point and path queries with finite points (a tile read may be wrong but sound:
// the checksum is all that vouches for what it says); one that holds none of the yard's
// tiles gives exactly the surface built without it. Never a crash inside Detour.

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzTargets.h"
#include "platform/core/Sha256.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavMeshSource.h"
#include "platform/navigation/NavTileBake.h"

namespace Fuzz {

namespace {

// Where the header's checksum sits, and what it covers: the header's words before it and the body.
constexpr std::size_t kBakeChecksumAt = 24;

void ResealBake(std::string& bytes) {
    Engine::Sha256 sha;
    sha.Add(bytes.data(), kBakeChecksumAt);
    sha.Add(bytes.data() + Engine::NavTileBake::kHeaderBytes,
            bytes.size() - Engine::NavTileBake::kHeaderBytes);
    const Engine::Sha256::Digest digest = sha.Finish();
    bytes.replace(kBakeChecksumAt, digest.size(), reinterpret_cast<const char*>(digest.data()),
                  digest.size());
}

/// A yard of three by three small tiles with a wall across it, and its surface built without a bake.
struct BakeYard {
    Engine::NavMeshSource source;
    Engine::NavMeshSettings settings;
    std::vector<std::vector<unsigned char>> built;

    BakeYard() {
        settings.tileSize = 16;
        source.AddBox(glm::mat4(1.0f), {0.0f, -0.5f, 0.0f}, {12.0f, 1.0f, 12.0f});
        source.AddBox(glm::mat4(1.0f), {-1.0f, 1.0f, 1.0f}, {1.0f, 2.0f, 7.0f});
        const Engine::NavMeshBuilder::Result result = Engine::NavMeshBuilder::Build(source, settings);
        if (result.mesh == nullptr) {
            Fail("the yard's own surface cannot be built: " + result.problem);
        }
        built = result.mesh->TileData();
    }

    static const BakeYard& Get() {
        static const BakeYard yard;
        return yard;
    }
};

bool FinitePoint(const glm::vec3& point) {
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

}  // namespace

int NavBake(const std::uint8_t* data, std::size_t size) {
    const BakeYard& yard = BakeYard::Get();
    std::string bytes(Text(data, size));
    if (bytes.size() >= Engine::NavTileBake::kHeaderBytes) {
        ResealBake(bytes);
    }
    std::string error;
    const std::shared_ptr<const Engine::NavTileBake> bake = Engine::NavTileBake::Parse(bytes, error);
    if (bake == nullptr) {
        FUZZ_EXPECT(!error.empty() && error.find('\n') == std::string::npos,
                    "a refusal of no one line: " + error);
        return 0;
    }

    const Engine::NavMeshBuilder::Result result =
        Engine::NavMeshBuilder::Build(yard.source, yard.settings, nullptr, bake.get());
    FUZZ_EXPECT(result.mesh != nullptr, "a bake that was read failed the yard's build: " + result.problem);
    if (result.tilesFromBake == 0) {
        FUZZ_EXPECT(result.mesh->TileData() == yard.built,
                    "a bake that held no tile of the yard changed its surface");
    }
    const glm::vec3 corners[] = {
        {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 4.0f}, {4.0f, 3.0f, -4.0f}};
    for (const glm::vec3& from : corners) {
        if (const std::optional<glm::vec3> nearest = result.mesh->NearestPoint(from)) {
            FUZZ_EXPECT(FinitePoint(*nearest), "a nearest point that is nowhere");
        }
        for (const glm::vec3& to : corners) {
            const Engine::NavigationPath path = result.mesh->FindPath(from, to, 2.0f);
            FUZZ_EXPECT(std::all_of(path.corners.begin(), path.corners.end(), FinitePoint),
                        "a path through a point that is nowhere");
        }
    }
    return 0;
}

}  // namespace Fuzz
