#pragma once

#include "framework/ObjectView.h"

namespace TheGame::Objects {

/// The view of a world object (hero, bandit, trigger zone, tile ...); a unit controller models it.
class UnitView : public ObjectView {
protected:
    void OnStart() override { Register(); }
};

}  // namespace TheGame::Objects
