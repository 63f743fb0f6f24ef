// A hello world linked to what vantrel-cli links (libstdc++ and libfmt),
// built with the same flags: the floor of a vantrel-cli call, which
// bench/cli_bench.sh times a one-file dump against.
#include <fmt/format.h>

#include <string>

int main(int argc, char** argv) {
    const std::string name = argc > 1 ? argv[1] : "world";
    fmt::print("hello, {}\n", name);
    return 0;
}
