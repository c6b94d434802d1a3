// The runner's records of the camera's zoom: one for each change of the level, none for the level
// the camera starts with.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "camera/CameraZoom.h"
#include "platform/core/Context.h"
#include "platform/scene/Node.h"
#include "sim/CameraRecorder.h"

namespace {
namespace THEGAME_FILE_ID {

using TheGame::Sim::RunEvent;

// Sets five zoom levels on a hand-built camera node, one per frame, and gathers what the recorder
// passes to its callback. The recorder is made before the camera exists, so it has to find the
// zoom by itself in a later AfterFrame, which is called once the frame's step is done.
TEST(CameraRecorder, EachChangeOfTheZoomLevelIsRecordedOnceWithTheCamerasNode) {
    Engine::Context context;
    std::vector<RunEvent> events;
    TheGame::Sim::CameraRecorder recorder(context,
                                          [&](RunEvent event) { events.push_back(std::move(event)); });
    Engine::Node& camera = context.CreateNode("Main Camera");
    camera.SetSceneId("main_camera");
    auto& zoom = camera.AddBehaviour<TheGame::CameraZoom>();

    std::vector<float> levels;
    for (const float level : {0.0f, 0.5f, 0.5f, 3.0f, 0.0f}) {
        zoom.SetZoomLevel(level);
        context.Step(0.02f);
        recorder.AfterFrame();
    }
    for (const RunEvent& event : events) {
        ASSERT_EQ(event.type, "zoom");
        ASSERT_NE(event.Find("node"), nullptr);
        EXPECT_EQ(std::get<std::string>(*event.Find("node")), "main_camera");
        levels.push_back(std::get<float>(*event.Find("level")));
    }
    // Five frames give three records: 0 is the starting level, the second 0.5 changes nothing, 3
    // is recorded as 1, and the return to 0 counts again.
    EXPECT_EQ(levels, (std::vector<float>{0.5f, 1.0f, 0.0f}));
}

}  // namespace THEGAME_FILE_ID
}  // namespace
