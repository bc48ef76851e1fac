#pragma once

// The one reading of a role change, "SET ROLE name [IDENTIFIED BY password]",
// with blanks and comments anywhere between its words. The embedded engine's
// adapter runs what this reading finds, and MaskSecrets hides what it finds:
// whatever the adapter would accept as a role change cannot reach a trace, a
// column heading or a message with its password, because both sides read the
// statement the same way.

#include "platform/core/platform_export.h"
#include "platform/db/sql_lexer.h"

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

namespace vorna {

struct RoleStatement {
    // What is wrong with it, in the order the words are read; Accepted when
    // the adapter runs it.
    enum Status {
        Accepted,
        MissingRole,       // nothing, or no name, after SET ROLE
        NotEnded,          // something other than IDENTIFIED after the role
        MissingBy,         // IDENTIFIED not followed by BY
        MissingPassword,   // nothing after IDENTIFIED BY
        InvalidPassword,   // not one name, or more text after it
        UnterminatedName,  // a quoted role or password without its closing quote
    };
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    Status status = Accepted;
    std::size_t set = 0;              // the SET token
    std::size_t role = npos;          // the role's token when it is a name
    std::size_t identified = npos;    // the IDENTIFIED token
    std::size_t password = npos;      // the password's token when it is a name
    std::size_t end = npos;           // one past the last token of an accepted statement
};

// The role change whose SET is the solid token at `i`, or nothing when the
// tokens there are not SET and ROLE.
VORNA_PLATFORM_API std::optional<RoleStatement> ReadRoleStatement(const std::vector<SqlToken>& tokens,
                                                                 std::size_t i);

// The text of a role's or password's name token: a quoted one without its
// quotes and with doubled quotes single.
VORNA_PLATFORM_API QString RoleNameText(const SqlToken& token);

// Whether a parameter's or a setting's name says that its value is a secret
// (it holds "password", "senha" or "pwd", in any case).
VORNA_PLATFORM_API bool NamesSecret(const QString& name);

} // namespace vorna
