// The first fight of the shipped level, as the runner plays it with the shipped input and as its
// trace shows it: the tutorial batch comes around the yard's wall and is beaten, the bodies go
// limp, the guard turns, the civilians walk their laps and are afraid.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <glm/glm.hpp>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Context.h"
#include "platform/data/JsonDocument.h"
#include "platform/scene/Behaviour.h"
#include "platform/scenedata/TypeRegistry.h"
#include "sim/SimRunner.h"
#include "support/RunnerReplay.h"
#include "support/ShippedAssets.h"
#include "support/TempDirectory.h"

namespace {
namespace THEGAME_FILE_ID {

using TestSupport::TempDirectory;

using TestSupport::kAssets;

using FightRecord = TestSupport::TraceRecord;

/// One run of the shipped level from a fresh progress, with the shipped input, as a trace.
class DefaultLevelFight : public testing::Test {
protected:
    /// The trace's text.
    std::string Trace(double seconds, const std::vector<std::string>& watches,
                      const std::string& seed = "0") {
        // Calls within one test share the data directory and this trace path, so the text is read
        // back before a further call names the same file, and --reset keeps one run's progress out
        // of the next.
        const std::string trace = (data.Path() / "trace.jsonl").string();
        std::vector<std::string> args{"--assets",
                                      kAssets.string(),
                                      "--data-dir",
                                      data.Path().string(),
                                      "--reset",
                                      "--seconds",
                                      std::to_string(seconds),
                                      "--seed",
                                      seed};
        args.insert(args.end(), {"--input", (kAssets / "input/first_fight.json").string(), "--trace", trace});
        for (const std::string& id : watches) {
            args.insert(args.end(), {"--watch", id});
        }
        const TestSupport::RunnerResult run = TestSupport::RunRunner(args);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void and
        // this one returns the text.
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        return TempDirectory::ReadFile(trace);
    }

    std::vector<FightRecord> Play(double seconds, std::vector<std::string> watches) {
        return TestSupport::ParseTrace(Trace(seconds, std::move(watches)));
    }

    // The result holds pointers to records, not copies, so the vector they come from must be kept
    // in a variable for as long as they are used. Leave the node empty to ask for a type whatever
    // its node.
    static std::vector<const FightRecord*> Of(const std::vector<FightRecord>& records,
                                              const std::string& type, const std::string& node = "") {
        return TestSupport::RecordsOf(records, type, node);
    }

