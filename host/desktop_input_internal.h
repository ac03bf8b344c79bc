// What the tests reach inside the game's input (host/desktop_input.h).
#pragma once
#include <SDL.h>

// Controller slots: slot 0 serves player 1, slot 1 player 2.
SDL_GameController *input_controller_slot(int slot);
