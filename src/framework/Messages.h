#pragma once

// The game's messages. Each is published as a new object and delivered synchronously to every
// subscriber of exactly its type, in subscription order.
#include "framework/messages/BossDieMessage.h"
#include "framework/messages/NavigateToBoss.h"
#include "framework/messages/NavigateToHome.h"
#include "framework/messages/NavigateToPolice.h"
#include "framework/messages/NavigateToSpawn.h"
#include "framework/messages/OpenBossRequest.h"
#include "framework/messages/RecalculateNavigationRequest.h"
#include "framework/messages/RegisterViewRequest.h"
