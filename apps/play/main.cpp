// thegame-play: plays a level of the game in a desktop window; see PlayWindow.h and PlaySession.h.
#include <exception>
#include <iostream>

#include "play/PlaySession.h"
#include "play/PlayWindow.h"

int main(int argc, char** argv) {
    using namespace TheGame::Play;
    try {
        std::variant<PlayOptions, int> parsed = ParsePlayOptions(argc, argv, std::cout, std::cerr);
        if (const int* code = std::get_if<int>(&parsed)) {
            return *code;
        }
        std::unique_ptr<PlaySession> session = PlaySession::Open(std::get<PlayOptions>(parsed), std::cerr);
        if (!session) {
            return 2;
        }
        int code = 0;
        {
            std::string error;
            std::unique_ptr<PlayWindow> window = PlayWindow::Open(*session, error);
            if (!window) {
                std::cerr << "thegame-play: " << error << '\n';
                return 1;
            }
            code = window->Run(std::cout, std::cerr);
        }
        // What was played is kept even when the screenshot failed.
        if (!session->Finish(std::cerr)) {
            code = 2;
        }
        // A full disk or a closed pipe must not pass for a finished session.
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "thegame-play: the output cannot be written\n";
            code = 2;
        }
        return code;
    } catch (const std::exception& e) {
        std::cerr << "thegame-play: internal error: " << e.what() << '\n';
        return 1;
    }
}
