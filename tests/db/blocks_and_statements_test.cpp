// A block is all or nothing, and a statement is one statement: text after it
// is refused before anything runs.

#include "platform/db/database.h"
#include "platform/db/database_error.h"
#include "platform/db/drivers/sqlite/sqlite_connection.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "test_database.h"

#include <gtest/gtest.h>

using namespace vorna;

namespace {

// Opens a SQLite connection through the session on the test database folder and attaches it to a
// TDatabase named Data_Base, which every query finds by that name. The fixture also registers a
// routine that always throws, so a block can be made to fail at a chosen step.
class BlocksAndStatements : public testing::Test {
protected:
    BlocksAndStatements() {
        handle = session.openConnection(
            QStringLiteral("SQLITE"), TStrings{QStringLiteral("SERVER NAME=") + data.folder(), "USER NAME=vorna"});
        db.setDatabaseName(QStringLiteral("Data_Base"));
        db.setHandle(handle);
        // FALHA takes one argument and throws a routine error that embeds it; for example,
        // FALHA(7) gives "ORA-20001: falhou com 7".
        conn().addProcedure("VORNA.PKG_TESTE.FALHA", 1, [](TSqliteConnection&, const QVector<QVariant>& a) -> QVariant {
            throw ERoutineError(QStringLiteral("ORA-20001: falhou com %1").arg(a.value(0).toString()));
        });
    }

    // The SQLITE driver's handle is taken to be a TSqliteConnection, which is needed to register
    // routines and run native SQL.
    TSqliteConnection& conn() { return static_cast<TSqliteConnection&>(*handle); }

    // Each query is a fresh TQuery with no owner, held by the returned unique_ptr.
    std::unique_ptr<TQuery> query(const QString& sql) {
        auto q = std::make_unique<TQuery>(nullptr, &session);
        q->setDatabaseName(QStringLiteral("Data_Base"));
        q->SQL().Add(sql);
        return q;
    }

    // The companies as "code=name" in code order: what a failed statement
    // must have left as it was.
    QStringList companies() {
        auto q = query(QStringLiteral("select codigo_empresa, razao_social from vorna_fis.empresa order by 1"));
        QStringList out;
        for (q->Open(); !q->Eof(); q->Next())
            out << q->Fields(0).AsString() + QLatin1Char('=') + q->Fields(1).AsString();
        return out;
    }

    test::TestDatabase data;
    TSession session{QStringLiteral("Test")};
    // Set in the constructor body, after data and session exist; db is already constructed by
    // then.
    TDbHandle handle = nullptr;
    TDatabase db{nullptr, &session};
};

// The three companies the tests take as the starting contents of the table; failed cases must
// leave exactly these.
const QStringList kCompanies = {QStringLiteral("1=Frigorífico Alfa Ltda"), QStringLiteral("2=Distribuidora Beta S/A"),
                                QStringLiteral("3=Carnes Gama Ltda")};

} // namespace

TEST_F(BlocksAndStatements, AFailureChangesNothing) {
    const struct {
        const char* sql;
        const char* error;  // part of the message
    } cases[] = {
        // A block whose last statement fails keeps none of the ones before.
        {"BEGIN update vorna_fis.empresa set razao_social = 'Mudou' where codigo_empresa = 1; "
         "insert into vorna_fis.empresa values (9, 'Nova'); VORNA.PKG_TESTE.FALHA(7); END;",
         "ORA-20001: falhou com 7"},
        {"BEGIN delete vorna_fis.empresa where codigo_empresa = 2; insert into vorna_fis.nao_existe values (1); END;",
         "no such table: vorna_fis.nao_existe"},
        {"BEGIN\n  insert into vorna_fis.empresa values (9, 'Nova');\n"
         "  update vorna_fis.empresa set codigo_empresa = 1 / 0, razao_social = nada where codigo_empresa = 3;\nEND;",
         "no such column: nada"},
        // Text after a statement: nothing runs, the first statement neither.
        {"update vorna_fis.empresa set razao_social = 'A' where codigo_empresa = 1; "
         "update vorna_fis.empresa set razao_social = 'B' where codigo_empresa = 2",
         "\"update vorna_fis.empresa set razao_socia…\" follows the statement"},
        {"delete from vorna_fis.empresa where codigo_empresa = 3;\ndelete from vorna_fis.empresa", "follows the statement"},
        {"delete from vorna_fis.empresa where codigo_empresa = 3;;", "\";\" follows the statement"},
        {"insert into vorna_fis.empresa values (8, 'Oito') -- comentário\n; select 1 from dual", "follows the statement"},
        {"BEGIN delete vorna_fis.empresa where codigo_empresa = 1; END; delete vorna_fis.empresa",
         "\"delete vorna_fis.empresa\" follows the statement"},
        {"BEGIN delete vorna_fis.empresa where codigo_empresa = 1; END x; END;", "\"END;\" follows the statement"},
        // The text quoted back never carries a password.
        {"delete from vorna_fis.empresa; SET ROLE VORNA_USER IDENTIFIED BY SEGREDO9",
         "\"SET ROLE VORNA_USER IDENTIFIED BY ******…\" follows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        auto q = query(QString::fromUtf8(c.sql));
        try {
            q->ExecSQL();
            // Reached only if ExecSQL did not throw.
            ADD_FAILURE() << "the statement ran";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.error))) << e.message().toStdString();
            // The password must not appear anywhere in the message, not only in the quoted text.
            EXPECT_FALSE(e.message().contains(QLatin1String("SEGREDO9")));
        }
        // Checked after every case, so each failure must leave the table untouched before the next
        // case runs.
        EXPECT_EQ(companies(), kCompanies);
    }
}

