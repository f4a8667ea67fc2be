#include <cstdio>
#include <cstring>

#include "app/run.hpp"
#include "shell/gl_probe.hpp"

int main(int argc, char** argv) {
    // The GL question is asked in a process of its own (see ShellApp::start_gl_probe).
    if (argc == 2 && std::strcmp(argv[1], orlenta::shell::kGlProbeSwitch) == 0) {
        auto renderer = orlenta::shell::query_gl_renderer();
        if (!renderer) return 1;
        std::fputs(renderer->c_str(), stdout);
        return 0;
    }
    orlenta::run(argc, argv);
}
