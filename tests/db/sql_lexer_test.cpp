/*
 * Checks the SQL lexer on literal texts. SqlParamNames must report each :name once, in order of
 * first appearance, and skip names inside quotes and comments. A name repeated in another case
 * counts as the same name and keeps its first spelling. TokenizeSql must lose no character of the
 * input.
 */
#include "platform/db/sql_lexer.h"

#include <gtest/gtest.h>

using vorna::SqlParamNames;

struct ParamCase {
    const char* sql;
    QStringList expected;
};

class SqlParamNamesTest : public testing::TestWithParam<ParamCase> {};

TEST_P(SqlParamNamesTest, FindsNamesOutsideLiteralsAndComments) {
    EXPECT_EQ(SqlParamNames(QString::fromUtf8(GetParam().sql)), GetParam().expected);
}

// The := assignment in a block and the colon inside 'hh24:mi' are not parameters, while a numeric
// name such as :1 is kept as the text "1".
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlParamNamesTest,
    testing::Values(
        ParamCase{"select * from t where a = :empresa", {"empresa"}},
        ParamCase{"SELECT x FROM t WHERE k = :1", {"1"}},
        ParamCase{"select ':nao' from t where a = :sim", {"sim"}},
        ParamCase{"select \"a:b\" from t where a = :sim", {"sim"}},
        ParamCase{"select 1 -- :comentario\n from t where a = :x", {"x"}},
        ParamCase{"select /* :bloco */ 1 from t where a=:x", {"x"}},
        ParamCase{"where a = :TABELA1 or b = :tabela1 or c = :Tabela2", {"TABELA1", "Tabela2"}},
        ParamCase{"BEGIN x := 1; P(:a); END;", {"a"}},
        ParamCase{"select 'it''s :no' from t where a=:yes", {"yes"}},
        ParamCase{"select to_char(d, 'hh24:mi') from t", {}},
        ParamCase{"where a=:codigo_empresa and b=:SEQ_NOTA", {"codigo_empresa", "SEQ_NOTA"}}));

TEST(SqlLexer, KeepsEveryCharacter) {
    const QString sql = QStringLiteral("select 'a''b', \"X\" /*c*/ from t -- d\nwhere x >= :p || 'é'");
    QString rebuilt;
    for (const auto& t : vorna::TokenizeSql(sql))
        rebuilt += t.kind == vorna::SqlToken::Param ? QLatin1Char(':') + t.text : t.text;
    EXPECT_EQ(rebuilt, sql);
}
