// A Windows process that only waits, started first and ended last by the
// Windows tests' fixture (wine_run.sh --start, --end): while it lives, Wine's
// server stays up and every other start is warm. It gives up by itself after
// a while, so an interrupted run leaves nothing behind for long.
#include <chrono>
#include <thread>

int main() { std::this_thread::sleep_for(std::chrono::minutes(15)); }
