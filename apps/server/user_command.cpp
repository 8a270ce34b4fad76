/*
 * Runs the user subcommand that manages teacher accounts from the command line. It parses options
 * and words, checks the name, and opens either the SQLite accounts of a folder or the PostgreSQL
 * ones. It then lists, removes, adds or re-passwords a teacher. The password is read from standard
 * input only after the account checks pass, and only its hash is handed to the store. Exit codes
 * are 2 for wrong use, 1 for a refused or failed action and 0 for success.
 */
#include "server/user_command.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "database/connection.h"
#include "server/credentials.h"
#include "server/pg_accounts.h"
#include "server/pg_store.h"
#include "server/sqlite_accounts.h"

namespace qvox::server {
namespace {

constexpr const char* kUserUsage =
    "usage: q_vox_server user add NAME DIR         (or --database postgresql://... instead of DIR)\n"
    "       q_vox_server user password NAME DIR\n"
    "       q_vox_server user remove NAME DIR\n"
    "       q_vox_server user list DIR\n"
    "\n"
    "add and password read the password from standard input (one line, at least 10\n"
    "characters; asked twice on a terminal). A new password signs the teacher out everywhere.\n";

// Exit 2 marks wrong use, apart from 1 for an action that failed.
int wrongUse(const std::string& message) {
    std::cerr << "q_vox_server: " << message << "\n" << kUserUsage;
    return 2;
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). Example: "é" is 0xC3 0xA9,
// two bytes, and counts 1.
std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

bool validName(const std::string& name) {
    // The limit is in characters, not bytes, so a name of 64 accented letters still passes.
    if (name.empty() || characters(name) > 64 || name.front() == ' ' || name.back() == ' ') return false;
    // Only ASCII control bytes are refused; bytes of 0x80 and up are left alone for UTF-8.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
}

// One line from standard input, without its line end; echo off on a terminal.
bool readLine(const char* prompt, bool terminal, std::string& line) {
    // saved is restored after the read, so the terminal gets its echo back even when the read
    // fails.
    termios saved{};
    if (terminal) {
        std::cerr << prompt << std::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The Enter the user typed was not echoed, so a line end is written for them.
        std::cerr << "\n";
    }
    // Strips a CR so a password piped from a CRLF file matches the one typed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A last line without a line end still counts as read.
    return got || !line.empty();
}

// The new password, or empty after a message.
std::string askPassword() {
    const bool terminal = ::isatty(STDIN_FILENO) != 0;
    std::string password;
    if (!readLine("Password: ", terminal, password)) {
        std::cerr << "q_vox_server: no password on standard input\n";
        return {};
    }
    // kMinPasswordLength is counted in characters, as names are.
    if (characters(password) < kMinPasswordLength) {
        std::cerr << "q_vox_server: the password needs at least " << kMinPasswordLength << " characters\n";
        return {};
    }
    // Piped input is read once; only a terminal asks a second time to confirm.
    if (terminal) {
        std::string again;
        if (!readLine("Password again: ", terminal, again) || again != password) {
            std::cerr << "q_vox_server: the two passwords differ\n";
            return {};
        }
    }
    return password;
}

}  // namespace

int runUserCommand(int argc, char** argv) {
    std::vector<std::string> words;
    std::string url;
    // Starts at 2, past the program and the word user.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--database") {
            if (i + 1 >= argc || !database::isDatabaseUrl(argv[i + 1])) return wrongUse("--database needs a postgresql:// URL");
            url = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::cout << kUserUsage;
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            return wrongUse("unknown option " + arg);
        } else {
            words.push_back(arg);
        }
    }
    if (words.empty()) return wrongUse("user needs add, list, remove or password");
    const std::string command = words[0];
    const bool named = command == "add" || command == "remove" || command == "password";
    if (!named && command != "list") return wrongUse("unknown user command " + command);
    // Example: add NAME DIR needs 3 words, and with --database, add NAME needs 2. list DIR needs
    // 2, and list with --database needs 1.
    const std::size_t wanted = (named ? 2 : 1) + (url.empty() ? 1 : 0);
    if (words.size() != wanted)
        return wrongUse(named ? command + " needs a NAME and the folder (or --database URL)"
                              : "list needs the folder (or --database URL)");
    const std::string name = named ? words[1] : "";
    if (named && !validName(name))
        return wrongUse("a user name has 1 to 64 characters, no blanks at its ends and no control characters");

    try {
        // pool is declared before accounts, so accounts is destroyed first.
        std::unique_ptr<PgStore> pool;
        std::unique_ptr<AccountStore> accounts;
        if (url.empty()) {
            // The folder is the last word in every folder form.
            accounts = std::make_unique<SqliteAccounts>(words.back());
        } else {
            pool = std::make_unique<PgStore>(url, 1);
            accounts = std::make_unique<PgAccounts>(*pool);
        }
        if (command == "list") {
            for (const std::string& teacher : accounts->teacherNames()) std::cout << teacher << "\n";
            return 0;
        }
        if (command == "remove") {
            if (!accounts->removeTeacher(name)) {
                std::cerr << "q_vox_server: no user " << name << "\n";
                return 1;
            }
            std::cout << "Removed " << name << "; their classes are closed and their results kept.\n";
            return 0;
        }
        // Existence is checked before the password is asked, so no password is typed for nothing.
        // addTeacher and setPassword still report a change made in between.
        if (command == "password" && !accounts->teacher(name)) {
            std::cerr << "q_vox_server: no user " << name << "\n";
            return 1;
        }
        if (command == "add" && accounts->teacher(name)) {
            std::cerr << "q_vox_server: the user " << name << " exists already\n";
            return 1;
        }
        const std::string password = askPassword();
        if (password.empty()) return 1;
        const std::string hash = hashPassword(password);
        if (command == "add") {
            if (!accounts->addTeacher(name, hash)) {
                std::cerr << "q_vox_server: the user " << name << " exists already\n";
                return 1;
            }
            std::cout << "Added " << name << ".\n";
        } else {
            if (!accounts->setPassword(name, hash)) {
                std::cerr << "q_vox_server: no user " << name << "\n";
                return 1;
            }
            std::cout << "Changed the password of " << name << "; they are signed out everywhere.\n";
        }
        return 0;
    } catch (const std::exception& error) {
        // Errors in the database setup are prefixed with describeDatabase of the URL.
        std::cerr << "q_vox_server: " << (url.empty() ? "" : database::describeDatabase(url) + ": ") << error.what() << "\n";
        return 1;
    }
}

}  // namespace qvox::server
