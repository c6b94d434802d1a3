/*
 * Ends the program for every Ref<T> through one non-template function, after a line on stderr.
 */
#include "platform/core/Ref.h"

#include <cstdio>
#include <cstdlib>

namespace Engine {

void AbortOnAbsentObject() {
    std::fputs("engine fault: a handle to an object that is gone (or was never set) was followed with ->\n",
               stderr);
    std::abort();
}

}  // namespace Engine
