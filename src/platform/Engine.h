#pragma once

// The engine layer in one include: scene nodes and behaviours, routines, observable values,
// the message bus, the log, random numbers and the context that steps them.
#include "platform/core/Clock.h"
#include "platform/core/Context.h"
#include "platform/core/Ref.h"
#include "platform/reactive/MessageBus.h"
#include "platform/reactive/Observable.h"
#include "platform/reactive/Subscription.h"
#include "platform/routines/Routine.h"
#include "platform/routines/RoutineHandle.h"
#include "platform/routines/TimedMove.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/FactoryTemplate.h"
#include "platform/scene/Node.h"
#include "platform/scene/Template.h"
