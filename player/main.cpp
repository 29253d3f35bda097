// The player: plays the game package named after this program.
#include "player/PlayerStart.h"

int main(int argc, char** argv) {
    return PlayerMain(argc, argv);
}