    // GoogleTest builds a new fixture object for each test, so tests do not share this directory.
    TempDirectory data;
};

// One trace of twelve seconds is read from several sides: where the bandits are made, who dies,
// what the police message follows and which way the bandits walk. Both bandits are watched because
// the wall check at the end reads their position records.
TEST_F(DefaultLevelFight, TheTutorialBatchComesAroundTheWallAndTheHeroBeatsIt) {
    const std::vector<FightRecord> records = Play(12.0, {"bandit#1", "bandit#2"});

    const auto made = Of(records, "instance");
    std::vector<std::string> bandits;
    for (const FightRecord* r : made) {
        if (r->Text("template") == "templates/bandit.json") {
            bandits.push_back(r->Text("node"));
            const glm::vec3 at = r->Place("position");
            EXPECT_EQ(at.y, 0.0f);
            // The disc's centre is x -8, z 10, hence the signs. A bandit made at (-8.6, 10.8) is
            // off by -0.6 and 0.8, a distance of 1, and passes.
            EXPECT_LE(glm::length(glm::vec2(at.x + 8.0f, at.z - 10.0f)), 1.5f)
                << "inside the tutorial spawn's disc";
        }
    }
    // The whole list is compared, so a third bandit made within the twelve seconds, or another
    // order, fails too.
    EXPECT_EQ(bandits, (std::vector<std::string>{"bandit#1", "bandit#2"}));

    for (const std::string& id : bandits) {
        const auto deaths = Of(records, "death", id);
        // Fatal, because the next line reads the first element. Exactly one record also rules out
        // a death that is reported twice.
        ASSERT_EQ(deaths.size(), 1u) << id;
        EXPECT_EQ(deaths[0]->document.Root().Member("limp")->Dump(), "true") << id << " goes limp";
    }
    EXPECT_TRUE(Of(records, "death", "hero").empty()) << "the hero at power level 0 wins the first fight";
    for (const FightRecord* health : Of(records, "health", "hero")) {
        EXPECT_GT(std::stoi(health->Text("value")), 0);
    }
    const auto police = std::find_if(records.begin(), records.end(), [](const FightRecord& r) {
        return r.type == "message" && r.Text("name") == "NavigateToPolice";
    });
    ASSERT_NE(police, records.end());
    // The search stops at the first such message, so checking that one is enough. Equal times
    // pass, since the death and the message may fall in the same frame.
    EXPECT_GE(police->time, Of(records, "death", "bandit#2")[0]->time);

    // The wall stands at x -5.5..-4.5, z 5..13; the batch starts west of it and the hero waits east.
    for (const std::string& id : bandits) {
        const auto track = Of(records, "position", id);
        ASSERT_FALSE(track.empty());
        EXPECT_LT(track.front()->Place("value").x, -5.5f);
        EXPECT_GT(track.back()->Place("value").x, -4.5f);
        bool rounded = false;
        for (const FightRecord* r : track) {
            const glm::vec3 at = r->Place("value");
            // The wall is widened by 0.3 on each side, to x -5.8..-4.2 here and z 4.7..13.3 below,
            // so a bandit's centre has to keep some distance from its faces.
            const bool beside = at.x > -5.5f - 0.3f && at.x < -4.5f + 0.3f;
            EXPECT_FALSE(beside && at.z > 5.0f - 0.3f && at.z < 13.0f + 0.3f)
                << id << " inside the wall at (" << at.x << ", " << at.z << ")";
            // Only a place level with the wall in x and south of it counts. At (-5, 4.5) the
            // bandit is clear of the widened wall and has rounded it; at (-5, 13.5) he would be
            // clear as well, but at the north end, which does not count.
            rounded = rounded || (beside && at.z < 5.0f);
        }
        EXPECT_TRUE(rounded) << id << " went around the wall's south end";
    }
}

TEST_F(DefaultLevelFight, TheGuardTurnsAndTheCiviliansWalkTheirLapsAndAreAfraid) {
    const std::vector<FightRecord> records = Play(30.0, {});

    std::set<int> headings;
    for (const FightRecord* r : Of(records, "facing", "guard")) {
        // Whole-number division sorts the yaw into sectors of 45 degrees: 100 and 134 both give 2,
        // 135 gives 3. A full turn from 0 to 359 has eight sectors, of which six must be seen.
        headings.insert(std::stoi(r->Text("yaw")) / 45);
    }
    EXPECT_GE(headings.size(), 6u) << "the guard turned nearly all the way round with the passing hero";

    for (const std::string id : {"civilian_a", "civilian_b"}) {
        std::set<std::string> corners;
        for (const FightRecord* r : Of(records, "corner", id)) {
            corners.insert(r->Text("corner"));
        }
        EXPECT_EQ(corners.size(), 4u) << id << " walked its whole route";
        // With four corners to a lap, eight records make two laps and the ninth is the step into
        // the third. The set above cannot show this, as it holds each corner once.
        EXPECT_GE(Of(records, "corner", id).size(), 9u) << id << " walked two laps";
        int afraid = 0;
        int cheers = 0;
        for (const FightRecord* r : Of(records, "animation", id)) {
            // Each comparison adds 1 or 0. Fear counts only when it is switched on, so the record
            // that ends it is not taken for a second fright.
            afraid += r->Text("name") == "CivilAfraid" && r->Text("value") == "true";
            cheers += r->Text("name") == "CivilHappy";
        }
        EXPECT_GE(afraid, 1) << id;
        EXPECT_GE(cheers, 2) << id << ": once at the start, once when the hero has gone";
    }
}

TEST_F(DefaultLevelFight, TheFightRepeatsByteForByteAndTheSeedPlacesTheBandits) {
    const std::string first = Trace(8.0, {"bandit#1"});
    EXPECT_EQ(Trace(8.0, {"bandit#1"}), first);
    // Only the seed differs from the runs above, so a different place can come from nothing else.
    const std::string other = Trace(8.0, {"bandit#1"}, "5");
    const auto placeOf = [](const std::string& text) {
        // The node directly followed by the template picks the record of the bandit's making out
        // of his other records. The cut starts at the node and ends before the first closing
        // brace, so the fields ahead of the node take no part in the comparison.
        const std::size_t at = text.find("\"node\":\"bandit#1\",\"template\"");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('}', at) - at);
    };
    EXPECT_FALSE(placeOf(first).empty());
    EXPECT_NE(placeOf(first), placeOf(other));
}

/// Destroys the node it names in the frame it names (what the carried stack does to delivered bodies).
class Vanisher : public Engine::Behaviour {
public:
    Engine::NodeRef target;
    int atFrame = 1;

protected:
    void OnFrame(float) override {
        // The equality makes this act in a single frame, and the reference is checked before it is
        // followed, as the target may already be gone.
        if (static_cast<int>(GetContext().Time().frame) == atFrame && target.Alive()) {
            target->Destroy();
        }
    }
};

// Runs a small scene of its own through RunSim in this process, not through the fixture, because
// the extra behaviour type has to be registered from code.
TEST(UnitRecords, ARunRecordsDeathsRevivesAndDestroyedViewsOfAnyScene) {
    TempDirectory dir;
    // The hero and the thug stand 1 apart, within the attack radius of 2 and the detection radius
    // of 3, so the fight needs no walking. The hero's health of 1 with useRevive brings a death
    // and a revive quickly. The bystander's view has no Health, so his destruction is the only
    // thing recorded of him.
    TempDirectory::WriteFile(dir.Path() / "scene.json", R"({"nodes": [
      {"id": "controllers", "behaviours": [{"type": "UnitController"}]},
      {"id": "vanisher", "behaviours": [{"type": "Vanisher", "target": "bystander", "atFrame": 3}]},
      {"id": "hero", "position": [1, 0, 2], "behaviours": [{"type": "Animator"}, {"type": "UnitView", "components": [
          {"type": "UnitAnimation", "animator": "hero"}, {"type": "Mask", "mask": 0},
          {"type": "Target", "contactBound": 0.5}, {"type": "Health", "InitialHealth": 1, "useRevive": true}]}]},
      {"id": "thug", "position": [2, 0, 2], "behaviours": [{"type": "Animator"}, {"type": "UnitView", "components": [
          {"type": "UnitAnimation", "animator": "thug"}, {"type": "UnitDetector", "detectionMasks": [0], "detectionRadius": 3},
          {"type": "Health", "InitialHealth": 5}, {"type": "Combat", "attackRadius": 2}]}]},
      {"id": "bystander", "behaviours": [{"type": "UnitView"}]}]})");
    // Both paths are kept in named strings because argv below holds bare pointers into them, which
    // must stay valid until RunSim returns.
    const std::string trace = (dir.Path() / "trace.jsonl").string();
    const std::string scene = (dir.Path() / "scene.json").string();
    const char* argv[] = {"thegame-sim",      "--assets", kAssets.c_str(), "--data-dir",
                          dir.Path().c_str(), "--reset",  "--scene",       scene.c_str(),
                          "--seconds",        "7",        "--trace",       trace.c_str()};
    std::ostringstream out;
    std::ostringstream err;
    // The 12 is the number of entries in argv, the program's name included, and has to change
    // along with that list.
    ASSERT_EQ(TheGame::Sim::RunSim(12, argv, out, err,
                                   [](Engine::TypeRegistry& registry) {
                                       // The type and field names must match those in the scene
                                       // text above, where the vanisher sets its target and frame
                                       // 3.
                                       registry.Behaviour<Vanisher>("Vanisher")
                                           .Field("target", &Vanisher::target)
                                           .Field("atFrame", &Vanisher::atFrame);
                                   }),
              0)
        << err.str();
    std::vector<std::string> story;
    std::istringstream lines(TempDirectory::ReadFile(trace));
    for (std::string line; std::getline(lines, line);) {
        for (const char* type : {"\"health\"", "\"death\"", "\"revive\"", "\"destroyed\""}) {
            if (line.find(std::string("\"type\":") + type) != std::string::npos) {
                // Cutting the line at its type leaves out what stands before it, so the expected
                // story does not depend on the moment of each event.
                story.push_back(line.substr(line.find("\"type\"")));
            }
        }
    }
    // The order is part of the check. The bystander goes in frame 3, before the first blow lands;
    // then the hero's health runs 1, 0, 1, 0, with a death at each 0 and a revive between them.
    // The thug's health appears once, since nobody hurts him.
    EXPECT_EQ(story, (std::vector<std::string>{
                         R"("type":"health","node":"hero","value":1})",
                         R"("type":"health","node":"thug","value":5})",
                         R"("type":"destroyed","node":"bystander"})",
                         R"("type":"health","node":"hero","value":0})",
                         R"("type":"death","node":"hero","limp":false,"hero":true})",
                         R"("type":"health","node":"hero","value":1})",
                         R"("type":"revive","node":"hero","position":[1,0,2]})",
                         // Back on his feet within the thug's reach, whose timer ran on meanwhile.
                         R"("type":"health","node":"hero","value":0})",
                         R"("type":"death","node":"hero","limp":false,"hero":true})",
                     }));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
