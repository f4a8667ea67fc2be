#include "app/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

#include "app/boot.hpp"
#include "app/setup.hpp"
#include "base/fatal_signal.hpp"
#include "base/file_lock.hpp"
#include "base/file_paths.hpp"
#include "base/log.hpp"
#include "commands/registry.hpp"
#include "commands/updater/register.hpp"
#include "core/config.hpp"
#include "displays/window_events.hpp"
#include "shell/app.hpp"
#include "shell/automation.hpp"
#include "shell/folders.hpp"
#include "shell/notice.hpp"

namespace orlenta {
namespace {

constexpr std::size_t kConfigStackBytes = 8 * 1024 * 1024;
// How long a start waits for a copy that is ending (a relaunch) to let go of the library.
constexpr std::chrono::seconds kLibraryLockWait{5};
constexpr const char* kAlreadyRunning =
    "Orlenta ya está abierto con esta biblioteca. Usa la ventana que ya está abierta.";
constexpr const char* kUnlocked = "otra copia de Orlenta podría abrir la misma biblioteca a la vez";
constexpr const char* kUnlockedNotice =
    "La carpeta de datos no admite bloqueos de archivos (puede ser una carpeta de red). Orlenta se abrirá, "
    "pero no podrá impedir que otra copia abra la misma biblioteca a la vez, y con dos copias abiertas se "
    "pueden perder cambios. Abre Orlenta una sola vez.";

[[noreturn]] void end_process(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Worker threads may still be waiting for the main loop; the library's connections are closed
    // by then, and nothing else needs tearing down.
    ::_exit(code);
}

// Builds the configuration on its own thread with a large stack and waits for it.
AppContext build_context() {
    struct Job {
        std::optional<AppContext> context;
        std::string failure;
    } job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kConfigStackBytes);
    pthread_t thread;
    int rc = pthread_create(
        &thread, &attr,
        +[](void* data) -> void* {
            auto* job = static_cast<Job*>(data);
            log::ThreadSignalStack signal_stack;
            try {
                job->context = generate_context();
            } catch (const std::exception& e) {
                job->failure = e.what();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
        end_process(1);
    }
    pthread_join(thread, nullptr);
    if (!job.context) {
        std::fprintf(stderr, "failed to build the generated configuration: %s\n", job.failure.c_str());
        end_process(101);
    }
    return std::move(*job.context);
}

std::string refused_lock_text(const std::filesystem::path& data_dir, const std::string& what) {
    return "Orlenta no puede abrirse: en la carpeta de datos, «orlenta.lock» " + what +
           ". Orlenta usa ese nombre para que dos copias no abran la misma biblioteca. Quítalo de la carpeta y "
           "vuelve a abrir Orlenta.\n\nCarpeta de datos: " + data_dir.string();
}

// One copy of the program per library: the lock is taken before boot can swap in a staged
// restore, and held until the process ends. A second copy says so and ends; so does a start that
// finds the lock's name taken by something else, which no copy could lock for sure.
std::optional<FileLock> lock_library(const std::filesystem::path& data_dir, bool automation) {
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    auto locked = FileLock::acquire(data_dir / "orlenta.lock", kLibraryLockWait);
    if (locked) return std::move(*locked);
    const auto& refusal = locked.error();
    switch (refusal.kind) {
    case FileLock::Failure::Busy:
        log::error("orlenta_lib", kAlreadyRunning);
        if (!automation) shell::show_startup_notice("Orlenta", kAlreadyRunning, shell::NoticeKind::Info);
        end_process(1);
    case FileLock::Failure::NotOwnFile: {
        std::string text = refused_lock_text(data_dir, refusal.detail);
        log::error("orlenta_lib", text);
        if (!automation) shell::show_startup_notice("Orlenta", text, shell::NoticeKind::Error);
        end_process(1);
    }
    case FileLock::Failure::Unsupported:
        // A network home without a lock service still holds the library; the operator hears that
        // nothing keeps a second copy off it.
        log::warn("orlenta_lib", "la carpeta de datos no admite bloqueos (" + refusal.detail + "): " + kUnlocked);
        if (!automation) shell::show_startup_notice("Orlenta", kUnlockedNotice, shell::NoticeKind::Warning);
        return std::nullopt;
    case FileLock::Failure::Error:
        // The lock file cannot be made: the folder likely cannot hold the library either, and
        // boot says so on screen. Should it open anyway, nothing keeps a second copy off it.
        log::warn("orlenta_lib", "no se pudo bloquear la carpeta de datos (" + refusal.detail + "): " + kUnlocked);
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

void run(int argc, char** argv) {
    AppContext context = build_context();

    shell::ShellOptions options;
    for (int i = 0; i < argc; ++i) options.argv.emplace_back(argv[i]);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
    options.data_dir = shell::data_folder(context.package.identifier);
    options.log_dir = shell::log_folder(context.package.identifier);

    if (auto started = log::start(options.log_dir); !started) {
        std::fprintf(stderr, "error al iniciar Orlenta: %s\n", started.error().c_str());
        end_process(1);
    }
    log::install_fatal_signal_record(options.log_dir / log::kLiveFileName);
    if (auto made = files::ensure_private_folder(options.data_dir); !made)
        log::warn("orlenta_lib", "no se pudo proteger la carpeta de datos " + options.data_dir.string() + ": " + made.error());
    auto library_lock = lock_library(options.data_dir, options.automation);
    static CommandTable commands = commands::build_command_table();
    register_boot_command(commands);
    displays::set_splash_closed_hook(boot_splash_closed);
    if (options.automation) {
        shell::add_automation_commands(commands);
        commands::updater::register_test_server(commands);
    }
    auto on_window_event = [](AppHandle& app, const std::string& label, shell::WindowEvent event) {
        auto kind = event == shell::WindowEvent::Destroyed ? displays::WindowEventKind::Destroyed
                                                           : displays::WindowEventKind::Other;
        displays::handle_window_event(app, label, kind);
    };
    shell::ShellHooks hooks{setup_application, on_window_event};
    auto app = std::make_shared<shell::ShellApp>(std::move(context), commands, std::move(options), std::move(hooks));
    int code = app->run();
    close_connections(app->state());
    end_process(code);
}

}  // namespace orlenta
