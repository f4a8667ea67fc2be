/*
 * Checks the texts that errors become for the user and the JSON that progress messages become on a
 * channel.
 */
#include <gtest/gtest.h>

#include "base/app_error.hpp"
#include "core/progress.hpp"
#include "support/fake_app.hpp"

namespace orlenta {
namespace {

// An import error gets a prefix for its kind, while a direct SQLite error is passed on as it is:
// "no such table: x" gains "error de SQLite: ", "database is locked" gains nothing.
TEST(AppError, TextsByKind) {
    struct Case {
        AppError error;
        const char* text;
    } cases[] = {
        {AppError::db_not_ready(), "la base de datos aún no está lista"},
        {AppError::sqlite("database is locked"), "database is locked"},
        {AppError::import({ImportError::Kind::Sqlite, "no such table: x"}), "error de SQLite: no such table: x"},
        {AppError::import({ImportError::Kind::Io, "No such file"}), "error de E/S: No such file"},
        {AppError::import({ImportError::Kind::Format, "xml"}), "formato no reconocido: xml"},
        {AppError::framework("window not found"), "window not found"},
        {AppError::message("Los BPM deben estar entre 20 y 400"), "Los BPM deben estar entre 20 y 400"},
    };
    // The displayed text and the command's reply must agree for each kind.
    for (const auto& c : cases) {
        EXPECT_EQ(display_app_error(c.error), c.text);
        EXPECT_EQ(command_error_reply(c.error), c.text);
    }
}

TEST(AppError, BackupErrorsKeepTheirTextWithoutPrefix) {
    EXPECT_EQ(to_app_error(BackupError{BackupError::Kind::Message, "El archivo no es un respaldo"}).detail,
              "El archivo no es un respaldo");
    // A position is added only when the error has one, as with 3 and 14 here.
    EXPECT_EQ(format_backup_error({BackupError::Kind::Json, "expected value", 3, 14}),
              "expected value at line 3 column 14");
    EXPECT_EQ(format_backup_error({BackupError::Kind::Json, "unexpected end"}), "unexpected end");
    EXPECT_EQ(format_backup_error({BackupError::Kind::Zip, "Not a zip archive"}), "Not a zip archive");
}

// Refuses each message, as a channel does when its receiver has gone.
class ClosedChannel : public Channel {
public:
    bool send(std::string) override { return false; }
};

TEST(Progress, MessagesAreCompactAndFailuresAreDropped) {
    testing::RecordingChannel channel;
    EXPECT_TRUE(send_progress(channel, 3, 10));
    // The largest 64-bit value must keep all its digits, so it cannot pass through a signed or
    // floating number. A total of zero is sent as it is.
    report_progress(channel, 18446744073709551615ull, 0);
    EXPECT_EQ(channel.messages(), (std::vector<std::string>{R"({"done":3,"total":10})",
                                                            R"({"done":18446744073709551615,"total":0})"}));
    ClosedChannel closed;
    EXPECT_FALSE(send_progress(closed, 1, 2));
    // Nothing is returned here: the refused message is dropped without an exception.
    report_progress(closed, 1, 2);
}

}  // namespace
}  // namespace orlenta
