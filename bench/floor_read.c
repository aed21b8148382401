/* The read-only floor of the whole-process benchmark: the program's read
 * loop, standard input in pieces of 12288 bytes up to the first line feed or
 * the end, and nothing else: no byte is kept. */
#include <string.h>
#include <unistd.h>

int main(void) {
    static char buffer[12288];
    for (;;) {
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n <= 0 || memchr(buffer, '\n', (size_t)n) != NULL) return 0;
    }
}