// Cases share one database and run in order, so each expected state builds on the one before.
// Trailing comments and whitespace after the semicolon are accepted. A semicolon inside a literal
// or a comment does not split a statement, and a block may end with a label.
TEST_F(BlocksAndStatements, WhatIsOneStatementRuns) {
    const struct {
        const char* sql;
        QStringList after;
    } cases[] = {
        {"update vorna_fis.empresa set razao_social = 'Um' where codigo_empresa = 1;",
         {"1=Um", "2=Distribuidora Beta S/A", "3=Carnes Gama Ltda"}},
        {"update vorna_fis.empresa set razao_social = 'Dois' where codigo_empresa = 2 ; -- feito\n/* fim */  ",
         {"1=Um", "2=Dois", "3=Carnes Gama Ltda"}},
        {"update vorna_fis.empresa set razao_social = 'x;y' where codigo_empresa = 3 -- a; b",
         {"1=Um", "2=Dois", "3=x;y"}},
        {"BEGIN update vorna_fis.empresa set razao_social = 'Tres' where codigo_empresa = 3; "
         "delete vorna_fis.empresa where codigo_empresa = 2; END;",
         {"1=Um", "3=Tres"}},
        {"BEGIN insert into vorna_fis.empresa values (2, 'Beta'); END bloco;  -- rótulo",
         {"1=Um", "2=Beta", "3=Tres"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_NO_THROW(query(QString::fromUtf8(c.sql))->ExecSQL());
        EXPECT_EQ(companies(), c.after);
    }
}

TEST_F(BlocksAndStatements, AFailedBlockLeavesAnOpenQueryReadingOn) {
    auto numbers = query(QStringLiteral("select n from vorna_fis.numeros"));
    numbers->Open();
    ASSERT_EQ(numbers->Fields(0).AsInteger(), 1);
    // The block deletes rows 501 to 1000 and then fails in the routine.
    auto block = query(QStringLiteral("BEGIN delete vorna_fis.numeros where n > 500; VORNA.PKG_TESTE.FALHA(1); END;"));
    EXPECT_THROW(block->ExecSQL(), EDatabaseError);
    qint64 sum = 0;
    for (; !numbers->Eof(); numbers->Next())
        sum += numbers->Fields(0).AsInteger();
    // 1 + 2 + … + 1000 = 500500, so the already open query still reads all rows despite the delete
    // inside the failed block.
    EXPECT_EQ(sum, 500500);
    auto count = query(QStringLiteral("select count(*) from vorna_fis.numeros"));
    count->Open();
    // A fresh count agrees: the delete was undone.
    EXPECT_EQ(count->Fields(0).AsInteger(), 1000);
}

TEST_F(BlocksAndStatements, ABlockInsideATransactionIsUndoneAloneAndTheTransactionGoesOn) {
    // A native BEGIN opens an outer transaction, so the earlier update and the failing block run
    // inside it.
    conn().execNative(QStringLiteral("BEGIN"));
    query(QStringLiteral("update vorna_fis.empresa set razao_social = 'Antes' where codigo_empresa = 1"))->ExecSQL();
    EXPECT_THROW(query(QStringLiteral("BEGIN update vorna_fis.empresa set razao_social = 'Bloco'; "
                                      "VORNA.PKG_TESTE.FALHA(2); END;"))
                     ->ExecSQL(),
                 EDatabaseError);
    conn().execNative(QStringLiteral("COMMIT"));
    // Only company 1 was renamed: the outer update survived, while the block's update of every row
    // was undone on its own before COMMIT.
    EXPECT_EQ(companies(), (QStringList{"1=Antes", "2=Distribuidora Beta S/A", "3=Carnes Gama Ltda"}));
}
