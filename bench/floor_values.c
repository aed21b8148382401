/* The floor of the whole-process benchmark: what the program must keep, and
 * nothing else. It reads the first line of standard input as the program
 * does, in pieces of 12288 bytes straight into a block on a large page that
 * doubles by remapping, with its pages made present a large page ahead of
 * the reads, and then writes one 8-byte value for each of the line's tokens
 * into a block of their size. It is told how many tokens the line has
 * rather than finding them.
 *
 *   floor_values TOKENS < INPUT */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

enum { piece = 12288, large_page = 2 << 20, first_capacity = 128 << 10 };

/* A mapping of `length` bytes that starts on a large page. */
static char* map_on_large_page(size_t length) {
    char* const wide = mmap(NULL, length + large_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (wide == MAP_FAILED) exit(2);
    char* const aligned = (char*)(((uintptr_t)wide + large_page - 1) & ~(uintptr_t)(large_page - 1));
    if (aligned > wide) munmap(wide, (size_t)(aligned - wide));
    munmap(aligned + length, (size_t)(wide + large_page - aligned));
    madvise(aligned, length, MADV_HUGEPAGE);
    return aligned;
}

static char* grow(char* block, size_t old_length, size_t new_length) {
    char* const target = map_on_large_page(new_length);
    if (mremap(block, old_length, new_length, MREMAP_MAYMOVE | MREMAP_FIXED, target) == MAP_FAILED) exit(2);
    return target;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const size_t tokens = strtoull(argv[1], NULL, 10);

    size_t capacity = first_capacity, size = 0, ready = 0;
    char* line = map_on_large_page(capacity);
    for (;;) {
        if (capacity - size < piece) {
            line = grow(line, capacity, capacity * 2);
            capacity *= 2;
        }
        if (size + piece > ready) {
            const size_t end = ready + large_page < capacity ? ready + large_page : capacity;
            madvise(line + ready, end - ready, MADV_POPULATE_WRITE);
            ready = end;
        }
        const ssize_t n = read(0, line + size, piece);
        if (n <= 0) break;
        const char* const line_feed = memchr(line + size, '\n', (size_t)n);
        size += (size_t)n;
        if (line_feed != NULL) break;
    }

    const size_t value_bytes = tokens * sizeof(int64_t);
    int64_t* const values = (int64_t*)map_on_large_page(value_bytes > 0 ? value_bytes : 1);
    madvise(values, value_bytes, MADV_POPULATE_WRITE);
    for (size_t i = 0; i < tokens; ++i) values[i] = (int64_t)i;
    /* The values count as kept: nothing may leave their stores out. */
    __asm__ volatile("" : : "r"(values), "r"(line) : "memory");
    return 0;
}
