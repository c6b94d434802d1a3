#pragma once

namespace TheGame::Messages {

/// Tutorial step: bring the beaten to the police point.
struct NavigateToPolice {};

}  // namespace TheGame::Messages
