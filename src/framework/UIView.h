#pragma once

#include "framework/ObjectView.h"

namespace TheGame::Objects {

/// The view of a user-interface object (the HUD, a panel); a UI controller models it.
class UIView : public ObjectView {
protected:
    void OnStart() override { Register(); }
};

}  // namespace TheGame::Objects
