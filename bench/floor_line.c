/* The floor of the start-up benchmark: reads the first line of standard
 * input in pieces of 12288 bytes and writes it back. */
#include <string.h>
#include <unistd.h>

int main(void) {
    static char buffer[12288];
    size_t filled = 0;
    for (;;) {
        const ssize_t n = read(0, buffer + filled, sizeof buffer - filled);
        if (n <= 0) break;
        const char* line_feed = memchr(buffer + filled, '\n', (size_t)n);
        filled += (size_t)n;
        if (line_feed != NULL || filled == sizeof buffer) break;
    }
    return write(1, buffer, filled) < 0;
}
