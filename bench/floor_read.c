/* The floor of the whole-process benchmark: the read loop of the program,
 * standard input in pieces of 12288 bytes to its end, and nothing else. */
#include <unistd.h>

int main(void) {
    static char buffer[12288];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    return 0;
}
