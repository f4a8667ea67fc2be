#pragma once

namespace orlenta {

// The whole life of the program's main thread; never returns.
[[noreturn]] void run(int argc, char** argv);

}  // namespace orlenta
