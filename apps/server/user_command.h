// q_vox_server user add|list|remove|password: the teachers' accounts, kept in
// the working folder's SQLite file or in PostgreSQL (--database URL). A
// password is read from standard input, one line (asked twice on a terminal,
// without echo); only its Argon2id hash is stored. Exit 0 on success, 2 on
// wrong use, 1 with a message otherwise.
#pragma once

namespace qvox::server {

// argv[1] is "user".
int runUserCommand(int argc, char** argv);

}  // namespace qvox::server
