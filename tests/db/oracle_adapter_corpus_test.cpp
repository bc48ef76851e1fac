// The adapter's fuzz corpus (the statements the tests use, the faults the
// fuzz target found) replayed in the ordinary build, with the judge the
// target uses; and the judge's reading of markers, which must be the
// engine's and not the adapter's.

#include "adapter_fuzz_case.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace vorna;

namespace {

TEST(OracleAdapterCorpus, EveryStatementKeepsMarkersLiteralsAndSecrets) {
    const QDir corpus(QStringLiteral(VORNA_ADAPTER_CORPUS));
    const QStringList seeds = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(seeds.size(), 100);
    for (const QString& seed : seeds) {
        SCOPED_TRACE(seed.toStdString());
        QFile in(corpus.filePath(seed));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QString statement = QString::fromUtf8(in.readAll());
        EXPECT_EQ(test::AdapterFault(statement), QString()) << statement.toStdString();
    }
}

TEST(OracleAdapterCorpus, MarkersAreReadAsTheEngineReadsThem) {
    const struct {
        const char* sql;
        QStringList markers;
    } cases[] = {
        {"select ?1, ?2 from t", {"?1", "?2"}},
        // The glued marker of a dropped bracket is one marker, 21.
        {"select ?1, ?21 x from dual", {"?1", "?21"}},
        {"select ? , :x, @y, $z, #w from t", {"?", ":x", "@y", "$z", "#w"}},
        // A '#' inside a name ends the name for the engine: "#b" is a marker.
        {"select a#b from t", {"#b"}},
        {"select a$b, x'3f', '?1', \"?2\", `?3`, [?4] from t -- ?5\n/* ?6 */", {}},
        {"select 'it''s ?1', ?2 from t", {"?2"}},
        // An unclosed quote ends what the engine reads.
        {"select ?1, '?2 from t ?3", {"?1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        QStringList found;
        for (const test::EngineMarker& m : test::EngineMarkers(QString::fromUtf8(c.sql)))
            found << m.text;
        EXPECT_EQ(found, c.markers);
    }
}

} // namespace
