// Bare reads: standard input read 512 bytes at a time, as the game reads it,
// and nothing else. The game can be no faster than this.
#include <unistd.h>

int main() {
    char buffer[512];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
