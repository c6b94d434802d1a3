// thegame-sim: plays a level of the game headless; see SimRunner.h.
#include <iostream>

#include "sim/SimRunner.h"

int main(int argc, char** argv) {
    return TheGame::Sim::RunSim(argc, argv, std::cout, std::cerr);
}
